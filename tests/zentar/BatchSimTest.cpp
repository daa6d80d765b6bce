// The document's batch-test commands and its test run, end to end: the
// batch runner steps a script on a Qt timer, the document downloads to the
// simulated device over Modbus TCP or a pseudo-terminal and follows the
// device's test program (a scripted Var.0) with its own timer while the
// stream thread carries the traffic.
#include "DocSimFixture.h"
#include "appframe/BatchTestRunner.h"
#include "platform/folders.h"
#include "zentar/BatchTestAddress.h"
#include "zentar/BatchTestLog.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <sstream>

namespace {

// Device addresses the test program and the run use.
const std::vector<unsigned> kStartUp{0x5006, 0x2590}, kFaulted{0x5019, 0x2591}, kEnabled{0x5006, 0x20A8},
    kInitiate{0x500A, 0x8400, 0x200A}, kAnytime{0x500A, 0x8400, 0x2212}, kVar0{0x5032, 0xD000, 0x219B},
    kForceEnable{0x5020, 0x8C01, 0x20A9}, kForce{0x5020, 0x8C01, 0x20AA};

std::string Json(const std::vector<unsigned>& path) {
    std::string s = "[";
    for (unsigned id : path) s += (s.size() > 1 ? "," : "") + std::to_string(id);
    return s + "]";
}

std::string Hex(const std::vector<unsigned>& path) {
    std::string s;
    char b[8];
    for (unsigned id : path) {
        std::snprintf(b, sizeof b, "%04x", id);
        s += (s.empty() ? "" : ".") + std::string(b);
    }
    return s;
}

// The runner's host: the one project of the test is the active document.
class Host : public BatchTestRunner::Host {
public:
    explicit Host(QdDoc* d) : doc(d) {}
    void CloseAllApplications() override { ++closes; }
    QdDoc* GetActiveQdDoc() override { return doc; }
    BOOL OpenDocumentFile(const std::string&) override { return TRUE; }
    void RunUploadAll() override {}
    bool AskScript(std::string& path) override {
        path = script;
        return true;
    }
    QdDoc* doc;
    std::string script;
    int closes = 0;
};

struct Write {
    std::string path, value;
    int ms;
};

class BatchSim : public DocSimTest {
public:
    void SetUp() override {
        DocSimTest::SetUp();
        std::remove(BatchTestRunner::LogPath().c_str());
    }
    void TearDown() override {
        EndScript();
        std::remove(BatchTestRunner::LogPath().c_str());
        DocSimTest::TearDown();
    }
    // The runner and its timer go before the document they step.
    void EndScript() {
        tick.reset();
        runner.reset();
        host.reset();
    }

    // A project whose device runs a test program: started, enabled, no
    // fault, Var.0 and drive input 1 present in project and device.
    SimFamilyDoc& TestDoc() {
        SimFamilyDoc& doc = NewDoc();
        RegistryIdType vars[MAX_REGISTRY_DEPTH] = {0x5032, 0, 0, 0, 0};
        RegistryIdType inputs[MAX_REGISTRY_DEPTH] = {0x5020, 0, 0, 0, 0};
        EXPECT_EQ(doc.GetRegistry()->CreateSpecificInstance(vars, 0xD0FF, 0), S_OK);
        EXPECT_EQ(doc.GetRegistry()->CreateSpecificInstance(inputs, 0x8CFF, 1), S_OK);
        for (const auto& [path, value] : std::vector<std::pair<std::vector<unsigned>, int>>{
                 {kStartUp, 1}, {kFaulted, 0}, {kEnabled, 1}, {kInitiate, 0}, {kAnytime, 0}, {kVar0, 0},
                 {kForceEnable, 0}, {kForce, 0}, {{0x5022, 0x2145}, Rev(doc)}, {{0x5022, 0x2141}, 205}})
            Device(doc, path, value);
        doc.SetBatchTestTiming({400, 10, 5, 150, 50, 50});
        return doc;
    }
    // The device holds value at the project's size of the item.
    // A program's start command is the device's own (32 bits).
    void Device(ZentarBaseDoc& doc, const std::vector<unsigned>& path, long long value) {
        RegistryIdType at[MAX_REGISTRY_DEPTH + 1] = {};
        std::copy(path.begin(), path.end(), at);
        TqlVariant v;
        if (path != kInitiate) {
            ASSERT_EQ(doc.GetRegistry()->GetAttribute(at, ATTR_cvxValue, v), S_OK) << Hex(path);
        }
        const size_t size = path == kInitiate ? 4 : static_cast<size_t>(v.GetSize());
        std::string hex;
        for (size_t i = 0; i < size; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", static_cast<unsigned>((value >> (8 * (size - 1 - i))) & 0xFF));
            hex += b;
        }
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","keep":true,"path":)" + Json(path) + R"(,"value":")" + hex + "\"}"));
    }
    // The device's test program: Var.0 takes the values in turn, from the
    // program's start, one further on each release pulse of input 1.
    void Program(const std::vector<int>& values) {
        std::string list;
        for (int v : values) list += (list.empty() ? "" : ",") + std::to_string(v);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_script","trigger":)" + Json(kInitiate) + R"(,"target":)" + Json(kVar0) +
                            R"(,"values":[)" + list + R"(],"advance":)" + Json(kForce) + "}"));
    }
    std::vector<Write> Writes() {
        const std::string answer = sim.Command(R"({"cmd":"regdev_writes"})");
        std::vector<Write> out;
        for (size_t p = answer.find("[\""); p != std::string::npos; p = answer.find("[\"", p + 1)) {
            Write w;
            const size_t a = p + 2, b = answer.find('"', a);
            w.path = answer.substr(a, b - a);
            const size_t c = answer.find('"', b + 1) + 1, d = answer.find('"', c);
            w.value = answer.substr(c, d - c);
            w.ms = std::atoi(answer.c_str() + answer.find(',', d) + 1);
            out.push_back(w);
        }
        return out;
    }
    static std::vector<Write> Of(const std::vector<Write>& all, const std::vector<std::vector<unsigned>>& paths) {
        std::vector<Write> out;
        for (const Write& w : all)
            for (const auto& p : paths)
                if (w.path == Hex(p)) out.push_back(w);
        return out;
    }
    static std::string Levels(const std::vector<Write>& writes) {
        std::string s;
        for (const Write& w : writes)
            s += (s.empty() ? "" : " ") + std::string(w.path == Hex(kForce) ? "F=" : "E=") +
                 std::to_string(std::stoul(w.value, nullptr, 16));
        return s;
    }

    // Starts a script with the runner stepped by a 100 ms timer, as the
    // main frame steps it.
    void StartScript(SimFamilyDoc& doc, const std::string& script) {
        host = std::make_unique<Host>(&doc);
        host->script = DocSimHome().dir + "/run.tst";
        std::ofstream(host->script) << script;
        runner = std::make_unique<BatchTestRunner>(*host);
        runner->OnBatchTest();
        tick = std::make_unique<QTimer>();
        QObject::connect(tick.get(), &QTimer::timeout, [this] {
            if (runner->IsStepping()) runner->OnTimerBatchTest();
        });
        tick->start(100);
    }
    // The same, until the runner has stepped through it (or limitMs passed).
    bool RunScript(SimFamilyDoc& doc, const std::string& script, int limitMs = 60000) {
        StartScript(doc, script);
        return Until([&] { return !runner->IsStepping(); }, limitMs);
    }
    // Lets the event loop run (the document's and the runner's timers)
    // until done holds.
    static bool Until(const std::function<bool()>& done, int limitMs = 60000) { return ProcessUntil(done, limitMs); }
    static std::vector<std::string> LogLines() {
        std::ifstream in(BatchTestRunner::LogPath(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string log = ss.str();
        std::vector<std::string> lines;
        size_t start = 0, end;
        while ((end = log.find("\r\n", start)) != std::string::npos) {
            lines.push_back(log.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    static int Find(const std::vector<std::string>& lines, const std::string& part, int from = 0) {
        for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    static std::string All(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
    // An empty log, as the runner leaves it at the start of a script.
    static void FreshLog() { ::close(plat::OpenPrivateLog(BatchTestRunner::LogPath(), false)); }

    std::unique_ptr<Host> host;
    std::unique_ptr<BatchTestRunner> runner;
    std::unique_ptr<QTimer> tick;
};

// Suites of their own, so that each runs in a process of its own alongside the others.
class BatchRunSim : public BatchSim {};
class BatchOutcomeSim : public BatchSim {};
class BatchForceSim : public BatchSim {};
class BatchCommandSim : public BatchSim {};

// The script downloads, runs the program through a breakpoint that the run
// releases with a pulse on input 1, and reads the next line only after the
// test has ended.
TEST_P(BatchRunSim, AProgramRunsThroughABreakpointReleasedByAPulseAndPasses) {
    SimFamilyDoc& doc = TestDoc();
    Program({3, -1});
    ASSERT_TRUE(RunScript(doc, "ContinueOnError:\nPollWait: 50\nRunOpen:\nText: after the test\n")) << AllBoxes();
    const auto lines = LogLines();
    const int start = Find(lines, "          Start: "), brk = Find(lines, " - Break-  Test reports 3 a breakpoint code."),
              passed = Find(lines, " - Passed-"), end = Find(lines, "          End: "), after = Find(lines, "after the test");
    EXPECT_GE(Find(lines, " Configuration File Interface Rev: "), 0) << All(lines);
    EXPECT_GE(Find(lines, " App's Drive: "), 0) << All(lines);
    EXPECT_GE(Find(lines, " Module Interface Rev: " + std::to_string(Rev(doc))), 0) << All(lines);
    EXPECT_GE(Find(lines, " Module Firmware Rev: "), 0) << All(lines);
    EXPECT_GE(Find(lines, std::string(62, '-')), 0) << All(lines);
    EXPECT_TRUE(start > 0 && brk > start && passed > brk && end > passed && after > end) << All(lines);
    EXPECT_EQ(Find(lines, "ERROR"), -1) << All(lines);
    EXPECT_EQ(doc.GetBatchTestResult(), 1);
    EXPECT_EQ(boxes.size(), 0u) << AllBoxes();

    // The pulse: enabled, forced low, high, low, enable given back; each
    // level held for the pulse time.
    const auto pulse = Of(Writes(), {kForceEnable, kForce});
    EXPECT_EQ(Levels(pulse), "E=1 F=0 F=1 F=0 E=0");
    for (size_t i = 2; i < pulse.size(); ++i) EXPECT_GE(pulse[i].ms - pulse[i - 1].ms, 140) << i;
}

// With StopOnError a breakpoint waits for someone to clear it at the
// drive; nothing is forced. The runner's abort ends a run that waits.
TEST_P(BatchRunSim, StopOnErrorWaitsForTheBreakpointAndAnAbortEndsTheRun) {
    {
        SimFamilyDoc& doc = TestDoc();
        Program({2});
        Writes();
        StartScript(doc, "StopOnError:\nPollWait: 20\nRunOpen:\n");
        ASSERT_TRUE(Until([&] { return Find(LogLines(), "Waiting For Cleared BreakPoint") >= 0; })) << All(LogLines());
        EXPECT_TRUE(doc.IsBatchTestBusy());
        Device(doc, kVar0, -1);  // cleared at the drive; the program passes
        ASSERT_TRUE(Until([&] { return !runner->IsStepping(); }));
        const auto lines = LogLines();
        const int brk = Find(lines, " - Break-  Test reports 2 a breakpoint code."), passed = Find(lines, " - Passed-");
        EXPECT_TRUE(brk > 0 && passed > brk) << All(lines);
        EXPECT_TRUE(Of(Writes(), {kForceEnable, kForce}).empty());
        EXPECT_EQ(doc.GetBatchTestResult(), 1);
    }
    EndScript();
    docs.clear();
    {
        SimFamilyDoc& doc = TestDoc();
        Program({0});  // runs for ever
        StartScript(doc, "PollWait: 20\nRunOpen:\nText: not reached\n");
        ASSERT_TRUE(Until([&] { return Find(LogLines(), "Start:") >= 0; })) << All(LogLines());
        runner->OnAbortBatchTest();
        ASSERT_TRUE(Until([&] { return !doc.IsBatchTestBusy(); }));
        const auto lines = LogLines();
        EXPECT_GE(Find(lines, "End:", Find(lines, "Start:")), 0) << All(lines);
        EXPECT_EQ(Find(lines, "not reached"), -1) << All(lines);
        EXPECT_EQ(doc.GetBatchTestResult(), 0);
    }
}

// How the program's result and the device's state end a run.
TEST_P(BatchOutcomeSim, TheRunEndsAsTheProgramAndTheDriveSay) {
    struct Case {
        const char* name;
        std::vector<int> program;
        std::function<void(BatchSim&, SimFamilyDoc&)> device;
        const char* script;
        std::vector<const char*> lines;  // in this order
        int result;
        bool started;  // the program was started
    };
    const std::vector<Case> cases = {
        {"passed", {-1}, nullptr, "RunOpen:\n", {"Start:", " - Passed-", "End:"}, 1, true},
        {"failed", {-5}, nullptr, "RunOpen:\n", {"Start:", " - Failed-  Test reports -5 the failure code.", "End:"}, 1, true},
        {"disabled drive",
         {-1},
         [](BatchSim& t, SimFamilyDoc& d) { t.Device(d, kEnabled, 0); },
         "RunOpen:\n",
         {"[ZentarBaseDoc::BatchTest] FYI: Drive is not enabled (& RunAnytimeEnable not set).", "End:"},
         0,
         false},
        {"disabled drive that may run anytime",
         {-1},
         [](BatchSim& t, SimFamilyDoc& d) {
             t.Device(d, kEnabled, 0);
             t.Device(d, kAnytime, 1);
         },
         "RunOpen:\n",
         {"Start:", " - Passed-", "End:"},
         1,
         true},
        {"no start-up",
         {-1},
         [](BatchSim& t, SimFamilyDoc& d) { t.Device(d, kStartUp, 0); },
         "RunOpen:\n",
         {"[ZentarBaseDoc::BatchTest] - ERROR- Timeout(5 sec) waiting for axis.StartUp to be set.", "Start:", " - Passed-",
          "End:"},
         1,
         true},
        {"time-out", {0}, nullptr, "Timeout: 300\nRunOpen:\n",
         {"Start:", "[ZentarBaseDoc::BatchTest] - ERROR- Timeout waiting for Var.0 < 0.", "End:"}, 0, true},
        {"fault ignored",
         {-1},
         [](BatchSim& t, SimFamilyDoc& d) { t.Device(d, kFaulted, 1); },
         "IgnoreFaults:\nRunOpen:\n",
         {" - FAULT- Fault.Faulted set.", "Start:", " - Passed-", "End:"},
         1,
         true},
        {"fault stops", {-1}, [](BatchSim& t, SimFamilyDoc& d) { t.Device(d, kFaulted, 1); }, "CheckFaults:\nRunOpen:\n",
         {" - FAULT- Fault.Faulted set.", "End:"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndScript();
        docs.clear();
        SimFamilyDoc& doc = TestDoc();
        Program(c.program);
        if (c.device) c.device(*this, doc);
        Writes();
        ASSERT_TRUE(RunScript(doc, std::string("PollWait: 20\n") + c.script)) << AllBoxes();
        const auto lines = LogLines();
        int at = 0;
        for (const char* l : c.lines) {
            at = Find(lines, l, at);
            EXPECT_GE(at, 0) << l << "\n" << All(lines);
            if (at < 0) break;
        }
        EXPECT_EQ(doc.GetBatchTestResult(), c.result) << All(lines);
        EXPECT_EQ(Of(Writes(), {kInitiate}).size(), c.started ? 1u : 0u);
        // A fault that stays is logged once.
        EXPECT_LE(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l == " - FAULT- Fault.Faulted set."; }),
                  1)
            << All(lines);
        EXPECT_FALSE(doc.IsBatchTestBusy());
        boxes.clear();
    }
}

// However the release ends, input 1 is not left forced.
TEST_P(BatchForceSim, ABreakpointNeverLeavesTheInputForced) {
    // The device refuses to force the input: the run ends and gives the
    // force enable back.
    {
        SimFamilyDoc& doc = TestDoc();
        Program({4, -1});
        Writes();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":)" + Json(kForce) + R"(,"code":29185,"count":1})"));
        ASSERT_TRUE(RunScript(doc, "PollWait: 20\nRunOpen:\n")) << AllBoxes();
        EXPECT_EQ(Levels(Of(Writes(), {kForceEnable, kForce})), "E=1 E=0");
        const auto lines = LogLines();
        EXPECT_GE(Find(lines, " - ERROR- failed to set DriveInput.1.ForceBit."), 0) << All(lines);
        EXPECT_GE(Find(lines, "End:"), 0) << All(lines);
        EXPECT_EQ(doc.GetBatchTestResult(), 0);
        EXPECT_FALSE(doc.IsBatchTestBusy());
        boxes.clear();
    }
    // The document goes while the input is forced.
    EndScript();
    docs.clear();
    {
        SimFamilyDoc& doc = TestDoc();
        doc.SetBatchTestTiming({400, 10, 5, 5000, 50, 50});
        Program({4, -1});
        Writes();
        FreshLog();
        doc.SetBatchTestRunning(TRUE);
        ASSERT_TRUE(doc.BatchTest(1, FALSE, FALSE, 20));
        std::vector<Write> seen;
        ASSERT_TRUE(Until(
            [&] {
                for (const Write& w : Of(Writes(), {kForceEnable, kForce})) seen.push_back(w);
                return Levels(seen).find("F=1") != std::string::npos;
            }))
            << Levels(seen);
        docs.clear();  // closes the document mid-pulse
        for (const Write& w : Of(Writes(), {kForceEnable, kForce})) seen.push_back(w);
        EXPECT_EQ(Levels(seen), "E=1 F=0 F=1 F=0 E=0");
    }
}

// A fault is logged with its text once while it lasts, and again after a
// check that found none; whether it stops the test is the caller's choice.
TEST_P(BatchCommandSim, TheSameFaultIsLoggedOnceUntilItClears) {
    SimFamilyDoc& doc = TestDoc();
    doc.SetBatchTestRunning(TRUE);
    doc.BatchTestDownLoad();  // the runner's log is not there yet: nothing is done
    EXPECT_FALSE(doc.IsConnected());
    EXPECT_TRUE(Shown("Unable to open BatchTest.log")) << AllBoxes();
    boxes.clear();
    FreshLog();
    doc.BatchTestDownLoad();
    ASSERT_TRUE(doc.IsConnected()) << AllBoxes();
    TqlVariant reference("Over temperature\r\nsee the manual  \r\n");
    ASSERT_EQ(doc.GetRegistry()->SetAttribute("Fault.cvxReference", ATTR_cvxValue, reference), S_OK);
    BatchTestLog log;
    ASSERT_TRUE(log.Open());
    Device(doc, kFaulted, 1);
    EXPECT_EQ(doc.CheckFaults(log, 1), 1);  // ignored: go on
    EXPECT_EQ(doc.CheckFaults(log, 0), 0);  // checked: stop
    Device(doc, kFaulted, 0);
    EXPECT_EQ(doc.CheckFaults(log, 0), 1);
    Device(doc, kFaulted, 1);
    EXPECT_EQ(doc.CheckFaults(log, 1), 1);
    log.Close();
    const auto lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " - FAULT- Fault.Faulted set."), 2) << All(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "   FAULT: Over temperaturesee the manual"), 2) << All(lines);
    EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
    // A flag that cannot be read stops the test and says so.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":)" + Json(kFaulted) + R"(,"code":29185,"count":1})"));
    BatchTestLog again;
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(doc.CheckFaults(again, 1), 0);
    again.Close();
    EXPECT_TRUE(Shown("Internal Error: failed ReadDirect of Fault.Faulted.")) << AllBoxes();
    EXPECT_GE(Find(LogLines(), "[ZentarBaseDoc::CheckFaults] - ERROR- failed to read Fault.Faulted."), 0) << All(LogLines());
}

// The parameter lines: in order, any letter case, ended by the first that
// fails or that names no such command.
TEST_P(BatchCommandSim, ParameterLinesStopAtTheFirstFailureAndRefuseUnknownCommands) {
    SimFamilyDoc& doc = TestDoc();
    struct Case {
        const char* name;
        CStringArray lines;
        int timeout;  // what "Timeout:" left
        bool logged;  // an error line in the log
    };
    const std::vector<Case> cases = {
        {"any case", {"timeout: 1234"}, 1234, false},
        {"rejected Set", {"Set: NoSuchObject.Thing = 1", "Timeout: 1234"}, 3600000, true},
        {"unknown command", {"Tmeout: 99", "Timeout: 1234"}, 3600000, true},
        {"bad number", {"Timeout: soon", "Timeout: 1234"}, 3600000, true},
        {"unknown motor", {"Motor: NoSuchMotor", "Timeout: 1234"}, 3600000, true},
        {"unknown drive", {"Drive: NoSuchDrive", "Timeout: 1234"}, 3600000, true},
        {"line without a command", {"nothing here", "Timeout: 1234"}, 3600000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshLog();
        doc.SetBatchTestTimeout(3600000);
        CStringArray lines = c.lines;
        doc.LoadArrayBatchTestSets(lines);
        EXPECT_EQ(doc.GetBatchTestTimeout(), c.timeout);
        const auto log = LogLines();
        EXPECT_EQ(Find(log, " - ERROR- ") >= 0, c.logged) << All(log);
    }
}

// "Drive:" writes the number of the named selection of a list to the drive
// type; a name the list does not hold changes nothing.
TEST_P(BatchCommandSim, ADriveSelectionIsWrittenByItsNumber) {
    SimFamilyDoc& doc = TestDoc();
    RegistryIdType driveType[] = {0x5006, 0x20F0, 0};
    const auto value = [&] {
        TqlVariant v;
        doc.GetRegistry()->GetAttribute(driveType, ATTR_cvxValue, v);
        return static_cast<int>(v);
    };
    TqlVariant zero(0);
    doc.GetRegistry()->SetAttribute(driveType, ATTR_cvxValue, zero);
    EXPECT_TRUE(doc._SetBatchTestByRegAddr("Yes", driveType, 0x510B));
    EXPECT_EQ(value(), 1);
    EXPECT_FALSE(doc._SetBatchTestByRegAddr("NoSuchDrive", driveType, 0x510B));
    EXPECT_FALSE(doc._SetBatchTestByRegAddr("Yes", driveType, 0));  // a list this registry lacks
    EXPECT_EQ(value(), 1);
}

TEST_P(BatchCommandSim, RecreateRefusesANameItDoesNotKnow) {
    SimFamilyDoc& doc = TestDoc();
    FreshLog();
    doc.BatchTestRecreate("REG_KOR9");
    RegTypeEnum type = REG_INVALID;
    doc.GetRegistry()->GetCurrentRegistryType(type);
    EXPECT_EQ(type, REG_KOR3);
    EXPECT_GE(Find(LogLines(), "unknown registry type [REG_KOR9]"), 0) << All(LogLines());
    doc.BatchTestRecreate(" reg_kor4 ");
    doc.GetRegistry()->GetCurrentRegistryType(type);
    EXPECT_EQ(type, REG_KOR4);
}

// "Get:" adds its answer to the log; what the run logged before stays.
TEST_P(BatchCommandSim, GetAppendsTheValueReadFromTheDevice) {
    SimFamilyDoc& doc = TestDoc();
    Device(doc, kVar0, 1234);
    FreshLog();
    {
        BatchTestLog log;
        ASSERT_TRUE(log.Open());
        log.Line("earlier entry");
    }
    doc.GetBatchTestParameter("Get: Var.0.Value");  // offline
    doc.SetBatchTestRunning(TRUE);
    doc.BatchTestDownLoad();
    ASSERT_TRUE(doc.IsConnected()) << AllBoxes();
    doc.GetBatchTestParameter("Get: Var.0.Value");
    doc.GetBatchTestParameter("Get: NoSuch.Variable");
    const auto lines = LogLines();
    ASSERT_GE(lines.size(), 4u) << All(lines);
    EXPECT_EQ(lines[0], "earlier entry");
    EXPECT_EQ(lines[1], " - ERROR- Not Connected");
    EXPECT_GE(Find(lines, "Get: Var.0.Value == 1234"), 2) << All(lines);
    EXPECT_EQ(lines.back(), "Get: NoSuch.Variable == Error");
    // A secret's value never reaches the log or the trace.
    Device(doc, {0x50A9, 0x2383}, 23100);
    doc.GetBatchTestParameter("Get: Setup.ModulePrivilegedKey");
    EXPECT_EQ(LogLines().back(), "Get: Setup.ModulePrivilegedKey == ********");
    // Without the runner's log the document writes nowhere and says so.
    std::remove(BatchTestRunner::LogPath().c_str());
    doc.GetBatchTestParameter("Get: Var.0.Value");
    EXPECT_TRUE(Shown("Unable to open BatchTest.log")) << AllBoxes();
    EXPECT_FALSE(std::ifstream(BatchTestRunner::LogPath()).good());
}

INSTANTIATE_TEST_SUITE_P(Link, BatchRunSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
INSTANTIATE_TEST_SUITE_P(Link, BatchOutcomeSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
INSTANTIATE_TEST_SUITE_P(Link, BatchForceSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
INSTANTIATE_TEST_SUITE_P(Link, BatchCommandSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);

}  // namespace
