/*
 * Drives an option slot's page from the slot type held in the registry. ChooseModule turns that
 * type and the registry revision into a dialog, a caption and a kind of support object, and
 * _UpdateSlotModule builds these into the tab. Events on controls the page does not know go on to
 * the support object. An edit of a module type runs through ChangeModuleType, which lets go of the
 * old module page before the registry swaps the slot's subtree, then builds the page again.
 * m_nCurrentModuleType holds the type last built, so an unforced update with the same type keeps
 * the page as it is.
 */
#include "projmodel/hardware/vmXol4Slot.h"

#include "corelib/IRegistry.h"
#include "appframe/PrintJob.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/hardware/SlotSupportClass.h"
#include "projmodel/hardware/SlotSupportFactory.h"
#include "projmodel/hardware/UApp3Slot.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/IControlData.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"

#include <cstdio>

namespace {
constexpr UINT kEncoderTypeControl = 42239;
constexpr int kMenuMapNodeType = 29;  // the option module's menu Modbus map
}  // namespace

// A module that needs a newer revision keeps its caption but gets the empty dialog and no support
// object: type 12 at revision 30 gives kEmptyDialog, at revision 31 dialog 4274 with XIO32. A null
// caption, not a dialog of 0, marks a type without a page, since type 4 also has dialog 0 and
// takes its dialog from its support object.
vmXol4SlotBase::ModuleChoice vmXol4SlotBase::ChooseModule(int moduleType, int revision) {
    switch (moduleType) {
    case 1: return {kEmptyDialog, "empty", Support::None};
    case 3: return {4154, "Xol-I/O Plus", Support::XIO};
    case 4: return {0, "Xol-Universal Encoder Plus", Support::Encoder};  // the support object's dialog
    case 5: return {4191, "Xol-Resolver", Support::Encoder};
    case 6: return revision >= 27 ? ModuleChoice{4192, "Xol-DeviceNet", Support::Comms}
                                  : ModuleChoice{kEmptyDialog, "Xol-DeviceNet", Support::None};
    case 7: return revision >= 27 ? ModuleChoice{4193, "Xol-Profibus", Support::Comms}
                                  : ModuleChoice{kEmptyDialog, "Xol-Profibus", Support::None};
    case 9: return revision >= 26 ? ModuleChoice{4224, "Xol-Ethernet", Support::Ethernet}
                                  : ModuleChoice{kEmptyDialog, "Xol-Ethernet", Support::None};
    case 11: return revision >= 26 ? ModuleChoice{4225, "Xol-I/O 120V", Support::XIO}
                                   : ModuleChoice{kEmptyDialog, "Xol-I/O 120V", Support::None};
    case 12: return revision >= 31 ? ModuleChoice{4274, "Xol-I/O 32", Support::XIO32}
                                   : ModuleChoice{kEmptyDialog, "Xol-I/O 32", Support::None};
    default: return {0, nullptr, Support::None};  // 2, 8, 10 and unknown types: no module page
    }
}

// The 0 for a foreign control lets callers use the result as a plain test; control 41202 gives
// slot 2.
int vmXol4SlotBase::SlotOfControl(UINT controlId) {
    for (int n = 0; n < 3; ++n)
        if (kSlotTypeControls[n] == controlId) return n + 1;
    return 0;
}

// The delayed reload passes force 1, because the slot's type is usually unchanged by then and an
// unforced update would keep the old page.
vmXol4SlotBase::vmXol4SlotBase(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources), m_reload([this] { _UpdateSlotModule(1); }) {}

// The pending reload is cancelled with the timer (a member), before the
// support object goes.
vmXol4SlotBase::~vmXol4SlotBase() {
    m_reload.Cancel();
    m_pSupport.reset();
}

vmXol4Slot1::~vmXol4Slot1() = default;
vmXol4Slot2::~vmXol4Slot2() = default;
vmXol4Slot3::~vmXol4Slot3() = default;

// A missing registry or a failed read answers false for whatever type is asked, so false does not
// prove that the slot holds another module.
bool vmXol4SlotBase::SlotTypeIs(int type) const {
    IRegistry* reg = _GetRegistryInterface();
    EnumXol4SlotType t{};
    return reg && SUCCEEDED(reg->GetXol4SlotType(GetSlotNumber(), t)) && static_cast<int>(t) == type;
}

void vmXol4SlotBase::GetSlotModuleType(TqlVariant& value) {
    const int n = GetSlotNumber();
    value = n >= 1 && n <= 3 ? _GetAttribute(kSlotTypeControls[n - 1], ATTR_cvxValue) : TqlVariant();
}

// Returns 1 when the control is dealt with here or by the support object, and 0 when nobody takes
// it. Without a support object the module page's controls are not mapped.
int vmXol4SlotBase::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (SlotOfControl(id)) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    switch (id) {
    case kEmptyNote: return 1;  // a plain note
    case kTab:
        // Type 1 is taken as already shown, so an empty slot loads nothing here, while a stored
        // type 3 differs from 1 and gets its page built.
        m_nCurrentModuleType = 1;
        _UpdateSlotModule(0);
        return 1;
    case kSelector: {
        auto* data = QueryControl<IControlData>(control, IID_IControlData);
        if (!data) return 0;
        // Each string carries its slot number, the same number that GetAttribute reports and
        // SetAttribute expects for the selector.
        for (WORD n = 1; n <= 3; ++n) {
            char text[16];
            std::snprintf(text, sizeof text, "Slot %d", n);
            data->AddString(text, n);
        }
        data->Release();
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    default: return m_pSupport ? m_pSupport->MapModuleControl(id) : 0;
    }
}

int vmXol4SlotBase::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (SlotOfControl(id)) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    if (id == kSelector) {
        if (attribute == ATTR_HelpString) value = TqlVariant("Go to a different slot");
        else if (attribute == ATTR_cvxValue) value = TqlVariant(static_cast<long>(GetSlotNumber()));
        else value = TqlVariant(0L);
        return 1;
    }
    return m_pSupport ? m_pSupport->GetAttribute(id, attribute, value) : 0;
}

int vmXol4SlotBase::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (SlotOfControl(id)) return ChangeModuleType(id, attribute, value);
    if (id == kSelector) {
        const long n = setup::ToLong(value);
        CUApp* uapp = GetpUApp();
        // The range check keeps the computed node id among the three slots: 2 gives idSlot1 + 1.
        // The choice counts as handled even when no node is found.
        if (n >= 1 && n <= 3 && uapp && uapp->GetUappRoot())
            if (UAppNodeBase* node =
                    uapp->GetUappRoot()->FindNode(static_cast<UAppNodeBase::enumTypeID>(UAppNodeBase::idSlot1 + n - 1)))
                uapp->RequestNodePage(node);
        return 1;
    }
    return m_pSupport ? m_pSupport->SetAttribute(id, attribute, value) : 0;
}

// Stores the new type, swaps the slot's subtree, reloads the project's nodes from the registry and
// then updates the module page. The order matters, as each step works on what the one before it
// left. The control may belong to another slot than the page's own.
int vmXol4SlotBase::ChangeModuleType(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    setup::WaitCursor wait;
    const int n = SlotOfControl(id);
    if (!_SetAttribute(id, attribute, value)) return 0;
    // Only a new value is a new module; the other attributes of the
    // parameter change nothing of the slot.
    if (attribute != ATTR_cvxValue) return 1;
    IRegistry* reg = _GetRegistryInterface();
    // This slot's module page watches and binds nodes of the slot's subtree,
    // which the swap replaces: it lets go of them first and is built again
    // for the new module afterwards.
    const bool own = n == GetSlotNumber();
    if (own) ReleaseModulePage();
    if (reg) {
        // The swap is told only the slot number, so the new type has to be stored first.
        reg->SetXol4SlotType(n, static_cast<EnumXol4SlotType>(setup::ToLong(value)));
        reg->SwapXol4SlotType(n);
    }
    CUApp* uapp = GetpUApp();
    // The tree shows the new module by the changed slot's node and by this
    // page's own (they differ when another slot's type is changed here).
    if (auto* own = dynamic_cast<UApp3SlotBase*>(m_pNode)) own->RefreshSlotNode();
    if (uapp && uapp->GetUappRoot())
        if (auto* changed = dynamic_cast<UApp3SlotBase*>(
                uapp->GetUappRoot()->FindNode(static_cast<UAppNodeBase::enumTypeID>(UAppNodeBase::idSlot1 + n - 1)));
            changed && changed != m_pNode)
            changed->RefreshSlotNode();
    _LockEncoderTypeControl();
    m_bModuleTypeChanged = true;
    if (uapp) {
        int ok = 1;
        std::string messages;
        uapp->LoadFromRegistry(ok, messages, 1);
    }
    // The own page was released above and must be forced, or choosing the same type again would
    // leave the tab empty. For another slot's change this page's type is the same, so its module
    // page stays.
    _UpdateSlotModule(own ? 1 : 0);
    // _UpdateSlotModule can return before its own reset of the flag; left set, it would make a
    // later plain showing of the page send the menu map.
    m_bModuleTypeChanged = false;
    RefreshControl(id);
    return 1;
}

// Cancels a waiting reload first so that it cannot fire for the page being dropped. The support
// object gets PreDelete while the dialog's controls still exist, and the dialog is unloaded last.
// m_nCurrentModuleType keeps the old type, so the next update must be forced.
void vmXol4SlotBase::ReleaseModulePage() {
    m_reload.Cancel();
    if (m_pSupport) {
        m_pSupport->PreDelete();
        m_pSupport.reset();
    }
    if (auto* tab = QueryControl<ITab>(GetControl(kTab), IID_ITab)) {
        tab->UnloadDialog(0);
        tab->Release();
    }
}

int vmXol4SlotBase::_UpdateSlotModule(int force) {
    IViewkit* tabControl = GetControl(kTab);
    if (!tabControl) return 0;  // a slot page's dialog without its tab: nothing to host
    tabControl->GetWindowRect(&m_tabRect);
    auto* tab = QueryControl<ITab>(tabControl, IID_ITab);
    if (!tab) return 0;
    EnumXol4SlotType stored{};
    IRegistry* reg = _GetRegistryInterface();
    // An unreadable slot type becomes 0, for which ChooseModule has no page.
    const int t = reg && SUCCEEDED(reg->GetXol4SlotType(GetSlotNumber(), stored)) ? static_cast<int>(stored) : 0;
    if (t != m_nCurrentModuleType || force == 1) {
        if (m_pSupport) {
            m_pSupport->PreDelete();
            m_pSupport.reset();
        }
        tab->UnloadDialog(0);
        const ModuleChoice choice = ChooseModule(t, GetRegistryRev());
        if (!choice.caption) {
            // No module page: the tab stays empty, and the type is kept so
            // that any later module, the empty slot too, gets its page.
            m_nCurrentModuleType = t;
            tab->Release();
            return 0;
        }
        // The support object comes before the dialog, because type 4 asks it for the dialog id and
        // _FirstChangeMapping passes the module's controls to it.
        m_pSupport = MakeSlotSupport(choice.support, this);
        const UINT dialog = choice.dialog ? choice.dialog
                                          : (m_pSupport ? m_pSupport->GetModuleDialogId() : kEmptyDialog);
        m_nCurrentModuleType = t;
        if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
        tab->LoadDialog(dialog, choice.caption, static_cast<UINT>(t));
    }
    // The encoder page is refreshed even when it was not rebuilt.
    if (m_nCurrentModuleType == 4 && m_pSupport) m_pSupport->UpdateControls();
    tab->Release();
    CUApp* uapp = GetpUApp();
    // The menu map's reservations follow the slots' modules: it is sent again
    // after the user changed a module here, not when the page is only shown.
    if (m_bModuleTypeChanged && uapp && uapp->GetUappRoot())
        if (UAppNodeBase* map = uapp->GetUappRoot()->FindNode(static_cast<UAppNodeBase::enumTypeID>(kMenuMapNodeType))) {
            int ok = 1;
            std::string messages;
            map->SendToRegistry(ok, messages, 1);
        }
    m_bModuleTypeChanged = false;
    // A support object made above does not know the online state yet, so it is handed over at the
    // end.
    ChangeOnlineStatus(uapp ? uapp->GetOnlineStatus() : 0);
    return 1;
}

// Clearing the flag makes SetSize refuse work until a dialog is loaded again. The support object
// is cleaned up but stays owned.
int vmXol4SlotBase::_CleanUpNode() {
    m_bDialogLoaded = 0;
    if (m_pSupport) m_pSupport->CleanUpModule();
    return 1;
}

int vmXol4SlotBase::SetSize(UINT dialogId, RECT& area) {
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) {
        IViewkit* tabControl = GetControl(kTab);
        if (!tabControl) return 0;
        // The tab's left and top are read afresh; only its right and bottom follow the view, 5
        // short of the edge. With left 10 and a view ending at 600, the width becomes 585.
        tabControl->GetWindowRect(&m_tabRect);
        m_tabRect.right = area.right - 5;
        m_tabRect.bottom = area.bottom - 5;
        tabControl->SetSize(m_tabRect.right - m_tabRect.left, m_tabRect.bottom - m_tabRect.top);
        return 1;
    }
    if (m_pSupport) m_pSupport->SetSize(dialogId, area);
    return 1;
}

int vmXol4SlotBase::ChangeOnlineStatus(UINT online) {
    if (m_pSupport) m_pSupport->SetOnline(online != 0 ? TRUE : FALSE);
    return 1;
}

int vmXol4SlotBase::TreeChanged(UINT id, DWORD item) {
    if (m_pSupport) m_pSupport->TreeChanged(id, item);
    return 1;
}

int vmXol4SlotBase::LeftClick(UINT id, DWORD item) {
    if (m_pSupport) m_pSupport->LeftClick(id, item);
    return 1;
}

void vmXol4SlotBase::Print(PrintJob* job) {
    if (!job) return;
    job->AddLineAtCP(nullptr, -1, nullptr);
    if (m_pSupport) m_pSupport->Print(job);
}

void vmXol4SlotBase::_ScheduleSlotReload() { m_reload.Start(kReloadDelayMs); }

void vmXol4SlotBase::SlotReloadTimerProc(UINT id) { setup::PageTimer::Fire(id); }

// Other module types leave the control as it stands.
void vmXol4SlotBase::_LockEncoderTypeControl() {
    if (IsUniversalEncoderSlot()) EnableControl(kEncoderTypeControl, FALSE);
}
