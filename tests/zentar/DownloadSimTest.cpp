// Download, upload, reconnect and reboot of the base document end to end
// against the simulated device, over Modbus TCP and a pseudo-terminal, with
// a fault injected at each step.
#include "DocSimFixture.h"
#include "platform/gui/StatusWnd.h"
#include "tests/registry/StreamTraffic.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

class DownloadSim : public DocSimTest {};
// The faults of a download are a suite apart, so that each suite runs in a
// process and within a time limit of its own.
class DownloadFaultSim : public DownloadSim {};

TEST_P(DownloadSim, ADownloadRebootsAndComesBackOnline) {
    SimFamilyDoc& doc = NewDoc();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":600})"));
    EXPECT_TRUE(doc.Download()) << AllBoxes();
    EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
    EXPECT_TRUE(doc.IsConnected());
    EXPECT_EQ(doc.GetRegistry()->IsOnline(), S_OK);
    EXPECT_EQ(WarmStarts(), 1);
    EXPECT_EQ(doc.GetPathState(), GetParam() == DocLink::Tcp ? 2 : 1);
    EXPECT_FALSE(doc.IsTransferring());
    // The path is kept: a second download needs no scanner.
    const int scans = doc.scannerRuns;
    EXPECT_TRUE(doc.Download()) << AllBoxes();
    EXPECT_EQ(doc.scannerRuns, scans);
}

// Several target devices: each is rebooted on a connection of its own and
// proved by its test read; the document then says it disconnects.
TEST_P(DownloadSim, EveryTargetIsRebootedOnItsOwnConnection) {
    SimFamilyDoc& doc = NewDoc();
    doc.targets = {1, 1};
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":300})"));
    EXPECT_TRUE(doc.Download()) << AllBoxes();
    EXPECT_EQ(WarmStarts(), 2);
    EXPECT_TRUE(Shown("The Multicasting download is complete")) << AllBoxes();
    EXPECT_FALSE(doc.IsConnected());
}

// Cases the link plays no part in, taken over TCP.
class TcpDownloadSim : public DownloadSim {};

// A project whose kind keeps no network address of its own, once reached
// over TCP, is reached at that address again after a disconnect: its next
// download and upload take the same path, not a scan around the default
// device address.
TEST_P(TcpDownloadSim, ATcpPathIsTakenAgainAfterADisconnect) {
    SimFamilyDoc& doc = NewDoc();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":300})"));
    EXPECT_TRUE(doc.Download()) << AllBoxes();
    ASSERT_EQ(doc.GetPathState(), 2);
    const int scans = doc.scannerRuns;
    doc.DisconnectFromDevice(0);
    ASSERT_FALSE(doc.IsConnected());
    EXPECT_TRUE(doc.Download()) << AllBoxes();
    EXPECT_EQ(doc.scannerRuns, scans);
    EXPECT_EQ(doc.GetPathState(), 2);
    doc.DisconnectFromDevice(0);
    KeepDownloadStamp(doc);
    StatusWnd progress("", nullptr, 0);
    EXPECT_TRUE(doc.Upload(progress, CDWordArray{1}, 0)) << AllBoxes();
    EXPECT_EQ(doc.scannerRuns, scans);
    EXPECT_EQ(doc.GetPathState(), 2);
}

// The reboot dialog while it waits for the device, drawn to a picture.
TEST_P(TcpDownloadSim, TheRebootDialogCountsDown) {
    SimFamilyDoc& doc = NewDoc();
    CDWordArray one{1};
    doc.SetPathState("test", "none", one, 0);
    ASSERT_TRUE(doc.ConnectToDevice(one));
    ASSERT_TRUE(doc.GetStream()->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
    ASSERT_EQ(doc.GetRegistry()->SetOnlineStatus(1), S_OK);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":1500})"));
    doc.m_rebootDelayMs = 1000;
    std::string text;
    bool drawn = false;
    // Drawn once the dialog shows, however long the machine takes to show it.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) return;
        poll.stop();
        const char* bin = std::getenv("CALDX_BIN_DIR");
        const std::string path = (bin ? std::string(bin) : std::filesystem::temp_directory_path().string()) + "/reboot_dialog.png";
        drawn = dlg->grab().save(QString::fromStdString(path));
        if (auto* label = dlg->findChild<QLabel*>()) text = label->text().toStdString();
    });
    poll.start();
    EXPECT_TRUE(doc.RebootSingle()) << AllBoxes();
    EXPECT_TRUE(drawn);
    EXPECT_EQ(text, "Please wait while the connection is re-established (timeout in 3 secs)...");
    EXPECT_TRUE(doc.IsConnected());
}

// Before anything is sent the pages check the project and write their
// settings into the registry: a project that is not valid, or whose store
// fails, is not downloaded, and the user is told why. Only a download that
// completed clears the project's modified marks; the hooks around the
// transfer leave polling as they found it either way.
TEST_P(DownloadSim, TheApplicationIsCheckedAndStoredBeforeAnythingIsSent) {
    struct Case {
        const char* what;
        const char* complaint;
        const char* sendFailure;
        const char* message;  // null: the download completes
    };
    const Case cases[] = {
        {"a page finds the project not valid", "Axis: no motor is chosen.\n", "",
         "Error: Your Application is not valid to download,\nAxis: no motor is chosen."},
        {"a page cannot store its settings", "", "Cam table 2 could not be stored.\n",
         "Internal Error: download fails SendToRegistry,\nCam table 2 could not be stored."},
        {"a valid project", "", "", nullptr},
    };
    Ini("PreferencesCaldrOperation", "DownloadOptions", "3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimFamilyDoc& doc = NewDoc();
        const int rev = Rev(doc);
        SimRootNode& root = *doc.UApp().Root();
        root.complaint = c.complaint;
        root.sendFailure = c.sendFailure;
        doc.UApp().SetModified(1);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
        boxes.clear();
        const int warmStarts = WarmStarts();
        EXPECT_EQ(doc.Download(), c.message == nullptr) << AllBoxes();
        EXPECT_EQ(root.validations, std::vector<int>{2});
        EXPECT_EQ(root.sends, *c.complaint ? 0 : 1);
        EXPECT_EQ(doc.GetCoRegistry().GetSuspendCount(), 0);
        if (c.message) {
            EXPECT_TRUE(Shown(c.message)) << AllBoxes();
            EXPECT_FALSE(Erased()) << Dump();
            EXPECT_EQ(WarmStarts(), warmStarts);
            EXPECT_EQ(doc.UApp().nvmQuestions, 0);
            EXPECT_EQ(doc.UApp().IsModified(), 1);
            ExpectOfflineAndKept(doc, rev);
        } else {
            EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
            EXPECT_EQ(doc.UApp().nvmQuestions, 1);
            EXPECT_EQ(doc.UApp().IsModified(), 0);
            EXPECT_NE(doc.GetRegistry()->IsTargetModified(), S_OK);
        }
        docs.clear();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20486,8360],"value":"0000"})"));
    }
}

// The requests of the registry blocks the device took since its log was
// cleared, up to the erase that begins the transfer (restarts left out).
std::vector<std::string> RequestsBeforeTheErase(SimDevice& sim) {
    std::vector<std::string> requests;
    for (const traffic::Block& b : traffic::Blocks(sim)) {
        if (b.payload.rfind("50122025", 0) == 0) break;
        if (!b.reset) requests.push_back(b.payload);
    }
    return requests;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// The download's round trips before the transfer: the module's revisions,
// the drive's enable status and the reads of the motion and program check
// travel in one message, whose answer is in before anything is changed.
// Each message of the download fills its blocks.
TEST_P(DownloadSim, TheChecksBeforeTheTransferTakeOneRoundTrip) {
    SimFamilyDoc& doc = NewDoc();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
    ASSERT_TRUE(doc.Download()) << AllBoxes();
    const std::vector<std::string> before = RequestsBeforeTheErase(sim);
    // object, item, read (4): ProductRevInfo's two revisions,
    // MotorAxis.DriveEnableStatus, MotorAxis.CommandingMotion and
    // Program.AnyActive.
    const std::vector<std::string> expected = {"502221450004" "502222080004" "500620a80004" "5006206a0004" "500a206b0004"};
    EXPECT_EQ(before, expected) << Joined(before);
    const std::vector<traffic::Block> blocks = traffic::Blocks(sim);
    EXPECT_EQ(traffic::Sum(blocks).roundTrips, traffic::LeastByMessages(blocks));
}

// The motion and program check before the erase holds the drive's state as
// it is when the transfer begins: it takes the answers read with the checks
// only when nothing that could wait on the user ran since, and asks the
// drive again otherwise, so that a program started while a page's question
// waited is found. A running program is named in a warning before anything
// is erased: Cancel stops the download with the drive untouched, OK goes on.
TEST_P(DownloadSim, TheMotionAndProgramCheckHoldsTheDrivesStateWhenTheTransferBegins) {
    const std::string warning = "You should not download with motion in progress or while programs are running.";
    const std::string question = "A page's question while its settings are stored";
    const struct {
        const char* what;
        bool runningAtTheChecks;  // a program runs on the drive from the start
        bool pageAsks;            // a page asks while storing, and meanwhile a program starts
        int answer;               // to the warning
    } cases[] = {
        {"a program runs, the user cancels", true, false, IDCANCEL},
        {"a program starts while a page asks, the user cancels", false, true, IDCANCEL},
        {"nothing runs", false, false, IDOK},
        {"a program runs, the user goes on", true, false, IDOK},
        {"a program starts while a page asks, the user goes on", false, true, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimFamilyDoc& doc = NewDoc();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
        if (c.runningAtTheChecks) DeviceValue(doc, 0x500A, 0x206B, 1);
        if (c.pageAsks) doc.UApp().Root()->onSend = [&] { plat::MessageBox(question, {}, MB_OK); };
        answerFor = [&](const std::string& text) {
            if (text == question) DeviceValue(doc, 0x500A, 0x206B, 1);
            return text.rfind(warning, 0) == 0 ? c.answer : IDOK;
        };
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
        boxes.clear();
        const int warmStarts = WarmStarts();
        const bool goesOn = c.answer == IDOK;
        EXPECT_EQ(doc.Download(), goesOn) << AllBoxes();
        const bool running = c.runningAtTheChecks || c.pageAsks;
        EXPECT_EQ(Shown(warning + "  Click Ok to continue, all Programs and Motion will be stopped.  Click Cancel to abort the "
                                  "download [ Program.AnyActive is On.]"),
                  running)
            << AllBoxes();
        // The check's reads: with the checks, and again right before the
        // erase when a question was put to the user in between.
        std::vector<std::string> expected = {"502221450004" "502222080004" "500620a80004" "5006206a0004" "500a206b0004"};
        if (c.pageAsks) expected.push_back("5006206a0004" "500a206b0004");
        const std::vector<std::string> before = RequestsBeforeTheErase(sim);
        EXPECT_EQ(before, expected) << Joined(before);
        const std::vector<traffic::Block> blocks = traffic::Blocks(sim);
        const bool erased = std::any_of(blocks.begin(), blocks.end(),
                                        [](const traffic::Block& b) { return b.payload.rfind("50122025", 0) == 0; });
        EXPECT_EQ(erased, goesOn);
        // Cancelled: the user hears that the drive was left as it was.
        EXPECT_EQ(Shown("The download was cancelled before the device's configuration was changed."), !goesOn) << AllBoxes();
        EXPECT_FALSE(Shown("erased or partial")) << AllBoxes();
        EXPECT_EQ(WarmStarts(), warmStarts + (goesOn ? 1 : 0));
        answerFor = nullptr;
        docs.clear();
    }
}

// A single drive's enable status, which the reboot checks first, travels
// behind the creates in their message, not in a message of its own. A drive
// enabled by then is not rebooted: the user is asked to disable it, and on
// Cancel the reboot is aborted and the download fails.
TEST_P(DownloadSim, TheEnableCheckBeforeTheRebootTravelsWithTheCreates) {
    const struct {
        const char* what;
        bool enabled;  // by the erase, after the checks before the transfer
    } cases[] = {{"the drive stays disabled", false}, {"the drive is enabled during the transfer", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimFamilyDoc& doc = NewDoc();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
        // The erase's write (SysProgram.Erase) enables the drive.
        ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":"regdev_script","trigger":[20498,8229],"target":[20486,8360],"values":)") +
                            (c.enabled ? "[1]" : "[]") + "}"));
        answerFor = [](const std::string& text) {
            return text.find("while the drive is enabled") != std::string::npos ? IDCANCEL : IDOK;
        };
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
        boxes.clear();
        const int warmStarts = WarmStarts();
        EXPECT_EQ(doc.Download(), !c.enabled) << AllBoxes();
        const std::vector<traffic::Block> blocks = traffic::Blocks(sim);
        const auto erase = std::find_if(blocks.rbegin(), blocks.rend(),
                                        [](const traffic::Block& b) { return b.payload.find("50122025") != std::string::npos; });
        ASSERT_NE(erase, blocks.rend());
        // From the erase on: the creates' blocks, the last carrying the read
        // (object, item, read), then the warm start.
        std::vector<std::string> after;
        for (auto b = erase.base(); b != blocks.end() && b->payload.find("5012200b") == std::string::npos; ++b)
            if (!b->reset && b->request > 0) after.push_back(b->payload);
        ASSERT_FALSE(after.empty());
        const bool alone = after.back().rfind("500620a8", 0) == 0;
        if (c.enabled) {
            // The reboot reads it again before it asks.
            EXPECT_TRUE(alone) << after.back();
            EXPECT_TRUE(Shown("Unable to continue with the reboot while the drive is enabled")) << AllBoxes();
            EXPECT_TRUE(Shown("Reboot Aborted.")) << AllBoxes();
            EXPECT_EQ(WarmStarts(), warmStarts);
            after.pop_back();
        } else {
            EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
            EXPECT_EQ(WarmStarts(), warmStarts + 1);
        }
        EXPECT_FALSE(after.back().rfind("500620a8", 0) == 0) << "the enable status went in a message of its own";
        std::string creates;
        for (const std::string& p : after) creates += p;
        const std::string read = "500620a80004";
        EXPECT_EQ(creates.size() - std::min(creates.size(), creates.rfind(read)), read.size()) << after.back();
        answerFor = nullptr;
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_script","trigger":[20498,8229],"target":[20486,8360],"values":[]})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20486,8360],"value":"0000"})"));
        docs.clear();
    }
}

// A fault at each step of a download: the download fails with the step's
// message, nothing after the step reaches the device, the document ends
// offline and the project is kept.
TEST_P(DownloadFaultSim, AFaultAtEachStepFailsTheDownloadAndKeepsTheProject) {
    struct Case {
        const char* step;
        std::function<void(DownloadSim&, SimFamilyDoc&)> inject;
        const char* message;
        int erased;  // the program flash was erased (the download had begun); -1: either
        int warmStarts;
        const char* notSaid = nullptr;  // what the boxes must not say
    };
    // A device that answers, but not as asked, was not disconnected.
    const char* const lost = "disconnected";
    const Case cases[] = {
        // One drive: the message says it did not answer, not that revisions differ.
        {"the revision read is lost", [](DownloadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"timeout","fn":4)"); },
         "does not answer", false, 0},
        {"the identity read of the fieldbus check is refused",
         [](DownloadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"exception","fn":4,"skip":2,"code":4)"); },
         "The device refused the download (exception 4, server device failure).", false, 0, lost},
        {"a device of another product",
         [](DownloadSim& t, SimFamilyDoc& d) { t.SetIdentity(0x010402, t.base, static_cast<WORD>(t.Rev(d))); },
         "does not match the actual drive type", false, 0},
        {"the drive is enabled", [](DownloadSim& t, SimFamilyDoc& d) { t.DeviceValue(d, 0x5006, 0x20A8, 1); },
         "while the drive is enabled", false, 0},
        // A drive that may be enabled takes nothing either.
        {"the drive's enable status cannot be read",
         [](DownloadSim& t, SimFamilyDoc&) {
             ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_error","path":[20486,8360],"code":28928,"count":-1})"));
         },
         "while the drive is enabled", false, 0},
        {"the line drops during the transfer and stays down",
         [](DownloadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"drop","fn":90,"skip":5,"count":-1)"); }, "The device was disconnected during the download.", -1, 0},
        {"the replies of the transfer are lost",
         [](DownloadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"timeout","fn":90,"skip":5,"count":-1)"); }, "The device was disconnected during the download.", -1, 0},
        // The device answers the transfer, but not as asked: it was not
        // disconnected, and the box says what it did.
        {"the device refuses a block of the transfer (an exception reply)",
         [](DownloadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"exception","fn":90,"skip":5,"code":2,"count":-1)"); },
         "The device refused the download (exception 2, illegal data address).  The download was not completed.", -1,
         0, lost},
        {"a reply of the transfer whose header tells a wrong size",
         [](DownloadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"bad_size","fn":90,"skip":5,"count":-1)"); },
         "During the download the device answered with a wrong size: its header says", -1, 0, lost},
        {"a reply of the transfer with a wrong block id",
         [](DownloadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"bad_block_id","fn":90,"skip":5,"count":-1)"); },
         "During the download the device answered with a wrong block id", -1, 0, lost},
        {"the warm start is refused",
         [](DownloadSim& t, SimFamilyDoc&) {
             ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_error","path":[20498,8203],"code":28928})"));
         },
         "Reboot Failed to Write", true, 0},
        {"the device does not come back",
         [](DownloadSim& t, SimFamilyDoc& d) {
             ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":30000})"));
             d.m_rebootSeconds = 1;
         },
         "Reboot failed", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        SimFamilyDoc& doc = NewDoc();
        const int rev = Rev(doc);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
        c.inject(*this, doc);
        boxes.clear();
        doc.UApp().SetModified(1);
        const int before = WarmStarts();
        EXPECT_FALSE(doc.Download());
        EXPECT_TRUE(Shown(c.message)) << AllBoxes();
        if (c.notSaid) { EXPECT_FALSE(Shown(c.notSaid)) << AllBoxes(); }
        // The project is still the user's unsaved change, and polling is
        // back where it was.
        EXPECT_EQ(doc.UApp().IsModified(), 1);
        EXPECT_EQ(doc.GetCoRegistry().GetSuspendCount(), 0);
        if (c.erased >= 0) { EXPECT_EQ(Erased(), c.erased != 0) << Dump(); }
        EXPECT_EQ(WarmStarts() - before, c.warmStarts);
        ExpectOfflineAndKept(doc, rev);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
        docs.clear();
        // The device forgets what this case did to it, a refusal not yet used included.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20486,8360],"value":"0000"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20498,8203],"code":28928,"count":0})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20486,8360],"code":28928,"count":0})"));
    }
}

// The reads that travel together each stand on their own: a revision the
// module refuses is "not read", as when it was asked alone, and the enable
// status read beside it still decides. A drive that is or may be enabled
// takes nothing: no erase, no write.
TEST_P(DownloadFaultSim, ARefusedCheckReadLeavesTheOthersToDecide) {
    // The erases the device ran so far.
    const auto Erases = [this] {
        const std::string d = Dump();
        size_t n = 0;
        for (size_t p = d.find("5012.2025", d.find("handshakes")); p != std::string::npos; p = d.find("5012.2025", p + 1)) ++n;
        return n;
    };
    constexpr unsigned kModuleRev = 0x2145, kDatabaseRev = 0x2208, kEnable = 0x20A8;
    struct Case {
        const char* what;
        std::vector<std::pair<unsigned, unsigned>> refused;  // object, item
        unsigned enable;                                   // the drive's enable status
        bool completes;
    };
    const Case cases[] = {
        {"the module's revision is refused", {{0x5022, kModuleRev}}, 0, true},
        {"both revisions are refused", {{0x5022, kModuleRev}, {0x5022, kDatabaseRev}}, 0, true},
        {"the module's revision is refused, the drive is enabled", {{0x5022, kModuleRev}}, 1, false},
        {"every check read is refused", {{0x5022, kModuleRev}, {0x5022, kDatabaseRev}, {0x5006, kEnable}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimFamilyDoc& doc = NewDoc();
        const int rev = Rev(doc);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
        DeviceValue(doc, 0x5006, kEnable, c.enable);
        for (auto [object, item] : c.refused)
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[)" + std::to_string(object) + "," +
                                std::to_string(item) + R"(],"code":28928})"));
        sim.Command(R"({"cmd":"regdev_writes"})");
        boxes.clear();
        doc.UApp().SetModified(1);
        const int warmStarts = WarmStarts();
        const size_t erases = Erases();
        EXPECT_EQ(doc.Download(), c.completes) << AllBoxes();
        if (c.completes) {
            EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
            EXPECT_EQ(WarmStarts(), warmStarts + 1);
            EXPECT_TRUE(doc.IsConnected());
        } else {
            EXPECT_TRUE(Shown("while the drive is enabled")) << AllBoxes();
            EXPECT_EQ(Erases(), erases) << Dump();
            const std::string writes = sim.Command(R"({"cmd":"regdev_writes"})");
            EXPECT_NE(writes.find(R"("writes": [])"), std::string::npos) << writes;
            EXPECT_EQ(WarmStarts(), warmStarts);
            EXPECT_EQ(doc.UApp().IsModified(), 1);
            ExpectOfflineAndKept(doc, rev);
        }
        docs.clear();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20486,8360],"value":"0000"})"));
        for (auto [object, item] : c.refused)
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[)" + std::to_string(object) + "," +
                                std::to_string(item) + R"(],"code":28928,"count":0})"));
    }
}

// A device at another interface revision converts the project, after the
// user was asked whether to save it first; a cancel or a save that fails
// converts nothing.
TEST_P(DownloadSim, AConversionIsAskedForAndStopsWhenTheSaveDoesNot) {
    struct Case {
        const char* what;
        int answer;
        bool ignoreSave;
        bool converted;
    };
    const Case cases[] = {
        {"cancel", IDCANCEL, false, false},
        {"yes, but the project cannot be saved", IDYES, false, false},
        {"no", IDNO, false, true},
        {"the preference skips the question", IDOK, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimFamilyDoc& doc = NewDoc();
        const int rev = Rev(doc);
        SetIdentity(SimFamilyDoc::kCode, base, 30);
        Ini("PreferencesCaldrOperation", "IgnoreFileSaveOnConversion", c.ignoreSave ? "1" : "0");
        // A project that cannot be written where it lives.
        doc.SetPathName("/nonexistent-folder/project.kor3", FALSE);
        boxes.clear();
        answerFor = [&](const std::string& text) {
            return text.find("save the current configuration") != std::string::npos ? c.answer : IDOK;
        };
        EXPECT_EQ(doc.Download(), c.converted) << AllBoxes();
        EXPECT_EQ(Shown("Converting from Release Revision"), !c.ignoreSave) << AllBoxes();
        EXPECT_EQ(Rev(doc), c.converted ? 30 : rev);
        EXPECT_EQ(Erased(), c.converted);
        answerFor = nullptr;
        docs.clear();
        sim.Command(R"({"cmd":"regdev_dump"})");
    }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Links, DownloadSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
INSTANTIATE_TEST_SUITE_P(Tcp, TcpDownloadSim, testing::Values(DocLink::Tcp), DocLinkName);
INSTANTIATE_TEST_SUITE_P(Links, DownloadFaultSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
