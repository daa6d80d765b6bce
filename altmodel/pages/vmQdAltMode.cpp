/*
 * Shows a tabbed page for choosing an alternate mode and keeps its controls in step with the
 * registry. The page enters itself in the page factory at load, so a node can create it by name.
 * Controls and Tabs are constant tables for the base page; _UpdateControls then reads the current
 * values, enables the fields behind each enable box and shows the setup tab of the chosen mode.
 */
#include "altmodel/pages/vmQdAltMode.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "viewkit/ITab.h"

namespace {

using qd::PageControl;

constexpr RegistryIdType kSetup = 20649;
constexpr RegistryIdType kAltModeDefault = 9011;
constexpr RegistryIdType kPulseMode = 20647;
constexpr RegistryIdType kInterpretation = 8391;
constexpr RegistryIdType kInputSource = 9081;

// The alternate modes and the logical page of each one's setup tab.
constexpr int kVelocityMode = 3;
// These values are compared with kAltModeDefault in _UpdateControls and also carried by the
// selectors in Controls, so both follow a change here.
constexpr int kTorqueMode = 4;
constexpr int kPulseModeValue = 2;

constexpr UINT kFilterEnable = 47005;
constexpr UINT kRecoveryDistEnable = 47019;
constexpr UINT kTorqueVelocityLimitEnable = 47027;
constexpr UINT kAnalogVelocityLimitEnable = 47120;

// Runs during static initialization; the constant itself is never read and exists for this side
// effect.
[[maybe_unused]] const bool kAltModeRegistered = [] {
    qd::PageFactory::Register("vmQdAltMode", [](UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE res) {
        return static_cast<BaseViewManager*>(new vmQdAltMode(dialog, node, view, res));
    });
    return true;
}();

}  // namespace

vmQdAltMode::vmQdAltMode(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

vmQdAltMode::~vmQdAltMode() = default;

// Selectors that share a parameter form one choice: 46000, 46001 and 46002 stand for 3, 4 and 2 of
// kAltModeDefault. The table is built once and shared by all pages of this class.
const std::vector<qd::PageControl>& vmQdAltMode::Controls() const {
    static const std::vector<PageControl> controls = {
        qd::SelectorControl(46000, kSetup, kAltModeDefault, kVelocityMode),
        qd::SelectorControl(46001, kSetup, kAltModeDefault, kTorqueMode),
        qd::SelectorControl(46002, kSetup, kAltModeDefault, kPulseModeValue),
        qd::CaptionControl(46003, "Alternate Mode Enabled", "LED turns on when Altenate Mode is active"),
        qd::CaptionControl(46004, "Velocity Limiting Active", "LED turns ON when torque mode velocity limit is active"),
        qd::PhantomControl(46005, 47494, 21),
        qd::PhantomControl(46006, 47690, 26),
        qd::SelectorControl(46007, kPulseMode, kInterpretation, 1),
        qd::SelectorControl(46008, kPulseMode, kInterpretation, 2),
        qd::SelectorControl(46009, kPulseMode, kInterpretation, 0),
        qd::SelectorControl(46010, kPulseMode, kInputSource, 0),
        qd::SelectorControl(46011, kPulseMode, kInputSource, 1),
        PageControl{kFilterEnable, PageControl::EnableBox},
        PageControl{kRecoveryDistEnable, PageControl::EnableBox},
        PageControl{kTorqueVelocityLimitEnable, PageControl::EnableBox},
        PageControl{kAnalogVelocityLimitEnable, PageControl::EnableBox},
    };
    return controls;
}

// The position here is the logical page number used in _UpdateControls: "Online" is 0 and "Pulse
// Mode Setup" is 3, so reordering the tabs means changing the numbers there too.
const std::vector<qd::PageTab>& vmQdAltMode::Tabs() const {
    static const std::vector<qd::PageTab> tabs = {
        {4437, "Online"}, {4434, "Velocity Mode Setup"}, {4435, "Torque Mode Setup"}, {4436, "Pulse Mode Setup"}};
    return tabs;
}

int vmQdAltMode::DisplayDialog(UINT instance) {
    // Indexer types use the class's own dialog in place of the one given to the constructor. This
    // must come before the base call, which does the displaying; without a node the given dialog
    // stays.
    if (GetUappNode() && qd::IsIndexerType(qd::RegistryType(*GetUappNode()))) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

int vmQdAltMode::_UpdateControls() {
    // Before the dialog is loaded there are no controls to enable, so 0 is returned and nothing is
    // read.
    if (!m_bDialogLoaded) return 0;
    // Any nonzero value counts as on, so a box holding 0 greys out its range of fields.
    auto on = [this](UINT box) { return static_cast<int>(_GetAttribute(box, ATTR_cvxValue)) != 0 ? TRUE : FALSE; };
    EnableRange(47013, 47015, on(kRecoveryDistEnable));
    EnableRange(47002, 47004, on(kFilterEnable));
    EnableRange(47021, 47026, on(kTorqueVelocityLimitEnable));
    EnableRange(47117, 47119, on(kAnalogVelocityLimitEnable));
    ITab* tab = Tab();
    // The field ranges are already updated by now; 0 here means that just the tabs were left
    // alone.
    if (!tab) return 0;
    const int mode = ParameterValue(kSetup, kAltModeDefault);
    // At most one setup tab shows: mode 4 shows page 2 and hides 1 and 3, while a value such as 0
    // hides all three. Page 0 is not touched.
    tab->ShowLogicalPage(1, mode == kVelocityMode);
    tab->ShowLogicalPage(2, mode == kTorqueMode);
    tab->ShowLogicalPage(3, mode == kPulseModeValue);
    // Gives back the reference obtained from Tab, which the early return above doesn't hold.
    tab->Release();
    return 1;
}
