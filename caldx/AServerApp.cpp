#include "caldx/AServerApp.h"
#include "caldx/UserFolder.h"
#include "caldx/CCvxDocManager.h"

#include "appframe/MainFrame.h"
#include "appframe/QdDefaults.h"
#include "appframe/QdMessages.h"
#include "caldx/InstanceGuard.h"
#include "caldx/WindowPlacement.h"
#include "commhub/CKernel.h"
#include "corelib/TqlWinRegistry.h"
#include "drivelink/DevInfo.h"
#include "netbus/MbScannerManager.h"
#include "platform/folders.h"
#include "platform/gui/CRecentFileList.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/msgloop.h"
#include "platform/profile.h"
#include "platform/resmodule.h"
#include "platform/settings.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"
#include "viewkit/SvcSoftControl.h"
#include "zentar/InitZentarDLL.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <thread>

namespace {

constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;

// The window messages every part of the process shares, registered by name
// before start-up so that each has its number from the first moment on.
const bool g_messagesRegistered = [] {
    QdMsg::FIND_HELP();
    QdMsg::MM_TIMER();
    QdMsg::CC_EVENT();
    QdMsg::CC_DISCONNECT();
    QdMsg::VIEW_UPDATE_CONTROLS();
    QdMsg::VIEW_SAVE();
    QdMsg::VIEW_ENABLE();
    QdMsg::ADD_CLIENT();
    QdMsg::REMOVE_CLIENT();
    QdMsg::FLASH_EXIT();
    QdMsg::CHANGE_TOOLBAR();
    QdMsg::RESTORE_TOOLBAR();
    QdMsg::SHOW_ADVANCED_TAB();
    QdMsg::SYSTIMER();
    QdMsg::DISCONNECT_ON_CHANGE();
    return true;
}();

uint64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The command line as one path: the words joined again (a path with blanks
// given without quotes arrives split), quotes around it removed.
std::string CommandLinePath(const std::vector<std::string>& args) {
    std::string path;
    for (const std::string& a : args) {
        if (!path.empty()) path += ' ';
        path += a;
    }
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    return path;
}

bool IsAutomationStart(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "/Embedding" || a == "-Embedding" || a == "/Automation" || a == "-Automation") return true;
    }
    return false;
}

}  // namespace

AServerApp::AServerApp() : AServerApp(Environment{}) {}

AServerApp::AServerApp(Environment env) : m_env(std::move(env)), m_Trace(nullptr) {
    (void)g_messagesRegistered;
    if (!m_env.clock) m_env.clock = SteadyMilliseconds;
    if (!m_env.exitProcess) m_env.exitProcess = [](int code) { std::_Exit(code); };
    plat::SetApplicationName(kAppName);
}

AServerApp::~AServerApp() {
    // The documents still open and the main window end while this object is
    // whole: closing a document may run the event loop, and the window's
    // menus and commands call back into it.
    CloseAllDocuments(TRUE);
    if (m_pKernel) ExitInstance();
    if (m_frameAlive) delete m_pFrame;
    m_pFrame = nullptr;
    m_SupportedDevices.clear();
}

BOOL AServerApp::InitApplication() {
    // Our window "class" is the object name the frame gives its window and
    // the name of the single-instance socket; nothing can refuse it.
    m_bClassRegistered = TRUE;
    return TRUE;
}

BOOL AServerApp::IsOnlyInstance() {
    m_pGuard = std::make_unique<caldx::InstanceGuard>(m_env.instanceName);
    if (!m_pGuard->RaiseOther()) return TRUE;
    const int answer = plat::MessageBox(
        "Caldris is already running, would you like to start another instance?\n\n"
        "NOTE: If you run multiple instances of Caldris, you will be unable\n"
        "to connect to devices if they reside on the same serial comm port.",
        "Multiple running Caldris", MB_YESNO | MB_ICONWARNING);
    return answer == IDYES ? TRUE : FALSE;
}

bool AServerApp::IsClockRunning(const std::function<uint64_t()>& clock, uint64_t startTime) {
    if (clock() != startTime) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return clock() != startTime;
}

BOOL AServerApp::InitInstance(const std::vector<std::string>& args) {
    // Numbers in files and on the wire use "." whatever the user's locale.
    if (!std::setlocale(LC_ALL, "en_US.UTF-8")) std::setlocale(LC_ALL, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
    const uint64_t startTime = m_env.clock();

    if (!IsOnlyInstance()) return FALSE;

    // Messages the worker threads post to the program's windows (a value
    // that changed on the device, the heartbeat's requests, the scanners'
    // list and message box) are delivered by the Qt event loop, trace window
    // or not; without it they wait for a modal loop of the program's own.
    if (QCoreApplication* qt = QCoreApplication::instance(); qt && qt->thread() == QThread::currentThread())
        plat::InstallQtMessageDelivery();

    // Before any template is registered: it decides which opens a file.
    SetDocManager(std::make_unique<CCvxDocManager>());

    const std::string module = plat::ModuleFileName();
    const size_t slash = module.rfind('/');
    m_strProgramFolder = slash == std::string::npos ? std::string() : module.substr(0, slash + 1);
    {
        // A new user's folder gets the files it must hold (motor files, the
        // drive-initialise program); the user's own stay as they are.
        std::string userFolder;
        GetUserHomeDir_DefaultToExe(userFolder);
        caldx::FillUserFolder(m_strProgramFolder, userFolder);
    }

    {
        QdDefaults defaults;
        defaults.SetAppMode(QdDefaults::APP_NORMAL);
    }
    SetHelpFilePath(m_strProgramFolder + m_strHelpFile);
    plat::SetRegistryKey(kRegistryKey);
    {
        // Both sets are read and written back in one replacement of the
        // settings file (none when it already holds them).
        plat::SettingsBatch batch;
        TqlWinRegistry reg;
        reg.CallSetSyntaxColoringWithCurrentRegistryValues();
        reg.CallSetZentarDefaultsWithCurrentRegistryValues();
    }

    // The last four projects, shown in the File menu.
    LoadStdProfileSettings(4);
    if (GetRecentFileList()) GetRecentFileList()->SetMaxDisplayLength(260);

    // The device kinds File > New offers and File > Open recognises, and
    // the devices the Upload All dialog may find.
    InitZentarDLL(&m_SupportedDevices);

    if (!IsClockRunning(m_env.clock, startTime)) {
        WarningBox(14476, 14477);
        m_env.exitProcess(1);
        return FALSE;
    }

    // The program's own resources (its menu, title, dialogs) come first.
    plat::AddModuleToChain("Caldx");
    auto frame = std::make_unique<MainFrame>(m_env.frameHooks ? m_env.frameHooks() : nullptr);
    frame->setWindowTitle(QString::fromLatin1(kAppName));
    if (!frame->LoadFrame()) return FALSE;
    m_pFrame = frame.release();
    m_frameAlive = m_pFrame;
    // Ctrl+Break and Pause pressed in a page's control reach the frame.
    SvcSoftControl::SetMainWindow(m_pFrame->Handle());
    MainFrame* frameShown = m_pFrame;
    SvcSoftControl::SetCommandAvailable([frameShown](UINT command) { return frameShown->IsCommandEnabled(command); });
    _InstallCommands();

    m_pKernel = new CKernel();
    if (!m_pKernel->Initiate()) {
        delete m_pKernel;
        m_pKernel = nullptr;
        delete m_pFrame;
        m_pFrame = nullptr;
        SetMainWnd(nullptr, nullptr, nullptr);
        return FALSE;
    }
    m_pGuard->Listen([this] { _RaiseMainWindow(); });

    m_nShowCmd = QdDefaults().GetShowCmnd(m_env.startShowCmd);

    std::string ini;
    GetINIFileName(ini);
    const int traceDlg = static_cast<int>(GetPrivateProfileInt("General", "TRACE_DLG", 0, ini.c_str()));
    if (traceDlg != 0) {
        m_Trace.DoModeless();
        const int toFile = static_cast<int>(GetPrivateProfileInt("General", "TRACE_DLG_TO_FILE", traceDlg, ini.c_str()));
        m_Trace.StartTrace(TRUE, toFile != 0 ? TRUE : FALSE);
    }

    if (IsAutomationStart(args)) return TRUE;

    _KeepWindowOnScreen();
    _ApplyShowCommand();

    const std::string path = CommandLinePath(args);
    if (!path.empty()) OpenDocumentFile(path.c_str());

    if (m_pFrame->IsScannerManager()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_pFrame->GetScannerManager().Initialize();
        QApplication::restoreOverrideCursor();
    }
    return TRUE;
}

int AServerApp::ExitInstance() {
    // The kernel's tick thread leaves while the settings are written.
    if (m_pKernel) m_pKernel->StopTicks();
    SaveStdProfileSettings();
    if (m_pFrame && SvcSoftControl::MainWindow() == m_pFrame->Handle()) {
        SvcSoftControl::SetMainWindow(nullptr);
        SvcSoftControl::SetCommandAvailable(nullptr);
    }
    m_bClassRegistered = FALSE;
    m_pGuard.reset();
    delete m_pKernel;
    m_pKernel = nullptr;
    return 0;
}

void AServerApp::_ApplyShowCommand() {
    switch (m_nShowCmd) {
    case SW_SHOWMINIMIZED: m_pFrame->showMinimized(); break;
    case SW_SHOWMAXIMIZED: m_pFrame->showMaximized(); break;
    default: m_pFrame->show(); break;
    }
}

void AServerApp::_KeepWindowOnScreen() {
    QScreen* screen = m_pFrame->screen();
    if (!screen) return;
    const QRect work = screen->availableGeometry();
    const QRect full = screen->geometry();
    const CRect workArea(work.left(), work.top(), work.left() + work.width(), work.top() + work.height());
    const CSize screenSize{full.width(), full.height()};
    // Before the user has placed it the window takes a size that suits the
    // screen; then the place and size the user left it in. The position is
    // the frame's, so the title bar is never above the screen.
    const CRect placed = m_pFrame->HasStoredPlace()
                             ? caldx::KeepOnScreen(CRect(m_pFrame->x(), m_pFrame->y(), m_pFrame->x() + m_pFrame->width(),
                                                         m_pFrame->y() + m_pFrame->height()),
                                                   workArea, screenSize)
                             : caldx::DefaultWindowPlace(workArea, screenSize);
    m_pFrame->resize(placed.Width(), placed.Height());
    m_pFrame->move(placed.left, placed.top);
}

void AServerApp::_RaiseMainWindow() {
    if (!m_pFrame) return;
    if (m_pFrame->isMinimized()) m_pFrame->showNormal();
    m_pFrame->raise();
    m_pFrame->activateWindow();
    if (QWidget* popup = QApplication::activeModalWidget(); popup && popup != m_pFrame) popup->raise();
}
