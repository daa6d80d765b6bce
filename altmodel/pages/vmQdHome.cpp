/*
 * Maps the home page's controls onto parameters of one registry object, so the registry and not
 * the page holds the settings. Four radio buttons share two parameters: a read turns the stored
 * value into a checked state, and a write stores the radio's own constant. Controls that are
 * neither a radio nor the start button go on to vmQdPage. A radio or start button write ends in
 * _UpdateControls, which applies the rules between the settings and refreshes the radios, so it
 * has to run after the registry has changed.
 */
#include "altmodel/pages/vmQdHome.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "corelib/IRegistry.h"
#include "altmodel/pages/QdPageSupport.h"
#include "viewkit/IViewkit.h"

namespace {

constexpr RegistryIdType kHomeObject = 20499;
constexpr RegistryIdType kOffsetType = 8251;
constexpr RegistryIdType kOnSensorAction = 8254;
constexpr RegistryIdType kReference = 8255;

// The table controls the page routes through itself.
constexpr UINT kChainIntoIndexEnable = 47367;
constexpr UINT kHomeType = 47372;
constexpr UINT kLimitDistEnable = 47378;
constexpr UINT kOffsetTypeRow = 47380;
constexpr UINT kReferenceRow = 47388;

constexpr int kOneSideHome = 1;
constexpr int kReferenceSensor = 0;
constexpr int kReferenceMarker = 1;

// Two rows with the same parameter form a pair, and the radio whose value equals the stored one
// shows as set. With 8251 holding 1, control 44050 is set and 44051 is clear.
struct HomeRadio {
    UINT id;
    RegistryIdType parameter;
    int value;
    const char* help;
};
constexpr const char* kOffsetHelp = "Select the type of offset to perform when the home reference activates";
constexpr const char* kSensorHelp =
    "Define how the system should react if the home sensor is active when the home is initiated";
constexpr HomeRadio kRadios[] = {
    {vmQdHome::kSpecifiedOffset, kOffsetType, 1, kOffsetHelp},
    {vmQdHome::kCalculatedOffset, kOffsetType, 0, kOffsetHelp},
    {vmQdHome::kHomeOnSensor, kOnSensorAction, 0, kSensorHelp},
    {vmQdHome::kBackOffSensor, kOnSensorAction, 1, kSensorHelp},
};

// Returns null for an id outside the table, which GetAttribute and SetAttribute use to move on to
// the other controls.
const HomeRadio* RadioOf(UINT id) {
    for (const HomeRadio& r : kRadios)
        if (r.id == id) return &r;
    return nullptr;
}

}  // namespace

vmQdHome::vmQdHome(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

int vmQdHome::DisplayDialog(UINT instance) {
    // The dialog id is replaced before the base class displays it. Without a node, or for another
    // drive type, the id already held stays in use.
    if (GetUappNode() && qd::IsIndexerType(qd::RegistryType(*GetUappNode()))) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

const std::vector<qd::PageControl>& vmQdHome::Controls() const {
    // Radios and the button are answered below; the table controls follow
    // the enable-box protocol, so that a change re-evaluates the rules. The
    // offset type is both a field and the offset radios: either one typed
    // or clicked shows in the other.
    static const std::vector<qd::PageControl> controls = {
        {kSpecifiedOffset, qd::PageControl::EnableBox}, {kCalculatedOffset, qd::PageControl::EnableBox},
        {kHomeOnSensor, qd::PageControl::EnableBox},     {kBackOffSensor, qd::PageControl::EnableBox},
        {kStartHome, qd::PageControl::EnableBox},        {kChainIntoIndexEnable, qd::PageControl::EnableBox},
        {kHomeType, qd::PageControl::EnableBox},         {kLimitDistEnable, qd::PageControl::EnableBox},
        {kOffsetTypeRow, qd::PageControl::EnableBox},    {kReferenceRow, qd::PageControl::EnableBox},
    };
    return controls;
}

const std::vector<qd::PageTab>& vmQdHome::Tabs() const {
    static const std::vector<qd::PageTab> tabs = {{4449, "Online"}};
    return tabs;
}

// For a radio the registry answers first, and the switch then replaces the attributes on which a
// radio differs from its parameter. The rest keep what the registry gave.
int vmQdHome::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (const HomeRadio* r = RadioOf(controlId)) {
        if (IRegistry* reg = _GetRegistryInterface()) {
            RegistryIdType address[5] = {kHomeObject, r->parameter, 0, 0, 0};
            reg->GetAttribute(address, attribute, value);
        }
        switch (attribute) {
        case ATTR_AtomicDataType: value = qd::kBooleanDataType; break;
        case ATTR_HelpString: value = r->help; break;
        // The value still holds the stored parameter here, so the registry read has to come first.
        // A stored on-sensor action of 1 gives 0 for 44052 and 1 for 44053.
        case ATTR_cvxValue: value = static_cast<int>(value) == r->value ? 1 : 0; break;
        case ATTR_HelpId: value = static_cast<unsigned long>(qd::kControlHelpBase + controlId); break;
        default: break;
        }
        return 1;
    }
    if (controlId == kStartHome) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = qd::kBooleanDataType; break;
        case ATTR_HelpString: value = "Initiate the home profile"; break;
        case ATTR_HelpId: value = static_cast<unsigned long>(qd::kControlHelpBase + controlId); break;
        // The button has no stored state, so its value and its remaining attributes read as 0.
        default: value = 0; break;
        }
        return 1;
    }
    return vmQdPage::GetAttribute(controlId, attribute, value);
}

int vmQdHome::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    if (const HomeRadio* r = RadioOf(controlId)) {
        // A radio writes its own value, whatever it is given.
        if (reg) {
            RegistryIdType address[5] = {kHomeObject, r->parameter, 0, 0, 0};
            TqlVariant v(r->value);
            reg->SetAttribute(address, ATTR_cvxValue, v);
        }
        // The other radio of the pair needs no write of its own: both read the same parameter, and
        // this call refreshes them together.
        _UpdateControls();
        return 1;
    }
    if (controlId == kStartHome) {
        // The user pressed Home: a drive that did not take it must not look homing.
        qd::StartDriveCommand(reg, {{qd::kControlPanelOpcode, kOpcodeHome}}, "vmQdHome",
                              "The drive did not take the home command: the home was not started.");
        _UpdateControls();
        return 1;
    }
    return vmQdPage::SetAttribute(controlId, attribute, value);
}

// Besides enabling controls, this writes to the registry when the home is one-sided. It does
// nothing until the dialog is loaded.
int vmQdHome::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    auto on = [this](UINT row) { return static_cast<int>(_GetAttribute(row, ATTR_cvxValue)) != 0 ? TRUE : FALSE; };
    EnableControl(47364, on(kChainIntoIndexEnable));
    EnableRange(47375, 47377, on(kLimitDistEnable));
    EnableRange(47391, 47392, on(kOffsetTypeRow));
    if (static_cast<int>(_GetAttribute(kHomeType, ATTR_cvxValue)) == kOneSideHome) {
        // A one-side home homes to the sensor: the reference is set and locked.
        if (IRegistry* reg = _GetRegistryInterface()) {
            RegistryIdType address[5] = {kHomeObject, kReference, 0, 0, 0};
            TqlVariant sensor(kReferenceSensor);
            reg->SetAttribute(address, ATTR_cvxValue, sensor);
        }
        // The row is published again after the write, so that it shows the forced value before it
        // is locked.
        if (IViewkit* reference = GetControl(kReferenceRow)) SetPublisherToCUApp(reference, ATTR_cvxValue);
        EnableControl(kReferenceRow, FALSE);
    } else {
        // Leaving the one-side type unlocks the reference but does not bring back an earlier
        // choice, which the forced write has replaced.
        EnableControl(kReferenceRow, TRUE);
    }
    // Read after the one-side branch, because that branch may just have changed the reference. A
    // stored marker (1) under a one-side home becomes 0 there, so notMarker is TRUE and both
    // on-sensor radios are enabled.
    const BOOL notMarker = static_cast<int>(_GetAttribute(kReferenceRow, ATTR_cvxValue)) != kReferenceMarker;
    EnableControl(kHomeOnSensor, notMarker);
    EnableControl(kBackOffSensor, notMarker);
    // The radios and the offset type field show what the home now holds,
    // whichever of them was changed.
    for (const HomeRadio& r : kRadios) RefreshControl(r.id);
    RefreshControl(kOffsetTypeRow);
    return 1;
}
