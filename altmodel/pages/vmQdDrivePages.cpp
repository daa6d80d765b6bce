/*
 * Four drive pages layered on vmQdPage, each deciding which controls it serves and how it answers
 * online changes, loading and control requests. The tuning and status pages choose their dialog
 * from the node's registry type just before the base class opens it. The tuning, shunt and status
 * pages gather enabling or showing in _UpdateControls, which works from current values or the type
 * and so can be run again after a change. The status page also owns a calcQdStatus whose polling
 * follows the online state and ends at clean-up.
 */
#include "altmodel/pages/vmQdDrivePages.h"

#include "altmodel/calc/calcQdStatus.h"
#include "altmodel/nodes/QdNodeSupport.h"
#include "corelib/IRegistry.h"

namespace {


// A missing node gives 0, which lies outside the numeric type ranges compared below.
int DrivePageType(UAppNodeBase* node) { return node ? qd::RegistryType(*node) : 0; }

BOOL IsBoxSet(TqlVariant v) { return static_cast<int>(v) != 0 ? TRUE : FALSE; }

}  // namespace

// ---- tuning ----

vmQdTuning::vmQdTuning(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

int vmQdTuning::DisplayDialog(UINT instance) {
    const int t = DrivePageType(GetUappNode());
    // Types 7 to 22 except 16, 17 and 20 take kDialogBase unless the indexer test has already
    // claimed them: 15 can take it, 16 cannot. A type that matches neither test keeps the dialog
    // id already held.
    if (qd::IsIndexerType(t)) m_uiDialog = kDialogIndexer;
    else if (t >= 7 && t <= 22 && t != 16 && t != 17 && t != 20) m_uiDialog = kDialogBase;
    return BaseViewManager::DisplayDialog(instance);
}

const std::vector<qd::PageControl>& vmQdTuning::Controls() const {
    static const std::vector<qd::PageControl> boxes = {{48025, qd::PageControl::EnableBox},
                                                       {kPosnIntegralEnable, qd::PageControl::EnableBox},
                                                       {48032, qd::PageControl::EnableBox},
                                                       {kLowPassFilterEnable, qd::PageControl::EnableBox}};
    return boxes;
}

int vmQdTuning::ChangeOnlineStatus(UINT) { return 0; }

int vmQdTuning::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    // Each box governs its own range: while kLowPassFilterEnable reads 0, its range is disabled.
    EnableRange(48042, 48044, IsBoxSet(_GetAttribute(kLowPassFilterEnable, ATTR_cvxValue)));
    EnableRange(48048, 48050, IsBoxSet(_GetAttribute(kPosnIntegralEnable, ATTR_cvxValue)));
    return 1;
}

// ---- shunt ----

vmQdShunt::vmQdShunt(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

int vmQdShunt::DialogLoaded(UINT dialogId) {
    _UpdateControls();
    return vmQdPage::DialogLoaded(dialogId);
}

int vmQdShunt::SetSize(UINT, RECT& rect) {
    // Only reports whether the size is usable, 1 for a loaded dialog and a rectangle with width
    // and height; no control is moved.
    return rect.right != rect.left && rect.bottom != rect.top && m_bDialogLoaded ? 1 : 0;
}

int vmQdShunt::ChangeOnlineStatus(UINT) { return m_bDialogLoaded; }
int vmQdShunt::_FirstChangeMapping(UINT) { return 0; }

int vmQdShunt::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    // Drive type 1 has no shunt of its own to set up.
    constexpr UINT kDriveType = 47912;
    // Only the low 16 bits count, so a value of 0x10001 is compared as type 1.
    const int driveType = static_cast<int>(_GetAttribute(kDriveType, ATTR_cvxValue)) & 0xFFFF;
    for (UINT id : {47952u, 47949u, 47955u}) EnableControl(id, driveType != 1);
    return 0;
}

// ---- user units ----

vmQdUserUnits::vmQdUserUnits(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

// Mapping the tab control only runs the online check and drops its result; other controls get 0.
int vmQdUserUnits::_FirstChangeMapping(UINT controlId) {
    if (controlId != kTabControl) return 0;
    // The tab control carries no page of its own.
    ChangeOnlineStatus(IsOnline());
    return 1;
}

int vmQdUserUnits::ChangeOnlineStatus(UINT) { return m_bDialogLoaded && GetControl(kTabControl) ? 1 : 0; }

int vmQdUserUnits::GetAttribute(UINT, AttributeIdEnum, TqlVariant&) { return 1; }

// The written value is not stored here; a write only triggers _UpdateControls.
int vmQdUserUnits::SetAttribute(UINT, AttributeIdEnum, TqlVariant&) {
    _UpdateControls();
    return 1;
}

int vmQdUserUnits::_UpdateControls() { return m_bDialogLoaded ? 1 : 0; }

// ---- status ----

vmQdStatus::vmQdStatus(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources), m_status(std::make_unique<calcQdStatus>()) {}

// Defined here because the header only forward-declares calcQdStatus, and unique_ptr needs the
// complete type to delete it.
vmQdStatus::~vmQdStatus() = default;

bool vmQdStatus::IsPollingStatus() const { return m_status->IsPolling(); }

int vmQdStatus::DisplayDialog(UINT instance) {
    const int t = DrivePageType(GetUappNode());
    if (qd::IsFamilyType(t)) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

const std::vector<qd::PageControl>& vmQdStatus::Controls() const {
    // The shunt note: page-served, it answers no value of its own.
    static const std::vector<qd::PageControl> controls = {{kShuntNote, qd::PageControl::EnableBox}};
    return controls;
}

const std::vector<qd::PageTab>& vmQdStatus::Tabs() const {
    static const std::vector<qd::PageTab> base = {{4430, "Status Online"}, {4452, "Information"}};
    static const std::vector<qd::PageTab> indexer = {{4471, "Status Online"}, {4452, "Information"}};
    static const std::vector<qd::PageTab> indexerOld = {{4421, "Status Online"}, {4452, "Information"}};
    static const std::vector<qd::PageTab> kor2 = {{4471, "Status Online"}, {4458, "Information"}};
    static const std::vector<qd::PageTab> kor2Old = {{4421, "Status Online"}, {4458, "Information"}};
    static const std::vector<qd::PageTab> none;
    const int t = DrivePageType(GetUappNode());
    const bool rev30 = GetUappNode() && qd::ModuleRev(*GetUappNode()) >= 30;
    if (qd::IsBaseType(t)) return base;
    // Type 19 is tested before the indexer group because its Information tab is 4458, not 4452. At
    // revision 30 it gets 4471 and 4458, at revision 29 it gets 4421 and 4458.
    if (t == 19) return rev30 ? kor2 : kor2Old;
    if (qd::IsIndexerType(t)) return rev30 ? indexer : indexerOld;
    return none;
}

int vmQdStatus::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId != kShuntNote || attribute == ATTR_HelpId) return 0;
    value = _GetAttribute(controlId, attribute);
    return 1;
}

int vmQdStatus::SetAttribute(UINT controlId, AttributeIdEnum, TqlVariant&) {
    if (controlId != kShuntNote) return 0;
    _UpdateControls();
    return 1;
}

int vmQdStatus::_UpdateControls() {
    const int t = DrivePageType(GetUappNode());
    // Types outside both groups, such as 16, leave the visibility of these controls as it was.
    if (t >= 10 && t <= 15) {
        for (UINT id : {47154u, 47152u, 47153u, kShuntNote}) ShowControl(id, TRUE);
    } else if (t == 18 || t == 19) {
        for (UINT id : {47154u, 47152u, 47153u, kShuntNote}) ShowControl(id, FALSE);
    }
    return 1;
}

int vmQdStatus::_FirstChangeMapping(UINT id) {
    if (id == kDriveFirmwareRevision) {
        const SvcDbItemStruct* record = _LookupControl(id);
        // The conditions run in order: ConvertedAddress must fill address before Bind and
        // PublisherOf use it. If one fails, the control falls through to the ordinary mapping.
        RegistryIdType address[5] = {};
        if (record && record->kind == 1 && record->attribute == ATTR_cvxValue &&
            ConvertedAddress(*record, m_nInstance, address) &&
            m_revisions.Bind(GetControl(id), DrivePageType(GetUappNode()), address, PublisherOf(address)))
            return 1;
    }
    return vmQdPage::_FirstChangeMapping(id);
}

int vmQdStatus::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) return 0;
    // The status values are polled only while the page is shown online.
    if (IRegistry* reg = _GetRegistryInterface()) m_status->SetRegistry(reg);
    // The registry is handed over first so that polling starts with it; an online value other than
    // 1 stops polling.
    m_status->SetPollingEnable(online == 1 ? 1 : 0);
    return GetControl(kTabControl) ? 1 : 0;
}

int vmQdStatus::_CleanUpNode() {
    m_status->SetPollingEnable(0);
    return vmQdPage::_CleanUpNode();
}
