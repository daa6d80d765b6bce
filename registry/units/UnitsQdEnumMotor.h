// The motor list of the register-mapped drives (units item EnumQdMotorType):
// offers the custom motors (and 255, the undefined motor), copies the chosen
// motor into the Motor object and derives the maximum motor speed, in user
// units where the drive has them, and the peak torque. The two are written only
// when what they are derived from changes (the drive type, the motor's data,
// the user units): a value the user typed over them, or that a project file
// or the drive brought, stays until then.
#pragma once
#include "registry/units/UnitsMotorList.h"

#include <optional>

class UnitsQdEnumMotor : public UnitsMotorList {
    CALDX_DECLARE_DYNAMIC(UnitsQdEnumMotor)
public:
    explicit UnitsQdEnumMotor(CoRegistry& registry);
    int Invoke() override;

protected:
    bool _Offers(int handle) override;
    void _WriteResults() override;
    int _GetDriveInformation() override;
    int _GetMotorInformation() override;
    bool _LoadStdMotor(int id);

private:
    // What the last written maximum speed and peak torque came from.
    struct Derived {
        double speed = 0, speedScale = 0;
        int peakTorque = 0;
        int torqueDigits = 0;
        bool operator==(const Derived&) const = default;
    };
    std::optional<Derived> m_written;
};
