// Reboot and going online of the base document end to end against the
// simulated device, over Modbus TCP and a pseudo-terminal, with a fault
// injected at each step: the reboot command with its dialog, a reboot of
// several targets, the module families' reconnect and the register-mapped
// families' reconnect.
#include "DocSimFixture.h"
#include "registry/CoRegistry.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// A register-mapped family (a Vyx-I drive: subgroup 5, product 1, option
// module 4) goes online through the register-mapped reconnect.
class QdSimDoc : public SimFamilyDoc {
public:
    static constexpr DWORD kVyxI = 0x050104;
    QdSimDoc() : SimFamilyDoc(static_cast<RegTypeEnum>(14), kVyxI) {}
    WORD GetOption1IDAlternative() override { return kVyxI & 0xFF; }
    void ReconnectAction() override { ReconnectActionQd(); }
};

class RebootSim : public DocSimTest {
public:
    void SetUp() override {
        DocSimTest::SetUp();
        // A drive reported enabled is never disabled by these tests, nor
        // does an enable status that cannot be read come back: give up.
        answerFor = [](const std::string& text) {
            return text.find("Unable to continue with the reboot") != std::string::npos ? IDCANCEL : IDOK;
        };
    }
    // A project downloaded to the device and online with it.
    SimFamilyDoc& Online(SimFamilyDoc& doc) {
        EXPECT_TRUE(doc.Download()) << AllBoxes();
        KeepDownloadStamp(doc);
        return doc;
    }
    // Connected and online without a download.
    void Connect(SimFamilyDoc& doc) {
        CDWordArray one{1};
        doc.SetPathState("test", "none", one, 0);
        ASSERT_TRUE(doc.ConnectToDevice(one));
        ASSERT_TRUE(doc.GetStream()->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
        ASSERT_EQ(doc.GetRegistry()->SetOnlineStatus(1), S_OK);
    }
    static int Suspensions(SimFamilyDoc& doc) { return doc.GetCoRegistry().GetSuspendCount(); }
    void Reset() {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
    }
};

// The reboot command: the dialog reboots the device, which is then uploaded
// into the document; every refusal or fault ends with its message, the
// upload not run, the project kept and the polling given back.
TEST_P(RebootSim, TheRebootCommandEndsEveryWayWithPollingGivenBack) {
    struct Case {
        const char* what;
        std::function<void(RebootSim&, SimFamilyDoc&)> inject;
        const char* message;  // null: the reboot and the upload succeed
        int warmStarts;  // -1: the device may or may not have taken it
    };
    const Case cases[] = {
        {"the device comes back",
         [](auto& t, SimFamilyDoc&) { ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":600})")); },
         nullptr, 1},
        {"the test read is refused twice, then answered",
         [](auto& t, SimFamilyDoc&) {
             ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_error","path":[20486,8208],"code":28928,"count":2})"));
         },
         nullptr, 1},
        {"the warm start is refused",
         [](auto& t, SimFamilyDoc&) { ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_error","path":[20498,8203],"code":28928})")); },
         "Reboot Failed to Write SysProgram.WarmStart(Device 1)", 0},
        {"the reply of the warm start comes too late",
         [](auto& t, SimFamilyDoc&) { t.Fault(R"("kind":"hold","fn":90,"contains":"5012200b","count":-1)"); },
         "Reboot Failed to Write",
         -1},
        {"the line drops at the warm start",
         [](auto& t, SimFamilyDoc&) { t.Fault(R"("kind":"drop","fn":90,"contains":"5012200b","count":-1)"); }, "Reboot Failed to Write", 0},
        {"the device does not come back",
         [](auto& t, SimFamilyDoc& d) {
             ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":30000})"));
             d.m_rebootSeconds = 1;
         },
         "Reboot failed", 1},
        {"the drive is enabled", [](auto& t, SimFamilyDoc& d) { t.DeviceValue(d, 0x5006, 0x20A8, 1); }, "Reboot Aborted.", 0},
        // A drive that may be enabled is not rebooted either, and the user
        // learns why.
        {"the drive's enable status is refused",
         [](auto& t, SimFamilyDoc&) {
             ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_error","path":[20486,8360],"code":28928,"count":-1})"));
         },
         "the drive's enable status could not be read", 0},
        {"the replies to the enable status are lost",
         [](auto& t, SimFamilyDoc&) { t.Fault(R"("kind":"timeout","fn":90,"contains":"500620a8","count":-1)"); },
         "the drive's enable status could not be read", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimFamilyDoc& doc = Online(NewDoc());
        ASSERT_TRUE(doc.IsConnected()) << AllBoxes();
        const int rev = Rev(doc);
        Reset();
        c.inject(*this, doc);
        boxes.clear();
        const int before = WarmStarts();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
        doc.OnDeviceReboot();
        // Replies the device kept back go out now, after the program gave up on them.
        sim.Command(R"({"cmd":"release"})");
        if (c.message) {
            EXPECT_TRUE(Shown(c.message)) << AllBoxes();
            // No upload after a reboot that failed: nothing read from the device.
            EXPECT_FALSE(Shown("will be lost")) << AllBoxes();
        } else {
            EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
            EXPECT_TRUE(doc.IsConnected());
            EXPECT_EQ(doc.GetRegistry()->IsOnline(), S_OK);
        }
        if (c.warmStarts >= 0) {
            EXPECT_EQ(WarmStarts() - before, c.warmStarts);
        }
        EXPECT_EQ(Suspensions(doc), 0);
        EXPECT_FALSE(doc.IsTransferring());
        EXPECT_EQ(Rev(doc), rev);
        Reset();
        DeviceValue(doc, 0x5006, 0x20A8, 0);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20486,8360],"code":28928,"count":0})"));
        docs.clear();
    }
}

// The user ends the wait with Cancel: the reboot reports it, the dialog
// does not come back and the polling is given back.
TEST_P(RebootSim, CancelEndsTheWait) {
    SimFamilyDoc& doc = NewDoc();
    Connect(doc);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":30000})"));
    doc.m_rebootSeconds = 30;
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg || pressed) return;
        if (auto* cancel = dlg->findChild<QPushButton*>()) {
            pressed = true;
            cancel->click();
        }
    });
    poll.start(50);
    const int suspended = Suspensions(doc);
    doc.OnDeviceReboot();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(Shown("Reboot failed")) << AllBoxes();
    EXPECT_EQ(Suspensions(doc), suspended);
    EXPECT_EQ(WarmStarts(), 1);
    Reset();
}

// The suites are apart so that each runs in a process of its own.
class RebootTargetsSim : public RebootSim {};
class ReconnectSim : public RebootSim {};
class QdReconnectSim : public RebootSim {};

// Several targets: each is rebooted on a connection of its own, a target
// that does not answer does not stop the others, and the result says so.
TEST_P(RebootTargetsSim, EachTargetIsRebootedOnItsOwnConnection) {
    struct Case {
        CDWordArray targets;
        BOOL result;
        int warmStarts;
    };
    const Case cases[] = {
        {{1, 1}, TRUE, 2},
        {{3, 1}, FALSE, 1},  // no device at 3
        {{1, 3}, FALSE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.targets.front() << "," << c.targets.back());
        SimFamilyDoc& doc = NewDoc();
        Connect(doc);
        doc.targets = c.targets;
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":300})"));
        boxes.clear();
        const int before = WarmStarts();
        EXPECT_EQ(doc.Reboot(), c.result) << AllBoxes();
        EXPECT_EQ(WarmStarts() - before, c.warmStarts);
        EXPECT_EQ(Shown("(Device 3)"), !c.result) << AllBoxes();
        EXPECT_TRUE(Shown("The Multicasting download is complete")) << AllBoxes();
        EXPECT_FALSE(doc.IsConnected());
        Reset();
        docs.clear();
    }
}

// Going online with the module family's reconnect: a fault at each step
// leaves the document offline with its project; the same application
// goes online.
TEST_P(ReconnectSim, AFaultAtEachStepOfTheReconnectKeepsTheProject) {
    struct Case {
        const char* what;
        std::function<void(RebootSim&, SimFamilyDoc&)> inject;
        const char* message;  // null: online
    };
    const Case cases[] = {
        {"the same application", [](RebootSim&, SimFamilyDoc&) {}, nullptr},
        {"the revision read is lost", [](auto& t, SimFamilyDoc&) { t.Fault(R"("kind":"timeout","fn":4,"count":-1)"); },
         "Failed to get the Drive's Interface Revision"},
        {"the line drops at the identity read",
         [](auto& t, SimFamilyDoc&) { t.Fault(R"("kind":"drop","fn":4,"count":-1)"); }, "Communications failure"},
        {"the protection flag is refused",
         [](auto& t, SimFamilyDoc&) {
             ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_error","path":[20514,8594],"code":28928,"count":-1})"));
         },
         "Cannot read the sercure Mode flag"},
        {"another application in the device", [](auto& t, SimFamilyDoc& d) { t.DeviceValue(d, 0x5022, 0x22E2, 12345); },
         "does not match the application previously downloaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimFamilyDoc& doc = Online(NewDoc());
        doc.DisconnectFromDevice(0);
        const int rev = Rev(doc);
        Reset();
        c.inject(*this, doc);
        boxes.clear();
        doc.ReconnectAction();
        if (c.message) {
            EXPECT_TRUE(Shown(c.message)) << AllBoxes();
            ExpectOfflineAndKept(doc, rev);
        } else {
            EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
            EXPECT_TRUE(doc.IsConnected());
            EXPECT_EQ(doc.GetRegistry()->IsOnline(), S_OK);
        }
        EXPECT_EQ(Suspensions(doc), 0);
        Reset();
        sim.Cmd(R"({"cmd":"regdev_error","path":[20514,8594],"code":28928,"count":0})");
        docs.clear();
    }
}

// Going online with a register-mapped drive: its map's revision must pair
// with the project's registry revision; every refusal leaves the document
// offline, the project and its marks of unsaved changes kept.
TEST_P(QdReconnectSim, TheRegisterMappedReconnectChecksTheDrivesRevision) {
    constexpr DWORD kCode = QdSimDoc::kVyxI;
    constexpr WORD kPairsWithProject = 34;  // the project is at registry revision 36
    struct Case {
        const char* what;
        std::function<void(RebootSim&)> inject;
        int answer;           // to the question about an unknown revision
        const char* message;  // null: online
    };
    const Case cases[] = {
        {"the drive's revision pairs with the project's", [](auto& t) { t.SetIdentity(kCode, kPairsWithProject, 0); },
         IDOK, nullptr},
        {"the base revision is 0: the option revision counts",
         [](auto& t) { t.SetIdentity(kCode, 0, kPairsWithProject); }, IDOK, nullptr},
        {"a revision of another registry revision", [](auto& t) { t.SetIdentity(kCode, 33, 0); }, IDOK,
         "Interface Revisions do not match"},
        {"a drive too old", [](auto& t) { t.SetIdentity(kCode, 25, 0); }, IDOK, "is too old"},
        {"an unknown revision, taken", [](auto& t) { t.SetIdentity(kCode, 40, 0); }, IDYES, nullptr},
        {"an unknown revision, refused", [](auto& t) { t.SetIdentity(kCode, 40, 0); }, IDNO,
         "does not support the attached drive revision"},
        {"a drive of another kind", [](auto& t) { t.SetIdentity(0x050101, kPairsWithProject, 0); }, IDOK,
         "does not match"},
        {"the identity read is lost",
         [](auto& t) {
             t.SetIdentity(kCode, kPairsWithProject, 0);
             t.Fault(R"("kind":"timeout","fn":4,"count":-1)");
         },
         IDOK, "failed to get the Drive Type"},
        {"the line drops at the revision read",
         [](auto& t) {
             t.SetIdentity(kCode, kPairsWithProject, 0);
             t.Fault(R"("kind":"drop","fn":4,"skip":3,"count":-1)");
         },
         IDOK, "failed to get"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        docs.push_back(std::make_unique<QdSimDoc>());
        SimFamilyDoc& doc = *docs.back();
        ASSERT_TRUE(doc.OnNewDocument());
        doc.targets = {1};
        const int rev = Rev(doc);
        ASSERT_EQ(rev, 36);
        doc.m_pathState = GetParam() == DocLink::Tcp ? 2 : 1;
        doc.m_ipPath = "127.0.0.1=1";
        doc.m_comPort = 7;
        doc.chosenPath = GetParam() == DocLink::Tcp ? "127.0.0.1" : "COM7";
        doc.GetRegistry()->SetTargetModified(1);
        Reset();
        c.inject(*this);
        boxes.clear();
        answerFor = [&](const std::string& text) {
            return text.find("Do you want to continue") != std::string::npos ? c.answer : IDOK;
        };
        doc.ReconnectAction();
        if (c.message) {
            EXPECT_TRUE(Shown(c.message)) << AllBoxes();
            ExpectOfflineAndKept(doc, rev);
            EXPECT_EQ(doc.GetRegistry()->IsTargetModified(), S_OK);
        } else {
            EXPECT_TRUE(doc.IsConnected()) << AllBoxes();
            EXPECT_EQ(doc.GetRegistry()->IsOnline(), S_OK);
            EXPECT_NE(doc.GetRegistry()->IsTargetModified(), S_OK);
        }
        EXPECT_FALSE(doc.IsTransferring());
        EXPECT_EQ(Suspensions(doc), 0);
        Reset();
        docs.clear();
    }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Links, RebootSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
INSTANTIATE_TEST_SUITE_P(Links, RebootTargetsSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
INSTANTIATE_TEST_SUITE_P(Links, ReconnectSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
INSTANTIATE_TEST_SUITE_P(Links, QdReconnectSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
