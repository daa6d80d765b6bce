/*
 * Builds three setup nodes that share one class, with a table row per kind supplying type id,
 * caption, help dialog and print tab stops. The constructor picks the row and attaches the
 * matching page; PrintRows later lists that kind's parameters under the header SetupNode::Print
 * has written. The recovery and shunt pages turn controls on or off from a current value once
 * their dialog is loaded, while the advanced page chooses its dialog by module revision before it
 * is displayed.
 */
#include "projmodel/setup/RecoveryShuntAdvance.h"

#include "projmodel/setup/SetupIds.h"
#include "projmodel/setup/SetupPageKit.h"

namespace {

namespace sid = setup::ids;
constexpr RegistryIdType kRecoveryEnable = 8650;

}  // namespace

// ---- nodes ----

namespace {
struct SmallKind {
    UAppNodeBase::enumTypeID id;
    UINT caption;
    UINT dialog;
    std::vector<int> tabStops;
};
const SmallKind& SmallKindOf(UApp3SmallSetupNode::Kind kind) {
    // Indexed by the Kind value itself, so the rows must stay in the order of the enum: Recovery
    // 0, Shunt 1, Advance 2.
    static const SmallKind kinds[] = {
        {UAppNodeBase::idRecovery, UApp3Recovery::kCaption, vmRecovery::kDialog, {50, 300}},
        {UAppNodeBase::idShunt, UApp3Shunt::kCaption, vmShunt::kDialog, {50, 75, 300}},
        {UAppNodeBase::idAdvance, UApp3Advance::kCaption, vmAdvance::kDialog, {50, 75, 100, 300}},
    };
    return kinds[kind];
}
}  // namespace

// The base initializers look the row up by the kind argument because m_kind is not set until the
// base is built.
UApp3SmallSetupNode::UApp3SmallSetupNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, Kind kind)
    : SetupNode(uapp, view, resources, SmallKindOf(kind).id, SmallKindOf(kind).caption, 3, SmallKindOf(kind).dialog),
      m_kind(kind) {
    const UINT dialog = SmallKindOf(kind).dialog;
    if (kind == Recovery) SetViewManager(new vmRecovery(dialog, this, view, resources));
    // The shunt page belongs to the Vyx-P drives only.
    if (kind == Shunt && setup::IsVyxP(RegistryType())) SetViewManager(new vmShunt(dialog, this, view, resources));
    if (kind == Advance) SetViewManager(new vmAdvance(dialog, this, view, resources));
    SetTabStops(SmallKindOf(kind).tabStops);
    _Initialize();
}

void UApp3SmallSetupNode::PrintRows(PrintJob* job) {
    std::vector<tagPrintColumn> rows;
    switch (m_kind) {
    case Recovery:
        for (RegistryIdType p : {kRecoveryEnable, RegistryIdType{8197}, RegistryIdType{8195}, RegistryIdType{8196}})
            AddParameter(rows, {sid::kDistanceRecovery, p}, 0, 1);
        break;
    case Shunt:
        for (RegistryIdType p : {8438, 8439, 8440}) AddParameter(rows, {sid::kMotorAxis, p}, 1, 2);
        break;
    case Advance: {
        const int t = RegistryType();
        // For other registry types the section header is already out, and no table follows it.
        if (!setup::IsModuleFamily(t) && !setup::IsVyxP(t)) return;
        AddParameter(rows, {sid::kMotorAxis, 8472}, 1, 3);
        for (RegistryIdType p : {8381, 9033, 9264, 8660}) AddParameter(rows, {sid::kFault, p}, 1, 3);
        break;
    }
    }
    PrintTable(job, std::move(rows));
}

// ---- recovery page ----

int vmRecovery::_FirstChangeMapping(UINT id) {
    if (id != kEnable || !GetControl(id)) return 0;
    SetPublisherToCUApp(GetControl(id), ATTR_cvxValue);
    return 1;
}

int vmRecovery::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id != kEnable) return 0;
    value = _GetAttribute(id, attribute);
    return 1;
}

int vmRecovery::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id != kEnable) return 0;
    _SetAttribute(id, attribute, value);
    // The rule reads the registry rather than the value passed in, so it must run after the write.
    ApplyEnableRule();
    return 1;
}

int vmRecovery::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        ApplyEnableRule();
    }
    return 1;
}

void vmRecovery::ApplyEnableRule() {
    if (!m_bDialogLoaded) return;
    // ValueAt falls back to 0, so an unreadable enable parameter hides and disables the dependent
    // controls.
    const bool on = setup::ValueAt(_GetRegistryInterface(), {sid::kDistanceRecovery, kRecoveryEnable}) != 0;
    for (UINT id : {40778, 40776, 40777, 40770, 40768, 40769, 40773, 40771, 40772}) {
        ShowControl(id, on ? TRUE : FALSE);
        EnableControl(id, on ? TRUE : FALSE);
    }
}

// ---- shunt page ----

int vmShunt::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    EnableAll({40396, 40393, 40402}, ValueOf(40157) != 1);
    return 0;
}

int vmShunt::DialogLoaded(UINT dialogId) {
    _UpdateControls();
    BaseViewManager::DialogLoaded(dialogId);
    return 1;
}

int vmShunt::ChangeOnlineStatus(UINT) { return m_bDialogLoaded; }

// Answers 1 only for an area with both width and height, and only once the dialog is loaded.
int vmShunt::SetSize(UINT, RECT& area) {
    return area.right != area.left && area.bottom != area.top && m_bDialogLoaded ? 1 : 0;
}

// ---- advanced page ----

int vmAdvance::DisplayDialog(UINT instance) {
    // Revision 13 gives 4089, 14 to 33 give 4111, and 34 gives 4294. The choice must be stored
    // before the base displays the dialog.
    m_uiDialog = DialogFor(ModuleRev());
    // A family module without the page's layout shows the blank page rather
    // than failing to load one.
    if (!setup::HasDialog(*this, m_uiDialog)) m_uiDialog = UAppNodeBase::kBlankPage;
    return BaseViewManager::DisplayDialog(instance);
}
