#include "zentar/ZentarView.h"

#include "appframe/MainFrame.h"
#include "appframe/QdMessages.h"
#include "appframe/QdMultiDocTemplate.h"
#include "corelib/CCmdUI.h"
#include "corelib/CProgressBar.h"
#include "corelib/IRegistry.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "platform/resmodule.h"
#include "platform/trim.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "trace/MessageBoxes.h"
#include "trace/tqlTraceDlg.h"
#include "trace/Utils.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/IViewkit.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "zentar/ZentarBaseDoc.h"

#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <cstdio>
#include <stdexcept>

CALDX_IMPLEMENT_DYNCREATE(ZentarView, TqlSplitterView)

namespace {

// A pane's update request that keeps the text it is given.
class PaneCmdUI : public CCmdUI {
public:
    explicit PaneCmdUI(UINT id) : CCmdUI(id) {}
    void SetText(const char* text) override { m_text = text ? text : ""; }
    std::string m_text;
};

MainFrame* TheMainFrame() {
    CWinApp* app = CWinApp::Get();
    return app ? dynamic_cast<MainFrame*>(app->GetMainWidget()) : nullptr;
}

// The axis name the project keeps: MotorAxis.Name for the registry-protocol
// families, Setup.AxisName for the register-mapped ones; empty when the
// project has none.
std::string AxisName(IRegistry* registry) {
    static const RegistryIdType kMotorAxisName[5] = {0x5006, 0x2001, 0, 0, 0};
    static const RegistryIdType kSetupAxisName[5] = {0x50A9, 0x2339, 0, 0, 0};
    int category = 0;
    if (registry->GetRegistryCategory(category) != S_OK) return {};
    TqlVariant value;
    const RegistryIdType* address = category == 1 || category == 2 ? kMotorAxisName : kSetupAxisName;
    if (registry->GetAttribute(address, ATTR_cvxValue, value) != S_OK) return {};
    // The registry keeps the name as fixed-width text: trailing blanks are padding.
    std::string name = value.GetText();
    return plat::TrimRight(name, plat::kPadding);
}

}  // namespace

ZentarView::ZentarView() {
    AddStatusPane(ID_PANE_CONNECTION, LoadMessageString(ID_PANE_CONNECTION));
    AddStatusPane(ID_PANE_RANGE, LoadMessageString(ID_PANE_RANGE));
    AddStatusPane(ID_PANE_PROFILER1, LoadMessageString(ID_PANE_PROFILER1));
    AddStatusPane(ID_PANE_PROFILER2, LoadMessageString(ID_PANE_PROFILER2));
    AddStatusPane(ID_PANE_PATH, LoadMessageString(ID_PANE_PATH));
}

ZentarView::~ZentarView() {
    // The container points at this view's tree and pages: it lets go of
    // them before they go (the document deletes the container later).
    if (m_pUApp && GetDocument()) {
        m_pUApp->SetProgressBar(nullptr);
        m_pUApp->ShutDown();
    }
    m_pUApp = nullptr;
}

ZentarBaseDoc* ZentarView::GetDocument() const { return dynamic_cast<ZentarBaseDoc*>(CView::GetDocument()); }

IRegistry* ZentarView::GetRegistry() {
    ZentarBaseDoc* doc = GetDocument();
    return doc ? doc->GetRegistry() : nullptr;
}

CUApp* ZentarView::GetUApp() {
    ZentarBaseDoc* doc = GetDocument();
    return doc ? doc->GetUApp() : nullptr;
}

ICmp* ZentarView::GetICmp() {
    ZentarBaseDoc* doc = GetDocument();
    return doc ? doc->GetICmp() : nullptr;
}

// ---------------------------------------------------------------------------
// Tree and pages

void ZentarView::_BuildPanes() {
    CUApp* uapp = GetUApp();
    IRegistry* registry = GetRegistry();
    if (!uapp || !registry) return;
    std::string module;
    if (FAILED(uapp->GetResourceDllName(module)) || module.empty()) return;
    m_resources = plat::ResModule::Load(module);
    if (!m_resources) return;

    auto* treeLayout = new QVBoxLayout(TreePane());
    treeLayout->setContentsMargins(0, 0, 0, 0);
    auto* treeSlot = new QWidget(TreePane());
    treeSlot->setProperty("ctrlId", static_cast<int>(CUApp::kTreeControlId));
    treeLayout->addWidget(treeSlot);
    m_pTree = std::make_unique<CoSvcTreeCtrl>();
    // The project tree keeps the order of the project's parts.
    m_pTree->SetHeaderSorts(false);
    m_pTree->GetViewkitInterface()->AttachWindow(treeSlot);
    // Its names show whole: the column is as wide as the widest, and the pane
    // scrolls when it is narrower.
    if (SvcTreeListCtrl* list = m_pTree->List()) {
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Tab leaves the tree for the first field of the page it shows.
        list->SetLeaveOnTab([this](bool) { return _FocusFirstPageField(); });
    }

    m_pPages = std::make_unique<CSoftView>();
    m_pPages->Create(PagePane(), QRect(0, 0, std::max(PagePane()->width(), 1), std::max(PagePane()->height(), 1)));
    uapp->SetICmp(GetICmp());
    // The tree's root carries the axis name from the moment it is shown.
    uapp->SetModuleName(RootName(registry));
    if (uapp->Initialize(registry, m_pTree.get(), m_pPages.get(), m_resources.get()) == 1) {
        m_pUApp = uapp;
        // The status line starts with what the frame's pane shows and gives
        // it back when the view goes or the device goes offline.
        std::string shown;
        if (CWinApp* app = CWinApp::Get())
            if (auto* frame = dynamic_cast<MainFrame*>(app->GetMainWidget()); frame && frame->StatusPane())
                shown = frame->StatusPane()->text().toLatin1().toStdString();
        m_pStatusLine = std::make_unique<CProgressBar>(shown.c_str());
        uapp->SetProgressBar(m_pStatusLine.get());
        // A project opened from a file already holds its programs.
        _RebuildFromRegistry();
    }
}

bool ZentarView::_FocusFirstPageField() {
    QWidget* page = m_pPages ? m_pPages->GetWindow() : nullptr;
    if (!page || !page->isVisible()) return false;
    // The page's fields in their tab order: the first one that takes the
    // keyboard from Tab.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isEnabled() || !w->isVisibleTo(page)) continue;
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

std::string ZentarView::RootName(IRegistry* registry) {
    // A register-mapped drive without an axis name shows its family's name.
    std::string name = AxisName(registry);
    int category = 0;
    if (name.empty() && registry->GetRegistryCategory(category) == S_OK && category >= 3 && category <= 5)
        if (ZentarBaseDoc* doc = GetDocument()) name = doc->GetFamilyName();
    return name;
}

void ZentarView::_RebuildFromRegistry() {
    CUApp* uapp = m_pUApp ? GetUApp() : nullptr;
    UAppNodeBase* root = uapp ? uapp->GetUappRoot() : nullptr;
    if (!root) return;
    for (TqlNode<>* n = root->GetChild() ? root->GetChild()->FindHead() : nullptr; n; n = n->GetNext())
        if (!uapp->LeaveSubtree(dynamic_cast<UAppNodeBase*>(n), root)) return;
    int ok = 1;
    std::string errors;
    uapp->CreateUappFromRegistry(ok, errors, 1);
    if (!ok) tqlTraceDlg::PostMsg("[ZentarView] - rebuilding from the registry: %s", errors.substr(0, 200).c_str());
    // An upload brings the drive's axis name: the root reads it.
    if (IRegistry* registry = GetRegistry())
        if (const std::string name = RootName(registry); !name.empty()) uapp->SetModuleName(name);
}

void ZentarView::OnUpdate(CView* sender, LPARAM hint) {
    if (hint == ZentarBaseDoc::kHintRegistryChanged) _RebuildFromRegistry();
    TqlSplitterView::OnUpdate(sender, hint);
}

void ZentarView::OnPagePaneResized(int width, int height) {
    if (m_pPages && m_pPages->GetWindow()) m_pPages->SetWindowPos(0, 0, width, height);
}

// ---------------------------------------------------------------------------
// Activation and toolbar

void ZentarView::UpdateToolbar() {
    CWinApp* app = CWinApp::Get();
    if (!app || !app->GetMainHwnd()) return;
    ZentarBaseDoc* doc = GetDocument();
    RegTypeEnum type = REG_INVALID;
    IRegistry* registry = GetRegistry();
    if (registry && registry->GetCurrentRegistryType(type) == S_OK && ZentarBaseDoc::IsModuleToolbarType(type)) {
        // The module kinds' toolbars come from this deliverable's module.
        const auto module = plat::ResModule::Load("Zentar");
        ::PostMessage(app->GetMainHwnd(), QdMsg::CHANGE_TOOLBAR(), ZentarBaseDoc::TemplateIdOfRegistryType(type),
                      reinterpret_cast<LPARAM>(module.get()));
        return;
    }
    UINT own = 0;
    if (doc) {
        if (auto* t = dynamic_cast<QdMultiDocTemplate*>(doc->GetDocTemplate())) own = t->GetResourceID();
        else own = ZentarBaseDoc::TemplateIdOfRegistryType(doc->GetRegistryType());
    }
    ::PostMessage(app->GetMainHwnd(), QdMsg::CHANGE_TOOLBAR(), own, 0);
}

void ZentarView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
    TqlSplitterView::OnActivateView(activate, activated, deactivated);
    MainFrame* frame = TheMainFrame();
    if (activate) {
        UpdateToolbar();
        ZentarBaseDoc* doc = GetDocument();
        if (frame && doc && !frame->IsCurrentDocument(doc)) {
            frame->SetCurrentDocument(doc);
            doc->SetLostFocus(TRUE);
        }
        return;
    }
    if (!frame) return;
    QMdiSubWindow* active = frame->MdiArea() ? frame->MdiArea()->activeSubWindow() : nullptr;
    if (active && active != static_cast<QMdiSubWindow*>(GetParentFrame())) return;
    frame->SetCurrentDocument(nullptr);
    ::PostMessage(frame->Handle(), QdMsg::RESTORE_TOOLBAR(), 0, 0);
}

// ---------------------------------------------------------------------------
// Commands

BOOL ZentarView::OnCmdMsg(UINT id, CCmdUI* ui) {
    switch (id) {
        case ID_SHOW_SPLITTER:
            if (ui) OnUpdateShowSplitter(ui);
            else OnShowSplitter();
            return TRUE;
        case ID_RESET_CALDRIS_SETTINGS:
            if (ui) ui->Enable(TRUE);
            else OnResetCaldrisSettings();
            return TRUE;
        case ID_FILE_PRINT:
            // The container says whether the project may be printed (not in
            // secure mode); a project without one has nothing to print.
            if (!ui) OnFilePrint();
            else if (!m_pUApp || m_pUApp->OnCmdMsg(id, -1, ui, nullptr) != S_OK) ui->Enable(m_pUApp != nullptr);
            return TRUE;
        default:
            break;
    }
    // A status pane answers only the update of its text; it is no command.
    static constexpr struct {
        UINT id;
        void (ZentarView::*update)(CCmdUI*);
    } kPanes[] = {
        {ID_PANE_CONNECTION, &ZentarView::UpdateConnectionPane}, {ID_PANE_RANGE, &ZentarView::UpdateRangePane},
        {ID_PANE_PROFILER1, &ZentarView::UpdateProfiler1Pane},   {ID_PANE_PROFILER2, &ZentarView::UpdateProfiler2Pane},
        {ID_PANE_PATH, &ZentarView::UpdatePathPane},
    };
    for (const auto& pane : kPanes) {
        if (pane.id != id) continue;
        if (!ui) return FALSE;
        (this->*pane.update)(ui);
        return TRUE;
    }
    if (ZentarBaseDoc* doc = GetDocument(); doc && doc->OnCmdMsg(id, ui)) return TRUE;
    if (m_pUApp) return m_pUApp->OnCmdMsg(id, ui ? -1 : 0, ui, nullptr) == S_OK ? TRUE : FALSE;
    return FALSE;
}

LRESULT ZentarView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The frame passes the advanced-views switch on to the active view.
    if (msg == QdMsg::SHOW_ADVANCED_TAB()) {
        if (m_pUApp) m_pUApp->ShowAdvanceTab(static_cast<int>(wParam));
        return 0;
    }
    return TqlSplitterView::WindowProc(msg, wParam, lParam);
}

void ZentarView::OnFilePrint() {
    MainFrame* frame = TheMainFrame();
    if (!frame || !m_pUApp) return;
    CUApp* uapp = m_pUApp;
    frame->PrintReport([uapp](PrintJob& job) { return uapp->Print(&job); });
}

void ZentarView::OnShowSplitter() { ShowSplitter(IsSplitterShown() ? FALSE : TRUE); }

void ZentarView::OnUpdateShowSplitter(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(IsSplitterShown() ? 1 : 0);
}

void ZentarView::OnResetCaldrisSettings() {
    const int answer = plat::MessageBox(
        "This deletes all your Caldris settings by deleting tql_kor3.ini file.\n"
        "The tql_kor3.ini file you are using will be renamed OLD_tql_kor3.ini.\n"
        "Do you wish to continue?\n",
        {}, MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return;
    std::string ini;
    GetINIFileName(ini);
    const size_t slash = ini.find_last_of('/');
    if (slash == std::string::npos) return;
    const std::string folder = ini.substr(0, slash + 1);
    const std::string old = folder + "old_tql_kor3.ini";
    std::remove(old.c_str());                                 // none there is fine
    std::rename((folder + "tql_kor3.ini").c_str(), old.c_str());  // no INI file is fine
}

// ---------------------------------------------------------------------------
// Status panes

void ZentarView::UpdateConnectionPane(CCmdUI* ui) {
    ui->Enable(TRUE);
    ZentarBaseDoc* doc = GetDocument();
    const bool connected = doc && doc->IsConnected();
    std::string text = LoadMessageString(connected ? 14329 : 14323);
    if (text.empty()) text = connected ? "Connected" : "Disconnected";
    ui->SetText(text.c_str());
}

void ZentarView::_UpdateOnlinePane(CCmdUI* ui, const std::function<void(std::string&)>& read) {
    ZentarBaseDoc* doc = GetDocument();
    if (!m_pUApp || !doc || !doc->IsConnected()) {
        ui->Enable(FALSE);
        return;
    }
    ui->Enable(TRUE);
    std::string text;
    read(text);
    ui->SetText(text.c_str());
}

void ZentarView::UpdateRangePane(CCmdUI* ui) {
    _UpdateOnlinePane(ui, [this](std::string& text) { m_pUApp->GetStatusBarRangeString(text); });
}

void ZentarView::_UpdateProfilerPane(CCmdUI* ui, UINT index) {
    _UpdateOnlinePane(ui, [this, index](std::string& text) { m_pUApp->GetStatusBarProfilerString(text, index); });
}

void ZentarView::UpdateProfiler1Pane(CCmdUI* ui) { _UpdateProfilerPane(ui, 0); }
void ZentarView::UpdateProfiler2Pane(CCmdUI* ui) { _UpdateProfilerPane(ui, 1); }

void ZentarView::UpdatePathPane(CCmdUI* ui) {
    ZentarBaseDoc* doc = GetDocument();
    if (!m_pUApp || !doc) {
        ui->Enable(FALSE);
        return;
    }
    ui->Enable(TRUE);
    // A serial path whose project holds no address has no text of its own;
    // the idle update must not end on it.
    std::string text;
    try {
        text = doc->GetCurrentPath();
    } catch (const std::exception&) {
        text = "Path not set";
    }
    ui->SetText(text.c_str());
}

void ZentarView::OnUpdatePane(UINT id, PaneState& state) {
    PaneCmdUI ui(id);
    ui.m_text = state.text;
    if (!OnCmdMsg(id, &ui)) return;
    state.enabled = ui.m_bEnabled;
    state.text = ui.m_text;
}
