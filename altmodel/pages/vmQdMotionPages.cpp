/*
 * Implements five drive pages on top of vmQdPage. Each page picks its dialog template from the
 * node's registry type and then hands over to the base display code; the shared page code later
 * loads the tabs that Tabs() names, except on ramps and teach, which replace the mapping step.
 * Position also owns a calcQdStatus whose polling follows the loaded and online state, velocity
 * borrows command rows by drive type, and teach turns two bitmap rows into single-bit boxes by
 * reading and rewriting the whole bitmap.
 */
#include "altmodel/pages/vmQdMotionPages.h"

#include "altmodel/calc/calcQdStatus.h"
#include "altmodel/nodes/QdNodeSupport.h"
#include "corelib/IRegistry.h"
#include "viewkit/IViewkit.h"

namespace {

// Registry types 10 to 15, 18 and 19 show the motion pages' own templates.
bool HasMotionPages(UAppNodeBase* node) {
    // A null node counts as type 0, which lies in none of the ranges, so the callers then leave
    // m_uiDialog unchanged.
    const int t = node ? qd::RegistryType(*node) : 0;
    return (t >= 10 && t <= 15) || t == 18 || t == 19;
}

}  // namespace

vmQdTorque::vmQdTorque(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

int vmQdTorque::DisplayDialog(UINT instance) {
    // The template has to be chosen before the base call displays it; vmQdPage::SetSize also
    // compares dialog ids with m_uiDialog later on.
    if (HasMotionPages(GetUappNode())) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

const std::vector<qd::PageTab>& vmQdTorque::Tabs() const {
    static const std::vector<qd::PageTab> tabs = {{4468, "Online"}};
    return tabs;
}

vmQdRamps::vmQdRamps(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

int vmQdRamps::DisplayDialog(UINT instance) {
    if (HasMotionPages(GetUappNode())) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

// Both overrides bypass vmQdPage, so this page neither loads a tab nor changes with the online
// state.
int vmQdRamps::ChangeOnlineStatus(UINT) { return 0; }
int vmQdRamps::_FirstChangeMapping(UINT) { return 0; }

// ---- position ----

vmQdPosition::vmQdPosition(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources), m_status(std::make_unique<calcQdStatus>()) {}

// Defined here, where calcQdStatus is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
vmQdPosition::~vmQdPosition() = default;

bool vmQdPosition::IsPollingStatus() const { return m_status->IsPolling(); }

int vmQdPosition::DisplayDialog(UINT instance) {
    const int t = GetUappNode() ? qd::RegistryType(*GetUappNode()) : 0;
    // The indexer test comes first and wins: type 13, for instance, gets kDialogBase only when
    // IsIndexerType has rejected it. A type that matches neither branch keeps the current
    // template.
    if (qd::IsIndexerType(t)) m_uiDialog = kDialogIndexer;
    else if ((t >= 7 && t <= 10) || t == 13 || t == 18 || t == 21 || t == 22) m_uiDialog = kDialogBase;
    return BaseViewManager::DisplayDialog(instance);
}

const std::vector<qd::PageControl>& vmQdPosition::Controls() const {
    static const std::vector<qd::PageControl> controls = {
        {kFollowingErrorEnable, qd::PageControl::EnableBox},
        {kRotaryRolloverEnable, qd::PageControl::EnableBox},
    };
    return controls;
}

const std::vector<qd::PageTab>& vmQdPosition::Tabs() const {
    static const std::vector<qd::PageTab> tabs = {{4466, "Online"}};
    return tabs;
}

int vmQdPosition::_CleanUpNode() {
    // m_status lives as long as the page object, not the shown dialog, so polling must be switched
    // off here or it would go on after the page is left.
    m_status->SetPollingEnable(0);
    return vmQdPage::_CleanUpNode();
}

int vmQdPosition::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) return 0;
    // The status values are polled only while the page is shown online.
    if (IRegistry* reg = _GetRegistryInterface()) m_status->SetRegistry(reg);
    // The registry is handed over first, so polling starts on the current one. Only the value 1
    // starts polling; any other value stops it.
    m_status->SetPollingEnable(online == 1 ? 1 : 0);
    return vmQdPage::ChangeOnlineStatus(online);
}

int vmQdPosition::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    // vmQdPage::SetAttribute calls this method after it has stored a box, so the value read here
    // is the new one. Each range covers three controls, both ends included.
    auto on = [this](UINT box) { return static_cast<int>(_GetAttribute(box, ATTR_cvxValue)) != 0 ? TRUE : FALSE; };
    EnableRange(47724, 47726, on(kFollowingErrorEnable));
    EnableRange(47747, 47749, on(kRotaryRolloverEnable));
    return 1;
}

// ---- velocity ----

namespace {

// The title, value and units rows of the analog velocity command the drive
// model shows; null for a model without one.
const UINT* VelocityCommandRows(int type) {
    // The order of the entries must match kCommandTitle, kCommandValue and kCommandUnits, because
    // _FirstChangeMapping indexes the array by the distance from kCommandTitle.
    static const UINT base[3] = {47847, 47845, 47846};     // PulseMode.AnalogVelocityCommand
    static const UINT indexer[3] = {47850, 47848, 47849};  // PulseMode.AnalogVelocityCommandAltMode
    if (qd::IsBaseType(type)) return base;
    if (qd::IsIndexerType(type)) return indexer;
    return nullptr;
}

}  // namespace

vmQdVelocity::vmQdVelocity(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

int vmQdVelocity::DisplayDialog(UINT instance) {
    if (HasMotionPages(GetUappNode())) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

const std::vector<qd::PageTab>& vmQdVelocity::Tabs() const {
    static const std::vector<qd::PageTab> base = {{4453, "Online"}};
    static const std::vector<qd::PageTab> indexer = {{4469, "Online"}};
    static const std::vector<qd::PageTab> none;
    const int t = GetUappNode() ? qd::RegistryType(*GetUappNode()) : 0;
    return qd::IsBaseType(t) ? base : qd::IsIndexerType(t) ? indexer : none;
}

int vmQdVelocity::_FirstChangeMapping(UINT controlId) {
    if (controlId < kCommandTitle || controlId > kCommandUnits) return vmQdPage::_FirstChangeMapping(controlId);
    const UINT* rows = VelocityCommandRows(GetUappNode() ? qd::RegistryType(*GetUappNode()) : 0);
    // Control 46013 gives index 46013 - 46012 = 1, so a base type borrows row 47845 and an indexer
    // type row 47848. With no rows the control stays unmapped but still counts as handled.
    if (rows) _SupportPhantomControl(controlId, rows[controlId - kCommandTitle], 0);
    return 1;
}

int vmQdVelocity::GetAttribute(UINT, AttributeIdEnum, TqlVariant&) { return 1; }
int vmQdVelocity::SetAttribute(UINT, AttributeIdEnum, TqlVariant&) { return 1; }

// ---- teach ----

namespace {

constexpr UINT kTeachMinRow = 47114;  // AnalogPosition.TeachMinBitmap
constexpr UINT kTeachMaxRow = 47111;  // AnalogPosition.TeachMaxBitmap

// The bitmap row of a teach box and its bit; false for any other control.
bool TeachBit(UINT id, UINT& row, int& bit) {
    // The two ranges adjoin without overlapping: 46153 to 46160 and 46161 to 46168. Control 46163,
    // for example, yields the maximum row and bit 2. On false, row and bit are left untouched.
    if (id >= vmQdTeach::kFirstMinBox && id < vmQdTeach::kFirstMinBox + 8) {
        row = kTeachMinRow;
        bit = static_cast<int>(id - vmQdTeach::kFirstMinBox);
        return true;
    }
    if (id >= vmQdTeach::kFirstMaxBox && id < vmQdTeach::kFirstMaxBox + 8) {
        row = kTeachMaxRow;
        bit = static_cast<int>(id - vmQdTeach::kFirstMaxBox);
        return true;
    }
    return false;
}

}  // namespace

vmQdTeach::vmQdTeach(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

int vmQdTeach::DisplayDialog(UINT instance) {
    if (HasMotionPages(GetUappNode())) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

// Only reports whether the page can be sized; unlike the vmQdPage version it does not resize a tab
// control.
int vmQdTeach::SetSize(UINT, RECT& rect) {
    return rect.right != rect.left && rect.bottom != rect.top && m_bDialogLoaded ? 1 : 0;
}

int vmQdTeach::ChangeOnlineStatus(UINT) { return m_bDialogLoaded; }

int vmQdTeach::_FirstChangeMapping(UINT controlId) {
    UINT row = 0;
    int bit = 0;
    if (!TeachBit(controlId, row, bit)) return 0;
    if (IViewkit* control = GetControl(controlId)) SetPublisherToCUApp(control, ATTR_cvxValue);
    return 1;
}

int vmQdTeach::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    UINT row = 0;
    int bit = 0;
    if (!TeachBit(controlId, row, bit)) return 0;
    if (attribute == ATTR_cvxValue) {
        // The mask keeps the low 16 bits, so a bitmap read as a negative number still works: -1
        // becomes 0xFFFF. With 0x0005, bit 2 reads as 1 and bit 1 as 0.
        const unsigned bits = static_cast<unsigned>(static_cast<int>(_GetAttribute(row, ATTR_cvxValue))) & 0xFFFFu;
        value = static_cast<int>((bits >> bit) & 1u);
    } else if (attribute == ATTR_HelpId) {
        value = static_cast<unsigned long>(qd::kControlHelpBase + controlId);
    } else {
        value = _GetAttribute(row, attribute);
    }
    return 1;
}

int vmQdTeach::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    UINT row = 0;
    int bit = 0;
    if (attribute != ATTR_cvxValue || !TeachBit(controlId, row, bit)) return 0;
    const unsigned old = static_cast<unsigned>(static_cast<int>(_GetAttribute(row, ATTR_cvxValue))) & 0xFFFFu;
    // A box is one bit: any other value given sets it, it never reaches the other bits.
    const unsigned set = static_cast<int>(value) != 0 ? 1u : 0u;
    // The whole bitmap is written back, so bits 8 to 15, which have no box, are carried over. From
    // 0x0005, setting bit 1 gives 0x0007 and clearing bit 2 gives 0x0001.
    TqlVariant bitmap(static_cast<int>((old & ~(1u << bit)) | (set << bit)));
    _SetAttribute(row, ATTR_cvxValue, bitmap);
    return 1;
}
