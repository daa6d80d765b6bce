/*
 * Runs the torque mode page and the node that owns it. As controls are mapped, the page attaches
 * publishers, lamps and the Online tab to them; an edit is written through SetAttribute, which
 * then recomputes which controls are enabled and shown. The activate button works through m_hold,
 * which is pressed only online and released on button up, on the stop key and when the page is
 * left. ChangeOnlineStatus keeps the hold, the button, lamp polling and the Online tab in step
 * with the online state.
 */
#include "projmodel/motion/TorqueModePage.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/PressAndHold.h"
#include "projmodel/motion/MotionDevice.h"
#include "projmodel/motion/MotionLayout.h"
#include "projmodel/motion/MotionObjectIds.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/IControlData.h"
#include "viewkit/ILed.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace torque_page {
namespace mid = motion::ids;
// The lamps in the order of the calculation object's indicators 0 to 5.
constexpr UINT kLamps[] = {44836, 44832, 44833, 44834, 44835, 44831};
}  // namespace torque_page

using namespace torque_page;

// ---- node ----

UApp3TorqueMode::UApp3TorqueMode(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : MotionSettingsNode(uapp, view, resources, idTorqueMode, kCaption, 72, vmTorqueMode::kDialog, 0x08, false,
                         {50, 300},
                         {{mid::kTorqueMode, mid::kTorqueCommand, 0, 1},
                          {mid::kTorqueMode, mid::kVelocityLimitEnable, 0, 1},
                          {mid::kTorqueMode, mid::kVelocityLimit, 0, 1},
                          {mid::kTorqueMode, mid::kTorqueModeHysteresis, 0, 1}}) {
    SetViewManager(new vmTorqueMode(vmTorqueMode::kDialog, this, view, resources));
    _Initialize();
}

// ---- page ----

// The serial flag the activate button holds.
bool vmTorqueMode::ActivateFlag(int, RegistryIdType a[5]) {
    // Only the object and the parameter are filled in; the command is ignored and the other three
    // elements stay as the caller set them.
    a[0] = mid::kTorqueMode, a[1] = mid::kSerialActivate;
    return true;
}

vmTorqueMode::vmTorqueMode(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : MotionSettingsPage(dialogId, node, view, resources, kTab) {
    m_indicators.SetRegistry(_GetRegistryInterface());
    // Made in the constructor because the handlers below use m_hold without a null check.
    m_hold = motion::MakeFlagHold(*this, ActivateFlag,
                                  {"Torque mode", "Torque Mode",
                                   "The drive is disabled: it runs torque mode only while it is enabled."});
}

vmTorqueMode::~vmTorqueMode() {
    // The stop is queued first, while the page and its hold still exist; the registry goes last,
    // after the lamps are detached and polling is off.
    motion::QueueStopOnDelete(*this, *m_hold, ActivateFlag);
    ClearLamps();
    m_indicators.SetPollingEnable(FALSE);
    m_indicators.ReleaseRegistry();
}

UINT vmTorqueMode::OnlineDialog(int type) { return setup::IsOptionFamily(type) ? 4287 : 4280; }

int vmTorqueMode::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    switch (id) {
    case kAccelEnable: case kDecelEnable: case kVelocityLimitEnable: SetPublisherToCUApp(control, ATTR_cvxValue); return 1;
    case kTab:
        m_onlineTab = LoadOnlineTab(control, OnlineDialog(RegistryType()));
        {
            CUApp* uapp = GetpUApp();
            // A display setting of 1 counts as online whatever Online() says. Until the dialog is
            // loaded, this call updates only the hold and the button and leaves polling off. A
            // press still asks motion::IsOnline for itself.
            ChangeOnlineStatus(uapp && uapp->GetDisplayOnlineViews() == 1 ? 1 : Online());
        }
        return 1;
    case kActivate:
        // Ends a hold still running from before, so that it does not carry over to the newly
        // mapped button.
        m_hold->Release(PressAndHold::End::PageLeft);
        if (auto* data = QueryControl<IControlData>(control, IID_IControlData)) {
            data->SetText("Torque Mode Activate");
            data->Release();
        }
        SetPublisherToCUApp(control, ATTR_cvxValue);
        EnableControl(kActivate, motion::IsOnline(*this) ? TRUE : FALSE);
        return 1;
    default:
        // The position in kLamps chooses the setter: 44836 is at 0 and goes to SetpIndicator,
        // 44831 is at 5 and goes to SetpIndicator5 by the default case. An id that is not in the
        // table answers 0.
        for (size_t i = 0; i < std::size(kLamps); ++i) {
            if (kLamps[i] != id) continue;
            auto* led = QueryControl<ILed>(control, IID_ILed);
            if (!led) return 0;
            switch (i) {
            case 0: m_indicators.SetpIndicator(led); break;
            case 1: m_indicators.SetpIndicator1(led); break;
            case 2: m_indicators.SetpIndicator2(led); break;
            case 3: m_indicators.SetpIndicator3(led); break;
            case 4: m_indicators.SetpIndicator4(led); break;
            default: m_indicators.SetpIndicator5(led); break;
            }
            // Gives back the reference the query took; ClearLamps later takes the pointer out of
            // m_indicators.
            led->Release();
            return 1;
        }
        return 0;
    }
}

int vmTorqueMode::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    switch (id) {
    case kAccelEnable: case kDecelEnable: case kVelocityLimitEnable: value = _GetAttribute(id, attribute); return 1;
    case kActivate: return ReadFlag(mid::kTorqueMode, mid::kSerialActivate, attribute, value);
    default: return 0;
    }
}

int vmTorqueMode::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    // The activate button is refused here too, so its flag is not written as an ordinary edit but
    // goes through the hold.
    if (id != kAccelEnable && id != kDecelEnable && id != kVelocityLimitEnable) return 0;
    _SetAttribute(id, attribute, value);
    // Must follow the write, since it reads the three flags back through ValueOf.
    UpdateTorqueModeControls();
    return 1;
}

int vmTorqueMode::LeftButtonDown(UINT id, DWORD) {
    if (id == kActivate && motion::IsOnline(*this)) m_hold->Press(1);
    return 1;
}

int vmTorqueMode::LeftButtonUp(UINT id, DWORD) {
    // Unlike the press, the release does not ask for the online state, so a hold begun online also
    // ends if the connection has gone meanwhile.
    if (id == kActivate) m_hold->Release(PressAndHold::End::ButtonUp);
    return 1;
}

void vmTorqueMode::UpdateTorqueModeControls() {
    if (!m_bDialogLoaded) return;
    // The velocity limit governs the rest: with v = 0 both ramp flags and their values are
    // disabled even if a or d is set. With v = 1, a = 0, d = 1, control 42778 is enabled and 42767
    // is not.
    const bool v = ValueOf(kVelocityLimitEnable) != 0, a = ValueOf(kAccelEnable) != 0, d = ValueOf(kDecelEnable) != 0;
    const RegistryIdType hysteresis[5] = {mid::kTorqueMode, mid::kTorqueModeHysteresis, 0, 0, 0};
    // The hysteresis controls are shown only if the registry has the parameter; otherwise all
    // three are hidden.
    const bool h = DoesAddressExist(hysteresis) == 1;
    EnableControl(42788, v);
    EnableControl(42785, v && h);
    ShowAll({42787, 42785, 42786}, h);
    EnableAll({kAccelEnable, kDecelEnable}, v);
    EnableControl(42767, v && a);
    EnableControl(42778, v && d);
    EnableControl(kActivate, motion::IsOnline(*this) ? TRUE : FALSE);
    // Comes last because hidden rows take no place in the band, so a change in what is shown moves
    // the rows after it and the tab control.
    motion::ArrangeMainDialog(*this, kTab, m_rectView, 2);
}

int vmTorqueMode::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    if (dialogId == m_uiDialog) {
        // Set before the two calls below: without it the first returns at once and the second
        // turns polling off.
        m_bDialogLoaded = 1;
        UpdateTorqueModeControls();
        ChangeOnlineStatus(Online());
    }
    return 1;
}

int vmTorqueMode::ChangeOnlineStatus(UINT online) {
    // The hold and the button follow the online state even before the dialog is loaded; polling
    // needs both. A value other than 1 counts as offline.
    m_hold->SetOnline(online == 1);
    EnableControl(kActivate, online == 1 ? TRUE : FALSE);
    if (!m_bDialogLoaded) {
        m_polling = false;
        m_indicators.SetPollingEnable(FALSE);
        return 0;
    }
    m_polling = online == 1;
    m_indicators.SetPollingEnable(m_polling ? TRUE : FALSE);
    // Reads m_polling, so it has to come after the assignment above.
    ShowOnlineTab();
    return 1;
}

int vmTorqueMode::_CleanUpNode() {
    m_hold->Release(PressAndHold::End::PageLeft);
    m_polling = false;
    m_indicators.SetPollingEnable(FALSE);
    ClearLamps();
    // From here until the next DialogLoaded, UpdateTorqueModeControls does nothing and
    // ChangeOnlineStatus keeps polling off.
    m_bDialogLoaded = 0;
    return 1;
}

// The soft view deletes the lamps with the dialog.
void vmTorqueMode::ClearLamps() {
    // All six are set to null so that m_indicators keeps no pointer to a deleted lamp;
    // _FirstChangeMapping supplies new ones when the controls are mapped again.
    m_indicators.SetpIndicator(nullptr);
    m_indicators.SetpIndicator1(nullptr);
    m_indicators.SetpIndicator2(nullptr);
    m_indicators.SetpIndicator3(nullptr);
    m_indicators.SetpIndicator4(nullptr);
    m_indicators.SetpIndicator5(nullptr);
}

int vmTorqueMode::StopImmediateCommand() {
    m_hold->Release(PressAndHold::End::StopKey);
    return 1;
}
