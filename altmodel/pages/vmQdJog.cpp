/*
 * Runs four jog buttons as press-and-hold commands. A button going down is looked up in a table
 * and its command handed to a PressAndHold object, which reaches the drive through the two
 * callbacks set up in the constructor. Letting go, leaving the page and changes of the online
 * state all go to that same object, so it alone tracks whether a jog is running. The attribute
 * methods only describe the buttons and never move anything.
 */
#include "altmodel/pages/vmQdJog.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "corelib/IRegistry.h"
#include "projmodel/PressAndHold.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/IControlData.h"
#include "viewkit/IViewkit.h"

namespace {


struct JogButton {
    UINT id;
    int command;
    const char* text;
    const char* tooltip;
};
// Command 0 is a real command, forward at the jog velocity, so a lookup that finds nothing must
// not answer 0.
constexpr JogButton kJogButtons[] = {
    {vmQdJog::kReverse, 2, "<", "Jog Reverse at the Jog Velocity"},
    {vmQdJog::kForward, 0, ">", "Jog Forward at the Jog Velocity"},
    {vmQdJog::kReverseFast, 3, "<<", "Jog Reverse at the Jog Fast Velocity"},
    {vmQdJog::kForwardFast, 1, ">>", "Jog Forward at the Jog Fast Velocity"},
};

// Null means that the id is not a jog button, which the callers use to pass over other controls.
const JogButton* ButtonOf(UINT id) {
    for (const JogButton& b : kJogButtons)
        if (b.id == id) return &b;
    return nullptr;
}

}  // namespace

vmQdJog::vmQdJog(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {
    PressAndHold::Device device;
    // The callbacks capture the page, which owns m_hold. NotSent means that the argument failed
    // and no start was attempted; Failed means that the start opcode itself was not confirmed.
    device.start = [this](int command) {
        // The command alone moves nothing; the start opcode does.
        if (!WritePanel(qd::kControlPanelArgument1, command)) return PressAndHold::Start::NotSent;
        return WritePanel(qd::kControlPanelOpcode, kOpcodeJogStart) ? PressAndHold::Start::Done : PressAndHold::Start::Failed;
    };
    device.stop = [this] { return WritePanel(qd::kControlPanelOpcode, kOpcodeJogStop); };
    m_hold = std::make_unique<PressAndHold>(std::move(device));
}

// Defined here because deleting through the unique_ptr needs the complete PressAndHold type.
vmQdJog::~vmQdJog() = default;

// Gives -1 for other controls, so callers test for 0 or above.
int vmQdJog::CommandOf(UINT controlId) {
    const JogButton* b = ButtonOf(controlId);
    return b ? b->command : -1;
}

// Writes directly rather than just storing a registry value. Anything but S_OK counts as failure
// and is traced, while a missing registry fails without a trace.
bool vmQdJog::WritePanel(RegistryIdType parameter, int value) {
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return false;
    const RegistryIdType address[5] = {qd::kControlPanel, parameter, 0, 0, 0};
    TqlVariant v(value);
    const HRESULT r = reg->WriteDirect(address, v, 1);
    if (r == S_OK) return true;
    tqlTraceDlg::PostMsg("[vmQdJog] write of %d to the control panel (%u) failed (0x%08x)", value,
                         static_cast<unsigned>(parameter), static_cast<unsigned>(r));
    return false;
}

const std::vector<qd::PageTab>& vmQdJog::Tabs() const {
    static const std::vector<qd::PageTab> tabs = {{4406, "Online"}};
    return tabs;
}

int vmQdJog::DisplayDialog(UINT instance) {
    if (GetUappNode() && qd::IsIndexerType(qd::RegistryType(*GetUappNode()))) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

int vmQdJog::_CleanUpNode() {
    // Ends a held jog before the base class cleans up, since stopping still writes through the
    // page's registry interface.
    m_hold->Release(PressAndHold::End::PageLeft);
    return vmQdPage::_CleanUpNode();
}

int vmQdJog::ChangeOnlineStatus(UINT online) {
    // Only the value 1 counts as online for jogging.
    m_hold->SetOnline(online == 1);
    return vmQdPage::ChangeOnlineStatus(online);
}

int vmQdJog::_FirstChangeMapping(UINT controlId) {
    const JogButton* b = ButtonOf(controlId);
    if (!b) return vmQdPage::_FirstChangeMapping(controlId);
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    void* data = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IControlData, &data)) && data) {
        static_cast<IControlData*>(data)->SetText(b->text);
        // QueryInterface added a reference, which is given back once the caption is set.
        static_cast<IControlData*>(data)->Release();
    }
    SetPublisherToCUApp(control, ATTR_cvxValue);
    return 1;
}

int vmQdJog::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    const JogButton* b = ButtonOf(controlId);
    if (!b) return 0;
    switch (attribute) {
    case ATTR_AtomicDataType: value = qd::kBooleanDataType; break;
    case ATTR_HelpString: value = b->tooltip; break;
    case ATTR_HelpId: value = static_cast<unsigned long>(qd::kControlHelpBase + controlId); break;
    // The buttons hold no state, so their value always reads 0.
    default: value = 0; break;
    }
    return 1;
}

// Refuses every write: jogging starts and stops through the mouse methods below.
int vmQdJog::SetAttribute(UINT, AttributeIdEnum, TqlVariant&) { return 0; }

int vmQdJog::LeftButtonDown(UINT controlId, DWORD) {
    const int command = CommandOf(controlId);
    if (command >= 0) m_hold->Press(command);
    return 1;
}

int vmQdJog::LeftButtonUp(UINT controlId, DWORD) {
    // The button reports a lost capture or focus as its release too.
    if (CommandOf(controlId) >= 0) m_hold->Release(PressAndHold::End::ButtonUp);
    return 1;
}
