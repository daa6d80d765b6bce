/*
 * Feeds the base CalcFaultReport the data it needs to turn a drive's fault bitmap into a fault
 * list: the publisher rows, the fault number of each bit, the enumeration of the names and the
 * static fault rows. The overrides decide nothing by registry type, so the drive families share
 * one mapping. Only the auto-tune bit adds a line of its own, taken from a further publisher row.
 */
#include "registry/calc/CalcKorFaults.h"

#include "registry/calc/CalcFaultTables.h"
#include "registry/calc/CalcMaker.h"

CALDX_IMPLEMENT_SERIAL(CalcKorFaults, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_kor_faults {
const bool kRegistered = RegisterCalcClass<CalcKorFaults>(53);

constexpr RegistryIdType kFault = 0x5019, kFaultInstance = 0x9CFF;
constexpr RegistryIdType kEnumDriveFaultType = 0x518C, kEnumErrorCode = 0x512A;
constexpr uint32_t DRIVES = 0x378;
const CalcPublisherItem kTable[] = {
    {0, 1, 1, 0, 32000, DRIVES, {kFault, 0x2069 /* DriveFaultsBitmap */, 0, 0, 0}},
    {1, 1, 1, 0, 32000, DRIVES, {kFault, 0x2078 /* Reset */, 0, 0, 0}},
    {2, 0, 0, 0, 32000, DRIVES, {kFault, 0x209C /* cvxDisplayWindow */, 0, 0, 0}},
    {3, 0, 0, 0, 32000, DRIVES, {kFault, 0x209B /* cvxReference */, 0, 0, 0}},
    {4, 1, 1, 25, 32000, DRIVES, {0x507E /* Motor */, 0x2531 /* AutoTuneSubFault */, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
// Fault numbers of the bits 0 to 31 of the drive's fault bitmap.
constexpr int kFaultOfBit[32] = {1,  2,  24, 3,  4,  5,  0,  0,  17, 18, 19, 0,  0,  0,  0,  0,
                                 6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 0};
}  // namespace calc_kor_faults
}  // namespace

CalcKorFaults::CalcKorFaults() : CalcFaultReport("CalcKorFaults") {}

// The range check keeps a bit outside 0 to 31 from reading past the table and answers 0, as for a
// bit without a fault. Bit 2 gives 24, bit 6 gives 0.
int CalcKorFaults::FaultOfBit(int bit) { return bit >= 0 && bit < 32 ? calc_kor_faults::kFaultOfBit[bit] : 0; }

CalcFaultReport::Shape CalcKorFaults::_Shape() const {
    using namespace calc_kor_faults;
    return {kTable, 1, 1, 2, 3, kFault, kFaultInstance, kEnumErrorCode, false};
}

RegistryIdType CalcKorFaults::_FaultNames(int) const { return calc_kor_faults::kEnumDriveFaultType; }

const CalcIoInstanceRow* CalcKorFaults::_StaticFaults(int, size_t& count) const {
    return CalcFaultTables::DriveFaults(count);
}

int CalcKorFaults::_ValueOfBit(int, int bit) const { return FaultOfBit(bit); }

std::string CalcKorFaults::_ExtraLine(int bitmap, int bit) {
    // Bit 30 is fault 23 in kFaultOfBit, and 4 is the id of the AutoTuneSubFault row in kTable;
    // renumbering either table means changing this line too.
    return bitmap == 0 && bit == 30 ? _SubFaultLine(4) : "";  // the auto-tune fault
}
