/*
 * Builds the drive encoder node, its printout and its page, a dialog of three tabs whose templates
 * depend on the module revision, registry type, encoder type and drive mode. An edit arrives in
 * SetAttribute and goes to the registry; _UpdateControls or RefreshTabs then reads the project
 * back, swaps tabs, sets control states and lays the rows out again. m_encoderTab and m_motorTab
 * record which templates are loaded, so the tabs are rebuilt when the wanted template differs from
 * the loaded one. _UpdateControls does nothing until m_bDialogLoaded is set.
 */
#include "projmodel/setup/DriveEncoderPage.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/diag/AutoTuneDlg.h"
#include "projmodel/motion/MotionLayout.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/CSoftView.h"
#include "viewkit/IControlData.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "xmlwrap/cOstModelLookup.h"

#include <QWidget>

#include <cctype>

namespace {

// Registry objects and parameters of the drive's own encoder and motor.
constexpr RegistryIdType kMotorAxis = 20486, kRkDrive = 20549, kMotor = 20606, kDriveEncRkDriveEncoder = 20607,
                         kVectorMotor = 20620;
constexpr RegistryIdType kDriveEncCvxMotorType = 8239, kDriveType = 8432, kDriveEncMotorType = 8433, kDriveEncLinesPerRev = 8500,
                         kDriveEncMotorName = 8512, kDriveEncEncoderTypeParam = 8655, kSupplyVoltage = 8730, kDriveEncTurns = 8849,
                         kDriveEncResolution = 8850, kDriveEncBaudRate = 8852, kDriveEncAutoConfigParam = 8853, kDriveModeParam = 8867,
                         kUseDDF = 8871, kModuleGainsEnable = 8887, kCvxVectorMotorType = 8888,
                         kThermistorMonitor = 9185, kBrakingMonitor = 9265, kDriveEncUserGainsEnable = 9284;
// The motor list's units item: each motor of the motor files is an
// instance below it, its name in UserDefinedMotorName (derived from the
// motor list's layout, which the motor-list units object reads the same way).
constexpr RegistryIdType kUnits = 0x5100, kEnumMotorType = 0x5122, kMotorInstanceName = 0x2140;
// Old revisions know the drive's encoder as one type only.
constexpr long kOldRevisionEncoderType = 3;

// _UpdateControls shows and enables the list ids while the motor comes from the motor files. The
// data ids below work the other way round: they stay visible but can be edited only while the
// motor is defined in the application.
constexpr UINT kServoList[] = {40352, 40354};
constexpr UINT kVectorList[] = {40369, 40371};
constexpr UINT kServoData[] = {41812, 41789, 41772, 41787, 41804, 41784, 41798, 41792, 41781, 41807, 41775};
constexpr UINT kVectorData[] = {42964, 42911, 42894, 42929, 42909, 42932, 42920, 42914, 42956,
                                42900, 42897, 42953, 42923, 42947, 42903, 42935, 42941};

// Doubles as the membership test for the buttons and the note: _FirstChangeMapping and
// GetAttribute ignore an id that has no text here. A new button therefore needs a case here as
// well as in SetAttribute.
const char* Tooltip(UINT id) {
    switch (id) {
    case vmDriveEncoder::kLoadServo:
    case vmDriveEncoder::kLoadVector: return "Press to load the Motor Parameters with those read from the Ostrel";
    case vmDriveEncoder::kAutoTuneServo:
    case vmDriveEncoder::kAutoTuneVector: return "Press to execute the Ostrel Auto Tune";
    case vmDriveEncoder::kWriteServo:
    case vmDriveEncoder::kWriteVector: return "Press to write the Motor Parameters to the DFF file";
    case vmDriveEncoder::kHelpVector:
    case vmDriveEncoder::kHelpServo: return "Press to Access help for this tab";
    case vmDriveEncoder::kNote:
        return "Motor is defined within the application, (\"Use Data from Motor Data File\" is not checked)";
    default: return nullptr;
    }
}

// Pairs the parameter a value is read from with the one it is loaded into; both lie in the same
// object.
setup::ReadBack DriveEncReadBack(RegistryIdType object, RegistryIdType from, RegistryIdType to) {
    return setup::ReadBack{{object, from, 0, 0, 0}, {object, to, 0, 0, 0}};
}

}  // namespace

// Shown by SetAttribute when the user turns the motor file off for a servo motor; the vector motor
// has no such message.
const char* const vmDriveEncoder::kMotorNote =
    "Note: Phase Resistance and Phase Inductance are defined as phase to neutral. If the motor data sheet gives a "
    "phase to phase value, then divide by 2 before entering Phase Resistance and Phase Inductance here.\n\n"
    "IMPORTANT: For Pellor and Ostrel Rk size 0 drives, divide the Phase Resistance value by 10 before entering.\n\n"
    "For Ostrel Rk size 1 to size 5, no change to Phase Resistance is necessary.\n\n"
    "For Ostrel Rk size 6 to size 9, multiply the Phase Resistance value by 100.\n\n";

// ---- node ----

UApp3DriveEncoder::UApp3DriveEncoder(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : SetupNode(uapp, view, resources, idDriveEncoder, kCaption, kImage, vmDriveEncoder::kFirstDialog) {
    // The dialog id given here is just a starting value: DisplayDialog replaces it by the one that
    // fits the revision and registry type.
    SetViewManager(new vmDriveEncoder(vmDriveEncoder::kFirstDialog, this, view, resources));
    SetTabStops({50, 75, 100, 300});
    _Initialize();
}

UApp3DriveEncoder::~UApp3DriveEncoder() = default;

void UApp3DriveEncoder::AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) {
    UAppNodeBase::AmIValid(ok, flags, messages, continueOnFailure);
}

void UApp3DriveEncoder::PrintRows(PrintJob* job) {
    IRegistry* reg = _GetRegistryInterface();
    std::vector<tagPrintColumn> rows;
    auto table = [&](const char* heading, std::initializer_list<std::pair<RegistryIdType, RegistryIdType>> params) {
        AddHeading(rows, heading, 0);
        for (const auto& p : params) AddParameter(rows, {p.first, p.second}, 1, 3);
    };
    // From revision 34 on the configuration table has one more row, the braking monitor.
    if (ModuleRev() > 33)
        table("Configuration:", {{kMotorAxis, kDriveType}, {kMotorAxis, kDriveEncMotorType}, {kRkDrive, kThermistorMonitor},
                                 {kRkDrive, kBrakingMonitor}, {kRkDrive, kDriveModeParam}});
    else
        table("Configuration:", {{kMotorAxis, kDriveType}, {kMotorAxis, kDriveEncMotorType}, {kRkDrive, kThermistorMonitor},
                                 {kRkDrive, kDriveModeParam}});
    // If the type can't be read, the fallback of -1 matches neither range and the encoder section
    // is left out. Type 6 prints the short table although it uses the comms tab, because
    // PortStatesFor hides everything but the lines per revolution for it.
    const long encoder = setup::ValueAt(reg, {kDriveEncRkDriveEncoder, kDriveEncEncoderTypeParam}, -1);
    if (encoder >= 0 && encoder <= 6)
        table("Drive Encoder Port:", {{kDriveEncRkDriveEncoder, kDriveEncEncoderTypeParam}, {kRkDrive, kSupplyVoltage},
                                      {kDriveEncRkDriveEncoder, kDriveEncLinesPerRev}});
    else if (encoder >= 7 && encoder <= 11)
        table("Drive Encoder Port:", {{kDriveEncRkDriveEncoder, kDriveEncEncoderTypeParam}, {kRkDrive, kSupplyVoltage},
                                      {kDriveEncRkDriveEncoder, kDriveEncAutoConfigParam}, {kDriveEncRkDriveEncoder, kDriveEncTurns},
                                      {kDriveEncRkDriveEncoder, kDriveEncResolution}, {kDriveEncRkDriveEncoder, kDriveEncLinesPerRev},
                                      {kDriveEncRkDriveEncoder, kDriveEncBaudRate}});
    // Mode 3 is the servo motor and also the fallback, as in DriveMode, so a project without a
    // readable mode prints the servo table.
    if (setup::ValueAt(reg, {kRkDrive, kDriveModeParam}, 3) == 3) {
        AddHeading(rows, "Motor (Servo):", 0);
        for (RegistryIdType p : {8871, 8512, 8508, 8498, 8507, 8511, 8506, 8810, 8809, 8505, 8803, 8802})
            AddParameter(rows, {kMotor, p}, 1, 3);
    } else {
        AddHeading(rows, "Motor (Vector):", 0);
        for (RegistryIdType p : {8871, 8512, 8508, 8873, 8808, 8507, 8511, 8872, 8810, 8874, 8505, 8875, 8803, 8876,
                                 8879, 8882, 8880, 8881})
            AddParameter(rows, {kVectorMotor, p}, 1, 3);
    }
    PrintTable(job, std::move(rows));
}

// ---- page: tables ----

UINT vmDriveEncoder::DialogFor(int rev, int type) {
    // These two types have dialogs of their own from revision 30 on; before that the revision
    // alone decides. Type 21 gets 4207 at revision 29, 4266 at 33 and 4296 at 34.
    const bool pellor = type == 21 || type == 22;
    if (rev <= 20) return 4143;
    if (rev <= 29) return 4207;
    if (rev <= 33) return pellor ? 4266 : 4251;
    return pellor ? 4296 : 4295;
}

// Types 6 to 11 get the comms tab, but only from revision 20 on; an older module keeps the plain
// tab whatever type is stored.
UINT vmDriveEncoder::EncoderTabFor(int rev, int encoderType) {
    return rev > 19 && encoderType >= 6 && encoderType <= 11 ? kCommsEncoderTab : kEncoderTab;
}

// With automatic configuration on, onA turns the affected settings from editable (1) to read-only
// (2). Type 7 gives {2, 2, 2, 2, 1} with it on and {1, 1, 1, 2, 1} with it off: the baud rate
// stays read-only either way, and the switch itself stays usable so that it can be turned off
// again.
vmDriveEncoder::PortStates vmDriveEncoder::PortStatesFor(int type, bool a) {
    const int onA = a ? 2 : 1;
    switch (type) {
    case 6: return {0, 0, 1, 0, 0};
    case 7: return {onA, onA, onA, 2, 1};
    case 8: return {onA, onA, 0, 1, 1};
    case 9: return {onA, onA, onA, 1, 1};
    case 10:
    case 11: return {1, 1, 1, 1, 1};
    default: return {1, 1, 1, 1, 0};
    }
}

// Splits one device file among the registry types by PID. A type other than 7, 21 or 22 gets an
// empty list, the same result as a file that can't be loaded.
std::vector<std::pair<std::string, unsigned>> vmDriveEncoder::DriveModels(int type) {
    std::vector<std::pair<std::string, unsigned>> models;
    cOstModelLookup table;
    if (FAILED(table.LoadDocument("ostrel.xml"))) return models;  // the list stays empty
    for (POSITION pos = table.GetFirstDevice(); pos; table.GetNextDevice(pos)) {
        const unsigned pid = table.GetCurrentPID(pos);
        const std::string name = table.GetCurrentName(pos);
        // PIDs 1 to 18 belong to types 21 and 22, so type 7 takes 0 and those from 19 up, except
        // 0xFFFF, which no type lists. The "Rk " prefix is left off the custom entry because its
        // name already contains it.
        if (type == 7 && (pid == 0 || (pid > 18 && pid != 0xFFFF)))
            models.emplace_back(name == "Custom Rk" ? name : "Rk " + name, pid);
        else if ((type == 21 && pid >= 1 && pid <= 9) || (type == 22 && pid >= 10 && pid <= 18))
            models.emplace_back(name, pid);
    }
    return models;
}

long vmDriveEncoder::LinesForMotorName(const std::string& name) {
    const std::string two = name.substr(0, 2);
    // The size test comes first, so a name shorter than two characters is never indexed past its
    // end, and std::stoi sees nothing but two digits. "40X" gives 4096, while "00X" and "4X" give
    // 2048. The casts matter because std::isdigit is undefined for negative char values.
    bool number = two.size() == 2 && std::isdigit(static_cast<unsigned char>(two[0])) &&
                  std::isdigit(static_cast<unsigned char>(two[1])) && std::stoi(two) > 0;
    return number || two == "HD" ? 4096 : 2048;
}

// ---- page ----

vmDriveEncoder::vmDriveEncoder(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : SetupPage(dialogId, node, view, resources), m_tabTimer([this] { RefreshTabs(); }) {}

// A pending tab refresh dies with the page.
vmDriveEncoder::~vmDriveEncoder() { m_tabTimer.Cancel(); }

int vmDriveEncoder::_CleanUpNode() {
    // Stopped before the base class cleans up, so that RefreshTabs can't fire later for a dialog
    // that is gone.
    m_tabTimer.Cancel();
    return SetupPage::_CleanUpNode();
}

void vmDriveEncoder::TabRefreshTimerProc(UINT id) { setup::PageTimer::Fire(id); }

int vmDriveEncoder::DisplayDialog(UINT instance) {
    // Chosen afresh at each display, since it depends on the current revision and type.
    // DialogLoaded and SetSize compare against m_uiDialog to tell the page's own dialog from its
    // tabs, so it must be set before the base class loads anything.
    m_uiDialog = DialogFor(ModuleRev(), RegistryType());
    return SetupPage::DisplayDialog(instance);
}

// The caller must release the interface it gets, and must be ready for null while the tab control
// is absent.
ITab* vmDriveEncoder::TabInterface() { return QueryControl<ITab>(GetControl(kTab), IID_ITab); }

// The page numbers are relied on elsewhere: a drive mode edit selects page 0, a motor tab swap
// selects page 1, and ChangeOnlineStatus shows or hides page 2.
void vmDriveEncoder::LoadTabs(ITab* tab) {
    tab->LoadDialog(m_encoderTab, "Drive Encoder Port", 0);
    tab->LoadDialog(m_motorTab, "Motor", 1);
    tab->LoadDialog(m_onlineTab, "Online", 2);
}

// Replaces all three pages even if one template changed. Their controls are created anew, so the
// caller has to apply enable and show states again afterwards.
void vmDriveEncoder::ReloadTabs(ITab* tab, int select) {
    for (UINT page : {2u, 1u, 0u}) tab->UnloadDialog(page);
    LoadTabs(tab);
    tab->SelectLogicalPage(static_cast<WORD>(select));
}

int vmDriveEncoder::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    const int rev = ModuleRev();
    switch (id) {
    case kTab: {
        auto* tab = QueryControl<ITab>(control, IID_ITab);
        if (!tab) return 1;
        setup::WaitCursor wait;
        control->ShowWindow(FALSE);
        if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
        // Starts with the plain encoder and servo templates without looking at the project.
        // RefreshTabs and _UpdateControls compare these ids with the wanted ones and swap the tabs
        // where they differ.
        m_encoderTab = kEncoderTab;
        m_motorTab = kServoTab;
        m_onlineTab = kOnlineTab;
        // The ids above must be set first, as LoadTabs takes its templates from them. The control
        // stays hidden until the pages are in place.
        LoadTabs(tab);
        tab->Release();
        control->ShowWindow(TRUE);
        _UpdateControls();
        return 1;
    }
    case kDriveModel: {
        if (rev <= 30) return 0;
        if (auto* data = QueryControl<IControlData>(control, IID_IControlData)) {
            // The PID travels with the text as the item's number, so the order of the device file
            // has no bearing on what a selection means.
            for (const auto& m : DriveModels(RegistryType())) data->AddString(m.first, static_cast<WORD>(m.second));
            data->Release();
        }
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    case kDriveMode:
        if (rev < 21) return 0;
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    case kServoMotor:
    case kAutoConfig:
    case kEncoderType:
    case kServoUseDDF:
    case kVectorUseDDF:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    default:
        // Buttons and the note have no cases of their own here; having a tooltip is what
        // identifies them.
        if (!Tooltip(id)) return 0;
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
}

int vmDriveEncoder::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    switch (id) {
    case kDriveModel:
    case kServoMotor:
    case kServoUseDDF:
    case kDriveMode:
    case kAutoConfig:
    case kVectorUseDDF: value = _GetAttribute(id, attribute); return 1;
    case kEncoderType:
        value = _GetAttribute(id, attribute);
        if (attribute == ATTR_cvxValue) {
            // Reading the value also refreshes the cached type, which ApplyPortRules uses, and the
            // comms flag, from which RefreshTabs picks the encoder tab.
            m_nEncoderType = static_cast<int16_t>(setup::ToLong(value, 0));
            m_bCommsEncoder = m_nEncoderType >= 6 && m_nEncoderType <= 11;
        }
        return 1;
    default: {
        const char* tip = Tooltip(id);
        if (!tip) return 0;
        setup::ServeButton(id, attribute, tip, value, id != kNote);
        return 1;
    }
    }
}

int vmDriveEncoder::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    // Many cases below act further only on a change of the value itself; other attributes are just
    // passed on, so that they set off no dialogs, drive reads or tab changes.
    const bool isValue = attribute == ATTR_cvxValue;
    switch (id) {
    case kDriveModel:
        _SetAttribute(id, attribute, value);
        _UpdateControls();
        return 1;
    case kServoMotor: {
        setup::WriteAt(reg, {kMotorAxis, kDriveEncCvxMotorType}, value, attribute);
        if (!isValue) return 1;
        TqlVariant name;
        // The chosen value serves as the instance number in the motor list. A choice of 12 reads
        // the name at {kUnits, kEnumMotorType, 12, kMotorInstanceName, 0}, and a name starting
        // with "HD" then sets 4096 lines per revolution.
        const RegistryIdType at[5] = {kUnits, kEnumMotorType, static_cast<RegistryIdType>(setup::ToLong(value)),
                                      kMotorInstanceName, 0};
        // A motor without a name leaves the lines per revolution as they are.
        if (reg && SUCCEEDED(reg->GetAttribute(at, ATTR_cvxValue, name)) && !name.GetText().empty())
            setup::WriteAt(reg, {kDriveEncRkDriveEncoder, kDriveEncLinesPerRev}, TqlVariant(LinesForMotorName(name.GetText())));
        return 1;
    }
    case kServoUseDDF:
    case kVectorUseDDF: {
        _SetAttribute(id, attribute, value);
        if (!isValue) return 1;
        const bool servo = id == kServoUseDDF;
        // The loaded test keeps a value that arrives while the dialog is still being built from
        // renaming the motor or raising the message box.
        if (m_bDialogLoaded && setup::ToLong(value) == 0) {
            setup::WriteAt(reg, {servo ? kMotor : kVectorMotor, kDriveEncMotorName}, TqlVariant("New Motor"));
            if (servo) plat::MessageBox(kMotorNote, {}, MB_OK | MB_ICONWARNING);
        } else if (m_bDialogLoaded) {
            // Servo and vector motors keep their type in separate parameters of the motor axis, so
            // the one that matches the switch is written. The zero goes in under ATTR_NULL, not as
            // the parameter's value.
            setup::WriteAt(reg, {kMotorAxis, servo ? kDriveEncCvxMotorType : kCvxVectorMotorType}, TqlVariant(0L), ATTR_NULL);
        }
        _UpdateControls();
        return 1;
    }
    case kDriveMode: {
        _SetAttribute(id, attribute, value);
        if (!isValue) return 1;
        ITab* tab = TabInterface();
        if (!tab) return 0;
        // Page 0 is where the user ends up if the motor tab stays the same. If the mode goes from
        // 3 to 2, _UpdateControls then finds the vector template wanted, reloads the tabs and
        // selects page 1, the new motor tab.
        tab->SelectLogicalPage(0);
        tab->Release();
        _UpdateControls();
        return 1;
    }
    case kAutoConfig:
        // Must be stored before ApplyPortRules, which reads the switch back from the registry.
        setup::WriteAt(reg, {kDriveEncRkDriveEncoder, kDriveEncAutoConfigParam}, value, attribute);
        ApplyPortRules();
        return 1;
    case kEncoderType: {
        // Old revisions know one encoder type: the edit stores it (the
        // project is never changed behind the user's back at validation).
        TqlVariant stored = isValue && ModuleRev() < 20 ? TqlVariant(kOldRevisionEncoderType) : value;
        _SetAttribute(id, attribute, stored);
        if (!isValue) return 1;
        // Taken from what was stored, not from what was picked: at revision 19 a pick of 8 is
        // stored as 3, so the comms flag stays off.
        m_nEncoderType = static_cast<int16_t>(setup::ToLong(stored, 0));
        m_bCommsEncoder = m_nEncoderType >= 6 && m_nEncoderType <= 11;
        // Makes the control show the stored type in place of the user's pick.
        if (ModuleRev() < 20) RefreshControl(kEncoderType);
        // A tab swap unloads the page that holds this very control, so it waits for the timer and
        // doesn't run inside the control's own edit.
        m_tabTimer.Start(kTabRefreshMs);
        return 1;
    }
    case kLoadServo:
        if (isValue) LoadServoFromDrive();
        return 1;
    case kLoadVector:
        if (isValue) LoadVectorFromDrive();
        return 1;
    case kAutoTuneServo:
    case kAutoTuneVector:
        if (isValue) {
            CDialogAutoTuneXol4 dialog(m_pSoftView ? m_pSoftView->GetWindow() : nullptr);
            dialog.SetRegistry(reg);
            dialog.DoModal();
        }
        return 1;
    case kWriteServo:
    case kWriteVector:
        if (reg) reg->SaveDDFValues();
        _UpdateControls();
        return 1;
    case kHelpVector:
        if (isValue)
            setup::OpenHelp(setup::NodeHelpId(kVectorTab), "[vmDriveEncoder::SetAttribute] Button Pressed, HelpID= 0x%08x(%d)");
        return 1;
    case kHelpServo:
        if (isValue)
            setup::OpenHelp(setup::NodeHelpId(kServoTab), "[vmDriveEncoder::SetAttribute] Button Pressed, HelpID = 0x%08x(%d)");
        return 1;
    case kNote: return 1;
    default: return 0;
    }
}

bool vmDriveEncoder::LoadServoFromDrive() { return LoadFromDrive(false); }
bool vmDriveEncoder::LoadVectorFromDrive() { return LoadFromDrive(true); }

// Both motor kinds share this path. A return at the first test is silent and writes nothing; after
// that, a failed load returns before the gain switches are touched.
bool vmDriveEncoder::LoadFromDrive(bool vector) {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType motor = vector ? kVectorMotor : kMotor;
    // Needs revision 21 or later and a motor defined in the application. With the motor file in
    // use, the data fields are not the user's to change, so nothing is loaded.
    if (ModuleRev() < 21 || setup::ValueAt(reg, {motor, kUseDDF}) != 0) return false;
    // The five loop gains live in the drive object, not in the motor, and are therefore the same
    // pairs for servo and vector. With them a servo load moves 8 values and a vector load 12.
    const setup::ReadBack gains[] = {DriveEncReadBack(kRkDrive, 9283, 9039), DriveEncReadBack(kRkDrive, 9288, 9038), DriveEncReadBack(kRkDrive, 9289, 9285),
                                     DriveEncReadBack(kRkDrive, 9290, 9286), DriveEncReadBack(kRkDrive, 9291, 9287)};
    const bool loaded =
        vector ? setup::LoadFromDriveOrSay(reg, {DriveEncReadBack(motor, 8868, 8810), DriveEncReadBack(motor, 8877, 8874), DriveEncReadBack(motor, 8878, 8876),
                                                 DriveEncReadBack(motor, 8886, 8879), DriveEncReadBack(motor, 8883, 8882), DriveEncReadBack(motor, 8884, 8880),
                                                 DriveEncReadBack(motor, 8885, 8881), gains[0], gains[1], gains[2], gains[3], gains[4]})
               : setup::LoadFromDriveOrSay(reg, {DriveEncReadBack(motor, 8868, 8810), DriveEncReadBack(motor, 8869, 8809), DriveEncReadBack(motor, 8870, 8802),
                                                 gains[0], gains[1], gains[2], gains[3], gains[4]});
    if (!loaded) return false;
    // Reached only after a complete load: the module's gains are switched off and the user gains
    // on, and the node is marked as modified because the project has changed.
    setup::WriteAt(reg, {kMotorAxis, kModuleGainsEnable}, TqlVariant(0L));
    setup::WriteAt(reg, {kRkDrive, kDriveEncUserGainsEnable}, TqlVariant(1L));
    if (m_pNode) m_pNode->SetModified();
    return true;
}

int vmDriveEncoder::SetSize(UINT dialogId, RECT& area) {
    // An area with no width or height is refused, which leaves the last usable m_tabArea in place
    // for FlowTabs.
    if (area.right == area.left || area.bottom == area.top) return 0;
    if (dialogId == m_uiDialog) return SetupPage::SetSize(dialogId, area);
    // The encoder and motor tabs share one stored area, so the latest size given for either is
    // used for both. Other dialogs, such as the online tab, are accepted without a layout.
    if (dialogId == m_encoderTab || dialogId == m_motorTab) {
        m_tabArea = area;
        FlowTabs();
    }
    return 1;
}

void vmDriveEncoder::FlowTabs() {
    const int width = m_tabArea.right - m_tabArea.left, height = m_tabArea.bottom - m_tabArea.top;
    if (width <= 0 || height <= 0) return;
    // Each anchor is a control known to sit on its tab; its parent widget is the page whose rows
    // are arranged. The motor anchor follows the loaded template, and a tab whose anchor has no
    // widget is skipped.
    for (UINT anchor : {kEncoderType, m_motorTab == kVectorTab ? kVectorUseDDF : kServoUseDDF})
        if (QWidget* control = motion::ControlWidget(*this, anchor))
            motion::FlowRows(*this, control->parentWidget(), QRect(0, 0, width, height), 2, {});
}

int vmDriveEncoder::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        // Must be set before RefreshTabs, because the _UpdateControls call at its end returns at
        // once while the flag is 0.
        m_bDialogLoaded = 1;
        RefreshTabs();
    }
    return 1;
}

// Runs when the page's dialog has loaded and again when the timer started by an encoder type edit
// fires.
void vmDriveEncoder::RefreshTabs() {
    // The encoder tab follows the encoder type the project holds.
    if (!m_tabTimer.Pending()) {
        // Skipped while a refresh is still pending, so the type cached by the edit stands. If the
        // read fails, the cached type is kept.
        m_nEncoderType = static_cast<int16_t>(
            setup::ValueAt(_GetRegistryInterface(), {kDriveEncRkDriveEncoder, kDriveEncEncoderTypeParam}, m_nEncoderType));
        m_bCommsEncoder = m_nEncoderType >= 6 && m_nEncoderType <= 11;
    }
    if (ITab* tab = TabInterface()) {
        // The flag already holds the result of the range test, so 7 and 0 merely stand for any
        // comms type and any plain one. The revision can still force the plain tab.
        const UINT wanted = EncoderTabFor(ModuleRev(), m_bCommsEncoder ? 7 : 0);
        if (wanted != m_encoderTab) {
            int selected = 0;
            tab->GetCurSel(&selected);
            m_encoderTab = wanted;
            // Keeps the user on the page that was open; with none selected it opens the first.
            ReloadTabs(tab, selected < 0 ? 0 : selected);
        }
        tab->Release();
    }
    // Needed even if the tab stays: types 7 and 8 share the comms template, yet type 8 hides the
    // lines per revolution.
    ApplyPortRules();
    _UpdateControls();
}

void vmDriveEncoder::ApplyPortState(UINT value, UINT title, int state) {
    for (UINT c : {value, title}) {
        EnableControl(c, state == 1);
        ShowControl(c, state != 0);
    }
}

void vmDriveEncoder::ApplyPortRules() {
    const bool a = setup::ValueAt(_GetRegistryInterface(), {kDriveEncRkDriveEncoder, kDriveEncAutoConfigParam}) != 0;
    // Uses the cached type but reads the switch from the registry, so callers must have brought
    // m_nEncoderType up to date first.
    const PortStates s = PortStatesFor(m_nEncoderType, a);
    ApplyPortState(42656, 42657, s.turns);
    ApplyPortState(42650, 42651, s.resolution);
    ApplyPortState(42654, 42655, s.linesPerRev);
    ApplyPortState(42647, 42649, s.baudRate);
    ApplyPortState(kAutoConfig, kAutoConfigTitle, s.autoConfig);
    // Types 10 and 11 use the same switch to select the SSI binary format, so its title has to
    // change with the type.
    if (IViewkit* title = GetControl(kAutoConfigTitle))
        title->SetValue(m_nEncoderType == 10 || m_nEncoderType == 11 ? "SSI Binary Format Select"
                                                                     : "Enable Auto Encoder Configuration");
    // Runs after the states are applied, since hiding or showing rows changes the layout.
    FlowTabs();
}

// Modules before revision 21 count as servo, whatever the project holds.
int vmDriveEncoder::DriveMode() {
    return ModuleRev() >= 21 ? static_cast<int>(setup::ValueAt(_GetRegistryInterface(), {kRkDrive, kDriveModeParam}, 3))
                             : 3;
}

// Brings the controls in line with the project. The motor tab is swapped first, because the states
// set after it must reach the controls of the tab that stays.
int vmDriveEncoder::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    IRegistry* reg = _GetRegistryInterface();
    const int rev = ModuleRev();
    const int mode = DriveMode();
    if (!GetControl(kTab)) return 0;
    const UINT motorTab = mode == 3 ? kServoTab : kVectorTab;
    if (ITab* tab = TabInterface()) {
        if (motorTab != m_motorTab) {
            m_motorTab = motorTab;
            ReloadTabs(tab, 1);
            ApplyPortRules();  // the encoder tab's controls are new
        }
        tab->Release();
    }
    // A negative show changes the enable state and leaves the visibility alone, which the data
    // fields need: they are greyed, not hidden, while a motor file is in use.
    auto all = [this](const auto& ids, bool enable, int show) {
        for (UINT c : ids) {
            EnableControl(c, enable);
            if (show >= 0) ShowControl(c, show != 0);
        }
    };
    if (mode == 3) {
        // Before revision 21 the motor always comes from the motor file. Later the file is also
        // the fallback if the switch can't be read.
        const bool useFile = rev >= 21 ? setup::ValueAt(reg, {kMotor, kUseDDF}, 1) != 0 : true;
        SetChecked(kServoUseDDF, useFile);
        all(kServoList, useFile, useFile);
        all(kVectorList, false, 0);
        ShowControl(kNote, !useFile);
        all(kServoData, !useFile, -1);
        EnableControl(kWriteServo, !useFile);
    }
    if (rev < 21) all(std::initializer_list<UINT>{42577, 42579}, false, -1);
    if (mode == 2) {
        // Shown as the project holds it; viewing writes nothing back.
        const bool useFile = setup::ValueAt(reg, {kVectorMotor, kUseDDF}, 1) != 0;
        SetChecked(kVectorUseDDF, useFile);
        all(kServoList, false, 0);
        all(kVectorList, useFile, useFile);
        ShowControl(kNote, !useFile);
        all(kVectorData, !useFile, -1);
        EnableControl(kWriteVector, !useFile);
    }
    // A drive mode with neither motor (a new project's 0) says nothing of a
    // motor defined within the application: the note would stand beside a
    // ticked motor-file switch.
    if (mode != 2 && mode != 3) ShowControl(kNote, false);
    if (rev > 33) {
        const int type = RegistryType();
        // Registry type 7 qualifies only with certain drives, types 21 and 22 with any. For type
        // 7, drive 30 shows the two controls and drive 31 hides them.
        const long drive = setup::ValueAt(reg, {kMotorAxis, kDriveType});
        const bool monitor =
            (type == 7 && ((drive >= 25 && drive <= 30) || (drive >= 37 && drive <= 40))) || type == 21 || type == 22;
        ShowAll({42547, 42548}, monitor);
    }
    // Comes after a possible reload, which creates the online page and the buttons anew without
    // their online state.
    ChangeOnlineStatus(Online());
    FlowTabs();
    return 1;
}

int vmDriveEncoder::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) return 0;
    // The buttons need revision 21, the same minimum LoadFromDrive sets, while the online tab
    // below depends on the connection alone. Any status other than 1 counts as offline.
    const bool live = online == 1 && ModuleRev() > 20;
    EnableAll({kLoadServo, kLoadVector, kAutoTuneServo, kAutoTuneVector}, live);
    if (!GetControl(kTab)) return 0;
    if (ITab* tab = TabInterface()) {
        tab->EnableLogicalPage(2, online == 1);
        tab->ShowLogicalPage(2, online == 1);
        tab->Release();
    }
    return 1;
}
