// One servo motor of a motor-definition file (".ddf"): its name and sixteen
// motor and encoder parameters, with INI reading and writing, range
// validation with the lowest interface revision that can hold the values,
// comparison and persistence in project documents.
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

#include <string>
#include <vector>

// Marks a missing parameter during validation.
class CMissingException {};

class MotorDesc : public CObject {
    CALDX_DECLARE_SERIAL(MotorDesc)
public:
    MotorDesc();
    MotorDesc(const std::string& name, WORD motorId, WORD poles, WORD encoderLines, WORD encoderExponent,
              WORD encoderMarker, WORD encoderU, WORD encoderRef, WORD encoderType, WORD variableGain,
              double rotorInertia, double motorKE, double phaseResistance, double phaseInductance,
              double peakCurrent, double continuousCurrent, WORD maxOperatingSpeed, WORD minRevision,
              WORD maxRevision, const std::string& source, int16_t sectionNumber);
    MotorDesc(const MotorDesc&) = default;
    MotorDesc& operator=(const MotorDesc&) = default;
    bool operator==(const MotorDesc& other) const;

    BOOL HasSameName(const MotorDesc& other) const;
    BOOL HasSameParameters(const MotorDesc& other, std::vector<std::string>& differences) const;
    std::string GetDisplayName() const;
    BOOL IsBrissen() const { return m_motorId != 0xFFFF; }
    int IsValid(int uploaded);
    int IsValid(unsigned short interfaceRevision, int catalogueMotor, int uploaded);
    int ReadFromINIFile(const std::string& file, unsigned short interfaceRevision, unsigned int section);
    // Both write every key or nothing; false when the file could not be written.
    int WriteToINIFile(const std::string& file, unsigned int section);
    int WriteNewMotorToINIFile(const std::string& file);
    void Serialize(CArchive& ar) override;

    std::string m_name;
    WORD m_motorPoles = 0;
    WORD m_encoderLines = 0;
    WORD m_encoderExponent = 0;
    WORD m_encoderMarker = 0;
    WORD m_encoderU = 0;
    WORD m_encoderRef = 0;
    WORD m_variableGain = 0;
    WORD m_encoderType = 0;
    double m_rotorInertia = 0;
    double m_motorKE = 0;
    double m_phaseResistance = 0;
    double m_phaseInductance = 0;
    WORD m_maxOperatingSpeed = 0;
    double m_peakCurrent = 0;
    double m_continuousCurrent = 0;
    WORD m_motorId = 0xFFFF;
    WORD m_valid = 0;
    WORD m_minRevision = 1;
    WORD m_maxRevision = 9999;
    std::string m_source = "Unknown";
    int16_t m_sectionNumber = -1;
    int m_bStandard = 0;

private:
    std::string _SectionText() const;
    void _Report(bool missing, int uploaded, const std::string& key) const;
    void _MarkInvalid(const std::string& file, unsigned int section);
};
