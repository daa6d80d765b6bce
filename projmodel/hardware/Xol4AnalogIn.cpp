#include "projmodel/hardware/Xol4AnalogIn.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "viewkit/IViewkit.h"

namespace xol4_analog_in {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UAppXol4AnalogIn", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UAppXol4AnalogIn(u, v, r);
                                        }};
    return &node;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

using V = vmXol4AnalogIn;

// The registry-bound controls of each channel: title, value, units (0: none).
struct Bound {
    RegistryIdType item;
    UINT controls[2][3];
};
constexpr Bound kBound[] = {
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
constexpr UINT kByEnable2[] = {44466, 44467, 44470, 44471, 44475, 44476, 44477, 44481,
                               44482, 44483, 44489, 44490, 44491, 44495, 44496, 44497};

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
    auto row = [](short tab, RegistryIdType item, AttributeIdEnum attribute, int stay) {
        return tagPrintColumn{tab, nullptr, {V::kObject, V::kInstance, item, 0, 0}, attribute, stay};
    };
    std::vector<tagPrintColumn> rows;
    for (RegistryIdType item : {V::kName, V::kChannelEnable, V::kModuleDestination, V::kInputMode, V::kMaxUserValue,
                                V::kMaxInputValue, V::kMinUserValue, V::kMinInputValue}) {
        rows.push_back(row(1, item, ATTR_Title, 1));
        rows.push_back(row(3, item, ATTR_cvxValue, 0));
    }
    rows.push_back({-1, nullptr, {}, ATTR_cvxValue, 0});
    PrintTable(job, rows.data(), 2);
}

// ---- the page ----

vmXol4AnalogIn::vmXol4AnalogIn(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmAnalogBase(dialogId, node, view, resources),
      m_rawRows{{0, 1, 1, 9, 32000, 0x3FF, {kObject, kInstance, kRawValue, 0, 0}},
                {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}}} {
    m_poller.SetRegistry(_GetRegistryInterface());
    m_poller.SetUApp(dynamic_cast<CUAppKor3*>(GetpUApp()));
    m_poller.SetpMyItems(m_rawRows, 0);
}

vmXol4AnalogIn::~vmXol4AnalogIn() {
    m_poller.SetPollingEnable(FALSE);
    m_poller.ReleaseRegistry();
}

bool vmXol4AnalogIn::Address(int channel, RegistryIdType item, RegistryIdType out[5]) const {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType templ[5] = {kObject, kInstance, item, 0, 0};
    return reg && reg->ConvertInstance(templ, out, static_cast<unsigned short>(channel)) == S_OK;
}

long vmXol4AnalogIn::ReadChannel(int channel, RegistryIdType item) const {
    const RegistryIdType templ[5] = {kObject, kInstance, item, 0, 0};
    return io::ReadLong(_GetRegistryInterface(), templ, static_cast<unsigned short>(channel), 0);
}

int vmXol4AnalogIn::BindChannel(UINT id, int channel, RegistryIdType item, AttributeIdEnum attribute) {
    RegistryIdType at[5] = {};
    return Address(channel, item, at) ? BindTo(id, at, attribute) : 0;
}

int vmXol4AnalogIn::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    using namespace xol4_analog_in;
    for (const Bound& b : kBound)
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 3; ++k)
                if (b.controls[c][k] == id) {
                    const AttributeIdEnum attribute = k == 0   ? ATTR_Title
                                                      : k == 2 ? ATTR_UnitString
                                                      : b.item == kRawValue ? ATTR_korValue
                                                                            : ATTR_cvxValue;
                    return BindChannel(id, c + 1, b.item, attribute);
                }
    if (id == kPickerTree) {
        SetPublisherToCUApp(control);
        if (UApp3AnalogBase* node = AnalogNode())
            node->GetWndCtrl().SubRoutineFirstChangeMapping(PrgWndCtrl::kKindVariables, control);
        return 1;
    }
    for (UINT served : {kEnable[0], kEnable[1], kDestination[0], kDestination[1], kInputModeBox, kSetMaxButton[0],
                        kSetMaxButton[1], kSetMinButton[0], kSetMinButton[1], kReadButton[0], kReadButton[1], kPicker})
        if (served == id) {
            SetPublisherToCUApp(control, ATTR_cvxValue);
            return 1;
        }
    return 0;
}

bool vmXol4AnalogIn::IsVariableBox(UINT id) const { return id == kDestination[0] || id == kDestination[1]; }

int vmXol4AnalogIn::AssignDropped(UINT id, const std::string& name) {
    const int ok = AssignDestination(xol4_analog_in::ChannelOf(kDestination, id), name);
    if (ok && m_pNode) m_pNode->SetModified();
    return ok;
}

std::string vmXol4AnalogIn::GetDestination(int channel) {
    io::VariablesRef ref(_GetRegistryInterface());
    RegistryIdType at[5] = {};
    int handle = 0;
    if (!ref.vars || !Address(channel, kModuleDestination, at) || ref.vars->GetVarHandle(at, handle) != S_OK) return {};
    int target = 0, decimals = 0;
    TqlVariant name;
    std::string units;
    const HRESULT r = ref.vars->GetAddressVariable(handle, target, name, units, decimals);
    if (FAILED(r)) {
        ShowRefusal(ref.vars);
        return {};
    }
    return name.vt == VT_EMPTY ? "Unknown Variable" : name.GetText();
}

int vmXol4AnalogIn::AssignDestination(int channel, const std::string& name) {
    if (channel < 1 || channel > 2) return 0;
    io::VariablesRef ref(_GetRegistryInterface());
    RegistryIdType at[5] = {};
    int handle = 0;
    if (!ref.vars || !Address(channel, kModuleDestination, at) || ref.vars->GetVarHandle(at, handle) != S_OK) return 0;
    // The destination must be writable, numerical, plottable and fast enough.
    if (ref.vars->AssignAddressVariable(handle, TqlVariant(name.c_str()), 1, 1, 1, 1) != S_OK) {
        ShowRefusal(ref.vars);
        return 0;
    }
    return 1;
}

int vmXol4AnalogIn::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    using xol4_analog_in::ChannelOf;
    RegistryIdType at[5] = {};
    IRegistry* reg = _GetRegistryInterface();
    auto pass = [&](int channel, RegistryIdType item) {
        value.Clear();
        if (reg && Address(channel, item, at)) reg->GetAttribute(at, attribute, value);
        return 1;
    };
    if (int c = ChannelOf(kEnable, id)) return pass(c, kChannelEnable);
    if (id == kInputModeBox) return pass(2, kInputMode);
    if (int c = ChannelOf(kDestination, id)) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = 8; return 1;
        case ATTR_Min:
        case ATTR_LSBDigits: value = 0; return 1;
        case ATTR_Max: value = 100; return 1;
        case ATTR_HelpString:
            value = c == 1 ? "Enter parameter name using dot notation format, or use the Popup Variables button below "
                             "to drag a parameter from the list"
                           : "Enter Module variable using dot notation name";
            return 1;
        case ATTR_cvxValue: value = GetDestination(c).c_str(); return 1;
        default: return pass(c, kModuleDestination);
        }
    }
    for (int maximum = 0; maximum < 2; ++maximum)
        if (int c = ChannelOf(maximum ? kSetMaxButton : kSetMinButton, id)) {
            if (attribute == ATTR_AtomicDataType) value = 7;
            else if (attribute == ATTR_cvxValue) value = 0;
            else return pass(c, maximum ? kSetMax : kSetMin);
            return 1;
        }
    if (ChannelOf(kReadButton, id)) {
        if (attribute == ATTR_AtomicDataType) value = 7;
        else if (attribute == ATTR_HelpString) value = "Read Max and Min Voltage Settings from the drive";
        else value = 0;
        return 1;
    }
    if (id == kPicker) {
        if (attribute == ATTR_AtomicDataType) value = 7;
        else if (attribute == ATTR_HelpString)
            value = "PopUp a window of available Module Parameters that can be dragged into selected Module parameter "
                    "edit box.";
        else if (attribute == ATTR_HelpId) value = static_cast<int>(id + 0x50000);
        else value = 0;
        return 1;
    }
    return 0;
}

int vmXol4AnalogIn::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    using xol4_analog_in::ChannelOf;
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType at[5] = {};
    auto write = [&](int channel, RegistryIdType item) {
        if (!reg || !Address(channel, item, at) || reg->SetAttribute(at, attribute, value) != S_OK) return 0;
        UpdateChannel(channel);
        return 1;
    };
    if (int c = ChannelOf(kEnable, id)) return write(c, kChannelEnable);
    if (id == kInputModeBox) return write(2, kInputMode);
    if (int c = ChannelOf(kDestination, id)) {
        if (attribute != ATTR_cvxValue) return 0;
        if (AssignDestination(c, value.vt == VT_EMPTY ? std::string() : value.GetText()) && m_pNode)
            m_pNode->SetModified();
        GetDestination(c);
        UpdateChannel(c);
        return 1;
    }
    if (int c = ChannelOf(kSetMaxButton, id)) {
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
        if (UApp3AnalogBase* node = AnalogNode()) node->ShowVariablePicker();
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
    return reg->SetAttribute(at, ATTR_cvxValue, v) == S_OK;
}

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
    const bool ok = ReadFromDevice(channel, kMaxInputValue) & ReadFromDevice(channel, kMinInputValue);
    if (!ok)
        plat::MessageBox("The input settings of channel " + std::to_string(channel) + " could not be read from the drive.",
                         "ERROR", MB_OK | MB_ICONEXCLAMATION);
    return ok ? 1 : 0;
}

void vmXol4AnalogIn::UpdateChannel(int channel) {
    if (!m_bDialogLoaded) return;
    m_enabled[channel - 1] = ReadChannel(channel, kChannelEnable) ? 1 : 0;
    ChangeOnlineStatus(IsOnline());
    const BOOL on = m_enabled[channel - 1] ? TRUE : FALSE;
    if (channel == 1)
        for (UINT id : xol4_analog_in::kByEnable1) EnableControl(id, on);
    else
        for (UINT id : xol4_analog_in::kByEnable2) EnableControl(id, on);
    const BOOL picker = m_enabled[0] || m_enabled[1] ? TRUE : FALSE;
    EnableControl(kPicker, picker);
    ShowControl(kPicker, picker);
}

int vmXol4AnalogIn::ChangeOnlineStatus(UINT online) {
    m_poller.SetPollingEnable(online ? TRUE : FALSE);
    for (int c = 1; c <= 2; ++c) {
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
    UpdateChannel(1);
    UpdateChannel(2);
    return 1;
}

int vmXol4AnalogIn::DialogLoaded(UINT dialogId) {
    if (dialogId != m_uiDialog) return 1;
    m_bDialogLoaded = 1;
    _UpdateControls();
    if (UApp3AnalogBase* node = AnalogNode()) node->GetWndCtrl().DisplayAll();
    return 1;
}

int vmXol4AnalogIn::_CleanUpNode() {
    m_poller.SetPollingEnable(FALSE);
    return vmAnalogBase::_CleanUpNode();
}
