/*
 * Serves the motor page, where one flag, kUseMotorFile, decides whether the motor data comes from
 * the motor file or is edited in the project. Button presses and flag changes arrive through
 * SetAttribute, which acts on the registry or copies values between control rows. _UpdateControls
 * then reads the flag back, sets which fields can be edited and ends in ChangeOnlineStatus, which
 * adds the online state. Both do nothing until DialogLoaded has set m_bDialogLoaded.
 */
#include "altmodel/pages/vmQdMotor.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CProjmodelApp.h"
#include "projmodel/CUApp.h"
#include "projmodel/diag/AutoTuneDlg.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/CSoftView.h"

#include <QWidget>

namespace {

constexpr DWORD kMotorHelpTopic = 135497;
constexpr const char* kDefinedInProjectHelp =
    "Motor is defined within the application, (\"Use Data from Motor Data File\" is not checked)";

struct MotorButton {
    UINT id;
    const char* help;
};
constexpr MotorButton kMotorButtons[] = {
    {vmQdMotor::kHelpButton, "Press to Access help for this tab"},
    {vmQdMotor::kSaveToFile, "Press to write the Motor Parameters to the DFF file"},
    {vmQdMotor::kAutoTune, "Press to execute the drive Auto Tune"},
    {vmQdMotor::kLoadFromDrive, "Press to load the Motor Parameters with those read from the drive"},
};

// The motor data the project defines, editable only without the motor file.
constexpr UINT kMotorData[] = {47670, 47635, 47579, 47629, 47659, 47623, 47644, 47638,
                               47620, 47584, 47587, 47593, 47608, 47599, 47605};
// Each measured value and the motor parameter it is loaded into: inertia,
// KE, resistance, inductance, marker angle, U angle, reference motion.
constexpr std::pair<UINT, UINT> kMeasured[] = {{47662, 47659}, {47626, 47623}, {47647, 47644}, {47641, 47638},
                                               {47596, 47593}, {47611, 47608}, {47602, 47599}};
constexpr UINT kMotorType = 47656;
constexpr UINT kMotorTypeTitle = 47658;
constexpr UINT kMotorName = 47670;
constexpr UINT kCustomMotorFlag = 47582;
constexpr UINT kVariableGain = 47672;
// Laid out like the addresses vmQdPage builds: object id, parameter id, then three zeros.
constexpr RegistryIdType kMotorTypeItem[5] = {20606, 8239, 0, 0, 0};

const MotorButton* MotorButtonOf(UINT id) {
    for (const MotorButton& b : kMotorButtons)
        if (b.id == id) return &b;
    return nullptr;
}

}  // namespace

vmQdMotor::vmQdMotor(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

const std::vector<qd::PageControl>& vmQdMotor::Controls() const {
    // Being listed as EnableBox makes vmQdPage::_FirstChangeMapping bind these controls to the
    // CUApp and refresh the page. Their values do not come from the base, since this page
    // overrides GetAttribute and SetAttribute.
    static const std::vector<qd::PageControl> controls = {
        {kHelpButton, qd::PageControl::EnableBox},      {kSaveToFile, qd::PageControl::EnableBox},
        {kAutoTune, qd::PageControl::EnableBox},        {kLoadFromDrive, qd::PageControl::EnableBox},
        {kDefinedInProject, qd::PageControl::EnableBox}, {kUseMotorFile, qd::PageControl::EnableBox},
    };
    return controls;
}

bool vmQdMotor::UsesMotorFile() { return static_cast<int>(_GetAttribute(kUseMotorFile, ATTR_cvxValue)) != 0; }

int vmQdMotor::DialogLoaded(UINT dialogId) {
    // Another dialog's load is acknowledged but must not mark this page as loaded.
    if (dialogId != m_uiDialog) return 1;
    // Set before the two calls below, which return at once while the flag is 0.
    m_bDialogLoaded = 1;
    ChangeOnlineStatus(IsOnline());
    _UpdateControls();
    return 1;
}

int vmQdMotor::SetSize(UINT, RECT& rect) {
    return rect.right != rect.left && rect.bottom != rect.top && m_bDialogLoaded ? 1 : 0;
}

int vmQdMotor::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) return 0;
    const BOOL on = online == 1 ? TRUE : FALSE;
    EnableControl(kLoadFromDrive, on);
    EnableControl(kAutoTune, on);
    // For older revisions the motor type controls and kDefinedInProject are left as they are,
    // since there is no choice to reflect.
    if (GetRegistryRev() >= kMotorFileRev) {
        const BOOL file = UsesMotorFile() ? TRUE : FALSE;
        // The type can be changed only offline and with the motor file in use. Online it stays
        // visible but disabled; without the file it is hidden and kDefinedInProject shows in its
        // place.
        EnableControl(kMotorType, !on && file);
        ShowControl(kMotorType, file);
        ShowControl(kMotorTypeTitle, file);
        ShowControl(kDefinedInProject, !file);
    }
    return 1;
}

int vmQdMotor::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    // Revisions below kMotorFileRev keep this default, so their motor data fields and the save
    // button are disabled.
    bool file = true;
    if (GetRegistryRev() >= kMotorFileRev) {
        file = UsesMotorFile();
        SetChecked(kUseMotorFile, file ? TRUE : FALSE);
    }
    for (UINT id : kMotorData) EnableControl(id, !file);
    EnableControl(kSaveToFile, !file);
    // Repeated here because the motor type's state depends on the file choice as well as on the
    // online state.
    ChangeOnlineStatus(IsOnline());
    return 1;
}

int vmQdMotor::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (const MotorButton* b = MotorButtonOf(controlId)) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = qd::kBooleanDataType; break;
        case ATTR_HelpString: value = b->help; break;
        case ATTR_HelpId: value = static_cast<unsigned long>(qd::kControlHelpBase + controlId); break;
        // The buttons have no stored value, so reading ATTR_cvxValue gives 0 and they show as not
        // pressed.
        default: value = 0; break;
        }
        return 1;
    }
    if (controlId == kDefinedInProject) {
        if (attribute == ATTR_HelpString) value = kDefinedInProjectHelp;
        else if (attribute == ATTR_HelpId) value = static_cast<unsigned long>(qd::kControlHelpBase + controlId);
        else value = 0;
        return 1;
    }
    if (controlId == kUseMotorFile) {
        // The flag is a real parameter with a control row of its own, so it is read from there.
        value = _GetAttribute(controlId, attribute);
        return 1;
    }
    return 0;
}

// The button cases look at neither attribute nor value: a call for the button's id is the press.
int vmQdMotor::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    switch (controlId) {
    case kHelpButton:
        tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[vmQdMotor::SetAttribute] Button Pressed, HelpID = 0x%08x(%u)",
                                       static_cast<unsigned>(kMotorHelpTopic), static_cast<unsigned>(kMotorHelpTopic));
        CProjmodelApp::Get().WinHelp(kMotorHelpTopic, CProjmodelApp::kHelpContext);
        return 1;
    case kDefinedInProject: return 1;
    case kSaveToFile:
        // A missing registry is reported to the user in the same way as a failed save. The
        // controls are refreshed in both cases.
        if (!reg || FAILED(reg->SaveDDFValues())) {
            plat::MessageBoxRequest box;
            box.text = "The motor could not be written to the motor data file.";
            box.type = MB_OK | MB_ICONWARNING;
            plat::PostMessageBox(box);
        }
        _UpdateControls();
        return 1;
    case kAutoTune: {
        CSoftView* view = GetpUApp() ? GetpUApp()->GetMainWindow() : nullptr;
        // Each missing link in the chain leaves the parent null, and the dialog then opens without
        // one. Otherwise the parent is the top-level window that holds the view.
        QWidget* parent = view && view->GetWindow() ? view->GetWindow()->window() : nullptr;
        CDialogAutoTuneKor dlg(parent);
        dlg.SetRegistry(reg);
        dlg.DoModal();
        return 1;
    }
    case kLoadFromDrive:
        // With the motor file in use, or on an older revision, the press changes nothing but still
        // counts as handled.
        if (GetRegistryRev() >= kMotorFileRev && !UsesMotorFile()) {
            for (const auto& [measured, motor] : kMeasured) {
                TqlVariant v = _GetAttribute(measured, ATTR_cvxValue);
                // Every target row is also in kMotorData, the fields that can be edited in just
                // this mode. The measured rows themselves are only read.
                _SetAttribute(motor, ATTR_cvxValue, v);
            }
        }
        return 1;
    case kUseMotorFile:
        // The flag is stored first, because _UpdateControls below reads it back through
        // UsesMotorFile.
        _SetAttribute(controlId, attribute, value);
        // Before the dialog is loaded a set only stores the flag; without this test it could reset
        // the motor type or overwrite the motor's name.
        if (attribute == ATTR_cvxValue && m_bDialogLoaded && reg) {
            if (static_cast<int>(value) != 0) {
                // The motor file's motor: the registry takes the type from it.
                RegistryIdType address[5];
                // kMotorTypeItem is constant, so the call gets a copy it may modify.
                std::copy(kMotorTypeItem, kMotorTypeItem + 5, address);
                TqlVariant none(0);
                reg->SetAttribute(address, static_cast<AttributeIdEnum>(0), none);
            } else {
                // A motor of the project's own, named and flagged as such.
                TqlVariant name("New Motor"), custom(1), gain(0);
                _SetAttribute(kMotorName, ATTR_cvxValue, name);
                _SetAttribute(kCustomMotorFlag, ATTR_cvxValue, custom);
                _SetAttribute(kVariableGain, ATTR_cvxValue, gain);
            }
            _UpdateControls();
        }
        return 1;
    default: return 0;
    }
}
