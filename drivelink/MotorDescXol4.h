// Servo and vector (induction) motors of the motion option module's motor
// files: one file holds both kinds, a section being a servo motor when it
// has every servo key, else a vector motor when it has every vector key.
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

#include <functional>
#include <string>
#include <vector>

namespace ddf {
class Edit;
}

// Value of a parameter the file did not give.
constexpr double kUnsetDouble = -99999999.0;

// What both kinds share: identity, validity, revision window and origin.
class MotorDescXol4Base : public CObject {
public:
    std::string GetDisplayName() const;
    // The same motor name (ddf::SameMotorName).
    BOOL HasSameName(const MotorDescXol4Base& other) const;
    virtual BOOL IsBrissen() const { return FALSE; }
    virtual int HasAllParameters(std::string& missing) const = 0;
    virtual int IsValid(int uploaded) = 0;
    int IsValid(unsigned short interfaceRevision, int catalogueMotor, int uploaded);
    // Reads the section without validating it; 0 for a section marked
    // invalid (silently) or a name that is too long (reported).
    int ReadFromINIFile(const std::string& file, unsigned short interfaceRevision, unsigned int section);
    int WriteToINIFile(const std::string& file, unsigned int section);
    int WriteNewMotorToINIFile(const std::string& file);
    // Marks the section "Valid" = 0 (not in a standard file) and clears valid.
    void SetInvalid(const std::string& file, unsigned int section);

    std::string m_name;
    std::string m_folder;
    WORD m_valid = 0;
    WORD m_minRevision = 1;
    WORD m_maxRevision = 9999;
    std::string m_source = "Unknown";
    int16_t m_sectionNumber = -1;
    int m_bStandard = 0;

protected:
    virtual void _ReadParameters(const std::string& file, const std::string& section) = 0;
    virtual void _WriteParameters(ddf::Edit& e) const = 0;
    virtual std::string _MotorText() const { return m_name; }
    std::string _SectionText() const;
    void _Report(bool missing, int uploaded, const std::string& key) const;
    // Runs checks, which throw for a missing or out-of-range parameter; reports
    // the first such parameter (0), or marks the motor valid (1).
    int _Validate(int uploaded, const std::function<void()>& checks);
    std::string m_pendingSection;  // section the parameters are written into
    friend class MotorFileXol4;
};

class MotorDescXol4 : public MotorDescXol4Base {
    CALDX_DECLARE_SERIAL(MotorDescXol4)
public:
    MotorDescXol4() = default;
    MotorDescXol4(const std::string& name, const std::string& folder, WORD motorId, double peakCurrent,
                  double continuousCurrent, WORD poles, double rotorInertia, double motorKE, double phaseResistance,
                  double phaseInductance, double maxOperatingSpeed, double thermalTimeConstant,
                  double encoderPhaseAngle, WORD valid, WORD minRevision, WORD maxRevision, const std::string& source,
                  int16_t sectionNumber, int standard);
    bool operator==(const MotorDescXol4& o) const;
    BOOL IsBrissen() const override { return m_motorId != 0xFFFF; }
    BOOL HasSameParameters(const MotorDescXol4& other, std::vector<std::string>& differences) const;
    int HasAllParameters(std::string& missing) const override;
    int IsValid(int uploaded) override;
    using MotorDescXol4Base::IsValid;
    void LoadDummyServoMotor();
    void Serialize(CArchive& ar) override;

    WORD m_motorId = 0xFFFF;
    double m_peakCurrent = kUnsetDouble;
    double m_continuousCurrent = kUnsetDouble;
    WORD m_motorPoles = 0xFFFF;
    double m_rotorInertia = kUnsetDouble;
    double m_motorKE = kUnsetDouble;
    double m_phaseResistance = kUnsetDouble;
    double m_phaseInductance = kUnsetDouble;
    double m_maxOperatingSpeed = kUnsetDouble;
    double m_thermalTimeConstant = kUnsetDouble;
    double m_encoderPhaseAngle = kUnsetDouble;

protected:
    void _ReadParameters(const std::string& file, const std::string& section) override;
    void _WriteParameters(ddf::Edit& e) const override;
    std::string _MotorText() const override;
};

class MotorDescXol4Vector : public MotorDescXol4Base {
    CALDX_DECLARE_SERIAL(MotorDescXol4Vector)
public:
    MotorDescXol4Vector() = default;
    bool operator==(const MotorDescXol4Vector& o) const;
    BOOL HasSameParameters(const MotorDescXol4Vector& other, std::vector<std::string>& differences) const;
    int HasAllParameters(std::string& missing) const override;
    int IsValid(int uploaded) override;
    using MotorDescXol4Base::IsValid;
    void Serialize(CArchive& ar) override;

    double m_fullLoadRatedCurrent = kUnsetDouble;
    double m_fullLoadRatedSpeed = kUnsetDouble;
    double m_maxOperatingSpeed = kUnsetDouble;
    double m_motorKT = kUnsetDouble;
    WORD m_motorPoles = 0xFFFF;
    double m_peakCurrent = kUnsetDouble;
    double m_phaseResistance = kUnsetDouble;
    double m_ratedFrequency = kUnsetDouble;
    double m_ratedPowerFactor = kUnsetDouble;
    WORD m_ratedVoltage = 0xFFFF;
    double m_rotorInertia = kUnsetDouble;
    WORD m_saturationBreakpt1 = 0xFFFF;
    WORD m_saturationBreakpt2 = 0xFFFF;
    double m_statorInductance = kUnsetDouble;
    double m_thermalTimeConstant = kUnsetDouble;
    double m_transientInductance = kUnsetDouble;

protected:
    void _ReadParameters(const std::string& file, const std::string& section) override;
    void _WriteParameters(ddf::Edit& e) const override;
};
