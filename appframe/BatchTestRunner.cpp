/*
 * Runs a text script one line at a time and keeps a log of the run. Start empties the log, opens
 * the script and turns stepping on; the frame's timer then calls OnTimerBatchTest, which waits
 * while a document is busy or hands the next line to _Dispatch. m_bRunning says that a run is on
 * and decides what _BatchTestComment writes, while m_bStepping tells the frame to call again.
 * Lines such as Set: or PollWait: store values that later open and run lines pass to the document,
 * so their order in the script matters.
 */
#include "appframe/BatchTestRunner.h"

#include "appframe/QdDoc.h"
#include "trace/GuardedParameters.h"
#include "platform/folders.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <strings.h>
#include <unistd.h>

namespace {
constexpr const char* kAborted = "== Batch Test Aborted ==";
const std::string kRule(62, '=');

// A file name in a script line: the blanks around it are not part of it.
std::string PathArg(const std::string& arg) {
    const size_t first = arg.find_first_not_of(" \t");
    // An argument of blanks alone gives an empty path, which _BatchTestOpenFile takes as a wish to
    // go on with the active document.
    if (first == std::string::npos) return {};
    const size_t last = arg.find_last_not_of(" \t");
    return arg.substr(first, last - first + 1);
}

bool IEquals(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool IContains(const std::string& text, const char* word) {
    std::string t = text, w = word;
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t.find(w) != std::string::npos;
}
}  // namespace

// The host is only stored here: MainFrame passes itself while it is still being built, so it must
// not be called yet.
BatchTestRunner::BatchTestRunner(Host& host) : m_host(host) {}

BatchTestRunner::~BatchTestRunner() = default;

std::string BatchTestRunner::LogPath() {
    // The log shows the values a script sets: it goes to the user's own log
    // folder, which nobody else can enter.
    const std::string dir = plat::PrivateLogFolder();
    return dir.empty() ? std::string() : dir + "BatchTest.log";
}

FILE* BatchTestRunner::_OpenLog(bool append) {
    const int fd = plat::OpenPrivateLog(LogPath(), append);
    if (fd < 0) return nullptr;
    // The "w" mode of fdopen does not empty a file, so the emptying has to come from
    // OpenPrivateLog. On success the FILE owns the descriptor; on failure it must be closed by
    // hand.
    FILE* f = ::fdopen(fd, append ? "ab" : "wb");
    if (!f) ::close(fd);
    return f;
}

std::string BatchTestRunner::_Now() {
    char buf[64];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    if (!localtime_r(&t, &tm) || std::strftime(buf, sizeof buf, " %m/%d/%Y %I:%M %p", &tm) == 0) return {};
    return buf;
}

void BatchTestRunner::SetBatchTestRunning(BOOL running) {
    m_bRunning = running;
    // Convert: lasts for one run only; clearing it here keeps the next script from converting its
    // files unasked.
    if (!running) m_bConvert = FALSE;
    if (QdDoc* doc = m_host.GetActiveQdDoc()) doc->SetBatchTestRunning(running);
}

// Opens and closes the log for each entry, so what was written is on file even if a later step
// fails. False means the log failed and the run has been stopped; the script may still be open
// then, and OnTimerBatchTest closes it.
bool BatchTestRunner::_BatchTestComment(const std::string& text) {
    std::unique_ptr<FILE, FileCloser> log(_OpenLog(true));
    if (!log) {
        plat::MessageBox("Unable to open BatchTest.log");
        SetBatchTestRunning(FALSE);
        m_bStepping = FALSE;
        return false;
    }
    // Once the run is over, whatever the caller wanted to write is replaced by the abort text.
    const std::string entry = m_bRunning ? text : kAborted;
    const std::string line = entry + "\r\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), log.get()) == line.size();
    tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, " == BatchTest - %s", entry.c_str());
    // Buffered text may reach the disk only in fclose, so its result counts as part of the write.
    // release() keeps the unique_ptr from closing the file a second time.
    if (!written || std::fclose(log.release()) != 0) {
        plat::MessageBox("Unable to open BatchTest.log");
        SetBatchTestRunning(FALSE);
        m_bStepping = FALSE;
        return false;
    }
    return true;
}

void BatchTestRunner::OnBatchTest() {
    m_host.CloseAllApplications();
    std::string path;
    if (!m_host.AskScript(path)) return;
    Start(path);
}

BOOL BatchTestRunner::Start(const std::string& path) {
    _CloseScript();
    // The flag must be up before the first _BatchTestComment, which would otherwise log the abort
    // text instead of the header.
    SetBatchTestRunning(TRUE);
    {
        std::unique_ptr<FILE, FileCloser> log(_OpenLog(false));
        if (!log) {
            plat::MessageBox("Unable to open BatchTest.log");
            SetBatchTestRunning(FALSE);
            return FALSE;
        }
    }
    // No clean-up is needed on failure: _BatchTestComment has already taken the running flag down.
    if (!_BatchTestComment("Batch File: " + path) || !_BatchTestComment("Date: " + _Now())) return FALSE;
    m_script.reset(std::fopen(path.c_str(), "rb"));
    if (!m_script) {
        plat::MessageBox("Unable to open Batch test file: " + path);
        SetBatchTestRunning(FALSE);
        return FALSE;
    }
    // Values collected by an earlier script are dropped here; the comm mode, port, poll wait and
    // fault settings carry over.
    m_sets.clear();
    m_strRecreate.clear();
    m_nWaitTicks = 0;
    m_bStepping = TRUE;
    return TRUE;
}

void BatchTestRunner::_CloseScript() {
    m_script.reset();
    m_bCloseAfterTest = FALSE;
    m_bStepping = FALSE;
}

void BatchTestRunner::OnAbortBatchTest() {
    // Read before both are reset below, so that an abort with nothing running adds no entry to the
    // log.
    const bool wasRunning = m_bRunning || m_script;
    _CloseScript();
    SetBatchTestRunning(FALSE);
    if (wasRunning) _BatchTestComment(kAborted);
}

// Always consumes up to the line feed, even when it stores less: of a 120-character line, 99 are
// kept and 21 skipped, so the next call starts on a fresh line. An empty line returns true and is
// ignored by _Dispatch.
bool BatchTestRunner::_ReadLine(std::string& line) {
    line.clear();
    if (!m_script) return false;
    bool cut = false;  // a carriage return or the length limit ended the text
    int c;
    while ((c = std::fgetc(m_script.get())) != EOF) {
        if (c == '\n') return true;
        if (c == '\r') cut = true;
        if (!cut) {
            line.push_back(static_cast<char>(c));
            if (line.size() == kMaxLine) cut = true;
        }
    }
    // A last line without a line feed still counts when it holds text.
    return !line.empty();
}

void BatchTestRunner::OnTimerBatchTest() {
    // Off until a branch below finds work left and sets it again; at the end of the script it
    // stays off and the frame stops calling.
    m_bStepping = FALSE;
    if (!m_script) return;  // nothing runs
    if (m_nWaitTicks > 0) {
        --m_nWaitTicks;
        m_bStepping = TRUE;
        return;
    }
    if (QdDoc* doc = m_host.GetActiveQdDoc(); doc && doc->IsBatchTestBusy()) {
        m_bStepping = TRUE;
        return;
    }
    // Follows the busy check, so the close set up by "Run:" happens only after the test has ended.
    // It takes a tick of its own; the next line is read on the following one.
    if (m_bCloseAfterTest) {
        m_bCloseAfterTest = FALSE;
        m_host.CloseAllApplications();
        m_bStepping = TRUE;
        return;
    }
    std::string line;
    const bool more = _ReadLine(line);
    if (more) {
        // Must come before _Dispatch: a step that ends the run clears the flag, and setting it
        // afterwards would undo that.
        m_bStepping = TRUE;
        _Dispatch(line);
        // A step may end the run (a missing colon, the log, an abort from a
        // document): then the script is not read further.
        if (!m_bStepping || !m_script) {
            // A failed log entry clears the flags but leaves the script open, so it is closed
            // here.
            if (m_script && !m_bRunning) _CloseScript();
            return;
        }
        return;
    }
    _CloseScript();
    tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, "%s", " == BatchTest - Batch Testing Complete");
    // Logged while m_bRunning is still set; after SetBatchTestRunning(FALSE) the entry would read
    // as an abort.
    _BatchTestComment("== Batch Testing Complete ==");
    SetBatchTestRunning(FALSE);
}

void BatchTestRunner::_Dispatch(const std::string& raw) {
    size_t start = 0;
    while (start < raw.size() && std::isspace(static_cast<unsigned char>(raw[start]))) ++start;
    const std::string line = raw.substr(start);
    if (line.empty()) return;
    // Only the first colon splits the line, so "Open: C:\a.x" gives "Open:" and " C:\a.x". The
    // command keeps its colon, and "Run :" with a blank before it matches nothing.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        plat::MessageBox("[Batch Test] Missing control name: " + line);
        SetBatchTestRunning(FALSE);
        _CloseScript();
        return;
    }
    const std::string cmd = line.substr(0, colon + 1);
    const std::string arg = line.substr(colon + 1);
    QdDoc* doc = m_host.GetActiveQdDoc();

    if (IEquals(cmd, "Comm:")) {
        // The three tests are independent: the last match wins, and an argument with none of the
        // words leaves the mode unchanged.
        if (IContains(arg, "Commhub")) m_nCommMode = 1;
        if (IContains(arg, "Serial")) m_nCommMode = 2;
        if (IContains(arg, "TCP")) m_nCommMode = 3;
        _BatchTestComment(line);
    } else if (IEquals(cmd, "Port:")) {
        m_nCOMPort = std::atoi(arg.c_str());
        _BatchTestComment(line);
    } else if (IEquals(cmd, "Run:")) {
        // "Run:" takes several ticks: this one opens the file and starts the test, later ones wait
        // while it is busy, the next closes the project. "RunOpen:" leaves out the close.
        if (_BatchTestOpenFile(PathArg(arg))) _BatchTestExecuteProgram0(1);
        // The project stays open until its test has ended.
        QdDoc* tested = m_host.GetActiveQdDoc();
        if (tested && tested->IsBatchTestBusy()) m_bCloseAfterTest = TRUE;
        else m_host.CloseAllApplications();
    } else if (IEquals(cmd, "RunOpen:")) {
        if (_BatchTestOpenFile(PathArg(arg))) _BatchTestExecuteProgram0(1);
    } else if (IEquals(cmd, "Execute:")) {
        if (_BatchTestComment(line)) _BatchTestExecuteProgram0(1);
    } else if (IEquals(cmd, "Text:")) {
        _BatchTestComment(arg);
    } else if (IEquals(cmd, "Open:")) {
        _BatchTestOpenFile(PathArg(arg));
    } else if (IEquals(cmd, "Close:")) {
        m_host.CloseAllApplications();
        // The next five ticks only count down, about half a second at the frame's 100 ms timer;
        // the sixth reads on.
        m_nWaitTicks = 5;
        _BatchTestComment(line);
    } else if (IEquals(cmd, "Set:") || IEquals(cmd, "Drive:") || IEquals(cmd, "Motor:") || IEquals(cmd, "Timeout:")) {
        // Kept as written, because this list is what _BatchTestOpenFile loads into a document when
        // it opens one.
        m_sets.push_back(line);
        // The document gets the value; the log and the trace never show a secret.
        _BatchTestComment(GuardedParameters::ShownAssignment(line));
    } else if (IEquals(cmd, "Get:")) {
        if (doc) doc->GetBatchTestParameter(line);
        else _BatchTestComment("Error: File is not open for the Get:");
    } else if (IEquals(cmd, "Download:")) {
        if (_BatchTestComment(line) && doc) doc->BatchTestDownLoad();
    } else if (IEquals(cmd, "Upload:")) {
        if (!_BatchTestComment(line)) return;
        const int address = std::atoi(arg.c_str());
        // Address 0 is the broadcast address: nothing can be uploaded from it.
        if (address <= 0) {
            _BatchTestComment("Error: Upload: needs a device address of 1 or more");
            return;
        }
        // Stored before RunUploadAll so that GetBatchUploadAddress already returns it during the
        // upload.
        m_nUploadAddress = address;
        m_host.CloseAllApplications();
        m_host.RunUploadAll();
        // The document fetched at the top may have gone with CloseAllApplications, so the active
        // one is asked for again.
        if (QdDoc* uploaded = m_host.GetActiveQdDoc()) uploaded->BatchTestIsConnected();
    } else if (IEquals(cmd, "Time:")) {
        _BatchTestComment("Date: " + _Now());
    } else if (IEquals(cmd, "IgnoreFaults:") || IEquals(cmd, "CheckFaults:")) {
        m_bIgnoreFaults = IEquals(cmd, "IgnoreFaults:") ? TRUE : FALSE;
        _BatchTestComment(line);
    } else if (IEquals(cmd, "StopOnError:") || IEquals(cmd, "ContinueOnError:")) {
        m_bStopOnError = IEquals(cmd, "StopOnError:") ? TRUE : FALSE;
        _BatchTestComment(line);
    } else if (IEquals(cmd, "Convert:")) {
        m_bConvert = TRUE;
        _BatchTestComment(line);
    } else if (IEquals(cmd, "Recreate:")) {
        // Applies to each file opened from here on; "Recreate:" with nothing after the colon turns
        // it off again.
        m_strRecreate = arg;
        _BatchTestComment(line);
    } else if (IEquals(cmd, "PollWait:")) {
        m_nPollWait = std::atoi(arg.c_str());
        _BatchTestComment(line);
    } else if (IEquals(cmd, "Save:")) {
        _BatchTestSaveFile(PathArg(arg));
        _BatchTestComment(line);
    } else if (IEquals(cmd, "BatchIP:")) {
        std::string ini;
        GetINIFileName(ini);
        // Goes to the ini file, not to a member, so the value outlasts the run.
        WritePrivateProfileString("TCP", "BatchIP", arg.c_str(), ini.c_str());
        _BatchTestComment(line);
    } else {
        // An unknown command is only traced; it does not end the run.
        tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, " == BatchTest - ERROR: unknown command {%s}", cmd.c_str());
    }
}

void BatchTestRunner::_BatchTestExecuteProgram0(int execute) {
    QdDoc* doc = m_host.GetActiveQdDoc();
    if (!doc) return;
    // The document may have become active after the run began, so it is told the running state
    // before its test starts.
    doc->SetBatchTestRunning(m_bRunning);
    doc->BatchTest(execute, m_bIgnoreFaults, m_bStopOnError, m_nPollWait);
}

bool BatchTestRunner::_BeginFileStep(const std::string& title, const std::string& path) {
    if (!m_bRunning) {
        _BatchTestComment(kAborted);
        return false;
    }
    // The empty text writes a blank line, which with the rule sets each file's entries apart. The
    // first entry that fails skips the rest and the file step itself.
    if (!_BatchTestComment("") || !_BatchTestComment(kRule) || !_BatchTestComment(title + path)) return false;
    tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, " == BatchTest - File: %s", path.c_str());
    return true;
}

BOOL BatchTestRunner::_BatchTestOpenFile(const std::string& path) {
    if (!_BeginFileStep("File: ", path)) return FALSE;
    // An empty path opens nothing; the steps below then work on the document that is already
    // active.
    if (!path.empty() && !m_host.OpenDocumentFile(path)) return FALSE;
    QdDoc* doc = m_host.GetActiveQdDoc();
    if (!doc) return TRUE;
    doc->SetBatchTestRunning(m_bRunning);
    if (!m_strRecreate.empty()) doc->BatchTestRecreate(m_strRecreate);
    if (m_bConvert) {
        _BatchTestComment("Converting Application to Caldris Interface revisions");
        doc->OnConvert();
    }
    doc->LoadArrayBatchTestSets(m_sets);
    return TRUE;
}

BOOL BatchTestRunner::_BatchTestSaveFile(const std::string& path) {
    if (!_BeginFileStep("Save to File: ", path)) return FALSE;
    QdDoc* doc = m_host.GetActiveQdDoc();
    // The document takes the new path only after a successful save, so a failed one leaves it
    // under its old name.
    if (doc && doc->OnSaveDocument(path.c_str())) doc->SetPathName(path, FALSE);
    return TRUE;
}
