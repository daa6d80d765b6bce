/*
 * Ties the controls of two analog inputs to registry items and, while online, to the drive. A
 * control id is first turned into a channel number, 1 or 2, and channel plus item id give the
 * registry address to read or write. Edits pass through SetAttribute to the registry and then to
 * UpdateChannel, which reads the enable back and switches the controls that depend on it. The
 * limit buttons work the other way round: they talk to the device directly and put its answer into
 * the registry.
 */
#include "projmodel/hardware/Xol4AnalogIn.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeFactory.h"
#include "viewkit/IViewkit.h"

#include <iterator>

namespace xol4_analog_in {

// The static is built on the first call, so the factory entry exists before its address is handed
// out.
const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UAppXol4AnalogIn", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UAppXol4AnalogIn(u, v, r);
                                        }};
    return &node;
}
// Initialising this pointer is what runs Register while the program's statics are set up. Nothing
// reads it afterwards, but without it the node would not be registered here.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

using V = vmXol4AnalogIn;

// The registry-bound controls of each channel: title, value, units (0: none).
constexpr vmXol4AnalogBase::Bound kBound[] = {
    {V::kChannelEnable, {{44460, 0, 0}, {44462, 0, 0}}},
    {V::kModuleDestination, {{44464, 0, 0}, {44466, 0, 0}}},
    {V::kInputMode, {{44468, 0, 0}, {44470, 0, 0}}},
    {V::kMaxUserValue, {{44472, 44473, 44474}, {44475, 44476, 44477}}},
    {V::kMaxInputValue, {{44478, 44479, 44480}, {44481, 44482, 44483}}},
    {V::kMinUserValue, {{44486, 44487, 44488}, {44489, 44490, 44491}}},
    {V::kMinInputValue, {{44494, 44493, 44492}, {44495, 44496, 44497}}},
    {V::kRawValue, {{44502, 44503, 44504}, {44505, 44506, 44507}}},
};

// The controls a channel's enable switches.
constexpr UINT kByEnable1[] = {44464, 44465, 44472, 44473, 44474, 44478, 44479, 44480,
                               44486, 44487, 44488, 44494, 44493, 44492};
// The input mode controls 44470 and 44471 appear for channel 2 alone. The raw value controls are
// in neither list, because they also depend on being online and ChangeOnlineStatus switches them.
constexpr UINT kByEnable2[] = {44466, 44467, 44470, 44471, 44475, 44476, 44477, 44481,
                               44482, 44483, 44489, 44490, 44491, 44495, 44496, 44497};

// Gives 0 for an id of neither channel, so a caller can test and keep the channel in one if. With
// kDestination, 44467 gives 2 and 44470 gives 0.
int ChannelOf(const UINT (&ids)[2], UINT id) { return id == ids[0] ? 1 : id == ids[1] ? 2 : 0; }

}  // namespace xol4_analog_in

// ---- the node ----

UAppXol4AnalogIn::UAppXol4AnalogIn(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3AnalogBase(uapp, view, resources, idAnalogIn, kCaption, kImage) {
    SetHelpId(kHelpIdBase + vmXol4AnalogIn::kDialog);
    SetViewManager(new vmXol4AnalogIn(vmXol4AnalogIn::kDialog, this, view, resources));
    _Initialize();
}

UAppXol4AnalogIn::~UAppXol4AnalogIn() = default;

void UAppXol4AnalogIn::Print(PrintJob* job) {
    using V = vmXol4AnalogIn;
    std::vector<tagPrintColumn> rows;
    for (RegistryIdType item : {V::kName, V::kChannelEnable, V::kModuleDestination, V::kInputMode, V::kMaxUserValue,
                                V::kMaxInputValue, V::kMinUserValue, V::kMinInputValue})
        AddParameter(rows, {V::kObject, V::kInstance, item}, 1, 3);
    // PrintTable gets a bare pointer to the rows, so this row with -1 has to stay last to close
    // the list.
    rows.push_back({-1, nullptr, {}, ATTR_cvxValue, 0});
    PrintTable(job, rows.data(), 2);
}

// ---- the page ----

vmXol4AnalogIn::vmXol4AnalogIn(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmXol4AnalogBase(dialogId, node, view, resources, kObject, kInstance),
      m_rawRows{{0, 1, 1, 9, 32000, 0x3FF, {kObject, kInstance, kRawValue, 0, 0}},
                {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}}} {
    m_poller.SetRegistry(_GetRegistryInterface());
    // The cast gives null when the application is not a CUAppKor3, and that null is passed on.
    m_poller.SetUApp(dynamic_cast<CUAppKor3*>(GetpUApp()));
    // The poller gets a pointer into this object. m_rawRows is declared before m_poller and so
    // outlives it on destruction; keep that order.
    m_poller.SetpMyItems(m_rawRows, 0);
}

vmXol4AnalogIn::~vmXol4AnalogIn() {
    // Polling is switched off before the registry it reads from is released.
    m_poller.SetPollingEnable(FALSE);
    m_poller.ReleaseRegistry();
}

int vmXol4AnalogIn::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    using namespace xol4_analog_in;
    const int bound = BindFromTable(id, kBound, std::size(kBound), kRawValue);
    // A negative result means that the id is not in the table and the search goes on. Zero is
    // already an answer and is returned as it is.
    if (bound >= 0) return bound;
    if (BindPicker(id)) return 1;
    // These are the controls that GetAttribute and SetAttribute handle themselves, so a new one
    // has to be added in all three methods.
    for (UINT served : {kEnable[0], kEnable[1], kDestination[0], kDestination[1], kInputModeBox, kSetMaxButton[0],
                        kSetMaxButton[1], kSetMinButton[0], kSetMinButton[1], kReadButton[0], kReadButton[1]})
        if (served == id) {
            SetPublisherToCUApp(control, ATTR_cvxValue);
            return 1;
        }
    return 0;
}

bool vmXol4AnalogIn::IsVariableBox(UINT id) const { return id == kDestination[0] || id == kDestination[1]; }

int vmXol4AnalogIn::AssignDropped(UINT id, const std::string& name) {
    const int ok = AssignDestination(xol4_analog_in::ChannelOf(kDestination, id), name);
    // A refused name leaves the node unmarked.
    if (ok && m_pNode) m_pNode->SetModified();
    return ok;
}

std::string vmXol4AnalogIn::GetDestination(int channel) { return AddressVariable(channel, kModuleDestination); }

int vmXol4AnalogIn::AssignDestination(int channel, const std::string& name) {
    // The destination must be writable, numerical, plottable and fast enough.
    return AssignAddressVariable(channel, kModuleDestination, name, 1, 1, 1, 1);
}

int vmXol4AnalogIn::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    using xol4_analog_in::ChannelOf;
    if (int c = ChannelOf(kEnable, id)) return ChannelAttribute(c, kChannelEnable, attribute, value);
    if (id == kInputModeBox) return ChannelAttribute(2, kInputMode, attribute, value);
    if (int c = ChannelOf(kDestination, id)) {
        // The value is the variable's dotted name, looked up from the stored address, and not the
        // raw registry value.
        if (attribute == ATTR_cvxValue) {
            value = GetDestination(c).c_str();
            return 1;
        }
        const char* help = c == 1 ? "Enter parameter name using dot notation format, or use the Popup Variables "
                                    "button below to drag a parameter from the list"
                                  : "Enter Module variable using dot notation name";
        // The general field attributes are tried first; what they do not cover comes from the
        // registry item.
        return VariableFieldAttribute(attribute, help, value) ? 1 : ChannelAttribute(c, kModuleDestination, attribute, value);
    }
    // Pass 0 looks for the minimum buttons and pass 1 for the maximum ones: 44485 misses in pass 0
    // and gives channel 2 in pass 1. Type and value are fixed here, since a button has no setting
    // to show.
    for (int maximum = 0; maximum < 2; ++maximum)
        if (int c = ChannelOf(maximum ? kSetMaxButton : kSetMinButton, id)) {
            if (attribute == ATTR_AtomicDataType) value = 7;
            else if (attribute == ATTR_cvxValue) value = 0;
            else return ChannelAttribute(c, maximum ? kSetMax : kSetMin, attribute, value);
            return 1;
        }
    if (ChannelOf(kReadButton, id)) {
        if (attribute == ATTR_AtomicDataType) value = 7;
        else if (attribute == ATTR_HelpString) value = "Read Max and Min Voltage Settings from the drive";
        else value = 0;
        return 1;
    }
    if (id == kPicker) return PickerAttribute(attribute, value);
    return 0;
}

int vmXol4AnalogIn::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    using xol4_analog_in::ChannelOf;
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType at[5] = {};
    // Address fills the shared buffer, so it must succeed before the registry call uses it. The
    // controls are refreshed after a successful write, never after a failed one.
    auto write = [&](int channel, RegistryIdType item) {
        if (!reg || !Address(channel, item, at) || reg->SetAttribute(at, attribute, value) != S_OK) return 0;
        UpdateChannel(channel);
        return 1;
    };
    if (int c = ChannelOf(kEnable, id)) return write(c, kChannelEnable);
    if (id == kInputModeBox) return write(2, kInputMode);
    if (int c = ChannelOf(kDestination, id)) {
        if (attribute != ATTR_cvxValue) return 0;
        // An empty value is passed on as an empty name. The edit counts as handled, with result 1,
        // even when the name is refused.
        if (AssignDestination(c, value.vt == VT_EMPTY ? std::string() : value.GetText()) && m_pNode)
            m_pNode->SetModified();
        GetDestination(c);
        UpdateChannel(c);
        return 1;
    }
    if (int c = ChannelOf(kSetMaxButton, id)) {
        // The value sent by a button is ignored, and so is the result here, because the method has
        // already told the user of a failure.
        SetLimitOnDevice(c, true);
        return 1;
    }
    if (int c = ChannelOf(kSetMinButton, id)) {
        SetLimitOnDevice(c, false);
        return 1;
    }
    if (int c = ChannelOf(kReadButton, id)) {
        ReadLimitsFromDevice(c);
        return 1;
    }
    if (id == kPicker) {
        ShowPicker();
        return 1;
    }
    return 0;
}

bool vmXol4AnalogIn::ReadFromDevice(int channel, RegistryIdType item) {
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType at[5] = {};
    TqlVariant v;
    // Only a value the device gave is kept.
    if (!reg || !Address(channel, item, at) || FAILED(reg->ReadDirect(at, v, static_cast<OnlineValueStorageEnum>(0), 0)))
        return false;
    // Another success code than S_OK also counts as not kept.
    return reg->SetAttribute(at, ATTR_cvxValue, v) == S_OK;
}

// Works in two steps, command and read back. If the second fails, the drive has already taken the
// command while the registry still holds the old setting.
int vmXol4AnalogIn::SetLimitOnDevice(int channel, bool maximum) {
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType command[5] = {};
    TqlVariant one(1L);
    const std::string what = std::string(maximum ? "Set Max" : "Set Min") + " of channel " + std::to_string(channel);
    if (!reg || !Address(channel, maximum ? kSetMax : kSetMin, command) || FAILED(reg->WriteDirect(command, one, 1))) {
        plat::MessageBox(what + " failed: the drive did not take the command.", "ERROR", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (!ReadFromDevice(channel, maximum ? kMaxInputValue : kMinInputValue)) {
        plat::MessageBox(what + ": the drive's new input setting could not be read back.", "ERROR",
                         MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

int vmXol4AnalogIn::ReadLimitsFromDevice(int channel) {
    // Both are read, whatever the first gives.
    const bool readMax = ReadFromDevice(channel, kMaxInputValue);
    const bool readMin = ReadFromDevice(channel, kMinInputValue);
    const bool ok = readMax && readMin;
    if (!ok)
        plat::MessageBox("The input settings of channel " + std::to_string(channel) + " could not be read from the drive.",
                         "ERROR", MB_OK | MB_ICONEXCLAMATION);
    return ok ? 1 : 0;
}

void vmXol4AnalogIn::UpdateChannel(int channel) {
    if (!m_bDialogLoaded) return;
    // Channel must be 1 or 2, as it indexes the array unchecked.
    m_enabled[channel - 1] = ReadChannel(channel, kChannelEnable) ? 1 : 0;
    ChangeOnlineStatus(IsOnline());
    const BOOL on = m_enabled[channel - 1] ? TRUE : FALSE;
    if (channel == 1)
        for (UINT id : xol4_analog_in::kByEnable1) EnableControl(id, on);
    else
        for (UINT id : xol4_analog_in::kByEnable2) EnableControl(id, on);
    // Both channels share the picker, so it stays while either is enabled: with channel 1 off and
    // channel 2 on it is still shown.
    const BOOL picker = m_enabled[0] || m_enabled[1] ? TRUE : FALSE;
    EnableControl(kPicker, picker);
    ShowControl(kPicker, picker);
}

int vmXol4AnalogIn::ChangeOnlineStatus(UINT online) {
    m_poller.SetPollingEnable(online ? TRUE : FALSE);
    for (int c = 1; c <= 2; ++c) {
        // The enable is read afresh from the registry, not from m_enabled, so this also works for
        // a channel that UpdateChannel has not yet visited.
        const BOOL on = online && ReadChannel(c, kChannelEnable) ? TRUE : FALSE;
        EnableControl(kSetMaxButton[c - 1], on);
        EnableControl(kSetMinButton[c - 1], on);
        for (UINT id : kRawControls[c - 1]) EnableControl(id, on);
    }
    return 1;
}

int vmXol4AnalogIn::_UpdateControls() {
    GetDestination(1);
    GetDestination(2);
    // The first call may see an old state of channel 2 when it sets the picker; the second call
    // settles it.
    UpdateChannel(1);
    UpdateChannel(2);
    return 1;
}

int vmXol4AnalogIn::_CleanUpNode() {
    // Polling ends before the base class cleans up the node.
    m_poller.SetPollingEnable(FALSE);
    return vmAnalogBase::_CleanUpNode();
}
