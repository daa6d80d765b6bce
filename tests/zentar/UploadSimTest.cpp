// Upload, identity checks and reconnect of the base document end to end
// against the simulated device, over Modbus TCP and a pseudo-terminal.
#include "DocSimFixture.h"
#include "corelib/CCmdUI.h"
#include "drivelink/DisconnectException.h"
#include "platform/gui/StatusWnd.h"
#include "tests/registry/StreamTraffic.h"

#include <QTimer>

namespace {

class UploadSim : public DocSimTest {
public:
    // The project a download left in the device, uploaded into a new document.
    SimFamilyDoc& Downloaded() {
        SimFamilyDoc& source = NewDoc();
        EXPECT_TRUE(source.Download()) << AllBoxes();
        source.DisconnectFromDevice(0);
        KeepDownloadStamp(source);
        return source;
    }
    BOOL UploadInto(SimFamilyDoc& doc) {
        ZentarBaseDoc::DevicePath path;
        if (GetParam() == DocLink::Tcp) path.ip = "127.0.0.1";
        else path.comPort = 7;
        doc.SetUploadPath(path);
        StatusWnd progress("", nullptr, 0);
        return doc.Upload(progress, CDWordArray{1}, 1);
    }
};

TEST_P(UploadSim, ADownloadedProjectUploadsIntoANewDocument) {
    Downloaded();
    SimFamilyDoc& copy = NewDoc();
    boxes.clear();
    EXPECT_TRUE(UploadInto(copy)) << AllBoxes();
    EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
    EXPECT_TRUE(copy.IsConnected());
    EXPECT_EQ(copy.GetRegistry()->IsOnline(), S_OK);
    EXPECT_EQ(copy.GetPathState(), GetParam() == DocLink::Tcp ? 2 : 1);
    EXPECT_FALSE(copy.IsTransferring());
    EXPECT_FALSE(copy.GetRegistry()->IsTargetModified() == S_OK);
}

// The upload's reads before the transfer travel in one message: the
// application's revisions, the secure flag and the sizes of the program
// tables (whose reads the transfer then takes instead of asking again).
// Each message of the upload fills its blocks.
TEST_P(UploadSim, TheChecksBeforeTheTransferTakeOneRoundTrip) {
    Downloaded();
    SimFamilyDoc& copy = NewDoc();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
    EXPECT_TRUE(UploadInto(copy)) << AllBoxes();
    std::vector<std::string> before;
    for (const traffic::Block& b : traffic::Blocks(sim)) {
        if (b.payload.rfind("50120004", 0) == 0) break;  // the read of the system programs
        if (!b.reset) before.push_back(b.payload);
    }
    ASSERT_EQ(before.size(), 1u) << testing::PrintToString(before);
    // object, item, read (4): ProductRevInfo's three revisions and
    // PreventUpload, then the TableSize of each program object.
    EXPECT_EQ(before[0].rfind("502221450004" "502222080004" "502221c30004" "502221920004" "501220150004" "500a20150004", 0),
              0u)
        << before[0];
    const std::vector<traffic::Block> blocks = traffic::Blocks(sim);
    EXPECT_EQ(traffic::Sum(blocks).roundTrips, traffic::LeastByMessages(blocks));
}

// The user application takes the uploaded project: its snapshot offers the
// device's non-volatile values, and the project is no longer a change of
// the user's.
TEST_P(UploadSim, TheApplicationTakesTheUploadedProject) {
    Downloaded();
    SimFamilyDoc& copy = NewDoc();
    copy.UApp().SetModified(1);
    Ini("PreferencesCaldrOperation", "UploadNVMOptions", "2");
    answerFor = [](const std::string& text) {
        if (text.find("will be lost") != std::string::npos) return IDYES;
        return text.find("upload the NVM values") != std::string::npos ? IDNO : IDOK;
    };
    boxes.clear();
    EXPECT_TRUE(UploadInto(copy)) << AllBoxes();
    EXPECT_TRUE(Shown("Do you want to upload the NVM values?")) << AllBoxes();
    EXPECT_EQ(copy.UApp().IsModified(), 0);
    EXPECT_FALSE(copy.IsModified());
    EXPECT_EQ(copy.GetCoRegistry().GetSuspendCount(), 0);
}

// Upload All creates the document and hands the path over through the
// settings: the upload takes it and clears the keys.
TEST_P(UploadSim, APathHandedOverInTheSettingsIsTakenOnce) {
    Downloaded();
    SimFamilyDoc& copy = NewDoc();
    Ini("TCP", "IP", GetParam() == DocLink::Tcp ? "127.0.0.1" : "");
    Ini("TCP", "DeviceType", "4660");
    StatusWnd progress("", nullptr, 0);
    boxes.clear();
    EXPECT_TRUE(copy.Upload(progress, CDWordArray{1}, 0)) << AllBoxes();
    EXPECT_EQ(copy.GetPathState(), GetParam() == DocLink::Tcp ? 2 : 1);
    std::string ip;
    GetPrivateProfileCString("TCP", "IP", "none", ip, m_ini.c_str());
    EXPECT_EQ(ip, "");
    EXPECT_EQ(GetPrivateProfileLong("TCP", "DeviceType", -1, m_ini.c_str()), 0);
    EXPECT_EQ(copy.m_scanDeviceType, 4660);
}

// Each refusal of an upload: its message, FALSE, the document offline and
// its project kept.
// The refusals and faults of an upload are a suite apart, so that each
// suite runs in a process and within a time limit of its own.
class UploadFaultSim : public UploadSim {};

TEST_P(UploadFaultSim, ARefusedUploadKeepsTheProject) {
    Downloaded();
    struct Case {
        const char* what;
        std::function<void(UploadSim&, SimFamilyDoc&)> inject;
        const char* message;
        const char* notSaid = nullptr;  // what the boxes must not say
    };
    // A device that answers, but not as asked, was not disconnected.
    const char* const lost = "disconnected";
    const Case cases[] = {
        {"the device refuses a block of the transfer (an exception reply)",
         [](UploadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"exception","fn":90,"skip":8,"code":4,"count":-1)"); },
         "The device refused the upload (exception 4, server device failure).  The upload was not completed.", lost},
        {"a reply of the transfer whose header tells a wrong size",
         [](UploadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"bad_size","fn":90,"skip":8,"count":-1)"); },
         "During the upload the device answered with a wrong size: its header says", lost},
        {"a reply of the transfer with a wrong block id",
         [](UploadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"bad_block_id","fn":90,"skip":8,"count":-1)"); },
         "During the upload the device answered with a wrong block id", lost},
        {"the application is protected by its author",
         [](UploadSim& t, SimFamilyDoc& d) { t.DeviceValue(d, 0x5022, 0x2192, 1); }, "protected by the author"},
        {"the application is newer than this program",
         [](UploadSim& t, SimFamilyDoc& d) {
             t.DeviceValue(d, 0x5022, 0x2145, 20);  // ModuleInterfaceRevision
             t.DeviceValue(d, 0x5022, 0x21C3, 30);  // RegistryRevision
         },
         "because it is newer than what Caldris(IRev 20)"},
        {"a device of another module",
         [](UploadSim& t, SimFamilyDoc& d) { t.SetIdentity(0x010305, t.base, static_cast<WORD>(t.Rev(d))); },
         "does not match the actual drive type"},
        {"the identity cannot be read", [](UploadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"timeout","fn":4,"count":-1)"); },
         "The drive at Modbus address 1 does not answer"},
        {"the device holds no application (its table of system programs is empty)",
         [](UploadSim& t, SimFamilyDoc& d) { t.DeviceValue(d, 0x5012, 0x2015, 0); }, "holds no project to upload"},
        {"the line drops at the checks' message, which carries the secure flag and the table sizes",
         [](UploadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"drop","fn":90,"skip":1,"count":-1)"); },
         "disconnected during the upload"},
        {"the line drops during the transfer and stays down",
         [](UploadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"drop","fn":90,"skip":8,"count":-1)"); },
         "disconnected during the upload"},
        {"the replies of the transfer are lost",
         [](UploadSim& t, SimFamilyDoc&) { t.Fault(R"("kind":"timeout","fn":90,"skip":8,"count":-1)"); },
         "disconnected during the upload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimFamilyDoc& doc = NewDoc();
        const int rev = Rev(doc);
        c.inject(*this, doc);
        doc.UApp().SetModified(1);
        answerFor = [](const std::string& text) { return text.find("will be lost") != std::string::npos ? IDYES : IDOK; };
        boxes.clear();
        EXPECT_FALSE(UploadInto(doc));
        EXPECT_TRUE(Shown(c.message)) << AllBoxes();
        if (c.notSaid) { EXPECT_FALSE(Shown(c.notSaid)) << AllBoxes(); }
        ExpectOfflineAndKept(doc, rev);
        // The project the user had is still a change to be saved.
        EXPECT_EQ(doc.UApp().IsModified(), 1);
        EXPECT_EQ(doc.GetCoRegistry().GetSuspendCount(), 0);
        answerFor = nullptr;
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        for (auto [o, i] : {std::pair<unsigned, unsigned>{0x5022, 0x2192}, {0x5022, 0x2145}, {0x5022, 0x21C3},
                            {0x5012, 0x2015}})
            sim.Cmd(R"({"cmd":"regdev_remove","path":[)" + std::to_string(o) + "," + std::to_string(i) + "]}");
        docs.pop_back();
    }
}

TEST_P(UploadSim, AModifiedProjectIsOnlyOverwrittenOnYes) {
    SimFamilyDoc& doc = NewDoc();
    doc.SetModifiedFlag(TRUE);
    const int state = doc.GetPathState();
    const std::string path = doc.GetStream()->m_open.path;
    answer = IDNO;
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
    EXPECT_FALSE(UploadInto(doc));
    EXPECT_TRUE(Shown("will be lost")) << AllBoxes();
    EXPECT_EQ(sim.CountFrames("01"), 0);
    EXPECT_FALSE(doc.IsConnected());
    // Answered No, the project keeps the path it had.
    EXPECT_EQ(doc.GetPathState(), state);
    EXPECT_EQ(doc.GetStream()->m_open.path, path);
}

// The interface revision of the application a device holds, from the
// revisions it reports: a read that failed never counts as a revision.
TEST_P(UploadSim, TheDeviceApplicationRevisionIgnoresFailedReads) {
    SimFamilyDoc& doc = NewDoc();
    doc.chosenPath = GetParam() == DocLink::Tcp ? "127.0.0.1" : "COM7";
    CDWordArray one{1};
    doc.SetPathState("test", "none", one, 0);
    ASSERT_TRUE(doc.ConnectToDevice(one));
    ASSERT_TRUE(doc.GetStream()->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
    ASSERT_EQ(doc.GetRegistry()->SetOnlineStatus(1), S_OK);
    constexpr int kNone = -1;
    struct Case {
        int module, database, application;  // device values; kNone: the device lacks it
        int identity, expected;
        bool newer;
    };
    const Case cases[] = {
        {kNone, kNone, kNone, 20, 20, false},  // nothing read: the identity's revision stands
        {10, kNone, 9, 7, 9, false},           // the stored application's revision
        {10, kNone, 20, 7, 0, true},           // a failed read is no revision: 20 is newer than 10
        {10, 14, 0, 7, 8, false},              // an application of an older program
        {12, 40, kNone, 7, 36, false},         // above what this program supports
        {9, kNone, 30, 7, 9, false},           // no stored revision below 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.module << "/" << c.database << "/" << c.application);
        for (auto [item, value] : {std::pair<RegistryIdType, int>{0x2145, c.module}, {0x2208, c.database}, {0x21C3, c.application}}) {
            if (value == kNone)
                sim.Cmd(R"({"cmd":"regdev_remove","path":[20514,)" + std::to_string(item) + "]}");
            else
                DeviceValue(doc, 0x5022, item, static_cast<unsigned>(value));
        }
        boxes.clear();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
        if (c.newer) {
            EXPECT_THROW(doc._DeviceApplicationRevision("[test]", static_cast<WORD>(c.identity)), CDisconnectException2);
            EXPECT_TRUE(Shown("newer")) << AllBoxes();
        } else {
            EXPECT_EQ(doc._DeviceApplicationRevision("[test]", static_cast<WORD>(c.identity)), c.expected);
            EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
        }
        // The three revisions travel in one round trip, whichever of them the
        // device lacks (over TCP the connect's restart goes ahead of them).
        const std::vector<traffic::Block> blocks = traffic::Blocks(sim);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(traffic::Sum(blocks).roundTrips, 1);
        EXPECT_EQ(blocks.back().payload, "502221450004" "502222080004" "502221c30004");
        for (size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_TRUE(blocks[i].reset);
    }
}

// The devices at the target addresses, read through the stream: known
// devices of the family only, all of one product.
TEST_P(UploadSim, CompatibilityUsesTheStreamsIdentityReads) {
    SimFamilyDoc& doc = NewDoc();
    CDWordArray one{1};
    doc.SetPathState("test", "none", one, 0);
    ASSERT_TRUE(doc.ConnectToDevice(one));
    struct Case {
        WORD vendor;
        DWORD code;
        const char* message;  // null: compatible
    };
    const Case cases[] = {
        {0x0B15, SimFamilyDoc::kCode, nullptr},
        {0x1234, SimFamilyDoc::kCode, "An unknown device attached (address 1)"},
        {0x0B15, 0x010305, "Incompatible device attached (address 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SetIdentity(c.code, base, static_cast<WORD>(Rev(doc)), c.vendor);
        boxes.clear();
        EXPECT_EQ(doc.IsCompatibleDevice(), c.message == nullptr);
        if (c.message) { EXPECT_TRUE(Shown(c.message)) << AllBoxes(); }
    }
    // A device that does not answer is not taken for a compatible one's kin.
    Fault(R"("kind":"timeout","fn":4,"count":-1)");
    DevInfo info;
    EXPECT_FALSE(doc.GetDeviceInfo(1, info));
    WORD b = 1, m = 1;
    EXPECT_FALSE(doc.GetDeviceRevision(b, m, one));
    DWORD code = 7;
    EXPECT_TRUE(doc.GetDriveTypeA(code, one));
    EXPECT_EQ(code, 0u);
}

TEST_P(UploadSim, AReconnectGoesOnlineOnlyWithTheSameApplication) {
    SimFamilyDoc& doc = Downloaded();
    const auto uploadNvmEnabled = [&] {
        CCmdUI ui;
        EXPECT_TRUE(doc.OnCmdMsg(ZentarBaseDoc::ID_UPDATE_FROM_NVM, &ui));
        return ui.m_bEnabled != 0;
    };
    EXPECT_FALSE(uploadNvmEnabled());
    // Online, the snapshot offers the device's non-volatile values.
    Ini("PreferencesCaldrOperation", "UploadNVMOptions", "2");
    answer = IDNO;
    boxes.clear();
    doc.ReconnectAction();
    EXPECT_TRUE(doc.IsConnected()) << AllBoxes();
    EXPECT_EQ(doc.GetRegistry()->IsOnline(), S_OK);
    EXPECT_EQ(boxes, std::vector<std::string>{"Do you want to upload the NVM values?"});
    EXPECT_TRUE(uploadNvmEnabled());
    answer = IDOK;
    doc.OnDisconnect();
    EXPECT_FALSE(uploadNvmEnabled());
    EXPECT_FALSE(doc.IsConnected());
    EXPECT_NE(doc.GetRegistry()->IsOnline(), S_OK);

    // The device now holds an application of another revision.
    SetIdentity(SimFamilyDoc::kCode, base, 30);
    doc.ReconnectAction();
    EXPECT_TRUE(Shown("Interface Revisions do not match")) << AllBoxes();
    ExpectOfflineAndKept(doc, 36);

    // Without a path nothing is tried.
    doc.m_pathState = 0;
    boxes.clear();
    doc.ReconnectAction();
    EXPECT_TRUE(Shown("has not been defined")) << AllBoxes();
    EXPECT_FALSE(doc.IsConnected());
}

// Cases the link plays no part in, taken over TCP.
class TcpUploadSim : public UploadSim {};

// A conversion asked for while the registry waits for its device is
// refused by the registry: the user is told and the project is unchanged.
TEST_P(TcpUploadSim, AConversionTheRegistryRefusesIsReported) {
    SimFamilyDoc& doc = NewDoc();
    RegTypeEnum type = REG_INVALID;
    doc.GetRegistry()->GetCurrentRegistryType(type);
    ASSERT_TRUE(SUCCEEDED(doc.GetRegistry()->Recreate(type, static_cast<RevEnum>(30), base, 1)));
    CDWordArray one{1};
    doc.SetPathState("test", "none", one, 0);
    ASSERT_TRUE(doc.ConnectToDevice(one));
    ASSERT_TRUE(doc.GetStream()->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
    ASSERT_EQ(doc.GetRegistry()->SetOnlineStatus(1), S_OK);
    Fault(R"("kind":"delay","fn":90,"ms":1500)");
    answerFor = [](const std::string& text) { return text.find("save the current") != std::string::npos ? IDNO : IDOK; };
    bool converted = false;
    // Converted as soon as the event loop runs: the read below waits for its
    // delayed reply meanwhile.
    QTimer::singleShot(0, [&] {
        doc.OnConvert();
        converted = true;
    });
    RegistryIdType atVel[] = {0x5006, 0x2010, 0};
    TqlVariant v;
    doc.GetRegistry()->ReadDirect(atVel, v, static_cast<OnlineValueStorageEnum>(0), 0);
    ASSERT_TRUE(ProcessUntil([&] { return converted; }));
    EXPECT_TRUE(Shown("could not be upgraded")) << AllBoxes();
    EXPECT_EQ(Rev(doc), 30);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Links, UploadSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
INSTANTIATE_TEST_SUITE_P(Tcp, TcpUploadSim, testing::Values(DocLink::Tcp), DocLinkName);
INSTANTIATE_TEST_SUITE_P(Links, UploadFaultSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
