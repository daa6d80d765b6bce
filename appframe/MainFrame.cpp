#include "appframe/MainFrame.h"

#include "appframe/PrintJob.h"
#include "appframe/QdDefaults.h"
#include "appframe/QdDoc.h"
#include "appframe/QdMessages.h"
#include "netbus/MbScannerManager.h"
#include "corelib/CProgressBar.h"
#include "corelib/CCmdUI.h"
#include "platform/gui/CDocument.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/CView.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/menubuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/resmodule.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMoveEvent>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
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
    case ID_FILE_SAVE: return "Save";
    case ID_FILE_PRINT: return "Print";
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

// The area of the project windows. The toolkit's own area makes its active
// window inactive whenever the program as a whole loses the keyboard:
// another program's window takes it, or for a moment no window has it while
// a dialog closes and the window manager gives it back. The project's view
// then takes its menus and tool bar away, and they fell back to those shown
// with no project. This area keeps its active project window while the
// program is in the background, as it does while one of the program's own
// dialogs is in front.
class ProjectArea final : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationDeactivate) return false;
        return QMdiArea::eventFilter(watched, event);
    }
};

// The accelerator table 2800. The editing keys of the table (copy, cut,
// paste, undo) are left to the edit controls, which take them themselves.
struct Accelerator {
    QKeyCombination key;
    UINT command;
};
// The key-down message and the keys that controls pass on to the main window.
constexpr UINT kKeyDown = 0x0100;
// A command a control passed on to the main window (a pop-up menu's choice).
constexpr UINT kCommand = 0x0111;
constexpr WPARAM kKeyCancel = 0x03, kKeyPause = 0x13;
const Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},    {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},   {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
    {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE}, {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},
    {QKeyCombination(Qt::Key_Pause), ID_STOP_IMMEDIATE}, {Qt::CTRL | Qt::Key_Cancel, ID_STOP_IMMEDIATE},
};
}  // namespace

MainFrame::MainFrame(std::unique_ptr<FrameHooks> hooks)
    : plat::Window("Caldris", false), m_hooks(hooks ? std::move(hooks) : std::make_unique<FrameHooks>()), m_batch(*this) {
    m_commands[ID_BATCH_TEST] = [this] { OnBatchTest(); };
    m_commands[ID_ABORT_BATCH_TEST] = [this] { OnAbortBatchTest(); };
    m_commands[ID_HELP_INDEX] = [this] { OnHelpIndex(); };
    m_commands[ID_CONTEXT_HELP] = [this] { OnMyContextHelp(); };
}

// Pane 0 of the frame's status bar, where the containers' progress texts
// and the drive status line show.
class FrameProgressPane : public CProgressStatusBar {
public:
    explicit FrameProgressPane(QLabel* pane) : m_pane(pane) {}
    std::string GetPaneText(int pane) override {
        return pane == 0 && m_pane ? m_pane->text().toLatin1().toStdString() : std::string();
    }
    void SetPaneText(int pane, const std::string& text) override {
        if (pane == 0 && m_pane) m_pane->setText(QString::fromLatin1(text.c_str()));
    }
    void UpdateWindow() override {
        if (m_pane) m_pane->repaint();
    }

private:
    QPointer<QLabel> m_pane;
};

MainFrame::~MainFrame() {
    if (m_pProgressPane) CProgressBar::SetStatusBarLocator(std::move(m_previousProgressLocator));
    m_pProgressPane.reset();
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
    m_pMdiArea = new ProjectArea(this);
    setCentralWidget(m_pMdiArea);
    // The stored place is the frame's top-left corner and the window's size.
    m_storedPlace = cs.positioned && cs.cx > 0 && cs.cy > 0;
    if (m_storedPlace) {
        resize(cs.cx, cs.cy);
        move(cs.x, cs.y);
    }
    if (CWinApp* app = CWinApp::Get()) app->SetMainWnd(this, this, m_pMdiArea);
    // The menu of the frame without documents, from the program's resources.
    ShowMenu(IDR_MAINFRAME);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] {
        // After the event that changed the active window has ended: a menu
        // command may be what closed it.
        QTimer::singleShot(0, this, [this] { OnActiveDocumentChanged(); });
    });
    _InstallAccelerators();
    m_acceleratorsInstalled = true;
    SetCommandHandler(ID_WINDOW_CASCADE, [this] { _Cascade(); },
                      [this] { return !m_pMdiArea->subWindowList().isEmpty(); });
    SetCommandHandler(ID_WINDOW_TILE_HORZ, [this] { m_pMdiArea->tileSubWindows(); },
                      [this] { return !m_pMdiArea->subWindowList().isEmpty(); });
    SetCommandHandler(ID_WINDOW_ARRANGE, [this] { _ArrangeIcons(); },
                      [this] { return !m_pMdiArea->subWindowList().isEmpty(); });
    SetCommandHandler(ID_NEXT_PANE, [this] { _NextPane(true); }, [this] { return _ActiveView() != nullptr; });
    SetCommandHandler(ID_PREV_PANE, [this] { _NextPane(false); }, [this] { return _ActiveView() != nullptr; });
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
    m_pProgressPane = std::make_shared<FrameProgressPane>(m_pStatusPane);
    m_previousProgressLocator =
        CProgressBar::SetStatusBarLocator([pane = std::weak_ptr<FrameProgressPane>(m_pProgressPane)] {
            return std::shared_ptr<CProgressStatusBar>(pane.lock());
        });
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
    UpdateToolbarButtons();
    if (m_bExitWhenDocumentsClosed) {
        const DocumentsLeft left = _DocumentsLeft();
        if (left != DocumentsLeft::Closing) m_bExitWhenDocumentsClosed = FALSE;
        if (left == DocumentsLeft::None) close();
    }
}

MainFrame::DocumentsLeft MainFrame::_DocumentsLeft() {
    CWinApp* app = CWinApp::Get();
    DocumentsLeft left = DocumentsLeft::None;
    if (!app) return left;
    for (const auto& t : app->GetTemplates())
        for (CDocument* d : t->GetDocuments()) {
            if (!d->IsClosePending()) return DocumentsLeft::Staying;
            left = DocumentsLeft::Closing;
        }
    return left;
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
    // A document whose device operation still runs closes once it has ended,
    // or stays open when the user lets the operation go on. The program
    // ends with its last document, never leaving one behind without a
    // window.
    if (const DocumentsLeft left = _DocumentsLeft(); left != DocumentsLeft::None) {
        m_bExitWhenDocumentsClosed = left == DocumentsLeft::Closing;
        event->ignore();
        return;
    }
    m_bExitWhenDocumentsClosed = FALSE;
    OnDestroy();
    event->accept();
}

void MainFrame::OnClose() { close(); }

void MainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (isVisible() && windowState() == Qt::WindowNoState) m_normalFrameOffset = geometry().topLeft() - pos();
}

void MainFrame::changeEvent(QEvent* event) {
    // Leaving the normal state, the window still stands in its normal frame:
    // the offset taken now is the one to keep. A move seen while it came back
    // to normal may have been measured before the window manager gave it its
    // normal frame again (a maximised frame has no border).
    if (event->type() == QEvent::WindowStateChange && isVisible() &&
        static_cast<QWindowStateChangeEvent*>(event)->oldState() == Qt::WindowNoState &&
        windowState() != Qt::WindowNoState)
        m_normalFrameOffset = geometry().topLeft() - pos();
    QMainWindow::changeEvent(event);
}

QRect MainFrame::NormalPlace() const {
    // A normal window: its frame's corner (title bar included) and its size.
    if (!isMaximized() && !isMinimized() && !isFullScreen()) return QRect(pos(), size());
    // Otherwise the place it had before: the window system keeps the
    // contents' rectangle of a window it has shown normal, the place it was
    // given of one that started maximised (no offset known then).
    QRect r = normalGeometry();
    if (!r.isValid()) return QRect(pos(), size());
    r.moveTopLeft(r.topLeft() - m_normalFrameOffset);
    return r;
}

void MainFrame::OnDestroy() {
    if (m_bDestroyed) return;
    m_bDestroyed = TRUE;
    if (m_nTimerId) {
        killTimer(m_nTimerId);
        m_nTimerId = 0;
    }
    QdDefaults defaults;
    const QRect r = NormalPlace();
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
    // The same buttons stay as they are.
    if (*ids == m_toolbarCommands && !m_pToolBar->actions().isEmpty()) return true;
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
        connect(a, &QAction::triggered, this, [this, cmd] {
            QPointer<MainFrame> alive(this);
            SendCommand(cmd);
            // The button shows at once what the command did (a refused
            // Feedhold stays unpressed), not what the click toggled.
            if (alive && !m_bDestroyed) UpdateToolbarButtons();
        });
    }
    return true;
}

std::vector<UINT> MainFrame::GetToolbarCommands() const { return m_toolbarCommands; }

LRESULT MainFrame::OnChangeToolbar(WPARAM id, LPARAM module) {
    const UINT kind = static_cast<UINT>(id & 0xFFFF);
    // A command still running may have been chosen from the menu or the
    // toolbar about to be replaced: its widget's handler is still on the
    // stack. The change waits until the command has returned.
    if (m_commandDepth > 0) {
        m_pending = Pending{kind, reinterpret_cast<const void*>(module), false};
        m_pendingMenu = 0;
        return 1;
    }
    m_pending.reset();  // this request is newer than any waiting
    m_pendingMenu = 0;
    if (kind != m_nToolbarId || module) {
        if (_LoadToolbar(kind, reinterpret_cast<const void*>(module))) m_nToolbarId = kind;
    }
    // The kind's menu goes with its toolbar.
    if (kind != 0) ShowMenu(kind);
    return 1;
}

LRESULT MainFrame::OnRestoreToolbar(WPARAM, LPARAM) {
    if (m_commandDepth > 0) {
        m_pending = Pending{0, nullptr, true};
        m_pendingMenu = 0;
        return 1;
    }
    m_pending.reset();
    m_pendingMenu = 0;
    if (_LoadToolbar(IDR_APPFRAME_TOOLBAR, nullptr)) m_nToolbarId = IDR_APPFRAME_TOOLBAR;
    ShowMenu(IDR_MAINFRAME);
    return 1;
}

void MainFrame::OnActiveDocumentChanged() {
    if (m_bDestroyed) return;
    QdDoc* doc = GetActiveQdDoc();
    const CMultiDocTemplate* kind = doc ? doc->GetDocTemplate() : nullptr;
    const UINT id = kind ? kind->GetResourceIDBase() : 0;
    if (id == 0) {
        OnRestoreToolbar(0, 0);
        return;
    }
    // A document whose registry turned it into another kind has posted the
    // toolbar of that kind; the template's own serves until it arrives.
    if (m_nToolbarId == IDR_APPFRAME_TOOLBAR || m_nToolbarId == 0) OnChangeToolbar(id, 0);
    else ShowMenu(m_nToolbarId);
}

void MainFrame::ShowMenu(UINT id) {
    std::optional<plat::MenuTemplate> menu = plat::LoadChainMenu(static_cast<WORD>(id));
    if (!menu && id != IDR_MAINFRAME) {
        id = IDR_MAINFRAME;
        menu = plat::LoadChainMenu(IDR_MAINFRAME);
    }
    if (!menu || id == m_nMenuId) return;
    if (m_commandDepth > 0) {
        m_pendingMenu = id;
        return;
    }
    m_pendingMenu = 0;
    m_nMenuId = id;
    QMenuBar* bar = menuBar();
    // The pop-ups of the previous menu go once nothing uses them any more.
    // Their keys go at once: the new menu's entries take them.
    std::function<void(QMenu*)> dropKeys = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu()) dropKeys(a->menu());
            else if (!a->shortcut().isEmpty()) a->setShortcut(QKeySequence());
        }
    };
    for (QAction* a : bar->actions())
        if (QMenu* m = a->menu(); m && m->parent() == bar) {
            dropKeys(m);
            m->deleteLater();
        }
    plat::FillMenuBar(
        bar, *menu, [this](UINT command) { SendCommand(command); },
        [this](UINT command) { return IsCommandEnabled(command); },
        [this](UINT command) { return CommandCheck(command); });
    _InstallWindowMenu(bar);
    OnChangeFileMenu();
    if (m_menuHook) m_menuHook(bar);
    if (m_acceleratorsInstalled) _InstallAccelerators();
}

void MainFrame::UpdateToolbarButtons() {
    if (!m_pToolBar) return;
    for (QAction* a : m_pToolBar->actions()) {
        const QVariant id = a->data();
        if (!id.isValid() || a->isSeparator()) continue;
        a->setEnabled(IsCommandEnabled(id.toUInt()));
        // A greyed button says why, where its command tells it.
        const QString reason = QString::fromStdString(CommandReason(id.toUInt()));
        a->setToolTip(reason.isEmpty() ? QString() : a->text() + QStringLiteral(": ") + reason);
        a->setStatusTip(reason);
        // A button of a command that is on or off stays pressed while it is
        // on; a click alone does not press it, the command's state does.
        if (const int on = CommandCheck(id.toUInt()); on >= 0) {
            a->setCheckable(true);
            a->setChecked(on != 0);
        }
    }
}

void MainFrame::_InstallAccelerators() {
    // A key an entry of the menu bar carries is run by that entry: two
    // owners of one key would make it ambiguous, and Qt would run neither.
    std::vector<QKeySequence> inMenus;
    std::function<void(QWidget*)> walk = [&](QWidget* w) {
        for (QAction* a : w->actions()) {
            if (a->menu()) walk(a->menu());
            else if (!a->shortcut().isEmpty()) inMenus.push_back(a->shortcut());
        }
    };
    walk(menuBar());
    for (const Accelerator& acc : kAccelerators) {
        const QKeySequence seq(acc.key);
        const bool carried = std::find(inMenus.begin(), inMenus.end(), seq) != inMenus.end();
        auto it = std::find_if(m_accelerators.begin(), m_accelerators.end(),
                               [&](const QPointer<QShortcut>& k) { return k && k->key() == seq; });
        if (carried && it != m_accelerators.end()) {
            (*it)->setKey(QKeySequence());
            (*it)->deleteLater();
            m_accelerators.erase(it);
        } else if (!carried && it == m_accelerators.end()) {
            auto* key = new QShortcut(seq, this);
            const UINT command = acc.command;
            connect(key, &QShortcut::activated, this, [this, command] { SendCommand(command); });
            m_accelerators.emplace_back(key);
        }
    }
}

void MainFrame::_InstallWindowMenu(QMenuBar* bar) {
    const int at = FindMenuItem(bar, "&Window");
    QMenu* window = at >= 0 ? bar->actions()[at]->menu() : nullptr;
    if (!window) return;
    // The open projects, numbered, the active one checked.
    connect(window, &QMenu::aboutToShow, window, [this, window] {
        for (QAction* a : window->actions())
            if (a->property("mdiChild").isValid()) {
                window->removeAction(a);
                a->deleteLater();
            }
        const QList<QMdiSubWindow*> children = m_pMdiArea->subWindowList();
        int n = 0;
        for (QMdiSubWindow* child : children) {
            if (n == 0) {
                QAction* sep = window->addSeparator();
                sep->setProperty("mdiChild", 0);
            }
            ++n;
            QAction* a = window->addAction(QStringLiteral("&%1 %2").arg(n).arg(child->windowTitle()));
            a->setProperty("mdiChild", n);
            a->setCheckable(true);
            a->setChecked(child == m_pMdiArea->activeSubWindow());
            QPointer<QMdiSubWindow> target(child);
            connect(a, &QAction::triggered, this, [this, target] {
                if (target) m_pMdiArea->setActiveSubWindow(target);
            });
        }
    });
}

void MainFrame::_Cascade() {
    // Each project window keeps a size to work in, three quarters of the
    // area (the area's own cascade shrinks them to their smallest), and they
    // step down and right by a title bar's height from the top left, the
    // active one last, on top.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* child : m_pMdiArea->subWindowList(QMdiArea::StackingOrder))
        if (!child->isMinimized() && !child->isHidden()) windows.append(child);
    if (windows.isEmpty()) return;
    const QSize area = m_pMdiArea->viewport()->size();
    const int step = std::max(m_pMdiArea->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front()), 16);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* child = windows[i];
        if (child->isMaximized()) child->showNormal();
        const QSize least = child->minimumSizeHint().expandedTo(child->minimumSize());
        const QSize size = QSize(area.width() * 3 / 4, area.height() * 3 / 4).expandedTo(least).boundedTo(area);
        // Past the area's foot or right edge the steps begin again at the top.
        const int room = std::max(std::min(area.width() - size.width(), area.height() - size.height()), 0) / step + 1;
        const int offset = static_cast<int>(i % room) * step;
        child->setGeometry(offset, offset, size.width(), size.height());
        child->raise();
    }
    m_pMdiArea->setActiveSubWindow(windows.back());
}

void MainFrame::_ArrangeIcons() {
    // Minimised projects line up along the foot of the area.
    int x = 0;
    for (QMdiSubWindow* child : m_pMdiArea->subWindowList()) {
        if (!child->isMinimized()) continue;
        const QSize size = child->size();
        child->move(x, m_pMdiArea->viewport()->height() - size.height());
        x += size.width();
    }
}

void MainFrame::_NextPane(bool forward) {
    CView* view = _ActiveView();
    if (!view) return;
    // The panes of the active view: its splitter's visible parts, in order.
    auto* splitter = view->findChild<QSplitter*>();
    if (!splitter) return;
    std::vector<QWidget*> panes;
    for (int i = 0; i < splitter->count(); ++i)
        if (QWidget* w = splitter->widget(i); w && w->isVisible()) panes.push_back(w);
    if (panes.empty()) return;
    size_t current = 0;
    QWidget* focus = QApplication::focusWidget();
    for (size_t i = 0; i < panes.size(); ++i)
        if (focus && (focus == panes[i] || panes[i]->isAncestorOf(focus))) current = i;
    const size_t next = forward ? (current + 1) % panes.size() : (current + panes.size() - 1) % panes.size();
    QWidget* pane = panes[next];
    QWidget* target = pane->focusPolicy() != Qt::NoFocus ? pane : pane->nextInFocusChain();
    // The first control of the pane that takes the focus, else the pane.
    for (QWidget* w : pane->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->isVisible()) {
            target = w;
            break;
        }
    if (!pane->isAncestorOf(target)) target = pane;
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

BOOL MainFrame::PrintReport(const std::function<int(PrintJob&)>& fill) {
    if (!m_pPrinter) m_pPrinter = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (!m_hooks->AskPrinter(this, *m_pPrinter)) return FALSE;
    // The report is laid out on the printer's measures first; a cancelled
    // option dialog prints nothing and starts no page.
    CDC measure(nullptr, m_pPrinter.get());
    PrintJob job(&measure);
    job.PrepareDC(&measure, nullptr);
    if (fill(job) != 1 || job.GetNumPages() == 0) return FALSE;
    QPainter painter;
    if (!painter.begin(m_pPrinter.get())) {
        plat::MessageBox("The report could not be printed: the printer or file \"" +
                             m_pPrinter->outputFileName().toStdString() + "\" cannot be opened.",
                         {}, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CDC dc(&painter, m_pPrinter.get());
    job.PrepareDC(&dc, nullptr);
    for (int p = 0; p < job.GetNumPages(); ++p) {
        if (p > 0) m_pPrinter->newPage();
        job.Print(&dc, p);
    }
    painter.end();
    return TRUE;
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

bool MainFrame::IsCommandHandled(UINT id) const {
    if (CView* view = _ActiveView()) {
        CCmdUI ui(id);
        if (view->OnCmdMsg(id, &ui)) return true;
    }
    auto it = m_commands.find(id);
    return it != m_commands.end() && it->second;
}

CView* MainFrame::_ActiveView() const {
    QdDoc* doc = const_cast<MainFrame*>(this)->GetActiveQdDoc();
    return doc ? doc->GetFirstView() : nullptr;
}

void MainFrame::SendCommand(UINT id) {
    // A command its update rule refuses never runs, however it was chosen.
    if (!IsCommandEnabled(id)) {
        tqlTraceDlg::PostMsg("[MainFrame::SendCommand] command %u is not available now", id);
        return;
    }
    struct Depth {
        MainFrame& frame;
        explicit Depth(MainFrame& f) : frame(f) { ++frame.m_commandDepth; }
        ~Depth() {
            if (--frame.m_commandDepth == 0) frame._ApplyPendingLater();
        }
    } depth(*this);
    // The active document's view, its document and its container first.
    if (CView* view = _ActiveView()) {
        QPointer<QWidget> alive(view);
        if (view->OnCmdMsg(id, nullptr)) return;
        if (!alive) return;
    }
    auto it = m_commands.find(id);
    if (it != m_commands.end() && it->second) it->second();
}

void MainFrame::_ApplyPendingLater() {
    if (!m_pending && m_pendingMenu == 0) return;
    // After the event that ran the command has ended (the menu's or the
    // button's own handler returns first).
    QTimer::singleShot(0, this, [this] {
        if (m_commandDepth > 0 || m_bDestroyed) return;  // the next command's end applies it
        const std::optional<Pending> pending = m_pending;
        const UINT menu = m_pendingMenu;
        m_pending.reset();
        m_pendingMenu = 0;
        if (pending) {
            if (pending->restore) OnRestoreToolbar(0, 0);
            else OnChangeToolbar(pending->toolbar, reinterpret_cast<LPARAM>(pending->module));
        }
        if (menu != 0) ShowMenu(menu);
    });
}

bool MainFrame::IsCommandEnabled(UINT id) const {
    if (CView* view = _ActiveView()) {
        CCmdUI ui(id);
        if (view->OnCmdMsg(id, &ui)) return ui.m_bEnableChanged ? ui.m_bEnabled != FALSE : true;
    }
    auto it = m_commands.find(id);
    if (it == m_commands.end() || !it->second) return false;
    auto u = m_updates.find(id);
    return u == m_updates.end() || u->second();
}

std::string MainFrame::CommandReason(UINT id) const {
    CView* view = _ActiveView();
    if (!view) return {};
    CCmdUI ui(id);
    if (!view->OnCmdMsg(id, &ui)) return {};
    return ui.m_strReason;
}

int MainFrame::CommandCheck(UINT id) const {
    CView* view = _ActiveView();
    if (!view) return -1;
    CCmdUI ui(id);
    if (!view->OnCmdMsg(id, &ui) || !ui.m_bCheckChanged) return -1;
    return ui.m_nCheck != 0 ? 1 : 0;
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
    // Ctrl+Break and Pause that a control passed on to the main window.
    if (msg == kKeyDown && (wParam == kKeyCancel || wParam == kKeyPause)) {
        SendCommand(ID_STOP_IMMEDIATE);
        return 0;
    }
    if (msg == WM_TIMER) {
        OnTimer(static_cast<UINT>(wParam));
        return 0;
    }
    if (msg == kCommand) {
        SendCommand(LOWORD(static_cast<DWORD>(wParam)));
        return 0;
    }
    return 0;
}
