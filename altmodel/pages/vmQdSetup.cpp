/*
 * Serves two drive setup dialogs by translating between control ids and registry parameters. Reads
 * enter through GetAttribute and writes through SetAttribute; the controls both pages share go
 * through GetCommon and SetCommon, while the second page first tries its own mode and preset
 * controls and hands what is left to vmQdPage. A handled write ends in _UpdateControls, which
 * reads the parameters again and sets checks, enabling and visibility from them. The operating
 * mode lives in the registry and is read by Mode(); the second page itself keeps just the preset
 * being edited and the last velocity sub-mode chosen.
 */
#include "altmodel/pages/vmQdSetup.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "viewkit/IControlData.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"

namespace {

constexpr RegistryIdType kSetupObject = 20649;
constexpr RegistryIdType kPositiveDirection = 8265;
constexpr RegistryIdType kOperatingMode = 9096;  // Setup.OperatingModeExpanded
constexpr UINT kDirectionRow = 47930;
constexpr UINT kSetupUseMotorFileRow = 47668;
constexpr UINT kSetupMotorType = 47656;
constexpr UINT kSetupMotorTypeTitle = 47658;
constexpr UINT kModbusId = 47915;
constexpr int kSetupMotorFileRev = 28;
constexpr const char* kSetupMotorHelp =
    "Motor is defined within the application, (\"Use Data from Motor data file\" is not checked)";

// Operating modes and the radio button of each.
constexpr int kModeNone = 0, kModeTorque = 20, kModeAnalog = 30, kModePresets = 31, kModePulse = 40,
              kModeBoth = 50, kModeAnalogPosition = 80;
struct ModeButton {
    UINT id;
    int mode;
};
// These three modes together count as velocity mode. They have their own table because a click
// here must also be remembered in m_velocitySubMode, which a click on a kModes button must not
// change.
constexpr ModeButton kSubModes[] = {{46015, kModeAnalog}, {46016, kModePresets}, {46017, kModeBoth}};
constexpr ModeButton kModes[] = {{46019, kModeTorque}, {46020, kModePulse}, {46133, kModeAnalogPosition}, {46022, kModeNone}};

// Returns null when the id is not a mode button, and callers use that to go on to their other
// controls.
const ModeButton* FindMode(const ModeButton* first, const ModeButton* last, UINT id) {
    for (const ModeButton* m = first; m != last; ++m)
        if (m->id == id) return m;
    return nullptr;
}
bool IsVelocityMode(int mode) { return mode == kModeAnalog || mode == kModePresets || mode == kModeBoth; }

// The preset controls: velocity and acceleration of Preset.<n>.
constexpr UINT kPresetVelocityUnitsRow = 47760;
constexpr UINT kPresetAccelUnitsRow = 47754;

// Fills the caller's array and returns the same pointer, so the call can stand directly in an
// argument list. The array needs room for five ids; the last three are cleared because callers
// pass it uninitialised.
RegistryIdType* SetupAddress(RegistryIdType address[5], RegistryIdType parameter) {
    address[0] = kSetupObject;
    address[1] = parameter;
    address[2] = address[3] = address[4] = 0;
    return address;
}

}  // namespace

// ---- vmQdSetup ----

vmQdSetup::vmQdSetup(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

// The dialog id must be settled before the base call. An indexer drive gets kDialog; for another
// type, or without a node, the id given to the constructor stays.
int vmQdSetup::DisplayDialog(UINT instance) {
    if (GetUappNode() && qd::IsIndexerType(qd::RegistryType(*GetUappNode()))) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

const std::vector<qd::PageControl>& vmQdSetup::Controls() const {
    static const std::vector<qd::PageControl> controls = {
        {kDirectionForward, qd::PageControl::EnableBox}, {kDirectionReverse, qd::PageControl::EnableBox},
        {kFrequencyNote, qd::PageControl::EnableBox},    {kScaleEnable, qd::PageControl::EnableBox},
        {kDefinedInProject, qd::PageControl::EnableBox}, {kAxisName, qd::PageControl::EnableBox},
        {kDriveType, qd::PageControl::EnableBox},
    };
    return controls;
}

// Returns true when the control is one of the shared ones; result then holds what GetAttribute
// must return. The two are separate so that a control can be claimed and still answer 0.
bool vmQdSetup::GetCommon(UINT controlId, AttributeIdEnum attribute, TqlVariant& value, int& result) {
    result = 1;
    switch (controlId) {
    case kDirectionForward:
    case kDirectionReverse:
        // Both answer the parameter itself; their checks are set by _UpdateControls.
        if (IRegistry* reg = _GetRegistryInterface()) {
            RegistryIdType address[5];
            reg->GetAttribute(SetupAddress(address, kPositiveDirection), attribute, value);
        }
        return true;
    case kFrequencyNote:
        // The help id of this note is answered with 0 and an untouched value. Since the function
        // still returns true, vmQdSetupWyb does not pass the request on to vmQdPage.
        if (attribute == ATTR_HelpId) result = 0;
        else value = _GetAttribute(controlId, attribute);
        return true;
    case kDefinedInProject:
        if (attribute == ATTR_HelpString) value = kSetupMotorHelp;
        else if (attribute == ATTR_HelpId) value = static_cast<unsigned long>(qd::kControlHelpBase + controlId);
        else value = 0;
        return true;
    case kAxisName:
    case kDriveType:
    case kScaleEnable: value = _GetAttribute(controlId, attribute); return true;
    default: return false;
    }
}

bool vmQdSetup::SetCommon(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    switch (controlId) {
    case kDirectionForward:
    case kDirectionReverse:
        if (IRegistry* reg = _GetRegistryInterface()) {
            RegistryIdType address[5];
            // The button decides the value, not what the caller passed: forward stores 1 and
            // reverse 0, and the write goes to ATTR_cvxValue whatever attribute was named.
            TqlVariant direction(controlId == kDirectionForward ? 1 : 0);
            reg->SetAttribute(SetupAddress(address, kPositiveDirection), ATTR_cvxValue, direction);
        }
        return true;
    case kDefinedInProject: return true;
    case kAxisName:
        // The write comes first, so the new name is already stored when it is handed to the
        // container.
        _SetAttribute(controlId, attribute, value);
        // The axis name is the project's module name, the root node's caption.
        if (GetUappNode()) qd::HandAxisNameToContainer(*GetUappNode());
        return true;
    case kDriveType:
    case kScaleEnable: _SetAttribute(controlId, attribute, value); return true;
    default: return false;
    }
}

int vmQdSetup::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    int result = 0;
    return GetCommon(controlId, attribute, value, result) ? result : 0;
}

int vmQdSetup::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (!SetCommon(controlId, attribute, value)) return 0;
    _UpdateControls();
    return 1;
}

void vmQdSetup::UpdateScaleAndDirection() {
    const BOOL scale = static_cast<int>(_GetAttribute(kScaleEnable, ATTR_cvxValue)) != 0 ? TRUE : FALSE;
    for (UINT id : {47944u, 47942u, 46021u}) EnableControl(id, scale);
    // Reads the direction back instead of relying on the last click. A value other than 1 or 0
    // leaves both buttons unchecked.
    const int direction = static_cast<int>(_GetAttribute(kDirectionRow, ATTR_cvxValue));
    SetChecked(kDirectionForward, direction == 1);
    SetChecked(kDirectionReverse, direction == 0);
}

void vmQdSetup::ShowFrequency(BOOL show) {
    for (UINT id : {47941u, 47939u, kFrequencyNote}) ShowControl(id, show);
}

int vmQdSetup::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    UpdateScaleAndDirection();
    // Without a node the type is 0, which is in neither list, so the frequency controls keep the
    // visibility they have.
    const int t = GetUappNode() ? qd::RegistryType(*GetUappNode()) : 0;
    if (t == 11 || t == 12 || t == 14 || t == 15) ShowFrequency(FALSE);
    else if (t == 19) ShowFrequency(TRUE);
    return 1;
}

int vmQdSetup::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) return 0;
    const BOOL on = online == 1 ? TRUE : FALSE;
    // The motor comes from the motor file: a choice from revision 28 on,
    // before it the drive's own while online.
    const BOOL file = GetRegistryRev() >= kSetupMotorFileRev
                          ? (static_cast<int>(_GetAttribute(kSetupUseMotorFileRow, ATTR_cvxValue)) != 0 ? TRUE : FALSE)
                          : on;
    // The motor type can be edited only offline with the motor file in use. At revision 28 with
    // the box set, file is TRUE and the control is enabled offline. At revision 27 file equals on,
    // so online the control is shown but disabled, and offline it is hidden and kDefinedInProject
    // takes its place.
    EnableControl(kSetupMotorType, !on && file);
    EnableControl(kDriveType, !on);
    EnableControl(kModbusId, !on);
    ShowControl(kSetupMotorType, file);
    ShowControl(kSetupMotorTypeTitle, file);
    ShowControl(kDefinedInProject, !file);
    return 1;
}

// ---- vmQdSetupWyb ----

vmQdSetupWyb::vmQdSetupWyb(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdSetup(dialog, node, view, resources) {}

int vmQdSetupWyb::DisplayDialog(UINT instance) {
    // Goes straight to BaseViewManager afterwards, so the indexer test in vmQdSetup::DisplayDialog
    // does not run for this page.
    if (GetUappNode() && qd::IsBaseType(qd::RegistryType(*GetUappNode()))) m_uiDialog = kDialogWyb;
    return BaseViewManager::DisplayDialog(instance);
}

const std::vector<qd::PageControl>& vmQdSetupWyb::Controls() const {
    auto selector = [](UINT id, RegistryIdType parameter, int value) {
        return qd::SelectorControl(id, 20647, parameter, value);  // PulseMode
    };
    auto phantom = [](UINT id, UINT row) { return qd::PhantomControl(id, row); };
    static const std::vector<qd::PageControl> controls = [&] {
        // Starts from a copy of the shared list, so a control added to vmQdSetup appears here too.
        // The call must stay qualified, because a plain Controls() would enter this override
        // again.
        std::vector<qd::PageControl> c = vmQdSetup::Controls();
        for (UINT id : {46015u, 46016u, 46017u, 46018u, 46019u, 46020u, 46022u, 46133u, 47120u, 47716u, 46027u, 46028u,
                        46029u})
            c.push_back({id, qd::PageControl::EnableBox});
        // The pulse interpretation and the pulse input source.
        c.push_back(selector(46007, 8391, 1));
        // Each of these buttons stands for one value of its parameter. For 8391 the buttons 46007,
        // 46008 and 46009 mean 1, 2 and 0, so the values do not follow the order of the ids.
        c.push_back(selector(46008, 8391, 2));
        c.push_back(selector(46009, 8391, 0));
        c.push_back(selector(46010, 9081, 0));
        c.push_back(selector(46011, 9081, 1));
        // The preset's titles and units at instance 0.
        c.push_back(phantom(46023, 47761));
        c.push_back(phantom(46024, 47755));
        c.push_back(phantom(46025, kPresetVelocityUnitsRow));
        c.push_back(phantom(46026, kPresetAccelUnitsRow));
        return c;
    }();
    return controls;
}

// The order matters: _UpdateControls shows these pages by position, from 0 for velocity to 3 for
// analog position. A tab inserted in the middle would shift the ones after it.
const std::vector<qd::PageTab>& vmQdSetupWyb::Tabs() const {
    static const std::vector<qd::PageTab> tabs = {{4443, "Velocity Mode Setup"},
                                                  {4444, "Torque Mode Setup"},
                                                  {4445, "Pulse Mode Setup"},
                                                  {4455, "Analog Position Mode Setup"}};
    return tabs;
}

// Reads the parameter on each call and keeps no copy, so a mode changed elsewhere is seen at the
// next update. Without a registry it gives 0, which is kModeNone.
int vmQdSetupWyb::Mode() const {
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType address[5];
    TqlVariant v(0);
    if (reg) reg->GetAttribute(SetupAddress(address, kOperatingMode), ATTR_cvxValue, v);
    return static_cast<int>(v);
}

bool vmQdSetupWyb::PresetAddress(UINT controlId, RegistryIdType address[5]) const {
    // The address comes from the units row of the same preset value, converted to the instance in
    // m_preset. An id other than kPresetVelocity selects the acceleration row, so callers must
    // pass one of the two preset controls. On false the address must not be used.
    const SvcDbItemStruct* row = _LookupControl(controlId == kPresetVelocity ? kPresetVelocityUnitsRow : kPresetAccelUnitsRow);
    return row && ConvertedAddress(*row, m_preset, address);
}

int vmQdSetupWyb::_FirstChangeMapping(UINT controlId) {
    if (controlId != kPresetSelector) return vmQdPage::_FirstChangeMapping(controlId);
    IViewkit* control = GetControl(controlId);
    void* data = nullptr;
    if (!control || FAILED(control->QueryInterface(IID_IControlData, &data)) || !data) return 0;
    for (int n = 0; n < kPresets; ++n)
        static_cast<IControlData*>(data)->AddString(std::to_string(n), static_cast<WORD>(n));
    static_cast<IControlData*>(data)->Release();
    // Published after the entries are added, so that the current preset has an entry to select.
    SetPublisherToCUApp(control, ATTR_cvxValue);
    _UpdateControls();
    return 1;
}

int vmQdSetupWyb::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType address[5];
    if (const ModeButton* m = FindMode(std::begin(kSubModes), std::end(kSubModes), controlId)) {
        if (attribute == ATTR_HelpId) value = static_cast<unsigned long>(qd::kControlHelpBase + controlId);
        else if (attribute == ATTR_HelpString)
            value = "Use these radio buttons to select the desired sub-operating mode within Velocity Mode";
        else if (attribute == ATTR_cvxValue) value = Mode() == m->mode ? 1 : 0;
        else if (reg) reg->GetAttribute(SetupAddress(address, kOperatingMode), attribute, value);
        return 1;
    }
    if (const ModeButton* m = FindMode(std::begin(kModes), std::end(kModes), controlId)) {
        if (attribute == ATTR_cvxValue) value = Mode() == m->mode ? 1 : 0;
        else if (reg) reg->GetAttribute(SetupAddress(address, kOperatingMode), attribute, value);
        return 1;
    }
    switch (controlId) {
    // This one button stands for modes 30, 31 and 50, which is why it is not in kModes.
    case kVelocityMode:
        if (attribute == ATTR_AtomicDataType) value = qd::kBooleanDataType;
        else if (attribute == ATTR_HelpString) value = "Use these radio buttons to select the desired operating mode of the drive";
        else if (attribute == ATTR_cvxValue) value = IsVelocityMode(Mode()) ? 1 : 0;
        else if (attribute == ATTR_HelpId && reg) reg->GetAttribute(SetupAddress(address, kOperatingMode), ATTR_HelpId, value);
        return 1;
    case kPresetVelocity:
    case kPresetAccel:
        // The address follows m_preset, so the same control reads another preset once the selector
        // changes. If no address can be formed, value is left alone and the request still counts
        // as handled.
        if (reg && PresetAddress(controlId, address)) reg->GetAttribute(address, attribute, value);
        return 1;
    case 46029:
        if (attribute == ATTR_Title) value = "Preset Number";
        else if (attribute == ATTR_HelpString) value = "Select desired Velocity Preset value to edit";
        else value = 0;
        return 1;
    // Answered from the page and not from the registry: the value is m_preset, so choosing a
    // preset to edit changes no parameter.
    case kPresetSelector:
        // The presets are 0 to 7: the range the selector offers.
        if (attribute == ATTR_AtomicDataType) value = 3;
        else if (attribute == ATTR_Min) value = 0;
        else if (attribute == ATTR_Max) value = kPresets - 1;
        else if (attribute == ATTR_HelpString) value = "Choose the desired preset velocity";
        else if (attribute == ATTR_cvxValue) value = static_cast<int>(m_preset);
        else if (attribute == ATTR_HelpId) value = static_cast<unsigned long>(qd::kControlHelpBase + controlId);
        else value = 0;
        return 1;
    case 47120:
    case 47716: value = _GetAttribute(controlId, attribute); return 1;
    default: break;
    }
    int result = 0;
    if (GetCommon(controlId, attribute, value, result)) return result;
    return vmQdPage::GetAttribute(controlId, attribute, value);
}

int vmQdSetupWyb::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType address[5];
    auto writeMode = [&](int mode) {
        TqlVariant v(mode);
        if (reg) reg->SetAttribute(SetupAddress(address, kOperatingMode), ATTR_cvxValue, v);
    };
    if (const ModeButton* m = FindMode(std::begin(kSubModes), std::end(kSubModes), controlId)) {
        writeMode(m->mode);
        // Kept for the return to velocity mode. After presets (31) and then torque (20), a click
        // on the velocity button writes 31 again.
        m_velocitySubMode = m->mode;
    } else if (const ModeButton* m = FindMode(std::begin(kModes), std::end(kModes), controlId)) {
        writeMode(m->mode);
        if (reg) reg->SetTargetModified(1);
    } else if (controlId == kVelocityMode) {
        if (reg) reg->GetAttribute(SetupAddress(address, kOperatingMode), attribute, value);
        // When a velocity mode is already set, the click must not replace the sub-mode in use, so
        // no mode is written. Otherwise m_velocitySubMode is written, which is 30 until a sub-mode
        // button has been used.
        if (!IsVelocityMode(Mode())) {
            // Back to velocity mode: the sub-mode the user chose last.
            writeMode(m_velocitySubMode);
            for (const ModeButton& sub : kSubModes)
                if (IViewkit* c = GetControl(sub.id)) SetPublisherToCUApp(c, ATTR_cvxValue);
        }
        if (reg) reg->SetTargetModified(1);
    } else if (controlId == kPresetVelocity || controlId == kPresetAccel) {
        if (reg && PresetAddress(controlId, address)) reg->SetAttribute(address, attribute, value);
    } else if (controlId == kPresetSelector) {
        const int preset = static_cast<int>(value);
        // A number outside 0 to 7 is ignored and the old preset stays, though the call still
        // returns 1.
        if (preset >= 0 && preset < kPresets) {
            // Must be set before the two controls are published again, because their reads build
            // the address from m_preset.
            m_preset = static_cast<unsigned short>(preset);
            for (UINT id : {kPresetVelocity, kPresetAccel})
                if (IViewkit* c = GetControl(id)) SetPublisherToCUApp(c, ATTR_cvxValue);
        }
    } else if (controlId == 47120 || controlId == 47716) {
        _SetAttribute(controlId, attribute, value);
    } else if (controlId == 46029) {
        // A label: nothing to write.
    } else if (!SetCommon(controlId, attribute, value)) {
        // The answer of vmQdPage is returned at once, without the control update below.
        return vmQdPage::SetAttribute(controlId, attribute, value);
    }
    _UpdateControls();
    return 1;
}

int vmQdSetupWyb::_UpdateControls() {
    const int mode = Mode();
    // Done even before the dialog is loaded. The button for mode 0 is enabled only while that mode
    // is set, so after choosing another mode the user cannot click back to it.
    EnableControl(46022, mode == kModeNone);
    if (!m_bDialogLoaded) return 0;
    UpdateScaleAndDirection();
    // The mode buttons read the mode again: each shows whether it is the one chosen.
    for (UINT id : {46015u, 46016u, 46017u, kVelocityMode, 46019u, 46020u, 46022u, 46133u}) _UpdateControl(id);
    auto enabledBy = [this](UINT box) { return static_cast<int>(_GetAttribute(box, ATTR_cvxValue)) != 0 ? TRUE : FALSE; };
    // Each group of three follows its own box, 47716 here and 47120 below, as read back from the
    // parameter.
    for (UINT id : {47726u, 47724u, 47725u}) EnableControl(id, enabledBy(47716));
    for (UINT id : {47119u, 47117u, 47118u}) EnableControl(id, enabledBy(47120));
    const int t = GetUappNode() ? qd::RegistryType(*GetUappNode()) : 0;
    if (t == 10 || t == 13) ShowFrequency(FALSE);
    else if (t == 18) ShowFrequency(TRUE);
    // Analog scaling (A) and presets (B) by the velocity sub-mode.
    static constexpr UINT kAnalog[] = {47856, 47854, 47855, 47652, 47650, 47651};
    static constexpr UINT kPresetControls[] = {46030, 46029, 46023, 46027, 46025, 46024, 46028, 46026};
    // In mode 50 both tests hold and both groups are enabled; mode 30 disables the presets and
    // mode 31 the analog scaling. In other modes the groups stay as they are.
    if (IsVelocityMode(mode)) {
        for (UINT id : kAnalog) EnableControl(id, mode != kModePresets);
        for (UINT id : kPresetControls) EnableControl(id, mode != kModeAnalog);
    }
    ITab* tab = Tab();
    if (!tab) return 0;
    // The four conditions exclude each other, so at most one page is shown, and in mode 0 none is.
    tab->ShowLogicalPage(0, IsVelocityMode(mode));
    tab->ShowLogicalPage(1, mode == kModeTorque);
    tab->ShowLogicalPage(2, mode == kModePulse);
    tab->ShowLogicalPage(3, mode == kModeAnalogPosition);
    tab->Release();
    return 1;
}
