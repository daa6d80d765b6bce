/*
 * Gives setup nodes their tree entry and report section, and setup pages their shared access to
 * registry, online state and controls. A node stores its caption, image and help dialog at
 * construction, and _Initialize turns them into the tree entry. Print writes the header, then
 * hands over to the derived node's PrintRows, which collects rows and ends with PrintTable.
 */
#include "projmodel/setup/SetupNode.h"

#include <algorithm>

#include "appframe/PrintJob.h"
#include "projmodel/CUApp.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"

SetupNode::SetupNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id, UINT caption, int image,
                     UINT helpDialog)
    : UAppNodeBase(uapp, view, resources), m_caption(caption), m_image(image), m_helpDialog(helpDialog) {
    SetNodeID(id);
}

SetupNode::~SetupNode() = default;

int SetupNode::RegistryType() const { return setup::RegistryType(_GetRegistryInterface()); }
int SetupNode::ModuleRev() const { return setup::ModuleRev(_GetRegistryInterface()); }

// Clearing first lets a repeated call rebuild the entry instead of adding a second caption. Help
// dialog 4254 becomes help id 0x20000 + 4254 = 135326; 0 sets none.
int SetupNode::_Initialize() {
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(m_caption)));
    SetColumnAttribute(kAttrImage, static_cast<DWORD>(m_image));
    if (m_helpDialog) SetColumnAttribute(kAttrHelpId, setup::NodeHelpId(m_helpDialog));
    m_bInitialized = 1;
    return 1;
}

void SetupNode::Print(PrintJob* job) {
    if (job && m_pUApp && (m_pUApp->GetPrintOptions() & 0x01)) {
        job->AddLineAtCP(nullptr, 0, nullptr);
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        if (m_footer) job->PrintFooter();
        // Must come before PrintRows, whose rows are laid out on these stops.
        m_columnPositions = m_tabStops;
        PrintRows(job);
    }
    // Outside the condition, so the base still runs when the setup section is not chosen.
    UAppNodeBase::Print(job);
}


void SetupNode::AddHeading(std::vector<tagPrintColumn>& rows, const char* text, short stop) {
    rows.push_back({stop, text, {0, 0, 0, 0, 0}, ATTR_cvxValue, 0});
}

void SetupNode::PrintTable(PrintJob* job, std::vector<tagPrintColumn> rows) {
    // The row with stop -1 and no text marks the end, since rows.data() carries no length. The
    // vector is taken by value, so the caller's rows do not gain this marker.
    rows.push_back({-1, nullptr, {0, 0, 0, 0, 0}, ATTR_cvxValue, 0});
    PrintGroup(job, rows.data(), 0);
}

// ---- page ----

int SetupPage::RegistryType() const { return setup::RegistryType(_GetRegistryInterface()); }
int SetupPage::ModuleRev() const { return setup::ModuleRev(_GetRegistryInterface()); }

UINT SetupPage::Online() const {
    CUApp* uapp = GetpUApp();
    return uapp ? uapp->GetOnlineStatus() : 0;
}

// The result speaks for the Online tab alone: it is false when only Assignments was loaded. The
// queried ITab is a held reference, so each path after the null check must reach Release.
bool SetupPage::LoadOnlineTab(IViewkit* control, UINT online, UINT assignments, UINT assignmentsContext) {
    auto* tab = QueryControl<ITab>(control, IID_ITab);
    if (!tab) return false;
    if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
    // A module without the Online tab's template has nothing to show there.
    const bool loaded = online && setup::HasDialog(*this, online);
    if (loaded) tab->LoadDialog(online, "Online", 0);
    if (assignments) tab->LoadDialog(assignments, "Assignments", assignmentsContext);
    tab->Release();
    return loaded;
}

int SetupPage::ShowsAssignments() const {
    CUApp* uapp = GetpUApp();
    return uapp && uapp->GetShowAssignments() ? 1 : 0;
}

// Changes enabling only; visibility is left to ShowAll.
void SetupPage::EnableAll(std::initializer_list<UINT> ids, bool on) {
    for (UINT id : ids) EnableControl(id, on ? TRUE : FALSE);
}

void SetupPage::ShowAll(std::initializer_list<UINT> ids, bool on) {
    for (UINT id : ids) ShowControl(id, on ? TRUE : FALSE);
}

// With area.right 600 and r.left 20 the width is 575; with area.bottom 300 and r.top 250 the
// height would be 45 and is raised to 200.
int SetupPage::StretchControl(UINT id, const RECT& area) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    RECT r{};
    control->GetWindowRect(&r);
    // A control that starts below the view's bottom (a tab control under a
    // long page) keeps a usable height: the page scrolls down to it.
    control->SetSize(std::max(area.right - 5 - r.left, kMinStretched),
                     std::max(area.bottom - 5 - r.top, kMinStretched));
    return 1;
}
