// The option module's reboot against the simulated device, over Modbus TCP
// and a pseudo-terminal: the warm start, the wait for the drive to take the
// project's operating mode, the reconnection and the test read, with a
// fault at each step; the dialog drawn while it waits for the mode.
#include "DocSimFixture.h"
#include "appframe/QdMultiDocTemplate.h"
#include "registry/CoRegistry.h"
#include "zentar/InitZentarDLL.h"
#include "zentar/ZentarTemplates.h"
#include "zentar/family/Xol4Doc.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace {

// An option-module document made by its template, as File > New makes it.
struct Xol4Made {
    // The members are destroyed in reverse order, so the document goes before the template that
    // made it.
    std::unique_ptr<QdMultiDocTemplate> tmpl;
    std::unique_ptr<Xol4Doc> doc;
    Xol4Made() {
        // The search keeps the index, not just the row, because the template's file test is built
        // from the index while its other arguments come from the row's fields.
        size_t row = 0;
        while (kZentarTemplates[row].resourceId != Xol4Doc::kTemplateRk) ++row;
        const ZentarTemplateRow& r = kZentarTemplates[row];
        // The leading newline leaves the first field of the template string empty, so the document
        // name comes second, the File > New name third, then the filter's name and extension.
        tmpl = std::make_unique<QdMultiDocTemplate>(
            r.resourceId, &Xol4Doc::classXol4Doc, nullptr, nullptr, ZentarTemplateFileTest(row),
            std::string("\n") + r.docName + "\n" + r.fileNewName + "\n" + r.filterName + "\n" + r.filterExt + "\n");
        doc.reset(static_cast<Xol4Doc*>(tmpl->CreateNewDocument()));
    }
    // This body runs before the members are destroyed, so the template drops its pointer while the
    // document still exists. The unique_ptr then deletes the document.
    ~Xol4Made() {
        if (doc) tmpl->RemoveDocument(doc.get());
    }
    Xol4Doc* operator->() const { return doc.get(); }
};

// Prepare sets up the project and the simulated drive and connects the two; a test may then change
// the drive through Param or sim, and Reboot runs the procedure while collecting the dialog's
// texts for Saw. Prepare has to come first, since it sets the drive's mode and its enable
// parameter afresh and would undo such changes.
class Xol4RebootSim : public DocSimTest {
public:
    void SetUp() override {
        DocSimTest::SetUp();
        // Cancel goes only to the box that asks for the drive to be disabled, which lets the
        // enabled-drive case end in an abort; other boxes get OK.
        answerFor = [](const std::string& text) {
            return text.find("Please disable the drive") != std::string::npos ? IDCANCEL : IDOK;
        };
    }
    // The module's project, connected to the device, whose drive is in the
    // operating mode driveMode; the project asks for projectMode.
    void Prepare(Xol4Made& made, int projectMode, int driveMode) {
        ASSERT_TRUE(made->OnNewDocument());
        ASSERT_TRUE(made->_SetAddress(1));
        TqlVariant mode(projectMode);
        ASSERT_EQ(made->GetCoRegistry().SetAttribute("RkDrive.DriveMode", ATTR_cvxValue, mode), S_OK);
        // The cases rely on this wait: a device away for 1200 ms must be found again, one away for
        // 30000 ms must not.
        made->SetRebootWaitSeconds(3);
        Xol4RebootDlg::Timing fast;
        // This limit is the number the dialog shows, "timeout in 4 secs", which the mode change
        // test looks for word for word.
        fast.modeChangeLimit = 4;
        fast.msDivisor = 20;
        made->SetRebootTiming(fast);
        Param(11, 31, driveMode);
        Param(8, 9, 0);  // the drive is disabled
        // These two paths are the ones the fault cases refuse in decimal: 0x5012, 0x200B is 20498,
        // 8203, the warm start, and 0x5006, 0x2060 is 20486, 8288, the test read.
        DeviceZero(*made.doc, 0x5012, 0x200B);
        DeviceZero(*made.doc, 0x5006, 0x2060);
        cBaseStream* s = made->GetStream();
        // The address and the port are both filled in below whichever link is used; the method
        // alone tells the two runs apart.
        s->m_open.method = GetParam() == DocLink::Tcp ? StreamOpenRecord::METHOD_TCP : StreamOpenRecord::METHOD_SERIAL;
        s->m_open.ipAddress = "127.0.0.1";
        s->m_open.comPort = 7;
        s->m_open.deviceId = 1;
        ASSERT_EQ(s->OpenStream(), 0);
        // The registry is set online only once the opened stream has reported its purge event.
        ASSERT_TRUE(s->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
        ASSERT_EQ(made->GetRegistry()->SetOnlineStatus(1), S_OK);
    }
    // Sets a drive parameter at once, or, with afterWarmStartMs of 0 or more, that long after the
    // next warm start. The default of -1 leaves the key out of the command.
    void Param(int menu, int param, int value, int afterWarmStartMs = -1) {
        std::string json = R"({"cmd":"set_param","menu":)" + std::to_string(menu) + R"(,"param":)" + std::to_string(param) +
                           R"(,"value":)" + std::to_string(value);
        if (afterWarmStartMs >= 0) json += R"(,"after_warm_start_ms":)" + std::to_string(afterWarmStartMs);
        ASSERT_TRUE(sim.Cmd(json + "}")) << json;
    }
    // Reads back parameter 11.31, the one Prepare sets, from the reply's text. The searched key is
    // 9 characters long with its quotes, colon and space, so at + 9 is where the number starts; -1
    // means the reply had no value.
    int DriveMode() {
        const std::string r = sim.Command(R"({"cmd":"get_param","menu":11,"param":31})");
        const size_t at = r.find("\"value\": ");
        return at == std::string::npos ? -1 : std::atoi(r.c_str() + at + 9);
    }
    // Runs the reboot, keeping every text the dialog showed; the first
    // showing of a text with drawWhen is drawn to name.png.
    BOOL Reboot(Xol4Doc& doc, const char* drawWhen = nullptr, const char* name = nullptr) {
        texts.clear();
        bool drawn = false;
        // RebootSingle does not return until the reboot has ended, so the dialog is watched by a
        // timer that fires in the event loop run meanwhile. The lambda's references to locals stay
        // valid because the timer is destroyed on leaving this function.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            auto* label = dlg ? dlg->findChild<QLabel*>() : nullptr;
            if (!label) return;
            const std::string text = label->text().toStdString();
            // Only a repeat of the last text is dropped, so a text that returns after another is
            // kept twice. A text shown for less than the 30 ms between two looks can be missed.
            if (texts.empty() || texts.back() != text) texts.push_back(text);
            if (drawWhen && !drawn && text.find(drawWhen) != std::string::npos) {
                const char* bin = std::getenv("CALDX_BIN_DIR");
                const std::string path =
                    (bin ? std::string(bin) : std::filesystem::temp_directory_path().string()) + "/" + name + ".png";
                // A picture that could not be saved leaves drawn false, so the next tick tries
                // again, and the check after the reboot fails if none succeeds.
                drawn = dlg->grab().save(QString::fromStdString(path));
            }
        });
        watch.start(30);
        const BOOL ok = doc.RebootSingle();
        if (drawWhen) {
            EXPECT_TRUE(drawn);
        }
        return ok;
    }
    bool Saw(const std::string& part) const {
        for (const auto& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> texts;
};

TEST_P(Xol4RebootSim, TheDriveChangesToTheProjectsModeWhileItRestarts) {
    Xol4Made made;
    Prepare(made, Xol4RebootDlg::kServo, Xol4RebootDlg::kClosedLoop);
    // Prepare left the drive in closed loop; this schedules the project's mode for 1500 ms after
    // the warm start, so the dialog has a wait to show.
    Param(11, 31, Xol4RebootDlg::kServo, 1500);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":400})"));
    // Both links would write the same file name, so only the TCP run draws.
    const bool draw = GetParam() == DocLink::Tcp;
    EXPECT_TRUE(Reboot(*made.doc, draw ? "changes operation mode" : nullptr, "xol4_reboot_dialog")) << AllBoxes();
    EXPECT_TRUE(Saw("Please wait while the drive changes operation mode (timeout in 4 secs)...")) << testing::PrintToString(texts);
    EXPECT_EQ(DriveMode(), Xol4RebootDlg::kServo);
    EXPECT_EQ(WarmStarts(), 1);
    EXPECT_TRUE(made->IsConnected());
    EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
}

// Each way a reboot of the module ends: its message, its result, the
// document disconnected after a failure, the project's mode kept.
TEST_P(Xol4RebootSim, EachFaultEndsTheRebootWithItsMessage) {
    struct Case {
        const char* what;
        int projectMode, driveMode;
        std::function<void(Xol4RebootSim&, Xol4Doc&)> inject;
        const char* message;  // null: the device came back
        // How many warm starts the case adds; 0 where the reboot ends before the drive accepts
        // one.
        int warmStarts;
        const char* notShown;  // a text the dialog must never show
    };
    // Differing modes do not always mean a wait: project mode 1 with the drive in 2 succeeds
    // without the mode text, while project mode 2 with the drive in 3 waits and fails.
    const Case cases[] = {
        {"the drive is in the project's mode", 3, 3, [](Xol4RebootSim&, Xol4Doc&) {}, nullptr, 1, "changes operation mode"},
        {"a project mode the module does not change to", 1, 2, [](Xol4RebootSim&, Xol4Doc&) {}, nullptr, 1,
         "changes operation mode"},
        {"the device drops off the line for a while", 3, 3,
         [](Xol4RebootSim& t, Xol4Doc&) { ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":1200})")); },
         nullptr, 1, nullptr},
        {"the test read is refused at first", 3, 3,
         [](Xol4RebootSim& t, Xol4Doc&) {
             // The first two test reads are refused and later ones answered, so the reboot passes
             // only if it repeats the read.
             ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_error","path":[20486,8288],"code":28928,"count":2})"));
         },
         nullptr, 1, nullptr},
        {"the drive never takes the project's mode", 2, 3, [](Xol4RebootSim&, Xol4Doc&) {}, "Reboot failed", 1, nullptr},
        {"the mode cannot be read", 3, 3,
         [](Xol4RebootSim& t, Xol4Doc&) { t.Fault(R"("kind":"cmp_status","cls":16,"status":2,"count":-1)"); },
         "Failed to Read User Drive Mode Menu.11.31 (Device 1)", 0, nullptr},
        {"the warm start is refused", 3, 3,
         [](Xol4RebootSim& t, Xol4Doc&) { ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_error","path":[20498,8203],"code":28928})")); },
         "Reboot Failed to Write SysProgram.WarmStart(Device 1)", 0, nullptr},
        {"the device does not come back", 3, 3,
         [](Xol4RebootSim& t, Xol4Doc&) { ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":30000})")); },
         "Reboot failed", 1, nullptr},
        {"the drive is enabled", 3, 3, [](Xol4RebootSim& t, Xol4Doc&) { t.Param(8, 9, 1); }, "Reboot Aborted.", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new document, but the simulated device is shared, hence the warm starts
        // are compared with the count taken before the reboot.
        Xol4Made made;
        Prepare(made, c.projectMode, c.driveMode);
        c.inject(*this, *made.doc);
        boxes.clear();
        const int before = WarmStarts();
        const int suspended = made->GetCoRegistry().GetSuspendCount();
        const BOOL ok = Reboot(*made.doc);
        EXPECT_EQ(ok, c.message == nullptr) << AllBoxes();
        if (c.message) {
            EXPECT_TRUE(Shown(c.message)) << AllBoxes();
            EXPECT_FALSE(made->IsConnected());
        } else {
            EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
            EXPECT_TRUE(made->IsConnected());
        }
        if (c.notShown) {
            EXPECT_FALSE(Saw(c.notShown)) << testing::PrintToString(texts);
        }
        EXPECT_EQ(WarmStarts() - before, c.warmStarts);
        TqlVariant mode;
        ASSERT_EQ(made->GetCoRegistry().GetAttribute("RkDrive.DriveMode", ATTR_cvxValue, mode), S_OK);
        EXPECT_EQ(static_cast<int>(static_cast<long>(mode)), c.projectMode);
        // The reboot must release every suspension it took, after a failure as well as after a
        // success.
        EXPECT_EQ(made->GetCoRegistry().GetSuspendCount(), suspended);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        // The reboot time is a device setting, put back separately from the faults; a 30000 ms
        // left here would carry over into the next case.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
    }
}

// The Reboot Drive command of a document that has lost its device says so
// and gives the polling back; nothing is uploaded.
TEST_P(Xol4RebootSim, TheRebootCommandWithoutTheDeviceSaysSo) {
    Xol4Made made;
    Prepare(made, Xol4RebootDlg::kServo, Xol4RebootDlg::kServo);
    made->DisconnectFromDevice(FALSE);
    ASSERT_FALSE(made->IsConnected());
    // Taken after the disconnection, so the comparison below covers the command alone.
    const int suspended = made->GetCoRegistry().GetSuspendCount();
    boxes.clear();
    // The command counts as handled even though no reboot takes place.
    EXPECT_TRUE(made->OnCmdMsg(ZentarBaseDoc::ID_DEVICE_REBOOT, nullptr));
    EXPECT_TRUE(Shown("Communications Error")) << AllBoxes();
    EXPECT_TRUE(Shown("We lost connection")) << AllBoxes();
    // Both texts above must therefore stand in one and the same box.
    EXPECT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_EQ(made->GetCoRegistry().GetSuspendCount(), suspended);
    EXPECT_EQ(WarmStarts(), 0);
}

}  // namespace

// Each test runs once per link; GetParam chooses the stream's method in Prepare.
INSTANTIATE_TEST_SUITE_P(Links, Xol4RebootSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
