// The motor list of the register-mapped drives (units item EnumQdMotorType):
// offers the custom motors (and 255, the undefined motor), copies the chosen
// motor into the Motor object and derives the maximum motor speed, in user
// units where the drive has them, and the peak torque.
#pragma once
#include "registry/units/UnitsMotorList.h"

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
};
