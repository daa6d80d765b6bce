/*
 * Works out the encoder counts per revolution of motor and master on an option module and
 * publishes them with a same-source warning. OnAttributeChange leads to Invoke, whose first run
 * acquires the publishers through _FirstAcquisition; from then on rows are read and written by id.
 * _SourceEncoder turns a source number into lines and type, and Counts turns those into the
 * published value. The master source is settled against the interface revision first, since its
 * count and the comparison with the motor source depend on it.
 */
#include "registry/calc/CalcEncoderCounts.h"

#include <cmath>

#include "corelib/ZentarSafeMath.h"
#include "registry/RegistryTypes.h"
#include "registry/VariantInt.h"

CALDX_IMPLEMENT_SERIAL(CalcEncoderCounts, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_encoder_counts {
constexpr RegistryIdType kAxis = 0x5006, kMasterEncoder = 0x5200, kRkDrive = 0x5045, kHardware = 0x5042,
                         kVirtualMaster = 0x50BD, kRkDriveEncoder = 0x507F, kSlots[3] = {0x5064, 0x5065, 0x5066};
constexpr RegistryIdType kMotorCounts = 0x226F, kMasterCounts = 0x226E, kSpeedFeedbackSelector = 0x221B,
                         kSlotTypes[3] = {0x2216, 0x2217, 0x2218}, kCharLength = 0x2017, kCharDistance = 0x212F,
                         kLinesPerRev = 0x2134, kEncoderType = 0x21CF, kSlotModuleType = 0x2234;
constexpr uint32_t XOL4 = 0x4;
constexpr int kSlotCount = 3;

const CalcPublisherItem kCommon[] = {
    {0, 0, 0, 18, 32000, XOL4, {kAxis, kMotorCounts, 0, 0, 0}},
    {1, 0, 0, 18, 32000, XOL4, {kMasterEncoder, kMasterCounts, 0, 0, 0}},
    {2, 1, 0, 18, 32000, XOL4, {kRkDrive, kSpeedFeedbackSelector, 0, 0, 0}},
    {3, 1, 0, 18, 32000, XOL4, {kMasterEncoder, kSpeedFeedbackSelector, 0, 0, 0}},
    {4, 0, 0, 18, 32000, XOL4, {kHardware, kSlotTypes[0], 0, 0, 0}},
    {5, 0, 0, 18, 32000, XOL4, {kHardware, kSlotTypes[1], 0, 0, 0}},
    {6, 0, 0, 18, 32000, XOL4, {kHardware, kSlotTypes[2], 0, 0, 0}},
    {9, 1, 0, 18, 32000, XOL4, {kRkDriveEncoder, kLinesPerRev, 0, 0, 0}},
    {10, 1, 0, 18, 32000, XOL4, {kRkDriveEncoder, kEncoderType, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
const CalcPublisherItem kSlotRows[kSlotCount][3] = {
    {{11, 1, 0, 18, 32000, XOL4, {kSlots[0], kLinesPerRev, 0, 0, 0}},
     {12, 1, 0, 18, 32000, XOL4, {kSlots[0], kEncoderType, 0, 0, 0}}, {-1, 0, 0, 0, 0, 0, {}}},
    {{13, 1, 0, 18, 32000, XOL4, {kSlots[1], kLinesPerRev, 0, 0, 0}},
     {14, 1, 0, 18, 32000, XOL4, {kSlots[1], kEncoderType, 0, 0, 0}}, {-1, 0, 0, 0, 0, 0, {}}},
    {{15, 1, 0, 18, 32000, XOL4, {kSlots[2], kLinesPerRev, 0, 0, 0}},
     {16, 1, 0, 18, 32000, XOL4, {kSlots[2], kEncoderType, 0, 0, 0}}, {-1, 0, 0, 0, 0, 0, {}}},
};
const CalcPublisherItem kVirtualMasterRows[] = {
    {7, 1, 0, 33, 32000, XOL4, {kVirtualMaster, kCharLength, 0, 0, 0}},
    {8, 1, 0, 33, 32000, XOL4, {kVirtualMaster, kCharDistance, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
// Row ids, equal to the first column of the tables above. Slot rows are reached by offset: with n
// from 0, the module type is row 4 + n, the lines row 11 + 2n and the encoder type the row after
// that, so the ids must keep this spacing.
enum { ROW_MOTOR_COUNTS, ROW_MASTER_COUNTS, ROW_MOTOR_SOURCE, ROW_MASTER_SOURCE, ROW_SLOT1_TYPE,
       ROW_VM_LENGTH = 7, ROW_VM_DISTANCE = 8, ROW_DRIVE_LINES = 9, ROW_DRIVE_TYPE = 10, ROW_SLOT1_LINES = 11 };
constexpr unsigned kPublisherSlots = 17;
constexpr int kEncoderModule = 4;

bool IsOptionModule(IRegistry* registry) {
    RegTypeEnum type = static_cast<RegTypeEnum>(0);
    if (registry) registry->GetCurrentRegistryType(type);
    return type == REG_XOL4 || type == REG_XOL4_PELLOR_B || type == REG_XOL4_PELLOR_VRZ;
}
}  // namespace calc_encoder_counts
}  // namespace

CalcEncoderCounts::CalcEncoderCounts() { m_strClassName = "CalcEncoderCounts"; }

HRESULT CalcEncoderCounts::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

// 2048 lines of type 0 give 8192 and 3000 of type 3 give 12000; with type 1 the value passes
// unchanged, which the virtual master relies on.
int CalcEncoderCounts::Counts(int lines, int type) { return lines * ((type == 0 || type == 3) ? 4 : 1); }

void CalcEncoderCounts::_FirstAcquisition() {
    using namespace calc_encoder_counts;
    _NullapDataPublishers(kPublisherSlots);
    // The common rows come first because the loop below reads slot type rows 4 to 6.
    _AquireMorePublishers(kCommon);
    for (int n = 0; n < kSlotCount; ++n) {
        int rowType = 0;
        _Read(static_cast<unsigned>(ROW_SLOT1_TYPE + n), rowType, ATTR_cvxValue);
        TqlVariant fitted;
        int64_t slotType = 0;
        const RegistryIdType address[5] = {kSlots[n], kSlotModuleType, 0, 0, 0};
        // A slot's encoder rows are acquired where both the slot type row and the slot's own
        // module type, read straight from the registry, give 4.
        if (rowType == kEncoderModule && _Read(address, fitted, ATTR_cvxValue) && VariantToInt64(fitted, slotType) &&
            slotType == kEncoderModule)
            _AquireMorePublishers(kSlotRows[n]);
    }
    _AquireMorePublishers(kVirtualMasterRows);
}

// On false, lines and type keep what the caller put there, so Invoke's defaults stand.
bool CalcEncoderCounts::_SourceEncoder(int source, int& lines, int& type) {
    using namespace calc_encoder_counts;
    if (source == 0) {
        _Read(ROW_DRIVE_LINES, lines, ATTR_cvxValue);
        _Read(ROW_DRIVE_TYPE, type, ATTR_cvxValue);
        return true;
    }
    if (source < 1 || source > kSlotCount) return false;
    int moduleType = 0;
    _Read(static_cast<unsigned>(ROW_SLOT1_TYPE + source - 1), moduleType, ATTR_cvxValue);
    if (moduleType != kEncoderModule) return false;
    // Source 3 takes its module type from row 6, its lines from row 15 and its encoder type from
    // row 16.
    _Read(static_cast<unsigned>(ROW_SLOT1_LINES + 2 * (source - 1)), lines, ATTR_cvxValue);
    _Read(static_cast<unsigned>(ROW_SLOT1_LINES + 2 * (source - 1) + 1), type, ATTR_cvxValue);
    return true;
}

int CalcEncoderCounts::Invoke() {
    using namespace calc_encoder_counts;
    if (!IsOptionModule(m_pIRegistry)) return 1;
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) _FirstAcquisition();

    int motorSource = 0;
    _Read(ROW_MOTOR_SOURCE, motorSource, ATTR_cvxValue);
    int lines = 2048, type = 0;
    _SourceEncoder(motorSource, lines, type);
    _Write(ROW_MOTOR_COUNTS, Counts(lines, type), ATTR_cvxValue);

    RevEnum rev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    m_pIRegistry->GetInterfaceRev(rev, baseRev);
    int masterSource = 0;
    _Read(ROW_MASTER_SOURCE, masterSource, ATTR_cvxValue);
    // Sources 4 to 6 need revision 32 and source 7 needs 33: at revision 32 a source of 7 becomes
    // 2, while 6 stays. The new source is written back so that the selector agrees with the count
    // computed from it.
    if (((masterSource >= 4 && masterSource <= 6) && rev < 32) || (masterSource == 7 && rev < 33)) {
        masterSource = 2;  // sources this revision does not have fall back to slot 2
        _Write(ROW_MASTER_SOURCE, masterSource, ATTR_cvxValue);
    }
    lines = 3000;
    type = 3;
    if (masterSource == 6) {
        lines = 0;
        type = 1;
    } else if (masterSource == 7) {
        double length = 0, distance = 0;
        unsigned short digits = 0;
        _Read(ROW_VM_LENGTH, length, ATTR_cvxValue);
        _Read(ROW_VM_DISTANCE, distance, ATTR_cvxValue);
        _Read(ROW_VM_DISTANCE, digits, ATTR_LSBDigits);
        const double perRev = zentar::SafeDiv(length, ConvertWithLSBDigits(distance, digits));
        // The clamp comes before the cast because converting a double outside the int range is
        // undefined; a NaN becomes -2147483647, as fmax returns its other argument. The fraction
        // is dropped: 4000 over 1.5 gives 2666.
        lines = static_cast<int>(std::trunc(std::fmin(std::fmax(perRev, -2147483647.0), 2147483647.0)));
        type = 1;
    } else {
        _SourceEncoder(masterSource, lines, type);
    }
    _Write(ROW_MASTER_COUNTS, Counts(lines, type), ATTR_cvxValue);

    const bool same = motorSource == masterSource;
    // Both outcomes are written, so 0 and an empty text take back an earlier warning. The
    // comparison sees the master source after the fallback: motor on 2 and master on 7 warn at
    // revision 32.
    _Write(ROW_MOTOR_SOURCE, same ? 1 : 0, ATTR_cvxWarning);
    _Write(ROW_MASTER_SOURCE, same ? 1 : 0, ATTR_cvxWarning);
    _Write(ROW_MOTOR_SOURCE, same ? "This parameter cannot be the same as the master encoder source." : "",
           ATTR_cvxWarningMsg);
    _Write(ROW_MASTER_SOURCE, same ? "This parameter cannot be the same as the follower encoder source." : "",
           ATTR_cvxWarningMsg);
    _ExitInvoke();
    return 1;
}
