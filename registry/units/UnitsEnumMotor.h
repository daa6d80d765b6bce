// The servo motor list of the main description database (units item
// EnumMotorType): offers the custom motors, resolves the selected motor,
// copies its data into the motor parameters and derives the drive, motor
// and system currents, the maximum motor speed in velocity units and the
// peak torque.
#pragma once
#include "registry/units/UnitsMotorList.h"

class IRegistry;

class UnitsEnumMotor : public UnitsMotorList {
    CALDX_DECLARE_DYNAMIC(UnitsEnumMotor)
public:
    explicit UnitsEnumMotor(CoRegistry& registry);

    int Invoke() override;
    // The right-trimmed name of the custom motor whose value is motor;
    // FALSE, name unchanged, when no instance has it.
    BOOL GetMotorName(IRegistry* registry, int motor, std::string& name);

protected:
    bool _ServesDriveMode() override;
    bool _SelectionRows(unsigned& selection, unsigned& motorType) const override;
    void _WriteResults() override;
    int _GetDriveInformation() override;
    void _SetShuntRanges(int driveType);
    int _GetMotorInformation() override;
    // A motor number that is no instance becomes the instance of the
    // standard motor's model name, or the first instance; 1 when m changed.
    int _ConvertKorStdMotor(int& m);
    bool _LoadKorStdMotor(int id);
    int _GetMaxMotorSpeedInRevs(int m);
};
