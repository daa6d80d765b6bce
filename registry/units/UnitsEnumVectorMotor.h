// The vector (induction) motor list of the option-module family (units item
// EnumVectorMotorType): offers the vector motors of the motor files and,
// in closed-loop vector mode, keeps the vector motor record, the maximum
// motor speed, the peak torque and the currents in step with the choice.
#pragma once
#include "registry/units/UnitsMotorList.h"

class UnitsEnumVectorMotor : public UnitsMotorList {
    CALDX_DECLARE_DYNAMIC(UnitsEnumVectorMotor)
public:
    explicit UnitsEnumVectorMotor(CoRegistry& registry);
    int Invoke() override;

protected:
    bool _ServesDriveMode() override;
    bool _SelectionRows(unsigned& selection, unsigned& motorType) const override;
    void _WriteResults() override;
    int _GetDriveInformation() override;
    int _GetMotorInformation() override;
};
