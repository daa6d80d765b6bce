#include "appframe/MainFrame.h"

#include "appframe/QdDefaults.h"
#include "appframe/QdDoc.h"
#include "appframe/QdMessages.h"
#include "netbus/MbScannerManager.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CView.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/menubuilder.h"
#include "platform/profile.h"
#include "platform/resmodule.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimerEvent>
#include <QToolBar>

#include <algorithm>
#include <cstring>

namespace {
constexpr const char* kIdleMessage = "Ready";
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;

const char* CommandText(UINT id) {
    switch (id) {
    case ID_FILE_NEW: return "New";
    case ID_FILE_OPEN: return "Open";
    case 0xE103: return "Save";
    case 0xE107: return "Print";
    case ID_CONTEXT_HELP: return "What's This";
    case ID_UPLOAD_ALL: return "Upload All";
    case ID_HELP_INDEX: return "Help";
    default: return nullptr;
    }
}

// A button's text: the frame's own, else the tip of the command's message
// string (the text after its line feed), else its number.
QString ButtonText(UINT id) {
    if (const char* t = CommandText(id)) return QString::fromLatin1(t);
    std::string s = LoadMessageString(id);
    if (s.empty()) s = plat::LoadChainString(id);
    const size_t nl = s.rfind('\n');
    s = nl == std::string::npos ? std::string() : s.substr(nl + 1);
    s.erase(0, s.find_first_not_of(' '));
    return s.empty() ? QString::number(id) : QString::fromLatin1(s.c_str());
}
}  // namespace

MainFrame::MainFrame(std::unique_ptr<FrameHooks> hooks)
    : plat::Window("Caldris", false), m_hooks(hooks ? std::move(hooks) : std::make_unique<FrameHooks>()), m_batch(*this) {
    m_commands[ID_BATCH_TEST] = [this] { OnBatchTest(); };
    m_commands[ID_ABORT_BATCH_TEST] = [this] { OnAbortBatchTest(); };
    m_commands[ID_HELP_INDEX] = [this] { OnHelpIndex(); };
    m_commands[ID_CONTEXT_HELP] = [this] { OnMyContextHelp(); };
}

MainFrame::~MainFrame() {
    OnDestroy();
    if (m_bHelpMode) _EndHelpMode(nullptr);
}

BOOL MainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    int ulx = 0, uly = 0, lrx = 0, lry = 0;
    QdDefaults().GetWindowPosition(ulx, uly, lrx, lry);
    if (ulx != 0 || uly != 0 || lrx != 0 || lry != 0) {
        cs.x = ulx;
        cs.y = uly;
        cs.cx = lrx - ulx;
        cs.cy = lry - uly;
        cs.positioned = true;
    }
    cs.className = "CaldrisKor3Class";
    return TRUE;
}

BOOL MainFrame::LoadFrame() {
    CREATESTRUCT cs;
    if (!PreCreateWindow(cs)) return FALSE;
    setObjectName(QString::fromLatin1(cs.className.c_str()));
    m_pMdiArea = new QMdiArea(this);
    setCentralWidget(m_pMdiArea);
    if (cs.positioned && cs.cx > 0 && cs.cy > 0) setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    if (CWinApp* app = CWinApp::Get()) app->SetMainWnd(this, this, m_pMdiArea);
    // The menu of the frame without documents, from the program's resources.
    if (auto menu = plat::LoadChainMenu(IDR_MAINFRAME)) {
        plat::FillMenuBar(
            menuBar(), *menu, [this](UINT id) { SendCommand(id); }, [this](UINT id) { return IsCommandEnabled(id); });
    }
    SetCommandHandler(ID_VIEW_TOOLBAR, [this] {
        if (m_pToolBar) m_pToolBar->setVisible(!m_pToolBar->isVisible());
    });
    SetCommandHandler(ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    return OnCreate() == -1 ? FALSE : TRUE;
}

int MainFrame::OnCreate() {
    m_nTimerId = startTimer(100);
    if (m_nTimerId == 0) {
        ErrorBox(14144, 14153);
        return -1;
    }
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("AFX_IDW_TOOLBAR"));
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    if (!_LoadToolbar(IDR_APPFRAME_TOOLBAR, nullptr)) return -1;
    m_pStatusPane = new QLabel(QString::fromLatin1(kIdleMessage), this);
    statusBar()->addWidget(m_pStatusPane, 1);
    statusBar()->addPermanentWidget(new QLabel(QString::fromLatin1(LoadMessageString(ID_DEFINITION_PANE).c_str()), this));
    m_pToolBar->setMovable(true);
    m_strDefaultHelpFile = GetHelpFile();
    OnChangeFileMenu();
    m_pScannerManager = std::make_unique<MbScannerManager>();
    return 0;
}

void MainFrame::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nTimerId) OnTimer(1);
    else QMainWindow::timerEvent(event);
}

void MainFrame::OnTimer(UINT) {
    // Only live windows get the tick: a client that went without
    // unregistering is dropped from the list rather than posted to.
    m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(), [](HWND h) { return !IsWindow(h); }),
                    m_clients.end());
    const std::vector<HWND> clients = m_clients;
    for (HWND h : clients) PostMessage(h, QdMsg::SYSTIMER(), 0, 0);
    if (m_batch.IsStepping()) m_batch.OnTimerBatchTest();
}

void MainFrame::closeEvent(QCloseEvent* event) {
    if (m_bFlashOpen) {
        WarningBox(14121, 14122);
        event->ignore();
        return;
    }
    if (CWinApp* app = CWinApp::Get(); app && !app->SaveAllModified()) {
        event->ignore();
        return;
    }
    if (CWinApp* app = CWinApp::Get()) app->CloseAllDocuments(FALSE);
    OnDestroy();
    event->accept();
}

void MainFrame::OnClose() { close(); }

void MainFrame::OnDestroy() {
    if (m_bDestroyed) return;
    m_bDestroyed = TRUE;
    if (m_nTimerId) {
        killTimer(m_nTimerId);
        m_nTimerId = 0;
    }
    QdDefaults defaults;
    QRect r = normalGeometry();
    if (!r.isValid()) r = geometry();
    defaults.SetWindowPosition(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    defaults.SetShowCmnd(isMaximized() ? SW_SHOWMAXIMIZED : isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    defaults.SetAdvanced(0);
    if (m_pScannerManager) {
        m_pScannerManager->Destroy();
        m_pScannerManager.reset();
    }
    if (CWinApp* app = CWinApp::Get(); app && app->GetMainWnd() == this) app->SetMainWnd(nullptr, nullptr, nullptr);
}

LRESULT MainFrame::AddClient(WPARAM, LPARAM client) {
    m_clients.push_back(reinterpret_cast<HWND>(client));
    return 1;
}

LRESULT MainFrame::RemoveClient(WPARAM, LPARAM client) {
    auto it = std::find(m_clients.begin(), m_clients.end(), reinterpret_cast<HWND>(client));
    if (it != m_clients.end()) m_clients.erase(it);
    return 1;
}

LRESULT MainFrame::OnFlashExit(WPARAM, LPARAM) {
    m_bFlashOpen = FALSE;
    return 0;
}

LRESULT MainFrame::OnShowAdvancedTab(WPARAM flag, LPARAM) {
    if (QdDoc* doc = GetActiveQdDoc())
        if (CView* view = doc->GetFirstView()) PostMessage(view->Handle(), QdMsg::SHOW_ADVANCED_TAB(), flag, 0);
    return 0;
}

bool MainFrame::_LoadToolbar(UINT id, const void* module) {
    std::shared_ptr<plat::ResModule> own;
    const auto* res = static_cast<const plat::ResModule*>(module);
    if (!res) {
        own = plat::ResModule::Load("Appframe");
        res = own.get();
    }
    const std::vector<BYTE>* data = res ? res->Find(plat::RT_TOOLBAR, static_cast<WORD>(id & 0xFFFF)) : nullptr;
    // Without a module named, a toolbar the frame's own module lacks is
    // looked for along the resource chain (the document kinds' toolbars).
    if (!data && !module) data = plat::FindChainResource(plat::RT_TOOLBAR, static_cast<WORD>(id & 0xFFFF));
    const std::optional<std::vector<UINT>> ids = data ? plat::DecodeToolbarTemplate(*data) : std::nullopt;
    if (!ids) return false;
    m_toolbarCommands.clear();
    m_pToolBar->clear();
    for (const UINT cmd : *ids) {
        m_toolbarCommands.push_back(cmd);
        if (cmd == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* a = m_pToolBar->addAction(ButtonText(cmd));
        a->setData(cmd);
        connect(a, &QAction::triggered, this, [this, cmd] { SendCommand(cmd); });
    }
    return true;
}

std::vector<UINT> MainFrame::GetToolbarCommands() const { return m_toolbarCommands; }

LRESULT MainFrame::OnChangeToolbar(WPARAM id, LPARAM module) {
    _LoadToolbar(static_cast<UINT>(id & 0xFFFF), reinterpret_cast<const void*>(module));
    return 1;
}

LRESULT MainFrame::OnRestoreToolbar(WPARAM, LPARAM) {
    _LoadToolbar(IDR_APPFRAME_TOOLBAR, nullptr);
    return 1;
}

int MainFrame::FindMenuItem(QWidget* menu, const char* text) {
    if (!menu || !text) return -1;
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->text() == QString::fromLatin1(text)) return i;
    return -1;
}

void MainFrame::_InsertBatchItems(QWidget* popup, int position) {
    const QList<QAction*> actions = popup->actions();
    QAction* before = position < actions.size() ? actions[position] : nullptr;
    auto* batch = new QAction(QStringLiteral("&Batch Test"), popup);
    auto* abort = new QAction(QStringLiteral("&Abort BatchTest"), popup);
    connect(batch, &QAction::triggered, this, [this] { SendCommand(ID_BATCH_TEST); });
    connect(abort, &QAction::triggered, this, [this] { SendCommand(ID_ABORT_BATCH_TEST); });
    popup->insertAction(before, batch);
    popup->insertAction(before, abort);
}

void MainFrame::OnChangeFileMenu() {
    std::string ini;
    GetINIFileName(ini);
    if (GetPrivateProfileInt("GENERAL", "BATCHTEST", 0, ini.c_str()) == 0) return;
    QMenuBar* bar = menuBar();
    const int tools = FindMenuItem(bar, "&Tools");
    if (tools < 0) return;
    QMenu* popup = bar->actions()[tools]->menu();
    if (!popup || FindMenuItem(popup, "&Batch Test") >= 0) return;
    const int p = FindMenuItem(popup, "Program Flas&h");
    if (p >= 0) _InsertBatchItems(popup, p + 1);
    const int q = FindMenuItem(popup, "Flash &Upgrade");
    if (q >= 0) _InsertBatchItems(popup, q + 1);
}

MbScannerManager& MainFrame::GetScannerManager() { return *m_pScannerManager; }

void MainFrame::CloseAllApplications() {
    if (CWinApp* app = CWinApp::Get()) app->CloseAllDocuments(FALSE);
    tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, "%s", " == BatchTest - All applications Closed: ");
}

void MainFrame::SetCommandHandler(UINT id, std::function<void()> handler, std::function<bool()> update) {
    m_commands[id] = std::move(handler);
    if (update) m_updates[id] = std::move(update);
    else m_updates.erase(id);
}

void MainFrame::SendCommand(UINT id) {
    auto it = m_commands.find(id);
    if (it != m_commands.end() && it->second) {
        if (IsCommandEnabled(id)) it->second();
        return;
    }
    // Commands the frame does not handle go to the active document's view,
    // which passes them on to its document.
    if (QdDoc* doc = GetActiveQdDoc())
        if (CView* view = doc->GetFirstView()) view->OnCmdMsg(id, nullptr);
}

bool MainFrame::IsCommandEnabled(UINT id) const {
    auto it = m_commands.find(id);
    if (it == m_commands.end() || !it->second) return false;
    auto u = m_updates.find(id);
    return u == m_updates.end() || u->second();
}

QdDoc* MainFrame::GetActiveQdDoc() {
    if (!m_pMdiArea) return nullptr;
    auto* frame = qobject_cast<CMDIChildWnd*>(m_pMdiArea->currentSubWindow());
    if (!frame) frame = qobject_cast<CMDIChildWnd*>(m_pMdiArea->activeSubWindow());
    return frame ? dynamic_cast<QdDoc*>(frame->GetActiveDocument()) : nullptr;
}

BOOL MainFrame::OpenDocumentFile(const std::string& path) {
    CWinApp* app = CWinApp::Get();
    return app && app->OpenDocumentFile(path.c_str()) ? TRUE : FALSE;
}

bool MainFrame::AskScript(std::string& path) { return m_hooks->AskBatchScript(this, "Open", path); }

LRESULT MainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == QdMsg::ADD_CLIENT()) return AddClient(wParam, lParam);
    if (msg == QdMsg::REMOVE_CLIENT()) return RemoveClient(wParam, lParam);
    if (msg == QdMsg::FLASH_EXIT()) return OnFlashExit(wParam, lParam);
    if (msg == QdMsg::SHOW_ADVANCED_TAB()) return OnShowAdvancedTab(wParam, lParam);
    if (msg == QdMsg::CHANGE_TOOLBAR()) return OnChangeToolbar(wParam, lParam);
    if (msg == QdMsg::RESTORE_TOOLBAR()) return OnRestoreToolbar(wParam, lParam);
    if (msg == QdMsg::FIND_HELP()) return FindHelp(wParam, lParam);
    if (msg == WM_COMMANDHELP) return OnCommandHelp(wParam, lParam);
    if (msg == WM_HELPHITTEST) return OnHelpHitTest(wParam, lParam);
    if (msg == WM_TIMER) {
        OnTimer(static_cast<UINT>(wParam));
        return 0;
    }
    return 0;
}
