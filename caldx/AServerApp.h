// The program's application object: it assembles the running system in a
// fixed order at start-up (locale, single-instance guard, folders, settings,
// document templates, clock check, main frame, communications kernel, trace
// window, command line, device scanner) and releases what it owns at
// shut-down. There is one, made by main().
#pragma once
#include "platform/gui/CWinApp.h"
#include "platform/rect.h"
#include "drivelink/DevInfo.h"
#include "trace/tqlTraceDlg.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKernel;
class CDriveScan;
class CMultiDocTemplate;
class FrameHooks;
class StatusWnd;
class QWidget;
class MainFrame;
class QPrinter;

namespace caldx {
class InstanceGuard;
}

class AServerApp : public CWinApp {
public:
    static constexpr const char* kAppName = "Coldmere - Caldris Pro";
    static constexpr const char* kRegistryKey = "Coldmere";
    static constexpr const char* kWindowClass = "CaldrisKor3Class";
    static constexpr const char* kHelpFile = "Caldx.chm";
    static constexpr UINT ID_SECURE_DOWNLOAD = 14483;

    // What start-up takes from the machine; a test replaces what it drives.
    // One device chosen in the Upload All dialog.
    struct UploadChoice {
        std::string path;        // "COMn=address~…" or "ip=address~…"
        DWORD deviceWord = 0;    // the device's packed identity
        bool identified = false; // the dialog filled identity
        DevInfo identity;
    };

    struct Environment {
        // Milliseconds of a clock that only moves forward.
        std::function<uint64_t()> clock;
        // Ends the process at once, without shut-down.
        std::function<void(int)> exitProcess;
        // The single-instance guard's name (the window class by default).
        std::string instanceName = kWindowClass;
        // The show command the program was started with (1 normal).
        int startShowCmd = 1;
        // What the main frame asks of the desktop (help pages, the batch
        // script); null: the desktop's own.
        std::function<std::unique_ptr<FrameHooks>()> frameHooks;
        // The Upload All dialog over the supported devices: IDOK with the
        // chosen devices, anything else when cancelled.
        std::function<int(QWidget* parent, const std::vector<std::unique_ptr<DevInfo>>& supported,
                          std::vector<UploadChoice>& chosen)>
            uploadAllDialog;
        // The bus scan of a batch Upload All.
        std::function<std::unique_ptr<CDriveScan>()> makeBusScan;
        // How long a batch Upload All waits for the scan's first pass.
        int batchScanLimitMs = 120000;
        // The file-open dialog: filters as "Name (*.a *.b)"; false when cancelled.
        std::function<bool(QWidget* parent, const std::vector<std::string>& filters, std::string& path)> askOpenFile;
    };

    AServerApp();
    explicit AServerApp(Environment env);
    ~AServerApp() override;

    // Registers the main window class; FALSE ends the program.
    BOOL InitApplication();
    // The start-up sequence; args are the command-line words after the
    // program's name. TRUE lets the message loop run.
    BOOL InitInstance(const std::vector<std::string>& args);
    // Shut-down; the process exit code (always 0).
    int ExitInstance();

    // FALSE when another instance runs and the user chose not to start one more.
    BOOL IsOnlyInstance();
    // TRUE when the clock moves within the two reads of the start-up check.
    static bool IsClockRunning(const std::function<uint64_t()>& clock, uint64_t startTime);

    // The program's help entry: every help request (dialogs, F1, the help
    // menu) ends here. command: 1 context, 3 contents, 4 help on help,
    // 8 context pop-up, 11 finder; others do nothing.
    void WinHelp(DWORD helpData, UINT command);

    // The application's commands (those that work with or without a
    // document); the main frame routes its menu and accelerators to them.
    // Device > Upload All: the devices found (one at the batch address in a
    // batch test) uploaded into new documents of the templates that take them.
    void OnDeviceUpload();
    // The batch form: one bus scan (its first pass, within the batch scan
    // limit), then the device at address, when one is there and lies in the
    // scanned range, uploaded into a document of the first kind that takes it.
    void OnDeviceUploadBatch(int address);
    // Device > Secure Download: a protected project file handed to a new,
    // minimised document of its kind, which downloads it.
    void OnSecureDownload();
    // The open dialog's filters of protected copies, each extension once
    // ("KOR-3 [Secured files] (*.KOR3S)").
    std::vector<std::string> SecuredFilters() const;
    // The template that takes an uploaded device (the Kor-3E/Kor-4E rule
    // applied); null when none.
    CMultiDocTemplate* UploadTemplateFor(const DevInfo& device);
    // File > Open: a project file chosen in the open dialog.
    void OnFileOpen();
    // The open dialog's filters: the project kinds together, each
    // template's own, then every file.
    std::vector<std::string> OpenFilters() const;
    void OnProgramFlash();
    void OnCommsSetup();
    void OnPreferences();
    void OnViewManuals();
    void OnAppAbout();
    // File > Print Setup: the printer, paper and orientation the program
    // prints with, kept for the session; a cancel keeps the previous choice.
    void OnFilePrintSetup();
    // The printer settings of the session (made at the first Print Setup); null before.
    QPrinter* Printer() const { return m_pPrinter.get(); }
    void OnBatchTest();
    void OnAbortBatchTest();
    void OnHelpIndex();
    void OnContextHelp();
    void OnHelpFile(UINT command);
    void OnIgnoredCommand() {}
    // Upload All and Program Flash: enabled while no firmware upgrade holds the frame.
    bool OnUpdateFlashCommands() const;
    // The help file a help command opens ("Caldx.chm" …); empty for another command.
    static std::string HelpFileOfCommand(UINT command);
    BOOL IsHelpMode() const { return m_bHelpMode; }

    CKernel* Kernel() const { return m_pKernel; }
    MainFrame* Frame() const { return m_pFrame; }
    tqlTraceDlg& Trace() { return m_Trace; }
    std::vector<std::unique_ptr<DevInfo>>& SupportedDevices() { return m_SupportedDevices; }
    const std::string& ProgramFolder() const { return m_strProgramFolder; }
    const std::string& HelpFile() const { return m_strHelpFile; }
    BOOL IsClassRegistered() const { return m_bClassRegistered; }
    // The show command start-up applied to the main window.
    int ShowCommand() const { return m_nShowCmd; }

private:
    void _ApplyShowCommand();
    void _KeepWindowOnScreen();
    void _RaiseMainWindow();
    void _InstallCommands();
    // The file-open dialog (or the environment's); false when nothing was chosen.
    bool _AskOpenFile(const std::vector<std::string>& filters, std::string& path);
    void _UploadChosen(std::vector<UploadChoice>& chosen, StatusWnd& progress);

    Environment m_env;
    CKernel* m_pKernel = nullptr;  // owned; deleted by ExitInstance
    tqlTraceDlg m_Trace;
    std::vector<std::unique_ptr<DevInfo>> m_SupportedDevices;
    BOOL m_bClassRegistered = FALSE;
    std::string m_strHelpFile = kHelpFile;
    std::string m_strProgramFolder;
    MainFrame* m_pFrame = nullptr;  // the main window; deleted by Qt when it closes, or by us
    QPointer<QObject> m_frameAlive;  // null once the main window is deleted
    int m_nShowCmd = 1;
    BOOL m_bHelpMode = FALSE;
    std::unique_ptr<caldx::InstanceGuard> m_pGuard;
    std::shared_ptr<QPrinter> m_pPrinter;
};
