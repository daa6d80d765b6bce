/*
 * Runs an analog input page whose position limits follow an enable box and whose teach button
 * reads drive settings back. DisplayDialog picks the template from the registry type and module
 * revision. The attribute methods handle the teach button themselves and pass other ids to
 * vmQdPage. Writing to the button starts the read-back, and the button's enabled state follows the
 * online state.
 */
#include "altmodel/pages/vmQdAnalogInputWyb.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "altmodel/pages/QdPageSupport.h"
#include "viewkit/IViewkit.h"

namespace {

constexpr RegistryIdType kDriveAnalogInput = 20533;
constexpr RegistryIdType kAnalogPosition = 20658;

}  // namespace

vmQdAnalogInputWyb::vmQdAnalogInputWyb(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

vmQdAnalogInputWyb::~vmQdAnalogInputWyb() = default;

// Just the limit box is listed here; the teach button is answered in GetAttribute and SetAttribute
// before the base class sees it.
const std::vector<qd::PageControl>& vmQdAnalogInputWyb::Controls() const {
    static const std::vector<qd::PageControl> controls = {{kLimitEnable, qd::PageControl::EnableBox}};
    return controls;
}

const std::vector<qd::PageTab>& vmQdAnalogInputWyb::Tabs() const {
    static const std::vector<qd::PageTab> none;
    static const std::vector<qd::PageTab> tabs = {{4462, "Online"}};
    return qd::HasTemplate(m_hResources, 4462) ? tabs : none;
}

// The revision counts for indexer types alone: revision 30 gets kIndexerDialog, while 29 leaves
// m_uiDialog unchanged.
int vmQdAnalogInputWyb::DisplayDialog(UINT instance) {
    if (UAppNodeBase* node = GetUappNode()) {
        const int t = qd::RegistryType(*node);
        if (qd::IsBaseType(t)) m_uiDialog = kBaseDialog;
        else if (qd::IsIndexerType(t) && qd::ModuleRev(*node) >= 30) m_uiDialog = kIndexerDialog;
    }
    return BaseViewManager::DisplayDialog(instance);
}

// The teach button has no entry in Controls(), so its publisher is set here; a missing control
// returns 0.
int vmQdAnalogInputWyb::_FirstChangeMapping(UINT controlId) {
    if (controlId == kTeachUpload) {
        IViewkit* control = GetControl(controlId);
        if (!control) return 0;
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    return vmQdPage::_FirstChangeMapping(controlId);
}

int vmQdAnalogInputWyb::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId == kTeachUpload) {
        qd::AnswerButton(controlId, "Press to Upload the drive Analog Input setting after teaching", attribute, value);
        return 1;
    }
    return vmQdPage::GetAttribute(controlId, attribute, value);
}

// Any write to the button counts as a press; neither the attribute nor the value is looked at.
int vmQdAnalogInputWyb::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId == kTeachUpload) {
        _UploadTeachValues();
        return 1;
    }
    return vmQdPage::SetAttribute(controlId, attribute, value);
}

// The button is disabled during the read so that it can't be pressed again meanwhile. The result
// tells whether the read succeeded, but SetAttribute drops it and returns 1 either way.
BOOL vmQdAnalogInputWyb::_UploadTeachValues() {
    EnableControl(kTeachUpload, FALSE);
    const bool read = qd::ReadBackInOrder(_GetRegistryInterface(),
                                          {{kDriveAnalogInput, 8630, 0},
                                           {kDriveAnalogInput, 8632, 0},
                                           {kDriveAnalogInput, 8631, 0},
                                           {kDriveAnalogInput, 8633, 0},
                                           {kAnalogPosition, 9168, 0},
                                           {kAnalogPosition, 9167, 0}},
                                          0, "Communications error, failed to read all the Analog Input data");
    // The button stays usable only while the device is still online.
    EnableControl(kTeachUpload, IsOnline() ? TRUE : FALSE);
    return read ? TRUE : FALSE;
}

// The box's current value is read afresh, and any nonzero value enables all six limit controls.
int vmQdAnalogInputWyb::_UpdateControls() {
    const BOOL on = static_cast<int>(_GetAttribute(kLimitEnable, ATTR_cvxValue)) != 0 ? TRUE : FALSE;
    for (UINT id : {47107u, 47105u, 47106u, 47110u, 47108u, 47109u}) EnableControl(id, on);
    return 1;
}

// Before the dialog is loaded there is no button to switch, so the call returns 0 without reaching
// the base class.
int vmQdAnalogInputWyb::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) return 0;
    EnableControl(kTeachUpload, online != 0 ? TRUE : FALSE);
    return vmQdPage::ChangeOnlineStatus(online);
}
