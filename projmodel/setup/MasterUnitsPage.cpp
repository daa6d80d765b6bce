/*
 * Sets up the master axis, meaning its position source, rollover, units and filter, and disables
 * or hides what the chosen source cannot use. The dialog follows from device family and revision,
 * and sub-dialogs mark a mask that holds back the online state until they are all there. Edits
 * reach the registry through SetAttribute, may cause further writes, and mostly end in
 * _UpdateControls, where later rules override earlier ones. The source variable is assigned by
 * name, typed or dropped from a pop-up tree; the node owns the pop-up windows, and the page opens
 * and closes them.
 */
#include "projmodel/setup/MasterUnitsPage.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/io/IoCommon.h"
#include "projmodel/programs/PrgTreeMenu.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/setup/SetupIds.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <QMimeData>

#include <span>

namespace {

namespace sid = setup::ids;
constexpr RegistryIdType kMasterDistUnits = 20518, kMasterVelUnits = 20521, kMasterAccelUnits = 20522;
constexpr RegistryIdType kModuleSourceId = 8636, kCustomSourceId = 9175, kMasterAbsPosnMode = 9177;
constexpr UINT kAutoDecimal = 41490, kMasterRevs = 41503, kEnableFilterControl = 41548, kRolloverControl = 41594,
               kSourceControl = 41599, kSelectorControl = 41602, kRevsNote = 44702, kAutoDecimalNote = 44703;

// Each parameter's value control and its title or units.
struct Pair {
    UINT value, other;
};
constexpr Pair kSourcePair{41599, 41601}, kModuleSourcePair{41572, 41573}, kCustomPair{41536, 41537},
    kRkMenuPair{41605, 41607}, kPolarityPair{41578, 41580}, kInterpretationPair{41563, 41565},
    kDriveInputPair{40154, 40156}, kMoeSource{41080, 41082}, kEoSource{40865, 40867}, kRolloverPair{41594, 41595},
    kRolloverPosn{41596, 41597}, kNamePair{41508, 41509}, kDecimalPair{41500, 41502},
    kCharDistance{41491, 41492}, kCounts{41494, 41495}, kModuleDenominator{41505, 41506},
    kCustomDenominator{41497, 41498}, kVelDecimal{41628, 41630}, kAccelDecimal{41485, 41487},
    kBandwidth{41622, 41623}, kFilterPair{41548, 41549}, kSamples{41560, 41562}, kFeedforwards{41546, 41547};
constexpr UINT kHomeControls[] = {41542, 41543, 41544};

const char* const kSourceHelp =
    "Enter parameter name using dot notation format, or use the Popup Variables button below to drag a parameter "
    "from the list";
const char* const kPopupHelp =
    "PopUp a window of available system parameters that can be dragged into the 'Module Variable' or 'Custom "
    "Variable' edit boxes.";

}  // namespace

// ---- node ----

UApp3MasterUnits::UApp3MasterUnits(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : SetupNode(uapp, view, resources, idMasterUnits, kCaption, 3, 0), m_popups(std::make_unique<PrgWndCtrl>()) {
    m_popups->SetOwnerNode(this);
    // This dialog is provisional: the page replaces it through DialogFor when it is displayed,
    // while the help keeps the one set here.
    const UINT dialog = setup::IsOptionFamily(RegistryType()) ? 4150 : 4122;
    SetHelpDialog(dialog);
    SetViewManager(new vmMasterUnits(dialog, this, view, resources));
    SetTabStops({50, 75, 300});
    _Initialize();
}

// The windows are closed while the node they were given as owner still exists.
UApp3MasterUnits::~UApp3MasterUnits() { m_popups->CloseAll(); }

void UApp3MasterUnits::PrintRows(PrintJob* job) {
    const int t = RegistryType();
    const bool module = setup::IsModuleFamily(t), option = setup::IsOptionFamily(t), vyxp = setup::IsVyxP(t);
    // A device of none of the three families prints no table at all, since its parameters are not
    // known here.
    if (!module && !option && !vyxp) return;
    std::vector<tagPrintColumn> rows;
    auto row = [&](RegistryIdType object, RegistryIdType p) { AddParameter(rows, {object, p}, 1, 2); };
    AddHeading(rows, module ? "Encoder Setup:" : option ? "Feedback Setup:" : "Master Encoder Setup:");
    // The option family prints its feedback selection and has no sync output section. The other
    // two print source, source variable and the output connector, whose registry object differs
    // between them.
    if (option) {
        for (RegistryIdType p : {8731, 8636, 8639, 8356}) row(sid::kMasterAxis, p);
    } else {
        row(sid::kMasterAxis, sid::kSource);
        row(sid::kMasterAxis, module ? kModuleSourceId : kCustomSourceId);
        row(sid::kMasterAxis, 8356);
        row(sid::kMasterAxis, 8391);
        row(sid::kMotorAxis, 8392);
        AddHeading(rows, "Sync Output Connector:");
        row(module ? sid::kModuleOutputEncoder : sid::kEncoderOutput, sid::kSource);
    }
    AddHeading(rows, "Master Position Setup:");
    for (RegistryIdType p : {8242, 8430, 8247}) row(sid::kMasterAxis, p);
    AddHeading(rows, "Master Distance Units:");
    for (RegistryIdType p : {setup::ids::kName, RegistryIdType{8216}, RegistryIdType{8495}}) row(kMasterDistUnits, p);
    // The units table differs by family in its last two rows: the option family has 8813 where the
    // others have 8354, and Vyx-P has 9203 where the others have 9202.
    row(kMasterDistUnits, option ? 8813 : 8354);
    row(kMasterDistUnits, vyxp ? 9203 : 9202);
    AddHeading(rows, "Master Velocity Units:");
    row(kMasterVelUnits, 8216);
    AddHeading(rows, "Master Acceleration Units:");
    row(kMasterAccelUnits, 8216);
    AddHeading(rows, "Master Position Filter:");
    for (RegistryIdType p : {8682, 8683, 8469}) row(sid::kMasterAxis, p);
    PrintTable(job, std::move(rows));
}

// ---- page ----

vmMasterUnits::vmMasterUnits(UINT dialogId, UApp3MasterUnits* node, CSoftView* view, HINSTANCE resources)
    : SetupPage(dialogId, node, view, resources), m_masterNode(node),
      m_assignments(*this, 6, "MasterUnits", "Assigned to") {}

vmMasterUnits::~vmMasterUnits() = default;

// The upper limits are inclusive: a module at revision 12 gets 4122, at 13 to 31 it gets 4123, and
// from 32 it gets 4256. Revision 32 is also where _UpdateControls starts to apply the source
// rules. An unknown family keeps the dialog it had.
UINT vmMasterUnits::DialogFor(int type, int rev, UINT kept) {
    if (setup::IsModuleFamily(type)) return rev < 13 ? 4122 : rev <= 31 ? 4123 : 4256;
    if (setup::IsOptionFamily(type)) return rev <= 31 ? 4150 : 4268;
    if (setup::IsVyxP(type)) return rev <= 31 ? 4239 : 4267;
    return kept;
}

// DialogLoaded compares against these same three numbers to mark the Online bit, so a dialog added
// here has to be added there as well.
UINT vmMasterUnits::OnlineDialog(int type, int rev) {
    if (setup::IsOptionFamily(type)) return rev > 20 ? 4204 : 4165;
    return 4091;
}

// The number that selects the virtual master differs by family. An unknown family gives -1, which
// is also the fallback for an unreadable selection, so callers must rule out negative selections
// before comparing.
long vmMasterUnits::VirtualMasterSelection(int type) {
    if (setup::IsModuleFamily(type)) return 5;
    if (setup::IsOptionFamily(type)) return 7;
    if (setup::IsVyxP(type)) return 4;
    return -1;
}

// This is the selection for which the page disables homing, rollover, units and filter: 6 for the
// module and option families, 3 for Vyx-P.
long vmMasterUnits::PositionOnlySelection(int type) {
    if (setup::IsModuleFamily(type) || setup::IsOptionFamily(type)) return 6;
    if (setup::IsVyxP(type)) return 3;
    return -1;
}

int vmMasterUnits::DisplayDialog(UINT instance) {
    m_uiDialog = DialogFor(RegistryType(), ModuleRev(), m_uiDialog);
    return BaseViewManager::DisplayDialog(instance);
}

// SourceName and AssignSource both take the address from here, which keeps reading and writing on
// the same registry item.
RegistryIdType vmMasterUnits::SourceParameter() const {
    return setup::IsVyxP(RegistryType()) ? kCustomSourceId : kModuleSourceId;
}

// The address is turned into a handle and the handle into the variable's name. An empty variant
// succeeds with an empty name, so an unassigned source stays distinct from one that cannot be
// read, which the edit shows as "Unknown Variable".
bool vmMasterUnits::SourceName(std::string& name) const {
    io::VariablesRef proxy(_GetRegistryInterface());
    const RegistryIdType at[5] = {sid::kMasterAxis, SourceParameter(), 0, 0, 0};
    int handle = 0, target = 0, decimals = 0;
    TqlVariant text;
    std::string units;
    if (!proxy.vars || FAILED(proxy.vars->GetVarHandle(at, handle)) ||
        FAILED(proxy.vars->GetAddressVariable(handle, target, text, units, decimals)))
        return false;
    name = text.vt == VT_EMPTY ? std::string() : text.GetText();
    return true;
}

bool vmMasterUnits::AssignSource(const std::string& name) {
    io::VariablesRef proxy(_GetRegistryInterface());
    const RegistryIdType at[5] = {sid::kMasterAxis, SourceParameter(), 0, 0, 0};
    int handle = 0;
    if (!proxy.vars || FAILED(proxy.vars->GetVarHandle(at, handle))) return false;
    // Only S_OK counts, so even another success code is reported and refused. A missing interface
    // or handle has already returned false without a message.
    if (proxy.vars->AssignAddressVariable(handle, TqlVariant(name), FALSE, FALSE, FALSE, FALSE) != S_OK) {
        plat::MessageBox(io::ErrorText(proxy.vars), {}, MB_OK);
        return false;
    }
    // The project is marked as changed only once the assignment has gone through.
    if (m_pNode) m_pNode->SetModified();
    return true;
}

int vmMasterUnits::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    switch (id) {
    case kAutoDecimal: case kMasterRevs: case kCustomSource: case kEnableFilterControl: case kModuleSource:
    case kRolloverControl: case kSourceControl: case kSelectorControl: case kRevsNote: case kAutoDecimalNote:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        // The rules read the values of these controls, so each newly connected one can change what
        // the others should look like.
        _UpdateControls();
        return 1;
    case kPopupButton: SetPublisherToCUApp(control, ATTR_cvxValue); return 1;
    case kTab:
        m_onlineTab = LoadOnlineTab(control, OnlineDialog(RegistryType(), ModuleRev()),
                                    ShowsAssignments() ? m_assignments.TabDialog() : 0, 1);
        // If the Online template is missing, its dialog never loads and bit 8 has to be set here
        // for the mask to complete.
        if (!m_onlineTab) m_mask.Mark(8);
        ShowControl(kTab, TRUE);
        return 1;
    // The tree sits in a pop-up window and not in the page, so the node's window controller
    // completes its mapping.
    case PrgTreeMenu::kTreeControl:
        SetPublisherToCUApp(control);
        return m_masterNode->PopUps().SubRoutineFirstChangeMapping(PrgWndCtrl::kKindVariables, control) ? 1 : 0;
    // These controls are claimed without a publisher because they carry no value;
    // ApplyDualLoopRule shows or hides them.
    case 44827: case 44829: case 44883: case 44884: case 44886: case 44887: case 44888: case 44889: case 44890:
    case 44891: case 44892:
        return 1;
    // The titles that read alike name their quantity or connector in the
    // template: they stay as it has them.
    case kDecimalPair.other: case kVelDecimal.other: case kAccelDecimal.other: case kSourcePair.other:
    case kMoeSource.other: case kEoSource.other:
        return 1;
    default: {
        const int claimed = m_assignments.Claim(id);
        return claimed < 0 ? 0 : claimed;
    }
    }
}

int vmMasterUnits::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    switch (id) {
    case kAutoDecimal: case kMasterRevs: case kEnableFilterControl: case kRolloverControl: case kSourceControl:
    case kSelectorControl:
        value = _GetAttribute(id, attribute);
        return 1;
    // Both edits show the variable by name, so type, limits, help and value are answered here, and
    // only the remaining attributes come from the base class.
    case kCustomSource:
    case kModuleSource:
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(8L); break;
        case ATTR_Min: case ATTR_LSBDigits: value = TqlVariant(0L); break;
        case ATTR_Max: value = TqlVariant(100L); break;
        case ATTR_HelpString: value = TqlVariant(kSourceHelp); break;
        case ATTR_cvxValue: {
            std::string name;
            if (!SourceName(name)) name = "Unknown Variable";
            value = TqlVariant(name);
            break;
        }
        default: value = _GetAttribute(id, attribute); break;
        }
        return 1;
    case kPopupButton:
        setup::ServeButton(id, attribute, kPopupHelp, value);
        return 1;
    case kRevsNote: value = TqlVariant(0L); return 1;
    // The note borrows the help of the automatic decimals control, so asking for help on either
    // gives the same answer.
    case kAutoDecimalNote:
        if (attribute == ATTR_HelpString || attribute == ATTR_HelpId) value = _GetAttribute(kAutoDecimal, attribute);
        else value = TqlVariant(0L);
        return 1;
    default: return 0;
    }
}

int vmMasterUnits::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    const int type = RegistryType();
    switch (id) {
    case kAutoDecimal: case kMasterRevs: case kEnableFilterControl: case kRevsNote: case kAutoDecimalNote:
        _SetAttribute(id, attribute, value);
        break;
    case kRolloverControl:
        _SetAttribute(id, attribute, value);
        // Rollover and the option module's absolute position mode exclude
        // each other: turning rollover on turns the mode off, on this edit.
        if (attribute == ATTR_cvxValue && ValueOf(kRolloverControl) != 0 && setup::IsOptionFamily(type) &&
            ModuleRev() >= 29)
            setup::WriteIfDifferent(reg, {sid::kMasterAxis, kMasterAbsPosnMode}, 0);
        break;
    case kSourceControl:
    case kSelectorControl:
        _SetAttribute(id, attribute, value);
        if (attribute == ATTR_cvxValue && id == kSelectorControl && setup::IsOptionFamily(type) && ModuleRev() >= 32) {
            // The feedback selection decides whether the distance decimals are automatic.
            const long selection = ValueOf(kSelectorControl, -1);
            // Selections outside 0 to 7, including the fallback -1, leave the decimals setting
            // untouched.
            if (selection >= 0 && selection <= 7) {
                // Selections 0 to 3 are the encoder inputs and turn automatic decimals on; 4 to 7
                // turn them off. Selection 2 therefore writes 1 and selection 5 writes 0, and the
                // write is skipped when the setting already has that value.
                TqlVariant automatic(selection <= 3 ? 1L : 0L);
                if (ValueOf(kAutoDecimal, -1) != static_cast<long>(automatic)) _SetAttribute(kAutoDecimal, ATTR_cvxValue, automatic);
            }
        }
        // This runs after the new selection is stored, because the rule reads the selection back
        // from the control.
        ApplyVirtualMasterRule();
        break;
    case kCustomSource:
    case kModuleSource:
        if (attribute != ATTR_cvxValue) return 0;
        // The result can be dropped because a refused name has already been reported. The return
        // skips _UpdateControls, as none of its rules depends on the variable's name.
        AssignSource(value.GetText());
        return 1;
    case kPopupButton: {
        // The tree gets its registry and application before it is handed over; from the move on,
        // the window controller owns it. It has to be added before it can be displayed by its
        // kind.
        auto popup = std::make_unique<PrgTreeMenu>(static_cast<unsigned>(type));
        popup->SetCaption("Select Variables From Tree");
        popup->SetIRegistry(reg);
        popup->SetComParameters(GetpUApp());
        CUApp* uapp = GetpUApp();
        m_masterNode->PopUps().AddWindow(uapp ? uapp->GetResourceModule() : m_hResources, std::move(popup),
                                         PrgWndCtrl::kKindVariables);
        m_masterNode->PopUps().DisplayWindow(PrgWndCtrl::kKindVariables);
        return 1;
    }
    default: return 0;
    }
    _UpdateControls();
    return 1;
}

// Choosing the virtual master also fixes the source variable, so the user need not enter it. Both
// edits are refreshed because the families use different ones.
void vmMasterUnits::ApplyVirtualMasterRule() {
    const int type = RegistryType();
    const long chosen = setup::IsOptionFamily(type) ? ValueOf(kSelectorControl, -1) : ValueOf(kSourceControl, -1);
    if (chosen < 0 || chosen != VirtualMasterSelection(type)) return;
    if (!AssignSource("VirtualMaster.Counts")) return;
    RefreshControl(kModuleSource);
    RefreshControl(kCustomSource);
}

// Text of whatever content is accepted while dragging; whether it names a variable is decided by
// the assignment on the drop.
int vmMasterUnits::TestDrag(DWORD, UINT id, const QMimeData* data) {
    if (id != kCustomSource && id != kModuleSource) return 0;
    return data && data->hasText() ? 1 : 0;
}

int vmMasterUnits::DropDrag(DWORD, UINT id, const QMimeData* data) {
    if ((id != kCustomSource && id != kModuleSource) || !data || !data->hasText()) return 0;
    const std::string text = data->text().toStdString();
    // The edit takes a single variable name, so text of more than one line is turned away before
    // the registry sees it.
    if (text.find('\n') != std::string::npos) return 0;
    if (!AssignSource(text)) return 0;
    // The edit is read again from the registry, so it shows the name as the registry reports it
    // and not the dropped text.
    RefreshControl(id);
    return 1;
}

namespace {
void Both(vmMasterUnits& page, Pair p, bool on) {
    page.EnableControl(p.value, on);
    page.EnableControl(p.other, on);
}
// Enabling and showing are separate so that a field can stay visible while disabled, as the counts
// do for a position-only input.
void BothShown(vmMasterUnits& page, Pair p, bool enable, bool show) {
    Both(page, p, enable);
    page.ShowControl(p.value, show);
    page.ShowControl(p.other, show);
}
}  // namespace

int vmMasterUnits::_UpdateControls() {
    const int type = RegistryType();
    const int rev = ModuleRev();
    const bool rollover = ValueOf(kRolloverControl) != 0;
    const bool filter = ValueOf(kEnableFilterControl) != 0;
    long selection = -1;
    if (setup::IsOptionFamily(type)) selection = ValueOf(kSelectorControl, -1);
    else if (setup::IsModuleFamily(type) || setup::IsVyxP(type)) selection = ValueOf(kSourceControl, -1);
    // The check for a negative selection is needed because an unknown family has -1 on both sides
    // and would otherwise count as position-only.
    const bool positionOnly = selection >= 0 && selection == PositionOnlySelection(type);
    // Steps 1 to 4: what a position-only master input cannot use.
    for (UINT c : kHomeControls) EnableControl(c, !positionOnly);
    Both(*this, kRolloverPair, !positionOnly);
    Both(*this, kRolloverPosn, rollover && !positionOnly);
    for (Pair p : {kNamePair, kDecimalPair, kCharDistance, kVelDecimal, kAccelDecimal, kBandwidth, kFilterPair,
                   kPolarityPair})
        Both(*this, p, !positionOnly);
    Both(*this, kSamples, filter && !positionOnly);
    Both(*this, kFeedforwards, filter && !positionOnly);
    // This has to follow the loop, which has just enabled the decimals with the rest of its list;
    // automatic decimals take the edit away again.
    EnableControl(kDecimalPair.value, ValueOf(kAutoDecimal) == 0 && !positionOnly);
    if (rev >= 32) ApplySourceRules(type, selection);
    // The dual-loop rule comes last because it hides controls whatever the rules before it
    // decided. The option family has no such step.
    if (setup::IsModuleFamily(type) || setup::IsVyxP(type)) ApplyDualLoopRule(type);
    return 1;
}

void vmMasterUnits::ApplySourceRules(int type, long selection) {
    if (setup::IsOptionFamily(type)) {
        if (selection < 0 || selection > 7) return;
        const bool encoder = selection <= 3;
        Both(*this, kModuleSourcePair, selection == 4);
        Both(*this, kRkMenuPair, selection == 5);
        EnableControl(kPopupButton, selection == 4);
        // Selection 7, the virtual master, needs scaling but no variable: decimals and denominator
        // are enabled, the variable and menu pairs are not. Selection 6 is position-only and gets
        // no scaling.
        const bool scaled = selection == 4 || selection == 5 || selection == 7;
        // This replaces the state that _UpdateControls derived from the automatic decimals switch,
        // so from revision 32 the selection alone decides.
        EnableControl(kDecimalPair.value, scaled);
        ShowControl(kAutoDecimalNote, encoder);
        // The encoder revolutions remain visible but disabled for selection 6 and disappear for 4,
        // 5 and 7, where the denominator is shown instead.
        BothShown(*this, {kMasterRevs, kRevsNote}, encoder, encoder || selection == 6);
        BothShown(*this, kModuleDenominator, scaled, scaled);
        return;
    }
    const bool vyxp = setup::IsVyxP(type);
    if (!setup::IsModuleFamily(type) && !vyxp) return;
    // By source: the variable edit and its pop-up, the encoder's
    // interpretation and drive input, the counts (enabled, shown) and the
    // variable's scaling denominator.
    struct Row {
        long selection;
        bool variable, encoder, countsEnabled, countsShown, denominator;
    };
    // Taking module selection 4 as an example, the variable edit, its pop-up button and the
    // denominator are enabled, while the encoder settings are disabled and the counts hidden. Rows
    // 5 and 6 match the virtual master and position-only selections.
    static constexpr Row kModuleRows[] = {{2, false, true, true, true, false}, {3, false, true, true, true, false},
                                          {4, true, false, false, false, true}, {5, false, false, false, false, true},
                                          {6, false, false, false, true, false}};
    static constexpr Row kVyxPRows[] = {{1, false, true, true, true, false}, {2, true, false, false, false, true},
                                        {3, false, false, false, true, false}, {4, false, false, false, false, true}};
    const Row* row = nullptr;
    // The spans give the two tables, which differ in length, one type for the loop. A selection
    // that is not listed leaves the row null.
    for (const Row& r : vyxp ? std::span<const Row>(kVyxPRows) : std::span<const Row>(kModuleRows))
        if (r.selection == selection) row = &r;
    // The encoder settings and the pop-up button are switched off before the null check, so an
    // unlisted selection leaves them disabled while the other controls stay as they were.
    Both(*this, kInterpretationPair, false);
    Both(*this, kDriveInputPair, false);
    EnableControl(kPopupButton, FALSE);
    if (!row) return;
    // Each family has its own variable edit and denominator: Vyx-P the custom ones, the module
    // family the module ones.
    Both(*this, vyxp ? kCustomPair : kModuleSourcePair, row->variable);
    EnableControl(kPopupButton, row->variable);
    Both(*this, kInterpretationPair, row->encoder);
    Both(*this, kDriveInputPair, row->encoder);
    BothShown(*this, kCounts, row->countsEnabled, row->countsShown);
    BothShown(*this, vyxp ? kCustomDenominator : kModuleDenominator, row->denominator, row->denominator);
}

void vmMasterUnits::ApplyDualLoopRule(int) {
    // The state is read from the registry and not from a control, because the switch belongs to
    // the dual-loop page.
    const bool dualLoop = setup::ValueAt(_GetRegistryInterface(), {sid::kDualLoop, sid::kDualLoopDisplay}) != 0;
    if (dualLoop) {
        for (Pair p : {kSourcePair, kCustomPair, kModuleSourcePair, kPolarityPair, kInterpretationPair,
                       kDriveInputPair, kRolloverPair, kRolloverPosn, kNamePair, kDecimalPair, kCharDistance, kCounts,
                       kCustomDenominator, kModuleDenominator, kVelDecimal, kAccelDecimal, kFilterPair, kSamples,
                       kFeedforwards})
            BothShown(*this, p, false, false);
        for (UINT c : kHomeControls) {
            EnableControl(c, FALSE);
            ShowControl(c, FALSE);
        }
        ShowControl(kPopupButton, FALSE);
        // The two output connectors are separate registry objects, and each one's controls are
        // hidden only when the device has that object.
        const RegistryIdType moe[5] = {sid::kModuleOutputEncoder, 0, 0, 0, 0};
        const RegistryIdType eo[5] = {sid::kEncoderOutput, 0, 0, 0, 0};
        if (DoesAddressExist(moe) == 1) BothShown(*this, kMoeSource, false, false);
        if (DoesAddressExist(eo) == 1) BothShown(*this, kEoSource, false, false);
    }
    else {
        // Back from the dual loop: the master input's controls show again
        // (counts and scaling follow the source rules).
        for (Pair p : {kSourcePair, kPolarityPair, kInterpretationPair, kDriveInputPair, kRolloverPair, kRolloverPosn,
                       kNamePair, kDecimalPair, kCharDistance, kVelDecimal, kAccelDecimal, kFilterPair, kSamples,
                       kFeedforwards, kMoeSource, kEoSource}) {
            // Only visibility is restored here; whether a control is enabled was settled by the
            // rules that ran before, and that must not be undone.
            ShowControl(p.value, TRUE);
            ShowControl(p.other, TRUE);
        }
        ShowControl(setup::IsVyxP(RegistryType()) ? kCustomPair.value : kModuleSourcePair.value, TRUE);
        for (UINT c : kHomeControls) ShowControl(c, TRUE);
        ShowControl(kPopupButton, TRUE);
    }
    // This control is visible exactly while the dual loop is on, when the headings and labels in
    // the next list are hidden, so the page is not left blank.
    ShowControl(44892, dualLoop);
    for (UINT c : {44883, 44884, 44886, 44887, 44888, 44889, 44890, 44891, 44827, 44829}) ShowControl(c, !dualLoop);
}

int vmMasterUnits::ChangeOnlineStatus(UINT online) {
    // A status that arrives too early is dropped; DialogLoaded applies the current one as soon as
    // the mask is complete and the tab exists.
    if (!m_mask.Complete() || !GetControl(kTab)) return 0;
    const bool dualLoop = setup::ValueAt(_GetRegistryInterface(), {sid::kDualLoop, sid::kDualLoopDisplay}) != 0;
    m_assignments.SetOnline(static_cast<int>(online));
    if (auto* tab = QueryControl<ITab>(GetControl(kTab), IID_ITab)) {
        if (m_onlineTab) {
            // The Online tab shows the master input, which the dual loop uses for itself, so being
            // online is not enough to show it.
            tab->EnableLogicalPage(0, online && !dualLoop);
            tab->ShowLogicalPage(0, online && !dualLoop);
        }
        tab->Release();
    }
    return 1;
}

int vmMasterUnits::DialogLoaded(UINT dialogId) {
    // The values 7 and 8 divide the mask between the assignment dialogs and the Online dialog.
    // With assignments hidden, the first part is marked without waiting.
    if (!ShowsAssignments()) m_mask.Mark(7);
    if (dialogId == 4091 || dialogId == 4165 || dialogId == 4204) m_mask.Mark(8);
    m_mask.Mark(m_assignments.LoadedBits(dialogId));
    if (m_mask.Complete() && GetControl(kTab)) ChangeOnlineStatus(Online());
    if (dialogId == m_uiDialog) {
        m_assignments.Connect();
        // Pop-up windows the node still holds are displayed again once the page's own dialog is
        // there.
        m_masterNode->PopUps().DisplayAll();
    }
    BaseViewManager::DialogLoaded(dialogId);
    return 1;
}

int vmMasterUnits::SetSize(UINT dialogId, RECT& area) {
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) return StretchControl(kTab, area);
    if (dialogId == PrgTreeMenu::kDialog) {
        // The tree fills its pop-up from the origin, so it is given the width and height of the
        // area and not its coordinates.
        if (IViewkit* tree = GetControl(PrgTreeMenu::kTreeControl))
            tree->SetWindowPos(0, 0, area.right - area.left, area.bottom - area.top);
        return 1;
    }
    m_assignments.Size(dialogId, area);
    return 1;
}

int vmMasterUnits::_CleanUpNode() {
    m_assignments.CleanUp();
    m_mask.Clear();
    // The pop-ups belong to the node and would outlast the page, so they are closed with it.
    m_masterNode->PopUps().CloseAll();
    m_bDialogLoaded = 0;
    return 1;
}
