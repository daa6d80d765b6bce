// Upload All and Secure Download: which template takes each device, the
// path handed to each upload's document, the serial devices let go of
// between uploads, the batch form's limits, and protected project files.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CRecentFileList.h"
#include "platform/gui/CView.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace aft;

namespace {

// What the upload documents saw.
struct UploadLog {
    // Entries stand in the order they happened, so comparing the whole list also checks how
    // uploads and disconnects interleave.
    std::vector<std::string> calls;
    // One log for the whole process: the template creates the documents through their runtime
    // class, so a test has no way to pass them a log of its own.
    static UploadLog& Get() {
        static UploadLog log;
        return log;
    }
};

// A device document of the modules (option 1 ids 5, 6, 10, 11) that records
// its uploads with the connection keys they found, and its disconnects.
class UploadDoc : public TestDoc {
    CALDX_DECLARE_DYNCREATE(UploadDoc)
public:
    // Only option 1 decides here. Option 3 is ignored, so a document of this class accepts a
    // module with the E option too, and passing one over has to come from the choice of template.
    BOOL IsSupportedDev(const DevInfo& d) override {
        const WORD o1 = d.GetOption1ID();
        return o1 == 5 || o1 == 6 || o1 == 10 || o1 == 11;
    }
    // Kept until Upload runs, whose log entry then shows what had been handed over by that time.
    void SetUploadPath(const UploadPath& path) override { m_handed = path; }
    BOOL Upload(StatusWnd&, const CDWordArray& addresses, BOOL) override {
        // Logs the first address only, or 0 for an empty list. A drive at address 2 on COM1 with
        // device word 9 gives "upload 2 port=1 ip= type=9".
        UploadLog::Get().calls.push_back("upload " + std::to_string(addresses.empty() ? 0 : addresses[0]) + " port=" +
                                         std::to_string(m_handed.comPort) + " ip=" + m_handed.ip +
                                         " type=" + std::to_string(m_handed.deviceType));
        return TRUE;
    }
    UploadPath m_handed;
    void DisconnectFromDevice(BOOL) override { UploadLog::Get().calls.push_back("disconnect " + GetTitle()); }
};
CALDX_IMPLEMENT_DYNCREATE(UploadDoc, TestDoc)

DevInfo Module(WORD option1, WORD option3 = 0) {
    // Only options 1 and 3 are set; the rest of the identity keeps its defaults.
    DevInfo d;
    d.SetOption1ID(option1);
    d.SetOption3ID(option3);
    return d;
}

// Runs the real application with its two dialogs replaced by callbacks that answer from the
// fixture's fields. A test registers its kinds with Add, fills choices or openPath, runs a
// command, then reads UploadLog, the message boxes and the ini file.
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // The log outlives each test, so entries of an earlier one must go first.
        UploadLog::Get() = UploadLog();
        std::filesystem::remove(home.Ini());
        AServerApp::Environment env;
        env.instanceName = "CaldxUploadTest-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The fields are read when the dialog would open, not now, so a test can change choices or
        // dialogAnswer between two uploads.
        env.uploadAllDialog = [this](QWidget*, const std::vector<std::unique_ptr<DevInfo>>&,
                                     std::vector<AServerApp::UploadChoice>& chosen) {
            ++dialogs;
            chosen = choices;
            return dialogAnswer;
        };
        // An empty openPath acts as a cancelled file dialog.
        env.askOpenFile = [this](QWidget*, const std::vector<std::string>& f, std::string& path) {
            filters = f;
            path = openPath;
            return !path.empty();
        };
        env.batchScanLimitMs = 400;
        app = std::make_unique<AServerApp>(env);
        ASSERT_TRUE(app->InitInstance({}));
        // Only the test's kinds are registered.
        const_cast<std::vector<std::unique_ptr<CMultiDocTemplate>>&>(app->GetTemplates()).clear();
    }
    void TearDown() override {
        // Documents close while the application still runs, and the frame is deleted before the
        // application because it is reached through it.
        app->CloseAllDocuments(TRUE);
        app->ExitInstance();
        delete app->Frame();
        app.reset();
    }
    QdMultiDocTemplate* Add(UINT id, const std::string& ext = ".kor3") {
        // The kind's strings are separated by line breaks, the first left empty. Id 3290 gives
        // Doc3290, Kind 3290, Kind 3290 (*.kor3) and .kor3.
        auto t = std::make_unique<QdMultiDocTemplate>(id, RUNTIME_CLASS(UploadDoc), nullptr, RUNTIME_CLASS(TestView),
                                                      nullptr,
                                                      "\nDoc" + std::to_string(id) + "\nKind " + std::to_string(id) +
                                                          "\nKind " + std::to_string(id) + " (*" + ext + ")\n" + ext + "\n");
        // Taken before the move, as the application owns the template from then on.
        QdMultiDocTemplate* raw = t.get();
        app->AddDocTemplate(std::move(t));
        return raw;
    }
    // The path reads as port or IP address, an equals sign, the Modbus address, a tilde and four
    // numbers: "COM12=3~1,2,3,4" is address 3 on COM12.
    static AServerApp::UploadChoice Choice(const std::string& path, DevInfo identity, DWORD word = 7) {
        AServerApp::UploadChoice c;
        c.path = path;
        c.deviceWord = word;
        c.identified = true;
        c.identity = identity;
        return c;
    }
    // The default text tells a key that was never written from one written empty.
    std::string Ini(const char* s, const char* k) const { return plat::ProfileString(s, k, "<absent>", home.Ini()); }

    TempHome home;
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    std::unique_ptr<AServerApp> app;
    std::vector<AServerApp::UploadChoice> choices;
    int dialogAnswer = IDOK;
    int dialogs = 0;
    std::vector<std::string> filters;
    std::string openPath;
};

// Each device reaches its new document in memory, with its port or address
// and its device word; the user's connection settings are left as they were.
TEST_F(UploadTest, SerialDevicesAreLetGoBetweenUploadsAndNetworkOnesStayConnected) {
    QdMultiDocTemplate* kor3 = Add(3290);
    home.WriteIni("[Serial]\nPort=3\n[TCP]\nIP=10.1.1.1\n");
    // Covers the same port twice in different letter case, a port number of two digits, and a
    // network address whose device word has all 32 bits set.
    choices = {Choice("COM1=1~1,2,3,4", Module(5)), Choice("com1=2~1,2,3,4", Module(5), 9),
               Choice("COM12=3~1,2,3,4", Module(5)), Choice("192.168.0.9=4~1,2,3,4", Module(10), 4294967295u)};
    app->Frame()->SendCommand(14011);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(kor3->GetDocuments().size(), 4u);
    // COM1 serves two drives in turn, so the first document has to let go of it before the second
    // upload starts. The network document carries port -1, and its word 4294967295 reads as -1 in
    // the signed device type.
    EXPECT_EQ(UploadLog::Get().calls,
              (std::vector<std::string>{"upload 1 port=1 ip= type=7", "disconnect Uploaded #1",
                                        "upload 2 port=1 ip= type=9", "disconnect Uploaded #2",
                                        "upload 3 port=12 ip= type=7", "disconnect Uploaded #3",
                                        "upload 4 port=-1 ip=192.168.0.9 type=-1"}));
    EXPECT_EQ(Ini("Serial", "Port"), "3");
    EXPECT_EQ(Ini("TCP", "IP"), "10.1.1.1");
    EXPECT_EQ(Ini("TCP", "DeviceType"), "<absent>");
}

TEST_F(UploadTest, AModuleWithTheEOptionGoesOnlyToTheEKinds) {
    Add(3296);  // plain Kor-4: accepts the module, yet is passed over
    QdMultiDocTemplate* kor4e = Add(3306);
    choices = {Choice("COM2=5~0,0,0,0", Module(6, 4))};
    app->OnDeviceUpload();
    EXPECT_EQ(kor4e->GetDocuments().size(), 1u);
    EXPECT_EQ(app->UploadTemplateFor(Module(6, 4)), kor4e);
    // Another value of option 3 does not lead to the E kind.
    EXPECT_NE(app->UploadTemplateFor(Module(6, 3)), kor4e);

    // Without the E kinds that device gets no document; the others still do.
    const_cast<std::vector<std::unique_ptr<CMultiDocTemplate>>&>(app->GetTemplates()).clear();
    QdMultiDocTemplate* kor4 = Add(3296);
    choices = {Choice("COM2=5~0,0,0,0", Module(6, 4)), Choice("COM2=6~0,0,0,0", Module(6))};
    UploadLog::Get() = UploadLog();
    app->OnDeviceUpload();
    EXPECT_EQ(kor4->GetDocuments().size(), 1u);
    // The skipped module does not stop the loop. The log holds no disconnect: the last serial
    // device stays connected, as no upload follows that needs the line.
    EXPECT_EQ(UploadLog::Get().calls, std::vector<std::string>{"upload 6 port=2 ip= type=7"});
    EXPECT_EQ(Ini("TCP", "DeviceType"), "<absent>");
}

TEST_F(UploadTest, CancelledOrEmptyChoicesWriteNothing) {
    Add(3290);
    choices = {Choice("COM1=1~0,0,0,0", Module(5))};
    dialogAnswer = IDCANCEL;
    app->OnDeviceUpload();
    EXPECT_EQ(Ini("TCP", "DeviceType"), "<absent>");
    EXPECT_TRUE(UploadLog::Get().calls.empty());

    dialogAnswer = IDOK;
    choices.clear();
    app->OnDeviceUpload();
    // Exactly one box also shows that the cancelled dialog before it raised none.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("Unable to locate any devices!"), std::string::npos);

    // A path without a valid Modbus address, or a device the dialog could not identify, is skipped.
    choices = {Choice("COM1=0~0,0,0,0", Module(5)), Choice("COM1=248~0,0,0,0", Module(5)),
               Choice("COM1=x~0,0,0,0", Module(5)), Choice("COM1=3~0,0,0,0", Module(5))};
    // Its address 3 is valid, so the missing identification alone must rule it out. The other
    // three fail on the address, which has to lie in 1 to 247.
    choices[3].identified = false;
    app->OnDeviceUpload();
    EXPECT_TRUE(UploadLog::Get().calls.empty());
}

TEST_F(UploadTest, BatchUploadEndsOnASilentLineAndChecksTheAddress) {
    // The master end of a pseudo terminal stands in for the cable. Its other end becomes COM44,
    // and nothing ever writes a reply to the master.
    Add(3290);
    // A line where nobody answers.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    plat::MapComPort(44, ptsname(master));
    home.WriteIni("[Serial]\nPort=44\nBaud Rate=19200\n[Modbus]\nMinNode=1\nMaxNode=247\n");
    // In a batch run the upload scans the line itself instead of asking, hence no dialog below.
    // The 400 ms limit set in SetUp ends the scan long before 247 silent addresses are tried.
    app->Frame()->SetBatchTestRunning(TRUE);
    app->OnDeviceUpload();
    EXPECT_TRUE(UploadLog::Get().calls.empty());
    EXPECT_EQ(dialogs, 0);
    app->Frame()->SetBatchTestRunning(FALSE);

    // A scan that completes (one address, nobody there): addresses outside it give nothing.
    home.WriteIni("[Serial]\nPort=44\nBaud Rate=19200\n[Modbus]\nMinNode=1\nMaxNode=1\n"
                  "[Scanner]\nComm_Timeout=50\n");
    // 0 and -1 lie below the Modbus range, 300 above it, and 2 is valid but outside the scanned
    // range of 1 to 1.
    for (int address : {0, 2, 300, -1}) app->OnDeviceUploadBatch(address);
    EXPECT_TRUE(UploadLog::Get().calls.empty());
    // Closed only now: without its master the line would be hung up rather than silent.
    close(master);
}

TEST_F(UploadTest, SecureDownloadOpensAMinimisedDocumentOfTheFirstMatchingKind) {
    QdMultiDocTemplate* first = Add(3290, ".kor3");
    // Shares its extension with the first kind, so it adds no filter of its own and gets no
    // document.
    QdMultiDocTemplate* second = Add(3298, ".kor3");
    Add(3314, ".ex");
    openPath = home.File("axis.kor3S");
    app->OnSecureDownload();
    // Each distinct extension gives one filter, in capitals with an S added: .ex becomes *.EXS.
    EXPECT_EQ(filters, (std::vector<std::string>{"KIND 3290 [Secured files] (*.KOR3S)", "KIND 3314 [Secured files] (*.EXS)",
                                                 "All Files (*)"}));
    ASSERT_EQ(first->GetDocuments().size(), 1u);
    EXPECT_TRUE(second->GetDocuments().empty());
    CDocument* doc = first->GetDocuments()[0];
    EXPECT_EQ(doc->GetPathName(), openPath);
    ASSERT_FALSE(doc->GetViews().empty());
    EXPECT_TRUE(doc->GetViews()[0]->GetParentFrame()->isMinimized());
    // A secured copy cannot be opened for editing: it is no recent file.
    ASSERT_NE(app->GetRecentFileList(), nullptr);
    for (const std::string& f : app->GetRecentFileList()->Files()) EXPECT_NE(f, openPath);

    // No registered kind has this extension, so the count below stays at the one document opened
    // before.
    openPath = home.File("axis.vro");
    app->OnSecureDownload();
    EXPECT_EQ(first->GetDocuments().size() + second->GetDocuments().size(), 1u);
}

}  // namespace
