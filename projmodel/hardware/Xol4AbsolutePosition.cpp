/*
 * Lets the user choose how the motor and master axes take their position from an absolute encoder,
 * and prints these settings. The page traces each axis's feedback source to an encoder type, and
 * that decides which controls are usable. Changes made through SetAttribute go to the registry or
 * the control table and then through _UpdateControls, which recomputes the state of both axes from
 * the stored values. The node creates the page only for an option module, and the tab and report
 * make the same check.
 */
#include "projmodel/hardware/Xol4AbsolutePosition.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/io/IoCommon.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <algorithm>
#include <vector>

namespace xol4_abs {

// Registers the node under its class name; the static object is built once, however often this is
// called.
const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UAppXol4AbsolutePosition", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UAppXol4AbsolutePosition(u, v, r);
                                        }};
    return &node;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

bool IsOptionModule(IRegistry* registry) { return io::IsOptionModule(io::RegistryType(registry)); }

// The controls read through the control table.
constexpr UINT kMotorRollover = 40378, kMasterRollover = 41594, kAbsDualLoop = 40160, kDualLoopSource = 40171,
               kDriveSpeedFeedback = 42607, kMasterSpeedFeedback = 41602, kDriveEncoderType = 42658;
// This array and the next are indexed by slot number minus one, so their entries must stay in the
// same slot order.
constexpr UINT kSlotModuleType[3] = {41199, 41202, 41205};
constexpr RegistryIdType kAbsSlotObjects[3] = {20580, 20581, 20582};
constexpr RegistryIdType kAbsEncoderType = 8655;
constexpr long kEncoderModule = 4;

// The home controls of an axis are shown or hidden as one group. UpdateAxis takes an array of
// exactly 13 ids, so a change of the count must be made there and in both lists.
constexpr UINT kMotorHome[13] = {40089, 40088, 40098, 40096, 40097, 40101, 40099, 40100, 40095, 40093, 40094, 40092, 40090};
constexpr UINT kMasterHome[13] = {41511, 41510, 41520, 41518, 41519, 41523, 41521, 41522, 41517, 41515, 41516, 41514, 41512};

}  // namespace xol4_abs

// ---- the node ----

UAppXol4AbsolutePosition::UAppXol4AbsolutePosition(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idXol4AbsolutePosition);
    // With any other registry type no page is set here, while the node still gets its caption,
    // image and help id below.
    if (xol4_abs::IsOptionModule(_GetRegistryInterface()))
        SetViewManager(new vmXol4AbsolutePosition(vmXol4AbsolutePosition::kDialog, this, view, resources));
    _Initialize();
}

int UAppXol4AbsolutePosition::_Initialize() {
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(kCaption)));
    SetColumnAttribute(kAttrImage, kImage);
    SetColumnAttribute(kAttrHelpId, kHelpIdBase + vmXol4AbsolutePosition::kDialog);
    return 1;
}

void UAppXol4AbsolutePosition::Print(PrintJob* job) {
    CUApp* uapp = GetUApp();
    if (job && uapp && (uapp->GetPrintOptions() & kPrintBit)) {
        job->AddLineAtCP(nullptr, -1, nullptr);
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        // The first number of each print row picks one of these positions: 0 is the axis heading
        // at 50, 1 the title at 75, 2 the value at 350.
        m_columnPositions = {50, 75, 350};
        if (xol4_abs::IsOptionModule(_GetRegistryInterface())) {
            // Offline only the settings; online the stored home reference too.
            const bool online = uapp->GetOnlineStatus() == 1;
            // The order matters: offline only the first two entries are printed, so the settings
            // must stay in front.
            const RegistryIdType items[7] = {9176, 9177, 9182, 9178, 9179, 9180, 9181};
            std::vector<tagPrintColumn> rows;
            for (auto [object, heading] : {std::pair<RegistryIdType, const char*>{vmXol4AbsolutePosition::kMotorAxis,
                                                                                   "Motor Axis Parameters"},
                                           {vmXol4AbsolutePosition::kMasterAxis, "Master Axis Parameters"}}) {
                rows.push_back({0, heading, {}, ATTR_cvxValue, 0});
                // Each item gives a title row and a value row. Offline an axis therefore has 1 + 2
                // x 2 = 5 rows, online 1 + 7 x 2 = 15.
                for (int i = 0; i < (online ? 7 : 2); ++i) {
                    rows.push_back({1, nullptr, {object, items[i], 0, 0, 0}, ATTR_Title, 1});
                    rows.push_back({2, nullptr, {object, items[i], 0, 0, 0}, ATTR_cvxValue, 0});
                }
            }
            // PrintGroup gets a bare pointer without a count, so the row with column -1 marks the
            // end of the list and must come last.
            rows.push_back({-1, nullptr, {}, ATTR_cvxValue, 0});
            PrintGroup(job, rows.data(), 0);
        }
    }
    UAppNodeBase::Print(job);
}

// ---- the page ----

vmXol4AbsolutePosition::vmXol4AbsolutePosition(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources) {}

// Source 0 is the drive itself and 1 to 3 are the option slots. Source 2, for example, checks the
// module type in control 41202 and then reads item 8655 of object 20581. The result is -1 for a
// source out of range or a slot without an encoder module, and -1 is also the default passed to
// the registry read.
long vmXol4AbsolutePosition::EncoderTypeOfSource(long source) {
    using namespace xol4_abs;
    if (source == 0) return ValueOf(kDriveEncoderType);
    if (source < 1 || source > 3) return -1;
    // The module type is checked before the read, so an encoder type stored for a slot that now
    // holds another module is not used.
    if (ValueOf(kSlotModuleType[source - 1]) != kEncoderModule) return -1;
    const RegistryIdType at[5] = {kAbsSlotObjects[source - 1], kAbsEncoderType, 0, 0, 0};
    return io::ReadLong(_GetRegistryInterface(), at, 0, -1);
}

bool vmXol4AbsolutePosition::IsMotorAbsoluteCapable() {
    using namespace xol4_abs;
    // In dual loop mode the position comes from a source of its own; otherwise the drive's speed
    // feedback source counts. The master axis has no such choice.
    const long source = ValueOf(kAbsDualLoop) ? ValueOf(kDualLoopSource) : ValueOf(kDriveSpeedFeedback);
    return IsAbsoluteEncoderType(EncoderTypeOfSource(source));
}

bool vmXol4AbsolutePosition::IsMasterAbsoluteCapable() {
    return IsAbsoluteEncoderType(EncoderTypeOfSource(ValueOf(xol4_abs::kMasterSpeedFeedback)));
}

// Returns 1 for the ids handled here, even if the tab interface can't be obtained, and 0 for a
// missing control or an id this page doesn't know.
int vmXol4AbsolutePosition::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    switch (id) {
    case kMotorAuto:
    case kMasterAuto:
    case kMotorMode0:
    case kMotorMode1:
    case kMasterMode0:
    case kMasterMode1: SetPublisherToCUApp(control, ATTR_cvxValue); return 1;
    case kTab: {
        auto* tab = QueryControl<ITab>(control, IID_ITab);
        if (!tab) return 1;
        if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
        if (xol4_abs::IsOptionModule(_GetRegistryInterface())) {
            tab->LoadDialog(4248, "Motor Axis", 0);
            tab->LoadDialog(4249, "Master Axis", 1);
            tab->LoadDialog(4250, "Online", kOnlinePage);
        }
        // QueryControl hands over a reference, which must be given back on the path where the tab
        // was obtained.
        tab->Release();
        return 1;
    }
    default: return 0;
    }
}

// Both mode buttons of an axis read the same registry item, so the value returned is the axis's
// mode and not whether this button is checked; _UpdateControls sets the check marks.
int vmXol4AbsolutePosition::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kMotorAuto || id == kMasterAuto) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    const bool motor = id == kMotorMode0 || id == kMotorMode1;
    if (!motor && id != kMasterMode0 && id != kMasterMode1) return 0;
    if (attribute == ATTR_HelpId) {
        value = static_cast<int>(id + 0x50000);
        return 1;
    }
    const RegistryIdType at[5] = {motor ? kMotorAxis : kMasterAxis, kAbsPosnMode, 0, 0, 0};
    // Cleared first so that without a registry the caller gets an empty value and not what the
    // variant held before.
    value.Clear();
    if (IRegistry* reg = _GetRegistryInterface()) reg->GetAttribute(at, attribute, value);
    return 1;
}

int vmXol4AbsolutePosition::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kMotorAuto || id == kMasterAuto) {
        _SetAttribute(id, attribute, value);
        // The automatic setting governs the mode buttons and home controls, so their state is
        // recomputed at once.
        _UpdateControls();
        return 1;
    }
    const bool motor = id == kMotorMode0 || id == kMotorMode1;
    if (!motor && id != kMasterMode0 && id != kMasterMode1) return 0;
    // A radio button writes its own mode, whatever it passes.
    const long mode = id == kMotorMode1 || id == kMasterMode1 ? 1 : 0;
    RegistryIdType at[5] = {motor ? kMotorAxis : kMasterAxis, kAbsPosnMode, 0, 0, 0};
    TqlVariant v(mode);
    if (IRegistry* reg = _GetRegistryInterface()) reg->SetAttribute(at, ATTR_cvxValue, v);
    // Both buttons share one stored mode, so this refresh is what clears the other button of the
    // pair.
    _UpdateControls();
    return 1;
}

// The controls depend on each other in steps: a capable encoder enables the automatic setting, and
// that setting enables mode 0 and shows the home controls. With a capable encoder, automatic on
// and rollover on, mode 0 is enabled and mode 1 is not. Only the display changes; a stored mode 1
// is left as it is when its button is disabled.
void vmXol4AbsolutePosition::UpdateAxis(bool capable, UINT autoTitle, UINT autoValue, UINT mode0, UINT mode1,
                                        UINT rollover, const UINT (&home)[13]) {
    EnableControl(autoTitle, capable ? TRUE : FALSE);
    EnableControl(autoValue, capable ? TRUE : FALSE);
    const bool on = capable && ValueOf(autoValue) != 0;
    EnableControl(mode0, on ? TRUE : FALSE);
    EnableControl(mode1, on && ValueOf(rollover) == 0 ? TRUE : FALSE);
    for (UINT id : home) ShowControl(id, on ? TRUE : FALSE);
}

int vmXol4AbsolutePosition::_UpdateControls() {
    using namespace xol4_abs;
    // A stored mode other than 0 or 1 leaves both buttons of the axis unchecked.
    const long motorMode = ValueOf(40106), masterMode = ValueOf(41527);
    SetChecked(kMotorMode0, motorMode == 0);
    SetChecked(kMotorMode1, motorMode == 1);
    SetChecked(kMasterMode0, masterMode == 0);
    SetChecked(kMasterMode1, masterMode == 1);
    UpdateAxis(IsMotorAbsoluteCapable(), 40105, kMotorAuto, kMotorMode0, kMotorMode1, kMotorRollover, kMotorHome);
    UpdateAxis(IsMasterAbsoluteCapable(), 41526, kMasterAuto, kMasterMode0, kMasterMode1, kMasterRollover, kMasterHome);
    return 1;
}

// The online page is enabled and shown only while online. Without the tab nothing is updated and
// the result is 0.
int vmXol4AbsolutePosition::ChangeOnlineStatus(UINT online) {
    IViewkit* control = GetControl(kTab);
    auto* tab = control ? QueryControl<ITab>(control, IID_ITab) : nullptr;
    if (!tab) return 0;
    tab->EnableLogicalPage(kOnlinePage, online ? TRUE : FALSE);
    tab->ShowLogicalPage(kOnlinePage, online ? TRUE : FALSE);
    tab->Release();
    _UpdateControls();
    return 1;
}

int vmXol4AbsolutePosition::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    // Other dialogs can be reported here as well, so only the page's own dialog sets the loaded
    // flag and starts the first refresh.
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        _UpdateControls();
    }
    return 1;
}

// Returns 0 when the rectangle is empty, the page isn't loaded or it has no tab. A size meant for
// another dialog returns 1 with nothing moved.
int vmXol4AbsolutePosition::SizeTabToPage(BaseViewManager& page, UINT dialogId, RECT& rect) {
    if (rect.right <= rect.left || rect.bottom <= rect.top || !page.IsDialogLoaded()) return 0;
    if (dialogId != page.GetuiDialog()) return 1;
    IViewkit* tab = page.GetControl(kTab);
    if (!tab) return 0;
    constexpr int kMargin = 5;
    // The margin is taken off on both sides: a 300 by 200 area gives a tab of 290 by 190. An area
    // narrower than 10 would give a negative size, which is held at 0.
    tab->SetWindowPos(kMargin, kMargin, std::max(0, static_cast<int>(rect.right - rect.left) - 2 * kMargin),
                      std::max(0, static_cast<int>(rect.bottom - rect.top) - 2 * kMargin));
    return 1;
}

int vmXol4AbsolutePosition::SetSize(UINT dialogId, RECT& rect) { return SizeTabToPage(*this, dialogId, rect); }
