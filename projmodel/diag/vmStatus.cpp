/*
 * Runs a tabbed status page whose dialog templates depend on the registry type, the module
 * revision and the drive type, and keeps its live values polled while the online status is 1.
 * Loading the dialog, mapping the tab and later status changes all meet in ChangeOnlineStatus,
 * which connects the graph, enables the controls and starts or ends the polling. LiveControls
 * supplies the same control ids to the enabling and the polling. GetAttribute and SetAttribute
 * answer for the three controls that the mapping binds to the application's publisher.
 */
#include "projmodel/diag/vmStatus.h"

#include "corelib/IDataPublisher.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/PollSubscriber.h"
#include "projmodel/calcOnlineKor3.h"
#include "projmodel/diag/VariantNumber.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"
#include "viewkit/editors/IGraph.h"

namespace {

constexpr RegistryIdType kFpgaRevision[5] = {0x5022, 0x242F, 0, 0, 0};
constexpr RegistryIdType kDriveInterfaceRevision[5] = {0x5022, 0x2144, 0, 0, 0};
constexpr RegistryIdType kModuleInterfaceRevision[5] = {0x5022, 0x2145, 0, 0, 0};

// The firmware revision controls: the drive's and the module's.
constexpr UINT kDriveFirmwareRevision = 41932;
constexpr UINT kModuleFirmwareRevision = 41946;

}  // namespace

vmStatus::vmStatus(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources), m_pPoll(new PollSubscriber) {}

// Polling ends before the subscriber is released, because each Unsubscribe still passes m_pPoll.
vmStatus::~vmStatus() {
    PollLiveValues(false);
    m_pPoll->Release();
}

// Brings the subscriptions to the wanted state. A repeated true changes nothing once something is
// polled, while an empty list is tried again. To pick up a different set of controls, call it with
// false first.
void vmStatus::PollLiveValues(bool poll) {
    if (poll && !m_polled.empty()) return;  // the container repeats the online state
    for (IDataPublisher* p : m_polled) {
        p->Unsubscribe(m_pPoll, ATTR_cvxValue);
        p->Release();
    }
    m_polled.clear();
    if (!poll) return;
    for (UINT id : LiveControls(ModuleRev())) {
        const SvcDbItemStruct* record = _LookupControl(id);
        RegistryIdType address[5] = {};
        // Skips ids that the loaded dialogs do not have and controls that show an attribute other
        // than the value, such as a title, so only real values are polled.
        if (!record || record->attribute != ATTR_cvxValue || !GetControl(id) ||
            !ConvertedAddress(*record, m_nInstance, address))
            continue;
        IDataPublisher* publisher = PublisherOf(address);
        if (!publisher || FAILED(publisher->Subscribe(m_pPoll, ATTR_cvxValue, 1, 0))) continue;
        // The reference is taken only after Subscribe succeeded, so m_polled holds exactly what
        // must be unsubscribed and released. A publisher behind two controls is entered twice and
        // undone twice.
        publisher->AddRef();
        m_polled.push_back(publisher);
    }
}

// Returns 0 when the type cannot be read; Templates has no pages for 0, so no tab is loaded then.
int vmStatus::RegistryType() const {
    RegTypeEnum type{};
    IRegistry* reg = _GetRegistryInterface();
    if (!reg || FAILED(reg->GetCurrentRegistryType(type))) return 0;
    return static_cast<int>(type);
}

// An unreadable revision counts as 0, which selects the older encoder group and rules out user
// metrics.
int vmStatus::ModuleRev() const {
    IRegistry* reg = _GetRegistryInterface();
    RevEnum rev{};
    unsigned short base = 0;
    if (!reg || FAILED(reg->GetInterfaceRev(rev, base))) return 0;
    return static_cast<int>(rev);
}

int vmStatus::Online() const {
    CUApp* uapp = GetpUApp();
    return uapp ? static_cast<int>(uapp->GetOnlineStatus()) : 0;
}

// The types refused first are those for which Templates ignores the flag. The others need a module
// revision of at least 14 and a drive type from 11 to 15: revision 14 with type 11 passes,
// revision 13 never does.
bool vmStatus::SupportsUserMetrics() const {
    const int t = RegistryType();
    if (t == 7 || t == 16 || t == 17 || t == 20 || t == 21 || t == 22) return false;
    if (ModuleRev() < 14) return false;
    const long driveType = diag::ToLong(const_cast<vmStatus*>(this)->_GetAttribute(40157, ATTR_cvxValue));
    return driveType >= 11 && driveType <= 15;
}

// Gives the online template and the information template; 0 means that the tab is left out. For
// example, type 21 gives 4203 and 4161 at revision 21, but 4162 and 4161 at revision 20.
std::pair<UINT, UINT> vmStatus::Templates(int t, int moduleRev, bool userMetrics) {
    if ((t >= 1 && t <= 6) || t == 8 || t == 9) return {userMetrics ? 4113u : 4084u, 4121u};
    if (t == 7 || t == 21 || t == 22) return {moduleRev > 20 ? 4203u : 4162u, 4161u};
    if (t == 16 || t == 17 || t == 20) return {4084u, 4242u};
    return {0u, 0u};
}

std::vector<UINT> vmStatus::LiveControls(int moduleRev) {
    // Value, units and title controls of the live values and identity, in
    // ranges; the encoder group follows the module's interface revision.
    const std::pair<UINT, UINT> encoder = moduleRev >= 21 ? std::pair<UINT, UINT>{40259, 40267}
                                                          : std::pair<UINT, UINT>{42596, 42604};
    // Both ends of a range belong to it: {40294, 40299} stands for six ids, and a single control
    // has the same number twice.
    const std::pair<UINT, UINT> ranges[] = {
        {40294, 40299}, {40208, 40210}, {40184, 40186}, {40439, 40444}, {40205, 40207}, {40399, 40401},
        {41552, 41554}, {41930, 41933}, {41936, 41937}, {40116, 40118}, {40220, 40221}, encoder,
        {40484, 40489}, {42556, 42558}, {42583, 42585}, {40318, 40320}, {kResetLimit, kResetLimit},
        {40321, 40322}, {41581, 41583}, {41616, 41618}, {41566, 41571}, {42549, 42551}, {42542, 42546},
        {42589, 42589}, {42591, 42592}, {41944, 41947}, {41949, 41950}};
    std::vector<UINT> ids;
    for (const auto& [from, to] : ranges)
        for (UINT id = from; id <= to; ++id) ids.push_back(id);
    return ids;
}

int vmStatus::_ConnectUserMetricsGraph(BOOL connect) {
    if (!connect) {
        m_userMetrics.ReleaseRegistry();
        return 1;
    }
    return m_userMetrics.ConnectControl(GetControl(kChart), _GetRegistryInterface(), GetInstance());
}

// Clearing m_bDialogLoaded last makes later calls of ChangeOnlineStatus and SetSize return early,
// so they cannot start polling again on a page that was cleaned up.
int vmStatus::_CleanUpNode() {
    PollLiveValues(false);
    m_userMetrics.ReleaseRegistry();
    m_bDialogLoaded = 0;
    return 1;
}

int vmStatus::DialogLoaded(UINT dialog) {
    BaseViewManager::DialogLoaded(dialog);
    // Status changes that came before loading were ignored, so the current status is applied here.
    // Other dialogs reported to this method do not trigger it.
    if (dialog == m_uiDialog) ChangeOnlineStatus(static_cast<UINT>(Online()));
    return 1;
}

// An area without width or height, a page not yet loaded or another dialog is answered with 1 and
// no layout.
int vmStatus::SetSize(UINT dialogId, RECT& area) {
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded || dialogId != m_uiDialog) return 1;
    return BaseViewManager::SetSize(dialogId, area);
}

// The graph connects for any nonzero status, but enabling and polling need exactly 1. With status
// 2 the graph is connected while the controls are disabled and the polling ends.
int vmStatus::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) return 0;
    _ConnectUserMetricsGraph(online ? TRUE : FALSE);
    const BOOL enable = online == 1 ? TRUE : FALSE;
    for (UINT id : LiveControls(ModuleRev())) EnableControl(id, enable);
    PollLiveValues(online == 1);
    return 1;
}

// Returns 1 when the control is answered here, even for an attribute that only gets the default 0,
// and 0 for other controls.
int vmStatus::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    if (id == kResetLimit) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(7L); break;
        case ATTR_HelpString: value = TqlVariant("Reset the limit"); break;
        case ATTR_HelpId: value = TqlVariant(static_cast<long>(0x50000 + kResetLimit)); break;
        default: value = TqlVariant(0L); break;
        }
        return 1;
    }
    if (id == kDriveRev || id == kModuleRev) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(2L); break;
        case ATTR_HelpString:
            value = TqlVariant(id == kDriveRev ? "Quadrel(Drive) Interface Revision of the parameter schema(the available "
                                                 "parameters & their attributes)"
                                               : "Registry(Module) Interface Revision of the parameter schema(the "
                                                 "available parameters & their attributes)");
            break;
        case ATTR_cvxValue: {
            RevEnum rev{};
            unsigned short base = 0;
            // One call yields both revisions: base is shown for the drive and rev for the module.
            // Without a registry both stay 0.
            if (reg) reg->GetInterfaceRev(rev, base);
            value = TqlVariant(static_cast<long>(id == kDriveRev ? base : static_cast<int>(rev)));
            break;
        }
        case ATTR_HelpId: value = TqlVariant(static_cast<long>(0x50000 + id)); break;
        default:
            value = TqlVariant(0L);
            // Other attributes come from the registry parameter that matches the control. The
            // value is set to 0 again after a failure, so nothing left by the failed call is
            // shown.
            if (reg && FAILED(reg->GetAttribute(id == kDriveRev ? kDriveInterfaceRevision : kModuleInterfaceRevision,
                                                attribute, value)))
                value = TqlVariant(0L);
            break;
        }
        return 1;
    }
    return 0;
}

// Neither the attribute nor the written value matters: any write to the reset control triggers the
// reset. Writes to the revision controls store nothing and only refresh the page.
int vmStatus::SetAttribute(UINT id, AttributeIdEnum, TqlVariant&) {
    if (id == kResetLimit) {
        if (auto* uapp = dynamic_cast<CUAppKor3*>(GetpUApp()))
            if (calcOnlineKor3* online = uapp->GetCalcOnlineKor3()) online->ResetLimit();
        _UpdateControls();
        return 1;
    }
    if (id == kDriveRev || id == kModuleRev) {
        _UpdateControls();
        return 1;
    }
    return 0;
}

// Returns 1 when the control is settled here, and 0 when it does not exist or is not handled here.
int vmStatus::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    // The headings of the groups of live values stay as the template has
    // them, and so do the titles that name the master or the drive where
    // the parameter's own title reads as the motor's.
    for (UINT kept : {40115u, 41551u, 41929u, 42541u, 41583u, 41554u, 41618u, 42551u})
        if (id == kept) return 1;
    if (id == kTab) {
        void* found = nullptr;
        // A successful query hands over a reference, which the Release after loading the dialogs
        // gives back.
        if (SUCCEEDED(control->QueryInterface(IID_ITab, &found)) && found) {
            auto* tab = static_cast<ITab*>(found);
            if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
            const auto [online, info] = Templates(RegistryType(), ModuleRev(), SupportsUserMetrics());
            if (online) tab->LoadDialog(online, "Status Online", 0);
            if (info) tab->LoadDialog(info, "Information", 1);
            tab->Release();
        }
        // Polling takes in only controls that GetControl finds, so the status is applied again
        // after the tab's dialogs were loaded.
        ChangeOnlineStatus(static_cast<UINT>(Online()));
        return 1;
    }
    if (id == kChart) {
        _ConnectUserMetricsGraph(TRUE);
        return 1;
    }
    if (id == kResetLimit || id == kDriveRev || id == kModuleRev) {
        control->SetDataSource(_GetUAppDataPublisher(), ATTR_cvxValue);
        return 1;
    }
    // A revision that cannot be bound falls through to 0, as for any control not handled here.
    if ((id == kDriveFirmwareRevision || id == kModuleFirmwareRevision) && BindRevision(control, id)) return 1;
    return 0;
}

// Binds only a record of kind 1 that shows the value and whose address converts for this instance;
// otherwise the control is left untouched.
bool vmStatus::BindRevision(IViewkit* control, UINT id) {
    const SvcDbItemStruct* record = _LookupControl(id);
    RegistryIdType address[5] = {};
    if (!record || record->kind != 1 || record->attribute != ATTR_cvxValue ||
        !ConvertedAddress(*record, m_nInstance, address))
        return false;
    return m_revisions.Bind(control, RegistryType(), address, PublisherOf(address));
}

int vmStatus::_UpdateControls() {
    // The two controls are shown and enabled together, and only where the registry has the
    // revision's address.
    const BOOL fpga = DoesAddressExist(kFpgaRevision) ? TRUE : FALSE;
    for (UINT id : {41940u, 41941u}) {
        ShowControl(id, fpga);
        EnableControl(id, fpga);
    }
    return 1;
}
