/*
 * Builds, prints and drives the axis limit and ramp pages, with the page's kind choosing the
 * branch wherever they differ. Displaying a page picks its dialog for the connected device,
 * mapping the tab control loads the sub-dialogs, and each one that arrives marks its bits in
 * m_mask. Apart from acceleration, a page ignores online changes until that mask is complete.
 * Edits pass through SetAttribute to the registry, after which _UpdateControls enables the fields
 * that depend on a switch. _CleanUpNode resets the mask and the loaded flag for the next display.
 */
#include "projmodel/setup/LimitPages.h"
#include "projmodel/setup/SetupIds.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace {

namespace sid = setup::ids;
constexpr RegistryIdType kAutoCalcRampsEnable = 9000, kAbsPosnMode = 9177;

// What differs between the five pages.
struct LimitKind {
    UINT dialog;  // the construction dialog
    UINT caption;
    UAppNodeBase::enumTypeID nodeId;
    int wiringGroup;
    const char* persistence;
    const char* sourceHeading;
};

// The kind is used directly as the index, so the rows must stay in the order of the enum. Torque
// and Current share a node id and a persistence name and differ in dialog, caption and wiring
// group.
const LimitKind& KindOf(vmLimitPage::Kind kind) {
    static const LimitKind kinds[] = {
        {4040, 19003, UAppNodeBase::idPosition, 8, "Position", "Assigned to"},
        {4042, 19004, UAppNodeBase::idVelocity, 12, "Velocity", "Assigned to"},
        {4041, 19005, UAppNodeBase::idAcceleration, 1, "Acceleration", "Set From"},
        {4051, 19006, UAppNodeBase::idCurrent, 10, "Torque", "Assigned To"},
        {4172, 19054, UAppNodeBase::idCurrent, 38, "Torque", "Assigned To"},
    };
    return kinds[kind];
}

// The order matters: the first control stands for honoring the ramps, the second for honoring the
// distance, and both attribute methods compare against the first.
constexpr UINT kAssignedControls[] = {44637, 44638};

}  // namespace

// ---- nodes ----

UApp3LimitNode::UApp3LimitNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, vmLimitPage::Kind kind)
    : SetupNode(uapp, view, resources, KindOf(kind).nodeId, KindOf(kind).caption, 3, KindOf(kind).dialog),
      m_kind(kind) {
    SetViewManager(new vmLimitPage(kind, KindOf(kind).dialog, this, view, resources));
    if (kind == vmLimitPage::Position) {
        SetFooter(false);
        SetTabStops({50, 75, 300});
    } else {
        SetTabStops({50, 300});
    }
    _Initialize();
}

UApp3LimitNode::~UApp3LimitNode() = default;

void UApp3LimitNode::PrintRows(PrintJob* job) {
    std::vector<tagPrintColumn> rows;
    // Title and value are column positions. The position page keeps its values in column 2 so that
    // dependent parameters can have their titles indented to column 1, which is why it sets an
    // extra tab stop.
    auto row = [&](RegistryIdType p, short title, short value) { AddParameter(rows, {sid::kMotorAxis, p}, title, value); };
    switch (m_kind) {
    case vmLimitPage::Position:
        for (RegistryIdType p : {8242, 8211, 8223, 8525}) row(p, 0, 2);
        row(8526, 1, 2);
        row(8249, 0, 2);
        row(8376, 1, 2);
        row(8377, 1, 2);
        row(8430, 0, 2);
        row(8247, 1, 2);
        break;
    case vmLimitPage::Velocity:
        for (RegistryIdType p : {8246, 8612}) row(p, 0, 1);
        break;
    case vmLimitPage::Acceleration:
        for (RegistryIdType p : {8268, 9000, 8267, 8266, 8269}) row(p, 0, 1);
        break;
    case vmLimitPage::Torque:
        for (RegistryIdType p : {8244, 8243, 8641}) row(p, 0, 1);
        break;
    case vmLimitPage::Current:
        for (RegistryIdType p : {8799, 8796}) row(p, 0, 1);
        break;
    }
    PrintTable(job, std::move(rows));
}

// ---- page ----

vmLimitPage::vmLimitPage(Kind kind, UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : SetupPage(dialogId, node, view, resources), m_kind(kind), m_mask(CompleteMask(kind)),
      m_assignments(*this, KindOf(kind).wiringGroup, KindOf(kind).persistence, KindOf(kind).sourceHeading,
                    kind == Velocity) {
    // Velocity completes its mask at 3, of which the Online tab takes 2, so its assignments have
    // only bit 1 to fill.
    if (kind == Velocity) m_assignments.SetBits(0, 1, 0);
}

vmLimitPage::~vmLimitPage() = default;

UINT vmLimitPage::PageDialog(Kind kind, int rev, bool acceleration4234) {
    if (kind == Velocity) return rev < 8 ? 4042 : 4103;
    if (kind == Acceleration) return acceleration4234 ? 4234 : 4041;
    return KindOf(kind).dialog;
}

// The result is used twice, to load the tab and to recognize the dialog when it arrives, so both
// calls must pass the same type and revision. For the option family the position dialog changes
// after revision 20: 20 gives 4166 and 21 gives 4202.
UINT vmLimitPage::OnlineDialog(Kind kind, int type, int rev) {
    const bool option = setup::IsOptionFamily(type);
    switch (kind) {
    case Position: return option ? (rev <= 20 ? 4166 : 4202) : 4049;
    case Velocity: return 4050;
    case Torque: return option ? 4167 : 4048;
    case Current: return 4167;
    case Acceleration: return 0;
    }
    return 0;
}

// The value is the Online bit plus the assignment bits: 2 + 1 = 3 for velocity and 8 + 7 = 15 for
// position, torque and current. Acceleration has no Online dialog and waits for nothing.
uint16_t vmLimitPage::CompleteMask(Kind kind) {
    switch (kind) {
    case Velocity: return 3;
    case Acceleration: return 0;
    default: return 15;
    }
}

int vmLimitPage::DisplayDialog(UINT instance) {
    const RegistryIdType autoCalc[5] = {sid::kMotorAxis, kAutoCalcRampsEnable, 0, 0, 0};
    // The dialog number must be settled before the base class displays it. The registry is asked
    // for the ramp parameter only on the acceleration page.
    m_uiDialog = PageDialog(m_kind, ModuleRev(), m_kind == Acceleration && DoesAddressExist(autoCalc) == 1);
    return BaseViewManager::DisplayDialog(instance);
}

bool vmLimitPage::Claims(UINT id) const {
    switch (m_kind) {
    case Position: return id == 40176 || id == 40378 || id == 40409;
    case Velocity: return id == 40195;
    case Torque:
    case Current: return id == 40458;
    case Acceleration: return id == kAssignedControls[0] || id == kAssignedControls[1];
    }
    return false;
}

int vmLimitPage::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (Claims(id)) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        // Controls are mapped one after another, so the dependent fields are worked out again
        // whenever one of the page's switches is connected.
        if (m_kind != Acceleration) _UpdateControls();
        return 1;
    }
    if (id == kTab) {
        m_onlineTab = LoadOnlineTab(control, OnlineDialog(m_kind, RegistryType(), ModuleRev()),
                                    ShowsAssignments() ? m_assignments.TabDialog() : 0);
        // Without an Online template no such dialog will ever report itself loaded; its bit is
        // marked here or the mask would never complete.
        if (!m_onlineTab) m_mask.Mark(OnlineBit());
        if (m_kind == Position) ShowControl(kTab, TRUE);
        else if (m_kind != Acceleration) ChangeOnlineStatus(Online());
        return 1;
    }
    const int claimed = m_assignments.Claim(id);
    // A negative answer means the assignments do not know the control, which the caller has to see
    // as 0, not mapped.
    return claimed < 0 ? 0 : claimed;
}

int vmLimitPage::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (!Claims(id)) return 0;
    if (m_kind == Acceleration) {
        const long autoCalc = setup::ValueAt(_GetRegistryInterface(), {sid::kMotorAxis, kAutoCalcRampsEnable});
        const bool honorRamps = id == kAssignedControls[0];
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(7L); break;
        case ATTR_HelpString: value = TqlVariant(honorRamps ? "Honor ramp values" : "Honor distance value"); break;
        // Two buttons show one registry value. With auto-calculation at 1, the ramps button
        // compares true with false and reads 0, while the distance button compares false with
        // false and reads 1.
        case ATTR_cvxValue: value = TqlVariant(honorRamps == (autoCalc == 0) ? 1L : 0L); break;
        case ATTR_HelpId: {
            const RegistryIdType a[5] = {sid::kMotorAxis, kAutoCalcRampsEnable, 0, 0, 0};
            // The zero is set first so that the caller gets a defined help id even without a
            // registry.
            value = TqlVariant(0L);
            if (IRegistry* reg = _GetRegistryInterface()) reg->GetAttribute(a, ATTR_HelpId, value);
            break;
        }
        default: value = TqlVariant(0L); break;
        }
        return 1;
    }
    // The enables of the torque, current and velocity pages are check boxes.
    if (attribute == ATTR_AtomicDataType && m_kind != Position) value = TqlVariant(7L);
    else value = _GetAttribute(id, attribute);
    return 1;
}

int vmLimitPage::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (!Claims(id)) return 0;
    if (m_kind == Acceleration) {
        // Which button was pressed decides what is written, 0 for ramps and 1 for distance; the
        // value passed in is not consulted.
        setup::WriteAt(_GetRegistryInterface(), {sid::kMotorAxis, kAutoCalcRampsEnable},
                       TqlVariant(id == kAssignedControls[0] ? 0L : 1L));
        return 1;
    }
    _SetAttribute(id, attribute, value);
    // Rotary rollover and the option module's absolute position mode exclude
    // each other: switching rollover on turns the mode off, on this edit only.
    if (m_kind == Position && id == 40378 && attribute == ATTR_cvxValue && ValueOf(40378) != 0 &&
        setup::IsOptionFamily(RegistryType()) && ModuleRev() >= 29)
        setup::WriteIfDifferent(_GetRegistryInterface(), {sid::kMotorAxis, kAbsPosnMode}, 0);
    _UpdateControls();
    return 1;
}

int vmLimitPage::_UpdateControls() {
    if (m_kind == Position) {
        EnableAll({40211, 40212}, ValueOf(40176) != 0);
        EnableAll({40380, 40381}, ValueOf(40378) != 0);
        EnableAll({40420, 40419, 40418, 40415, 40414, 40413}, ValueOf(40409) != 0);
    }
    return 1;
}

int vmLimitPage::DialogLoaded(UINT dialogId) {
    if (m_kind != Acceleration) {
        // Hidden assignments load no dialogs, so their bits are marked at once to let the mask
        // complete.
        if (!ShowsAssignments()) m_mask.Mark(m_assignments.AllBits());
        if (dialogId == OnlineDialog(m_kind, RegistryType(), ModuleRev())) m_mask.Mark(OnlineBit());
        m_mask.Mark(m_assignments.LoadedBits(dialogId));
        // The last sub-dialog may arrive before the tab control is mapped, so both are checked
        // before the online state is applied.
        if (m_mask.Complete() && GetControl(kTab)) ChangeOnlineStatus(Online());
    }
    if (dialogId == m_uiDialog) {
        m_assignments.Connect();
        BaseViewManager::DialogLoaded(dialogId);
    }
    return 1;
}

int vmLimitPage::ChangeOnlineStatus(UINT online) {
    if (m_kind != Acceleration && !m_mask.Complete()) return 0;
    m_assignments.SetOnline(static_cast<int>(online));
    if (m_kind == Acceleration) return 1;
    auto* tab = QueryControl<ITab>(GetControl(kTab), IID_ITab);
    if (!tab) return 0;
    // Logical page 0 is the Online tab and is touched only if its template was loaded. The
    // interface obtained above is released on either path.
    if (m_onlineTab) {
        tab->EnableLogicalPage(0, online ? TRUE : FALSE);
        tab->ShowLogicalPage(0, online ? TRUE : FALSE);
    }
    tab->Release();
    return 1;
}

int vmLimitPage::SetSize(UINT dialogId, RECT& area) {
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    // The page's own dialog stretches the tab control; a size for another dialog belongs to the
    // assignments.
    if (dialogId == m_uiDialog) return StretchControl(kTab, area);
    m_assignments.Size(dialogId, area);
    return 1;
}

void vmLimitPage::RefreshView() {
    if (m_kind != Position) m_assignments.Refresh();
}

int vmLimitPage::_CleanUpNode() {
    m_assignments.CleanUp();
    // The sub-dialogs are created again on the next display, so the mask has to wait for them
    // afresh.
    m_mask.Clear();
    m_bDialogLoaded = 0;
    return 1;
}
