// The batch test: a ".tst" script of "Command: argument" lines that opens
// project files, sets values, downloads, runs and uploads them on connected
// devices through the active document, one line per tick of the main frame's
// timer, and records the run in "BatchTest.log" in the user's own log folder
// (plat::PrivateLogFolder, mode 0600).
//
// Commands are matched without regard to case; the argument is the text
// after the first colon. Abort ends the run at once: stepping stops, the
// script is closed and the log says so.
#pragma once
#include "platform/wintypes.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class QdDoc;

class BatchTestRunner {
public:
    // What the runner needs of the frame and the application.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void CloseAllApplications() = 0;
        virtual QdDoc* GetActiveQdDoc() = 0;        // null when no document is active
        virtual BOOL OpenDocumentFile(const std::string& path) = 0;
        virtual void RunUploadAll() = 0;            // the program's Upload All command
        virtual bool AskScript(std::string& path) = 0;  // false when cancelled
    };

    static constexpr size_t kMaxLine = 99;  // longer lines are cut; their rest is skipped

    explicit BatchTestRunner(Host& host);
    ~BatchTestRunner();
    BatchTestRunner(const BatchTestRunner&) = delete;
    BatchTestRunner& operator=(const BatchTestRunner&) = delete;

    void OnBatchTest();                   // asks for a script and starts it
    BOOL Start(const std::string& path);  // starts a given script; FALSE when it cannot run
    void OnAbortBatchTest();
    BOOL CanStart() const { return !m_bRunning; }  // enables "Batch Test"
    BOOL CanAbort() const { return m_bRunning; }   // enables "Abort BatchTest"
    void SetBatchTestRunning(BOOL running);
    // One step: skips a waiting tick, waits for the active document's test
    // run to end, or runs the next line.
    void OnTimerBatchTest();

    BOOL IsBatchTestRunning() const { return m_bRunning; }
    BOOL IsStepping() const { return m_bStepping; }
    int GetBatchUploadAddress() const { return m_nUploadAddress; }
    BOOL IsBatchTestConvert() const { return m_bConvert; }
    int GetBatchCommMode() const { return m_nCommMode; }
    int GetBatchCOMPort() const { return m_nCOMPort; }
    int GetPollWaitMilliSec() const { return m_nPollWait; }
    BOOL GetIgnoreFaults() const { return m_bIgnoreFaults; }
    BOOL GetStopOnError() const { return m_bStopOnError; }
    const std::vector<std::string>& GetSets() const { return m_sets; }
    const std::string& GetRecreate() const { return m_strRecreate; }
    static std::string LogPath();

private:
    struct FileCloser {
        void operator()(FILE* f) const { std::fclose(f); }
    };

    bool _ReadLine(std::string& line);  // false at the end of the script
    void _Dispatch(const std::string& line);
    bool _BatchTestComment(const std::string& text);
    void _BatchTestExecuteProgram0(int execute);
    // The log entries before an open or a save; false when aborted or not logged.
    bool _BeginFileStep(const std::string& title, const std::string& path);
    BOOL _BatchTestOpenFile(const std::string& path);
    BOOL _BatchTestSaveFile(const std::string& path);
    void _CloseScript();
    static std::string _Now();
    // The log, emptied or appended to; null when it cannot be opened.
    static FILE* _OpenLog(bool append);

    Host& m_host;
    BOOL m_bRunning = FALSE;
    BOOL m_bStepping = FALSE;
    int m_nWaitTicks = 0;
    BOOL m_bCloseAfterTest = FALSE;  // "Run:" closes the project once its test has ended
    std::unique_ptr<FILE, FileCloser> m_script;
    std::vector<std::string> m_sets;
    BOOL m_bIgnoreFaults = FALSE;
    BOOL m_bStopOnError = FALSE;
    int m_nUploadAddress = 1;
    BOOL m_bConvert = FALSE;
    int m_nPollWait = 1000;
    std::string m_strRecreate;
    int m_nCommMode = 0;
    int m_nCOMPort = 1;
};
