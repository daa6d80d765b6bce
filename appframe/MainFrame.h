// The program's MDI main frame. It runs the heartbeat of the whole GUI (a
// 100 ms timer that posts "Qd_SYSTIMER" to every registered client window,
// the documents' proxies), holds the main toolbar and the status bar, owns
// the device-scanner manager, carries the batch-test runner, refuses to
// close while a firmware upgrade runs, routes help, and keeps its window
// position in the INI file.
#pragma once
#include "appframe/BatchTestRunner.h"
#include "appframe/FrameHooks.h"
#include "platform/winmsg.h"
#include "platform/wintypes.h"

#include <QMainWindow>
#include <QPointer>
#include <QShortcut>

#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CView;
class MbScannerManager;
class PrintJob;
class QdDoc;
class QMenuBar;
class QPrinter;
class QLabel;
class QMdiArea;
class QToolBar;
class QWidget;
class QCloseEvent;
class QTimerEvent;

// Where the frame's window goes; filled from the INI file before creation.
struct CREATESTRUCT {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    bool positioned = false;  // x, y, cx, cy were set
    std::string className;
};

constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_CLOSE = 0xE102;
constexpr UINT ID_FILE_SAVE = 0xE103;
constexpr UINT ID_FILE_SAVE_AS = 0xE104;
constexpr UINT ID_FILE_PRINT = 0xE107;
constexpr UINT ID_WINDOW_ARRANGE = 0xE131;
constexpr UINT ID_WINDOW_CASCADE = 0xE132;
constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;
constexpr UINT ID_NEXT_PANE = 0xE150;
constexpr UINT ID_PREV_PANE = 0xE151;
constexpr UINT ID_HELP_INDEX = 0xE142;
constexpr UINT ID_CONTEXT_HELP = 0xE145;
constexpr UINT ID_UPLOAD_ALL = 14011;
// Ctrl+Break and Pause: the immediate stop of the page shown (the project's
// container hands it to its page).
constexpr UINT ID_STOP_IMMEDIATE = 19343;
constexpr UINT ID_BATCH_TEST = 14532;
constexpr UINT ID_ABORT_BATCH_TEST = 14533;
constexpr UINT ID_DEFINITION_PANE = 14009;
constexpr UINT IDR_APPFRAME_TOOLBAR = 4;
constexpr UINT IDR_MAINFRAME = 2800;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;

class MainFrame : public QMainWindow, public plat::Window, private BatchTestRunner::Host {
    Q_OBJECT
public:
    explicit MainFrame(std::unique_ptr<FrameHooks> hooks = nullptr);
    ~MainFrame() override;

    // Creates the window: position from the INI file, then OnCreate. FALSE
    // when creation fails. Makes the frame the application's main window.
    BOOL LoadFrame();
    BOOL PreCreateWindow(CREATESTRUCT& cs);
    int OnCreate();
    void OnTimer(UINT id);
    // Runs the frame's close unless a firmware upgrade runs.
    void OnClose();
    void OnDestroy();

    LRESULT AddClient(WPARAM, LPARAM client);
    LRESULT RemoveClient(WPARAM, LPARAM client);
    const std::vector<HWND>& GetClients() const { return m_clients; }
    LRESULT OnFlashExit(WPARAM, LPARAM);
    // Armed while a firmware upgrade runs; "Qd_FLASH_EXIT" clears it.
    void SetFlashEnabled() { m_bFlashOpen = TRUE; }
    BOOL IsFlashEnabled() const { return m_bFlashOpen; }
    LRESULT OnShowAdvancedTab(WPARAM flag, LPARAM);
    LRESULT OnChangeToolbar(WPARAM id, LPARAM module);
    LRESULT OnRestoreToolbar(WPARAM, LPARAM);
    std::vector<UINT> GetToolbarCommands() const;  // 0 for a separator
    void OnChangeFileMenu();
    // Position of the first item whose text is exactly text; -1 when none.
    static int FindMenuItem(QWidget* menu, const char* text);
    MbScannerManager& GetScannerManager();
    BOOL IsScannerManager() const { return m_pScannerManager != nullptr; }
    // The settings held the place the user left the window in.
    bool HasStoredPlace() const { return m_storedPlace; }
    void CloseAllApplications() override;

    // Commands: the frame's own and those the program routes through it.
    // update: whether the command may be chosen now (its menu entry is
    // greyed otherwise); a command without a handler is always greyed.
    // The active document's view (then its document and container) is asked
    // first, as menus, toolbar buttons and accelerators all do: a command
    // runs only while its update answer enables it.
    void SetCommandHandler(UINT id, std::function<void()> handler, std::function<bool()> update = {});
    void SendCommand(UINT id);
    bool IsCommandEnabled(UINT id) const;
    // Whether the command is on (1) or off (0) by the active document's
    // update rule, as its menu entry and toolbar button show it; -1 when the
    // rule does not say (the command is not one that is on or off).
    int CommandCheck(UINT id) const;
    // Why the active document's update rule greys the command (its
    // button's tip); empty when it does not say.
    std::string CommandReason(UINT id) const;
    // Some handler (the active document's or the frame's) takes the command.
    bool IsCommandHandled(UINT id) const;

    // The menu bar: the active document's kind's menu (its template's
    // resource id), or the program's menu 2800 while no document is active.
    // hook runs on every bar the frame builds (the recent files, for one).
    void SetMenuHook(std::function<void(QMenuBar*)> hook) { m_menuHook = std::move(hook); }
    UINT GetMenuId() const { return m_nMenuId; }
    // Shows the menu of resource id now (2800 when the resources hold none).
    void ShowMenu(UINT id);
    // The menu and toolbar of the active document's kind; the program's own
    // without a document.
    void OnActiveDocumentChanged();
    // Greys the toolbar's buttons the update rules refuse and shows pressed
    // those of commands that are on (every tick).
    void UpdateToolbarButtons();

    // Printing: the session's printer (Print Setup's choice), asked through
    // the hooks; fill lays out the report (0: nothing to print). FALSE when
    // nothing was printed.
    void SetPrinter(std::shared_ptr<QPrinter> printer) { m_pPrinter = std::move(printer); }
    BOOL PrintReport(const std::function<int(PrintJob&)>& fill);

    // Help routing.
    void SetCurrentDocument(QdDoc* doc);
    BOOL IsCurrentDocument(QdDoc* doc) const { return doc == m_pCurrentDoc ? TRUE : FALSE; }
    QdDoc* GetCurrentDocument() const { return m_pCurrentDoc; }
    LRESULT FindHelp(WPARAM, LPARAM);
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    LRESULT OnHelpHitTest(WPARAM, LPARAM);
    void OnHelpIndex();
    void HtmlHelpTopic(const std::string& file, const std::string& from);
    void HtmlHelpF1(const std::string& file, DWORD helpId);
    // Shift+F1: the next click picks a window; its help id shows a topic.
    void OnMyContextHelp();
    BOOL IsHelpMode() const { return m_bHelpMode; }
    static std::string StripHelpFile(const std::string& path);
    const std::string& GetDefaultHelpFile() const { return m_strDefaultHelpFile; }

    // Batch test.
    void OnBatchTest() { m_batch.OnBatchTest(); }
    void OnAbortBatchTest() { m_batch.OnAbortBatchTest(); }
    BOOL OnUpdateBatchTest() const { return m_batch.CanStart(); }
    BOOL OnUpdateAbortBatchTest() const { return m_batch.CanAbort(); }
    void SetBatchTestRunning(BOOL running) { m_batch.SetBatchTestRunning(running); }
    void OnTimerBatchTest() { m_batch.OnTimerBatchTest(); }
    BOOL IsBatchTestRunning() const { return m_batch.IsBatchTestRunning(); }
    int GetBatchUploadAddress() const { return m_batch.GetBatchUploadAddress(); }
    BOOL IsBatchTestConvert() const { return m_batch.IsBatchTestConvert(); }
    int GetBatchCommMode() const { return m_batch.GetBatchCommMode(); }
    int GetBatchCOMPort() const { return m_batch.GetBatchCOMPort(); }
    int GetPollWaitMilliSec() const { return m_batch.GetPollWaitMilliSec(); }
    BatchTestRunner& BatchTest() { return m_batch; }

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    QLabel* StatusPane() const { return m_pStatusPane; }
    // The document of the active child frame, when it is a device document.
    QdDoc* GetActiveQdDoc() override;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

public:
    // The normal (neither maximised nor minimised) place to keep: the frame's
    // top-left corner and the window's size.
    QRect NormalPlace() const;

private:
    // BatchTestRunner::Host
    BOOL OpenDocumentFile(const std::string& path) override;
    void RunUploadAll() override { SendCommand(ID_UPLOAD_ALL); }
    bool AskScript(std::string& path) override;

    bool _LoadToolbar(UINT id, const void* module);
    // The open documents: none, only ones closing after an operation of
    // their own, or at least one that stays open.
    enum class DocumentsLeft { None, Closing, Staying };
    static DocumentsLeft _DocumentsLeft();
    // Applies the menu and toolbar a command asked for once it has returned.
    void _ApplyPendingLater();
    CView* _ActiveView() const;
    void _InstallAccelerators();
    void _InstallWindowMenu(QMenuBar* bar);
    void _Cascade();
    void _ArrangeIcons();
    void _NextPane(bool forward);
    void _InsertBatchItems(QWidget* popup, int position);
    // Ends the context-help mode; picked is the window clicked at the screen
    // point at (null: the mode was left without a choice).
    void _EndHelpMode(QWidget* picked, const QPoint& at = QPoint());

    std::unique_ptr<FrameHooks> m_hooks;
    // The status pane as the progress texts of the documents' containers
    // see it (the drive status line).
    std::shared_ptr<class FrameProgressPane> m_pProgressPane;
    std::function<std::shared_ptr<class CProgressStatusBar>()> m_previousProgressLocator;
    QMdiArea* m_pMdiArea = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pStatusPane = nullptr;
    std::vector<UINT> m_toolbarCommands;
    int m_nTimerId = 0;
    std::vector<HWND> m_clients;
    QdDoc* m_pCurrentDoc = nullptr;
    BOOL m_bFlashOpen = FALSE;
    BOOL m_bDestroyed = FALSE;
    // An exit that waits for documents closing after an operation of
    // their own; the heartbeat ends the program once they are gone.
    BOOL m_bExitWhenDocumentsClosed = FALSE;
    bool m_storedPlace = false;
    // Where the window's contents sit in its frame while it is neither
    // maximised nor minimised; none until it has been shown so.
    QPoint m_normalFrameOffset;
    std::string m_strDefaultHelpFile;
    BOOL m_bHelpMode = FALSE;
    std::string m_strSavedPrompt;
    std::map<UINT, std::function<void()>> m_commands;
    std::map<UINT, std::function<bool()>> m_updates;
    std::function<void(QMenuBar*)> m_menuHook;
    UINT m_nMenuId = 0;
    UINT m_nToolbarId = 0;
    // Commands running (nested ones counted); while any runs, the menu bar
    // and the toolbar are not rebuilt: the last request waits for the end.
    int m_commandDepth = 0;
    struct Pending {
        UINT toolbar;
        const void* module;
        bool restore;
    };
    std::optional<Pending> m_pending;
    UINT m_pendingMenu = 0;
    // The frame's own keys, for those no entry of the menu bar carries.
    std::vector<QPointer<QShortcut>> m_accelerators;
    bool m_acceleratorsInstalled = false;
    std::shared_ptr<QPrinter> m_pPrinter;
    std::unique_ptr<MbScannerManager> m_pScannerManager;
    BatchTestRunner m_batch;
};
