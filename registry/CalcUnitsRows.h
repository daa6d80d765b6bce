// Publisher rows that several calculation objects share, at the same
// indexes in each of their tables: the user units of distance, velocity and
// acceleration (indexes 1 to 10), the master's units of an index or jog
// (33 to 38), and the user units of the register-mapped drives (0 to 4). An object acquires them with its own table.
#pragma once
#include "corelib/CalcPublisherItem.h"

extern const CalcPublisherItem kCalcUserUnitsRows[];
extern const CalcPublisherItem kCalcMasterUnitsRows[];
extern const CalcPublisherItem kCalcQdUserUnitsRows[];
