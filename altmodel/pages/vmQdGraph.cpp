/*
 * Turns capture words into plotted values and the user's trigger threshold into drive units, both
 * steered by each channel's kind. _ExtractRawValue takes the sample out of the 32-bit word and
 * _ScaleValue gives it its unit; _RecomputeTrigger goes the other way, from the stored threshold
 * to the device threshold and mask. The kinds are cached in m_wChannelSource with their decimals
 * and bit counts, so they must be reloaded before the trigger is recomputed, as _FullRefresh does.
 * Control traffic enters through GetAttribute and SetAttribute by control id. Phase currents also
 * depend on a peak current that is read from the drive only while online.
 */
#include "altmodel/pages/vmQdGraph.h"

#include <algorithm>

#include "altmodel/pages/QdPageSupport.h"
#include "altmodel/pages/vmQdPage.h"
#include "corelib/IRegistry.h"
#include "corelib/LockedBoxes.h"
#include "projmodel/CUApp.h"
#include "projmodel/diag/vmGraph.h"
#include "trace/MessageBoxes.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/IControlData.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The Graph object's buffer size and share items, as the description data number them.
constexpr RegistryIdType kBufferSizeItem = vmGraph::cvxBufferSize, kBufferPercentItem = vmGraph::cvxBufferSizePercent;
constexpr RegistryIdType kPeakCurrentItem[5] = {20650, 8956, 0, 0, 0};  // TorqueGroup.SystemPeakCurrent
// Supplies the decimal count by which _ReadPeakCurrent divides the register's integer.
constexpr UINT kPeakCurrentRow = 47996;
constexpr RegistryIdType kSwitchingFrequency[5] = {20649, 8657, 0, 0, 0};
constexpr RegistryIdType kAxisName[5] = {20649, 9017, 0, 0, 0};
constexpr RegistryIdType kInputLine = 20639, kOutputLine = 20644, kForce = 8362;
constexpr UINT kChannelSpacing = 3;

// How a capture word gives a kind's sample.
enum Extraction { kWhole, kHighSigned, kHighUnsigned, kFails };

// One row per kind, indexed by the kind number, so rows must not be reordered or removed. A null
// label marks a number without a source. The decimals also fix the scale of the stored threshold,
// so changing them means changing that kind's factor in _RecomputeTrigger.
struct KindRow {
    const char* label;
    const char* units;
    int code;
    int decimals;
    Extraction extraction;
};
// Kinds 0-24; 13-18 name no source.
constexpr KindRow kKinds[] = {
    {"Command Velocity", "rpm", 0, 2, kWhole},
    {"Feedback Velocity", "rpm", 0, 2, kWhole},
    {"Torque Command", "%cont", 1, 2, kHighSigned},
    {"Torque Feedback", "%cont", 1, 2, kHighSigned},
    {"Following Error", "revs", 2, 4, kWhole},
    {"R Phase Current", "amps", 3, 2, kHighSigned},
    {"S Phase Current", "amps", 3, 2, kHighSigned},
    {"Drive Input Lines", "Binary", 4, 0, kHighUnsigned},
    {"None", "None", 7, 0, kWhole},
    {"Drive Output Lines", "Binary", 4, 0, kHighUnsigned},
    {"Analog Input", "volts", 5, 3, kWhole},
    {"Bus Voltage", "volts", 5, 1, kWhole},
    {"Reserved", "reserved", 8, 0, kWhole},
    {nullptr, nullptr, 6, 0, kFails},
    {nullptr, nullptr, 6, 0, kFails},
    {nullptr, nullptr, 6, 0, kFails},
    {nullptr, nullptr, 6, 0, kFails},
    {nullptr, nullptr, 6, 0, kFails},
    {nullptr, nullptr, 6, 0, kFails},
    {"Position Feedback", "revs", 2, 4, kWhole},
    {"Shunt Power RMS", "%cont", 1, 1, kHighSigned},
    {"Commutation U State", "Binary", 10, 0, kHighUnsigned},
    {"Commutation V State", "Binary", 11, 0, kHighUnsigned},
    {"Commutation W State", "Binary", 12, 0, kHighUnsigned},
    {"Commutation Angle", "Angle", 9, 0, kHighUnsigned},
};
// Stands in for numbers outside the table and for its empty rows. Its label and units are real
// strings, so callers may assign them to a std::string without a null check, and kFails makes
// Known() answer false.
constexpr KindRow kUnknownKind = {"Unknown", "unknown", 6, 0, kFails};

const KindRow& RowOf(WORD kind) {
    if (kind >= std::size(kKinds) || !kKinds[kind].label) return kUnknownKind;
    return kKinds[kind];
}
bool Known(WORD kind) { return RowOf(kind).extraction != kFails; }
// Must name the same kinds as the table rows with kHighSigned or kHighUnsigned; otherwise
// _ComposeRawValue would no longer undo _ExtractRawValue.
bool InHighWord(WORD kind) {
    return kind == 2 || kind == 3 || kind == 5 || kind == 6 || kind == 7 || kind == 9 || (kind >= 20 && kind <= 24);
}

// The base's id of one of the page's capture buttons.
UINT QdCaptureButton(UINT id) {
    switch (id) {
    case vmQdGraph::kRunButton: return vmGraphBase::kRun;
    case vmQdGraph::kStopButton: return vmGraphBase::kStop;
    case vmQdGraph::kPlotButton: return vmGraphBase::kPlot;
    case vmQdGraph::kPrintButton: return vmGraphBase::kPrint;
    default: return vmGraphBase::kAutoCycle;
    }
}

// Gives the channel index, or -1 for an id that is not a channel control. The controls lie three
// ids apart: 47317 is 6 past the first, so channel 2, while 47315 leaves a remainder and gives -1.
int ChannelOfControl(UINT id) {
    if (id < vmQdGraph::kChannel1 || id > vmQdGraph::kChannel1 + 3 * kChannelSpacing) return -1;
    return (id - vmQdGraph::kChannel1) % kChannelSpacing ? -1 : static_cast<int>((id - vmQdGraph::kChannel1) / kChannelSpacing);
}

}  // namespace

vmQdGraph::vmQdGraph(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmGraphBase(dialog, node, view, resources) {
    // The lines the drive has: consecutive instances from 1 on.
    if (IRegistry* reg = _GetRegistryInterface()) {
        // Probes instances 1 to 31 and stops at the first one without a data type, so a gap ends
        // the count: instances 1, 2 and 4 give 2. Without a registry both counts stay 0.
        auto count = [reg](RegistryIdType object, RegistryIdType placeholder) {
            unsigned short n = 0;
            for (unsigned short k = 1; k < 32; ++k) {
                TqlVariant type;
                if (qd::GetInstanceAttribute(reg, {object, placeholder, kForce}, k, ATTR_AtomicDataType, type) != S_OK)
                    break;
                n = k;
            }
            return n;
        };
        m_nInputLines = count(kInputLine, 0x99FF);
        m_nOutputLines = count(kOutputLine, 0x9DFF);
    }
}

vmQdGraph::~vmQdGraph() = default;

// Translates the control numbers the base uses into this page's ids. An id without a counterpart
// passes through unchanged, so ids already belonging to the page may be passed too.
UINT vmQdGraph::_GetGraphControl(UINT id) {
    switch (id) {
    case 44538: return kSamplePeriodEdit;
    case 44542: return kTriggerSamples;
    case kRun: return kRunButton;
    case kStop: return kStopButton;
    case kPlot: return kPlotButton;
    case kPrint: return kPrintButton;
    case kAutoCycle: return kAutoCycleBox;
    case 44533: case 44534: case 44535: case 44536: return kTriggerChannel1 + (id - 44533);
    case kTriggerStateText: return kTriggerStateShown;
    case kSampleRateText: return kBufferTime;
    case 44537: return kTriggerBits;
    case 44540: return kTriggerUnits;
    case kThresholdUserUnit: return kThreshold;
    default: return id;
    }
}

double vmQdGraph::_GetServoUpdatePeriod() {
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType a[5] = {kSwitchingFrequency[0], kSwitchingFrequency[1], 0, 0, 0};
    TqlVariant v;
    // Only a switching frequency value of 4 gives the longer period; other values, a missing
    // registry and a failed read all give 0.0001. The cast to float means the returned double is
    // the nearest float, not the exact decimal.
    if (reg && reg->GetAttribute(a, ATTR_cvxValue, v) == S_OK && NumberOf(v, 0) == 4) return static_cast<float>(0.0002);
    return static_cast<float>(0.0001);
}

std::string vmQdGraph::_GetAxisName() {
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType a[5] = {kAxisName[0], kAxisName[1], 0, 0, 0};
    TqlVariant v;
    if (!reg || reg->GetAttribute(a, ATTR_cvxValue, v) != S_OK) return {};
    return v.GetText();
}

// A trigger channel out of range falls back to channel 0, so the index stays inside the array.
WORD vmQdGraph::_TriggerChannelKind() const {
    return m_wChannelSource[m_wTriggerChannel < kChannels ? m_wTriggerChannel : 0];
}

// The kind decides which half counts and whether it has a sign: 0xFFFE0000 gives -2 for a torque
// kind but 65534 for a line kind. For an unknown kind or channel it returns 0 and leaves the
// sample untouched.
BOOL vmQdGraph::_ExtractRawValue(WORD channel, const DWORD& word, long& sample) {
    switch (RowOf(channel < kChannels ? m_wChannelSource[channel] : 0xFFFF).extraction) {
    case kWhole: sample = static_cast<long>(static_cast<int32_t>(word)); return 1;
    case kHighSigned: sample = static_cast<int16_t>(word >> 16); return 1;
    case kHighUnsigned: sample = static_cast<long>(word >> 16); return 1;
    default: return 0;
    }
}

// Takes the sample as _ExtractRawValue leaves it, already moved down from the high word. A torque
// sample of 4096 gives 4096 * 400 / 32768 = 50 percent, and a position of 750000 gives 1 rev. An
// unknown kind still gets the raw number, but the return value is 0.
BOOL vmQdGraph::_ScaleValue(WORD, WORD kind, long s, double& scaled) {
    const double x = static_cast<double>(s);
    switch (kind) {
    case 0: case 1: scaled = x * 13107.2 / 2147483648.0; return 1;
    case 2: case 3: scaled = x * 400.0 / 32768.0; return 1;
    case 4: case 19: scaled = x / 750000.0; return 1;
    // The multiplier is set by _ReadPeakCurrent, so amps are right only once the drive's peak
    // current has been read.
    case 5: case 6: scaled = x * m_dPeakCurrentMultiplier / 32768.0; return 1;
    // Bits beyond the lines the drive has are dropped. With four input lines the mask is 31: the
    // enable bit and four line bits.
    case kInputLines: scaled = static_cast<double>(static_cast<unsigned long>(s) & InputLineMask()); return 1;
    case kOutputLines: scaled = static_cast<double>(static_cast<unsigned long>(s) & OutputLineMask()); return 1;
    case 10: scaled = x * 4.6566128730773926e-09; return 1;
    case 11: scaled = x * 4.76837158203125e-07; return 1;
    case 20: scaled = x / 10.0; return 1;
    case kNone: case 12: case 21: case 22: case 23: case 24: scaled = x; return 1;
    default: scaled = x; return 0;
    }
}

BOOL vmQdGraph::_ComposeRawValue(WORD channel, const long& value, long& word) {
    const WORD kind = channel < kChannels ? m_wChannelSource[channel] : 0xFFFF;
    if (!Known(kind)) return 0;
    // Shifting as unsigned keeps a negative value well defined: -2 becomes 0xFFFE0000. Only the
    // low 16 bits of the value survive the shift.
    word = InHighWord(kind) ? static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(value) << 16)) : value;
    return 1;
}

// The name is filled in even when the result is 0; it then reads "Unknown".
BOOL vmQdGraph::_GetChannelName(WORD channel, std::string& name) {
    const WORD kind = channel < kChannels ? m_wChannelSource[channel] : 0xFFFF;
    name = RowOf(kind).label;
    return Known(kind) ? 1 : 0;
}

void vmQdGraph::_GetChannelUnits(WORD channel, std::string& units, int& code) {
    const KindRow& row = RowOf(channel < kChannels ? m_wChannelSource[channel] : 0xFFFF);
    units = row.units;
    code = row.code;
}

int vmQdGraph::BitColumns(WORD kind) const {
    // The enable bit and one column per input line; one per output line;
    // a sample carries 16 line bits, so no more columns than that.
    constexpr int kSampleBits = 16;
    if (kind == kInputLines) return std::min(m_nInputLines + 1, kSampleBits);
    if (kind == kOutputLines) return std::min(static_cast<int>(m_nOutputLines), kSampleBits);
    return 0;
}

// Each column brings its own leading comma, so the text continues a line already begun. The enable
// bit takes the first input column and shifts the numbering: two input lines give ",Enable,Bit
// 0,Bit 1", two output lines ",Bit 0,Bit 1".
void vmQdGraph::_LogFileWriteBitHeader(WORD kind) {
    const int columns = BitColumns(kind);
    for (int k = 0; k < columns; ++k) {
        if (kind == kInputLines && k == 0) LogAppend(",Enable");
        else LogAppend(NumberText(",Bit %d", kind == kInputLines ? k - 1 : k));
    }
}

void vmQdGraph::_LogFileWriteBitValues(WORD kind, long sample) {
    const int columns = BitColumns(kind);
    // The sample of a line kind is the high word of the capture word.
    const auto bits = static_cast<uint32_t>(sample) >> 16;
    for (int k = 0; k < columns; ++k) LogAppend(NumberText(",%d", static_cast<int>((bits >> k) & 1)));
}

// Each entry's value is its bit number plus one, which leaves 0 free to mean that nothing is
// selected. For inputs bit 0 is the enable, so DriveInput.1 has bit 1 and value 2; for outputs
// DriveOutput.1 has bit 0 and value 1.
std::vector<std::pair<std::string, WORD>> vmQdGraph::TriggerBitList(WORD kind) const {
    std::vector<std::pair<std::string, WORD>> list;
    if (kind == kInputLines) {
        list.push_back({"Drive Enable", 1});
        for (int k = 1; k <= m_nInputLines; ++k) list.push_back({NumberText("DriveInput.%d", k), static_cast<WORD>(k + 1)});
    } else if (kind == kOutputLines) {
        for (int k = 1; k <= m_nOutputLines; ++k) list.push_back({NumberText("DriveOutput.%d", k), static_cast<WORD>(k)});
    }
    return list;
}

void vmQdGraph::_SetChannelBitCount(WORD channel) {
    if (channel >= kChannels) return;
    const WORD kind = m_wChannelSource[channel];
    m_nChannelBitCount[channel] = kind == kInputLines ? m_nInputLines : kind == kOutputLines ? m_nOutputLines : 0;
}

// Brings everything cached for a channel in line with its kind: bit count, decimals and units.
// Attributes other than the value and channels out of range are ignored, yet still return 1. A
// kind outside the table is kept as it is, with no decimals and the units "unknown".
int vmQdGraph::_SetChannelKind(WORD channel, AttributeIdEnum attribute, const TqlVariant& value) {
    if (attribute != ATTR_cvxValue || channel >= kChannels) return 1;
    const WORD kind = SourceCodeOf(value, 0xFFFF);
    m_wChannelSource[channel] = kind;
    _SetChannelBitCount(channel);
    m_nChannelDecimals[channel] = RowOf(kind).decimals;
    m_strChannelUnits[channel] = RowOf(kind).units;
    return 1;
}

void vmQdGraph::_ReadTriggerBit() {
    TqlVariant u;
    if (_GetMyAttribute(TriggerThresholdUserUnit, ATTR_cvxValue, u)) m_dTriggerThresholdUserUnit = NumberOf(u, 0);
    // -1 means the trigger channel's kind has no trigger bits. It cannot be mistaken for a real
    // mask, since the high word taken below lies between 0 and 65535.
    m_nTriggerBitMask = -1;
    const WORD kind = _TriggerChannelKind();
    if (kind != kInputLines && kind != kOutputLines) return;
    UINT mask = 0xFFFFFFFFu;
    _GetTriggerMask(mask);
    const auto high = static_cast<int32_t>(mask >> 16);
    m_nDeviceThreshold = high;
    // An empty mask would select no line, so it becomes bit 0, the first entry of the list. A
    // drive mask of 0x00040000 gives 4, which is bit 2 and, for inputs, DriveInput.2.
    m_nTriggerBitMask = high == 0 ? 1 : high;
}

// Swaps the threshold field for the bit list, or back, to suit the channel's kind. _ReadTriggerBit
// looks at m_wTriggerChannel rather than at the argument, so pass the trigger channel here, as
// both callers do.
int vmQdGraph::_UpdateTriggerBitControls(WORD channel) {
    const WORD kind = channel < kChannels ? m_wChannelSource[channel] : 0xFFFF;
    const bool lines = kind == kInputLines || kind == kOutputLines;
    for (UINT id : {UINT(kThreshold), 47344u}) {
        ShowControl(id, !lines);
        EnableControl(id, !lines);
    }
    ShowControl(kTriggerUnits, !lines);
    ShowControl(47358, !lines);
    ShowControl(kTriggerBits, lines);
    EnableControl(kTriggerBits, lines);
    ShowControl(47343, lines);
    if (!lines) {
        // A mask narrowed to one line must not outlive the move to a kind without bits, so all
        // bits are set again.
        _SetTriggerMask(0xFFFFFFFFu);
        m_nTriggerBitMask = -1;
        return 1;
    }
    _ReadTriggerBit();
    const auto list = TriggerBitList(kind);
    // The entry of the lowest bit set: bit b is the entry of value b + 1.
    WORD selected = 0;
    if (m_nTriggerBitMask != -1)
        for (const auto& entry : list) {
            const int bit = entry.second - 1;
            if (bit < 32 && (static_cast<uint32_t>(m_nTriggerBitMask) >> bit) & 1) {
                selected = entry.second;
                break;
            }
        }
    // Reached when no listed line has its bit in the mask, such as mask 0x80 on a drive with three
    // inputs, whose entries cover bits 0 to 3. The first entry is then chosen and the mask follows
    // it, so list and mask agree.
    if (selected == 0) {
        selected = 1;
        m_nTriggerBitMask = 1;
    }
    IViewkit* control = GetControl(kTriggerBits);
    void* found = nullptr;
    if (!control || FAILED(control->QueryInterface(IID_IControlData, &found)) || !found) return 0;
    auto* data = static_cast<IControlData*>(found);
    data->SetStrings(nullptr, nullptr);
    for (const auto& [text, value] : list) data->AddString(text, value);
    data->SelectValue(selected);
    // QueryInterface handed out a reference, which is given back here once the list is filled.
    data->Release();
    return 1;
}

// The stored threshold is a whole number counted in the kind's last decimal place, so each factor
// combines the scale of _ScaleValue with a power of ten. For velocity, 100.00 rpm is stored as
// 10000 and gives 10000 * 21474836.48 / 13107.2 = 16384000, which _ScaleValue turns back into 100.
void vmQdGraph::_RecomputeTrigger() {
    _SetTriggerLevelLSBDigits();
    TqlVariant u;
    if (_GetMyAttribute(TriggerThresholdUserUnit, ATTR_cvxValue, u)) m_dTriggerThresholdUserUnit = NumberOf(u, 0);
    const double x = m_dTriggerThresholdUserUnit;
    const WORD kind = _TriggerChannelKind();
    long threshold = m_nDeviceThreshold;
    UINT mask = 0xFFFFFFFFu;
    std::string units = Known(kind) ? RowOf(kind).units : "-";
    // Kinds sampled from the high word need their threshold there too. A torque of 50.00 is stored
    // as 5000, gives 4096 and becomes 0x10000000. A result wider than 16 bits loses its upper
    // bits.
    auto high = [](int64_t t) { return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(t) << 16)); };
    switch (kind) {
    case 0: case 1: threshold = Trunc(x * 21474836.48 / 13107.2); break;
    case 2: case 3: threshold = high(static_cast<int64_t>(Trunc(x * 327.68 / 400.0))); break;
    case 4: case 19: threshold = Trunc(x * 75.0); break;
    case 5: case 6:
        // Without the drive's peak current the threshold cannot be had in
        // amps: the drive's threshold stays as it was.
        if (m_dPeakCurrentMultiplier > 0) threshold = high(static_cast<int64_t>(Trunc(x * 327.68 / m_dPeakCurrentMultiplier)));
        else tqlTraceDlg::PostMsg("[vmQdGraph] no peak current: the phase-current threshold is kept");
        break;
    case kInputLines:
    case kOutputLines:
        units = "Binary";
        // For lines, threshold and mask carry the same bit in the high word: m_nTriggerBitMask 4
        // gives 0x00040000 for both, from which _ReadTriggerBit gets 4 back.
        threshold = static_cast<long>(static_cast<uint32_t>(m_nTriggerBitMask) << 16);
        mask = static_cast<UINT>(threshold);
        break;
    case kNone:
        units = "no trigger";
        threshold = 0;
        break;
    case 10: threshold = Trunc(x / 4.656612873077393e-06); break;
    case 11: threshold = Trunc(x / 4.76837158203125e-06); break;
    // Shunt power is kept in tenths, the threshold's own decimals: the user
    // value is the device's value, as for every other kind.
    case 20: threshold = high(static_cast<int64_t>(Trunc(x))); break;
    case 21: case 22: case 23: case 24: threshold = high(static_cast<int64_t>(Trunc(x))); break;
    default: threshold = Trunc(x); break;  // 12 and the kinds that name no source
    }
    // These two kinds show other trigger units than the table gives for their channel.
    if (kind == 12) units = "-";
    if (kind == 24) units = "angle";
    m_nDeviceThreshold = static_cast<int32_t>(threshold);
    _SetTriggerMask(mask);
    m_strTriggerUnits = units;
    SetItemLocal(TriggerThreshold, TqlVariant(static_cast<long>(m_nDeviceThreshold)));
    _UpdateControl(kTriggerUnits);
}

void vmQdGraph::_UpdateTriggerThreshold() { _RecomputeTrigger(); }

bool vmQdGraph::_TakesThreshold() {
    const WORD kind = _TriggerChannelKind();
    return Known(kind) && kind != kInputLines && kind != kOutputLines && kind != kNone;
}

bool vmQdGraph::_ShowThresholdDecimals(long decimals) {
    // A kind without a threshold leaves it at its places.
    if (!_TakesThreshold() || m_nThresholdDecimals == decimals) return false;
    m_nThresholdDecimals = decimals;
    return true;
}

void vmQdGraph::_KeepThresholdShown(long before) {
    const WORD channel = m_wTriggerChannel < kChannels ? m_wTriggerChannel : 0;
    const long decimals = m_nChannelDecimals[channel];
    TqlVariant stored;
    // Nothing is converted while the former places are unknown (-1), when they do not change, or
    // when the kind takes no threshold.
    if (before < 0 || decimals == before || !_TakesThreshold() ||
        !_GetMyAttribute(TriggerThresholdUserUnit, ATTR_cvxValue, stored))
        return;
    const double was = NumberOf(stored, 0);
    // Moves the decimal point of the stored integer. From 2 to 4 places 1234 becomes 123400, still
    // 12.34; from 2 to 1 place it becomes 123.4, is cut to 123 and reads 12.3. The cut goes toward
    // zero, for negative numbers as well.
    const double scaled = was * std::pow(10.0, static_cast<double>(decimals - before));
    const double cut = std::trunc(scaled);
    if (cut != scaled) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "The trigger threshold %.*f has more decimal places than the %ld the channel it triggers on "
                      "holds: it is now %.*f.",
                      static_cast<int>(before), was / std::pow(10.0, before), decimals, static_cast<int>(decimals),
                      cut / std::pow(10.0, decimals));
        OkBox(text, 0);
    }
    TqlVariant held(static_cast<long>(cut));
    _SetMyAttribute(TriggerThresholdUserUnit, ATTR_cvxValue, held);
    // Set before the field is updated, because GetAttribute answers the field's decimals from this
    // member.
    m_nThresholdDecimals = decimals;
    _RecomputeTrigger();
    _UpdateControl(kThreshold);
}

// Reloads the page from the project in order of dependence: buffer pages, then channel kinds, then
// the trigger, whose conversion needs the kind, and the controls last. A channel whose item cannot
// be read keeps the kind it had.
void vmQdGraph::_FullRefresh() {
    for (WORD ch = 0; ch < kChannels; ++ch) _SetChannelBitCount(ch);
    SetPageCount(static_cast<int>(ItemLong(kBufferSizeItem, kPages)));
    // Uses the page count as SetPageCount left it, not the stored item; the integer division
    // rounds the percentage down.
    SetItemLocal(kBufferPercentItem, TqlVariant(static_cast<long>(m_nPageCount * 100 / kPages)));
    for (WORD ch = 0; ch < kChannels; ++ch) {
        TqlVariant kind;
        if (_GetMyAttribute(static_cast<RegistryIdType>(Channel1 + ch), ATTR_cvxValue, kind)) _SetChannelKind(ch, ATTR_cvxValue, kind);
    }
    _EncodeGraphTriggerLocation();
    _RecomputeTrigger();
    _DisplaySampleRate();
    _UpdateControls();
    _RefreshSampleRate();
}

int vmQdGraph::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    _UpdateTriggerBitControls(m_wTriggerChannel);
    if (IViewkit* bits = GetControl(kTriggerBits)) SetPublisherToCUApp(bits, ATTR_cvxValue);
    return 1;
}

int vmQdGraph::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        // Must be set before the refresh, since _UpdateControls returns without doing anything
        // until the dialog is loaded.
        m_bDialogLoaded = 1;
        m_nThresholdDecimals = -1;
        // The stored trigger location first, so that the refresh writes back
        // what the project holds.
        _DecodeGraphTriggerLocation();
        _FullRefresh();
    }
    BaseViewManager::DialogLoaded(dialogId);
    return 1;
}

// Resizes nothing itself; it answers 1 only for a loaded dialog and a rectangle with both width
// and height.
int vmQdGraph::SetSize(UINT, RECT& rect) {
    return rect.right != rect.left && rect.bottom != rect.top && m_bDialogLoaded ? 1 : 0;
}

void vmQdGraph::_ReadPeakCurrent() {
    // Going online is told by the registry to its subscribers while it holds
    // its lock (a download or a reconnection sets the online flag): the read
    // waits on the registry thread, which needs that lock, so the drive is
    // asked once the lock is let go. The page's timer carries the call and
    // takes it along if the page goes first.
    if (lockedboxes::HeldByThisThread() > 0) {
        // The deferred call starts from the top and so checks the lock and the online status
        // again; the drive may have gone offline meanwhile. Without a timer the read is dropped.
        if (m_pTimer) QTimer::singleShot(0, m_pTimer.get(), [this] { _ReadPeakCurrent(); });
        return;
    }
    CUApp* uapp = GetpUApp();
    if (!uapp || !uapp->GetOnlineStatus()) return;
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType a[5] = {kPeakCurrentItem[0], kPeakCurrentItem[1], 0, 0, 0};
    TqlVariant value;
    // ReadDirect fetches the value from the drive first, and GetAttribute then takes it from the
    // registry. If either fails, the previous peak and multiplier stay in force.
    if (!reg || FAILED(reg->ReadDirect(a, value, static_cast<OnlineValueStorageEnum>(ATTR_cvxValue), 1)) ||
        FAILED(reg->GetAttribute(a, ATTR_cvxValue, value))) {
        // A register-mapped project whose data give the peak current no
        // register cannot ask the drive for it: that is said as it is.
        TqlVariant start;
        if (reg && FAILED(reg->GetAttribute(a, ATTR_ModbusAddrStart, start)))
            OkBox("The drive's peak current (TorqueGroup.SystemPeakCurrent) cannot be read: this project's data give it "
                  "no Modbus register on the drive.",
                  0);
        else
            OkBox("Internal Error: Failed to read TorqueGroup.SystemPeakCurrent.", 0);
        return;
    }
    double peak = NumberOf(value, 0);
    const int decimals = static_cast<int>(NumberOf(_GetAttribute(kPeakCurrentRow, ATTR_LSBDigits), 0));
    // The register holds an integer: 3000 with two decimals is 30.00, which makes the multiplier
    // below about 56.55. No more than nine places are applied.
    for (int d = 0; d < decimals && d < 9; ++d) peak /= 10.0;
    m_dSystemPeakCurrent = peak;
    m_dPeakCurrentMultiplier = peak * 1.41421 * 1.333;
}

// Going offline stops the timer before the capture is closed and its state forgotten. Going
// online, the peak current is asked for last, since that read may show a message box or be put
// off.
int vmQdGraph::ChangeOnlineStatus(UINT online) {
    if (online) _SetOurTimer();
    else _KillOurTimer();
    for (UINT id : {UINT(kRunButton), UINT(kStopButton), UINT(kPlotButton), UINT(kPrintButton)})
        EnableControl(id, online ? TRUE : FALSE);
    if (!online) {
        _OnClose(TriggerState2);
        ForgetCaptureState();
        return 1;
    }
    _InitializePubSub();
    _ReadPeakCurrent();
    return 1;
}

// The timer is stopped before the capture is closed, and the loaded flag is cleared so that a
// later _UpdateControls leaves the controls alone. The decimals return to -1 so that the next load
// finds them anew.
int vmQdGraph::_CleanUpNode() {
    _KillOurTimer();
    m_nThresholdDecimals = -1;
    _OnClose(TriggerState2);
    m_bDialogLoaded = 0;
    return 1;
}

int vmQdGraph::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    // The range test relies on the ids from kSamplePeriodEdit to kTriggerUnits being consecutive;
    // a control with an id outside it needs its own term here.
    const bool ours = (controlId >= kSamplePeriodEdit && controlId <= kTriggerUnits) || controlId == kCsvNote ||
                      ChannelOfControl(controlId) >= 0 || controlId == kBufferSize || controlId == kThreshold;
    if (!ours) return 0;
    SetPublisherToCUApp(control, ATTR_cvxValue);
    return 1;
}

int vmQdGraph::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (const int ch = ChannelOfControl(id); ch >= 0) {
        _GetMyAttribute(static_cast<RegistryIdType>(Channel1 + ch), attribute, value);
        // Reading a channel's value also refreshes the cached kind, so the page follows a change
        // made elsewhere in the project.
        if (attribute == ATTR_cvxValue) _SetChannelKind(static_cast<WORD>(ch), attribute, value);
        return 1;
    }
    switch (id) {
    case kBufferSize: return GetBufferSize(kBufferSizeItem, attribute, value);
    case kThreshold:
        if (attribute == ATTR_LSBDigits) {
            const WORD channel = m_wTriggerChannel < kChannels ? m_wTriggerChannel : 0;
            // The page's own places win once they are known; until then the trigger channel's
            // decimals stand in for them.
            value = TqlVariant(m_nThresholdDecimals >= 0 ? m_nThresholdDecimals : static_cast<long>(m_nChannelDecimals[channel]));
            return 1;
        }
        _GetMyAttribute(TriggerThresholdUserUnit, attribute, value);
        return 1;
    case kSamplePeriodEdit:
        _GetMyAttribute(SamplePeriod, attribute, value);
        return 1;
    case kTriggerSamples: return GetTriggerSamples(attribute, value);
    case kRunButton:
    case kStopButton:
    case kPlotButton:
    case kPrintButton:
    case kAutoCycleBox: return GetCaptureButton(QdCaptureButton(id), id, attribute, value);
    case kTriggerChannel1:
    case kTriggerChannel1 + 1:
    case kTriggerChannel1 + 2:
    case kTriggerChannel1 + 3:
        if (attribute == ATTR_HelpString) {
            value = "Select which channel to trigger on";
        } else if (attribute == ATTR_cvxValue) {
            // The trigger location is decoded again on every read, so exactly the button of the
            // stored channel answers 1: id 46060 does so for channel 2.
            _DecodeGraphTriggerLocation();
            value = m_wTriggerChannel == id - kTriggerChannel1 ? 1 : 0;
        } else {
            _GetAttributeCommonButton(id, attribute, value);
        }
        return 1;
    case kTriggerStateShown: return GetTriggerStateText(attribute, value);
    case kBufferTime: return GetSampleRateText(id, attribute, value);
    case kTriggerUnits: return GetTriggerUnitsText(id, attribute, value);
    case kCsvNote:
        // Only these four attributes come from the log note; the others are answered by the
        // trigger state's item.
        if (attribute != ATTR_AtomicDataType && attribute != ATTR_HelpString && attribute != ATTR_cvxValue &&
            attribute != ATTR_HelpId) {
            _GetMyAttribute(TriggerState2, attribute, value);
            return 1;
        }
        return GetLogNote(id, attribute, value);
    case kTriggerBits:
        if (attribute == ATTR_cvxValue) {
            _ReadTriggerBit();
            value = TqlVariant(TriggerBitItem());
        } else {
            _GetMyAttribute(TriggerMask, attribute, value);
        }
        return 1;
    default: return 0;
    }
}

int vmQdGraph::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const bool isValue = attribute == ATTR_cvxValue;
    if (const int ch = ChannelOfControl(id); ch >= 0) {
        // Taken before the write and the refresh, because _KeepThresholdShown needs the places at
        // which the number was shown under the old kind.
        const long before = m_nThresholdDecimals;
        _SetMyAttribute(static_cast<RegistryIdType>(Channel1 + ch), attribute, value);
        // The page takes the kind the project holds: a refused entry leaves it.
        TqlVariant kept;
        if (isValue && _GetMyAttribute(static_cast<RegistryIdType>(Channel1 + ch), ATTR_cvxValue, kept))
            _SetChannelKind(static_cast<WORD>(ch), attribute, kept);
        if (isValue) {
            _FullRefresh();
            _KeepThresholdShown(before);
        }
        return 1;
    }
    switch (id) {
    case kBufferSize: SetBufferSize(kBufferSizeItem, kBufferPercentItem, attribute, value); return 1;
    case kThreshold:
        _SetMyAttribute(TriggerThresholdUserUnit, attribute, value);
        if (isValue) _RecomputeTrigger();
        return 1;
    case kSamplePeriodEdit: return SetSamplePeriod(attribute, value);
    case kTriggerSamples: return SetTriggerSamples(attribute, value);
    case kRunButton:
    case kStopButton:
    case kPlotButton:
    case kPrintButton:
    case kAutoCycleBox: PressCaptureButton(QdCaptureButton(id), attribute, value); return 1;
    case kTriggerChannel1:
    case kTriggerChannel1 + 1:
    case kTriggerChannel1 + 2:
    case kTriggerChannel1 + 3:
        if (isValue) {
            const long before = m_nThresholdDecimals;
            // The new channel must be in place first: the bit controls, the encoded location and
            // the threshold conversion below all work from m_wTriggerChannel.
            m_wTriggerChannel = static_cast<WORD>(id - kTriggerChannel1);
            _UpdateTriggerBitControls(m_wTriggerChannel);
            _EncodeGraphTriggerLocation();
            _KeepThresholdShown(before);
        }
        return 1;
    case kTriggerBits: PickTriggerBit(attribute, value); return 1;
    case kTriggerStateShown: _SetMyAttribute(TriggerState2, attribute, value); return 1;
    // These fields only display something; a write is accepted and ignored.
    case kBufferTime:
    case kTriggerUnits:
    case kCsvNote: return 1;
    default: return 0;
    }
}
