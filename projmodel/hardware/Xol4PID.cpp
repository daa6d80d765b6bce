/*
 * Ties the visible and editable state of a settings page to two switches and the online status,
 * and prints the same settings from the page's tree node. Controls are bound one by one in
 * _FirstChangeMapping, while DialogLoaded collects a bit for each of the two dialogs;
 * ChangeOnlineStatus does nothing until both bits are set. An edit arrives through SetAttribute,
 * which stores it and then applies the dependent state again. m_lamps holds plain pointers to lamp
 * controls, so they must be dropped when the dialog goes.
 */
#include "projmodel/hardware/Xol4PID.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/hardware/Xol4AbsolutePosition.h"
#include "projmodel/io/IoCommon.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "viewkit/ILed.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <vector>

namespace xol4_pid {

// The node type is a function-local static, so it is constructed on the first call and further
// calls return the same object. g_registered makes that first call during static initialisation.
const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UApp3Xol4PID", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3Xol4PID(u, v, r);
                                        }};
    return &node;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

constexpr RegistryIdType kPid = 20671;

// The settings of each frame, title and value (and units where it has them).
constexpr UINT kFrame44898[] = {41877, 41875};
constexpr UINT kFrame44901[] = {41872, 41870, 41893, 41891, 41854, 41852, 41863, 41862, 41861, 41860};
constexpr UINT kFrame44899[] = {41884, 41882, 41859, 41857, 41842, 41840};
constexpr UINT kFrame44900[] = {41896, 41894, 41845, 41843};
constexpr UINT kFrame44902[] = {41890, 41888, 41889, 41898, 41897, 41901, 41899, 41900};

}  // namespace xol4_pid

// ---- the node ----

UApp3Xol4PID::UApp3Xol4PID(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idXol4PID);
    SetViewManager(new vmXol4PID(vmXol4PID::kDialog, this, view, resources));
    _Initialize();
}

int UApp3Xol4PID::_Initialize() {
    // Empties the node first, so that a repeated call does not append a second caption cell.
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(kCaption)));
    SetColumnAttribute(kAttrImage, kImage);
    SetColumnAttribute(kAttrHelpId, kHelpIdBase + vmXol4PID::kDialog);
    return 1;
}

void UApp3Xol4PID::Print(PrintJob* job) {
    CUApp* uapp = GetUApp();
    // The page of its own depends on the print option bit, but the base class's Print at the end
    // runs either way.
    if (job && uapp && (uapp->GetPrintOptions() & kPrintBit)) {
        job->CreateNewPage();
        job->AddLineAtCP(nullptr, -1, nullptr);
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        m_columnPositions = {50, 75, 100, 300};
        const std::pair<RegistryIdType, short> items[] = {
            {9292, 1}, {9294, 1}, {9295, 1}, {9296, 1}, {9297, 1}, {9298, 2}, {9299, 2}, {9300, 1},
            {9301, 1}, {9302, 1}, {8293, 1}, {9187, 1}, {9304, 1}, {9305, 1}, {9306, 2}, {9307, 2}};
        std::vector<tagPrintColumn> rows;
        // Each item gives two entries, its title at the tab named in the table and its value at
        // tab 3. The 16 items make 32 entries, and the one with tab -1 closes the list, since
        // PrintGroup is given no count.
        for (auto [item, tab] : items) {
            rows.push_back({tab, nullptr, {xol4_pid::kPid, item, 0, 0, 0}, ATTR_Title, 1});
            rows.push_back({3, nullptr, {xol4_pid::kPid, item, 0, 0, 0}, ATTR_cvxValue, 0});
        }
        rows.push_back({-1, nullptr, {}, ATTR_cvxValue, 0});
        PrintGroup(job, rows.data(), 0);
    }
    UAppNodeBase::Print(job);
}

// ---- the page ----

vmXol4PID::vmXol4PID(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources) {
    m_lamps.SetRegistry(_GetRegistryInterface());
}

vmXol4PID::~vmXol4PID() {
    ForgetLamps();
    m_lamps.SetPollingEnable(FALSE);
    m_lamps.ReleaseRegistry();
}

// The lamps go with the page's dialog: the calculation object must not
// paint them afterwards.
void vmXol4PID::ForgetLamps() {
    m_lamps.SetpIndicator(nullptr);
    m_lamps.SetpIndicator1(nullptr);
    m_lamps.SetpIndicator2(nullptr);
    m_lamps.SetpIndicator3(nullptr);
}

// Returns 1 for the controls it binds itself and 0 for the rest, which run through to
// _UpdateControls at the end.
int vmXol4PID::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (id == kUsed || id == kSymmetric) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    for (UINT frame : kFrames)
        if (frame == id) {
            SetPublisherToCUApp(control, ATTR_cvxValue);
            return 1;
        }
    if (id == kTab) {
        auto* tab = QueryControl<ITab>(control, IID_ITab);
        if (!tab) return 1;
        if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
        // The second dialog is loaded here only for an option module. As long as its bit 0x2 is
        // missing from m_loaded, ChangeOnlineStatus returns before it touches the tab or the
        // polling.
        if (io::IsOptionModule(io::RegistryType(_GetRegistryInterface()))) tab->LoadDialog(kOnlineDialog, "Online", 0);
        tab->Release();
        ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
        return 1;
    }
    // The position in kLamps picks the setter: id 44896 stands at slot 2 and goes to
    // SetpIndicator2. Reordering the array would swap the lamps.
    for (size_t slot = 0; slot < 4; ++slot)
        if (kLamps[slot] == id) {
            auto* led = QueryControl<ILed>(control, IID_ILed);
            if (!led) return 0;
            led->Release();  // the lamp counts no references
            switch (slot) {
            case 0: m_lamps.SetpIndicator(led); break;
            case 1: m_lamps.SetpIndicator1(led); break;
            case 2: m_lamps.SetpIndicator2(led); break;
            default: m_lamps.SetpIndicator3(led); break;
            }
            return 1;
        }
    // The show and enable state is applied again each time another control is bound.
    _UpdateControls();
    return 0;
}

int vmXol4PID::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id != kUsed && id != kSymmetric) return 0;
    value = _GetAttribute(id, attribute);
    return 1;
}

int vmXol4PID::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id != kUsed && id != kSymmetric) return 0;
    // The value must be stored before the updates, because both read the switches back through
    // ValueOf. The tab depends on kUsed but not on kSymmetric, hence the condition on the last
    // call.
    _SetAttribute(id, attribute, value);
    _UpdateControls();
    if (id == kUsed) ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
    return 1;
}

// Derives the whole state from the two switches. With used = 1 and symmetric = 1 the lower limit
// is visible but greyed; with used = 0 it is hidden with the rest. kUsed itself is in none of the
// arrays, so it stays visible and can be switched on again.
int vmXol4PID::_UpdateControls() {
    using namespace xol4_pid;
    const BOOL used = ValueOf(kUsed) ? TRUE : FALSE;
    const BOOL symmetric = ValueOf(kSymmetric) ? TRUE : FALSE;
    auto both = [&](UINT id, BOOL on) {
        EnableControl(id, on);
        ShowControl(id, on);
    };
    for (UINT frame : kFrames) both(frame, used);
    for (UINT id : kFrame44898) both(id, used);
    for (UINT id : kFrame44901) both(id, used);
    for (UINT id : kFrame44899) both(id, used);
    for (UINT id : kFrame44900) both(id, used);
    for (UINT id : kFrame44902) both(id, used);
    for (UINT id : kLowerLimit) {
        EnableControl(id, used && !symmetric ? TRUE : FALSE);
        ShowControl(id, used);
    }
    return 1;
}

int vmXol4PID::ChangeOnlineStatus(UINT online) {
    // Needs both dialogs loaded and the tab bound; until then the call has no effect and returns
    // 0.
    if ((m_loaded & 0x3) != 0x3 || !GetControl(kTab)) return 0;
    const BOOL show = online && ValueOf(kUsed) ? TRUE : FALSE;
    if (auto* tab = QueryControl<ITab>(GetControl(kTab), IID_ITab)) {
        tab->EnableLogicalPage(0, show);
        tab->ShowLogicalPage(0, show);
        tab->Release();
    }
    const BOOL poll = m_bDialogLoaded && online ? TRUE : FALSE;
    m_lamps.SetPollingEnable(poll);
    return m_bDialogLoaded ? 1 : 0;
}

int vmXol4PID::DialogLoaded(UINT dialogId) {
    if (dialogId == kDialog) m_loaded |= 0x1;
    if (dialogId == kOnlineDialog) m_loaded |= 0x2;
    if ((m_loaded & 0x3) == 0x3) ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        _UpdateControls();
    }
    return 1;
}

int vmXol4PID::_CleanUpNode() {
    m_lamps.SetPollingEnable(FALSE);
    ForgetLamps();
    // The bits start from zero again, so a reopened page waits for both of its dialogs anew.
    m_loaded = 0;
    m_bDialogLoaded = 0;
    return 1;
}

// The "Online" tab keeps its place below the settings and its size:
// stretched over the page it would cover them.
int vmXol4PID::SetSize(UINT dialogId, RECT& rect) {
    // Nothing is moved here; the result only tells whether the size is accepted. In the last line
    // || binds tighter than ?:, so another dialog gives 1 and the page's own dialog gives 1 only
    // when the tab exists.
    if (rect.right <= rect.left || rect.bottom <= rect.top || !m_bDialogLoaded) return 0;
    return dialogId != m_uiDialog || GetControl(kTab) ? 1 : 0;
}
