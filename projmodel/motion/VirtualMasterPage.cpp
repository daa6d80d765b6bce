/*
 * Sets up the virtual master's settings node and runs its page, with jog and stop buttons that
 * hold a flag in the drive while pressed. Button events become calls to SetVirtualJogState and
 * SetVirtualStop, which drive two hold objects, m_jog and m_stop; those get their flag addresses
 * from JogFlag and StopFlag. ChangeOnlineStatus passes the online state to both holds, the buttons
 * and the polling of m_calc. Showing and laying out the settings waits until DialogLoaded has set
 * m_bDialogLoaded. Leaving the page or destroying it ends the holds and the polling.
 */
#include "projmodel/motion/VirtualMasterPage.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/PressAndHold.h"
#include "projmodel/motion/MotionDevice.h"
#include "projmodel/motion/MotionLayout.h"
#include "projmodel/motion/MotionObjectIds.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/setup/SetupPageKit.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/IControlData.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace vm_page {
namespace mid = motion::ids;
// Setting controls that are bound like Enable and Initiate; UpdateVirtualMasterControls shows and
// hides the same seven ids, so the two lists belong together.
constexpr UINT kRouted[] = {44823, 44824, 44826, 44827, 44829, 44857, 44858};

// Gives the parameter behind a button, or 0 for any other control; GetAttribute takes the 0 to
// mean "not a button".
RegistryIdType ButtonParameter(UINT id) {
    switch (id) {
    case vmVirtualMaster::kInitiate: return mid::kInitiate;
    case vmVirtualMaster::kMinus: return mid::kSerialMinus;
    case vmVirtualMaster::kPlus: return mid::kSerialPlus;
    case vmVirtualMaster::kStop: return mid::kSerialStop;
    default: return 0;
    }
}

// Null does double duty as "not a hold button". Initiate gets null too, so _FirstChangeMapping
// binds it with the settings and leaves its text alone.
const char* ButtonText(UINT id) {
    switch (id) {
    case vmVirtualMaster::kMinus: return "<";
    case vmVirtualMaster::kPlus: return ">";
    case vmVirtualMaster::kStop: return "Stop";
    default: return nullptr;
    }
}
}  // namespace vm_page

using namespace vm_page;

// ---- node ----

UApp3VirtualMaster::UApp3VirtualMaster(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : MotionSettingsNode(uapp, view, resources, idVirtualMaster, kCaption, 73, vmVirtualMaster::kDialog, 0x01, false,
                         {50, 300},
                         {{mid::kVirtualMaster, mid::kDist, 0, 1},
                          {mid::kVirtualMaster, mid::kVel, 0, 1},
                          {mid::kVirtualMaster, mid::kAccel, 0, 1},
                          {mid::kVirtualMaster, mid::kDecel, 0, 1},
                          {mid::kVirtualMaster, mid::kCharacteristicLength, 0, 1},
                          {mid::kVirtualMaster, mid::kCharacteristicDistance, 0, 1},
                          {mid::kVirtualMaster, mid::kFeedRateOverride, 0, 1},
                          {mid::kVirtualMaster, mid::kFeedRateDecelerationTime, 0, 1}}) {
    SetViewManager(new vmVirtualMaster(vmVirtualMaster::kDialog, this, view, resources));
    _Initialize();
}

// ---- page ----

// The serial flags the jog buttons and the stop button hold.
bool vmVirtualMaster::JogFlag(int command, RegistryIdType a[5]) {
    // A command that is no direction returns false and leaves the address untouched. For a
    // direction just the first two entries are written, so the caller must supply the rest as
    // zeros.
    if (command != kJogMinus && command != kJogPlus) return false;
    a[0] = mid::kVirtualMaster, a[1] = command == kJogMinus ? mid::kSerialMinus : mid::kSerialPlus;
    return true;
}

// There is a single stop flag, so the command number plays no part and the answer is always true.
bool vmVirtualMaster::StopFlag(int, RegistryIdType a[5]) {
    a[0] = mid::kVirtualMaster, a[1] = mid::kSerialStop;
    return true;
}

vmVirtualMaster::vmVirtualMaster(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : MotionSettingsPage(dialogId, node, view, resources, kTab) {
    m_calc.SetRegistry(_GetRegistryInterface());
    m_calc.Invoke();
    // The calculation starts out unpolled; ChangeOnlineStatus turns polling on once the page is
    // loaded, enabled and online.
    m_calc.SetPollingEnable(FALSE);
    m_jog = motion::MakeFlagHold(*this, JogFlag, {"The virtual master's jog", "Virtual Master", ""});
    // A stop flag left set holds the master still; it is cleared again as soon as the device takes it.
    m_stop = motion::MakeFlagHold(*this, StopFlag, {"The virtual master's stop", "Virtual Master", ""},
                                  [](const std::string&) {
        tqlTraceDlg::PostMsg("[vmVirtualMaster] the drive did not clear SerialStop yet");
    });
}

vmVirtualMaster::~vmVirtualMaster() {
    // Both holds are wound up first, while the registry is still attached to m_calc; polling then
    // stops before that registry is released.
    motion::QueueStopOnDelete(*this, *m_jog, JogFlag);
    motion::QueueStopOnDelete(*this, *m_stop, StopFlag);
    m_calc.SetPollingEnable(FALSE);
    m_calc.ReleaseRegistry();
}

UINT vmVirtualMaster::OnlineDialog(int type) { return setup::IsOptionFamily(type) ? 4286 : 4282; }

// Reads the registry at each call, so a write to Enable shows at once in the next layout or
// polling decision.
bool vmVirtualMaster::Enabled() const {
    return setup::ValueAt(_GetRegistryInterface(), {mid::kVirtualMaster, mid::kVirtualMasterEnable}) != 0;
}

// Moves the jog to the wanted state. A repeat of the current state does nothing, so a second
// button-down does not press twice. Going from minus straight to plus releases minus and then
// presses plus. Offline, the release still happens but no new press follows.
void vmVirtualMaster::SetVirtualJogState(int state) {
    // The command of the hold is consulted just when it is not idle; an idle hold counts as
    // stopped whatever command it had before.
    const int now = m_jog->GetState() == PressAndHold::State::Idle ? kStopped : m_jog->GetCommand();
    if (state == now) return;
    // Leaving a direction clears its flag first.
    if (now != kStopped) m_jog->Release(PressAndHold::End::ButtonUp);
    if ((state == kJogMinus || state == kJogPlus) && motion::IsOnline(*this)) m_jog->Press(state);
}

// Pressing needs the device online, but releasing does not, so a hold can be ended after the
// connection has gone. States other than 0 and 1 are ignored.
void vmVirtualMaster::SetVirtualStop(int state) {
    if (state == 1) {
        if (motion::IsOnline(*this)) m_stop->Press(1);
    } else if (state == 0) {
        m_stop->Release(PressAndHold::End::ButtonUp);
    }
}

int vmVirtualMaster::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (id == kTab) {
        m_onlineTab = LoadOnlineTab(control, OnlineDialog(RegistryType()));
        // The tab has just been loaded, so the online state is applied again to show it and to
        // settle the polling.
        ChangeOnlineStatus(Online());
        return 1;
    }
    if (const char* text = ButtonText(id)) {
        // Buttons bound anew (the dialog rebuilt) end whatever the old ones held.
        if (id == kStop) m_stop->Release(PressAndHold::End::PageLeft);
        else m_jog->Release(PressAndHold::End::PageLeft);
        if (auto* data = QueryControl<IControlData>(control, IID_IControlData)) {
            data->SetText(text);
            data->Release();
        }
        SetPublisherToCUApp(control, ATTR_cvxValue);
        EnableControl(id, motion::IsOnline(*this) ? TRUE : FALSE);
        return 1;
    }
    bool routed = id == kEnable || id == kInitiate;
    for (UINT r : kRouted) routed = routed || r == id;
    if (!routed) return 0;
    SetPublisherToCUApp(control, ATTR_cvxValue);
    return 1;
}

int vmVirtualMaster::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kEnable) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    const RegistryIdType parameter = ButtonParameter(id);
    if (!parameter) return 0;
    // Buttons read their flag from the registry, so what they show is the flag's value and not
    // whether the mouse is down.
    return ReadFlag(mid::kVirtualMaster, parameter, attribute, value);
}

int vmVirtualMaster::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kEnable) {
        _SetAttribute(id, attribute, value);
        // Enable decides both which settings are visible and whether the readings are polled, so
        // the layout and the online state are worked out again after the write.
        UpdateVirtualMasterControls();
        CUApp* uapp = GetpUApp();
        // Passes 1 when the application is set to display its online views; otherwise Online()
        // decides.
        ChangeOnlineStatus(uapp && uapp->GetDisplayOnlineViews() == 1 ? 1 : Online());
        return 1;
    }
    if (id == kInitiate) {
        if (motion::IsOnline(*this))
            motion::CommandOrSay(_GetRegistryInterface(), {mid::kVirtualMaster, mid::kInitiate}, 1,
                                 "The virtual master's initiate");
        // A click while offline is swallowed: nothing is sent, and the result is still 1.
        return 1;
    }
    if (id == kStop) {
        // The dialog's Stop is a plain button: its click is the press and
        // the release in one, the stop flag set and cleared again.
        SetVirtualStop(1);
        SetVirtualStop(0);
        return 1;
    }
    // Clicks on the two jog buttons end here with 0, because LeftButtonDown and LeftButtonUp do
    // their work.
    return 0;
}

int vmVirtualMaster::LeftButtonDown(UINT id, DWORD) {
    if (id == kMinus) SetVirtualJogState(kJogMinus);
    else if (id == kPlus) SetVirtualJogState(kJogPlus);
    else if (id == kStop) SetVirtualStop(1);
    return 1;
}

int vmVirtualMaster::LeftButtonUp(UINT id, DWORD) {
    // The buttons report a lost capture or focus as their release too.
    if (id == kMinus || id == kPlus) SetVirtualJogState(kStopped);
    else if (id == kStop) SetVirtualStop(0);
    return 1;
}

void vmVirtualMaster::UpdateVirtualMasterControls() {
    if (!m_bDialogLoaded) return;
    const bool e = Enabled();
    const RegistryIdType marker[5] = {mid::kVirtualMaster, mid::kMarkerCount, 0, 0, 0};
    // Whether the drive has a marker count decides if the group around 43020 takes part at all.
    const bool m = DoesAddressExist(marker) == 1;
    auto group = [this](std::initializer_list<UINT> ids, bool on) {
        ShowAll(ids, on);
        EnableAll(ids, on);
    };
    // A setting's units go and come with its value and title.
    auto groups = [&](bool on) {
        group({44824, 43007, 43005, 43006, 43038, 43036, 43037, 42988, 42986, 42987, 43004, 43002, 43003}, on);
        // The marker condition holds in the layout pass too, so a drive without it gets no empty
        // row.
        group({43020, 43018, 43019}, on && m);
        group({44823, 44827, 44826, 44829, 42994, 42992, 42993, 42991, 42989, 42990, 44857, 43015, 43013, 43014, 43012,
               43010, 43011, 44858},
              on);
    };
    // The rows are laid out with every setting the drive has in its place, so
    // that ticking Enable shows and hides the settings where they stand and
    // moves no row (nor the Enable box under the pointer).
    groups(true);
    // Until SetSize has stored an area the rectangle is empty, and arranging is skipped.
    if (m_rectView.right > m_rectView.left && m_rectView.bottom > m_rectView.top)
        motion::ArrangeMainDialog(*this, kTab, m_rectView, 2);
    // This second pass sets the real state: with Enable off, the settings just laid out are hidden
    // where they stand.
    groups(e);
}

// Handles just the main dialog once it is loaded and the area is not empty; other cases go to the
// settings page. The area is kept because later updates, such as a click on Enable, lay out again
// without being given one.
int vmVirtualMaster::SetSize(UINT dialogId, RECT& area) {
    if (dialogId != m_uiDialog || area.right == area.left || area.bottom == area.top || !m_bDialogLoaded)
        return MotionSettingsPage::SetSize(dialogId, area);
    m_rectView = area;
    UpdateVirtualMasterControls();
    return 1;
}

int vmVirtualMaster::DialogLoaded(UINT dialogId) {
    // Calls the base view manager directly, passing over any version in MotionSettingsPage.
    BaseViewManager::DialogLoaded(dialogId);
    if (dialogId == m_uiDialog) {
        // The flag must be set before the update, which returns at once without it.
        m_bDialogLoaded = 1;
        UpdateVirtualMasterControls();
    }
    return 1;
}

// Holds and buttons take the new state even before the dialog is loaded; in that case polling is
// forced off and the result is 0. The result is also 0 when the tab control is not there to be
// shown.
int vmVirtualMaster::ChangeOnlineStatus(UINT online) {
    m_jog->SetOnline(online == 1);
    m_stop->SetOnline(online == 1);
    EnableAll({kInitiate, kMinus, kPlus, kStop}, online == 1);
    const bool e = Enabled();
    if (!m_bDialogLoaded) {
        m_polling = false;
        m_calc.SetPollingEnable(FALSE);
        return 0;
    }
    // Polling needs Enable as well as the connection: online with Enable off, the buttons work but
    // nothing is polled.
    m_polling = e && online == 1;
    m_calc.SetPollingEnable(m_polling ? TRUE : FALSE);
    if (!GetControl(kTab)) return 0;
    ShowOnlineTab();
    return 1;
}

int vmVirtualMaster::_CleanUpNode() {
    m_jog->Release(PressAndHold::End::PageLeft);
    m_stop->Release(PressAndHold::End::PageLeft);
    m_polling = false;
    m_calc.SetPollingEnable(FALSE);
    // With the flag cleared, layout and polling stay off until DialogLoaded runs again.
    m_bDialogLoaded = 0;
    return 1;
}

// Ends the jog and leaves m_stop alone, so a stop that is being held stays in force.
int vmVirtualMaster::StopImmediateCommand() {
    m_jog->Release(PressAndHold::End::StopKey);
    return 1;
}
