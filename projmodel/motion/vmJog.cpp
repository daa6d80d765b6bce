#include "projmodel/motion/vmJog.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/motion/MotionIds.h"
#include "projmodel/motion/UApp3Jogs.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "viewkit/IControlData.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"

namespace {

motion::MotionInstancePage::Layout JogLayout() {
    motion::MotionInstancePage::Layout l;
    l.kind = &UApp3Jogs::kKind;
    l.nameControl = vmJog::kName;
    l.selectorControl = vmJog::kSelector;
    l.selectorTooltip = "Select Jog Instance";
    l.selectorCreates = false;
    l.tabs = {{vmJog::kOnline, vmJog::kOnlineOption, "Online", 0x2}, {vmJog::kCalculations, 0, "Calculations", 0x4}};
    l.completeMask = vmJog::kCompleteMask;
    l.persistence = "Jog";
    l.sourceOnly = true;
    l.destinationBit = 0;
    l.sourceBit = 0x1;
    l.assignmentsBit = 0;
    return l;
}

int StateOf(UINT control) {
    return control == vmJog::kMinus ? vmJog::kJogMinus : control == vmJog::kPlus ? vmJog::kJogPlus : -1;
}

}  // namespace

vmJog::vmJog(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : MotionInstancePage(dialog, node, view, resources, JogLayout()) {
    PressAndHold::Device device;
    device.start = [this](int state) {
        bool sent = false;
        std::string error;
        if (WriteSerial(state, 1, &sent, &error)) return PressAndHold::Start::Done;
        if (!sent) return PressAndHold::Start::NotSent;
        // The user is told why the motor does not move; posted, as the
        // button's own handler runs.
        std::string text = motion::CommandNotDone("The jog", error);
        if (CUApp* uapp = GetpUApp(); uapp && !uapp->IsDriveEnabled())
            text += "\n\nThe drive is disabled: it jogs only while it is enabled.";
        plat::MessageBoxRequest box;
        box.text = text;
        box.caption = "Jog";
        box.type = MB_OK | MB_ICONEXCLAMATION;
        plat::PostMessageBox(box);
        return PressAndHold::Start::Failed;
    };
    device.stop = [this] { return WriteSerial(m_hold->GetCommand(), 0); };
    m_hold = std::make_unique<PressAndHold>(std::move(device));
}

vmJog::~vmJog() = default;

bool vmJog::WriteSerial(int state, long value, bool* sent, std::string* error) {
    const RegistryIdType parameter = state == kJogMinus ? kSerialMinus : kSerialPlus;
    RegistryIdType at[5] = {};
    IRegistry* reg = _GetRegistryInterface();
    if (!Address(parameter, at)) return false;
    // Offline nothing reaches the device; online a refused write may have.
    if (sent) *sent = reg && reg->IsOnline() == S_OK;
    return motion::WriteCommand(reg, at, value, error);
}

// Runs on the GUI thread only, and is entered again from inside a device
// write (the write runs the event loop while it waits): PressAndHold keeps an
// end that arrives while the start is written, and refuses a second start
// until the first is answered. No lock is held across the write.
void vmJog::SetJogState(int state) {
    const int now = m_hold->GetState() == PressAndHold::State::Idle ? kStopped : m_hold->GetCommand();
    // The same button again while its jog runs or is being started: nothing.
    const PressAndHold::State held = m_hold->GetState();
    if (state == now && (held == PressAndHold::State::Running || held == PressAndHold::State::Starting)) return;
    if (m_hold->GetState() != PressAndHold::State::Idle) m_hold->Release(PressAndHold::End::ButtonUp);
    if (state == kJogMinus || state == kJogPlus) m_hold->Press(state);
}

int vmJog::GetJogState() const {
    return m_hold->GetState() == PressAndHold::State::Running ? m_hold->GetCommand() : kStopped;
}

int vmJog::LeftButtonDown(UINT id, DWORD) {
    const int state = StateOf(id);
    if (state >= 0) SetJogState(state);
    return 1;
}

int vmJog::LeftButtonUp(UINT id, DWORD) {
    // The buttons report a lost mouse capture as their release too.
    if (StateOf(id) >= 0) SetJogState(kStopped);
    return 1;
}

int vmJog::ChangeOnlineStatus(UINT online) {
    // Going offline ends a jog even before the page is complete.
    m_hold->SetOnline(online == 1);
    return MotionInstancePage::ChangeOnlineStatus(online);
}

void vmJog::ApplyOnline(UINT online) {
    EnableAll({kMinus, kPlus}, online == 1);
}

int vmJog::_FirstChangeMapping(UINT id) {
    // A page bound again starts stopped: a running jog is stopped, not forgotten.
    m_hold->Release(PressAndHold::End::PageLeft);
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (id == kMinus || id == kPlus) {
        if (auto* data = QueryControl<IControlData>(control, IID_IControlData)) {
            data->SetText(id == kMinus ? "<" : ">");
            data->Release();
        }
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    const int claimed = MotionInstancePage::_FirstChangeMapping(id);
    if (id == kTab) {
        // The Online tab stays hidden until the project is online.
        EnableTab(0, Online() == 1);
        ShowTab(0, Online() == 1);
    }
    return claimed;
}

int vmJog::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kMinus || id == kPlus) {
        ServeCommandButton(id == kMinus ? kSerialMinus : kSerialPlus,
                           id == kMinus ? "Initiate jog minus" : "Initiate jog plus", attribute, value);
        return 1;
    }
    const int shared = ServeShared(id, attribute, value);
    return shared < 0 ? 0 : shared;
}

int vmJog::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    // The buttons act on mouse down and up, not on their value.
    if (id == kMinus || id == kPlus) return 1;
    const int shared = WriteShared(id, attribute, value);
    if (shared > 0 && id == kName && m_pNode) m_pNode->SetModified();
    return shared < 0 ? 0 : shared;
}

int vmJog::_CleanUpNode() {
    m_hold->Release(PressAndHold::End::PageLeft);
    return MotionInstancePage::_CleanUpNode();
}

int vmJog::StopImmediateCommand() {
    m_hold->Release(PressAndHold::End::StopKey);
    return 1;
}
