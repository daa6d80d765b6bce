/*
 * Defines two shared tables of user-units rows, built with CalcUnitsRow so that they differ only
 * in index, address and device mask. Each table ends with a row of index -1.
 */
#include "registry/calc/CalcUnitsRows.h"

namespace {
namespace calc_units_rows {
// Leaves out bits 0, 1, 2 and 7 of the default mask 0x3FF.
constexpr uint32_t DRIVES = 0x378;
}  // namespace calc_units_rows
}  // namespace

// Index 0 is left free for a row of the acquiring object's own.
const CalcPublisherItem kCalcUserUnitsRows[] = {
    CalcUnitsRow(1, calc_rid::DistanceUnits, calc_rid::CharacteristicLength),
    CalcUnitsRow(2, calc_rid::DistanceUnits, calc_rid::Decimal),
    CalcUnitsRow(3, calc_rid::DistanceUnits, calc_rid::CharacteristicDistance),
    CalcUnitsRow(4, calc_rid::VelocityUnits, calc_rid::Decimal),
    CalcUnitsRow(5, calc_rid::VelocityUnits, calc_rid::EnableScaling),
    CalcUnitsRow(6, calc_rid::VelocityUnits, calc_rid::DistanceVelocityScale),
    CalcUnitsRow(7, calc_rid::VelocityUnits, calc_rid::TimeScale),
    CalcUnitsRow(8, calc_rid::AccelerationUnits, calc_rid::Decimal),
    CalcUnitsRow(9, calc_rid::AccelerationUnits, calc_rid::InvertAcceleration),
    CalcUnitsRow(10, calc_rid::AccelerationUnits, calc_rid::TimeScale),
    {-1, 0, 0, 0, 0, 0, {}},
};

// Indexes 1 to 4 mean other settings here than in the table above: 3 is TimeBase here and
// CharacteristicDistance there.
const CalcPublisherItem kCalcQdUserUnitsRows[] = {
    CalcUnitsRow(0, calc_rid::UserUnit, calc_rid::Scale, calc_units_rows::DRIVES),
    CalcUnitsRow(1, calc_rid::UserUnit, calc_rid::DistDecimal, calc_units_rows::DRIVES),
    CalcUnitsRow(2, calc_rid::UserUnit, calc_rid::VelDecimal, calc_units_rows::DRIVES),
    CalcUnitsRow(3, calc_rid::UserUnit, calc_rid::TimeBase, calc_units_rows::DRIVES),
    CalcUnitsRow(4, calc_rid::UserUnit, calc_rid::AccelDecimal, calc_units_rows::DRIVES),
    {-1, 0, 0, 0, 0, 0, {}},
};
