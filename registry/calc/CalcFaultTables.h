// The fault tables of the fault objects and the trip names of the option
// module's drive; the rows are data (CalcFaultTables.inc).
#pragma once
#include <cstddef>

#include "registry/calc/CalcIoInstanceRow.h"

namespace CalcFaultTables {

const CalcIoInstanceRow* VyxPFaults(size_t& count);
const CalcIoInstanceRow* DriveFaults(size_t& count);
// The name of a trip code 0-230, or null outside the table.
const char* TripName(int code);

}  // namespace CalcFaultTables
