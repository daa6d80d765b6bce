/*
 * Switches a drive between a motor from the motor files and one held in the project, and keeps the
 * page's fields in step with that choice. The node builds the page and prints its parameters,
 * while the page serves its controls through GetAttribute and SetAttribute. _UpdateControls does
 * nothing until DialogLoaded has set the loaded flag; it then settles the motor data fields and
 * hands over to ChangeOnlineStatus for what depends on the connection. Below module revision 25
 * there is no choice to make, and the motor data stays disabled as for a file motor.
 */
#include "projmodel/setup/KorMotorPage.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/diag/AutoTuneDlg.h"
#include "projmodel/setup/SetupIds.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/CSoftView.h"

namespace {

namespace sid = setup::ids;
constexpr RegistryIdType kCvxMotorType = 8239, kMotorName = 8512, kCustomMotorFlag = 8499, kVariableGain = 8656;
constexpr UINT kMotorData[] = {42875, 42852, 42809, 42849, 42867, 42843, 42861, 42855,
                               42840, 42814, 42816, 42820, 42834, 42826, 42831};

// The texts double as the test of ownership: a null result makes mapping and GetAttribute refuse
// the control, so a new button has to be listed here before it works at all.
const char* KorMotorTooltip(UINT id) {
    switch (id) {
    case vmKorMotor::kLoad: return "Press to load the Motor Parameters with those read from the drive";
    case vmKorMotor::kAutoTune: return "Press to execute the drive Auto Tune";
    case vmKorMotor::kWriteFile: return "Press to write the Motor Parameters to the DFF file";
    case vmKorMotor::kHelp: return "Press to Access help for this tab";
    case vmKorMotor::kNote:
        return "Motor is defined within the application, (\"Use Data from Motor Data File\" is not checked)";
    default: return nullptr;
    }
}

}  // namespace

UApp3KorMotor::UApp3KorMotor(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : SetupNode(uapp, view, resources, idKorMotor, kCaption, 3, vmKorMotor::kDialog) {
    SetViewManager(new vmKorMotor(vmKorMotor::kDialog, this, view, resources));
    SetTabStops({50, 300});
    _Initialize();
}

void UApp3KorMotor::PrintRows(PrintJob* job) {
    std::vector<tagPrintColumn> rows;
    for (RegistryIdType p : {8871, 8499, 8512, 8508, 8498, 8507, 8511, 8506, 8510, 8509, 8505, 8500, 8501, 8502,
                             8504, 8503, 8655, 8656})
        AddParameter(rows, {sid::kUserMotor, p}, 0, 1);
    PrintTable(job, std::move(rows));
}

int vmKorMotor::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    // kUseDDF is tested by itself because it has no tooltip here; its attributes come from the
    // base class instead of ServeButton.
    if (!control || (id != kUseDDF && !KorMotorTooltip(id))) return 0;
    SetPublisherToCUApp(control, ATTR_cvxValue);
    return 1;
}

int vmKorMotor::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kUseDDF) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    const char* tip = KorMotorTooltip(id);
    if (!tip) return 0;
    setup::ServeButton(id, attribute, tip, value, id != kNote);
    return 1;
}

int vmKorMotor::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    switch (id) {
    case kUseDDF:
        _SetAttribute(id, attribute, value);
        if (attribute != ATTR_cvxValue) return 1;
        // Both branches wait for the loaded flag, so a value stored while the dialog is still
        // being built does not reset the motor. Choosing the file writes 0 as the motor type;
        // choosing the project starts a fresh definition named "New Motor".
        if (m_bDialogLoaded && setup::ToLong(value) != 0) {
            setup::WriteAt(reg, {sid::kMotorAxis, kCvxMotorType}, TqlVariant(0L), ATTR_NULL);
        } else if (m_bDialogLoaded) {
            setup::WriteAt(reg, {sid::kUserMotor, kMotorName}, TqlVariant("New Motor"));
            setup::WriteAt(reg, {sid::kUserMotor, kCustomMotorFlag}, TqlVariant(1L));
            setup::WriteAt(reg, {sid::kUserMotor, kVariableGain}, TqlVariant(0L));
        }
        _UpdateControls();
        return 1;
    case kLoad: LoadFromDrive(); return 1;
    case kAutoTune: {
        CDialogAutoTuneKor dialog(m_pSoftView ? m_pSoftView->GetWindow() : nullptr);
        dialog.SetRegistry(reg);
        dialog.DoModal();
        ShowDriveReadBacks();
        return 1;
    }
    case kWriteFile:
        if (reg) reg->SaveDDFValues();
        _UpdateControls();
        return 1;
    case kHelp:
        if (attribute == ATTR_cvxValue)
            setup::OpenHelp(setup::NodeHelpId(kDialog), "[vmKorMotor::SetAttribute] Button Pressed, HelpID = 0x%08x(%d)");
        return 1;
    case kNote: return 1;
    default: return 0;
    }
}

// Gives up without a message below revision 25 or while the motor file is in use, because the
// values would then land in data the page keeps disabled.
bool vmKorMotor::LoadFromDrive() {
    if (ModuleRev() < 25 || setup::ValueAt(_GetRegistryInterface(), {sid::kUserMotor, setup::ids::kUseDDF}) != 0) return false;
    auto pair = [](RegistryIdType from, RegistryIdType to) {
        return setup::ReadBack{{sid::kUserMotor, from, 0, 0, 0}, {sid::kUserMotor, to, 0, 0, 0}};
    };
    // In each pair the first item is what the drive measured and the second the motor data it
    // replaces, so 8934 is copied to 8511. ShowDriveReadBacks lists the same first items.
    return setup::LoadFromDriveOrSay(_GetRegistryInterface(),
                                     {pair(8934, 8511), pair(8938, 8506), pair(8925, 8510), pair(8939, 8509),
                                      pair(8941, 8502), pair(8942, 8504), pair(8943, 8503)});
}

void vmKorMotor::ShowDriveReadBacks() {
    if (Online() != 1 || ModuleRev() < 25) return;
    // Source and target are the same item, so a refresh updates the shown measurement and leaves
    // the project's motor data alone until LoadFromDrive copies it.
    auto same = [](RegistryIdType item) {
        return setup::ReadBack{{sid::kUserMotor, item, 0, 0, 0}, {sid::kUserMotor, item, 0, 0, 0}};
    };
    // A drive that no longer answers was reported by the tune's own poll.
    std::string unused;
    setup::LoadFromDrive(_GetRegistryInterface(),
                         {same(8934), same(8938), same(8925), same(8939), same(8941), same(8942), same(8943)}, unused);
}

int vmKorMotor::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    const bool useFile = ModuleRev() >= 25 ? ValueOf(kUseDDF, 1) != 0 : true;
    if (ModuleRev() >= 25) SetChecked(kUseDDF, useFile);
    for (UINT id : kMotorData) EnableControl(id, !useFile);
    EnableControl(kWriteFile, !useFile);
    ChangeOnlineStatus(Online());
    return 1;
}

int vmKorMotor::ChangeOnlineStatus(UINT online) {
    // Status 1 alone counts as live; another nonzero status leaves load and auto-tune disabled.
    const bool live = online == 1 && ModuleRev() > 24;
    EnableAll({kLoad, kAutoTune}, live);
    if (ModuleRev() > 24) {
        const bool useFile = ValueOf(kUseDDF, 1) != 0;
        // With the file in use these two controls are visible but can be changed only while not
        // live. With a project motor they are hidden and the note is shown in their place.
        EnableAll({40352, 40354}, !live && useFile);
        ShowAll({40352, 40354}, useFile);
        ShowControl(kNote, !useFile);
    }
    return 1;
}

int vmKorMotor::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        // The flag has to be set first, since _UpdateControls returns at once without it.
        m_bDialogLoaded = 1;
        _UpdateControls();
    }
    return 1;
}

// Nothing is moved here: the result only says whether a loaded dialog has an area that is not
// empty.
int vmKorMotor::SetSize(UINT, RECT& area) {
    return area.right != area.left && area.bottom != area.top && m_bDialogLoaded ? 1 : 0;
}
