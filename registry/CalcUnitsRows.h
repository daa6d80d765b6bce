// Publisher rows that several calculation objects share, at the same
// indexes in each of their tables: the user units of distance, velocity and
// acceleration (indexes 1 to 10), and the user units of the register-mapped
// drives (indexes 0 to 4). An object acquires them with its own table.
#pragma once
#include "corelib/CalcPublisherItem.h"

extern const CalcPublisherItem kCalcUserUnitsRows[];
extern const CalcPublisherItem kCalcQdUserUnitsRows[];
