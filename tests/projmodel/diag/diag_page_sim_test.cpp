// The fault log page end to end: a module-family project online to the
// simulated device, which keeps a fault history. The faults node is reached
// from the project tree; its page lists the device's fault log and counts,
// writes the fault report (read back), clears the log with a pulse on a
// timer, and turns its device buttons off when the project goes offline.
// The page is kept as a PNG.
#include "corelib/LockedBoxes.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/diag/ActiveLogDlg.h"
#include "projmodel/diag/AutoTuneDlg.h"
#include "projmodel/diag/LogCodes.h"
#include "projmodel/diag/LogReport.h"
#include "projmodel/diag/UApp3Diag.h"
#include "projmodel/diag/VariantNumber.h"
#include "projmodel/diag/vmErrors.h"
#include "projmodel/diag/vmFaults.h"
#include "projmodel/diag/vmStatus.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "viewkit/editors/SvcChart.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/sim/SimDevice.h"
#include "zentar/cKor3Stream.h"

#include "platform/gui/dialogbuilder.h"
#include "tests/appframe/PrintedText.h"

#include <QAbstractAxis>
#include <QChart>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QAbstractButton>
#include <QDialog>
#include <QTest>

#include "trace/Utils.h"
#include "trace/MessageBoxes.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using namespace uapptest;

// A project of a given family online to the simulated device, which keeps
// a diagnostic history; the project knows the device's log entries and
// codes, as after an upload.
class DiagPageSim : public ::testing::Test {
protected:
    struct Instances {
        RegistryIdType collection, placeholder;
        std::vector<short> numbers;
    };
    virtual RegTypeEnum Type() const { return REG_KOR3; }
    // Newest first: fault entry 1 is not valid and gets no row.
    virtual const char* History() const {
        return R"({"cmd":"regdev_history","faults":[[3,1,17,1230,1],[5,0,16,1100,0],[8,2,15,900,1]],)"
               R"("counts":{"3":2,"5":1,"8":4},"drive_faults":[[2,14,800]]})";
    }
    virtual std::vector<Instances> Known() const {
        return {{0x5014, 0xA4FF, {0, 1, 2}}, {0x5091, 0x96FF, {0}}, {0x5019, 0x9CFF, {3, 5, 8}}};
    }
    virtual void Configure() {}
    virtual void Prepare(TestContainer&) {}

    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        ASSERT_NE(pv.module, nullptr);
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), kSimReplyMs);
        Configure();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        ASSERT_TRUE(sim.Cmd(History()));
        level = TqlWinRegistry().GetUserLevel("ProgLevel");
        maxLevel = TqlWinRegistry().GetUserLevel("MaxLevel");
        TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
        TqlWinRegistry().SetUserLevel("ProgLevel", USER_LEVEL_SYSTEM);
        conn.reg = MakeRegistry(Type(), 28);
        conn.Open(Link::Tcp, 1, true);
        ASSERT_FALSE(HasFatalFailure());
        ir = conn.reg->GetRegistryInterface();
        for (const Instances& k : Known())
            for (short n : k.numbers) {
                RegistryIdType collection[5] = {k.collection, 0, 0, 0, 0};
                ASSERT_TRUE(SUCCEEDED(ir->CreateSpecificInstance(collection, k.placeholder, n))) << k.collection << " " << n;
            }
        // The container reads the INI switches when it is made.
        uappHolder = std::make_unique<TestContainer>();
        uappHolder->SetModuleName("Axis 1");
        Prepare(*uappHolder);
        ASSERT_EQ(uappHolder->Initialize(ir, &pv.tree, &pv.view, pv.module.get()), 1);
    }
    void TearDown() override {
        diag::SetReportPathAnswerer({});
        if (uappHolder) uappHolder->ShutDown();
        uappHolder.reset();
        conn.Close();
        TqlWinRegistry().SetUserLevel("ProgLevel", level);
        TqlWinRegistry().SetUserLevel("MaxLevel", maxLevel);
    }
    bool Until(const std::function<bool()>& done, int ms = 60000) { return vkt::PumpUntil(done, ms); }
    std::string Writes() { return sim.Command(R"({"cmd":"regdev_writes"})"); }
    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // No shown button of the page covers its tab control.
    void ExpectButtonsClearOfTabs(BaseViewManager* page) {
        RECT tab{};
        ASSERT_NE(page->GetControl(vmLogPage::kTab), nullptr);
        page->GetControl(vmLogPage::kTab)->GetWindowRect(&tab);
        for (UINT id :
             {vmLogPage::kResetButton, vmLogPage::kClearCounts, vmLogPage::kLogButton, vmLogPage::kReportButton}) {
            IViewkit* b = page->GetControl(id);
            BOOL shown = FALSE;
            RECT r{};
            if (!b || (b->IsWindowVisible(&shown), !shown)) continue;
            b->GetWindowRect(&r);
            EXPECT_TRUE(r.top >= tab.bottom || r.bottom <= tab.top || r.left >= tab.right || r.right <= tab.left) << id;
        }
    }
    BOOL Enabled(BaseViewManager* page, UINT id) {
        BOOL on = FALSE;
        if (IViewkit* c = page->GetControl(id)) c->IsWindowEnabled(&on);
        return on;
    }
    // Shows the node's page from the project tree and waits until it is in.
    template <typename Page>
    Page* Show(UAppNodeBase::enumTypeID nodeId) {
        UAppNodeBase* root = uapp().GetUappRoot();
        UAppNodeBase* node = root ? root->FindNode(nodeId) : nullptr;
        auto* page = node ? dynamic_cast<Page*>(node->GetViewManager()) : nullptr;
        if (!page) return nullptr;
        pv.Click(node);
        if (!Until([&] { return uapp().GetUappCurrent() == node && page->IsDialogLoaded(); })) return nullptr;
        return page;
    }
    void Shot(const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(pv.frame.grab().save(QString("%1/%2").arg(dir, name)));
        }
    }
    // The device's report file, written through the page's report button.
    std::string Report(BaseViewManager* page, const char* name) {
        const std::string path = testing::TempDir() + name;
        std::remove(path.c_str());
        diag::SetReportPathAnswerer([path] { return path; });
        TqlVariant press(1L);
        EXPECT_EQ(page->SetAttribute(vmLogPage::kReportButton, ATTR_cvxValue, press), 1);
        const std::string text = Read(path);
        std::remove(path.c_str());
        return text;
    }
    TestContainer& uapp() { return *uappHolder; }

    ProjectView pv;
    dltest::IniEnv ini;
    SimDevice sim;
    SimConnection<cKor3Stream> conn;
    IRegistry* ir = nullptr;
    std::unique_ptr<TestContainer> uappHolder;
    EnumUserLevel level = USER_LEVEL_NONE;
    EnumUserLevel maxLevel = USER_LEVEL_NONE;
};

// The active fault and error dialogs say what their one button does: it
// reads Reset and resets the fault on the drive (the reset's write, as the
// drive takes it); Escape closes the dialog and leaves the fault.
template <typename Dialog>
void ResetOnlyWithReset(IRegistry* ir, const std::function<std::string()>& writes, const char* reset) {
    plat::ScopedMessageBoxAnswer boxes;
    auto dlg = std::make_unique<Dialog>(ir, nullptr);
    QDialog* window = dlg->Window();
    ASSERT_NE(window, nullptr);
    QStringList buttons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) buttons << b->text();
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Reset")});
    writes();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(writes().find(".2078\""), std::string::npos) << "Escape reset the fault";
    dlg = std::make_unique<Dialog>(ir, nullptr);
    window = dlg->Window();
    ASSERT_NE(window, nullptr);
    QAbstractButton* button = window->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_NE(writes().find(reset), std::string::npos);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
}

using FaultPageSim = DiagPageSim;

TEST_F(FaultPageSim, LogsReportClearAndOffline) {
    ASSERT_NE(dynamic_cast<UApp3Faults*>(uapp().GetUappRoot()->FindNode(UAppNodeBase::idFaults)), nullptr)
        << "the faults node is in the project tree";
    uapp().ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();  // the document's release of polling
    auto* page = Show<vmFaults>(UAppNodeBase::idFaults);
    ASSERT_NE(page, nullptr);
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
    ExpectButtonsClearOfTabs(page);
    Shot("diag_fault_page.png");

    // The report, read afresh from the device.
    const std::string report = Report(page, "diag_fault_report.csv");
    EXPECT_NE(report.find("Fault Report for Coldmere Drive\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\n,0,"), std::string::npos) << report;
    EXPECT_EQ(report.find("\r\n,1,"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\n,2,"), std::string::npos) << report;
    TqlVariant press(1L);

    // Clear the log: 1, and 0 two seconds later from a timer, then the list is read again.
    Writes();
    EXPECT_EQ(page->SetAttribute(vmFaults::kClearLog, ATTR_cvxValue, press), 1);
    EXPECT_FALSE(Enabled(page, vmFaults::kClearLog)) << "the button waits for the pulse's end";
    ASSERT_TRUE(Until([&] { return Enabled(page, vmFaults::kClearLog) == TRUE; }));
    const std::string writes = Writes();
    EXPECT_NE(writes.find("\"5014.22f2\", \"00000001\""), std::string::npos) << writes;
    EXPECT_NE(writes.find("\"5014.22f2\", \"00000000\""), std::string::npos) << writes;
    // The device's log is empty now.
    EXPECT_NE(sim.Command(R"({"cmd":"regdev_get","path":[20500,41984,8336]})").find("null"), std::string::npos);

    // Offline: the device's buttons go off.
    uapp().ChangeOnlineStatus(0);
    ASSERT_TRUE(Until([&] { return !Enabled(page, vmFaults::kClearLog) && !Enabled(page, vmFaults::kResetButton); }));
    // A failed write is reported, never taken for done.
    uapp().ChangeOnlineStatus(1);
    ASSERT_TRUE(Until([&] { return Enabled(page, vmFaults::kResetButton) == TRUE; }));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20505,8312],"code":28928,"count":-1})"));
    {
        plat::ScopedMessageBoxAnswer box;
        EXPECT_EQ(page->SetAttribute(vmFaults::kResetButton, ATTR_cvxValue, press), 1);
        ASSERT_EQ(box.Shown().size(), 1u);
        EXPECT_NE(box.Shown()[0].text.find("reset"), std::string::npos);
    }
}

// A project that did not come from the drive (a new one, downloaded) holds
// none of the drive's log entries: online, the page shows the drive's logs
// all the same, and an entry the drive logs while the page is shown comes
// in; the project is left unchanged.
class NewProjectFaultPageSim : public DiagPageSim {
protected:
    std::vector<Instances> Known() const override { return {}; }
};

TEST_F(NewProjectFaultPageSim, TheDrivesLogsShowOnline) {
    RegistryIdType entry[5] = {0x5014, 0xA4FF, 0, 0, 0}, out[5] = {};
    ASSERT_NE(ir->ConvertInstance(entry, out, 0), S_OK) << "the project holds a fault log entry";
    conn.reg->ClearProjectChanged();
    uapp().ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();  // the document's release of polling
    auto* page = Show<vmFaults>(UAppNodeBase::idFaults);
    ASSERT_NE(page, nullptr);
    // Entry 1 is not valid: no row. The drive fault log is the third list,
    // the counts of the drive's three faults the second.
    ASSERT_TRUE(Until([&] { return page->RowCount(0) == 2 && page->RowCount(2) == 1 && page->RowCount(1) == 3; }))
        << page->RowCount(0) << " " << page->RowCount(2) << " " << page->RowCount(1);
    EXPECT_EQ(page->RowText(0, 1, 0), "2");
    EXPECT_EQ(page->RowText(1, 2, 0), "8");
    EXPECT_TRUE(Until([&] { return page->RowHelp(0, 0, 0) == 0x53902; })) << page->RowHelp(0, 0, 0);
    // The drive takes a fault: its logs gain an entry, and so do the lists.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault","bits":16})"));
    EXPECT_TRUE(Until([&] { return page->RowCount(0) == 3 && page->RowCount(2) == 2; }))
        << page->RowCount(0) << " " << page->RowCount(2);
    EXPECT_FALSE(conn.reg->IsProjectChanged());
    // Offline the logs go; online again they come back.
    uapp().ChangeOnlineStatus(0);
    uapp().ChangeOnlineStatus(1);
    EXPECT_TRUE(Until([&] { return page->RowCount(0) == 3; })) << page->RowCount(0);
}

// A drive whose logs hold nothing yet: the first fault it takes while the
// page is shown comes into both logs (there was no newest entry to follow).
class EmptyLogsFaultPageSim : public DiagPageSim {
protected:
    const char* History() const override { return R"({"cmd":"regdev_history"})"; }
    std::vector<Instances> Known() const override { return {}; }
};

TEST_F(EmptyLogsFaultPageSim, TheFirstFaultTheDriveLogsComesIn) {
    conn.reg->ClearProjectChanged();
    uapp().ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();  // the document's release of polling
    auto* page = Show<vmFaults>(UAppNodeBase::idFaults);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Until([&] { return page->IsTimerRunning(); }));
    EXPECT_EQ(page->RowCount(0), 0u);
    EXPECT_EQ(page->RowCount(2), 0u);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault","bits":16})"));
    EXPECT_TRUE(Until([&] { return page->RowCount(0) == 1 && page->RowCount(2) == 1; }))
        << page->RowCount(0) << " " << page->RowCount(2);
    EXPECT_EQ(page->RowText(0, 0, 0), "0");
    // Its fault code (bit 4) shows with its help topic.
    EXPECT_TRUE(Until([&] { return page->RowHelp(0, 0, 0) == diag::ModuleCodeHelpId(4); })) << page->RowHelp(0, 0, 0);
    // A second fault: the lists follow the newest entry from now on.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault","bits":1})"));
    EXPECT_TRUE(Until([&] { return page->RowCount(0) == 2 && page->RowCount(2) == 2; }))
        << page->RowCount(0) << " " << page->RowCount(2);
    // Each fault is counted: the counts list the drive's two, faults 0 and 4.
    EXPECT_TRUE(Until([&] { return page->RowCount(1) == 2; })) << page->RowCount(1);
    EXPECT_EQ(page->RowText(1, 0, 0), "0");
    EXPECT_EQ(page->RowText(1, 1, 0), "4");
    // Both logs head the power-up time, one item of the drive, alike.
    EXPECT_EQ(page->Logs()[0].headings.back(), "Time (minutes)");
    EXPECT_EQ(page->Logs()[2].headings.back(), "Time (minutes)");
    EXPECT_FALSE(conn.reg->IsProjectChanged());
}

// A download or a reconnection tells the shown page that the project is
// online while the registry holds its lock: the page asks the drive for its
// logs once the lock is let go, never waiting on the drive under it, and
// shows them.
TEST_F(NewProjectFaultPageSim, GoingOnlineUnderTheRegistrysLockReadsTheLogsAfterwards) {
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    auto* page = Show<vmFaults>(UAppNodeBase::idFaults);
    ASSERT_NE(page, nullptr);
    ir->InvokeAllCalcs();  // the document's release of polling
    const int loopsBefore = lockedboxes::EventLoopsUnderLock();
    {
        auto guard = conn.reg->Lock();
        uapp().ChangeOnlineStatus(1);
        EXPECT_EQ(page->RowCount(0), 0u) << "the drive is not asked while the lock is held";
    }
    EXPECT_TRUE(Until([&] { return page->RowCount(0) == 2 && page->RowCount(2) == 1; }))
        << page->RowCount(0) << " " << page->RowCount(2);
    EXPECT_TRUE(Until([&] { return page->RowHelp(0, 0, 0) == 0x53902; })) << page->RowHelp(0, 0, 0);
    EXPECT_EQ(lockedboxes::EventLoopsUnderLock(), loopsBefore);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
    // Online and offline again before the page's next turn: the page
    // stays offline.
    {
        auto guard = conn.reg->Lock();
        uapp().ChangeOnlineStatus(0);
        uapp().ChangeOnlineStatus(1);
        uapp().ChangeOnlineStatus(0);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Enabled(page, vmFaults::kResetButton));
    EXPECT_EQ(lockedboxes::EventLoopsUnderLock(), loopsBefore);
}

// The option module's error page end to end, with the "Assignments" tab:
// reached from the project tree, its log lists, the error log read again
// when the device records a new error, the report read back, and its device
// controls and the wiring's polling off when offline.
class ErrorPageSim : public DiagPageSim {
protected:
    RegTypeEnum Type() const override { return REG_XOL4; }
    const char* History() const override {
        // The host drive's trip log is left out: this registry's description
        // takes a trip code for a counted byte array, which the device's
        // 16-bit code is not.
        return R"({"cmd":"regdev_history","errors":[4,9],"error_counts":{"4":1,"9":3},)"
               R"("status":[{"path":[20580,8762],"value":5},{"path":[20581,8762],"value":0},)"
               R"({"path":[20582,8762],"value":0},{"path":[20584,9551],"value":0,"bytes":4},)"
               R"({"path":[20584,9552],"value":0,"bytes":4}]})";
    }
    std::vector<Instances> Known() const override {
        return {{0x506A, 0x8DFF, {0, 1}}, {0x5067, 0x8AFF, {0, 1}}, {0x5068, 0x8BFF, {4, 9}}};
    }
    void Configure() override { ini.Set("General", "DISPLAY_ASSIGNMENTS", "1"); }
    void Prepare(TestContainer& container) override { container.SetWiring(&wiring); }

    ZentarWireing wiring;
};

TEST_F(ErrorPageSim, LogsAssignmentsReportAndOffline) {
    uapp().ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();
    auto* page = Show<vmErrors>(UAppNodeBase::idErrors);
    ASSERT_NE(page, nullptr) << "the errors node is in the project tree and shows its page";
    EXPECT_EQ(pv.view.GetDialogId(), vmErrors::kDialog);
    EXPECT_EQ(page->ShowsAssignments(), 1);
    // The "Assignments" tab comes first, its two wiring lists are set up, and
    // the page is active once all six dialogs are in.
    EXPECT_NE(page->DestinationList(), nullptr);
    EXPECT_NE(page->SourceList(), nullptr);
    EXPECT_TRUE(page->IsTimerRunning());
    ASSERT_NE(wiring.GetAssignmentsCalcObject(), nullptr);
    EXPECT_EQ(wiring.GetAssignmentsCalcObject()->GetOnlineStatus(), 1);

    // Error log and error counts (error 0 first, the host drive's trip,
    // which the error report makes for its trip code); the trip log lists
    // nothing, since this registry holds no size of it.
    ASSERT_TRUE(Until([&] { return page->RowCount(1) == 2 && page->RowCount(2) == 3; }))
        << page->RowCount(1) << " " << page->RowCount(2);
    EXPECT_EQ(page->RowCount(0), 0u);
    EXPECT_EQ(page->RowText(2, 2, 0), "9");
    EXPECT_EQ(page->RowHelp(2, 2, 0), 0x53908);
    // The error codes' help topics, once the device's values are in.
    EXPECT_TRUE(Until([&] { return page->RowHelp(1, 0, 0) == 0x53903; })) << page->RowHelp(1, 0, 0);
    // The device records a new newest error: the error log watcher reports
    // it and the log is read again.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20586,36096,8763],"value":"00000010"})"));
    EXPECT_TRUE(Until([&] { return page->RowHelp(1, 0, 0) == 0x5390F; })) << page->RowHelp(1, 0, 0);
    ExpectButtonsClearOfTabs(page);
    Shot("diag_error_page.png");

    const std::string report = Report(page, "diag_error_report.csv");
    EXPECT_NE(report.find("Error Report for Coldmere Drive\r\n"), std::string::npos) << report;
    // Every section, the logs' entries and counts numbered as the device's.
    for (const char* part : {"\r\nDrive:\r\n", "\r\nSlot Error Codes:\r\n", "\r\nError Log:\r\n", "\r\n,0,'16",
                             "\r\n,1,'9", "\r\nError Counts:\r\n", "\r\n,9,", "\r\nDrive Trip Log:\r\n"})
        EXPECT_NE(report.find(part), std::string::npos) << part << report;

    // The drive's power-up and run times (value, units and title of each)
    // read the drive online.
    const std::vector<UINT> times = {40312, 40313, 40314, 40315, 40316, 40317, 40460, 40461, 40462, 42610, 42611,
                                     42612, 42613, 42614, 42615, 42616, 42617, 42618, 42619, 42620, 42621};
    int shown = 0;
    for (UINT id : times)
        if (page->GetControl(id)) {
            ++shown;
            EXPECT_TRUE(Enabled(page, id)) << id;
        }
    EXPECT_GE(shown, 14) << "the page shows the drive's times with their titles";
    // The axis' power-up times name their unit: minutes since power-up.
    for (UINT units : {40316u, 40461u}) {
        auto* label = qobject_cast<QLabel*>(plat::FindControl(pv.view.GetWindow(), static_cast<int>(units)));
        ASSERT_NE(label, nullptr) << units;
        EXPECT_EQ(label->text().trimmed().toStdString(), "minutes") << units;
    }

    // Offline: the log tabs go, the buttons and the slot codes are off, the
    // wiring's points are no longer polled; the drive's times, their titles
    // among them, look off as well.
    uapp().ChangeOnlineStatus(0);
    ASSERT_TRUE(Until([&] { return !Enabled(page, vmLogPage::kResetButton); }));
    EXPECT_FALSE(Enabled(page, vmLogPage::kReportButton));
    for (UINT id : times) EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_EQ(wiring.GetAssignmentsCalcObject()->GetOnlineStatus(), 0);
    TqlVariant slot(7L);
    page->GetAttribute(44363, ATTR_cvxValue, slot);
    EXPECT_EQ(diag::ToLong(slot), 0) << "offline, a slot's error code shows 0";
}

// An option module whose error log holds nothing yet: the first error it
// logs while the page is shown comes in, told by its error bitmap.
class EmptyErrorLogPageSim : public ErrorPageSim {
protected:
    const char* History() const override {
        return R"({"cmd":"regdev_history","status":[{"path":[20580,8762],"value":0},{"path":[20581,8762],"value":0},)"
               R"({"path":[20582,8762],"value":0},{"path":[20584,9551],"value":0,"bytes":4},)"
               R"({"path":[20584,9552],"value":0,"bytes":4}]})";
    }
    std::vector<Instances> Known() const override { return {}; }
};

TEST_F(EmptyErrorLogPageSim, TheFirstErrorTheModuleLogsComesIn) {
    uapp().ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();
    auto* page = Show<vmErrors>(UAppNodeBase::idErrors);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Until([&] { return page->IsTimerRunning(); }));
    EXPECT_EQ(page->RowCount(1), 0u);
    // The module logs error 16 and reports it in its bitmap.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20586,36096],"value":"0000"})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20586,36096,8763],"value":"00000010"})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20584,9552],"value":"00010000"})"));
    EXPECT_TRUE(Until([&] { return page->RowCount(1) == 1; })) << page->RowCount(1);
    EXPECT_TRUE(Until([&] { return page->RowHelp(1, 0, 0) == 0x5390F; })) << page->RowHelp(1, 0, 0);
}

// The error page's reference field shows the option module's own error
// text: the module reports its host drive's fault in its error bitmap, and
// the field reads what the project made of it, as the page's report does.
TEST_F(ErrorPageSim, TheErrorDialogResetsWithItsResetButtonAndEscapeLeavesTheError) {
    ResetOnlyWithReset<ErrorDlg>(ir, [&] { return Writes(); }, "\"5068.2078\", \"0001\"");
}

TEST_F(ErrorPageSim, TheReferenceFieldShowsTheModulesErrorText) {
    uapp().ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();
    auto* page = Show<vmErrors>(UAppNodeBase::idErrors);
    ASSERT_NE(page, nullptr);
    auto shown = [&] {
        auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(pv.view.GetWindow(), 41042));
        return edit ? edit->text().toStdString() : std::string("(no field)");
    };
    auto reference = [&] {
        TqlVariant v;
        const RegistryIdType at[5] = {0x5068, 0x209B, 0, 0, 0};
        return SUCCEEDED(ir->GetAttribute(const_cast<RegistryIdType*>(at), ATTR_cvxValue, v)) ? v.GetText()
                                                                                             : std::string();
    };
    // The module's host drive trips (trip code 3) and the module says so in its bitmap.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20584,35584,12055],"value":"0003"})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20584,9551],"value":"00000001"})"));
    ASSERT_TRUE(Until([&] { return reference().find("Fault 0") != std::string::npos; })) << reference();
    // The field shows the text with its lines run together, as an edit field does.
    EXPECT_TRUE(Until([&] { return !shown().empty() && shown().find("Fault 0") != std::string::npos; }))
        << shown() << " / " << reference();
}

// The status page end to end: the online tab with the control-loop chart on
// a drive that keeps user metrics, its chart running while online and
// released offline, and its interface revisions.
class StatusPageSim : public DiagPageSim {};

TEST_F(StatusPageSim, ChartWhileOnline) {
    // A drive type that keeps user metrics.
    const RegistryIdType driveType[5] = {0x5006, 0x20F0, 0, 0, 0};
    TqlVariant type(12L);
    ASSERT_TRUE(SUCCEEDED(ir->SetAttribute(const_cast<RegistryIdType*>(driveType), ATTR_cvxValue, type)));
    uapp().ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();
    auto* page = Show<vmStatus>(UAppNodeBase::idStatus);
    ASSERT_NE(page, nullptr) << "the status node is in the project tree and shows its page";
    EXPECT_EQ(pv.view.GetDialogId(), vmStatus::kDialog);
    ASSERT_NE(page->GetControl(vmStatus::kChart), nullptr) << "the online tab with the chart is loaded";
    ASSERT_TRUE(Until([&] { return page->UserMetrics().GetPointCounter() > 2; }));
    EXPECT_EQ(CalcUserMetricsGraph::Current(), &page->UserMetrics());
    // Its margins are microseconds, and the chart's value axis says so.
    auto* chart = pv.frame.findChild<SvcChart*>();
    ASSERT_NE(chart, nullptr);
    QStringList titles;
    for (const QAbstractAxis* axis : chart->chart()->axes(Qt::Vertical))
        if (!axis->titleText().isEmpty()) titles << axis->titleText();
    EXPECT_EQ(titles, QStringList{QStringLiteral("\u00B5s")});
    TqlVariant rev;
    page->GetAttribute(vmStatus::kModuleRev, ATTR_cvxValue, rev);
    EXPECT_EQ(static_cast<long>(rev), 28);
    Shot("diag_status_page.png");

    // Online again (the container repeats it): still one timer.
    uapp().ChangeOnlineStatus(1);
    EXPECT_TRUE(CalcUserMetricsGraph::IsTimerRunning());
    uapp().ChangeOnlineStatus(0);
    ASSERT_TRUE(Until([&] { return !CalcUserMetricsGraph::IsTimerRunning(); }));
    EXPECT_EQ(page->UserMetrics().GetPointCounter(), 0u);
}

// The Online tab shows the axis's live values: each one the drive changes
// shows its new value on the tab.
TEST_F(StatusPageSim, TheOnlineTabShowsEachLiveValueTheDriveChanges) {
    // The value control of each live value, the parameter it shows and, for
    // some, the value the drive moves to. (The motor's velocities show in
    // the user's velocity units, whose range, a billion less one either way,
    // the value of the others' test lies beyond; the torques show in the
    // torque units, a hundred thousand either way: 1000 %.)
    const struct {
        UINT control;
        RegistryIdType object, param;
        const char* moved = nullptr;
    } values[] = {{40484, 0x5006, 0x2105, "000F4240"}, {40487, 0x5006, 0x204F, "000F4240"}, {40294, 0x5006, 0x2103}, {40297, 0x5006, 0x204E}, {40208, 0x5006, 0x201E}, {40184, 0x5006, 0x2104},
                  {40439, 0x5006, 0x2106, "000003E8"}, {40442, 0x5006, 0x2116, "000003E8"},
                  {40205, 0x5006, 0x2532}, {40399, 0x5006, 0x2108}, {40116, 0x5006, 0x21D2}, {40220, 0x5006, 0x2533},
                  {40259, 0x5006, 0x2534}, {40318, 0x5006, 0x21E6}, {40321, 0x5006, 0x21E5}, {41581, 0x501B, 0x204E},
                  {41552, 0x501B, 0x2104}, {41616, 0x501B, 0x204F}, {41566, 0x501B, 0x252A}, {41569, 0x501B, 0x252B}};
    auto set = [&](RegistryIdType object, RegistryIdType param, const std::string& hex) {
        return sim.Cmd(R"({"cmd":"regdev_set","path":[)" + std::to_string(object) + "," + std::to_string(param) +
                       R"(],"value":")" + hex + "\"}");
    };
    auto sizeOf = [&](RegistryIdType object, RegistryIdType param) {
        RegistryIdType at[5] = {object, param, 0, 0, 0};
        TqlVariant now;
        return ir->GetAttribute(at, ATTR_cvxValue, now) == S_OK ? static_cast<size_t>(now.GetSize()) : 0;
    };
    // The drive has each value, at 0.
    for (const auto& v : values) {
        const size_t size = sizeOf(v.object, v.param);
        ASSERT_TRUE(size == 2 || size == 4 || size == 8) << v.control << " " << size;
        ASSERT_TRUE(set(v.object, v.param, std::string(size * 2, '0')));
    }
    const RegistryIdType driveType[5] = {0x5006, 0x20F0, 0, 0, 0};
    TqlVariant type(12L);
    ASSERT_TRUE(SUCCEEDED(ir->SetAttribute(const_cast<RegistryIdType*>(driveType), ATTR_cvxValue, type)));
    uapp().ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();
    auto* page = Show<vmStatus>(UAppNodeBase::idStatus);
    ASSERT_NE(page, nullptr);
    // What the user reads in the value's field.
    auto text = [&](UINT id) {
        auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(pv.view.GetWindow(), static_cast<int>(id)));
        return edit ? edit->text().toStdString() : std::string("(no field)");
    };
    // A zero as the field shows it, with the decimal places of its units.
    auto shownZero = [&](UINT id) {
        const std::string shown = text(id);
        return !shown.empty() && shown.find_first_not_of("0.") == std::string::npos;
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.control);
        ASSERT_NE(page->GetControl(v.control), nullptr) << "the value is on the Online tab";
        ASSERT_TRUE(Until([&] { return shownZero(v.control); })) << text(v.control);
        // A value of the item's size that reads as another number whatever its
        // type, large enough to show in user units (a million as a float or a
        // double).
        const size_t size = sizeOf(v.object, v.param);
        ASSERT_TRUE(set(v.object, v.param,
                        v.moved ? v.moved : size == 2 ? "0107" : size == 4 ? "49742400" : "412E848000000000"));
        EXPECT_TRUE(Until([&] { return !text(v.control).empty() && !shownZero(v.control); })) << text(v.control);
    }
    // The bus voltage shows with its unit.
    auto* busUnits = qobject_cast<QLabel*>(plat::FindControl(pv.view.GetWindow(), 40117));
    ASSERT_NE(busUnits, nullptr);
    EXPECT_EQ(busUnits->text().trimmed().toStdString(), "volts");
    // The heat-sink temperature, which has no units field of its own, shows
    // its unit on its row, right of its value.
    QWidget* heatSink = plat::FindControl(pv.view.GetWindow(), 40220);
    ASSERT_NE(heatSink, nullptr);
    QLabel* heatSinkUnit = UnitBeside(heatSink);
    ASSERT_NE(heatSinkUnit, nullptr);
    EXPECT_EQ(heatSinkUnit->text().trimmed().toStdString(), "C");
    Shot("diag_status_online_tab.png");
    // Offline the page lets the values go, their units greyed with them.
    uapp().ChangeOnlineStatus(0);
    EXPECT_FALSE(Enabled(page, 40294));
    EXPECT_FALSE(heatSink->isEnabled());
    EXPECT_FALSE(heatSinkUnit->isEnabled());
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

TEST_F(FaultPageSim, TheFaultDialogResetsWithItsResetButtonAndEscapeLeavesTheFault) {
    ResetOnlyWithReset<FaultsDlg>(ir, [&] { return Writes(); }, "\"5019.2078\", \"0001\"");
}

// Asked for their help file (as F1 in them asks), the fault dialog names the
// drive family's and the error dialog the option modules'.
TEST_F(FaultPageSim, TheActiveFaultAndErrorDialogsNameTheirHelpFiles) {
    const UINT findHelp = RegisterWindowMessage("Qd_FIND_HELP");
    FaultsDlg faults(ir, nullptr);
    SetHelpFilePath("");
    EXPECT_EQ(SendMessage(faults.GetSafeHwnd(), findHelp, 0, 0), 1);
    const std::string named = GetHelpFile();
    std::string family;
    SetHelpFilePath("");
    ir->SetHelpFile(family);
    ASSERT_FALSE(family.empty());
    EXPECT_EQ(named, GetHelpFile());

    ErrorDlg errors(ir, nullptr);
    SetHelpFilePath("");
    EXPECT_EQ(SendMessage(errors.GetSafeHwnd(), findHelp, 0, 0), 1);
    const std::string option = LoadMessageString(ErrorDlg::kHelpFileName);
    ASSERT_FALSE(option.empty());
    EXPECT_EQ(GetHelpFile().substr(GetHelpFile().size() - std::min(GetHelpFile().size(), option.size())), option);
}

// A module drive reports its firmware revisions as their characters in a
// number (16689 for "A1", 16946 for "B2"): the status printout names them as
// the scanner and Flash Info do.
class RevisionsSim : public DiagPageSim {
protected:
    // The Kor-3 drive of the simulated device: its identity "A1", "B2".
    void Configure() override { ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})")); }
};

TEST_F(RevisionsSim, TheStatusPrintoutNamesTheFirmwareRevisions) {
    uapp().ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();  // the document's release of polling
    auto* status = dynamic_cast<UApp3Status*>(uapp().GetUappRoot()->FindNode(UAppNodeBase::idStatus));
    ASSERT_NE(status, nullptr);
    uapp().SetPrintOptions(0x01);
    const std::string printed = PrintedText([&](PrintJob& job) { status->Print(&job); }, "status_revisions");
    EXPECT_NE(printed.find("Drive Firmware Revision A1"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Module Firmware Revision B2"), std::string::npos) << printed;
    for (const char* number : {"16689", "16946"}) EXPECT_EQ(printed.find(number), std::string::npos) << printed;
}

// The fault report the Faults page writes names them so too.
TEST_F(RevisionsSim, TheFaultReportNamesTheFirmwareRevisions) {
    uapp().ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();  // the document's release of polling
    auto* page = Show<vmFaults>(UAppNodeBase::idFaults);
    ASSERT_NE(page, nullptr);
    const std::string report = Report(page, "diag_revisions_report.csv");
    EXPECT_NE(report.find(",Drive Firmware Revision,A1\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find(",Module Firmware Revision,B2\r\n"), std::string::npos) << report;
    for (const char* number : {"16689", "16946"}) EXPECT_EQ(report.find(number), std::string::npos) << report;
}

// The auto-tune dialog against the device's run: to its end, and failing
// at each step, with nothing written after the dialog is cancelled.
class AutoTuneSim : public DiagPageSim {
protected:
    void Error(int count) {
        for (const char* path : {"[20606,8944]", "[20624,8944]"})
            ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":"regdev_error","path":)") + path +
                                R"(,"code":28928,"count":)" + std::to_string(count) + "}"));
    }
    // A dialog whose run the device has taken.
    std::unique_ptr<CDialogAutoTuneKor> Running() {
        auto dlg = std::make_unique<CDialogAutoTuneKor>(nullptr);
        dlg->SetRegistry(ir);
        dlg->OnInitDialog();
        dlg->OnProceed();
        EXPECT_TRUE(dlg->IsPolling());
        return dlg;
    }
    size_t TuneWrites(const std::string& writes) {
        size_t n = 0;
        for (size_t at = writes.find(".22f0\""); at != std::string::npos; at = writes.find(".22f0\"", at + 1)) ++n;
        return n;
    }
};

TEST_F(AutoTuneSim, RunsToItsEnd) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_autotune","step_ms":50})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    CDialogAutoTuneKor dlg(nullptr);
    ASSERT_NE(dlg.Window(), nullptr);
    dlg.SetRegistry(ir);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GetModeIndex(), 1);
    dlg.Window()->show();
    // Every text shows whole, and none runs into the one below it.
    std::vector<QLabel*> texts;
    for (int id = 44521; id <= 44527; ++id)
        if (auto* l = qobject_cast<QLabel*>(plat::FindControl(dlg.Window(), id)); l && !l->text().isEmpty())
            texts.push_back(l);
    ASSERT_GE(texts.size(), 5u);
    std::sort(texts.begin(), texts.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_GE(texts[i]->height(), texts[i]->heightForWidth(texts[i]->width())) << texts[i]->text().toStdString();
        if (i + 1 < texts.size()) { EXPECT_LE(texts[i]->geometry().bottom(), texts[i + 1]->y()); }
    }
    for (QWidget* w : dlg.Window()->findChildren<QWidget*>())
        if (w->isVisible() && w->parentWidget() == dlg.Window()) {
            EXPECT_LE(w->geometry().bottom(), dlg.Window()->height()) << plat::ControlId(w);
        }
    // Its texts are taller than this platform's screen: the dialog stays on
    // the screen with its buttons, and its texts scroll.
    ASSERT_TRUE(Until([&] { return dlg.Window()->isVisible(); }));
    const QRect screen = dlg.Window()->screen()->availableGeometry();
    EXPECT_LE(dlg.Window()->frameGeometry().height(), screen.height());
    dlg.Window()->move(screen.topLeft());
    auto* scroll = dlg.Window()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << "the texts scroll";
    for (int id : {44519, 44520, 2}) {
        QWidget* button = plat::FindControl(dlg.Window(), id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->isVisibleTo(dlg.Window())) << id;
        const QRect at(button->mapToGlobal(QPoint()), button->size());
        EXPECT_TRUE(screen.contains(at)) << id << " lies at " << at.y() << ".." << at.bottom() << " of "
                                         << screen.height();
    }
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(dlg.Window()->grab().save(QString("%1/diag_autotune.png").arg(dir)));
    }
    Writes();
    dlg.OnProceed();
    EXPECT_TRUE(dlg.IsPolling());
    ASSERT_TRUE(Until([&] { return !dlg.IsPolling(); }));
    const std::string writes = Writes();
    EXPECT_EQ(TuneWrites(writes), 1u) << writes;
    EXPECT_NE(writes.find("\"00000002\""), std::string::npos) << writes;  // mode index 1 runs mode 2
}

TEST_F(AutoTuneSim, FailsAtEachStepAndWritesNothingAfterCancel) {
    // A run that does not end while the test lasts.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_autotune","step_ms":3600000})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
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
        // drive enable, and polling goes on; Escape or the close box (which
        // cancel) leave the dialog watching the run. An Abort taken ends the
        // run; Cancel then stops the poll and writes nothing.
        auto dlg = Running();
        Writes();
        Error(1);
        dlg->OnAbort();
        EXPECT_TRUE(dlg->IsPolling());
        ASSERT_EQ(box.Shown().size(), 2u);
        EXPECT_NE(box.Shown()[1].text.find("abort"), std::string::npos) << box.Shown()[1].text;
        dlg->OnCancel();
        EXPECT_TRUE(dlg->IsPolling()) << "cancelled while the drive runs its tune";
        dlg->Window()->close();
        EXPECT_TRUE(dlg->IsPolling()) << "closed while the drive runs its tune";
        EXPECT_EQ(TuneWrites(Writes()), 0u);
        dlg->OnAbort();
        EXPECT_FALSE(dlg->IsPolling());
        EXPECT_EQ(TuneWrites(Writes()), 1u);
        dlg->OnCancel();
        EXPECT_FALSE(dlg->IsPolling());
        EXPECT_EQ(TuneWrites(Writes()), 0u);
        // A later button press writes nothing either.
        dlg->OnAbort();
        dlg->OnProceed();
        EXPECT_FALSE(dlg->IsPolling());
        EXPECT_EQ(TuneWrites(Writes()), 0u);
    }
    {
        // The poll read fails: the dialog says so and closes, writing nothing.
        auto dlg = Running();
        Writes();
        Error(-1);
        ASSERT_TRUE(Until([&] { return !dlg->IsPolling(); }));
        EXPECT_EQ(box.Shown().back().text, "Unable to communicate, Exiting Auto Tune.");
        Error(0);
        EXPECT_EQ(TuneWrites(Writes()), 0u);
    }
}

}  // namespace
