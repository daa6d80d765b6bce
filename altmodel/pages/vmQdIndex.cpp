/*
 * Shows and edits one index, the one whose number DisplayDialog stores in m_nIndex; item reads and
 * writes combine a placeholder address with that number. Small id tables decide which controls are
 * bit radios, plain settings or titles borrowed from other rows. _FirstChangeMapping binds the
 * controls, GetAttribute and SetAttribute then serve them, and a handled write ends in
 * _UpdateControls. Those updates have no effect until DialogLoaded marks the page as loaded.
 * Picking another index leaves m_nIndex alone and asks the application for that index's own node
 * page.
 */
#include "altmodel/pages/vmQdIndex.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "altmodel/nodes/UAppQdIndex.h"
#include "altmodel/nodes/UAppQdIndexGroup.h"
#include "altmodel/pages/QdPageSupport.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "viewkit/IControlData.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"
#include "viewkit/editors/IGraph.h"

#include <algorithm>

namespace {

constexpr RegistryIdType kIndexObject = 20487;
// Fills the index position of an address; the instance helpers get the real number separately,
// from m_nIndex.
constexpr RegistryIdType kIndexPlaceholderId = 0x80FF;
constexpr RegistryIdType kTypeItem = 8194;
constexpr RegistryIdType kControlRegister = 9034;
constexpr RegistryIdType kRegistrationWindowEnable = 8524;
// Addressed on the index object without an index number, so the two chain repeat radios show the
// same state whichever index is displayed.
constexpr RegistryIdType kGlobalRepeatForever = 9078;

constexpr int kRegistrationType = 2;

// Radio buttons over bit groups of the control register: shown set when
// (w AND test) = value; a write keeps (w AND keep) and sets `set`. Every
// keep mask clears the bits above bit 10.
struct BitRadio {
    UINT id;
    // Within the low eleven bits, keep is the complement of test: 0x7FF without the bits of 0xA10
    // is 0x5EF. A write therefore clears its own group and leaves the other groups' bits in that
    // range alone.
    unsigned test, value, keep, set;
    const char* help;
};
// The rows form groups that share a test mask, and one register word sets at most one radio in
// each. The word 0x221 shows 46070 (0x200), 46089 (1), 46093 (bit 0x100 clear) and 46105 (0x20) as
// set.
constexpr BitRadio kBitRadios[] = {
    {46068, 0xA10, 0x10, 0x5EF, 0x10, "Configures the Index to have infinite repeat count"},
    {46069, 0xA10, 0, 0x5EF, 0, "Configures the Index to have user specified repeat count"},
    {46070, 0xA10, 0x200, 0x5EF, 0x200, "Configures the Index to repeat while the Repeat Current Index function is active"},
    {46089, 0xF, 1, 0x7F0, 1, "Configures the Registration Index to stop when Registration Sensor 1 activates"},
    {46090, 0xF, 2, 0x7F0, 2, "Configures the Registration Index to stop when Registration Sensor 2 activates"},
    {46091, 0xF, 4, 0x7F0, 4, "Configures the Registration Index to stop when Torque Level 1 activates"},
    {46092, 0xF, 8, 0x7F0, 8, "Configures the Registration Index to stop when Torque Level 2 activates"},
    {46093, 0x100, 0, 0x6FF, 0, "Configures the Registration Index to use the Calculated Offset"},
    {46094, 0x100, 0x100, 0x6FF, 0x100, "Configures the Registration Index to use the Specified Offset"},
    {46105, 0x4E0, 0x20, 0x31F, 0x20, "Configures the Index to stop when it is complete"},
    {46106, 0x4E0, 0x40, 0x31F, 0x40, "Configures the Index to start the Next Index when it is complete"},
    {46107, 0x4E0, 0x80, 0x31F, 0x80, "Configures the Index to stop and wait for the Run Next Index function"},
    {46108, 0x4E0, 0x400, 0x31F, 0x400, "Configures the Index to ramp directly into the Next Index without stopping"},
};

// The index's settings the page edits through its own controls.
struct Setting {
    UINT id;
    RegistryIdType parameter;
};
constexpr Setting kSettings[] = {
    {46071, 9126},  // RepeatCount
    {46073, 8198},  // Dist
    {46076, 8197},  // Vel
    {46079, 8195},  // Accel
    {46082, 8196},  // Decel
    {46085, 9056},  // DwellTime
    {46088, kTypeItem},
    {46096, 8523},  // RegistrationOffset
    {46097, kRegistrationWindowEnable},
    {46102, 8199},  // RegistrationWindowStart
    {46103, 8200},  // RegistrationWindowEnd
    {46110, 9030},  // ChainIntoIndex
};

// Titles, units and the calculated offset shown beside the page's own
// controls: the control-table row each borrows, at the shown index.
struct Borrowed {
    UINT id;
    UINT row;
};
// Two controls may borrow the same row, as 46115 and 46116 do with 47461. The control ids have to
// be unique, because BorrowedOf returns the first match.
constexpr Borrowed kBorrowed[] = {
    {46074, 47424}, {46077, 47476}, {46080, 47412}, {46083, 47421}, {46086, 47427}, {46075, 47477},
    {46078, 47413}, {46081, 47422}, {46084, 47428}, {46087, 47474}, {46095, 47441}, {46098, 47430},
    {46099, 47468}, {46101, 47467}, {46100, 47465}, {46104, 47464}, {46115, 47461}, {46116, 47461},
};

constexpr UINT kIndexCaption = 46066;
constexpr UINT kChainRepeatForever = 46111;
constexpr UINT kChainRepeatCount = 46112;
constexpr UINT kChainIntoTitle = 46109;
constexpr UINT kChainInto = 46110;
constexpr UINT kRepeatCount = 46071;
constexpr UINT kRegistrationOffset = 46096;
constexpr UINT kGlobalRepeatCount = 47406;

// This lookup and the two after it return null for an id outside their table, and the callers use
// that to tell what kind of control they have.
const BitRadio* BitRadioOf(UINT id) {
    for (const BitRadio& r : kBitRadios)
        if (r.id == id) return &r;
    return nullptr;
}
const Setting* SettingOf(UINT id) {
    for (const Setting& s : kSettings)
        if (s.id == id) return &s;
    return nullptr;
}
const Borrowed* BorrowedOf(UINT id) {
    for (const Borrowed& b : kBorrowed)
        if (b.id == id) return &b;
    return nullptr;
}

// An attribute that is not listed leaves the value as it was, though the callers still report the
// request as answered.
void AnswerBoolean(UINT id, const char* help, AttributeIdEnum attribute, TqlVariant& value, int checked) {
    switch (attribute) {
    case ATTR_AtomicDataType: value = qd::kBooleanDataType; break;
    case ATTR_HelpString: value = help; break;
    case ATTR_cvxValue: value = checked; break;
    case ATTR_HelpId: value = static_cast<unsigned long>(qd::kControlHelpBase + id); break;
    default: break;
    }
}

}  // namespace

vmQdIndex::vmQdIndex(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

vmQdIndex::~vmQdIndex() = default;

const std::vector<qd::PageControl>& vmQdIndex::Controls() const {
    // Empty because the overrides below serve the page's controls from their own tables.
    static const std::vector<qd::PageControl> none;
    return none;
}

// The node gives its index number as the instance it shows.
int vmQdIndex::DisplayDialog(UINT instance) {
    // Set before the dialog is displayed, because the item reads made while it loads go to the
    // index in m_nIndex.
    m_nIndex = static_cast<unsigned short>(instance);
    if (GetUappNode() && qd::IsIndexerType(qd::RegistryType(*GetUappNode()))) m_uiDialog = kDialog;
    return vmQdPage::DisplayDialog(instance);
}

// Callers compare the result with S_OK exactly, so any other success code counts as not answered
// too.
HRESULT vmQdIndex::_Item(RegistryIdType parameter, AttributeIdEnum attribute, TqlVariant& value) {
    return qd::GetInstanceAttribute(_GetRegistryInterface(), {kIndexObject, kIndexPlaceholderId, parameter}, m_nIndex, attribute,
                                    value);
}

// A read that does not give S_OK yields 0, which callers cannot tell from a stored 0. For the type
// item that means the caption "Distance".
int vmQdIndex::_ItemValue(RegistryIdType parameter) {
    TqlVariant v;
    return _Item(parameter, ATTR_cvxValue, v) == S_OK ? static_cast<int>(v) : 0;
}

// Binds one control when it first appears and returns 1 if it was handled. The _UpdateControls
// calls in here return at once while the page is still loading.
int vmQdIndex::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    if (controlId == kTabControl) {
        // Tab() hands out a counted reference, which is released below once the four tab pages are
        // loaded.
        if (ITab* tab = Tab()) {
            if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
            const UINT context = GetInstance();
            for (const auto& [dialog, caption] : {std::pair<UINT, const char*>{4450, "Online"},
                                                  {kCalculationsTab, "Calculations"},
                                                  {4412, "Registration"},
                                                  {4447, "Chain"}})
                tab->LoadDialog(dialog, caption, context);
            tab->Release();
            // Runs after the tab pages are loaded, so that their controls can get the current
            // online state too.
            ChangeOnlineStatus(IsOnline());
            _UpdateControls();
        }
        return 1;
    }
    if (controlId == kChart) {
        void* found = nullptr;
        if (FAILED(control->QueryInterface(IID_IGraph, &found)) || !found) return 0;
        auto* graph = static_cast<IGraph*>(found);
        SvcChart* chart = nullptr;
        graph->GetChartHandle(&chart);
        // The interface serves only to fetch the chart handle, so its reference is given back at
        // once, while m_graph works on with the chart.
        graph->Release();
        // The registry handed over here is given back by ReleaseRegistry in _CleanUpNode.
        m_graph.SetRegistry(_GetRegistryInterface());
        m_graph.SetInstance(GetInstance());
        m_graph.SetGraph(chart);
        return 1;
    }
    if (controlId == kIndexList) {
        void* found = nullptr;
        if (FAILED(control->QueryInterface(IID_IControlData, &found)) || !found) return 0;
        auto* list = static_cast<IControlData*>(found);
        // One entry per index of the collection: its number, standing for its node.
        if (auto* group = dynamic_cast<UAppQdIndexGroup*>(GetUappNode() ? GetUappNode()->GetParent() : nullptr)) {
            // An entry's value is its display text, and its attribute 1 is the number stored with
            // the list item. When the node's parent is not an index group, the list stays empty.
            TqlArray<TqlRes<std::string>> entries;
            group->GetIndexList(entries);
            for (int i = 0; i < entries.GetSize(); ++i)
                list->AddString(entries.GetAt(i).GetValue(), static_cast<WORD>(entries.GetAt(i).GetAttribute(1)));
        }
        list->Release();
        // Published after the entries are in, so that the current index number has an entry to
        // match.
        SetPublisherToCUApp(control, ATTR_cvxValue);
        _UpdateControls();
        return 1;
    }
    if (const Borrowed* b = BorrowedOf(controlId)) {
        // Titles and units are the same for every index; the shown index
        // always exists, so they never depend on another index being there.
        _SupportPhantomControl(controlId, b->row, m_nIndex);
        return 1;
    }
    if (controlId == kDistanceCaption) {
        // The caption publishes its title rather than a value, because its text depends on the
        // index type.
        SetPublisherToCUApp(control, ATTR_Title);
        return 1;
    }
    if (controlId == kIndexCaption || controlId == kStartIndex || controlId == kChainRepeatForever ||
        controlId == kChainRepeatCount || SettingOf(controlId) || BitRadioOf(controlId)) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        _UpdateControls();
        return 1;
    }
    return 0;
}

// Returns 1 when the request was answered and 0 when it was not. The radio and setting tables are
// tried first, and the switch takes the page's remaining controls.
int vmQdIndex::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (const BitRadio* r = BitRadioOf(controlId)) {
        const auto w = static_cast<unsigned>(_ItemValue(kControlRegister));
        // A bit pattern that matches no row leaves its whole group clear: low four bits of 3 set
        // none of 46089 to 46092.
        AnswerBoolean(controlId, r->help, attribute, value, (w & r->test) == r->value ? 1 : 0);
        return 1;
    }
    if (const Setting* s = SettingOf(controlId)) {
        // An attribute the item does not have is not answered, so that a
        // field bounds its value by its type rather than by an empty range.
        return _Item(s->parameter, attribute, value) == S_OK ? 1 : 0;
    }
    switch (controlId) {
    case kIndexCaption:
        value = attribute == ATTR_Title ? TqlVariant("Index Number")
                : attribute == ATTR_HelpString ? TqlVariant("Select desired Index profile to edit")
                                               : TqlVariant(0);
        return 1;
    case kIndexList:
        switch (attribute) {
        case ATTR_AtomicDataType: value = 3ul; break;
        // The list holds the index numbers 0 to 15.
        case ATTR_Min: value = 0; break;
        case ATTR_Max: value = 15; break;
        case ATTR_HelpString: value = "Select Index Instance"; break;
        case ATTR_cvxValue: value = static_cast<int>(m_nIndex); break;
        case ATTR_HelpId: value = static_cast<unsigned long>(qd::kControlHelpBase + controlId); break;
        default: value = 0; break;
        }
        return 1;
    case kChainRepeatForever:
    case kChainRepeatCount: {
        // One stored value drives both radios as opposites: 0 shows kChainRepeatCount as set,
        // anything else kChainRepeatForever.
        const int repeatsForever = ParameterValue(kIndexObject, kGlobalRepeatForever) != 0 ? 1 : 0;
        AnswerBoolean(controlId,
                      controlId == kChainRepeatForever ? "Configures the Index Chain to repeat forever"
                                                       : "Configures the Index Chain to repeat for a user specified count",
                      attribute, value, controlId == kChainRepeatForever ? repeatsForever : !repeatsForever);
        return 1;
    }
    case kDistanceCaption:
        if (attribute == ATTR_Title) {
            // A type outside 0 to 5 leaves the value untouched.
            switch (_ItemValue(kTypeItem)) {
            case 0: value = "Distance"; break;
            case 2: value = "Limit Distance"; break;
            case 1: case 3: case 4: case 5: value = "Position"; break;
            default: break;
            }
        } else {
            value = attribute == ATTR_HelpString ? TqlVariant("Enter the target distance/position for the index profile")
                                                 : TqlVariant(0);
        }
        return 1;
    case kStartIndex:
        qd::AnswerButton(controlId, "Initiate the index that is currently displayed", attribute, value);
        return 1;
    default: return 0;
    }
}

int vmQdIndex::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    if (const BitRadio* r = BitRadioOf(controlId)) {
        const auto w = static_cast<unsigned>(_ItemValue(kControlRegister));
        // The incoming value is ignored, since the radio's row says what to store, and the
        // caller's variant ends up holding the new register word. With w = 0x31, control 46070
        // gives (0x31 AND 0x5EF) OR 0x200 = 0x221: infinite repeat (0x10) is cleared, while 0x20
        // and 0x1 survive.
        value = static_cast<int>((w & r->keep) | r->set);
        qd::SetInstanceAttribute(reg, {kIndexObject, kIndexPlaceholderId, kControlRegister}, m_nIndex, ATTR_cvxValue, value);
    } else if (const Setting* s = SettingOf(controlId)) {
        // The attribute is passed on as given, unlike the radios, which write ATTR_cvxValue
        // whatever attribute was named.
        qd::SetInstanceAttribute(reg, {kIndexObject, kIndexPlaceholderId, s->parameter}, m_nIndex, attribute, value);
        if (controlId == kType)
            if (IViewkit* caption = GetControl(kDistanceCaption)) SetPublisherToCUApp(caption, ATTR_Title);
    } else if (controlId == kIndexList) {
        // The index is switched by opening the page of the chosen index's node, found through the
        // group that is this node's parent. If no node is found, nothing is requested.
        auto* group = dynamic_cast<UAppQdIndexGroup*>(GetUappNode() ? GetUappNode()->GetParent() : nullptr);
        UAppQdIndex* node = group ? group->GetIndexNode(static_cast<DWORD>(static_cast<long>(value))) : nullptr;
        if (node && GetpUApp()) GetpUApp()->RequestNodePage(node);
    } else if (controlId == kChainRepeatForever || controlId == kChainRepeatCount) {
        RegistryIdType address[5] = {kIndexObject, kGlobalRepeatForever, 0, 0, 0};
        // Both radios write the same parameter, so setting one clears the other.
        TqlVariant v(controlId == kChainRepeatForever ? 1 : 0);
        if (reg) reg->SetAttribute(address, ATTR_cvxValue, v);
    } else if (controlId == kStartIndex) {
        // The argument names the index before the opcode starts it.
        qd::StartDriveCommand(reg, {{qd::kControlPanelArgument1, m_nIndex}, {qd::kControlPanelOpcode, kStartIndexOpcode}},
                              "vmQdIndex", "The drive did not take the index command: the index was not started.");
    } else if (controlId != kDistanceCaption && controlId != kIndexCaption) {
        // Reached for ids the page does not own. The two captions pass the test above and count as
        // handled, although nothing is written for them.
        return 0;
    }
    _UpdateControls();
    return 1;
}

// Works out the enabled state afresh from the registry on each call, so it needs no knowledge of
// which control changed.
int vmQdIndex::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    const int type = _ItemValue(kTypeItem);
    const auto control = static_cast<unsigned>(_ItemValue(kControlRegister));
    const BOOL registration = type == kRegistrationType;
    // The whole registration range is switched first and parts of it are narrowed below; in the
    // reverse order this line would enable them again. With type 2, control register 0x120 and
    // window enable 0, controls 46089 to 46098 stay enabled, 46096 through bit 0x100, and 46099 to
    // 46104 end up disabled.
    EnableRange(46089, 46104, registration);
    EnableControl(46115, registration);
    EnableControl(46116, registration);
    const BOOL positioned = type == 1 || type == 3 || type == 4 || type == 5;
    EnableRange(47457, 47459, positioned);
    // For other types the range is already disabled as a whole, and the finer rules must not turn
    // parts of it back on.
    if (registration) {
        EnableControl(kRegistrationOffset, (control & 0x100) != 0);
        EnableRange(46099, 46104, _ItemValue(kRegistrationWindowEnable) != 0);
    }
    // Just the exact pattern 0x20 means that the index stops when complete. Any other pattern of
    // the group, 0 included, leaves the chain target editable.
    const BOOL chains = (control & 0x4E0) != 0x20;
    EnableControl(kChainIntoTitle, chains);
    EnableControl(kChainInto, chains);
    // The count is editable when the repeat group has no bit set, which is the state that radio
    // 46069 shows.
    EnableControl(kRepeatCount, (control & 0xA10) == 0);
    EnableControl(kGlobalRepeatCount, ParameterValue(kIndexObject, kGlobalRepeatForever) != 1);
    return 1;
}

int vmQdIndex::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    if (dialogId == m_uiDialog) {
        // Set before the update, which would return at once while the flag is 0. Tab pages load
        // under their own ids and so do not set it here.
        m_bDialogLoaded = 1;
        _UpdateControls();
    }
    return 1;
}

// Returns 0 for a rectangle without width or height and before the page is loaded, so no control
// is sized from an empty area.
int vmQdIndex::SetSize(UINT dialogId, RECT& rect) {
    if (rect.right == rect.left || rect.bottom == rect.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) {
        IViewkit* tab = GetControl(kTabControl);
        if (!tab) return 0;
        RECT r{};
        if (FAILED(tab->GetWindowRect(&r))) return 1;
        // The tab control grows to the page's right and bottom edges, but
        // stops above the index list that sits below it. Its template may be
        // wider than the page: only a control whose left edge lies beyond
        // the page is left at a sliver.
        LONG bottom = rect.bottom;
        if (IViewkit* list = GetControl(kIndexList)) {
            RECT l{};
            // A list that starts at or above the tab's top does not lie below it and must not
            // limit its height.
            if (SUCCEEDED(list->GetWindowRect(&l)) && l.top > r.top) bottom = std::min(bottom, l.top);
        }
        // With a page reaching to 600 and 400, a tab at left 10 and top 20 and a list at top 350,
        // bottom becomes 350 and the tab gets 585 by 325. The subtraction relies on page and
        // control rectangles using the same coordinates.
        const long height = r.top > bottom ? 10 : bottom - 5 - r.top;
        const long width = r.left > rect.right ? 10 : rect.right - 5 - r.left;
        tab->SetSize(static_cast<int>(width), static_cast<int>(height));
    } else if (dialogId == kCalculationsTab) {
        // The chart stays inside its tab page.
        if (IViewkit* chart = GetControl(kChart)) {
            RECT r{};
            if (SUCCEEDED(chart->GetWindowRect(&r)))
                chart->SetSize(static_cast<int>(rect.right - 5 - r.left), static_cast<int>(rect.bottom - 5 - r.top));
        }
    }
    return 1;
}

int vmQdIndex::_CleanUpNode() {
    // The chart's registry and the tab pages are given up first, before the base class cleans up
    // the page they belong to.
    m_graph.ReleaseRegistry();
    if (ITab* tab = Tab()) {
        tab->CleanUp();
        // Tab() gave out a reference here as well, so it is released in addition to the CleanUp
        // call.
        tab->Release();
    }
    return vmQdPage::_CleanUpNode();
}
