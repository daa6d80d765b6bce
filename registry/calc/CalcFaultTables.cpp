/*
 * Hands out file-local fault rows and trip names. Row counts come from the arrays' own sizes, so
 * rows added to the included data need no edit here.
 */
#include "registry/calc/CalcFaultTables.h"

namespace {
namespace calc_fault_tables {
#include "registry/calc/CalcFaultTables.inc"
}  // namespace calc_fault_tables
}  // namespace

namespace CalcFaultTables {

const CalcIoInstanceRow* VyxPFaults(size_t& count) {
    using namespace calc_fault_tables;
    count = sizeof(kVyxPFaults) / sizeof(kVyxPFaults[0]);
    return kVyxPFaults;
}

const CalcIoInstanceRow* DriveFaults(size_t& count) {
    using namespace calc_fault_tables;
    count = sizeof(kDriveFaults) / sizeof(kDriveFaults[0]);
    return kDriveFaults;
}

const char* TripName(int code) {
    using namespace calc_fault_tables;
    constexpr int kCount = static_cast<int>(sizeof(kTripNames) / sizeof(kTripNames[0]));
    // The bounds test runs before the lookup, so a negative code or kCount itself gives null.
    return code >= 0 && code < kCount ? kTripNames[code] : nullptr;
}

}  // namespace CalcFaultTables
