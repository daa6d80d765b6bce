#include "projmodel/diag/vmGraphXol4.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlVariantNumber.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The variable a source presets; null for a source without one.
const char* Preset(WORD source) {
    switch (source) {
    case 0: return "VelCommand";
    case 1: return "VelFeedback";
    case 3: return "CurrentDemand";
    case 4: return "FollowingError";
    case 7: return "RkConnect.DigitalIOReadWord";
    case 8: return "Unassigned";
    case 11: return "BusVoltage";
    case 12: return "Unassigned";
    case 32: return "RkAnalogInput.1.RawValue";
    case 33: return "RkAnalogInput.2.RawValue";
    case 34: return "VrzConnect.DigitalIOReadWord";
    default: return nullptr;
    }
}

// Whether the registry looked the name up and found no variable of it (a
// registry that cannot look names up leaves the question open: false).
bool NamesNoVariable(IRegistry* reg, const char* name) {
    IKor3Variables* vars = nullptr;
    if (!reg || FAILED(reg->GetZentarVariables(&vars)) || !vars) return false;
    int handle = 0;
    const HRESULT found = vars->GetVarHandle(name, static_cast<int>(std::strlen(name)), handle);
    vars->Release();
    return found == E_FAIL;
}

// The variable a preset names in this registry. Derived: the sources name
// several variables by a bare item name ("VelCommand"), which names no
// variable of the module's registry; such a name is taken as the drive's
// item of that name (RkDrive) where the drive has one, else as the motor
// axis's (MotorAxis). A name that names a variable is taken as it is.
std::string PresetVariableName(IRegistry* reg, const char* preset) {
    const std::string name = preset;
    if (name.find('.') != std::string::npos || !NamesNoVariable(reg, preset)) return name;
    for (const char* object : {"RkDrive.", "MotorAxis."}) {
        const std::string full = object + name;
        if (!NamesNoVariable(reg, full.c_str())) return full;
    }
    return name;
}

// The units of a units kind, as the module family's sources name them;
// null for a kind without units of its own.
const char* KindUnits(int kind) {
    switch (kind) {
    case vmGraphBase::kRpm: return "rpm";
    case vmGraphBase::kPercentCont: return "%cont";
    case vmGraphBase::kRevs: return "revs";
    case vmGraphBase::kAmps: return "amps";
    case vmGraphBase::kBinary: return "Binary";
    case vmGraphBase::kVolts: return "volts";
    default: return nullptr;
    }
}

}  // namespace

vmGraphXol4::vmGraphXol4(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmGraph(dialogId, node, view, resources) {
    SetFamily({7, 3, 127, 7, 6, 4, 63, 15});
}

vmGraphXol4::~vmGraphXol4() = default;

double vmGraphXol4::_GetServoUpdatePeriod() {
    IRegistry* reg = _GetRegistryInterface();
    TqlVariant v;
    if (reg && SUCCEEDED(reg->GetAttribute("MotorAxis.UpdateRate", ATTR_cvxValue, v))) {
        const double us = tqlv::ToDouble(v, 0);
        if (us > 0 && std::isfinite(us)) return us / 1000000.0;
    }
    return 0.0001;
}

BOOL vmGraphXol4::_LoadBuffer(StatusWnd* status) {
    if (!vmGraphBase::_LoadBuffer(status)) return FALSE;
    // The module sends each word whole and big-endian: undo the base's
    // swap of the two halves.
    for (DWORD& w : m_raw) w = (w << 16) | (w >> 16);
    return TRUE;
}

vmGraph::SourceInfo vmGraphXol4::Describe(WORD channel, WORD source) {
    SourceInfo info;
    TqlVariant name;
    const bool named = _GetChannelVariable(channel, name, info.units, info.decimals) != 0;
    info.name = name.GetText();
    info.known = true;
    switch (source) {
    case 0: case 1: info.unitsKind = kRpm; break;
    case 3: info.unitsKind = kPercentCont; break;
    case 4: info.unitsKind = kRevs; break;
    case 7: case 34: info.unitsKind = kBinary; break;
    case 8: info.unitsKind = kNotPlotted; info.units = "None"; info.decimals = 0; break;
    case 11: case 32: case 33: info.unitsKind = kVolts; break;
    case 12: info.unitsKind = kCustom; info.units = "reserved"; info.decimals = 0; break;
    case 13: info.unitsKind = kCustom; break;
    default:
        info.unitsKind = kUnknown;
        info.units = "unknown";
        info.decimals = 0;
        info.known = false;
        break;
    }
    if (!named) info.known = false;
    // Derived: the description data give several of the module's variables
    // (the drive's current demand and bus voltage, the analog inputs' raw
    // values, the I/O words) no units; such a channel is shown in the units
    // of its source's kind, as the module family names them.
    if (named && (info.units.empty() || info.units == "?"))
        if (const char* units = KindUnits(info.unitsKind)) info.units = units;
    return info;
}

int vmGraphXol4::KindOf(WORD source) const {
    switch (source) {
    case 0: case 1: case 3: case 4: case 7: case 11: case 12: case 32: case 33: case 34: return kSource;
    case 13: return kCustomVariable;
    default: return kOther;
    }
}

BOOL vmGraphXol4::_ScaleValue(WORD channel, WORD source, long value, double& scaled) {
    switch (source) {
    case 7: scaled = static_cast<double>(value & static_cast<long>(Family(kDriveInputMask))); return TRUE;
    case 34: scaled = static_cast<double>(value & static_cast<long>(Family(kModuleInputMask))); return TRUE;
    case 8: scaled = static_cast<double>(value); return TRUE;
    default:
        scaled = static_cast<double>(value) / std::pow(10.0, channel < kChannels ? m_nChannelDecimals[channel] : 0);
        return TRUE;
    }
}

bool vmGraphXol4::ThresholdOf(WORD source, double x, long& raw, std::string& units) {
    if (source == 8) {
        units = "no trigger";
        raw = Trunc(x);
        return true;
    }
    // The units the channel is shown in.
    units = Describe(m_wTriggerChannel, source).units;
    if (IsBitMapSource(source))
        raw = m_nTriggerBitMask;
    else
        raw = Trunc(x);
    return true;
}

vmGraph::BitList vmGraphXol4::TriggerBitList(WORD source) const {
    BitList list;
    char text[32];
    auto add = [&](const char* fmt, int n, WORD value) {
        std::snprintf(text, sizeof text, fmt, n);
        list.emplace_back(text, value);
    };
    if (source == 7) {
        for (int n = 1; n <= 3; ++n) add("RkIO.%d", n, static_cast<WORD>(n));
        for (int n = 4; n <= 6; ++n) add("RkInput.%d", n, static_cast<WORD>(n));
        add("RkRelay.%d", 7, 7);
    } else if (source == 34) {
        for (int n = 1; n <= 4; ++n) add("VrzInput.%d", n, static_cast<WORD>(n));
        for (int n = 1; n <= 2; ++n) add("VrzOutput.%d", n, static_cast<WORD>(4 + n));
    }
    return list;
}

namespace {

bool IsOptionModule(IRegistry* reg) {
    RegTypeEnum type{};
    if (!reg || FAILED(reg->GetCurrentRegistryType(type))) return false;
    const int t = static_cast<int>(type);
    return t == 7 || t == 21 || t == 22;
}

// The name of the variable the source presets in this registry; empty when
// the source presets none here. The page chose the name, not the user: a
// preset that names no variable of this registry leaves the channel's
// variable as it is, unasked.
std::string PresetOf(IRegistry* reg, WORD source) {
    const char* preset = source == 13 ? nullptr : Preset(source);
    if (!preset) return {};
    std::string name = PresetVariableName(reg, preset);
    return NamesNoVariable(reg, name.c_str()) ? std::string() : name;
}

}  // namespace

int vmGraphXol4::_SetDefaultChannelAddress(WORD channel, WORD source) {
    IRegistry* reg = _GetRegistryInterface();
    if (!IsOptionModule(reg) || source == 13) return 1;
    if (!Preset(source)) return 0;
    const std::string name = PresetOf(reg, source);
    if (name.empty()) return 1;
    _SetChannelAddress(channel, TqlVariant(name.c_str()));
    for (WORD ch = 0; ch < kChannels; ++ch) _UpdateControl(kModuleParameter1 + 5 * ch);
    return 1;
}

void vmGraphXol4::PresetNewProjectChannels(IRegistry* reg) {
    if (!IsOptionModule(reg)) return;
    for (WORD ch = 0; ch < kChannels; ++ch) {
        const RegistryIdType at[5] = {kGraphObject, static_cast<RegistryIdType>(Channel1 + ch), 0, 0, 0};
        TqlVariant source;
        if (FAILED(reg->GetAttribute(at, ATTR_cvxValue, source))) continue;
        const std::string name = PresetOf(reg, SourceCodeOf(source, 0xFFFF));
        std::string refusal;
        if (!name.empty()) AssignChannelAddress(reg, ch, TqlVariant(name.c_str()), refusal);
    }
}
