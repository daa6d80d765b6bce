// The batch-test runner stepped by hand against a host that records what
// the frame and the active document were asked.
#include "AppframeTest.h"
#include "appframe/BatchTestRunner.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <memory>

using namespace aft;

namespace {

// Checks what script lines do to the host, the document, the runner's settings and the log. Run
// writes a script to a temporary file, offers it through FakeHost::AskScript and calls
// OnTimerBatchTest in place of a real timer until the runner stops. FakeHost records the
// application-level calls, while the TestDoc objects it creates report to the shared DocLog, so
// results are read from two lists and from the log file. SetUp empties DocLog because it outlives
// a single test. Tests that must look between ticks call Start and the timer method themselves.
class FakeHost : public BatchTestRunner::Host {
public:
    void CloseAllApplications() override {
        calls.push_back("CloseAll");
        // From here GetActiveQdDoc answers null until an open or an upload creates a new document.
        doc.reset();
    }
    QdDoc* GetActiveQdDoc() override { return doc.get(); }
    BOOL OpenDocumentFile(const std::string& path) override {
        calls.push_back("Open " + path);
        // Any path containing "missing" stands for a file that fails to open; the active document
        // is then left as it was.
        if (path.find("missing") != std::string::npos) return FALSE;
        doc = std::make_unique<TestDoc>();
        return TRUE;
    }
    void RunUploadAll() override {
        calls.push_back("UploadAll");
        doc = std::make_unique<TestDoc>();
    }
    bool AskScript(std::string& path) override {
        path = script;
        // An empty script path plays the user cancelling the dialog.
        return !path.empty();
    }
    std::vector<std::string> calls;
    std::unique_ptr<TestDoc> doc;
    std::string script;
};

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DocLog::Get().calls.clear();
        DocLog::Get().busyTicks = 0;
    }
    // busyTicks is shared as well, so a value left behind would make documents of later tests look
    // busy.
    void TearDown() override { DocLog::Get().busyTicks = 0; }
    // Starts a script and steps it to its end (at most maxTicks steps).
    int Run(const std::string& script, int maxTicks = 200) {
        m_host.script = m_home.File("test.tst");
        WriteFile(m_host.script, script);
        m_runner.OnBatchTest();
        int ticks = 0;
        // The tick limit keeps a runner that never stops from hanging the test; callers can
        // compare the returned count with the steps they expect.
        while (m_runner.IsStepping() && ticks < maxTicks) {
            m_runner.OnTimerBatchTest();
            ++ticks;
        }
        return ticks;
    }
    // Splits the log at each CR LF pair. Text after the last pair is not returned, so a line
    // counts only once its ending has been written.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        const std::string log = ReadFile(BatchTestRunner::LogPath());
        size_t start = 0, end;
        while ((end = log.find("\r\n", start)) != std::string::npos) {
            lines.push_back(log.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    const std::vector<std::string>& DocCalls() const { return DocLog::Get().calls; }

    // The order matters: m_runner is built with a reference to m_host, so the host must be
    // constructed before it and destroyed after it.
    TempHome m_home;
    FakeHost m_host;
    BatchTestRunner m_runner{m_host};
};

TEST_F(RunnerTest, ATextOnlyScriptLogsItsHeaderTheTextAndTheEnd) {
    Run("Text: hello there\n");
    const auto lines = LogLines();
    // Two header lines, the text and the end mark; later tests count on the same frame, so a
    // script's first logged text is at index 2.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Batch File: " + m_host.script);
    // rfind with position 0 is a prefix test; the date itself changes from run to run and is not
    // compared.
    EXPECT_EQ(lines[1].rfind("Date:  ", 0), 0u);
    // The blank after the colon belongs to the text and is logged with it.
    EXPECT_EQ(lines[2], " hello there");
    EXPECT_EQ(lines[3], "== Batch Testing Complete ==");
    EXPECT_FALSE(m_runner.IsBatchTestRunning());
    EXPECT_EQ(m_host.calls.front(), "CloseAll");
}

TEST_F(RunnerTest, CommandsAreMatchedInAnyCaseWithTheArgumentAfterTheColon) {
    struct Case {
        std::string line;
        std::function<bool(const BatchTestRunner&)> check;
    };
    const Case cases[] = {
        {"Comm: Commhub", [](const BatchTestRunner& r) { return r.GetBatchCommMode() == 1; }},
        {"comm: serial", [](const BatchTestRunner& r) { return r.GetBatchCommMode() == 2; }},
        {"COMM: Serial and TCP", [](const BatchTestRunner& r) { return r.GetBatchCommMode() == 3; }},
        {"Comm: nothing known", [](const BatchTestRunner& r) { return r.GetBatchCommMode() == 0; }},
        {"port: 4", [](const BatchTestRunner& r) { return r.GetBatchCOMPort() == 4; }},
        {"POLLWAIT: 250", [](const BatchTestRunner& r) { return r.GetPollWaitMilliSec() == 250; }},
        {"ignorefaults:", [](const BatchTestRunner& r) { return r.GetIgnoreFaults() == TRUE; }},
        {"StopOnError:", [](const BatchTestRunner& r) { return r.GetStopOnError() == TRUE; }},
        {"upload: 5", [](const BatchTestRunner& r) { return r.GetBatchUploadAddress() == 5; }},
        {"  Upload:12", [](const BatchTestRunner& r) { return r.GetBatchUploadAddress() == 12; }},
    };
    for (const Case& c : cases) {
        // A fresh runner for each case, so that no setting carries over from the line before.
        BatchTestRunner runner(m_host);
        m_host.script = m_home.File("case.tst");
        WriteFile(m_host.script, c.line + "\n");
        ASSERT_TRUE(runner.Start(m_host.script));
        // One tick reads one script line, which is all that each case file holds.
        runner.OnTimerBatchTest();
        EXPECT_TRUE(c.check(runner)) << c.line;
    }
}

TEST_F(RunnerTest, SetsRecreateAndConvertReachTheOpenedDocument) {
    Run("Set: 11.23 = 42\nDRIVE: B5\nRecreate: Kor3\nconvert:\nexecute:\nRunOpen: axis.kor3\n");
    // The order differs from the script: Recreate and Convert reach the document before the sets,
    // although the Set line comes first. The sets are collected and handed over in one call, with
    // the DRIVE line among them. The whole list is compared, so an extra or missing document call
    // fails the test.
    const std::vector<std::string> want = {
        "SetBatchTestRunning 1",
        "Recreate  Kor3",
        "Convert",
        "Sets [Set: 11.23 = 42] [DRIVE: B5]",
        "SetBatchTestRunning 1",
        "BatchTest 1 0 0 1000",
        "SetBatchTestRunning 0",
    };
    EXPECT_EQ(DocCalls(), want);
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Converting Application to Caldris Interface revisions"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "File: axis.kor3"), lines.end());
}

// The document gets every value as the script gives it; the log shows a
// guarded parameter's value only as the mask.
TEST_F(RunnerTest, GuardedValuesOfSetLinesAreMaskedInTheLog) {
    // The names probe how a guarded parameter is recognised: in lower case without blanks, with an
    // index at the end or in the middle, and with an extra X, which makes it a different,
    // unguarded name.
    Run("Set: Setup.ModulePrivilegedKey = 23100\n"
        "set:drive.ethernet.ethernethttp.password=hunter2\n"
        "Set: 11.23 = 42\n"
        "Set: Setup.ModulePrivilegedKeyX = 7\n"
        "Set: Setup.ModulePrivilegedKey[0] = 55501\n"
        "Set: Setup[1].ModulePrivilegedKey = 55502\n"
        "RunOpen: axis.kor3\n");
    // The document must receive the lines unchanged, including their case and spacing.
    const std::string sets = "Sets [Set: Setup.ModulePrivilegedKey = 23100] [set:drive.ethernet.ethernethttp.password=hunter2] "
                             "[Set: 11.23 = 42] [Set: Setup.ModulePrivilegedKeyX = 7] [Set: Setup.ModulePrivilegedKey[0] = 55501] "
                             "[Set: Setup[1].ModulePrivilegedKey = 55502]";
    EXPECT_NE(std::find(DocCalls().begin(), DocCalls().end(), sets), DocCalls().end());
    const auto lines = LogLines();
    // A masked line has a blank before the mask even where the script had none after the equals
    // sign, as in the password line.
    for (const char* shown : {"Set: Setup.ModulePrivilegedKey = ********",
                              "set:drive.ethernet.ethernethttp.password= ********", "Set: 11.23 = 42",
                              "Set: Setup.ModulePrivilegedKeyX = 7", "Set: Setup.ModulePrivilegedKey[0] = ********",
                              "Set: Setup[1].ModulePrivilegedKey = ********"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), shown), lines.end()) << shown;
    // Also looks for the raw values anywhere in the log, so that a second, unmasked copy of a line
    // would be noticed. "5550" covers both 55501 and 55502.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("23100"), std::string::npos) << line;
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find("5550"), std::string::npos) << line;
    }
}

// A test run goes on by itself after BatchTest returns: the runner reads
// the next line, and "Run:" closes the project, only once it has ended.
TEST_F(RunnerTest, TheNextLineWaitsForTheDocumentsTestRunToEnd) {
    // Set before Run, since the document is created and asked while the script is being stepped.
    DocLog::Get().busyTicks = 3;
    Run("Run: axis.kor3\nText: after\n");
    const auto& calls = DocCalls();
    const auto test = std::find(calls.begin(), calls.end(), "BatchTest 1 0 0 1000");
    ASSERT_NE(test, calls.end());
    // Asked once by Run: itself, then on each tick until it is no longer busy.
    EXPECT_EQ(std::count(test, calls.end(), "Busy"), 3);
    // The first CloseAll belongs to the start of the batch, the second to the Run: line itself.
    const std::vector<std::string> host = {"CloseAll", "Open axis.kor3", "CloseAll"};
    EXPECT_EQ(m_host.calls, host);
    const auto lines = LogLines();
    // Guards the unsigned size() - 2 below, which would wrap round on a shorter log.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], " after");
}

TEST_F(RunnerTest, AFileThatDoesNotOpenIsNotRunButRunStillClosesAll) {
    Run("Run: missing.kor3\n");
    // No document exists after the failed open, so not even SetBatchTestRunning may be recorded.
    EXPECT_TRUE(DocCalls().empty());
    const std::vector<std::string> want = {"CloseAll", "Open missing.kor3", "CloseAll"};
    EXPECT_EQ(m_host.calls, want);
}

TEST_F(RunnerTest, UploadRefusesAddressZeroAndRunsUploadAllOtherwise) {
    // An explicit zero and an absent number are both refused; only the third line gets as far as
    // the host.
    Run("Upload: 0\nUpload:\nUpload: 3\n");
    EXPECT_EQ(std::count(m_host.calls.begin(), m_host.calls.end(), "UploadAll"), 1);
    EXPECT_EQ(m_runner.GetBatchUploadAddress(), 3);
    // The document asked here is the one that FakeHost::RunUploadAll created.
    EXPECT_NE(std::find(DocCalls().begin(), DocCalls().end(), "IsConnected"), DocCalls().end());
}

TEST_F(RunnerTest, LongLinesAreCutAndTheirRestSkipped) {
    // "Text:" and 145 letters make 150 characters. The log keeps 94 letters, so 99 characters of
    // the line were used and the other 51 dropped. Read as a line of their own, those would have
    // no colon and would end the run before "next".
    Run("Text:" + std::string(145, 'a') + "\nText: next\n");
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], std::string(94, 'a'));
    EXPECT_EQ(lines[3], " next");
}

TEST_F(RunnerTest, CarriageReturnsEndALinesText) {
    Run("Text: dos line\r\nText: two\r\n");
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 5u);
    // LogLines cuts only at the final CR LF, so a carriage return kept from the script would show
    // up at the end of this text.
    EXPECT_EQ(lines[2], " dos line");
    EXPECT_EQ(lines[3], " two");
}

TEST_F(RunnerTest, TheLineAfterCloseIsReadSixTicksLater) {
    m_host.script = m_home.File("close.tst");
    WriteFile(m_host.script, "Close:\nText: after\n");
    ASSERT_TRUE(m_runner.Start(m_host.script));
    m_runner.OnTimerBatchTest();  // Close:
    // Ticks one to five after Close: leave the log at three lines; the sixth reads the next line
    // and adds the fourth.
    for (int i = 0; i < 5; ++i) {
        m_runner.OnTimerBatchTest();
        EXPECT_EQ(LogLines().size(), 3u) << i;
    }
    m_runner.OnTimerBatchTest();
    ASSERT_EQ(LogLines().size(), 4u);
    EXPECT_EQ(LogLines()[3], " after");
}

TEST_F(RunnerTest, AbortStopsSteppingAndClosesTheScript) {
    m_host.script = m_home.File("abort.tst");
    WriteFile(m_host.script, "Text: one\nDownload:\nText: two\n");
    ASSERT_TRUE(m_runner.Start(m_host.script));
    // No line of this script opens a document, so one is supplied by hand; a Download: line that
    // was still carried out would then have a document to reach.
    m_host.doc = std::make_unique<TestDoc>();
    m_runner.OnTimerBatchTest();
    m_runner.OnAbortBatchTest();
    EXPECT_FALSE(m_runner.IsBatchTestRunning());
    EXPECT_FALSE(m_runner.IsStepping());
    EXPECT_TRUE(m_runner.CanStart());
    m_runner.OnTimerBatchTest();  // nothing is read any more
    EXPECT_EQ(std::count(DocCalls().begin(), DocCalls().end(), "Download"), 0);
    const auto lines = LogLines();
    // Two header lines, " one" and the abort mark: an aborted run gets no completion line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "== Batch Test Aborted ==");
}

TEST_F(RunnerTest, ALineWithoutAColonEndsTheRun) {
    plat::ScopedMessageBoxAnswer answers;
    const int ticks = Run("Text: one\nno colon here\nText: never\n");
    // The first tick logs the text, the second meets the bad line and stops, so the third line is
    // never read.
    EXPECT_EQ(ticks, 2);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text, "[Batch Test] Missing control name: no colon here");
    EXPECT_FALSE(m_runner.IsBatchTestRunning());
    const auto lines = LogLines();
    // The error is told in the message box only; the log gets neither it nor a completion line.
    EXPECT_EQ(lines.back(), " one");
}

TEST_F(RunnerTest, UnknownCommandsAreSkipped) {
    Run("Frobnicate: 1\nText: still here\n");
    const auto lines = LogLines();
    // Header, date, text and end mark: the unknown command leaves no trace in the log.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], " still here");
}

TEST_F(RunnerTest, BatchIpGoesToTheIniFile) {
    Run("BatchIP: 10.0.0.5,10.0.0.6\n");
    // The comma-separated list is stored whole, as one value.
    EXPECT_EQ(plat::ProfileString("TCP", "BatchIP", "", m_home.Ini()), "10.0.0.5,10.0.0.6");
}

TEST_F(RunnerTest, AScriptThatCannotBeOpenedSaysSoAndDoesNotRun) {
    plat::ScopedMessageBoxAnswer answers;
    EXPECT_FALSE(m_runner.Start(m_home.File("nope.tst")));
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text, "Unable to open Batch test file: " + m_home.File("nope.tst"));
    EXPECT_FALSE(m_runner.IsBatchTestRunning());
    EXPECT_FALSE(m_runner.IsStepping());
}

TEST_F(RunnerTest, ALogThatCannotBeWrittenStopsTheRun) {
    plat::ScopedMessageBoxAnswer answers;
    // The script itself is readable, so the failure can only come from the log.
    std::filesystem::create_directories(BatchTestRunner::LogPath());  // a folder in the log's place
    m_host.script = m_home.File("x.tst");
    WriteFile(m_host.script, "Text: a\n");
    EXPECT_FALSE(m_runner.Start(m_host.script));
    ASSERT_FALSE(answers.Shown().empty());
    EXPECT_EQ(answers.Shown()[0].text, "Unable to open BatchTest.log");
    EXPECT_FALSE(m_runner.IsBatchTestRunning());
}

TEST_F(RunnerTest, CancellingTheScriptDialogStartsNothing) {
    m_host.script.clear();
    m_runner.OnBatchTest();
    EXPECT_FALSE(m_runner.IsBatchTestRunning());
    // The log must not be created before a script has been chosen.
    EXPECT_FALSE(std::filesystem::exists(BatchTestRunner::LogPath()));
}

}  // namespace
