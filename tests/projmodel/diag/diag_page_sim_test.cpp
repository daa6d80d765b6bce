// The fault log page end to end: a module-family project online to the
// simulated device, which keeps a fault history. The faults node is reached
// from the project tree; its page lists the device's fault log and counts,
// writes the fault report (read back), clears the log with a pulse on a
// timer, and turns its device buttons off when the project goes offline.
// The page is kept as a PNG.
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/diag/ActiveLogDlg.h"
#include "projmodel/diag/AutoTuneDlg.h"
#include "projmodel/diag/LogReport.h"
#include "projmodel/diag/UApp3Diag.h"
#include "projmodel/diag/vmFaults.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/sim/SimDevice.h"
#include "zentar/cKor3Stream.h"

#include <QDir>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace uapptest;

class FaultPageSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        ASSERT_NE(pv.module, nullptr);
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), 300);
        ini.Set("Commhub", "DirectReadTimeout", "3000");
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        // Newest first: entry 1 is not valid and gets no row.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_history","faults":[[3,1,17,1230,1],[5,0,16,1100,0],[8,2,15,900,1]],)"
                            R"("counts":{"3":2,"5":1,"8":4},"drive_faults":[[2,14,800]]})"));
        level = TqlWinRegistry().GetUserLevel("ProgLevel");
        TqlWinRegistry().SetUserLevel("ProgLevel", USER_LEVEL_SYSTEM);
        conn.reg = MakeRegistry(REG_KOR3, 28);
        conn.Open(Link::Tcp, 1, true);
        ASSERT_FALSE(HasFatalFailure());
        ir = conn.reg->GetRegistryInterface();
        // The project knows the device's log entries and fault codes, as
        // after an upload.
        struct Instances {
            RegistryIdType collection, placeholder;
            std::vector<short> numbers;
        } known[] = {{0x5014, 0xA4FF, {0, 1, 2}}, {0x5091, 0x96FF, {0}}, {0x5019, 0x9CFF, {3, 5, 8}}};
        for (const Instances& k : known)
            for (short n : k.numbers) {
                RegistryIdType collection[5] = {k.collection, 0, 0, 0, 0};
                ASSERT_TRUE(SUCCEEDED(ir->CreateSpecificInstance(collection, k.placeholder, n))) << k.collection << " " << n;
            }
        uapp.SetModuleName("Axis 1");
        ASSERT_EQ(uapp.Initialize(ir, &pv.tree, &pv.view, pv.module.get()), 1);
    }
    void TearDown() override {
        diag::SetReportPathAnswerer({});
        uapp.ShutDown();
        conn.Close();
        TqlWinRegistry().SetUserLevel("ProgLevel", level);
    }
    bool Until(const std::function<bool()>& done, int ms = 15000) { return vkt::PumpUntil(done, ms); }
    std::string Writes() { return sim.Command(R"({"cmd":"regdev_writes"})"); }
    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    BOOL Enabled(vmFaults* page, UINT id) {
        BOOL on = FALSE;
        if (IViewkit* c = page->GetControl(id)) c->IsWindowEnabled(&on);
        return on;
    }

    ProjectView pv;
    dltest::IniEnv ini;
    SimDevice sim;
    SimConnection<cKor3Stream> conn;
    IRegistry* ir = nullptr;
    TestContainer uapp;
    EnumUserLevel level = USER_LEVEL_NONE;
};

TEST_F(FaultPageSim, LogsReportClearAndOffline) {
    UAppNodeBase* root = uapp.GetUappRoot();
    ASSERT_NE(root, nullptr);
    auto* node = dynamic_cast<UApp3Faults*>(root->FindNode(UAppNodeBase::idFaults));
    ASSERT_NE(node, nullptr) << "the faults node is in the project tree";
    auto* page = dynamic_cast<vmFaults*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);

    uapp.ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();  // the document's release of polling
    pv.Click(node);
    ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == node && page->IsDialogLoaded(); }));
    EXPECT_EQ(pv.view.GetDialogId(), vmFaults::kDialog);
    ASSERT_TRUE(Until([&] { return page->RowCount(0) == 2 && page->RowCount(1) == 3; }))
        << page->RowCount(0) << " " << page->RowCount(1);
    // Entry 1 is not valid: no row, and entry 2 keeps its number.
    EXPECT_EQ(page->RowText(0, 0, 0), "0");
    EXPECT_EQ(page->RowText(0, 1, 0), "2");
    // The rows are read again once the device's values arrive: fault 3 opens its help topic.
    EXPECT_TRUE(Until([&] { return page->RowHelp(0, 0, 0) == 0x53902; })) << page->RowHelp(0, 0, 0);
    EXPECT_EQ(page->RowText(1, 1, 0), "5");
    EXPECT_EQ(page->RowHelp(1, 1, 0), 0x53904);
    EXPECT_TRUE(page->IsTimerRunning());
    EXPECT_TRUE(Enabled(page, vmFaults::kClearLog));
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(pv.frame.grab().save(QString("%1/diag_fault_page.png").arg(dir)));
    }

    // The report, read afresh from the device.
    const std::string path = testing::TempDir() + "diag_fault_report.csv";
    std::remove(path.c_str());
    diag::SetReportPathAnswerer([path] { return path; });
    TqlVariant press(1L);
    EXPECT_EQ(page->SetAttribute(vmFaults::kReportButton, ATTR_cvxValue, press), 1);
    const std::string report = Read(path);
    EXPECT_NE(report.find("Fault Report for Coldmere Drive\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\n,0,"), std::string::npos) << report;
    EXPECT_EQ(report.find("\r\n,1,"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\n,2,"), std::string::npos) << report;
    std::remove(path.c_str());

    // Clear the log: 1, and 0 two seconds later from a timer, then the list is read again.
    Writes();
    EXPECT_EQ(page->SetAttribute(vmFaults::kClearLog, ATTR_cvxValue, press), 1);
    EXPECT_FALSE(Enabled(page, vmFaults::kClearLog)) << "the button waits for the pulse's end";
    ASSERT_TRUE(Until([&] { return Enabled(page, vmFaults::kClearLog) == TRUE; }, 6000));
    const std::string writes = Writes();
    EXPECT_NE(writes.find("\"5014.22f2\", \"00000001\""), std::string::npos) << writes;
    EXPECT_NE(writes.find("\"5014.22f2\", \"00000000\""), std::string::npos) << writes;
    // The device's log is empty now.
    EXPECT_NE(sim.Command(R"({"cmd":"regdev_get","path":[20500,41984,8336]})").find("null"), std::string::npos);

    // Offline: the device's buttons go off.
    uapp.ChangeOnlineStatus(0);
    ASSERT_TRUE(Until([&] { return !Enabled(page, vmFaults::kClearLog) && !Enabled(page, vmFaults::kResetButton); }));
    // A failed write is reported, never taken for done.
    uapp.ChangeOnlineStatus(1);
    ASSERT_TRUE(Until([&] { return Enabled(page, vmFaults::kResetButton) == TRUE; }));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20505,8312],"code":28928,"count":-1})"));
    {
        plat::ScopedMessageBoxAnswer box;
        EXPECT_EQ(page->SetAttribute(vmFaults::kResetButton, ATTR_cvxValue, press), 1);
        ASSERT_EQ(box.Shown().size(), 1u);
        EXPECT_NE(box.Shown()[0].text.find("reset"), std::string::npos);
    }
}

// The active fault dialog: the text's lines, and a reset the drive did not
// take keeps the dialog open and says so.
TEST_F(FaultPageSim, FaultDialogLinesAndFailedReset) {
    FaultsDlg dlg(ir, nullptr);
    ASSERT_NE(dlg.Window(), nullptr);
    dlg._SetText("Over Voltage\r\n\r\nAxis 1");
    EXPECT_EQ(dlg.Lines(), (std::vector<std::string>{"Over Voltage", "Axis 1"}));
    dlg._SetText("\r\nFirst");
    EXPECT_EQ(dlg.Lines(), (std::vector<std::string>{"", "First"}));
    dlg._SetText("\r\nFirst   ");  // only trailing blanks: unchanged
    EXPECT_EQ(dlg.Lines(), (std::vector<std::string>{"", "First"}));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20505,8312],"code":28928,"count":1})"));
    plat::ScopedMessageBoxAnswer box;
    dlg.OnOK();
    ASSERT_EQ(box.Shown().size(), 1u);
    EXPECT_NE(box.Shown()[0].text.find("reset"), std::string::npos);
    Writes();
    dlg.OnOK();  // taken now
    EXPECT_NE(Writes().find("\"5019.2078\", \"0001\""), std::string::npos);
}

// The auto-tune dialog against the device's run: to its end, and failing
// at each step, with nothing written after the dialog is cancelled.
class AutoTuneSim : public FaultPageSim {
protected:
    void Error(int count) {
        for (const char* path : {"[20606,8944]", "[20624,8944]"})
            ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":"regdev_error","path":)") + path +
                                R"(,"code":28928,"count":)" + std::to_string(count) + "}"));
    }
    size_t TuneWrites(const std::string& writes) {
        size_t n = 0;
        for (size_t at = writes.find(".22f0\""); at != std::string::npos; at = writes.find(".22f0\"", at + 1)) ++n;
        return n;
    }
};

TEST_F(AutoTuneSim, RunsToItsEnd) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_history","autotune_reads":6})"));
    CDialogAutoTuneKor dlg(nullptr);
    ASSERT_NE(dlg.Window(), nullptr);
    dlg.SetRegistry(ir);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GetModeIndex(), 1);
    dlg.Window()->show();
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(dlg.Window()->grab().save(QString("%1/diag_autotune.png").arg(dir)));
    }
    Writes();
    dlg.OnProceed();
    EXPECT_TRUE(dlg.IsPolling());
    ASSERT_TRUE(Until([&] { return !dlg.IsPolling(); }, 10000));
    const std::string writes = Writes();
    EXPECT_EQ(TuneWrites(writes), 1u) << writes;
    EXPECT_NE(writes.find("\"00000002\""), std::string::npos) << writes;  // mode index 1 runs mode 2
}

TEST_F(AutoTuneSim, FailsAtEachStepAndWritesNothingAfterCancel) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_history","autotune_reads":100000})"));
    plat::ScopedMessageBoxAnswer box;
    {
        // Proceed not taken: nothing starts.
        CDialogAutoTuneKor dlg(nullptr);
        dlg.SetRegistry(ir);
        dlg.OnInitDialog();
        Error(1);
        Writes();
        dlg.OnProceed();
        EXPECT_FALSE(dlg.IsPolling());
        ASSERT_EQ(box.Shown().size(), 1u);
        EXPECT_EQ(TuneWrites(Writes()), 0u);
    }
    {
        // Abort not taken: the run goes on, the user is told to use the
        // drive enable, and polling goes on; Cancel then writes nothing.
        CDialogAutoTuneKor dlg(nullptr);
        dlg.SetRegistry(ir);
        dlg.OnInitDialog();
        dlg.OnProceed();
        ASSERT_TRUE(dlg.IsPolling());
        Writes();
        Error(1);
        dlg.OnAbort();
        EXPECT_TRUE(dlg.IsPolling());
        ASSERT_EQ(box.Shown().size(), 2u);
        EXPECT_NE(box.Shown()[1].text.find("abort"), std::string::npos) << box.Shown()[1].text;
        dlg.OnCancel();
        EXPECT_FALSE(dlg.IsPolling());
        QTest::qWait(800);
        EXPECT_EQ(TuneWrites(Writes()), 0u);
        // A later button press writes nothing either.
        dlg.OnAbort();
        dlg.OnProceed();
        EXPECT_EQ(TuneWrites(Writes()), 0u);
    }
    {
        // The poll read fails: the dialog says so and closes, writing nothing.
        CDialogAutoTuneKor dlg(nullptr);
        dlg.SetRegistry(ir);
        dlg.OnInitDialog();
        dlg.OnProceed();
        ASSERT_TRUE(dlg.IsPolling());
        Writes();
        Error(-1);
        ASSERT_TRUE(Until([&] { return !dlg.IsPolling(); }, 10000));
        EXPECT_EQ(box.Shown().back().text, "Unable to communicate, Exiting Auto Tune.");
        Error(0);
        QTest::qWait(600);
        EXPECT_EQ(TuneWrites(Writes()), 0u);
    }
}

}  // namespace
