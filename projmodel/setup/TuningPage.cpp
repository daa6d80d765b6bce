/*
 * Builds the tuning node, prints its parameters and runs the page that edits them. For the
 * option-module family the page turns on two registry flags, sid::kModuleGainsEnable on the motor
 * axis and kUserGainsEnable on the drive: SetAttribute's two choice buttons write them as
 * opposites, and _UpdateControls derives from them what is checked and enabled. The online tab
 * page loads separately from the main dialog, so both _FirstChangeMapping and DialogLoaded call
 * ChangeOnlineStatus, which does nothing until m_mask is complete and the tab exists.
 */
#include "projmodel/setup/TuningPage.h"
#include "projmodel/setup/SetupIds.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "viewkit/ITab.h"
#include "viewkit/ViewkitIds.h"
#include "xmlwrap/cOstModelLookup.h"

namespace {

namespace sid = setup::ids;
constexpr RegistryIdType kLowPassFilterEnable = 8371, kDriveMode = 8867,
                         kCurrentLoopIntegralGain = 9038, kUserGainsEnable = 9284;

// The null result doubles as a test: GetAttribute takes it to mean that the control is not one of
// these three buttons and leaves it unserved.
const char* TuningTooltip(UINT id) {
    switch (id) {
    case vmTuning::kLoadGains:
        return "Press to load the Current and Velocity Loop gains in the drive into the the Caldx configuration";
    case vmTuning::kModuleGains: return "Use gains calculated by Xol-Vireo";
    case vmTuning::kGainsByHand:
        return "Enable to manually adjust drive current and velocity loop gains from within Caldx";
    default: return nullptr;
    }
}

}  // namespace

// ---- node ----

UApp3Tuning::UApp3Tuning(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : SetupNode(uapp, view, resources, idTuning, kCaption, 3, 0) {
    // The number chosen here is the help dialog and the dialog the page is constructed with.
    // vmTuning::DisplayDialog chooses again on each display, when it can also ask the registry
    // about the low-pass filter.
    const int t = RegistryType();
    const UINT dialog = setup::IsOptionFamily(t) ? (ModuleRev() < 36 ? 4151 : 4298) : 4020;
    SetHelpDialog(dialog);
    SetViewManager(new vmTuning(dialog, this, view, resources));
    SetTabStops({50, 75, 100, 300});
    _Initialize();
}

void UApp3Tuning::PrintRows(PrintJob* job) {
    std::vector<tagPrintColumn> rows;
    if (!setup::IsOptionFamily(RegistryType())) {
        auto row = [&](RegistryIdType p, short stop) { AddParameter(rows, {sid::kMotorAxis, p}, stop, 3); };
        row(8462, 0);
        row(8463, 0);
        const RegistryIdType lowPass[5] = {sid::kMotorAxis, kLowPassFilterEnable, 0, 0, 0};
        // Axes that have the low-pass filter switch print it with 8380; the others print 8467 and
        // 8468 in its place.
        if (DoesAddressExist(lowPass) == 1) {
            row(kLowPassFilterEnable, 0);
            row(8380, 1);
        } else {
            row(8467, 0);
            row(8468, 1);
        }
        row(8464, 0);
        row(8469, 0);
        row(8466, 0);
        row(8465, 1);
        PrintTable(job, std::move(rows));
        return;
    }
    auto group = [&](const char* heading, std::initializer_list<std::pair<RegistryIdType, RegistryIdType>> items) {
        AddHeading(rows, heading);
        for (const auto& item : items) AddParameter(rows, {item.first, item.second}, 1, 3);
    };
    group("Load and Gains:", {{sid::kMotorAxis, 8462}, {sid::kMotorAxis, sid::kModuleGainsEnable}});
    // The same revision limit guards LoadGainsFromDrive, so older modules neither print these
    // drive gains nor copy them.
    if (ModuleRev() >= 36)
        group("User Gains:", {{sid::kRkDrive, kUserGainsEnable}, {sid::kRkDrive, 9039}, {sid::kRkDrive, kCurrentLoopIntegralGain},
                              {sid::kRkDrive, 9285}, {sid::kRkDrive, 9286}, {sid::kRkDrive, 9287}});
    group("Tuning (Servo Motor):", {{sid::kMotorAxis, 8738}, {sid::kMotorAxis, 8739}});
    group("Tuning (Vector Motor):", {{sid::kMotorAxis, 8895}, {sid::kMotorAxis, 8897}});
    group("Velocity Feedforward:", {{sid::kMotorAxis, 8732}});
    group("Filter:", {{sid::kRkDrive, 8804}, {sid::kMotorAxis, 8846}});
    PrintTable(job, std::move(rows));
}

// ---- page ----

vmTuning::vmTuning(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : SetupPage(dialogId, node, view, resources) {}

long vmTuning::DefaultCurrentGain(const std::string& name, int type) {
    // The conditional covers both comparisons, so 21 and 22 select index 5. A name "ABCDE4" of
    // type 22 has '4' there and gives 2000; "X2" of type 8 is read at index 1 and gives 1000.
    const size_t at = type == 21 || type == 22 ? 5 : 1;
    // Keeps the index inside the name. An empty name, which ApplyDefaultCurrentGain passes when it
    // finds no model, also ends here with 40.
    if (name.size() <= at) return 40;
    switch (name[at]) {
    case '2': return 1000;
    case '4': return 2000;
    case '5': return 2400;
    case '6': return 3000;
    default: return 40;
    }
}

UINT vmTuning::DialogFor(int type, int rev, bool lowPassFilter) {
    // The filter flag has no effect in this family; only the revision counts: 35 gives 4151, 36
    // gives 4317.
    if (setup::IsOptionFamily(type)) return rev < 36 ? 4151 : 4317;
    return lowPassFilter ? 4090 : 4020;
}

int vmTuning::DisplayDialog(UINT instance) {
    const RegistryIdType lowPass[5] = {sid::kMotorAxis, kLowPassFilterEnable, 0, 0, 0};
    TqlVariant type;
    IRegistry* reg = _GetRegistryInterface();
    // The filter counts as present when the registry can tell the parameter's data type, whatever
    // its value. Without a registry the page falls back to the dialog without the filter.
    const bool hasLowPass = reg && SUCCEEDED(reg->GetAttribute(lowPass, ATTR_AtomicDataType, type));
    // Set before the dialog is shown, because DialogLoaded recognizes the main dialog by comparing
    // against this number.
    m_uiDialog = DialogFor(RegistryType(), ModuleRev(), hasLowPass);
    return BaseViewManager::DisplayDialog(instance);
}

bool vmTuning::ApplyDefaultCurrentGain() {
    IRegistry* reg = _GetRegistryInterface();
    const long pid = setup::ValueAt(reg, {sid::kMotorAxis, sid::kDriveType});
    std::string name;
    cOstModelLookup models;
    // If the document does not load or has no entry for the drive type, the name stays empty. The
    // default is then 40, and it is still written when the project holds something else.
    if (SUCCEEDED(models.LoadDocument("ostrel.xml")))
        if (POSITION at = models.FindPID(static_cast<unsigned>(pid))) name = models.GetCurrentName(at);
    if (!setup::WriteIfDifferent(reg, {sid::kRkDrive, kCurrentLoopIntegralGain}, DefaultCurrentGain(name, RegistryType())))
        return false;
    // Reached only after a real write, so an unchanged gain does not mark the node as modified.
    if (m_pNode) m_pNode->SetModified();
    return true;
}

int vmTuning::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (id == kTab) {
        const bool option = setup::IsOptionFamily(RegistryType());
        m_onlineTab = LoadOnlineTab(control, option ? kOnlineDialog : 0);
        // Without an online page no DialogLoaded call for kOnlineDialog will mark the mask.
        // Marking it here lets the mask complete, so that ChangeOnlineStatus can still set the
        // load button.
        if (!m_onlineTab && option) m_mask.Mark(1);
        ChangeOnlineStatus(Online());
        return 1;
    }
    switch (id) {
    case 40180: case 40244: case 40249: case 42630: case kLoadGains: case kModuleGains: case kGainsByHand:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        _UpdateControls();
        return 1;
    default: return 0;
    }
}

int vmTuning::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == 40180 || id == 40244 || id == 40249 || id == 42630) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    const char* tip = TuningTooltip(id);
    if (!tip) return 0;
    if (attribute == ATTR_cvxValue && id != kLoadGains) {
        const long module = setup::ValueAt(_GetRegistryInterface(), {sid::kMotorAxis, sid::kModuleGainsEnable});
        // Makes the two buttons exact opposites. With the module flag at 0, kModuleGains compares
        // true with false and reads 0, while kGainsByHand compares false with false and reads 1.
        value = TqlVariant((id == kModuleGains) == (module != 0) ? 1L : 0L);
        return 1;
    }
    setup::ServeButton(id, attribute, tip, value);
    return 1;
}

int vmTuning::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    // Has to be read before the switch, since several cases write this very flag. Only the step
    // from off to on loads the default gain; enabling again while it is already on must not
    // overwrite a gain set by hand.
    const bool userGainsWereOff = setup::ValueAt(reg, {sid::kRkDrive, kUserGainsEnable}) == 0;
    switch (id) {
    case 40180: case 40244:
        _SetAttribute(id, attribute, value);
        break;
    case 42630:
        _SetAttribute(id, attribute, value);
        // Switching user gains on starts from the drive model's default.
        if (userGainsWereOff && setup::IsOptionFamily(RegistryType()) && ValueOf(42630) != 0)
            ApplyDefaultCurrentGain();
        break;
    case 40249:
        setup::WriteAt(reg, {sid::kMotorAxis, sid::kModuleGainsEnable}, value, attribute);
        // Tests the stored flag rather than the incoming value. Turning module gains on clears
        // user gains; turning them off leaves user gains as they were, so both flags may be 0.
        if (setup::ValueAt(reg, {sid::kMotorAxis, sid::kModuleGainsEnable}) != 0) {
            setup::WriteAt(reg, {sid::kRkDrive, kUserGainsEnable}, TqlVariant(0L), attribute);
            RefreshControl(42630);
        }
        break;
    case kModuleGains:
        setup::WriteAt(reg, {sid::kMotorAxis, sid::kModuleGainsEnable}, value, attribute);
        // User gains get the opposite of the module flag as read back from the registry: 1 there
        // writes 0 here, and 0 writes 1.
        setup::WriteAt(reg, {sid::kRkDrive, kUserGainsEnable},
                       TqlVariant(setup::ValueAt(reg, {sid::kMotorAxis, sid::kModuleGainsEnable}) != 0 ? 0L : 1L), attribute);
        break;
    case kGainsByHand:
        setup::WriteAt(reg, {sid::kRkDrive, kUserGainsEnable}, value, attribute);
        // The reverse pairing, taken from the incoming value: 1 sets user gains and clears module
        // gains, 0 does the opposite.
        setup::WriteAt(reg, {sid::kMotorAxis, sid::kModuleGainsEnable}, TqlVariant(setup::ToLong(value) != 0 ? 0L : 1L),
                       attribute);
        if (userGainsWereOff && setup::ToLong(value) != 0 && setup::IsOptionFamily(RegistryType()))
            ApplyDefaultCurrentGain();
        break;
    // Returns at once, without _UpdateControls: loading changes gain values but neither of the
    // flags that decide which controls are enabled.
    case kLoadGains: LoadGainsFromDrive(); return 1;
    default: return 0;
    }
    _UpdateControls();
    return 1;
}

bool vmTuning::LoadGainsFromDrive() {
    IRegistry* reg = _GetRegistryInterface();
    if (ModuleRev() < 36 || setup::ValueAt(reg, {sid::kRkDrive, kUserGainsEnable}) != 1) return false;
    auto pair = [](RegistryIdType from, RegistryIdType to) {
        return setup::ReadBack{{sid::kRkDrive, from, 0, 0, 0}, {sid::kRkDrive, to, 0, 0, 0}};
    };
    // Each pair names the parameter read from the drive and the project parameter it fills. The
    // numbers follow no fixed offset (9288 goes to 9038, 9289 to 9285), so a new gain needs its
    // own pair.
    return setup::LoadFromDriveOrSay(reg, {pair(9283, 9039), pair(9288, kCurrentLoopIntegralGain), pair(9289, 9285),
                                           pair(9290, 9286), pair(9291, 9287)});
}

int vmTuning::_UpdateControls() {
    EnableAll({40305, 40306}, ValueOf(40180) != 0);
    const int t = RegistryType();
    if (!setup::IsOptionFamily(t)) {
        EnableAll({40246, 40247}, ValueOf(40244) != 0);
        return 1;
    }
    IRegistry* reg = _GetRegistryInterface();
    const int r = ModuleRev();
    const bool moduleGains = setup::ValueAt(reg, {sid::kMotorAxis, sid::kModuleGainsEnable}) != 0;
    // Servo and vector controls come in two sets of four, and a drive mode of 2 selects the vector
    // set. The unused set is both hidden and disabled. In the selected set, 40494 and 40495, or
    // 40482 and 40483, also need module gains to be on.
    if (r > 21) {
        const bool vector = setup::ValueAt(reg, {sid::kRkDrive, kDriveMode}) == 2;
        EnableAll({40494, 40495}, !vector && moduleGains);
        EnableAll({40300, 40301}, !vector);
        EnableAll({40482, 40483}, vector && moduleGains);
        EnableAll({40480, 40481}, vector);
        ShowAll({40494, 40495, 40300, 40301}, !vector);
        ShowAll({40482, 40483, 40480, 40481}, vector);
    }
    if (r > 35) {
        SetChecked(kModuleGains, moduleGains);
        SetChecked(kGainsByHand, !moduleGains);
        EnableControl(42630, !moduleGains);
        // Needs both conditions. With both flags at 0 the by-hand button is checked and 42630 can
        // be used, but the ten gain controls stay disabled until user gains are switched on.
        const bool byHand = !moduleGains && setup::ValueAt(reg, {sid::kRkDrive, kUserGainsEnable}) != 0;
        EnableAll({42565, 42564, 42563, 42562, 42646, 42645, 42643, 42644, 42641, 42642}, byHand);
    }
    return 1;
}

int vmTuning::ChangeOnlineStatus(UINT online) {
    // A call that comes too early changes nothing and returns 0; the later of tab mapping and
    // dialog loading applies the status.
    if (!m_mask.Complete() || !GetControl(kTab)) return 0;
    EnableControl(kLoadGains, online == 1);
    auto* tab = QueryControl<ITab>(GetControl(kTab), IID_ITab);
    if (!tab) return 0;
    if (m_onlineTab) {
        tab->EnableLogicalPage(0, online == 1);
        tab->ShowLogicalPage(0, online == 1);
    }
    // Gives back the interface obtained from QueryControl; any new return after the null check has
    // to release it too.
    tab->Release();
    return 1;
}

int vmTuning::DialogLoaded(UINT dialogId) {
    if (dialogId == kOnlineDialog) m_mask.Mark(1);
    if (m_mask.Complete() && GetControl(kTab)) ChangeOnlineStatus(Online());
    // The sub-dialog reports through this method as well, so the page counts as loaded only when
    // its main dialog arrives.
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        _UpdateControls();
    }
    return 1;
}

int vmTuning::_CleanUpNode() {
    // The next display has to wait for its own dialogs; a mask left complete would let
    // ChangeOnlineStatus act before they are loaded.
    m_mask.Clear();
    m_bDialogLoaded = 0;
    return 1;
}
