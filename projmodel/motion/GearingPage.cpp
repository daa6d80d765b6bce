/*
 * Shows the gearing settings and runs the gear for as long as the activate button is held. Mouse
 * events go to m_hold, whose callbacks write the flag that ActivateFlag names. Sub-dialogs report
 * in one by one and are gathered in m_mask; until it is complete, ChangeOnlineStatus sees only to
 * the hold and the button and leaves the tab and the wiring lists alone. _UpdateControls derives
 * the enabled controls from the check boxes and must run after each change to them.
 */
#include "projmodel/motion/GearingPage.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/PressAndHold.h"
#include "projmodel/motion/MotionDevice.h"
#include "projmodel/motion/MotionLayout.h"
#include "projmodel/motion/MotionObjectIds.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "viewkit/IControlData.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace gear_page {
namespace mid = motion::ids;
constexpr UINT kScaleNumerator[] = {41130, 41131}, kScaleDenominator[] = {41127, 41128}, kRatio[] = {41121, 41122};
// Has to hold every value OnlineDialog can return, because DialogLoaded recognises the Online
// dialog by this list.
constexpr UINT kOnlineDialogs[] = {4115, 4141, 4170};
}  // namespace gear_page

using namespace gear_page;

// ---- node ----

UApp3Gear::UApp3Gear(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : MotionSettingsNode(uapp, view, resources, idGear, kCaption, 43, kDialog, 0x01, true, {50, 75, 100, 300},
                         {{mid::kGear, mid::kGearRatioInData, 1, 3},
                          {mid::kGear, mid::kDirection, 1, 3},
                          {mid::kGear, mid::kAccelEnable, 1, 3},
                          {mid::kGear, mid::kAccel, 2, 3},
                          {mid::kGear, mid::kDecelEnable, 1, 3},
                          {mid::kGear, mid::kDecel, 2, 3}}) {
    // kDialog is only the starting value; DisplayDialog picks the dialog that fits the revision.
    SetViewManager(new vmGear(kDialog, this, view, resources));
    _Initialize();
}

// ---- page ----

// The serial flag the activate button holds.
bool vmGear::ActivateFlag(int, RegistryIdType a[5]) {
    // Fills two of the five ids and leaves the rest, so the caller must pass a zeroed array. The
    // command number is ignored, as the page has a single flag.
    a[0] = mid::kGear, a[1] = mid::kSerialActivate;
    return true;
}

vmGear::vmGear(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : SetupPage(dialogId, node, view, resources), m_assignments(*this, kWiringGroup, "Torque", "Assigned To") {
    // The callbacks keep a reference to this page, so the hold must not outlive it; as a member it
    // does not.
    m_hold = motion::MakeFlagHold(*this, ActivateFlag,
                                  {"Gearing", "Gear", "The drive is disabled: it gears only while it is enabled."});
}

// Runs in the destructor's body, while m_hold and the page's registry access still exist.
vmGear::~vmGear() { motion::QueueStopOnDelete(*this, *m_hold, ActivateFlag); }

// Revisions up to 16 give 4114, 17 to 32 give 4142, and from 33 on 4285, the dialog with the scale
// controls.
UINT vmGear::DialogFor(int rev) { return rev > 32 ? 4285 : rev <= 16 ? 4114 : 4142; }

UINT vmGear::OnlineDialog(int type, int rev) {
    if (setup::IsOptionFamily(type)) return 4170;
    return rev < 17 ? 4115 : 4141;
}

int vmGear::DisplayDialog(UINT instance) {
    // Set before the base class displays anything, because DialogLoaded and SetSize compare
    // against m_uiDialog to recognise the main dialog.
    m_uiDialog = DialogFor(ModuleRev());
    return BaseViewManager::DisplayDialog(instance);
}

int vmGear::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    switch (id) {
    case kAccelEnable: case kDecelEnable: case kUseScale: case 44826: case 44827: case 44828:
        // The check boxes among these decide what else is enabled, so the state is worked out
        // again once the value is bound.
        SetPublisherToCUApp(control, ATTR_cvxValue);
        _UpdateControls();
        return 1;
    case kTab:
        m_onlineTab = LoadOnlineTab(control, OnlineDialog(RegistryType(), ModuleRev()),
                                    ShowsAssignments() ? m_assignments.TabDialog() : 0, 1);
        // Without an Online tab no dialog would ever report bit 8, and the mask would stay
        // incomplete; it is marked here instead.
        if (!m_onlineTab) m_mask.Mark(8);
        ChangeOnlineStatus(Online());
        return 1;
    case kActivate:
        // A button bound anew (the dialog rebuilt) ends whatever the old one held.
        m_hold->Release(PressAndHold::End::PageLeft);
        if (auto* data = QueryControl<IControlData>(control, IID_IControlData)) {
            data->SetText("Gear Activate");
            data->Release();
        }
        SetPublisherToCUApp(control, ATTR_cvxValue);
        EnableControl(kActivate, motion::IsOnline(*this) ? TRUE : FALSE);
        return 1;
    default: {
        // A negative result means the wiring lists do not own the control; it then keeps its
        // default mapping.
        const int claimed = m_assignments.Claim(id);
        if (claimed >= 0) return claimed;
        _UpdateControls();
        return 0;
    }
    }
}

int vmGear::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    switch (id) {
    case kAccelEnable: case kDecelEnable: case kUseScale: value = _GetAttribute(id, attribute); return 1;
    // The button answers for itself here; only its help id comes from the registry, and that falls
    // back to 0 when there is no registry or the read fails.
    case kActivate:
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(7L); break;
        case ATTR_HelpString: value = TqlVariant("Initiate Gear"); break;
        case ATTR_HelpId: {
            const RegistryIdType a[5] = {mid::kGear, mid::kSerialActivate, 0, 0, 0};
            IRegistry* reg = _GetRegistryInterface();
            if (!reg || FAILED(reg->GetAttribute(a, ATTR_HelpId, value))) value = TqlVariant(0L);
            break;
        }
        default: value = TqlVariant(0L); break;
        }
        return 1;
    default: return 0;
    }
}

int vmGear::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    // Only the three check boxes are handled here. Their new value is stored first, since
    // _UpdateControls reads it back.
    if (id != kAccelEnable && id != kDecelEnable && id != kUseScale) return 0;
    _SetAttribute(id, attribute, value);
    _UpdateControls();
    return 1;
}

int vmGear::LeftButtonDown(UINT id, DWORD) {
    // A press counts only while online, whereas the release below is passed on whatever the line's
    // state, so a hold can still end after the line has gone.
    if (id == kActivate && motion::IsOnline(*this)) m_hold->Press(1);
    return 1;
}

int vmGear::LeftButtonUp(UINT id, DWORD) {
    // The button reports a lost capture or focus as its release too.
    if (id == kActivate || id == kActivateAlt) m_hold->Release(PressAndHold::End::ButtonUp);
    return 1;
}

int vmGear::_UpdateControls() {
    const bool accel = ValueOf(kAccelEnable) != 0, decel = ValueOf(kDecelEnable) != 0;
    EnableAll({41086, 41087}, accel);
    EnableAll({41099, 41100}, decel);
    // The same limit as in DialogFor: the older dialogs have no choice between scale and ratio.
    if (ModuleRev() > 32) {
        const bool scale = ValueOf(kUseScale) != 0;
        EnableAll({kScaleNumerator[0], kScaleNumerator[1], 44827, 44826, kScaleDenominator[0], kScaleDenominator[1]},
                  scale);
        // Scale and ratio exclude each other, so exactly one of the two groups is enabled.
        EnableAll({44828, kRatio[0], kRatio[1]}, !scale);
    }
    EnableControl(kActivate, motion::IsOnline(*this) ? TRUE : FALSE);
    if (m_bDialogLoaded) motion::ArrangeMainDialog(*this, kTab, m_rectView, 2);
    return 1;
}

int vmGear::DialogLoaded(UINT dialogId) {
    // Bits 1, 2 and 4 stand for the wiring dialogs and 8 for the Online dialog. With no
    // Assignments tab 7 is marked at once, and the Online dialog then makes 7 + 8 = 15, the full
    // mask 0xF.
    if (!ShowsAssignments()) m_mask.Mark(7);
    for (UINT online : kOnlineDialogs)
        if (dialogId == online) m_mask.Mark(8);
    m_mask.Mark(m_assignments.LoadedBits(dialogId));
    if (dialogId == m_uiDialog) {
        m_assignments.Connect();
        m_bDialogLoaded = 1;
    }
    // Makes up for the earlier status calls that stopped at the incomplete mask.
    if (m_mask.Complete()) ChangeOnlineStatus(Online());
    BaseViewManager::DialogLoaded(dialogId);
    return 1;
}

int vmGear::ChangeOnlineStatus(UINT online) {
    // Whatever the sub-dialogs, a line gone ends the hold and the button goes grey.
    m_hold->SetOnline(online == 1);
    EnableControl(kActivate, online == 1 ? TRUE : FALSE);
    if (!m_mask.Complete()) return 0;
    m_assignments.SetOnline(static_cast<int>(online));
    if (auto* tab = m_onlineTab ? QueryControl<ITab>(GetControl(kTab), IID_ITab) : nullptr) {
        // Logical page 0 is the Online page; it is enabled and shown only while online.
        tab->EnableLogicalPage(0, online == 1 ? TRUE : FALSE);
        tab->ShowLogicalPage(0, online == 1 ? TRUE : FALSE);
        tab->Release();
    }
    return 1;
}

int vmGear::SetSize(UINT dialogId, RECT& area) {
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) {
        // Kept so that _UpdateControls can arrange the dialog again without a new size event.
        m_rectView = area;
        motion::ArrangeMainDialog(*this, kTab, area, 2);
        return 1;
    }
    m_assignments.Size(dialogId, area);
    return 1;
}

void vmGear::RefreshView() { m_assignments.Refresh(); }

int vmGear::_CleanUpNode() {
    // The hold ends before anything is taken down. Clearing the mask afterwards makes a rebuilt
    // page wait for its dialogs again.
    m_hold->Release(PressAndHold::End::PageLeft);
    m_mask.Clear();
    m_assignments.CleanUp();
    m_bDialogLoaded = 0;
    return 1;
}

int vmGear::StopImmediateCommand() {
    m_hold->Release(PressAndHold::End::StopKey);
    return 1;
}
