// The motor files of the motion option module ("rkmotor.ddf" and the
// installed "rkstdmotor.ddf"): servo and vector motors in one file.
#pragma once
#include "drivelink/MotorDescXol4.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

using MotorDescXol4List = std::vector<std::unique_ptr<MotorDescXol4>>;
using MotorDescXol4VectorList = std::vector<std::unique_ptr<MotorDescXol4Vector>>;

class MotorFileXol4 : public CObject {
    CALDX_DECLARE_DYNAMIC(MotorFileXol4)
public:
    static std::string GetMotorPath();
    static std::string GetStdMotorPath();

    int CheckAccess();
    // Checks the structure; never writes to the file.
    int IsValidFormat(const std::string& file);
    void LoadFromFile(const std::string& file, MotorDescXol4List& servos, MotorDescXol4VectorList& vectors,
                      unsigned short interfaceRevision, int standard);
    void Load(MotorDescXol4List& servos, MotorDescXol4VectorList& vectors, unsigned short interfaceRevision);
    int LoadDef(const std::string& file, MotorDescXol4& pattern, MotorDescXol4& out, unsigned short interfaceRevision);
    int FindDDFMotorNumber(const std::string& file, const std::string& name, int& number);
    BOOL HasExistingName(const std::string& name, const MotorDescXol4List& servos,
                         const MotorDescXol4VectorList& vectors);
    // 1 only when the motor really went into the user file.
    int StoreDef(MotorDescXol4& motor);
    int StoreDef(MotorDescXol4Vector& motor);
    int StoreDef(unsigned short interfaceRevision, MotorDescXol4& motor);
    int OverWriteDef(unsigned short interfaceRevision, MotorDescXol4& motor);
    int OverWriteDef(unsigned short interfaceRevision, MotorDescXol4Vector& motor);

    int GetRevision() const { return m_revision; }

private:
    int _OverWrite(unsigned short interfaceRevision, MotorDescXol4Base& motor);
    int m_revision = -1;
    std::set<int> m_rejected;
};
