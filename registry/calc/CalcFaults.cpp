/*
 * Supplies what CalcFaultReport needs for one kind of fault list: the publisher table, its row
 * numbers, the enum that names the faults and the extra text of four of them. The overrides hold
 * no state, and two of them choose by registry type, with the Vyx-P types on one side and the rest
 * on the other. The rows that _ExtraLine asks for must stay in step with kTable.
 */
#include "registry/calc/CalcFaults.h"

#include "registry/calc/CalcFaultTables.h"
#include "registry/calc/CalcMaker.h"
#include "registry/RegistryTypes.h"

CALDX_IMPLEMENT_SERIAL(CalcFaults, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_faults {
const bool kRegistered = RegisterCalcClass<CalcFaults>(8);

constexpr RegistryIdType kFault = 0x5019, kFaultInstance = 0x9CFF, kSubFault = 0x20C6;
constexpr RegistryIdType kEnumFaultType = 0x510D, kEnumVyxPFaultType = 0x51E5, kEnumErrorCode = 0x512A;
// Puts the number in the low byte under 0x9C, so Instance(39) is 0x9C27. Numbers up to 255 leave
// the kind byte as it is.
constexpr RegistryIdType Instance(int n) { return static_cast<RegistryIdType>(0x9C00 | n); }
// Rows 0 and 1 appear twice with masks that share no bit, 0x03 and 0x80, so one row number serves
// a different bitmap for each. The -1 row ends the table, which is passed on without a length.
const CalcPublisherItem kTable[] = {
    {0, 1, 1, 0, 32000, 0x03, {kFault, 0x2069 /* DriveFaultsBitmap */, 0, 0, 0}},
    {0, 1, 1, 0, 32000, 0x80, {kFault, 0x2522 /* FaultBitmap1 */, 0, 0, 0}},
    {1, 1, 1, 0, 32000, 0x03, {kFault, 0x2524 /* KorFaultsBitmap */, 0, 0, 0}},
    {1, 1, 1, 0, 32000, 0x80, {kFault, 0x2523 /* FaultBitmap2 */, 0, 0, 0}},
    {2, 1, 1, 0, 32000, 0x83, {kFault, 0x2078 /* Reset */, 0, 0, 0}},
    {3, 0, 0, 0, 32000, 0x83, {kFault, 0x209C /* cvxDisplayWindow */, 0, 0, 0}},
    {4, 0, 0, 0, 32000, 0x83, {kFault, 0x209B /* cvxReference */, 0, 0, 0}},
    {5, 1, 1, 5, 32000, 0x83, {kFault, Instance(39), kSubFault, 0, 0}},
    {6, 1, 1, 25, 32000, 0x83, {kFault, Instance(30), kSubFault, 0, 0}},
    {7, 1, 1, 25, 32000, 0x83, {kFault, Instance(9), kSubFault, 0, 0}},
    {8, 1, 1, 32, 32000, 0x83, {kFault, Instance(50), kSubFault, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};

bool IsVyxP(int type) { return type == REG_VYXP || type == REG_VYXPDN || type == REG_VYXPPB; }
}  // namespace calc_faults
}  // namespace

CalcFaults::CalcFaults() : CalcFaultReport("CalcFaults") {}

CalcFaultReport::Shape CalcFaults::_Shape() const {
    using namespace calc_faults;
    return {kTable, 2, 2, 3, 4, kFault, kFaultInstance, kEnumErrorCode, false};
}

RegistryIdType CalcFaults::_FaultNames(int registryType) const {
    using namespace calc_faults;
    return IsVyxP(registryType) ? kEnumVyxPFaultType : kEnumFaultType;
}

const CalcIoInstanceRow* CalcFaults::_StaticFaults(int registryType, size_t& count) const {
    using namespace calc_faults;
    // Cleared first because the null path never reaches VyxPFaults, which would set it.
    count = 0;
    return IsVyxP(registryType) ? CalcFaultTables::VyxPFaults(count) : nullptr;
}

// A fault number is 32 * bitmap + bit: bitmap 1, bit 18 is fault 50, whose sub-fault is row 8.
// Other faults add an empty string.
std::string CalcFaults::_ExtraLine(int bitmap, int bit) {
    if (bitmap == 0 && bit == 30) return _SubFaultLine(6);  // fault 30
    if (bitmap == 0 && bit == 9) return _SubFaultLine(7);   // fault 9
    if (bitmap == 1 && bit == 7) return _SubFaultLine(5);   // fault 39
    if (bitmap == 1 && bit == 18) return _SubFaultLine(8);  // fault 50
    return "";
}
