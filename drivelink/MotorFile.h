// The servo motor-definition files (".ddf"): the user file, which the
// program appends to, and the standard files installed with the program,
// which it only reads.
#pragma once
#include "drivelink/MotorDesc.h"
#include "platform/archive.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

using MotorDescList = std::vector<std::unique_ptr<MotorDesc>>;

class MotorFile : public CObject {
    CALDX_DECLARE_DYNAMIC(MotorFile)
public:
    enum MotorDDFTypeEnum { eStandardDDF = 0, eVyxStandardDDF = 2 };

    static std::string GetMotorPath();
    static std::string GetStdMotorPath();
    static std::string GetVyxStdMotorPath();

    int CheckAccess();
    // Checks the structure; never writes to the file.
    int IsValidFormat(const std::string& file);
    void LoadFromFile(const std::string& file, MotorDescList& list, unsigned short interfaceRevision, int standard);
    void Load(MotorDescList& list, unsigned short interfaceRevision, MotorDDFTypeEnum kind);
    int FindDDFMotorNumber(const std::string& file, const MotorDesc& motor, int& number);
    // 1 only when the motor really went into the user file.
    int StoreDef(MotorDesc& motor);
    int StoreDef(unsigned short interfaceRevision, MotorDesc& motor);
    int OverWriteDef(unsigned short interfaceRevision, MotorDesc& motor);

    int GetRevision() const { return m_revision; }

private:
    int m_revision = -1;
    std::set<int> m_rejected;  // sections with unknown keys, from the last check
};
