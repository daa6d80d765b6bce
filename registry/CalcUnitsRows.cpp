/*
 * Holds three constant row tables that calculation objects can take into their own publisher
 * tables. Each table ends with a row of index -1, so a reader needs no separate count. The header
 * has to be included here, because its extern declarations give these const arrays external
 * linkage.
 */
#include "registry/CalcUnitsRows.h"

#include "registry/CalcRids.h"

using namespace calc_rid;

const CalcPublisherItem kCalcUserUnitsRows[] = {
    {1, 1, 0, 0, 32000, 0x3FF, {DistanceUnits, CharacteristicLength, 0, 0, 0}},
    {2, 1, 0, 0, 32000, 0x3FF, {DistanceUnits, Decimal, 0, 0, 0}},
    {3, 1, 0, 0, 32000, 0x3FF, {DistanceUnits, CharacteristicDistance, 0, 0, 0}},
    {4, 1, 0, 0, 32000, 0x3FF, {VelocityUnits, Decimal, 0, 0, 0}},
    {5, 1, 0, 0, 32000, 0x3FF, {VelocityUnits, EnableScaling, 0, 0, 0}},
    {6, 1, 0, 0, 32000, 0x3FF, {VelocityUnits, DistanceVelocityScale, 0, 0, 0}},
    {7, 1, 0, 0, 32000, 0x3FF, {VelocityUnits, TimeScale, 0, 0, 0}},
    {8, 1, 0, 0, 32000, 0x3FF, {AccelerationUnits, Decimal, 0, 0, 0}},
    {9, 1, 0, 0, 32000, 0x3FF, {AccelerationUnits, InvertAcceleration, 0, 0, 0}},
    {10, 1, 0, 0, 32000, 0x3FF, {AccelerationUnits, TimeScale, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};

// Indexes 33 to 38 stay clear of both other tables. Rows 36 and 37 have the masks 0x83 and 0x4,
// which share no bit.
const CalcPublisherItem kCalcMasterUnitsRows[] = {
    {33, 1, 0, 4, 32000, 0x3FF, {MasterAccelUnits, Decimal, 0, 0, 0}},
    {34, 1, 0, 4, 32000, 0x3FF, {MasterVelUnits, Decimal, 0, 0, 0}},
    {35, 1, 0, 4, 32000, 0x3FF, {MasterDistUnits, Decimal, 0, 0, 0}},
    {36, 1, 0, 4, 32000, 0x83, {MasterDistUnits, Counts, 0, 0, 0}},
    {37, 1, 0, 18, 32000, 0x4, {MasterEncoder, cvxMasterEncoderCounts, 0, 0, 0}},
    {38, 1, 0, 4, 32000, 0x3FF, {MasterDistUnits, CharacteristicDistance, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};

// Indexes 1 to 4 also occur in kCalcUserUnitsRows, so the two tables cannot both keep their
// indexes in one object.
const CalcPublisherItem kCalcQdUserUnitsRows[] = {
    {0, 1, 0, 0, 32000, 0x378, {UserUnit, Scale, 0, 0, 0}},
    {1, 1, 0, 0, 32000, 0x378, {UserUnit, DistDecimal, 0, 0, 0}},
    {2, 1, 0, 0, 32000, 0x378, {UserUnit, VelDecimal, 0, 0, 0}},
    {3, 1, 0, 0, 32000, 0x378, {UserUnit, TimeBase, 0, 0, 0}},
    {4, 1, 0, 0, 32000, 0x378, {UserUnit, AccelDecimal, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
