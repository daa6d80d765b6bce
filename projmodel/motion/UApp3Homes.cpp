/*
 * Builds the tree nodes for the homes and runs the page on which one home is edited. The page's
 * reads and writes first go through its own cases (limit enable, reference, radio buttons,
 * initiate) and then fall through to the shared handlers of the page base. Writing the limit
 * enable, the reference or the offset type ends in _UpdateControls, which works out ticks and
 * enable states from the stored values, not from the click. The online state arrives in
 * ApplyOnline, which switches the initiate button and the polling of m_command together;
 * _CleanUpNode and the page's destructor turn that polling off again.
 */
#include "projmodel/motion/UApp3Homes.h"

#include "corelib/IRegistry.h"
#include "projmodel/motion/MotionIds.h"
#include "viewkit/IViewkit.h"

namespace {

namespace id = motion::ids;
constexpr UINT kOnSensorActionControl = 41217, kOffsetTypeControl = 41243;
// Each pair is enabled or disabled as one by _UpdateControls: the first follows kLimitDistEnable,
// the second follows offset type 2.
constexpr UINT kLimitDist[] = {41234, 41235}, kSpecifiedOffset[] = {41257, 41258};

motion::MotionInstancePage::Layout HomeLayout() {
    motion::MotionInstancePage::Layout l;
    l.kind = &UApp3Homes::kKind;
    l.nameControl = vmHome::kName;
    l.selectorControl = vmHome::kSelector;
    l.selectorTooltip = "Select Home Instance";
    l.selectorCreates = false;
    l.tabs = {{vmHome::kOnline, vmHome::kOnlineOption, "Online", 0x8}};
    // The mask 0xF is the union of the bits handed out here: 0x1 destination, 0x2 source, 0x4
    // assignments and 0x8 for the Online tab. Bits and mask have to change together.
    l.completeMask = vmHome::kCompleteMask;
    l.persistence = "Home";
    l.sourceOnly = false;
    l.destinationBit = 0x1;
    l.sourceBit = 0x2;
    l.assignmentsBit = 0x4;
    return l;
}

}  // namespace

// One record serves the collection, each home node and, by its address in HomeLayout, the page, so
// a change here reaches all three.
const motion::InstanceKind UApp3Homes::kKind = {
    id::kHome, id::kHomeInstance, id::kInitiate, UAppNodeBase::idHomes, UAppNodeBase::idHome,
    kCaption, 10, 11, vmHome::kDialog, "Home #%d", 2, "Homes_Window"};

UApp3Homes::UApp3Homes(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : FixedCollection(uapp, view, resources, kKind) {}

UApp3Home::UApp3Home(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : MotionInstance(uapp, view, resources, UApp3Homes::kKind) {
    SetViewManager(new vmHome(vmHome::kDialog, this, view, resources));
}

UApp3Home::~UApp3Home() = default;

// Reference, time base, velocity, ramps, on-sensor action, offset type,
// calculated and specified offset, limit distance enable and limit, end position.
void UApp3Home::Print(PrintJob* job) {
    if (PrintHead(job)) {
        m_columnPositions = {50, 75, 100, 300};
        PrintRows(job, 3, 3,
                  {{id::kName, 1}, {0x203F, 1}, {0x2014, 1}, {0x2005, 1}, {0x2003, 1}, {0x2004, 1},
                   {vmHome::kOnSensorAction, 1}, {vmHome::kOffsetType, 1}, {0x2565, 2}, {0x2101, 2}, {0x203D, 1},
                   {0x203C, 2}, {0x201B, 1}});
    }
    // Runs even when PrintHead declines, so skipping this node's own rows does not skip the base's
    // printing.
    UAppNodeBase::Print(job);
}

// ---- page ----

vmHome::vmHome(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : MotionInstancePage(dialog, node, view, resources, HomeLayout()) {}

vmHome::~vmHome() { m_command.SetPollingEnable(FALSE); }

// Returns an entry of a static table, so the pointer stays valid, or null when the id is not a
// radio button. Callers use the null as their test for "not a radio".
const vmHome::Radio* vmHome::RadioOf(UINT id) {
    static const Radio radios[] = {{kOffsetSpecified, kOffsetTypeControl, 2},
                                   {kOffsetCalculated, kOffsetTypeControl, 1},
                                   {kSensorAction2, kOnSensorActionControl, 2},
                                   {kSensorAction1, kOnSensorActionControl, 1}};
    for (const Radio& r : radios)
        if (r.id == id) return &r;
    return nullptr;
}

// Binds a control the first time it is seen. The return is 0 without a control and 1 for the ids
// dealt with here; the rest are left to the page base.
int vmHome::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    // Their texts are the template's, not the parameters' titles.
    for (UINT shared : kSharedTexts)
        if (id == shared) return 1;
    if (id == kLimitDistEnable || id == kReference || id == kInitiate || RadioOf(id)) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        // _UpdateControls does not touch this tick, so it has to be taken from the stored value at
        // binding.
        if (id == kLimitDistEnable) SetChecked(id, ValueOf(id) != 0);
        if (id != kInitiate) _UpdateControls();
        return 1;
    }
    return MotionInstancePage::_FirstChangeMapping(id);
}

int vmHome::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kLimitDistEnable || id == kReference) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    if (const Radio* r = RadioOf(id)) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(7L); break;
        case ATTR_HelpString:
        // Help is that of the parameter behind the button, so both buttons of a pair give the same
        // help.
        case ATTR_HelpId: value = _GetAttribute(r->parameterControl, attribute); break;
        case ATTR_cvxValue: {
            // Comparing two tests for equality leaves exactly one button of a pair picked, even
            // for a stored value outside 1 and 2. With action 0 stored, kSensorAction2 gives false
            // == false and reads 1, while kSensorAction1 gives false == true and reads 0.
            const long now = ValueOf(r->parameterControl);
            // Value 1 of the on-sensor action picks 44053, anything else 44052;
            // offset type 2 picks 44050, anything else 44051.
            const bool picked = r->parameterControl == kOnSensorActionControl ? (now == 1) == (r->value == 1)
                                                                              : (now == 2) == (r->value == 2);
            value = TqlVariant(picked ? 1L : 0L);
            break;
        }
        default: value = TqlVariant(0L); break;
        }
        return 1;
    }
    if (id == kInitiate) {
        ServeCommandButton(id::kInitiate, "Initiate the home", attribute, value);
        return 1;
    }
    const int shared = ServeShared(id, attribute, value);
    // A negative result of ServeShared is turned into 0, so callers of this method do not see it.
    return shared < 0 ? 0 : shared;
}

int vmHome::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kLimitDistEnable || id == kReference) {
        if (_SetAttribute(id, attribute, value) && m_pNode) m_pNode->SetModified();
        // Runs after a refused write as well, so the enable states follow what is stored.
        _UpdateControls();
        return 1;
    }
    if (const Radio* r = RadioOf(id)) {
        // The incoming value is not looked at; the button's own table value is written. A click on
        // kOffsetSpecified thus writes 2 to control 41243.
        TqlVariant v(r->value);
        if (_SetAttribute(r->parameterControl, ATTR_cvxValue, v) && m_pNode) m_pNode->SetModified();
        // The offset type decides whether the specified offset can be edited; the on-sensor action
        // decides no enable state, so it needs no refresh.
        if (r->parameterControl == kOffsetTypeControl) _UpdateControls();
        return 1;
    }
    if (id == kInitiate) {
        Initiate(id::kInitiate, "Initiate Home");
        return 1;
    }
    const int shared = WriteShared(id, attribute, value);
    if (shared > 0 && id == kName && m_pNode) m_pNode->SetModified();
    return shared < 0 ? 0 : shared;
}

// Derives the dependent states from the stored values. Its fallbacks must match the picked rule in
// GetAttribute: an action other than 1 ticks kSensorAction2, and an offset type other than 2 ticks
// kOffsetCalculated.
int vmHome::_UpdateControls() {
    const bool action1 = ValueOf(kOnSensorActionControl) == 1;
    SetChecked(kSensorAction1, action1);
    SetChecked(kSensorAction2, !action1);
    EnableAll({kLimitDist[0], kLimitDist[1]}, ValueOf(kLimitDistEnable) != 0);
    const bool specified = ValueOf(kOffsetTypeControl) == 2;
    SetChecked(kOffsetSpecified, specified);
    SetChecked(kOffsetCalculated, !specified);
    EnableAll({kSpecifiedOffset[0], kSpecifiedOffset[1]}, specified);
    // With reference 1 the on-sensor action cannot be chosen, so both buttons are disabled; their
    // ticks still show the stored action.
    EnableAll({kSensorAction2, kSensorAction1}, ValueOf(kReference) != 1);
    Arrange();
    return 1;
}

// Just the value 1 counts as online; any other value disables the button and stops the polling.
void vmHome::ApplyOnline(UINT online) {
    EnableControl(kInitiate, online == 1 ? TRUE : FALSE);
    PollCommand(online == 1);
}

void vmHome::PollCommand(bool on) { PollInstanceCommand(m_command, on); }

int vmHome::_CleanUpNode() {
    // Polling ends before the base cleans up the page, so the command is no longer polled while
    // that happens.
    PollCommand(false);
    return MotionInstancePage::_CleanUpNode();
}
