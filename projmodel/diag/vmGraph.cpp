/*
 * Runs the graph page of a four-channel capture. A channel's source code in m_wChannelSource
 * decides its name, units, place in the sampled word and scaling: _ExtractRawValue takes the raw
 * value out of the word and _ScaleValue turns it into user units. The trigger goes the other way:
 * ThresholdOf makes a raw value of the user's threshold and ComposeBySource puts it where the
 * device's word holds it. Changes to a source or variable are stored first and then pass through
 * _RefreshAll, which settles addresses, units and the trigger bit before the threshold is worked
 * out.
 */
#include "projmodel/diag/vmGraph.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/LockedBoxes.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/diag/UApp3GraphBase.h"
#include "trace/MessageBoxes.h"
#include "viewkit/IControlData.h"
#include "viewkit/IViewkit.h"

#include <QMimeData>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The variables proxy of the registry, released when it goes out of scope.
struct Variables {
    // A failed call sets the pointer back to null, so that the destructor does not release it and
    // users need only test p.
    explicit Variables(IRegistry* reg) {
        if (reg && FAILED(reg->GetZentarVariables(&p))) p = nullptr;
    }
    ~Variables() {
        if (p) p->Release();
    }
    // A copy would release the same proxy twice.
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;
    IKor3Variables* p = nullptr;
};

}  // namespace

namespace {

// The same item in two forms: the id path serves to read the value, and the dotted name below to
// ask for its decimal digits.
constexpr RegistryIdType kPeakCurrent[6] = {0x5090, 0x22FC, 0, 0, 0, 0};
constexpr const char kPeakCurrentName[] = "KorDrive.SystemPeakCurrent";

}  // namespace

vmGraph::vmGraph(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmGraphBase(dialogId, node, view, resources) {
    // The values go into m_familyConst by position, so their order must match the indexes that
    // Family() is asked for.
    SetFamily({4, 3, 31, 7, 8, 4, 255, 15});
    m_nTimerId = 0;
    m_bInTimer = 0;
    _InitializePubSub();
}

vmGraph::~vmGraph() { _KillOurTimer(); }

void vmGraph::SetFamily(std::initializer_list<uint32_t> values) {
    size_t i = 0;
    // Values beyond the eighth are dropped, and a shorter list leaves the remaining entries as
    // they were.
    for (uint32_t v : values)
        if (i < 8) m_familyConst[i++] = v;
}

void vmGraph::SetPeakCurrent(double amps) {
    m_dSystemPeakCurrent = amps;
    // The factors are the square root of two and about four thirds. A drive peak of 10 amps gives
    // a multiplier of about 18.85, which _ScaleValue takes as the current at a raw value of 32768.
    m_dPeakCurrentMultiplier = amps * 1.41421 * 1.333;
}

int vmGraph::ChannelOf(UINT control, UINT first) {
    // The controls of neighbouring channels lie five ids apart: first + 10 is channel 2, while
    // first + 3 and first + 20 give -1. The test for a smaller id comes first because the unsigned
    // subtraction would wrap.
    if (control < first || (control - first) % 5 != 0 || (control - first) / 5 > 3) return -1;
    return static_cast<int>((control - first) / 5);
}

// --- the page's life ---------------------------------------------------------

int vmGraph::_CleanUpNode() {
    if (auto* node = dynamic_cast<UApp3GraphBase*>(m_pNode)) node->ClosePopups();
    _KillOurTimer();
    m_bDialogLoaded = 0;
    return 1;
}

int vmGraph::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        // The stored trigger location is read first, so that the refresh
        // writes back what the project holds instead of channel 1, offset 1.
        _DecodeGraphTriggerLocation();
        _RefreshAll();
        // The page counts as loaded only once the refresh has brought its state in line with the
        // project.
        m_bDialogLoaded = 1;
        if (auto* node = dynamic_cast<UApp3GraphBase*>(m_pNode)) node->DisplayPopups();
    }
    return 1;
}

int vmGraph::ChangeOnlineStatus(UINT online) {
    if (online) {
        _SetOurTimer();
    } else {
        _KillOurTimer();
        // What was known of the capture belongs to the connection that has just ended.
        ForgetCaptureState();
    }
    // The auto-cycle button is not among these, so its state does not change with the connection
    // here.
    for (UINT id : {kRun, kStop, kPlot, kPrint}) EnableControl(_GetGraphControl(id), online ? TRUE : FALSE);
    if (online && ReadsPeakCurrent()) _ReadPeakCurrentWhenFree();
    return 1;
}

void vmGraph::_ReadPeakCurrentWhenFree() {
    // Going online is told by the registry to its subscribers while it holds
    // its lock (a download or a reconnection sets the online flag): the read
    // waits on the registry thread, which needs that lock, so the drive is
    // asked once the lock is let go. The page's timer carries the call and
    // takes it along if the page goes first.
    if (lockedboxes::HeldByThisThread() > 0) {
        // The call is put back on the event loop until this thread no longer holds the lock. If
        // the page has no timer, the read is dropped.
        if (m_pTimer) QTimer::singleShot(0, m_pTimer.get(), [this] { _ReadPeakCurrentWhenFree(); });
        return;
    }
    CUApp* uapp = GetpUApp();
    // Checked again here because a postponed call may run after the drive has gone offline.
    if (!uapp || !uapp->GetOnlineStatus()) return;
    IRegistry* reg = _GetRegistryInterface();
    TqlVariant value;
    // The direct read brings the value in from the drive; the figure used below is the one the
    // second call then fetches from the registry.
    if (!reg || FAILED(reg->ReadDirect(kPeakCurrent, value, static_cast<OnlineValueStorageEnum>(ATTR_cvxValue), 1)) ||
        FAILED(reg->GetAttribute(kPeakCurrent, ATTR_cvxValue, value))) {
        OkBox("Internal Error: Failed to read KorDrive.SystemPeakCurrent.", 0);
    } else {
        TqlVariant digits;
        // The value is a whole number with an implied decimal point: 125 with one digit is 12.5
        // amps. If the digits cannot be read, the number is taken as it stands.
        const double d = SUCCEEDED(reg->GetAttribute(kPeakCurrentName, ATTR_LSBDigits, digits)) ? NumberOf(digits, 0) : 0;
        SetPeakCurrent(NumberOf(value, 0) / std::pow(10.0, d));
        // With a multiplier at hand the warning is armed again, should the peak current be missing
        // later.
        m_bWarnedNoMultiplier = false;
    }
}

double vmGraph::_GetServoUpdatePeriod() {
    IRegistry* reg = _GetRegistryInterface();
    TqlVariant v;
    // Only a switching frequency value of 4 gives the longer period; another value, a missing
    // registry or a failed read gives 0.0001.
    if (reg && SUCCEEDED(reg->GetAttribute("MotorAxis.SwitchingFrequency", ATTR_cvxValue, v)) && NumberOf(v, 0) == 4)
        return 0.0002;
    return 0.0001;
}

// --- the source table ----------------------------------------------------------

vmGraph::SourceInfo vmGraph::Describe(WORD channel, WORD source) {
    // The decimals given here also fix the scale of the trigger threshold: ThresholdOf expects the
    // user's number without its decimal point, so a change to one needs the same change in the
    // other.
    switch (source) {
    case 0: return {"Command Velocity", "rpm", kRpm, 2, true};
    case 1: return {"Feedback Velocity", "rpm", kRpm, 2, true};
    case 2: return {"Command Current", "%cont", kPercentCont, 2, true};
    case 3: return {"Feedback Current", "%cont", kPercentCont, 2, true};
    case 4: return {"Following Error", "revs", kRevs, 4, true};
    case 5: return {"R Phase Current", "amps", kAmps, 2, true};
    case 6: return {"S Phase Current", "amps", kAmps, 2, true};
    case 7: return {"Drive Input Lines", "Binary", kBinary, 0, true};
    case 8: return {"None", "None", kNotPlotted, 0, true};
    case 9: return {"Drive Output Lines", "Binary", kBinary, 0, true};
    case 10: return {"Analog Input", "volts", kVolts, 3, true};
    case 11: return {"Bus Voltage", "volts", kVolts, 1, true};
    case 12: return {"Reserved", "reserved", kCustom, 0, true};
    case 13: {
        TqlVariant name;
        SourceInfo info{"", "", kCustom, 0, true};
        // A custom variable is known only if the lookup succeeds. The lookup can also set the
        // channel to "Unassigned" and show a message, so describing such a channel is not a plain
        // read.
        info.known = _GetChannelVariable(channel, name, info.units, info.decimals) != 0;
        info.name = name.GetText();
        return info;
    }
    case 20: return {"Shunt Power RMS", "%cont", kPercentCont, 1, true};
    case 21: return {"Commutation U State", "Binary", 10, 0, true};
    case 22: return {"Commutation V State", "Binary", 11, 0, true};
    case 23: return {"Commutation W State", "Binary", 12, 0, true};
    case 24: return {"Commutation Angle", "Angle", kAngle, 0, true};
    case 34: return {"Module Input Lines", "Binary", kBinary, 0, true};
    case 35: return {"Module Output Lines", "Binary", kBinary, 0, true};
    default: return {"Unknown", "unknown", kUnknown, 0, false};
    }
}

vmGraph::Extraction vmGraph::ExtractionOf(WORD source) const {
    // Tells where the value sits in the 32-bit sample. A source in the upper half with a sign
    // reads 0xFFF60000 as -10, an unsigned one reads 0x00050000 as 5, and the module's lines use
    // the lower 16 bits. A new source has to be entered here as well as in Describe, KindOf,
    // _ScaleValue and ThresholdOf.
    switch (source) {
    case 0: case 1: case 4: case 8: case 10: case 11: case 12: case 13: return kWhole;
    case 2: case 3: case 5: case 6: case 20: return kHighSigned;
    case 7: case 9: case 21: case 22: case 23: case 24: return kHighUnsigned;
    case 34: case 35: return kLow16;
    default: return kUnknownWord;
    }
}

int vmGraph::KindOf(WORD source) const {
    // Source 8, "None", falls to kOther although Describe knows it, because nothing is sampled for
    // it.
    switch (source) {
    case 13: return kCustomVariable;
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 12:
    case 20: case 21: case 22: case 23: case 24: case 34: case 35: return kSource;
    default: return kOther;
    }
}

bool vmGraph::IsBitMapSource(WORD source) const { return source == 7 || source == 9 || source == 34 || source == 35; }

vmGraph::BitList vmGraph::TriggerBitList(WORD source) const {
    BitList list;
    auto numbered = [&list](const char* fmt, int count, int firstValue) {
        // Entry n gets the value firstValue + n - 1, and a value v stands for bit v - 1. In the
        // drive's input list, which starts at 2, DriveInput.3 has the value 4 and so means bit 3,
        // mask 0x8.
        for (int n = 1; n <= count; ++n) list.emplace_back(NumberText(fmt, n), static_cast<WORD>(firstValue + n - 1));
    };
    switch (source) {
    case 7:
        // The enable line takes bit 0, which moves the numbered inputs up by one.
        list.emplace_back("Drive Enable", 1);
        numbered("DriveInput.%d", static_cast<int>(Family(kDriveInputs)), 2);
        break;
    case 9: numbered("DriveOutput.%d", static_cast<int>(Family(kDriveOutputs)), 1); break;
    case 34: numbered("ModuleInput.%d", static_cast<int>(Family(kModuleInputs)), 1); break;
    case 35: numbered("ModuleOutput.%d", static_cast<int>(Family(kModuleOutputs)), 1); break;
    default: break;
    }
    return list;
}

const char* vmGraph::PresetVariable(WORD source, bool& known) const {
    // Known and preset are separate answers: a source can be known and still return null, which
    // leaves the channel's variable as it is. Only the two module line sources bring a variable of
    // their own.
    known = source <= 13 || (source >= 20 && source <= 24) || source == 34 || source == 35;
    if (source == 34) return "ModuleInput.InputsBitMap";
    if (source == 35) return "ModuleOutput.OutputsBitMap";
    return nullptr;
}

BOOL vmGraph::_GetChannelName(WORD channel, std::string& name) {
    if (channel >= kChannels) return FALSE;
    const SourceInfo info = Describe(channel, m_wChannelSource[channel]);
    name = info.name;
    // The name is filled in even when the result is FALSE, so the caller still has "Unknown" to
    // show.
    return info.known ? TRUE : FALSE;
}

void vmGraph::_GetChannelUnits(WORD channel, std::string& units, int& kind) {
    // With a channel out of range both outputs keep what the caller put in them.
    if (channel >= kChannels) return;
    const SourceInfo info = Describe(channel, m_wChannelSource[channel]);
    units = info.units;
    kind = info.unitsKind;
}

BOOL vmGraph::_ExtractRawValue(WORD channel, const DWORD& word, long& value) {
    // A channel out of range gets the code 0xFFFF, which no source uses, so it ends in the default
    // branch: the whole word is handed back with FALSE.
    const WORD source = channel < kChannels ? m_wChannelSource[channel] : 0xFFFF;
    switch (ExtractionOf(source)) {
    // The cast to 16 bits restores the sign after the unsigned shift, so 0xFFF6 becomes -10 and
    // not 65526.
    case kHighSigned: value = static_cast<int16_t>(word >> 16); return TRUE;
    case kHighUnsigned: value = static_cast<long>(word >> 16); return TRUE;
    case kLow16: value = static_cast<long>(word & 0xFFFF); return TRUE;
    case kWhole: value = static_cast<int32_t>(word); return TRUE;
    default: value = static_cast<int32_t>(word); return FALSE;
    }
}

BOOL vmGraph::_ComposeRawValue(WORD channel, const long& value, long& word) {
    const WORD source = channel < kChannels ? m_wChannelSource[channel] : 0xFFFF;
    return ComposeBySource(source, value, word);
}

BOOL vmGraph::ComposeBySource(WORD source, long value, long& word) const {
    // The reverse of _ExtractRawValue: -10 for a source in the upper half becomes 0xFFF60000. The
    // shift is done unsigned because shifting a negative number left is not defined in older C++
    // standards.
    switch (ExtractionOf(source)) {
    case kHighSigned:
    case kHighUnsigned:
        word = static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(value) << 16));
        return TRUE;
    case kLow16: word = value & 0xFFFF; return TRUE;
    case kWhole: word = value; return TRUE;
    default: word = value; return FALSE;
    }
}

BOOL vmGraph::_ScaleValue(WORD channel, WORD source, long value, double& scaled) {
    const double w = static_cast<double>(value);
    const long mask = static_cast<long>(value);
    switch (source) {
    // A raw value of 2 to the 31st stands for 13107.2 rpm, so 163840 counts make 1 rpm.
    case 0: case 1: scaled = w * 13107.2 * std::ldexp(1.0, -31); return TRUE;
    // 32768 stands for 400 percent of continuous current, so 8192 is 100 percent.
    case 2: case 3: scaled = w * 400.0 / 32768.0; return TRUE;
    case 4: scaled = w / 750000.0; return TRUE;
    // Until the peak current has been read the multiplier may be zero, and the phase currents then
    // scale to zero; ThresholdOf refuses that case instead.
    case 5: case 6: scaled = w * m_dPeakCurrentMultiplier / 32768.0; return TRUE;
    // Bits outside the drive family's lines are masked off, so they cannot show up in the plotted
    // number.
    case 7: scaled = static_cast<double>(mask & static_cast<long>(Family(kDriveInputMask))); return TRUE;
    case 9: scaled = static_cast<double>(mask & static_cast<long>(Family(kDriveOutputMask))); return TRUE;
    case 8: case 12: case 21: case 22: case 23: case 24: scaled = w; return TRUE;
    // The factor is 10 divided by 2 to the 31st, so full scale is 10 volts.
    case 10: scaled = w * 4.6566128730773926e-09; return TRUE;
    // The factor is 1 divided by 2 to the 21st: 2097152 counts make 1 volt.
    case 11: scaled = w * 4.76837158203125e-07; return TRUE;
    // Uses the decimals kept for the channel, so 1234 with two decimals becomes 12.34. This is the
    // only source whose scale depends on the channel.
    case 13: scaled = w / std::pow(10.0, channel < kChannels ? m_nChannelDecimals[channel] : 0); return TRUE;
    case 20: scaled = w / 10.0; return TRUE;
    case 34: scaled = static_cast<double>(mask & static_cast<long>(Family(kModuleInputMask))); return TRUE;
    case 35: scaled = static_cast<double>(mask & static_cast<long>(Family(kModuleOutputMask))); return TRUE;
    default: scaled = w; return FALSE;
    }
}

bool vmGraph::ThresholdOf(WORD source, double x, long& raw, std::string& units) {
    // The inverse of _ScaleValue, except that x comes without its decimal point, in steps set by
    // the decimals in Describe. For a velocity x counts hundredths: 100 means 1.00 rpm and gives
    // 163840. For the following error it counts ten-thousandths: 10000 is one revolution and gives
    // 750000.
    switch (source) {
    case 0: case 1: raw = Trunc(x * 21474836.48 / 13107.2); units = "rpm"; return true;
    case 2: case 3: raw = Trunc(x * 327.68 / 400.0); units = "%cont"; return true;
    case 4: raw = Trunc(x * 75.0); units = "revs"; return true;
    case 5: case 6:
        units = "amps";
        // Without the drive's peak current the amps cannot be converted.
        if (m_dPeakCurrentMultiplier == 0.0) return false;
        raw = Trunc(x * 327.68 / m_dPeakCurrentMultiplier);
        return true;
    case 8: raw = 0; units = "no trigger"; return true;
    // Here x counts thousandths of a volt, so 1000 gives about 214748364 counts, a tenth of full
    // scale.
    case 10: raw = Trunc(x / 4.656612873077393e-06); units = "volts"; return true;
    // Here x counts tenths of a volt: 10 gives 2097152, the count for 1 volt.
    case 11: raw = Trunc(x / 4.76837158203125e-06); units = "volts"; return true;
    case 13: {
        TqlVariant name;
        int decimals = 0;
        units.clear();
        // Asked for the units alone; the threshold is already a whole number in the variable's own
        // steps, so the decimals are not needed.
        _GetChannelVariable(m_wTriggerChannel, name, units, decimals);
        raw = Trunc(x);
        return true;
    }
    // The same tenths the value is scaled by: the raw value is the user value.
    case 20: raw = Trunc(x); units = "%cont"; return true;
    case 21: case 22: case 23: raw = Trunc(x); units = "Binary"; return true;
    case 24: raw = Trunc(x); units = "Angle"; return true;
    default:
        if (IsBitMapSource(source)) {
            // The typed threshold plays no part for line sources. The chosen bit is the threshold,
            // so m_nTriggerBitMask must be settled before this is called.
            raw = m_nTriggerBitMask;
            units = "Binary";
            return true;
        }
        raw = Trunc(x);
        units = "-";
        return true;
    }
}

// --- trigger -------------------------------------------------------------------

WORD vmGraph::TriggerChannelSource() {
    // A trigger channel out of range is treated as channel 0, so the array is not read past its
    // end.
    const WORD channel = m_wTriggerChannel < kChannels ? m_wTriggerChannel : 0;
    return m_wChannelSource[channel];
}

void vmGraph::_UpdateTriggerThreshold() {
    _SetTriggerLevelLSBDigits();
    TqlVariant x;
    // The threshold is read from the stored item, so a caller that changes it has to store it
    // before calling this.
    if (_GetMyAttribute(TriggerThresholdUserUnit, ATTR_cvxValue, x)) m_dTriggerThresholdUserUnit = NumberOf(x, 0);
    const WORD source = TriggerChannelSource();
    long raw = 0;
    std::string units;
    if (ThresholdOf(source, m_dTriggerThresholdUserUnit, raw, units)) {
        long word = raw;
        ComposeBySource(source, raw, word);
        m_nDeviceThreshold = static_cast<int32_t>(word);
        // For line sources the threshold word doubles as the mask, so only the chosen line is
        // compared. DriveInput.1 is bit 1, mask 2, and as an upper-half source gives 0x00020000
        // for both. Other sources compare the whole word.
        _SetTriggerMask(IsBitMapSource(source) ? static_cast<UINT>(m_nDeviceThreshold) : 0xFFFFFFFFu);
        // A successful conversion, also one for a source that needs no peak current, lets the
        // warning appear again.
        m_bWarnedNoMultiplier = false;
    } else if (!m_bWarnedNoMultiplier) {
        // The threshold the device holds stays; the user is told once.
        m_bWarnedNoMultiplier = true;
        WarningBox("The drive's peak current is not known, so a threshold in amps cannot be converted; the trigger "
                   "threshold was left as it was.",
                   0, "Go online to read the drive's peak current, then set the threshold again.");
    }
    m_strTriggerUnits = units;
    // Written in both cases; after a failed conversion this puts back the threshold already held.
    SetItemLocal(TriggerThreshold, TqlVariant(static_cast<long>(m_nDeviceThreshold)));
    _UpdateControl(_GetGraphControl(kTriggerUnitsText));
}

void vmGraph::_ReadTriggerBitMask() {
    TqlVariant x;
    if (_GetMyAttribute(TriggerThresholdUserUnit, ATTR_cvxValue, x)) m_dTriggerThresholdUserUnit = NumberOf(x, 0);
    const WORD source = TriggerChannelSource();
    // All bits set, -1, means that no single line is chosen; sources that are not line maps keep
    // it.
    int32_t mask = -1;
    if (IsBitMapSource(source)) {
        UINT stored = 0xFFFFFFFFu;
        _GetTriggerMask(stored);
        mask = static_cast<int32_t>(stored);
        const Extraction e = ExtractionOf(source);
        if (e == kHighSigned || e == kHighUnsigned) {
            // The stored mask has the form of the device's word, so 0x00040000 becomes 4, the
            // third entry. All ones stays -1, because the shift keeps the sign.
            mask >>= 16;
            m_nDeviceThreshold = mask;
        }
        // An empty mask would match no entry, so the first line is taken.
        if (mask == 0) mask = 1;
    }
    m_nTriggerBitMask = mask;
}

IViewkit* vmGraph::SelectorData(void** found) {
    *found = nullptr;
    IViewkit* control = GetControl(_GetGraphControl(kTriggerBits));
    // A successful query hands over a reference, which the caller must release; on failure the
    // caller gets null and has nothing to release.
    if (!control || FAILED(control->QueryInterface(IID_IControlData, found))) *found = nullptr;
    return control;
}

void vmGraph::ShowTriggerSelector(bool bitmap) {
    // The bit selector and the threshold edit take turns: exactly one of the two groups is shown,
    // and a hidden input is also disabled.
    for (UINT id : {UINT(kTriggerBits), UINT(kTriggerMaskTitle)}) ShowControl(_GetGraphControl(id), bitmap);
    EnableControl(_GetGraphControl(kTriggerBits), bitmap);
    for (UINT id : {UINT(kThresholdUserUnit), UINT(kTriggerUnitsText), UINT(kThresholdTitle)})
        ShowControl(_GetGraphControl(id), !bitmap);
    EnableControl(_GetGraphControl(kThresholdUserUnit), !bitmap);
}

int vmGraph::_UpdateTriggerBitList(WORD channel) {
    const WORD source = channel < kChannels ? m_wChannelSource[channel] : 0xFFFF;
    const bool bitmap = IsBitMapSource(source);
    if (!bitmap) {
        m_nTriggerBitMask = -1;
        // A mask left from a line source would make a numeric trigger compare only some of its
        // bits.
        _SetTriggerMask(0xFFFFFFFFu);
    }
    ShowTriggerSelector(bitmap);
    if (!bitmap) return 1;
    // The mask is read and settled even if the selector cannot be reached, because the threshold
    // is made from it.
    _ReadTriggerBitMask();
    void* found = nullptr;
    SelectorData(&found);
    const BitList list = TriggerBitList(source);
    const int count = static_cast<int>(list.size());
    // The item of the lowest bit set within the list; item 1 when none is.
    int item = 0;
    if (m_nTriggerBitMask != -1)
        for (int n = 1; n <= count && n <= 32 && item == 0; ++n)
            if (static_cast<uint32_t>(m_nTriggerBitMask) & (1u << (n - 1))) item = n;
    if (item == 0) {
        item = 1;
        // The mask follows the item shown, so that the trigger and the selector agree.
        m_nTriggerBitMask = 1;
    }
    if (!found) return 0;
    auto* data = static_cast<IControlData*>(found);
    data->SetStrings(nullptr, nullptr);
    for (const auto& entry : list) data->AddString(entry.first, entry.second);
    // The item number equals the value stored with its entry, since TriggerBitList counts its
    // values from 1. The entries must be in the list before one can be selected.
    data->SelectValue(item);
    data->Release();
    return 1;
}

// --- channels ------------------------------------------------------------------

void vmGraph::_SetChannelKind(WORD channel) {
    if (channel >= kChannels) return;
    const WORD source = m_wChannelSource[channel];
    // Kind and bit count both derive from the source, so this has to run again whenever
    // m_wChannelSource changes.
    m_nChannelKind[channel] = KindOf(source);
    // One trigger bit per entry of the list, so that every entry can be picked.
    m_nChannelBitCount[channel] = static_cast<int32_t>(TriggerBitList(source).size());
}

int vmGraph::_SetChannelSource(WORD channel, AttributeIdEnum attr, const TqlVariant& value) {
    if (attr != ATTR_cvxValue || channel >= kChannels) return 1;
    // A value that gives no source code becomes 0xFFFF, so the channel turns unknown and does not
    // keep its old source.
    m_wChannelSource[channel] = SourceCodeOf(value, 0xFFFF);
    _SetChannelKind(channel);
    const SourceInfo info = Describe(channel, m_wChannelSource[channel]);
    // A custom variable that cannot be looked up keeps its kind, so _UpdateControls goes on
    // showing the edit in which the user can enter another one.
    if (!info.known && m_wChannelSource[channel] != 13) m_nChannelKind[channel] = kOther;
    m_nChannelDecimals[channel] = info.decimals;
    m_strChannelUnits[channel] = info.units;
    return 1;
}

int vmGraph::_SetDefaultChannelAddress(WORD channel, WORD source) {
    bool known = false;
    const char* preset = PresetVariable(source, known);
    if (preset) {
        _SetChannelAddress(channel, TqlVariant(preset));
        // The preset changes what a variable edit shows, so the edits are drawn again.
        for (WORD ch = 0; ch < kChannels; ++ch) _UpdateControl(kModuleParameter1 + 5 * ch);
    }
    return known ? 1 : 0;
}

int vmGraph::_GetChannelSourceAttribute(WORD channel, AttributeIdEnum attr, TqlVariant& value) {
    if (channel >= kChannels) return 0;
    return _GetMyAttribute(static_cast<RegistryIdType>(Channel1 + channel), attr, value);
}

bool vmGraph::AssignChannelAddress(IRegistry* reg, WORD channel, const TqlVariant& name, std::string& refusal) {
    Variables vars(reg);
    // True means only that nothing was refused: it is also returned when there is no proxy, the
    // user level is not accepted or no handle is found, and in those cases nothing is assigned.
    if (!vars.p) return true;
    const EnumUserLevel level = TqlWinRegistry().GetAppliedUserLevel("ProgLevel");
    // The applied user level is passed on before the assignment.
    if (SUCCEEDED(vars.p->SetXolAdvSysMode(level, static_cast<EnumUserLevelGroup>(0)))) {
        const RegistryIdType address[6] = {kGraphObject, _GetChannelAddressId(channel), 0, 0, 0, 0};
        int handle = 0;
        if (SUCCEEDED(vars.p->GetVarHandle(address, handle)) &&
            vars.p->AssignAddressVariable(handle, name, 0, 1, 1, 0) != S_OK) {
            vars.p->GetErrorMessage(refusal);
            return false;
        }
    }
    return true;
}

int vmGraph::_SetChannelAddress(WORD channel, const TqlVariant& name) {
    if (!_GetRegistryInterface()) return 0;
    std::string refusal;
    if (!AssignChannelAddress(_GetRegistryInterface(), channel, name, refusal)) OkBox(refusal.c_str(), 0);
    return 1;
}

int vmGraph::_OnChannelAddressChange(WORD channel, AttributeIdEnum attr, const TqlVariant& value) {
    if (attr != ATTR_cvxValue) return 0;
    _SetChannelAddress(channel, value);
    return 1;
}

int vmGraph::_GetChannelVariable(WORD channel, TqlVariant& name, std::string& units, int& decimals) {
    Variables vars(_GetRegistryInterface());
    if (!vars.p || channel >= kChannels) return 0;
    const RegistryIdType address[6] = {kGraphObject, _GetChannelAddressId(channel), 0, 0, 0, 0};
    int handle = 0;
    if (FAILED(vars.p->GetVarHandle(address, handle))) return 0;
    int target = 0;
    // The proxy follows the channel's address item to the variable it points to and fills in name,
    // units and decimals together.
    if (FAILED(vars.p->GetAddressVariable(handle, target, name, units, decimals))) {
        // Only a channel that samples its variable is reset and reported.
        if (!SamplesVariable(channel)) return 0;
        std::string text;
        // The error text is fetched before the reset, which works through a proxy of its own.
        vars.p->GetErrorMessage(text);
        _OnChannelAddressChange(channel, ATTR_cvxValue, TqlVariant("Unassigned"));
        // Channels count from 0 in the code and from 1 for the user.
        text += NumberText("  Custom Variable for channel %d changed to \"Unassigned\".", channel + 1);
        OkBox(text.c_str(), 0);
        return 0;
    }
    // The kept units and decimals belong to the channel's source; the variable may replace them
    // only when the channel samples it.
    if (SamplesVariable(channel)) {
        m_strChannelUnits[channel] = units;
        m_nChannelDecimals[channel] = decimals;
    }
    return 1;
}

int vmGraph::_GetChannelAddressAttribute(WORD channel, AttributeIdEnum attr, TqlVariant& value) {
    switch (attr) {
    case ATTR_AtomicDataType: value = TqlVariant(8L); return 1;
    case ATTR_Min:
    case ATTR_LSBDigits: value = TqlVariant(0L); return 1;
    case ATTR_Max: value = TqlVariant(100L); return 1;
    case ATTR_HelpString:
        value = TqlVariant("Enter parameter name using dot notation format, or use the Popup Variables button below to "
                           "drag a parameter from the list");
        return 1;
    case ATTR_cvxValue: {
        std::string units;
        int decimals = 0;
        // The edit shows the variable's name as the proxy gives it, not the raw content of the
        // address item.
        return _GetChannelVariable(channel, value, units, decimals);
    }
    default: return _GetMyAttribute(_GetChannelAddressId(channel), attr, value);
    }
}

// --- refresh -------------------------------------------------------------------

void vmGraph::_RefreshAll() {
    // The sources the project holds now, so that their variables and kinds follow them.
    for (WORD ch = 0; ch < kChannels; ++ch) {
        TqlVariant source;
        if (_GetChannelSourceAttribute(ch, ATTR_cvxValue, source))
            m_wChannelSource[ch] = SourceCodeOf(source, m_wChannelSource[ch]);
    }
    // The addresses come before the second pass over the sources below, so that units and decimals
    // are taken from the variable that is assigned by then.
    for (WORD ch = 0; ch < kChannels; ++ch) _SetDefaultChannelAddress(ch, m_wChannelSource[ch]);
    for (WORD ch = 0; ch < kChannels; ++ch) _SetChannelKind(ch);
    const long pages = ItemLong(cvxBufferSize, kPages);
    SetPageCount(static_cast<int>(pages));
    // Multiplied before dividing, because the whole-number division would otherwise give 0 for
    // anything less than a full buffer.
    SetItemLocal(cvxBufferSizePercent, TqlVariant(static_cast<long>(m_nPageCount * 100 / kPages)));
    for (WORD ch = 0; ch < kChannels; ++ch) {
        TqlVariant source;
        if (_GetChannelSourceAttribute(ch, ATTR_cvxValue, source)) _SetChannelSource(ch, ATTR_cvxValue, source);
    }
    // The trigger bit is settled before the threshold is made of it.
    _UpdateTriggerBitList(m_wTriggerChannel);
    // Writes the page's trigger location to the project, which is why DialogLoaded decodes the
    // stored one before its first refresh.
    _EncodeGraphTriggerLocation();
    _UpdateTriggerThreshold();
    _DisplaySampleRate();
    _UpdateControls();
    _RefreshSampleRate();
    // The controls the page serves show what it holds now.
    for (WORD ch = 0; ch < kChannels; ++ch) {
        _UpdateControl(kSource1 + 5 * ch);
        _UpdateControl(kModuleParameter1 + 5 * ch);
    }
    for (UINT id : {UINT(kBufferSize), UINT(kBufferSizePercent), UINT(kTriggerChannel1), UINT(kTriggerChannel1 + 1),
                    UINT(kTriggerChannel1 + 2), UINT(kTriggerChannel1 + 3), UINT(kTriggerSamples),
                    UINT(kSamplePeriodEdit)})
        _UpdateControl(id);
}

int vmGraph::_UpdateControls() {
    // Run here too because the choice between bit selector and threshold edit depends on the
    // trigger channel's present source.
    _UpdateTriggerBitList(m_wTriggerChannel);
    bool anyCustom = false;
    for (WORD ch = 0; ch < kChannels; ++ch) {
        const bool custom = m_nChannelKind[ch] == kCustomVariable;
        anyCustom = anyCustom || custom;
        // the variable's edit and its title together
        ShowControl(kModuleParameter1 + 5 * ch, custom);
        ShowControl(kModuleParameter1 + 1 + 5 * ch, custom);
        EnableControl(kModuleParameter1 + 5 * ch, custom);
    }
    // One button serves the four channels, so it stays as long as at least one of them samples a
    // custom variable.
    ShowControl(kPopupVariables, anyCustom);
    EnableControl(kPopupVariables, anyCustom);
    ShowAltControls();
    return 1;
}

void vmGraph::ShowAltControls() {
    ShowControl(kAltControlB, FALSE);
    EnableControl(kAltControlA, TRUE);
}

// --- the log's bit columns -----------------------------------------------------

void vmGraph::WriteBits(WORD source, long value, bool header) {
    // Header and values walk the same list, which keeps the columns aligned. Four module inputs
    // with the value 5 give ",1,0,1,0", lowest bit first.
    const BitList list = TriggerBitList(source);
    const int n = static_cast<int>(std::min<size_t>(list.size(), 32));
    // A list that starts with the enable line titles its first column so.
    const bool enable = n > 0 && list.front().first == "Drive Enable";
    for (int i = 0; i < n; ++i) {
        if (header)
            LogAppend(enable && i == 0 ? std::string(",Enable") : NumberText(",Bit %d", enable ? i - 1 : i));
        else
            LogAppend(NumberText(",%d", static_cast<int>((static_cast<uint32_t>(value) >> i) & 1u)));
    }
}

void vmGraph::_LogFileWriteBitHeader(WORD source) { WriteBits(source, 0, true); }

void vmGraph::_LogFileWriteBitValues(WORD source, long value) { WriteBits(source, value, false); }

// --- the page's controls -------------------------------------------------------

int vmGraph::GetAttribute(UINT control, AttributeIdEnum attr, TqlVariant& value) {
    // The channel controls repeat every five ids and are sorted out by arithmetic first; the
    // switch below handles the single ones.
    if (const int ch = ChannelOf(control, kSource1); ch >= 0) {
        _GetChannelSourceAttribute(static_cast<WORD>(ch), attr, value);
        // Reading the control also updates the page's copy of the source; if the value gives no
        // code, the old one stays.
        if (attr == ATTR_cvxValue) m_wChannelSource[ch] = SourceCodeOf(value, m_wChannelSource[ch]);
        return 1;
    }
    if (const int ch = ChannelOf(control, kModuleParameter1); ch >= 0) {
        _GetChannelAddressAttribute(static_cast<WORD>(ch), attr, value);
        return 1;
    }
    switch (control) {
    case kBufferSize: return GetBufferSize(cvxBufferSize, attr, value);
    // The share follows the size: the page shows it again with every size.
    case kBufferSizePercent: _GetMyAttribute(cvxBufferSizePercent, attr, value); return 1;
    case kThresholdUserUnit: _GetMyAttribute(TriggerThresholdUserUnit, attr, value); return 1;
    case kRun:
    case kStop:
    case kPlot:
    case kPrint:
    case kAutoCycle: return GetCaptureButton(control, control, attr, value);
    case kPopupVariables:
        if (attr == ATTR_HelpString) value = TqlVariant(PopupVariablesHelp());
        else _GetAttributeCommonButton(control, attr, value);
        return 1;
    case kTriggerChannel1:
    case kTriggerChannel1 + 1:
    case kTriggerChannel1 + 2:
    case kTriggerChannel1 + 3:
        // The location is decoded at each read, so the four buttons show the trigger channel that
        // is stored and at most one of them is on.
        _DecodeGraphTriggerLocation();
        switch (attr) {
        case ATTR_cvxValue: value = TqlVariant(m_wTriggerChannel == control - kTriggerChannel1 ? 1L : 0L); break;
        case ATTR_AtomicDataType: value = TqlVariant(7L); break;
        case ATTR_HelpString: value = TqlVariant("Select which channel to trigger on"); break;
        case ATTR_HelpId: value = TqlVariant(static_cast<long>(control + 0x50000)); break;
        default: value = TqlVariant(0L); break;
        }
        return 1;
    case kTriggerBits:
        if (attr == ATTR_cvxValue) {
            // The mask is read afresh before it is turned into an item, so the selector follows
            // the stored mask.
            _ReadTriggerBitMask();
            value = TqlVariant(TriggerBitItem());
        } else {
            _GetMyAttribute(TriggerMask, attr, value);
        }
        return 1;
    case kSamplePeriodEdit: _GetMyAttribute(SamplePeriod, attr, value); return 1;
    case kSampleRateText: return GetSampleRateText(control, attr, value);
    case kTriggerUnitsText: return GetTriggerUnitsText(control, attr, value);
    case kTriggerStateText: return GetTriggerStateText(attr, value);
    case kTriggerSamples: return GetTriggerSamples(attr, value);
    case kLogNote:
        if (attr == ATTR_HelpId) {
            value = TqlVariant(372585L);
            return 1;
        }
        return GetLogNote(control, attr, value);
    default: return 0;
    }
}

int vmGraph::SetAttribute(UINT control, AttributeIdEnum attr, TqlVariant& value) {
    const bool isValue = attr == ATTR_cvxValue;
    if (const int ch = ChannelOf(control, kSource1); ch >= 0) {
        // Stored first, because _RefreshAll reads the sources back from the project and would
        // otherwise return to the old one.
        _SetMyAttribute(static_cast<RegistryIdType>(Channel1 + ch), attr, value);
        _SetChannelSource(static_cast<WORD>(ch), attr, value);
        // Comes after _SetChannelSource, since it uses the code just stored in m_wChannelSource.
        _SetDefaultChannelAddress(static_cast<WORD>(ch), m_wChannelSource[ch]);
        _RefreshAll();
        return 1;
    }
    if (const int ch = ChannelOf(control, kModuleParameter1); ch >= 0) {
        _OnChannelAddressChange(static_cast<WORD>(ch), attr, value);
        _RefreshAll();
        return 1;
    }
    switch (control) {
    case kBufferSize:
        // The size and its percentage are two views of one setting, so both are drawn again after
        // a change.
        if (SetBufferSize(cvxBufferSize, cvxBufferSizePercent, attr, value)) {
            _UpdateControl(kBufferSizePercent);
            _UpdateControl(kBufferSize);
        }
        return 1;
    case kThresholdUserUnit:
        // Stored before the update, which reads the threshold back from the item.
        _SetMyAttribute(TriggerThresholdUserUnit, attr, value);
        _UpdateTriggerThreshold();
        return 1;
    case kRun:
    case kStop:
    case kPlot:
    case kPrint:
    case kAutoCycle: PressCaptureButton(control, attr, value); return 1;
    case kTriggerChannel1:
    case kTriggerChannel1 + 1:
    case kTriggerChannel1 + 2:
    case kTriggerChannel1 + 3:
        // Only the button being switched on counts; a zero from the one being switched off must
        // not move the trigger channel.
        if (isValue && NumberOf(value, 0) != 0) {
            m_wTriggerChannel = static_cast<WORD>(control - kTriggerChannel1);
            // The bit list is rebuilt for the new channel's source before the location is written.
            _UpdateTriggerBitList(m_wTriggerChannel);
            _EncodeGraphTriggerLocation();
            for (UINT id = kTriggerChannel1; id < kTriggerChannel1 + kChannels; ++id) _UpdateControl(id);
        }
        return 1;
    case kTriggerBits: PickTriggerBit(attr, value); return 1;
    case kSamplePeriodEdit: return SetSamplePeriod(attr, value);
    case kTriggerStateText: _SetMyAttribute(TriggerState2, attr, value); return 1;
    case kTriggerSamples: return SetTriggerSamples(attr, value);
    case kPopupVariables:
        if (auto* node = dynamic_cast<UApp3GraphBase*>(m_pNode)) node->OnPopUpVariables();
        return 1;
    // Writes to these display-only controls are accepted and change nothing.
    case kSampleRateText:
    case kTriggerUnitsText:
    case kLogNote: return 1;
    default: return 0;
    }
}

int vmGraph::TestDrag(DWORD, UINT control, const QMimeData* data) {
    // Only text is taken, and only over one of the four variable edits.
    return ChannelOf(control, kModuleParameter1) >= 0 && data && data->hasText() ? 1 : 0;
}

int vmGraph::DropDrag(DWORD, UINT control, const QMimeData* data) {
    const int ch = ChannelOf(control, kModuleParameter1);
    if (ch < 0 || !data || !data->hasText()) return 0;
    const std::string text = data->text().toStdString();
    // An edit holds one variable name, so a drop of several lines is turned away.
    if (text.find('\n') != std::string::npos) return 0;
    _SetChannelAddress(static_cast<WORD>(ch), TqlVariant(text));
    // Units, decimals and the threshold may differ for the new variable, so the whole page is
    // worked out again.
    _RefreshAll();
    _UpdateControl(control);
    return 1;
}

int vmGraph::_FirstChangeMapping(UINT control) {
    const bool ours = ChannelOf(control, kSource1) >= 0 || ChannelOf(control, kModuleParameter1) >= 0 ||
                      control == kBufferSize || control == kBufferSizePercent || control == kThresholdUserUnit ||
                      (control >= kRun && control <= kTriggerSamples) || control == kPopupVariables ||
                      control == kAltControlA || control == kAltControlB || control == kLogNote;
    if (!ours) return 0;
    SetPublisherToCUApp(GetControl(control), ATTR_cvxValue);
    return 1;
}
