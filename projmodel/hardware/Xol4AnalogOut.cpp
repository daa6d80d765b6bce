/*
 * Runs the page of two analog outputs, where a channel's source decides which other settings
 * matter. UpdateSource reads the source and keeps its kind in m_kinds; UpdateChannel and
 * CheckDefaultScaling work from that kept kind, so UpdateSource has to run first after a source
 * change. OnSourceChanged holds this order for edits and drops. UpdateChannel then shows the
 * controls that fit the kind, and CheckDefaultScaling compares the stored scaling with a table of
 * defaults and asks before it overwrites anything.
 */
#include "projmodel/hardware/Xol4AnalogOut.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "viewkit/IViewkit.h"

#include <cmath>
#include <cstdint>
#include <iterator>

namespace xol4_analog_out {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UAppXol4AnalogOut", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UAppXol4AnalogOut(u, v, r);
                                        }};
    return &node;
}
// Its initialiser runs Register during static set-up, which enters the node in the factory; the
// pointer itself is not read.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

using V = vmXol4AnalogOut;

// Each row gives an item's controls for channel 1, then channel 2, with 0 where there is no
// control. UpdateChannel also takes the ids of the limit controls from here, so a change in these
// rows changes what it shows and hides.
constexpr vmXol4AnalogBase::Bound kBound[] = {
    {V::kChannelEnable, {{44409, 0, 0}, {44411, 0, 0}}},
    {V::kSource, {{44413, 0, 0}, {44415, 0, 0}}},
    {V::kModuleSource, {{44418, 0, 0}, {44419, 0, 0}}},
    {V::kRkMenuSource, {{44421, 44422, 0}, {44423, 44424, 0}}},
    {V::kScale, {{44425, 44426, 44427}, {44428, 44429, 44430}}},
    {V::kMaxUserValue, {{44431, 44432, 44433}, {44434, 44435, 44436}}},
    {V::kMaxOutputValue, {{44437, 44438, 44439}, {44440, 44441, 44442}}},
    {V::kMinUserValue, {{44443, 44444, 44445}, {44446, 44447, 44448}}},
    {V::kMinOutputValue, {{44449, 44450, 44451}, {44452, 44453, 44454}}},
    {V::kOutputMode, {{44456, 0, 0}, {44458, 0, 0}}},
};

// Default scaling of the motion sources in user units: max user, max
// output, min user, min output; the same for output modes 0 to 2.
struct Default {
    long source;
    // In the same order as kScaling, in user units before the decimal places are applied.
    float values[4];
};
constexpr Default kDefaults[] = {
    {1, {10.0f, 100.0f, -10.0f, 0.0f}},
    {2, {6000.0f, 100.0f, -6000.0f, 0.0f}},
    {3, {6000.0f, 100.0f, -6000.0f, 0.0f}},
};
// CheckDefaultScaling pairs this with Default::values by index and treats indexes 1 and 3 as the
// outputs, so neither order may change alone.
constexpr RegistryIdType kScaling[4] = {V::kMaxUserValue, V::kMaxOutputValue, V::kMinUserValue, V::kMinOutputValue};

int ChannelOf(const UINT (&ids)[2], UINT id) { return id == ids[0] ? 1 : id == ids[1] ? 2 : 0; }

}  // namespace xol4_analog_out

// ---- the node ----

UAppXol4AnalogOut::UAppXol4AnalogOut(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3AnalogBase(uapp, view, resources, idAnalog, kCaption, kImage) {
    SetHelpId(kHelpIdBase + vmXol4AnalogOut::kDialog);
    SetViewManager(new vmXol4AnalogOut(vmXol4AnalogOut::kDialog, this, view, resources));
    _Initialize();
}

UAppXol4AnalogOut::~UAppXol4AnalogOut() = default;

void UAppXol4AnalogOut::Print(PrintJob* job) {
    using V = vmXol4AnalogOut;
    std::vector<tagPrintColumn> rows;
    for (RegistryIdType item : {V::kName, V::kChannelEnable, V::kSource, V::kModuleSource, V::kRkMenuSource,
                                V::kMaxUserValue, V::kMaxOutputValue, V::kMinUserValue, V::kMinOutputValue, V::kScale,
                                V::kOutputMode}) {
        rows.push_back({1, nullptr, {V::kObject, V::kInstance, item, 0, 0}, ATTR_Title, 1});
        rows.push_back({3, nullptr, {V::kObject, V::kInstance, item, 0, 0}, ATTR_cvxValue, 0});
    }
    // Closes the list for PrintTable, which is passed no vector and hence no size.
    rows.push_back({-1, nullptr, {}, ATTR_cvxValue, 0});
    PrintTable(job, rows.data(), 2);
}

// ---- the page ----

vmXol4AnalogOut::vmXol4AnalogOut(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmXol4AnalogBase(dialogId, node, view, resources, kObject, kInstance) {}

// Sorts the source numbers: 1 to 3 are fixed variables, 4 to 7 drive quantities, 8 the user's
// choice and 9 the drive menu. Any other number, negative ones included, is unknown, which hides
// the settings that belong to a kind.
vmXol4AnalogOut::SourceKind vmXol4AnalogOut::KindOfSource(long source) {
    switch (source) {
    case 1:
    case 2:
    case 3: return kFixedVariable;
    case 4:
    case 5:
    case 6:
    case 7: return kDriveQuantity;
    case 8: return kChosenVariable;
    case 9: return kDriveMenu;
    default: return kUnknown;
    }
}

// The motion quantities are the module's motor-axis variables, named
// whole so that the variables interface finds them.
const char* vmXol4AnalogOut::FixedVariable(long source) {
    // These cases must match those that KindOfSource calls kFixedVariable, because UpdateSource
    // takes a null here to mean that there is nothing to assign.
    switch (source) {
    case 1: return "MotorAxis.FollowingError";
    case 2: return "MotorAxis.VelCommand";
    case 3: return "MotorAxis.VelFeedback";
    default: return nullptr;
    }
}

int vmXol4AnalogOut::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    using namespace xol4_analog_out;
    const int bound = BindFromTable(id, kBound, std::size(kBound));
    // Below zero the id is not in the table and the other groups are tried; 0 and above end the
    // search.
    if (bound >= 0) return bound;
    if (BindPicker(id)) return 1;
    for (UINT served : {kEnable[0], kEnable[1], kSourceBox[0], kSourceBox[1], kModuleSourceBox[0], kModuleSourceBox[1],
                        kOutputModeBox[0], kOutputModeBox[1]})
        if (served == id) {
            SetPublisherToCUApp(control, ATTR_cvxValue);
            return 1;
        }
    return 0;
}

bool vmXol4AnalogOut::IsVariableBox(UINT id) const { return id == kModuleSourceBox[0] || id == kModuleSourceBox[1]; }

int vmXol4AnalogOut::AssignDropped(UINT id, const std::string& name) {
    const int c = xol4_analog_out::ChannelOf(kModuleSourceBox, id);
    const int ok = AssignModuleSource(c, name);
    if (ok && m_pNode) m_pNode->SetModified();
    // Runs after a refusal too, so that the page follows what the registry holds. The channel
    // found from the id is checked there.
    OnSourceChanged(c);
    return ok;
}

std::string vmXol4AnalogOut::GetModuleSource(int channel) { return AddressVariable(channel, kModuleSource); }

int vmXol4AnalogOut::AssignModuleSource(int channel, const std::string& name) {
    // A source may be read-only and slow; it must be numerical and plottable.
    return AssignAddressVariable(channel, kModuleSource, name, 0, 1, 1, 0);
}

int vmXol4AnalogOut::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    using xol4_analog_out::ChannelOf;
    if (int c = ChannelOf(kEnable, id)) return ChannelAttribute(c, kChannelEnable, attribute, value);
    if (int c = ChannelOf(kSourceBox, id)) return ChannelAttribute(c, kSource, attribute, value);
    if (int c = ChannelOf(kOutputModeBox, id)) return ChannelAttribute(c, kOutputMode, attribute, value);
    if (int c = ChannelOf(kModuleSourceBox, id)) {
        // The value is the dotted name found from the stored address. Other attributes come from
        // the general field answers first, then from the registry item.
        if (attribute == ATTR_cvxValue) {
            value = GetModuleSource(c).c_str();
            return 1;
        }
        const char* help = c == 1 ? "Enter parameter name using dot notation format, or use the Popup Variables "
                                    "button below to drag a parameter from the list"
                                  : "Enter a Module Variable using dot notation name format";
        return VariableFieldAttribute(attribute, help, value) ? 1 : ChannelAttribute(c, kModuleSource, attribute, value);
    }
    if (id == kPicker) return PickerAttribute(attribute, value);
    return 0;
}

int vmXol4AnalogOut::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    using xol4_analog_out::ChannelOf;
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType at[5] = {};
    // Unlike a plain refresh, each caller does its own follow-up, since enable, source and mode
    // need different steps after the write.
    auto write = [&](int channel, RegistryIdType item) {
        return reg && Address(channel, item, at) && reg->SetAttribute(at, attribute, value) == S_OK;
    };
    if (int c = ChannelOf(kEnable, id)) {
        if (!write(c, kChannelEnable)) return 0;
        UpdateChannel(c);
        long on = 0;
        // Default scaling is offered when a channel is switched on, not when it is switched off.
        // The controls are already updated by then, so the question appears over a current page.
        if (io::AsLong(value, on) && on) CheckDefaultScaling(c);
        return 1;
    }
    if (int c = ChannelOf(kSourceBox, id)) {
        if (!write(c, kSource)) return 0;
        // Writing another attribute of the source does not change which source is chosen, so the
        // kind is left alone.
        if (attribute == ATTR_cvxValue) OnSourceChanged(c);
        return 1;
    }
    if (int c = ChannelOf(kModuleSourceBox, id)) {
        if (attribute != ATTR_cvxValue) return 0;
        if (AssignModuleSource(c, value.vt == VT_EMPTY ? std::string() : value.GetText()) && m_pNode)
            m_pNode->SetModified();
        // Called whether or not the name was accepted, and the edit is reported as handled in both
        // cases.
        OnSourceChanged(c);
        return 1;
    }
    if (int c = ChannelOf(kOutputModeBox, id)) {
        if (!write(c, kOutputMode)) return 0;
        UpdateChannel(c);
        CheckDefaultScaling(c);
        return 1;
    }
    if (id == kPicker) {
        ShowPicker();
        return 1;
    }
    return 0;
}

// Refreshes the kept kind and, for sources 1 to 3, points the module source at the matching
// variable: source 2 assigns MotorAxis.VelCommand. Drive quantities and the drive menu leave the
// stored module source untouched. Gives 0 for an unknown source.
int vmXol4AnalogOut::UpdateSource(int channel) {
    const long source = ReadChannel(channel, kSource);
    m_kinds[channel - 1] = KindOfSource(source);
    if (m_kinds[channel - 1] == kChosenVariable) {
        GetModuleSource(channel);
    } else if (const char* fixed = FixedVariable(source)) {
        // The variables interface keeps an address only when it differs,
        // so pointing it again changes nothing.
        AssignModuleSource(channel, fixed);
        // The box is published again because its variable may have been set by the code and not by
        // the user.
        if (IViewkit* box = GetControl(kModuleSourceBox[channel - 1])) SetPublisherToCUApp(box, ATTR_cvxValue);
    }
    return m_kinds[channel - 1] == kUnknown ? 0 : 1;
}

// Takes the kind from m_kinds without reading the source again, so a stale kind would show the
// wrong controls.
void vmXol4AnalogOut::UpdateChannel(int channel) {
    if (!m_bDialogLoaded) return;
    const bool c = ReadChannel(channel, kChannelEnable) != 0;
    const SourceKind k = m_kinds[channel - 1];
    m_moduleSourceFlags[channel - 1] = k == kChosenVariable && c ? 1 : 0;
    // Controls of another kind are hidden as well as disabled, while enable-dependent ones such as
    // the source box are merely greyed.
    auto both = [&](UINT id, bool on) {
        EnableControl(id, on ? TRUE : FALSE);
        ShowControl(id, on ? TRUE : FALSE);
    };
    const int i = channel - 1;
    const UINT sourceIds[2][2] = {{44413, 44414}, {44415, 44416}};
    for (UINT id : sourceIds[i]) EnableControl(id, c ? TRUE : FALSE);
    const UINT moduleIds[2][2] = {{44418, 44417}, {44419, 44420}};
    for (UINT id : moduleIds[i]) both(id, k == kChosenVariable && c);
    const UINT menuIds[2][2] = {{44421, 44422}, {44423, 44424}};
    // The menu controls follow the kind alone: with source 9 and the channel off they stay
    // visible, while the scale controls below are hidden.
    for (UINT id : menuIds[i]) both(id, k == kDriveMenu);
    const UINT scaleIds[2][2] = {{44425, 44426}, {44428, 44429}};
    for (UINT id : scaleIds[i]) both(id, k == kDriveMenu && c);
    for (const auto& b : xol4_analog_out::kBound)
        if (b.item == kMaxUserValue || b.item == kMaxOutputValue || b.item == kMinUserValue || b.item == kMinOutputValue)
            for (UINT id : b.controls[i]) both(id, (k == kFixedVariable || k == kChosenVariable) && c);
    const UINT modeIds[2][2] = {{44456, 44457}, {44458, 44459}};
    // A drive quantity has its mode set to 3 by CheckDefaultScaling, so the user may not choose
    // one.
    for (UINT id : modeIds[i]) EnableControl(id, c && k != kDriveQuantity ? TRUE : FALSE);
    // One picker serves both channels and stays while either has an enabled, user-chosen variable.
    const bool picker = m_moduleSourceFlags[0] || m_moduleSourceFlags[1];
    both(kPicker, picker);
}

// Reads and checks all four values before it writes the first, so a failed read or an unfit
// default leaves the stored scaling as it was. Also gives 0 when the source has no defaults or the
// dialog is not loaded; it gives 1 when the values already match or the user declines.
int vmXol4AnalogOut::CheckDefaultScaling(int channel) {
    if (!m_bDialogLoaded) return 0;
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType at[5] = {};
    if (m_kinds[channel - 1] == kDriveQuantity) {
        // A drive quantity drives the output in mode 3.
        TqlVariant three(3L);
        if (Address(channel, kOutputMode, at) && reg) reg->SetAttribute(at, ATTR_cvxValue, three);
        if (IViewkit* box = GetControl(kOutputModeBox[channel - 1])) SetPublisherToCUApp(box, ATTR_cvxValue);
    }
    const long source = ReadChannel(channel, kSource);
    const long mode = ReadChannel(channel, kOutputMode);
    const xol4_analog_out::Default* row = nullptr;
    for (const auto& d : xol4_analog_out::kDefaults)
        if (d.source == source && mode >= 0 && mode <= 2) {
            row = &d;
            break;
        }
    if (!row || !reg) return 0;
    long defaults[4] = {};
    long present[4] = {};
    bool differs = false;
    for (int k = 0; k < 4; ++k) {
        TqlVariant digits, now;
        long n = 0;
        if (!Address(channel, xol4_analog_out::kScaling[k], at) || FAILED(reg->GetAttribute(at, ATTR_LSBDigits, digits)) ||
            !io::AsLong(digits, n) || FAILED(reg->GetAttribute(at, ATTR_cvxValue, now)) || !io::AsLong(now, present[k]))
            return 0;
        // The registry holds whole numbers scaled by the item's decimal places. A default of 10.0
        // with 2 digits becomes 1000; what is left after the point is cut towards zero.
        const double scaled = std::trunc(static_cast<double>(row->values[k]) * std::pow(10.0, static_cast<double>(n)));
        const bool output = k == 1 || k == 3;
        // An output holds 16 bits: a default beyond them is refused, not cut.
        if (output && (scaled < INT16_MIN || scaled > INT16_MAX)) {
            plat::MessageBox("The default scaling of the selected source does not fit the output's 16-bit values at "
                             "its decimal places; the values are left as they are.",
                             {}, MB_OK | MB_ICONWARNING);
            return 0;
        }
        defaults[k] = static_cast<long>(scaled);
        // Brings a stored output to its signed 16-bit form before comparing: 65535 counts as -1.
        // Otherwise a negative setting read as unsigned would seem to differ from an equal
        // default.
        if (output) present[k] = static_cast<int16_t>(present[k]);
        if (present[k] != defaults[k]) differs = true;
    }
    if (!differs) return 1;
    if (plat::MessageBox(kDefaultQuestion, {}, MB_YESNO | MB_ICONQUESTION) != IDYES) return 1;
    int result = 1;
    // A failed write does not stop the others, so some defaults may be stored although the result
    // is 0.
    for (int k = 0; k < 4; ++k) {
        TqlVariant v(defaults[k]);
        if (!Address(channel, xol4_analog_out::kScaling[k], at) || reg->SetAttribute(at, ATTR_cvxValue, v) != S_OK)
            result = 0;
    }
    if (m_pNode) m_pNode->SetModified();
    return result;
}

void vmXol4AnalogOut::OnSourceChanged(int channel) {
    // A control id of neither channel gives channel 0, which would index before the start of the
    // arrays.
    if (channel < 1 || channel > 2) return;
    // The new kind must be known first: CheckDefaultScaling uses it to set mode 3, and
    // UpdateChannel to choose the controls.
    UpdateSource(channel);
    CheckDefaultScaling(channel);
    UpdateChannel(channel);
}

int vmXol4AnalogOut::_UpdateControls() {
    // The kinds are renewed before UpdateChannel uses them. Default scaling is not checked here,
    // so a mere refresh of the page never asks the user.
    UpdateSource(1);
    UpdateSource(2);
    UpdateChannel(1);
    UpdateChannel(2);
    return 1;
}
