/*
 * Resolves, binds and reads the parameters of two analog channels through the registry. Address
 * turns the template of object, placeholder and item into the address of channel 1 or 2, and
 * binding, attribute reads and variable calls start from it; ReadChannel passes the same template
 * to io::ReadLong instead. The variable methods go from address to variable handle to the
 * variables interface, and show a refusal only when that last call fails. The picker methods work
 * through the node that AnalogNode returns and do without it when it is null.
 */
#include "projmodel/hardware/vmXol4AnalogBase.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "viewkit/IViewkit.h"

vmXol4AnalogBase::vmXol4AnalogBase(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                                   RegistryIdType object, RegistryIdType placeholder)
    : vmAnalogBase(dialogId, node, view, resources), m_object(object), m_placeholder(placeholder) {}

// Out may be used only after a true result. The && chain tests the channel and then the registry
// pointer before ConvertInstance is called, so channel 0 or 3 never reaches the registry.
bool vmXol4AnalogBase::Address(int channel, RegistryIdType item, RegistryIdType out[5]) const {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType templ[5] = {m_object, m_placeholder, item, 0, 0};
    return channel >= 1 && channel <= 2 && reg &&
           reg->ConvertInstance(templ, out, static_cast<unsigned short>(channel)) == S_OK;
}

long vmXol4AnalogBase::ReadChannel(int channel, RegistryIdType item) const {
    const RegistryIdType templ[5] = {m_object, m_placeholder, item, 0, 0};
    return io::ReadLong(_GetRegistryInterface(), templ, static_cast<unsigned short>(channel), 0);
}

// Takes the first table entry equal to id, so id must not be 0, the mark for missing units. A
// match at controls[1][2] means c = 1 and k = 2: the units of channel 2. The result is -1 for no
// match, 0 when the address does not resolve, 1 for a title, and otherwise what BindTo returns.
int vmXol4AnalogBase::BindFromTable(UINT id, const Bound* table, size_t rows, RegistryIdType rawItem) {
    for (size_t r = 0; r < rows; ++r)
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 3; ++k)
                if (table[r].controls[c][k] == id) {
                    const RegistryIdType item = table[r].item;
                    // Testing rawItem before comparing it keeps the default 0 from matching an
                    // item of 0; without a rawItem, values are bound to ATTR_cvxValue.
                    const AttributeIdEnum attribute = k == 0   ? ATTR_Title
                                                      : k == 2 ? ATTR_UnitString
                                                      : rawItem && item == rawItem ? ATTR_korValue
                                                                                   : ATTR_cvxValue;
                    RegistryIdType at[5] = {};
                    if (!Address(c + 1, item, at)) return 0;
                    // a title keeps the template's text, which names its channel
                    return k == 0 ? 1 : BindTo(id, at, attribute);
                }
    return -1;
}

int vmXol4AnalogBase::ChannelAttribute(int channel, RegistryIdType item, AttributeIdEnum attribute, TqlVariant& value) {
    // Cleared first, so a missing registry or an unresolved address leaves value empty instead of
    // holding the caller's old content.
    value.Clear();
    RegistryIdType at[5] = {};
    if (IRegistry* reg = _GetRegistryInterface(); reg && Address(channel, item, at)) reg->GetAttribute(at, attribute, value);
    return 1;
}

// An empty result has two causes: no variable handle was found, which stays silent, or
// GetAddressVariable failed, which shows the refusal.
std::string vmXol4AnalogBase::AddressVariable(int channel, RegistryIdType item) {
    io::VariablesRef ref(_GetRegistryInterface());
    RegistryIdType at[5] = {};
    int handle = 0;
    if (!ref.vars || !Address(channel, item, at) || ref.vars->GetVarHandle(at, handle) != S_OK) return {};
    int target = 0, decimals = 0;
    TqlVariant name;
    std::string units;
    if (FAILED(ref.vars->GetAddressVariable(handle, target, name, units, decimals))) {
        ShowRefusal(ref.vars);
        return {};
    }
    return name.vt == VT_EMPTY ? "Unknown Variable" : name.GetText();
}

int vmXol4AnalogBase::AssignAddressVariable(int channel, RegistryIdType item, const std::string& name, BOOL writable,
                                            BOOL numeric, BOOL plottable, BOOL fast) {
    io::VariablesRef ref(_GetRegistryInterface());
    RegistryIdType at[5] = {};
    int handle = 0;
    if (!ref.vars || !Address(channel, item, at) || ref.vars->GetVarHandle(at, handle) != S_OK) return 0;
    // Any result but S_OK counts as a refusal here, whereas AddressVariable gives up only on a
    // failure code.
    if (ref.vars->AssignAddressVariable(handle, TqlVariant(name.c_str()), writable, numeric, plottable, fast) != S_OK) {
        ShowRefusal(ref.vars);
        return 0;
    }
    return 1;
}

int vmXol4AnalogBase::BindPicker(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (id == kPickerTree) {
        // Still answers 1 when there is no analog node; the tree then has its publisher but is not
        // passed to the window controller.
        SetPublisherToCUApp(control);
        if (UApp3AnalogBase* node = AnalogNode())
            node->GetWndCtrl().SubRoutineFirstChangeMapping(PrgWndCtrl::kKindVariables, control);
        return 1;
    }
    if (id == kPicker) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    return 0;
}

int vmXol4AnalogBase::PickerAttribute(AttributeIdEnum attribute, TqlVariant& value) {
    if (attribute == ATTR_AtomicDataType) value = 7;
    else if (attribute == ATTR_HelpString)
        value = "PopUp a window of available Module Parameters that can be dragged into selected Module parameter "
                "edit box.";
    else if (attribute == ATTR_HelpId) value = static_cast<int>(kPicker + 0x50000);
    else value = 0;
    return 1;
}

void vmXol4AnalogBase::ShowPicker() {
    if (UApp3AnalogBase* node = AnalogNode()) node->ShowVariablePicker();
}

int vmXol4AnalogBase::VariableFieldAttribute(AttributeIdEnum attribute, const char* help, TqlVariant& value) {
    switch (attribute) {
    case ATTR_AtomicDataType: value = 8; return 1;
    case ATTR_Min:
    case ATTR_LSBDigits: value = 0; return 1;
    case ATTR_Max: value = 100; return 1;
    case ATTR_HelpString: value = help; return 1;
    default: return 0;
    }
}

int vmXol4AnalogBase::DialogLoaded(UINT dialogId) {
    if (dialogId != m_uiDialog) return 1;
    // Set before the refresh, so whatever runs during _UpdateControls already finds the dialog
    // marked as loaded.
    m_bDialogLoaded = 1;
    _UpdateControls();
    if (UApp3AnalogBase* node = AnalogNode()) node->GetWndCtrl().DisplayAll();
    return 1;
}
