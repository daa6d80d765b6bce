#include "registry/calc/CalcUnitsRows.h"

using namespace calc_rid;

namespace {
constexpr uint32_t DRIVES = 0x378;
}  // namespace

const CalcPublisherItem kCalcUserUnitsRows[] = {
    CalcUnitsRow(1, DistanceUnits, CharacteristicLength),
    CalcUnitsRow(2, DistanceUnits, Decimal),
    CalcUnitsRow(3, DistanceUnits, CharacteristicDistance),
    CalcUnitsRow(4, VelocityUnits, Decimal),
    CalcUnitsRow(5, VelocityUnits, EnableScaling),
    CalcUnitsRow(6, VelocityUnits, DistanceVelocityScale),
    CalcUnitsRow(7, VelocityUnits, TimeScale),
    CalcUnitsRow(8, AccelerationUnits, Decimal),
    CalcUnitsRow(9, AccelerationUnits, InvertAcceleration),
    CalcUnitsRow(10, AccelerationUnits, TimeScale),
    {-1, 0, 0, 0, 0, 0, {}},
};

const CalcPublisherItem kCalcQdUserUnitsRows[] = {
    CalcUnitsRow(0, UserUnit, Scale, DRIVES),
    CalcUnitsRow(1, UserUnit, DistDecimal, DRIVES),
    CalcUnitsRow(2, UserUnit, VelDecimal, DRIVES),
    CalcUnitsRow(3, UserUnit, TimeBase, DRIVES),
    CalcUnitsRow(4, UserUnit, AccelDecimal, DRIVES),
    {-1, 0, 0, 0, 0, 0, {}},
};
