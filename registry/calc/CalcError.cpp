#include "registry/calc/CalcError.h"

#include <cstdio>

#include "registry/calc/CalcFaultTables.h"
#include "registry/calc/CalcMaker.h"

CALDX_IMPLEMENT_SERIAL(CalcError, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_error {
const bool kRegistered = RegisterCalcClass<CalcError>(37);

constexpr RegistryIdType kError = 0x5068, kErrorInstance = 0x8BFF, kSubError = 0x2F16, kSubErrorNumber = 0x2F17;
constexpr RegistryIdType kEnumXol4ErrorType = 0x5069, kEnumErrorCode = 0x512A;
constexpr RegistryIdType Instance(int n) { return static_cast<RegistryIdType>(0x8B00 | n); }
const CalcPublisherItem kTable[] = {
    {0, 1, 1, 0, 32000, 0x4, {kError, 0x254F /* RkDriveErrorsBitmap */, 0, 0, 0}},
    {1, 1, 1, 0, 32000, 0x4, {kError, 0x2550 /* Xol4ErrorsBitmap */, 0, 0, 0}},
    {2, 1, 1, 0, 32000, 0x4, {kError, 0x2078 /* Reset */, 0, 0, 0}},
    {3, 0, 0, 0, 32000, 0x4, {kError, 0x209C /* cvxDisplayWindow */, 0, 0, 0}},
    {4, 0, 0, 0, 32000, 0x4, {kError, 0x209B /* cvxReference */, 0, 0, 0}},
    {5, 1, 1, 5, 32000, 0x4, {kError, Instance(39), kSubError, 0, 0}},
    {6, 1, 1, 5, 32000, 0x4, {kError, Instance(33), kSubError, 0, 0}},
    {7, 1, 1, 5, 32000, 0x4, {kError, Instance(45), kSubError, 0, 0}},
    {8, 1, 1, 5, 32000, 0x4, {kError, Instance(46), kSubError, 0, 0}},
    {9, 1, 1, 32, 32000, 0x4, {kError, Instance(50), kSubError, 0, 0}},
    {10, 1, 1, 18, 32000, 0x4, {kError, Instance(0), kSubErrorNumber, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
}  // namespace calc_error
}  // namespace

CalcError::CalcError() : CalcFaultReport("CalcError") {}

std::string CalcError::TripText(int code) {
    char text[96];
    if (const char* name = CalcFaultTables::TripName(code))
        std::snprintf(text, sizeof text, "Trip Code: %s (%d)", name, code);
    else
        std::snprintf(text, sizeof text, "Trip Code: %d", code);
    return text;
}

CalcFaultReport::Shape CalcError::_Shape() const {
    using namespace calc_error;
    return {kTable, 2, 2, 3, 4, kError, kErrorInstance, kEnumErrorCode, true};
}

RegistryIdType CalcError::_FaultNames(int) const { return calc_error::kEnumXol4ErrorType; }

// Derived: the description data hold no entries of the option module's
// error names, so no error instance is made from them; error 0, the host
// drive's trip, is made all the same, since its SubErrorNumber carries the
// drive's trip code, which is polled only from an instance the project holds.
std::vector<int> CalcError::_InstancesWithoutNames() const { return {0}; }

const CalcIoInstanceRow* CalcError::_StaticFaults(int, size_t& count) const {
    count = 0;
    return nullptr;
}

std::string CalcError::_ExtraLine(int bitmap, int bit) {
    if (bitmap == 0) {
        if (bit != 0) return "";
        int code = 0;
        _Read(10, code, ATTR_cvxValue);
        return TripText(code) + "\r\n";
    }
    switch (bit) {
    case 1: return _SubFaultLine(6);   // error 33
    case 7: return _SubFaultLine(5);   // error 39
    case 13: return _SubFaultLine(7);  // error 45
    case 14: return _SubFaultLine(8);  // error 46
    case 18: return _SubFaultLine(9);  // error 50
    default: return "";
    }
}
