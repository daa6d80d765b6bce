/*
 * Serves the controls of one index page: it answers and stores their values, works out which of
 * them are enabled, and sends the initiate and the stop to the device. An edit of a control that
 * steers the enable rules goes through SetAttribute, which stores it and then runs
 * _UpdateControls, so the page is derived anew from the stored values. Initiate and stop share two
 * flags, because a stop can arrive while the initiate is still being written; StopImmediateCommand
 * then only notes it, and SetAttribute sends it afterwards.
 */
#include "projmodel/motion/vmIndex.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/motion/MotionIds.h"
#include "projmodel/motion/UApp3Indexes.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/editors/IGraph.h"

namespace {

namespace id = motion::ids;

// The parameters of the enable rules, by their value controls.
constexpr UINT kStartPosn[] = {41352, 41353, 41354};
// The value and units follow kTimedIndex, while the title stays enabled with the switch itself;
// hence three names and no array.
constexpr UINT kIndexTimeValue = 41376, kIndexTimeUnits = 41377, kIndexTimeTitle = 41378;
constexpr UINT kPlsDistances[] = {41320, 41318, 41319, 41317, 41315, 41316};
constexpr UINT kWindowLimits[] = {41366, 41365, 41364, 41363, 41362, 41361};
constexpr UINT kAnalogRegistration[] = {41276, 41282, 41279, 41280};

// Each part of the page has its own bit, and the six together (0x01 to 0x20) make up
// kCompleteMask, so a new tab needs a new bit there too. The order of the tabs counts as well:
// kRegistrationLayoutTab is 2 because Registration is the third entry.
motion::MotionInstancePage::Layout IndexLayout() {
    motion::MotionInstancePage::Layout l;
    l.kind = &UApp3Indexes::kKind;
    l.nameControl = vmIndex::kName;
    l.selectorControl = vmIndex::kSelector;
    l.selectorTooltip = "Select Index Instance";
    l.selectorCreates = true;
    l.tabs = {{vmIndex::kOnline, vmIndex::kOnlineOption, "Online", 0x08},
              {vmIndex::kCalculations, 0, "Calculations", 0x20},
              {vmIndex::kRegistration, 0, "Registration", 0x10}};
    l.completeMask = vmIndex::kCompleteMask;
    l.persistence = "Index";
    l.sourceOnly = false;
    l.destinationBit = 0x01;
    l.sourceBit = 0x02;
    l.assignmentsBit = 0x04;
    return l;
}

bool IndexTypeOneOf(long t, std::initializer_list<long> values) {
    for (long v : values)
        if (t == v) return true;
    return false;
}

}  // namespace

vmIndex::vmIndex(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : MotionInstancePage(dialog, node, view, resources, IndexLayout()) {}

// Covers a page destroyed without _CleanUpNode: polling and the graph's hold on the registry end
// before the members go.
vmIndex::~vmIndex() {
    m_command.SetPollingEnable(FALSE);
    m_graph.ReleaseRegistry();
}

int vmIndex::DisplayDialog(UINT instance) {
    // Chosen anew at each display, before the base class shows the page: revision 12 gives 4016,
    // revision 13 gives 4116.
    m_uiDialog = DialogFor(ModuleRev());
    return BaseViewManager::DisplayDialog(instance);
}

// The controls whose values _UpdateControls reads directly. kRegistrationType is read there too
// but is missing here, as it is edited through its two buttons.
bool vmIndex::Routed(UINT id) const {
    return id == kWindowEnable || id == kPlsEnable || id == kTimedIndex || id == kType;
}

int vmIndex::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (Routed(id) || id == kRegistrationType1 || id == kRegistrationType2) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        _UpdateControls();
        return 1;
    }
    switch (id) {
    case kInitiate:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    case kNameList:
        // Claimed so that the table leaves it alone; the page offers nothing in it.
        return 1;
    case kChart: {
        auto* graph = QueryControl<IGraph>(control, IID_IGraph);
        if (!graph) return 1;
        if (auto* node = dynamic_cast<UApp3Index*>(m_pNode)) graph->SetMenu(&node->CommandItems());
        SvcChart* chart = nullptr;
        // The interface is needed only to fetch the chart handle, so it is released at once;
        // m_graph gets the chart last, when it already has its registry and instance.
        graph->GetChartHandle(&chart);
        graph->Release();
        m_graph.SetRegistry(_GetRegistryInterface());
        m_graph.SetInstance(NodeInstance());
        m_graph.SetGraph(chart);
        return 1;
    }
    default: return MotionInstancePage::_FirstChangeMapping(id);
    }
}

int vmIndex::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (Routed(id)) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    switch (id) {
    case kInitiate:
        ServeCommandButton(id::kInitiate, "Initiate the index", attribute, value);
        return 1;
    case kRegistrationType1:
    case kRegistrationType2:
        if (attribute == ATTR_AtomicDataType) {
            value = TqlVariant(7L);
        } else if (attribute == ATTR_HelpString || attribute == ATTR_HelpId) {
            value = _GetAttribute(kRegistrationType, attribute);
        } else if (attribute == ATTR_cvxValue) {
            // The two buttons show one parameter. With type 3 and registration type 1, second is
            // false, so button 1 reads 1 and button 2 reads 0; with another index type button 2
            // reads 1 whatever is stored. _UpdateControls uses the same rule, and the two must
            // stay in step.
            const bool second = ValueOf(kType) != 3 || ValueOf(kRegistrationType) == 2;
            value = TqlVariant((id == kRegistrationType2) == second ? 1L : 0L);
        } else {
            value = _GetAttribute(id, attribute);
        }
        return 1;
    default: {
        const int shared = ServeShared(id, attribute, value);
        return shared < 0 ? 0 : shared;
    }
    }
}

int vmIndex::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (Routed(id)) {
        const int written = _SetAttribute(id, attribute, value);
        // An index of type 6, 7 or 8 cannot be timed: the edit that makes it
        // one clears the timed index (viewing the page changes nothing).
        if (written && id == kType && attribute == ATTR_cvxValue && IndexTypeOneOf(ValueOf(kType), {6, 7, 8})) {
            TqlVariant zero(0L);
            _SetAttribute(kTimedIndex, ATTR_cvxValue, zero);
            _SetAttribute(kIndexTimeValue, ATTR_cvxValue, zero);
        }
        if (written && m_pNode) m_pNode->SetModified();
        // Runs after a refused write too, so that the controls agree with what is stored.
        _UpdateControls();
        return 1;
    }
    switch (id) {
    case kRegistrationType1:
    case kRegistrationType2: {
        // The button pressed decides the type; the value passed in is not looked at.
        TqlVariant type(id == kRegistrationType1 ? 1L : 2L);
        if (_SetAttribute(kRegistrationType, ATTR_cvxValue, type) && m_pNode) m_pNode->SetModified();
        _UpdateControls();
        return 1;
    }
    case kInitiate: {
        // One initiate at a time; the stop key pressed while it is written
        // (the write may first wait for the drive's answer to a read of the
        // same command) goes out right after it, so that the stop is never
        // overtaken by the index it should stop.
        if (m_initiating) return 1;
        m_initiating = true;
        RegistryIdType at[5] = {};
        // Stays the text of the message when Address fails, since the write is then skipped.
        std::string error = "The instance has no such command.";
        const bool addressed = Address(id::kInitiate, at);
        // The page may go inside the write (its index deleted): then nothing
        // of it is touched again, and a failure is still told.
        const std::weak_ptr<int> alive = m_alive;
        const bool sent = addressed && motion::WriteCommand(_GetRegistryInterface(), at, 1, &error);
        if (!alive.expired()) {
            m_initiating = false;
            // Both flags are cleared before SendStop, because its device write can let further
            // events in: another stop key then sends its own stop instead of being noted for an
            // initiate that is already over. The stop goes out even if the initiate failed.
            if (m_stopAfterInitiate) {
                m_stopAfterInitiate = false;
                SendStop();
            }
        }
        if (!sent) plat::MessageBox("Initiate Index failed.\n\n" + error, "Initiate Index", MB_OK | MB_ICONWARNING);
        return 1;
    }
    default: {
        const int shared = WriteShared(id, attribute, value);
        if (shared > 0 && id == kName && m_pNode) m_pNode->SetModified();
        return shared < 0 ? 0 : shared;
    }
    }
}

void vmIndex::CreateFromSelector() {
    CUApp* uapp = GetpUApp();
    if (uapp && uapp->GetOnlineStatus() == 1) {
        plat::MessageBox("Can not create an Index while online.", {}, MB_OK);
    } else if (plat::MessageBox("Do you want to create a new Index?", {}, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Only a created index returns early. Being online, answering No or a failed AddIndex all
        // fall through to the reset, so the selector does not stay on its extra entry.
        if (auto* indexes = dynamic_cast<UApp3Indexes*>(Collection()); indexes && indexes->AddIndex()) return;
    }
    ResetSelector();
}

// Applies the enable rules from the stored values. The order matters, as later blocks override
// earlier ones: for type 6 with a timed index still stored, the first block enables the time
// controls and the next one disables them again. It changes only the controls, never a parameter.
int vmIndex::_UpdateControls() {
    const long t = ValueOf(kType);
    EnableAll({kStartPosn[0], kStartPosn[1], kStartPosn[2]}, IndexTypeOneOf(t, {1, 4, 5, 6, 7}));
    EnableTab(kRegistrationLayoutTab, t == 3);
    if (t == 3) {
        EnableAll({kTimedIndex, kIndexTimeTitle, kIndexTimeValue, kIndexTimeUnits}, false);
    } else {
        EnableAll({kTimedIndex, kIndexTimeTitle}, true);
        EnableAll({kIndexTimeValue, kIndexTimeUnits}, ValueOf(kTimedIndex) != 0);
    }
    if (IndexTypeOneOf(t, {6, 7, 8})) {
        SetChecked(kTimedIndex, FALSE);
        EnableAll({kTimedIndex, kIndexTimeTitle, kIndexTimeValue, kIndexTimeUnits}, false);
    }
    const bool pls = ValueOf(kPlsEnable) != 0;
    for (UINT c : kPlsDistances) EnableControl(c, pls);
    // The limits need both conditions: a window switch left on has no effect here once the type is
    // no longer 3.
    const bool window = t == 3 && ValueOf(kWindowEnable) != 0;
    for (UINT c : kWindowLimits) EnableControl(c, window);
    const bool second = t != 3 || ValueOf(kRegistrationType) == 2;
    SetChecked(kRegistrationType2, second);
    SetChecked(kRegistrationType1, !second);
    for (UINT c : kAnalogRegistration) EnableControl(c, !second);
    const int type = RegistryType();
    // Must come after the general registration rule, which it overrides: here the second button is
    // ticked whatever is stored, and the choice is hidden.
    if (setup::IsOptionFamily(type) && ModuleRev() < 25) {
        SetChecked(kRegistrationType2, TRUE);
        SetChecked(kRegistrationType1, FALSE);
        for (UINT c : kAnalogRegistration) {
            EnableControl(c, FALSE);
            ShowControl(c, FALSE);
        }
        ShowAll({kRegistrationType1, kRegistrationType2}, false);
    }
    // Comes last, when it is settled which controls are shown.
    Arrange();
    return 1;
}

void vmIndex::ApplyOnline(UINT online) {
    EnableControl(kInitiate, online == 1 ? TRUE : FALSE);
    PollCommand(online == 1);
}

void vmIndex::PollCommand(bool on) { PollInstanceCommand(m_command, on); }

int vmIndex::StopImmediateCommand() {
    CUApp* uapp = GetpUApp();
    if (!uapp || uapp->GetOnlineStatus() != 1) return 0;
    // Sent whatever tab is selected: a stop asked for is never dropped.
    if (m_initiating) {
        // Counts as handled, although the stop goes out only when the initiate's write has
        // returned.
        m_stopAfterInitiate = true;
        return 1;
    }
    return SendStop();
}

int vmIndex::SendStop() {
    IRegistry* reg = _GetRegistryInterface();
    // The address names the axis and no index instance, so the stop is the same whichever index
    // the page shows.
    const RegistryIdType stop[5] = {id::kMotorAxis, id::kStop, 0, 0, 0};
    std::string error;
    if (!motion::WriteCommand(reg, stop, 1, &error)) {
        plat::MessageBox("The stop was not sent to the device.\n\n" + error, "Stop", MB_OK | MB_ICONERROR);
        return 0;
    }
    // Takes the command back to 0 after the 1; the return value rests on the write of the 1 alone.
    motion::WriteCommand(reg, stop, 0, &error);
    return 1;
}

int vmIndex::_CleanUpNode() {
    // Polling and the graph let go before the base class cleans up the node they were set up for.
    PollCommand(false);
    m_graph.ReleaseRegistry();
    return MotionInstancePage::_CleanUpNode();
}
