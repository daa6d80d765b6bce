/*
 * Builds the setup branch with its child nodes and serves the page of axis-wide settings. The
 * node's constructor adds the children through the node factory and ends in _Initialize, which
 * hands the axis name to the application. On the page, each write that SetAttribute accepts ends
 * in _UpdateControls, which works out afresh from the current values what is shown, enabled and
 * checked. The chart's registry connection follows the online status through ChangeOnlineStatus
 * and is also released in _CleanUpNode and the destructor.
 */
#include "projmodel/setup/UApp3Setup.h"
#include "platform/trim.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/calcOnlineKor3.h"
#include "projmodel/setup/SetupIds.h"
#include "projmodel/setup/SetupPageKit.h"

using setup::IsModuleFamily;
using setup::IsOptionFamily;
using setup::IsVyxP;

namespace {

// Registry objects and parameters of the page.
namespace sid = setup::ids;
constexpr RegistryIdType kScalingEnable = 8292, kScaling = 8293,
                         kModbusId = 8415, kMotorType = 8433, kLineVoltage = 8434,
                         kUpdateRate = 8642, kSwitchingFrequency = 8657, kSpeedFeedbackSelector = 8731,
                         kDualLoopPosnFdbkSource = 8904, kDualLoopPosnFdbkPolarity = 8905,
                         kDualLoopControlModeEnable = 8906, kDualLoopMotorEncRevs = 8970,
                         kDualLoopPosnFdbkEncRevs = 8971;

}  // namespace

// ---- node ----

UINT UApp3Setup::ConstructionDialog(int type) {
    if (IsOptionFamily(type)) return 4148;
    if (IsModuleFamily(type) || IsVyxP(type)) return 4015;
    return 0;
}

UApp3Setup::UApp3Setup(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : SetupNode(uapp, view, resources, idSetup, kCaption, 2, 0) {
    const int t = RegistryType();
    const int r = ModuleRev();
    const UINT dialog = ConstructionDialog(t);
    // A type without a setup page still gets help dialog 4015, but no view manager and, as neither
    // family test below matches, no children.
    SetHelpDialog(dialog ? dialog : 4015);
    if (dialog) SetViewManager(new vmSetup(dialog, this, view, resources));
    SetTabStops({50, 75, 300});
    if (IsModuleFamily(t) || IsVyxP(t)) {
        // From this revision on the page also reads 42873, which tells whether the motor comes
        // from the data file; see _UpdateControls.
        if (r >= 25) AddBranch("UApp3KorMotor");
        AddBranch("UApp3UserUnits");
        // Optional features are recognized by their registry objects rather than by revision, so a
        // project without the object gets no node for it.
        if (AddressExists({sid::kDualLoop, sid::kDualLoopDisplay})) AddBranch("UApp3DualLoop");
        if (r > 3) AddBranch("UApp3MasterUnits");
        if (AddressExists({sid::kVirtualMaster})) AddBranch("UApp3VirtualMaster");
        AddBranch("UApp3Position");
        AddBranch("UApp3Velocity");
        AddBranch("UApp3Acceleration");
        AddBranch("UApp3Torque");
        if (AddressExists({sid::kDistanceRecovery})) AddBranch("UApp3Recovery");
        AddBranch("UApp3Tuning");
        if (IsVyxP(t)) AddBranch("UApp3Shunt");
        AddBranch("UApp3Faults");
        AddBranch("UApp3Advance");
        AddBranch("UApp3Nvm");
    } else if (IsOptionFamily(t)) {
        const bool recovery = AddressExists({sid::kDistanceRecovery});
        AddBranch("UApp3UserUnits");
        AddBranch("UApp3MasterUnits");
        if (r >= 29) AddBranch("UAppXol4AbsolutePosition");
        if (AddressExists({sid::kVirtualMaster})) AddBranch("UApp3VirtualMaster");
        AddBranch("UApp3Position");
        AddBranch("UApp3Velocity");
        AddBranch("UApp3Acceleration");
        AddBranch("UApp3Current");
        // Type 7 gets the recovery node ahead of tuning, the other types of the family after the
        // errors node. The two tests on t exclude each other, so it is never added twice.
        if (recovery && t == 7) AddBranch("UApp3Recovery");
        AddBranch("UApp3Tuning");
        AddBranch("UApp3Errors");
        if (recovery && t != 7) AddBranch("UApp3Recovery");
        AddBranch("UApp3Nvm");
    }
    // Called from a constructor, so this class's own version runs even if a further class
    // overrides it.
    _Initialize();
}

UApp3Setup::~UApp3Setup() = default;

void UApp3Setup::AddBranch(const char* className) {
    // A null result from the factory skips the branch without a message, so a misspelt class name
    // shows up only as an absent node.
    if (UAppNodeBase* node = UAppNodeFactory::Create(className, m_pUApp, m_pSoftView, m_hResources))
        UAppNodeBase::AddChild(node);
}

int UApp3Setup::_Initialize() {
    SetupNode::_Initialize();
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType name[5] = {sid::kMotorAxis, sid::kName, 0, 0, 0};
    TqlVariant v;
    // An axis without a name leaves the root's caption as it is.
    std::string text;
    if (reg && SUCCEEDED(reg->GetAttribute(name, ATTR_cvxValue, v))) text = v.GetText();
    // The stored name is padded with blanks. Trimming turns an all-blank name into an empty one,
    // which the next test then treats as no name.
    text = plat::TrimRight(text);
    if (m_pUApp && !text.empty()) m_pUApp->SetModuleName(text);
    return 1;
}

void UApp3Setup::PrintRows(PrintJob* job) {
    const int t = RegistryType();
    std::vector<tagPrintColumn> rows;
    if (IsModuleFamily(t) || IsVyxP(t)) {
        for (RegistryIdType p : {sid::kName, sid::kDriveType, kMotorType, kLineVoltage, kUpdateRate, kSwitchingFrequency}) {
            // The VyxP type shares this list with the module family except for the line voltage
            // row.
            if (p == kLineVoltage && IsVyxP(t)) continue;
            AddParameter(rows, {sid::kMotorAxis, p}, 0, 2);
        }
        AddParameter(rows, {sid::kModbus, kModbusId}, 0, 2);
        AddHeading(rows, " ");
        AddParameter(rows, {sid::kMotorAxis, sid::kPositiveDirection}, 0, 2);
        AddParameter(rows, {sid::kDriveOutputEncoder, kScalingEnable}, 0, 2);
        AddParameter(rows, {sid::kDriveOutputEncoder, kScaling}, 0, 2);
    } else if (IsOptionFamily(t)) {
        AddParameter(rows, {sid::kMotorAxis, sid::kName}, 0, 2);
        AddParameter(rows, {sid::kModbus, kModbusId}, 0, 2);
        AddParameter(rows, {sid::kRkDrive, kSpeedFeedbackSelector}, 0, 2);
        AddParameter(rows, {sid::kMotorAxis, sid::kPositiveDirection}, 0, 2);
        AddParameter(rows, {sid::kMotorAxis, kUpdateRate}, 0, 2);
        AddParameter(rows, {sid::kRkDrive, kSwitchingFrequency}, 0, 2);
        AddHeading(rows, "Dual Loop:");
        for (RegistryIdType p : {kDualLoopControlModeEnable, kDualLoopPosnFdbkSource, kDualLoopPosnFdbkPolarity,
                                 kDualLoopMotorEncRevs, kDualLoopPosnFdbkEncRevs})
            AddParameter(rows, {sid::kMotorAxis, p}, 1, 2);
    } else {
        // Other types leave before PrintTable, so nothing is printed for them, not even an empty
        // table.
        return;
    }
    PrintTable(job, std::move(rows));
}

// ---- page ----

namespace {
// Controls the page serves from their own control-table parameter.
bool ServedFromTable(UINT id) { return id == 40157 || id == 40160 || id == 40271 || id == 40836 || id == 40871; }
}  // namespace

vmSetup::vmSetup(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : SetupPage(dialogId, node, view, resources) {}

// Covers a page destroyed without a preceding _CleanUpNode.
vmSetup::~vmSetup() { m_userMetrics.ReleaseRegistry(); }

UINT vmSetup::DialogFor(int type, int rev) {
    using setup::Types;
    // The rows for named types stand ahead of the any-type rows, which they overlap: type 7 at
    // revision 25 fits both 4208 and 4112. Types 8 and 9 have a row of their own only from 25 on,
    // so at revision 12 type 8 fits 4110 alone, and at revision 10 it fits no row and is left with
    // the fallback 4015.
    return setup::ChooseDialog({{Types({7, 21, 22}), 0, 24, 4148},
                                {Types({7, 21, 22}), 25, setup::kAnyRev, 4208},
                                {Types({8, 9}), 25, setup::kAnyRev, 4222},
                                {Types({16, 17, 20}), 0, setup::kAnyRev, 4246},
                                {setup::kAnyType, 14, setup::kAnyRev, 4112},
                                {setup::kAnyType, 11, 13, 4110}},
                               type, rev, 4015);
}

int vmSetup::DisplayDialog(UINT instance) {
    m_uiDialog = DialogFor(RegistryType(), ModuleRev());
    return BaseViewManager::DisplayDialog(instance);
}

int vmSetup::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    switch (id) {
    case 40157: case 40160: case 40271: case 40836: case 40871:
    case kDirectionPlus: case kDirectionMinus: case kResetLimit: case kMotorNote:
        // A missing control is tolerated: the mapping is still reported as handled, and only the
        // publisher is left unset.
        if (control) SetPublisherToCUApp(control, ATTR_cvxValue);
        // Other controls depend on these three, so their state is brought in line as soon as they
        // are mapped.
        if (id == 40836 || id == kDirectionPlus || id == kDirectionMinus) _UpdateControls();
        return 1;
    case kTab:
    case kDualLoopOnly: return 1;
    case kChart: _ConnectUserMetricsGraph(TRUE); return 1;
    default: return 0;
    }
}

int vmSetup::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (ServedFromTable(id)) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    if (id == kDirectionPlus || id == kDirectionMinus) {
        const RegistryIdType a[5] = {sid::kMotorAxis, sid::kPositiveDirection, 0, 0, 0};
        // Both buttons answer with the direction parameter's own attribute; which of them is
        // checked is decided in _UpdateControls. Without a registry the value stays untouched,
        // though the call still returns 1.
        if (IRegistry* reg = _GetRegistryInterface()) reg->GetAttribute(a, attribute, value);
        return 1;
    }
    if (id == kResetLimit) {
        setup::ServeButton(id, attribute, "Reset the limit", value);
        return 1;
    }
    if (id == kMotorNote) {
        setup::ServeButton(id, attribute,
                           "Motor is defined within the application, (\"Use Data from Motor Data File\" is not checked)",
                           value, false);
        return 1;
    }
    return 0;
}

int vmSetup::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (ServedFromTable(id)) {
        _SetAttribute(id, attribute, value);
        // The name is kept padded with blanks: a blank one leaves the root
        // its own caption.
        if (id == 40271)
            if (CUApp* uapp = GetpUApp()) uapp->SetModuleName(plat::TrimRight(_GetAttribute(40271, ATTR_cvxValue).GetText()));
    } else if (id == kDirectionPlus || id == kDirectionMinus) {
        // The button pressed decides the direction, plus writing 1 and minus 0; the incoming value
        // is ignored.
        setup::WriteAt(_GetRegistryInterface(), {sid::kMotorAxis, sid::kPositiveDirection},
                       TqlVariant(id == kDirectionPlus ? 1L : 0L));
    } else if (id == kResetLimit) {
        // Only a CUAppKor3 application that has an online calculator can reset the limit. In other
        // cases the press has no effect but still counts as handled.
        if (auto* uapp = dynamic_cast<CUAppKor3*>(GetpUApp()))
            if (calcOnlineKor3* online = uapp->GetCalcOnlineKor3()) online->ResetLimit();
    } else if (id != kMotorNote) {
        // The motor note is the one control that accepts a write and drops it; an unknown id is
        // refused here, before the update below.
        return 0;
    }
    _UpdateControls();
    return 1;
}

int vmSetup::_UpdateControls() {
    // The default of -1 matches neither button, so a direction that cannot be read does not pass
    // for minus.
    const long direction = ValueOf(40302, -1);
    if (direction == 1) SetChecked(kDirectionPlus, TRUE);
    if (direction == 0) SetChecked(kDirectionMinus, TRUE);
    const int t = RegistryType();
    const int r = ModuleRev();
    if (setup::IsOptionFamily(t)) {
        // The dual-loop settings follow their enabling control 40160, and only from revision 25
        // on.
        if (r >= 25)
            EnableAll({40171, 40173, 40170, 40168, 40162, 40164, 40165, 40167, kDualLoopOnly}, ValueOf(40160) != 0);
    } else {
        EnableAll({40839, 40838}, ValueOf(40836) != 0);
        const long driveType = ValueOf(40157);
        // Hides the three controls only when both conditions hold: drive type 12 at revision 14
        // hides them, while the same type at revision 13, or type 16 at revision 14, shows them.
        ShowAll({40243, 40241, 40242}, !(r >= 14 && driveType >= 11 && driveType <= 15));
    }
    const bool online = Online() != 0;
    // Before revision 25 the motor always counts as taken from the data file, and later the
    // default of 1 gives the same answer when 42873 yields no value.
    const bool fromFile = r >= 25 ? ValueOf(42873, 1) != 0 : true;
    // Changing the motor needs the project offline as well. The note shown below is the
    // counterpart of 40352 and 40354, so the page has either the selection or the explanation.
    EnableControl(40352, !online && fromFile);
    ShowAll({40352, 40354}, fromFile);
    ShowControl(kMotorNote, !fromFile);
    if (m_uiDialog == 4222 || m_uiDialog == 4246) {
        bool change = true;
        if (r >= 32) {
            ShowAll({40871, 40872}, true);
            EnableAll({40871, 40872}, true);
            // From revision 32 the control 40871 decides whether the three fields can be edited.
            // Earlier revisions hide it, and the fields then stay enabled because change keeps its
            // initial true.
            change = ValueOf(40871) != 0;
        } else {
            ShowAll({40871, 40872}, false);
            EnableAll({40871, 40872}, false);
        }
        EnableAll({40878, 40889, 40876}, change);
    }
    return 1;
}

int vmSetup::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded || !GetControl(kTab)) return 0;
    _ConnectUserMetricsGraph(online ? TRUE : FALSE);
    // These settings are locked while online is 1. The chart above is connected for any nonzero
    // status.
    const bool enable = online != 1;
    if (setup::IsOptionFamily(RegistryType())) EnableControl(42586, enable);
    else EnableAll({40157, 40241, 40372}, enable);
    EnableAll({40476, 41716}, enable);
    // Comes last and reads Online() itself rather than the argument, so the motor selection
    // follows the application's own status.
    _UpdateControls();
    return 1;
}

int vmSetup::DialogLoaded(UINT dialogId) {
    // Has to come first: ChangeOnlineStatus gives up while m_bDialogLoaded is 0, and this class
    // itself only ever clears that flag.
    BaseViewManager::DialogLoaded(dialogId);
    if (dialogId == m_uiDialog) {
        ChangeOnlineStatus(Online());
        if (dialogId == 4110) {
            CUApp* uapp = GetpUApp();
            // Only this dialog ties the two controls to the application's Is90MHz answer; without
            // an application they are hidden.
            ShowAll({40478, 40476}, uapp && uapp->Is90MHz());
        }
    }
    return 1;
}

int vmSetup::_ConnectUserMetricsGraph(BOOL connect) {
    // Releasing counts as success, whereas connecting returns the graph's own result.
    if (!connect) {
        m_userMetrics.ReleaseRegistry();
        return 1;
    }
    return m_userMetrics.ConnectControl(GetControl(kChart), _GetRegistryInterface(), GetInstance());
}

int vmSetup::SetSize(UINT dialogId, RECT& area) {
    // An area without width or height is ignored, as is a resize before the dialog is loaded, when
    // the tab and chart may not exist yet.
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) return StretchControl(kTab, area);
    if (dialogId == 4084 || dialogId == 4113) return StretchControl(kChart, area);
    return 1;
}

int vmSetup::_CleanUpNode() {
    m_userMetrics.ReleaseRegistry();
    // Makes ChangeOnlineStatus and SetSize return early until the dialog has loaded again.
    m_bDialogLoaded = 0;
    return 1;
}
