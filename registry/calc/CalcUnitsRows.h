// Publisher rows that several calculation objects share: the user units of
// distance, velocity and acceleration (indexes 1 to 10 of each table), the
// master's units (six rows from an index that each object chooses), and the
// user units of the register-mapped drives (0 to 4). An object acquires them
// with its own table.
#pragma once
#include "corelib/CalcPublisherItem.h"
#include "registry/calc/CalcRids.h"

#include <array>

// A subscribed, unpolled row of the units parameter group.item, from
// interface revision minRev on, for the devices of mask.
constexpr CalcPublisherItem CalcUnitsRow(int32_t index, RegistryIdType group, RegistryIdType item, uint32_t mask = 0x3FF,
                                         int32_t minRev = 0) {
    return {index, 1, 0, minRev, 32000, mask, {group, item, 0, 0, 0}};
}

// The master's units rows from index first on, ended as a table: the
// decimals of acceleration, velocity and distance, the counts, the option
// module's encoder counts and the characteristic distance.
constexpr std::array<CalcPublisherItem, 7> CalcMasterUnitsRowsFrom(int32_t first) {
    using namespace calc_rid;
    return {{
        CalcUnitsRow(first, MasterAccelUnits, Decimal, 0x3FF, 4),
        CalcUnitsRow(first + 1, MasterVelUnits, Decimal, 0x3FF, 4),
        CalcUnitsRow(first + 2, MasterDistUnits, Decimal, 0x3FF, 4),
        CalcUnitsRow(first + 3, MasterDistUnits, Counts, 0x83, 4),
        CalcUnitsRow(first + 4, MasterEncoder, cvxMasterEncoderCounts, 0x4, 18),
        CalcUnitsRow(first + 5, MasterDistUnits, CharacteristicDistance, 0x3FF, 4),
        {-1, 0, 0, 0, 0, 0, {}},
    }};
}

extern const CalcPublisherItem kCalcUserUnitsRows[];
// The master's units rows of an index or jog (33 to 38).
inline constexpr std::array<CalcPublisherItem, 7> kCalcMasterUnitsRows = CalcMasterUnitsRowsFrom(33);
extern const CalcPublisherItem kCalcQdUserUnitsRows[];
