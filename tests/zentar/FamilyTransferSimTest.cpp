// The programmable family's device procedures against the simulated device,
// over Modbus TCP and over a pseudo-terminal: a Vyx-P project downloaded
// (path picked by the scanner, identity, revisions, the registry's download,
// the reboot and reconnection) and uploaded into another document; the
// refusals that must leave the project as it was.
#include "../platform/qt_app.h"
#include "appframe/QdMultiDocTemplate.h"
#include "corelib/IRegistry.h"
#include "corelib/ZentarRevisionInfo.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/registry/WholeTransfer.h"
#include "tests/sim/SimDevice.h"
#include "trace/Utils.h"
#include "platform/profile.h"
#include "tests/platform/modal.h"
#include "tests/zentar/SimDeviceValues.h"
#include "tests/zentar/SimFamilyDoc.h"
#include "zentar/ZentarTemplates.h"
#include "zentar/InitZentarDLL.h"
#include "zentar/cBaseStream.h"
#include "zentar/family/VyxProgDoc.h"

#include "tests/zentar/PollingHold.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <functional>
#include <fstream>

namespace {

// A Vyx-P document made by its template, as File > New makes it.
struct VyxMade : MadeByTemplate<VyxProgDoc> {
    VyxMade() : MadeByTemplate(VyxProgDoc::kTemplateVyxP, &VyxProgDoc::classVyxProgDoc) {}
};

class VyxTransferSim : public FamilySimFixture {
public:
    // No case here tests a time-out: the program's own direct-command wait.
    VyxTransferSim() : FamilySimFixture(3000, 20000, {"motor", "Motor"}) {}

    // A new project whose programs travel to the device (the description
    // data marks none), with the device holding what the procedures read.
    void Prepare(VyxMade& made) {
        ASSERT_TRUE(made->OnNewDocument());
        ASSERT_TRUE(made->_SetAddress(1));
        made->_SetEthernetAddress("127.0.0.1");
        CoRegistry& reg = made->GetCoRegistry();
        // One user program: a project downloads with its programs.
        ASSERT_EQ(reg._CreateProgramInstances(RID_Program, 1), S_OK);
        RevEnum rev = REV_0;
        unsigned short base = 0;
        made->GetRegistry()->GetInterfaceRev(rev, base);
        moduleRev = rev;
        baseRev = base;
        unsigned short type = 0;
        ASSERT_EQ(reg.GetDriveType(type), S_OK);
        driveType = type;
        Device(reg, "ProductRevInfo.RegistryRevision", moduleRev);
        Device(reg, "ProductRevInfo.PreventUpload", 0);
        Device(reg, "MotorAxis.DriveEnableStatus", 0);
        // The reboot after a download: the warm start, then a read of
        // MotorAxis.AtVel that proves the device is back.
        Device(reg, "SysProgram.WarmStart", 0);
        Device(reg, "MotorAxis.AtVel", 0);
        made->SetRebootDelayMs(100);
        made->SetRebootWaitSeconds(10);
        ASSERT_NO_FATAL_FAILURE(DeviceReadyForPrograms(reg));
        Identity(moduleRev, baseRev);
    }
    // A Vyx-P drive (group 1, subgroup 5, model 1, option-1 6) with these interface revisions.
    void Identity(int option, int base, int option2 = 0, int option3 = 0, int product = -1) {
        char regs[160];
        std::snprintf(regs, sizeof regs, R"({"cmd":"set_identity","registers":[2837,1,5,%d,6,%d,%d,0,0,0,0,%d,%d,0]})",
                      product < 0 ? driveType : product, option2, option3, base, option);
        ASSERT_TRUE(sim.Cmd(regs));
    }

    int moduleRev = 0, baseRev = 0, driveType = 1;
};

TEST_P(VyxTransferSim, AProjectDownloadedAndRebootedUploadsIntoAnotherDocument) {
    VyxMade made;
    Prepare(made);
    ASSERT_NO_FATAL_FAILURE(ChangeTheSource(*made.doc));

    made->OnDownload();
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(made->GetPathState(), GetParam() == Link::Tcp ? CmpFamilyDoc::EIP_PATH_USE_TCP : CmpFamilyDoc::EIP_PATH_USE_SERIAL);
    EXPECT_TRUE(made->IsConnected());
    EXPECT_EQ(made->GetRegistry()->IsTargetModified(), S_FALSE);
    made->DisconnectFromDevice(FALSE);

    // The remembered path serves the next download without the scanner.
    made->OnDownload();
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(Shown(), "");
    made->DisconnectFromDevice(FALSE);

    VyxMade copy;
    ASSERT_TRUE(copy->OnNewDocument());
    ASSERT_NO_FATAL_FAILURE(UploadInto(*copy.doc, *made.doc));
    TqlVariant v;
    ASSERT_EQ(copy->GetCoRegistry().GetAttribute("MasterAxis.Source", ATTR_cvxValue, v), S_OK);
    EXPECT_EQ(static_cast<int>(v), 3);
    EXPECT_FALSE(copy->IsModified());
    copy->DisconnectFromDevice(FALSE);

    // The Upload NVM preference takes effect after the upload: "ask" asks.
    ini.Set("PreferencesCaldrOperation", "UploadNVMOptions", "2");
    VyxMade asked;
    ASSERT_TRUE(asked->OnNewDocument());
    StatusWnd window("Upload", nullptr, 0);
    asked->SetPathState(made->GetPathState());
    asked->SetDevicePath(made->GetDevicePath());
    asked->SetSerialPort(made->GetSerialPort());
    AnswerBoxes(IDNO);
    ASSERT_TRUE(asked->Upload(window, CDWordArray{1}, TRUE)) << Shown();
    EXPECT_EQ(Shown(), "Do you want to upload the NVM values?\n") << Shown();
    asked->DisconnectFromDevice(FALSE);
}

// A new project has no Modbus address of its drive (0): its Download asks
// the scanner for the drive without naming address 0 and offers the address
// of the drive found. No sends nothing and keeps no address; Yes takes it,
// and the download goes there.
TEST_P(VyxTransferSim, ANewProjectsDownloadOffersTheAddressOfTheDriveFound) {
    VyxMade made;
    Prepare(made);
    ASSERT_TRUE(made->_SetAddress(0));
    std::string title;
    CmpFamilyDoc::SetDeviceChooser([&](CmpFamilyDoc::ScanRequest& r) {
        ++scans;
        title = r.title;
        r.modbusId = pickedId;
        return GetParam() == Link::Tcp ? std::string("127.0.0.1") : std::string("COM7");
    });
    const std::string offer = ZentarBaseDoc::_NoAddressText(1) + "\n";

    AnswerBoxes(IDNO);
    made->OnDownload();
    EXPECT_EQ(title, "Download: choose the drive (the project has no Modbus address yet)");
    EXPECT_EQ(Shown(), offer);
    EXPECT_EQ(made->GetAddress(), 0u);
    EXPECT_FALSE(made->IsConnected());
    EXPECT_EQ(Erasures(), 0);

    AnswerBoxes(IDYES);
    made->OnDownload();
    EXPECT_EQ(Shown(), offer);
    EXPECT_EQ(made->GetAddress(), 1u);
    EXPECT_TRUE(made->IsConnected());
    EXPECT_EQ(made->GetRegistry()->IsTargetModified(), S_FALSE);
    made->DisconnectFromDevice(FALSE);
}

// The parameter channel carries every value the drive keeps: each is
// edited, downloaded, and uploaded into a new project, and the whole
// registry comes back as it was sent.
TEST_P(VyxTransferSim, AnEditedProjectDownloadedAndUploadedBackIsEqual) {
    VyxMade made;
    Prepare(made);
    VyxMade copy;
    // The drive's address and type stay the drive's.
    ASSERT_NO_FATAL_FAILURE(
        EditedProjectUploadedInto(*made.doc, *copy.doc, {"Modbus.ModbusId", "MotorAxis.DriveType", "MotorAxis.LineVoltage"}));
    EXPECT_EQ(wholetransfer::DifferencesBut(made->GetCoRegistry(), copy->GetCoRegistry(), {wholetransfer::kLinkAddress}),
              "");
}

struct Refusal {
    const char* what;
    std::function<void(VyxTransferSim&, CoRegistry&)> arrange;
    const char* box;  // a box text that must be shown
};

TEST_P(VyxTransferSim, RefusedDownloadsWriteNothingAndKeepTheProjectMarkedModified) {
    const Refusal refusals[] = {
        {"the drive is enabled",
         [](VyxTransferSim& t, CoRegistry& reg) { t.Device(reg, "MotorAxis.DriveEnableStatus", 1); },
         "while the drive is enabled"},
        {"the drive's enable status cannot be read",
         [](VyxTransferSim& t, CoRegistry& reg) { t.Forget(reg, "MotorAxis.DriveEnableStatus"); },
         "while the drive is enabled"},
        {"a device newer than this program",
         [](VyxTransferSim& t, CoRegistry&) { t.Identity(40, t.baseRev); },
         "newer than what Caldris Pro"},
        {"another drive model", [](VyxTransferSim& t, CoRegistry&) { t.Identity(t.moduleRev, t.baseRev, 0, 0, t.driveType + 1); },
         "does not match the actual drive type"},
        {"the node address differs", [](VyxTransferSim& t, CoRegistry&) { t.pickedId = 2; }, "Node Address"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        VyxMade made;
        Prepare(made);
        CoRegistry& reg = made->GetCoRegistry();
        r.arrange(*this, reg);
        made->GetRegistry()->SetTargetModified(1);
        made->OnDownload();
        EXPECT_NE(Shown().find(r.box), std::string::npos) << Shown();
        EXPECT_EQ(Erasures(), 0);
        EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_FALSE);
        EXPECT_FALSE(made->IsConnected());
        AnswerBoxes();
        pickedId = 1;
    }
}

// A drive that answers the transfer's registry messages, but not as asked,
// was not disconnected: the box of a download and of an upload says what
// it did, and the project keeps its values and its mark.
TEST_P(VyxTransferSim, ATransferTheDriveAnswersWronglySaysWhatItDid) {
    struct Case {
        const char* what;
        const char* fault;  // the fault's kind and values
        const char* download;
        const char* upload;
    };
    const Case cases[] = {
        {"an exception reply", R"("kind":"exception","code":2)",
         "The device refused the download (exception 2, illegal data address).  The download was not completed.",
         "The device refused the upload (exception 2, illegal data address).  The upload was not completed."},
        {"a reply whose header tells a wrong size", R"("kind":"bad_size")",
         "During the download the device answered with a wrong size: its header says",
         "During the upload the device answered with a wrong size: its header says"},
        {"a reply with a wrong block id", R"("kind":"bad_block_id")",
         "During the download the device answered with a wrong block id", "During the upload the device answered with a wrong block id"},
    };
    VyxMade source;
    Prepare(source);
    ASSERT_NO_FATAL_FAILURE(ChangeTheSource(*source.doc));
    source->OnDownload();
    ASSERT_EQ(Shown(), "");
    source->DisconnectFromDevice(FALSE);
    // The uploads first, of the project the device holds, each into a
    // project of its own, which keeps its values.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("upload: ") + c.what);
        AnswerBoxes(IDYES);
        VyxMade copy;
        ASSERT_TRUE(copy->OnNewDocument());
        TqlVariant two(2), v;
        ASSERT_EQ(copy->GetCoRegistry().SetAttribute("MasterAxis.Source", ATTR_cvxValue, two), S_OK);
        copy->SetPathState(source->GetPathState());
        copy->SetDevicePath(source->GetDevicePath());
        copy->SetSerialPort(source->GetSerialPort());
        ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":"fault",)") + c.fault + R"(,"fn":90,"skip":8,"count":-1})"));
        StatusWnd window("Upload", nullptr, 0);
        EXPECT_FALSE(copy->Upload(window, CDWordArray{1}, TRUE));
        EXPECT_NE(Shown().find(c.upload), std::string::npos) << Shown();
        EXPECT_EQ(Shown().find("disconnected"), std::string::npos) << Shown();
        EXPECT_FALSE(copy->IsConnected());
        ASSERT_EQ(copy->GetCoRegistry().GetAttribute("MasterAxis.Source", ATTR_cvxValue, v), S_OK);
        EXPECT_EQ(static_cast<int>(v), 2);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("download: ") + c.what);
        AnswerBoxes();
        VyxMade made;
        Prepare(made);
        ASSERT_NO_FATAL_FAILURE(ChangeTheSource(*made.doc));
        ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":"fault",)") + c.fault + R"(,"fn":90,"skip":5,"count":-1})"));
        made->OnDownload();
        EXPECT_NE(Shown().find(c.download), std::string::npos) << Shown();
        EXPECT_EQ(Shown().find("disconnected"), std::string::npos) << Shown();
        EXPECT_FALSE(made->IsConnected());
        EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_FALSE);
        TqlVariant v;
        ASSERT_EQ(made->GetCoRegistry().GetAttribute("MasterAxis.Source", ATTR_cvxValue, v), S_OK);
        EXPECT_EQ(static_cast<int>(v), 3);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
    }
}

// The reboot command does not reboot a drive that may be enabled: an enable
// status the drive refuses to give stops it before the warm start, and the
// user is told what failed.
TEST_P(VyxTransferSim, TheRebootStopsWhenTheEnableStatusCannotBeRead) {
    VyxMade made;
    Prepare(made);
    made->OnDownload();
    ASSERT_EQ(Shown(), "");
    ASSERT_TRUE(made->IsConnected());
    const auto warmStarts = [this] {
        const std::string d = sim.Command(R"({"cmd":"regdev_dump"})");
        const size_t at = d.find("\"warm_starts\": ");
        return at == std::string::npos ? -1 : std::atoi(d.c_str() + at + 15);
    };
    const int before = warmStarts();
    ASSERT_GE(before, 0);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[)" +
                        SimPathIds(PathOf(made->GetCoRegistry(), "MotorAxis.DriveEnableStatus")) +
                        R"(],"code":28928,"count":-1})"));
    AnswerBoxes(IDCANCEL);
    made->OnDeviceReboot();
    EXPECT_EQ(Shown(),
              "Unable to continue with the reboot: the drive's enable status could not be read (Device 1).\n\nCheck "
              "the connection to the drive, then retry.\nReboot Aborted.\n");
    EXPECT_EQ(warmStarts(), before);
    made->DisconnectFromDevice(FALSE);
}

TEST_P(VyxTransferSim, ProtectedApplicationIsRefusedBeforeTheProjectIsConverted) {
    VyxMade made;
    Prepare(made);
    CoRegistry& reg = made->GetCoRegistry();
    made->SetPathState(CmpFamilyDoc::EIP_PATH_UNKNOWN);
    Device(reg, "ProductRevInfo.PreventUpload", 1);
    // The device's application is of another revision: an upload would
    // convert the project first.
    Device(reg, "ProductRevInfo.RegistryRevision", moduleRev - 1);
    made->OnUpload();
    EXPECT_NE(Shown().find("protected by the author"), std::string::npos) << Shown();
    RevEnum rev = REV_0;
    unsigned short base = 0;
    made->GetRegistry()->GetInterfaceRev(rev, base);
    EXPECT_EQ(rev, moduleRev);
    EXPECT_FALSE(made->IsConnected());
}

// A drive of another firmware release converts the project: the question
// names both releases as the user knows them (not as interface revisions),
// and no watch window stays open on the registry that is rebuilt.
TEST_P(VyxTransferSim, TheConversionQuestionNamesTheReleasesAndClosesTheWatchWindows) {
    VyxMade made;
    Prepare(made);
    ini.Set("PreferencesCaldrOperation", "IgnoreFileSaveOnConversion", "0");
    const int deviceRev = moduleRev - 1;
    Identity(deviceRev, baseRev);
    made->OnToolsWatchdriveparameters();
    ASSERT_NE(made->GetSelectWatchDlg(), nullptr);
    std::string asked;
    bool watchOpenWhenAsked = true;
    CmpFamilyDoc::SetConversionQuestion([&](const std::string& text) {
        asked = text;
        watchOpenWhenAsked = made->GetSelectWatchDlg() != nullptr;
        return IDCANCEL;
    });
    made->OnDownload();
    CmpFamilyDoc::SetConversionQuestion({});
    const std::string releases = "Converting from Release Revision (" +
                                 ZentarRevisionInfo::GetVyxpFlashRevFromInterfaceRevZentar(static_cast<RevEnum>(moduleRev)) +
                                 ") to (" +
                                 ZentarRevisionInfo::GetVyxpFlashRevFromInterfaceRevZentar(static_cast<RevEnum>(deviceRev)) +
                                 ").";
    EXPECT_NE(asked.find(releases), std::string::npos) << asked;
    EXPECT_EQ(asked.find("IRev"), std::string::npos) << asked;
    EXPECT_FALSE(watchOpenWhenAsked);
    EXPECT_EQ(made->GetSelectWatchDlg(), nullptr);
    // Cancelled: the project keeps its revision.
    RevEnum rev = REV_0;
    unsigned short base = 0;
    made->GetRegistry()->GetInterfaceRev(rev, base);
    EXPECT_EQ(rev, moduleRev);
    EXPECT_FALSE(made->IsConnected());
    AnswerBoxes();
}

// Change Address checks a new address against the whole Modbus range
// unless the settings name a scanned range: the project's own address is
// then simply the same address, with no question about the range.
TEST_P(VyxTransferSim, ChangeAddressChecksTheModbusRangeUnlessTheSettingsNarrowIt) {
    VyxMade made;
    Prepare(made);
    ASSERT_NO_FATAL_FAILURE(DownloadThenGoOnline(*made.doc));
    const std::string file = GetINIFileName();
    struct Case {
        const char* minNode;  // [Modbus] MinNode, absent when null
        bool asked;           // the question about the scanned range
    };
    for (const Case& c : {Case{nullptr, false}, Case{"2", true}}) {
        SCOPED_TRACE(c.minNode ? c.minNode : "absent");
        WritePrivateProfileString("Modbus", "MinNode", c.minNode, file.c_str());
        WritePrivateProfileString("Modbus", "MaxNode", nullptr, file.c_str());
        AnswerBoxes();
        bool shown = false;
        OnModal([&](QWidget* w) {
            shown = true;
            auto* dlg = qobject_cast<QDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->findChild<QLineEdit*>()->setText("1");
            dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            // A question answered no keeps the dialog open: it is closed.
            if (dlg->isVisible()) dlg->reject();
        });
        made->OnDeviceChangeaddress();
        EXPECT_TRUE(shown);
        EXPECT_EQ(Shown().find("less than the minimum") != std::string::npos, c.asked) << Shown();
    }
    WritePrivateProfileString("Modbus", "MinNode", nullptr, file.c_str());
    AnswerBoxes();
    made->DisconnectFromDevice(FALSE);
}

TEST_P(VyxTransferSim, GoingOnlineReportsAnUnreadableRevisionAsSuch) {
    VyxMade made;
    Prepare(made);
    ASSERT_NO_FATAL_FAILURE(DownloadThenGoOnline(*made.doc));
    made->DisconnectFromDevice(FALSE);

    Forget(made->GetCoRegistry(), "ProductRevInfo.RegistryRevision");
    made->ReconnectAction();
    EXPECT_NE(Shown().find("could not be read"), std::string::npos) << Shown();
    EXPECT_EQ(Shown().find("newer"), std::string::npos);
    EXPECT_FALSE(made->IsConnected());
}

// A hold another holder took on polling stays through every transfer of
// the Vyx-P document, and polling runs again when that holder lets go.
TEST_P(VyxTransferSim, ATransferGivesBackOnlyItsOwnPollingHold) {
    VyxMade made;
    Prepare(made);
    // The Ethernet address an upload reads back, which the project has too.
    Device(made->GetCoRegistry(), "Ethernet.EthernetConfiguration.IpAddress", 0x7F000001);
    ASSERT_NO_FATAL_FAILURE(DownloadThenGoOnline(*made.doc));
    pollinghold::EachKeepsTheHold(*made.doc, pollinghold::Transfers(CDWordArray{1}), [this] {
        const std::string text = Shown();
        AnswerBoxes();
        return text;
    });
    made->DisconnectFromDevice(FALSE);
}

// A drive fault raised on the drive while the project is online: polling
// brings the drive's fault bitmap in and the current fault's text names it
// (bit 0: the encoder state fault), not only its number.
TEST_P(VyxTransferSim, ADriveFaultRaisedOnTheDriveIsShownOnline) {
    VyxMade made;
    Prepare(made);
    ASSERT_TRUE(made->GetUApp());
    made->GetUApp()->Initialize(made->GetRegistry(), nullptr, nullptr, nullptr);
    made->OnDownload();
    ASSERT_EQ(Shown(), "");
    ASSERT_TRUE(made->IsConnected());
    auto reference = [&made] {
        TqlVariant v;
        const std::string text =
            made->GetCoRegistry().GetAttribute("Fault.cvxReference", ATTR_cvxValue, v) == S_OK ? v.GetText() : "";
        const size_t first = text.find_first_not_of(" \r\n");
        return first == std::string::npos ? std::string() : text.substr(first);
    };
    EXPECT_EQ(reference(), "");
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault","bits":1})"));
    EXPECT_TRUE(ProcessUntil([&] { return !reference().empty(); }));
    EXPECT_EQ(reference(), "EncoderStateFault\r\n");
    TqlVariant bitmap;
    ASSERT_EQ(made->GetCoRegistry().GetAttribute("Fault.FaultBitmap1", ATTR_cvxValue, bitmap), S_OK);
    EXPECT_EQ(static_cast<long>(bitmap), 1);
    made->DisconnectFromDevice(FALSE);
}

INSTANTIATE_TEST_SUITE_P(Links, VyxTransferSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace
