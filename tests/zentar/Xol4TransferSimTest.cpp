// The Xol4 option module's device procedures against the simulated drive,
// whose CMP channel carries the module's registry messages and parameter
// reads, over Modbus TCP and over a pseudo-terminal: a project downloaded,
// rebooted and uploaded into another document; going online; the checks
// an upload makes before it converts the project; a fault at each step of
// a transfer, which must leave the project as it was.
#include "../platform/qt_app.h"
#include "appframe/QdMultiDocTemplate.h"
#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/registry/WholeTransfer.h"
#include "tests/sim/SimDevice.h"
#include "tests/zentar/SimDeviceValues.h"
#include "tests/zentar/SimFamilyDoc.h"
#include "zentar/Xol4RebootDlg.h"
#include "zentar/ZentarTemplates.h"
#include "zentar/family/Xol4Doc.h"

#include "tests/zentar/PollingHold.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>

// Named: the test program may build its sources as one unit.
namespace xol4_sim {

// A Xol4 (Rk) document made by its template, as File > New makes it.
struct XolMade : MadeByTemplate<Xol4Doc> {
    XolMade() : MadeByTemplate(Xol4Doc::kTemplateRk, &Xol4Doc::classXol4Doc) {}
};

int Value(Xol4Doc& doc, const char* name) {
    TqlVariant v;
    EXPECT_EQ(doc.GetCoRegistry().GetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
    return static_cast<int>(static_cast<long>(v));
}

int ModuleRev(Xol4Doc& doc) {
    RevEnum rev = REV_0;
    unsigned short base = 0;
    doc.GetRegistry()->GetInterfaceRev(rev, base);
    return static_cast<int>(rev);
}

class Xol4TransferSim : public FamilySimFixture {
public:
    // The program's own reply time-out and wait for a direct command: only
    // a case that loses replies shortens them (ShortWaits).
    Xol4TransferSim() : FamilySimFixture(kReplyTimeoutMs, kDirectReadMs, {"motor", "Motor", "RkInitialize.ini"}) {}
    static constexpr int kReplyTimeoutMs = 2000, kDirectReadMs = 20000;

    // For a case whose replies are lost: short waits from the next connection on.
    void ShortWaits(bool shortWaits = true) {
        ini.Set("TCP", "NormalTimeout", std::to_string(shortWaits ? 1000 : kReplyTimeoutMs));
        ini.Set("Commhub", "DirectReadTimeout", std::to_string(shortWaits ? 1500 : kDirectReadMs));
    }

    // A new project with one user program, the drive holding the module
    // (slot 3) at the project's revision and what the procedures read.
    void Prepare(XolMade& made) {
        ASSERT_TRUE(made->OnNewDocument());
        ASSERT_TRUE(made->_SetAddress(1));
        // The project's Ethernet address, which the drive has too: the
        // reboot after a download finds the drive there again.
        TqlVariant address(static_cast<unsigned long>(0x7F000001));
        ASSERT_EQ(made->GetCoRegistry().SetAttribute("SlotTmplEthernet.IpAddress", ATTR_cvxValue, address), S_OK);
        ASSERT_EQ(made->_GetEthernetAddresFromRegistry(), "127.0.0.1");
        // The reboot after a download: the warm start, the drive already in
        // the project's operating mode, and the read that proves the module
        // is back.
        made->SetRebootWaitSeconds(10);
        made->SetRebootDelayMs(100);
        Xol4RebootDlg::Timing fast;
        fast.modeChangeLimit = 4;
        fast.msDivisor = 20;
        made->SetRebootTiming(fast);
        CoRegistry& reg = made->GetCoRegistry();
        DriveParam(11, 31, Value(*made.doc, "RkDrive.DriveMode"));
        Device(reg, "SysProgram.WarmStart", 0);
        ASSERT_NO_FATAL_FAILURE(DeviceZero(reg, {0x5006, 0x2060}));
        ASSERT_EQ(reg._CreateProgramInstances(RID_Program, 1), S_OK);
        moduleRev = ModuleRev(*made.doc);
        Device(reg, "ProductRevInfo.FWMaxRegRev", moduleRev);
        Device(reg, "ProductRevInfo.UserAppRegRev", moduleRev);
        Device(reg, "ProductRevInfo.PreventUpload", 0);
        ASSERT_NO_FATAL_FAILURE(DeviceReadyForPrograms(reg));
        DriveParam(8, 9, 0);               // the drive is disabled
        DriveParam(17, 51, moduleRev);     // the module's interface revision
    }
    void DriveParam(int menu, int param, int value) {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_param","menu":)" + std::to_string(menu) + R"(,"param":)" +
                            std::to_string(param) + R"(,"value":)" + std::to_string(value) + "}"));
    }
    // A registry message travelled through the CMP channel to the module's slot.
    bool CmpStreamUsed() { return sim.CountFrames("01400300010000") > 0; }

    int moduleRev = 0;
};

TEST_P(Xol4TransferSim, AProjectDownloadedAndRebootedUploadsIntoAnotherDocument) {
    XolMade made;
    Prepare(made);
    ASSERT_NO_FATAL_FAILURE(ChangeTheSource(*made.doc));
    // The drive's continuous current, which the project takes after a transfer.
    DriveParam(11, 32, 1001);

    made->OnDownload();
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(scans, 1);
    // A serial choice leaves the project's Ethernet address as it was.
    EXPECT_EQ(made->_GetEthernetAddresFromRegistry(), "127.0.0.1");
    EXPECT_TRUE(CmpStreamUsed());
    EXPECT_EQ(made->GetPathState(),
              GetParam() == Link::Tcp ? CmpFamilyDoc::EIP_PATH_USE_TCP : CmpFamilyDoc::EIP_PATH_USE_SERIAL);
    EXPECT_TRUE(made->IsConnected());
    EXPECT_EQ(made->GetRegistry()->IsTargetModified(), S_FALSE);
    EXPECT_EQ(Value(*made.doc, "MotorAxis.cvxDriveContinuousCurrent"), 1001);
    EXPECT_EQ(Value(*made.doc, "MotorAxis.cvxDrivePeakCurrent"), 1751);
    made->DisconnectFromDevice(FALSE);

    XolMade copy;
    ASSERT_TRUE(copy->OnNewDocument());
    ASSERT_EQ(Value(*copy.doc, "Program.TableSize"), 0);
    ASSERT_NO_FATAL_FAILURE(UploadInto(*copy.doc, *made.doc));
    // What the module keeps came back: the user program and the system programs.
    for (const char* name : {"Program.TableSize", "SysProgram.TableSize"})
        EXPECT_EQ(Value(*copy.doc, name), Value(*made.doc, name)) << name;
    EXPECT_EQ(Value(*copy.doc, "Program.TableSize"), 1);
    EXPECT_EQ(Value(*copy.doc, "MotorAxis.cvxDriveContinuousCurrent"), 1001);
    EXPECT_FALSE(copy->IsModified());

    copy->DisconnectFromDevice(FALSE);
}

// Every value the module keeps is edited, downloaded, and uploaded into a
// new project: the whole registry comes back as it was sent. (A suite of
// its own: the line carries the whole project twice.)
class Xol4WholeSim : public Xol4TransferSim {};

TEST_P(Xol4WholeSim, AnEditedProjectDownloadedAndUploadedBackIsEqual) {
    XolMade made;
    Prepare(made);
    // A module in the empty slot 2, given as the slot's page gives it: the
    // slot's module type, and the slot rebuilt for that module, whose
    // settings are then edited with the rest.
    TqlVariant module(3L);
    ASSERT_EQ(made->GetCoRegistry().SetAttribute("Hardware.Slot2ModuleType", ATTR_cvxValue, module), S_OK);
    ASSERT_EQ(made->GetRegistry()->SetXol4SlotType(2, static_cast<EnumXol4SlotType>(3)), S_OK);
    ASSERT_EQ(made->GetRegistry()->SwapXol4SlotType(2), S_OK);
    XolMade copy;
    // The drive's operating mode, address and type stay the drive's.
    ASSERT_NO_FATAL_FAILURE(EditedProjectUploadedInto(
        *made.doc, *copy.doc, {"RkDrive.DriveMode", "Modbus.ModbusId", "MotorAxis.DriveType", "MotorAxis.LineVoltage"}));
    EXPECT_EQ(wholetransfer::DifferencesBut(
                  made->GetCoRegistry(), copy->GetCoRegistry(),
                  {{"MotorAxis.DriveType", "an upload takes the drive's type from the identity the drive reports"},
                   {"SlotTmplEthernet.IpAddress",
                    "a template slots are made from, which does not travel; the test gives the project its "
                    "Ethernet address there"}}),
              "");
}

// Going online checks the module, its application's revision and type and
// whether the application is protected; each refusal says why and leaves
// the document offline.
TEST_P(Xol4TransferSim, GoingOnlineChecksTheModuleAndItsApplication) {
    XolMade made;
    Prepare(made);
    ASSERT_NO_FATAL_FAILURE(DownloadThenGoOnline(*made.doc));
    EXPECT_EQ(made->GetRegistry()->IsOnline(), S_OK);
    made->DisconnectFromDevice(FALSE);

    struct Case {
        const char* what;
        std::function<void(Xol4TransferSim&, CoRegistry&)> arrange;
        const char* box;
    };
    const Case cases[] = {
        {"no motion module in any slot", [](Xol4TransferSim& t, CoRegistry&) { t.DriveParam(17, 1, 0); },
         "not of the same drive type"},
        {"an application newer than this program",
         [](Xol4TransferSim& t, CoRegistry& r) { t.Device(r, "ProductRevInfo.UserAppRegRev", 40); }, "(IRev 40)"},
        {"an application of another revision",
         [](Xol4TransferSim& t, CoRegistry& r) { t.Device(r, "ProductRevInfo.UserAppRegRev", t.moduleRev - 1); },
         "Interface Revisions do not match"},
        {"an unreadable revision",
         [](Xol4TransferSim& t, CoRegistry& r) { t.Forget(r, "ProductRevInfo.UserAppRegRev"); }, "could not be read"},
        {"a protected application",
         [](Xol4TransferSim& t, CoRegistry& r) { t.Device(r, "ProductRevInfo.PreventUpload", 1); },
         "protected by the author"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerBoxes();
        c.arrange(*this, made->GetCoRegistry());
        made->ReconnectAction();
        EXPECT_NE(Shown().find(c.box), std::string::npos) << Shown();
        EXPECT_FALSE(made->IsConnected());
        DriveParam(17, 1, 303);
        Device(made->GetCoRegistry(), "ProductRevInfo.UserAppRegRev", moduleRev);
        Device(made->GetCoRegistry(), "ProductRevInfo.PreventUpload", 0);
    }
}

// An upload asks what would make it fail before it converts the project:
// a refused upload leaves the project at its revision.
TEST_P(Xol4TransferSim, AnUploadIsRefusedBeforeTheProjectIsConverted) {
    struct Case {
        const char* what;
        std::function<void(Xol4TransferSim&, CoRegistry&)> arrange;
        const char* box;
    };
    const Case cases[] = {
        {"the module holds no application",
         [](Xol4TransferSim& t, CoRegistry& r) { t.Device(r, "SysProgram.TableSize", 0); }, "does not exist"},
        {"the table size cannot be read",
         [](Xol4TransferSim& t, CoRegistry&) {
             ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_error","path":[)" + std::to_string(RID_SysProgram) + "," +
                                   std::to_string(RID_TableSize) + R"(],"code":28928,"count":1})"));
         },
         "does not exist"},
        {"the application is protected",
         [](Xol4TransferSim& t, CoRegistry& r) { t.Device(r, "ProductRevInfo.PreventUpload", 1); },
         "protected by the author"},
        {"the application is newer than this program",
         [](Xol4TransferSim& t, CoRegistry& r) { t.Device(r, "ProductRevInfo.UserAppRegRev", 40); }, "(IRev 40)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortWaits(false);
        AnswerBoxes();
        XolMade made;
        Prepare(made);
        CoRegistry& reg = made->GetCoRegistry();
        made->SetPathState(CmpFamilyDoc::EIP_PATH_UNKNOWN);
        // The device's application is of another revision: an upload that
        // went on would convert the project first.
        Device(reg, "ProductRevInfo.UserAppRegRev", moduleRev - 1);
        Device(reg, "SysProgram.TableSize", 1);  // the module holds an application
        c.arrange(*this, reg);
        StatusWnd window("Upload", nullptr, 0);
        EXPECT_FALSE(made->Upload(window, CDWordArray{1}, TRUE));
        EXPECT_NE(Shown().find(c.box), std::string::npos) << Shown();
        EXPECT_EQ(ModuleRev(*made.doc), moduleRev);
        EXPECT_FALSE(made->IsConnected());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
    }
}

// A fault at a step of a download or an upload: the transfer fails and
// says so, the document ends offline and the project keeps its values
// and its marks.
// The fault cases wait out lost replies: a suite of their own.
class Xol4FaultSim : public Xol4TransferSim {};

TEST_P(Xol4FaultSim, AFaultAtAStepFailsTheTransferAndKeepsTheProject) {
    struct Case {
        const char* what;
        bool download;
        std::function<void(Xol4TransferSim&, CoRegistry&)> arrange;
        const char* box;
        bool beforeTheTransfer = false;  // the device's program is untouched
        bool answered = false;  // the device answered: the boxes do not say it was disconnected
    };
    // A fault that loses or drops replies waits them out, briefly.
    auto fault = [](const std::string& json) {
        return [json](Xol4TransferSim& t, CoRegistry&) {
            t.ShortWaits(json.find(R"("kind":"timeout")") != std::string::npos ||
                         json.find(R"("kind":"drop")") != std::string::npos);
            ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"fault",)" + json + "}"));
        };
    };
    const Case cases[] = {
        {"download: the identity's reply is lost", true, fault(R"("kind":"timeout","fn":64,"cls":16,"count":-1)"),
         "Disconnecting", true},
        {"download: the line drops during the transfer", true, fault(R"("kind":"drop","fn":64,"cls":1,"skip":6,"count":-1)"),
         "not completed"},
        {"download: the drive refuses the current's read after the transfer", true,
         fault(R"("kind":"cmp_status","status":2,"cls":16,"count":-1)"), "Disconnecting"},
        {"download: the non-volatile values cannot be read", true,
         [](Xol4TransferSim& t, CoRegistry& r) {
             t.ini.Set("PreferencesCaldrOperation", "DownloadOptions", "1");
             std::string ids;
             for (RegistryIdType id : PathOf(r, "SerialEE.TableSize")) ids += (ids.empty() ? "" : ",") + std::to_string(id);
             ASSERT_TRUE(t.sim.Cmd(R"({"cmd":"regdev_error","path":[)" + ids + R"(],"code":28928,"count":1})"));
         },
         "SerialEE.TableSize", true},
        {"upload: the revision's reply is lost", false, fault(R"("kind":"timeout","fn":64,"cls":1,"skip":2,"count":-1)"),
         "upload was not completed"},
        {"upload: the line drops during the transfer", false, fault(R"("kind":"drop","fn":64,"cls":1,"skip":4,"count":-1)"),
         "upload was not completed"},
        {"upload: the drive refuses the module's messages during the transfer", false,
         fault(R"("kind":"exception","code":4,"fn":64,"cls":1,"skip":4,"count":-1)"),
         "The device refused the upload (exception 4, server device failure).  The upload was not completed.", false,
         true},
        {"upload: a reply of the transfer whose header tells a wrong size", false,
         fault(R"("kind":"bad_size","fn":64,"cls":1,"skip":4,"count":-1)"),
         "During the upload the device answered with a wrong size: its header says", false, true},
        {"upload: a reply of the transfer with a wrong block id", false,
         fault(R"("kind":"bad_block_id","fn":64,"cls":1,"skip":4,"count":-1)"),
         "During the upload the device answered with a wrong block id", false, true},
        {"download: the drive refuses the module's messages during the transfer", true,
         fault(R"("kind":"exception","code":2,"fn":64,"cls":1,"skip":6,"count":-1)"),
         "The device refused the download (exception 2, illegal data address).  The download was not completed.",
         false, true},
        {"download: a reply of the transfer whose header tells a wrong size", true,
         fault(R"("kind":"bad_size","fn":64,"cls":1,"skip":6,"count":-1)"),
         "During the download the device answered with a wrong size: its header says", false, true},
        {"download: a reply of the transfer with a wrong block id", true,
         fault(R"("kind":"bad_block_id","fn":64,"cls":1,"skip":6,"count":-1)"),
         "During the download the device answered with a wrong block id", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortWaits(false);
        AnswerBoxes();
        XolMade made;
        Prepare(made);
        CoRegistry& reg = made->GetCoRegistry();
        TqlVariant source(3);
        ASSERT_EQ(reg.SetAttribute("MasterAxis.Source", ATTR_cvxValue, source), S_OK);
        ASSERT_TRUE(made->GetUApp());
        made->GetUApp()->Initialize(made->GetRegistry(), nullptr, nullptr, nullptr);
        made->GetRegistry()->SetTargetModified(1);
        made->SetModifiedFlag(TRUE);
        Device(reg, "SysProgram.TableSize", 1);  // the module holds an application
        c.arrange(*this, reg);
        const int erasures = Erasures();
        if (c.download) {
            made->OnDownload();
            if (c.beforeTheTransfer) { EXPECT_EQ(Erasures(), erasures); }
        } else {
            made->SetPathState(CmpFamilyDoc::EIP_PATH_UNKNOWN);
            // The question whether to drop the changes is answered yes.
            AnswerBoxes(IDYES);
            StatusWnd window("Upload", nullptr, 0);
            EXPECT_FALSE(made->Upload(window, CDWordArray{1}, TRUE));
        }
        EXPECT_NE(Shown().find(c.box), std::string::npos) << Shown();
        if (c.answered) { EXPECT_EQ(Shown().find("disconnected"), std::string::npos) << Shown(); }
        EXPECT_FALSE(made->IsConnected());
        EXPECT_EQ(ModuleRev(*made.doc), moduleRev);
        EXPECT_EQ(Value(*made.doc, "MasterAxis.Source"), 3);
        EXPECT_EQ(Value(*made.doc, "Program.TableSize"), 1);
        EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_FALSE);
        EXPECT_TRUE(made->IsModified());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        ini.Set("PreferencesCaldrOperation", "DownloadOptions", "0");
    }
}

// Before a download the user application's snapshot reads the module's
// non-volatile values; a device that holds none downloads as before.
TEST_P(Xol4TransferSim, TheDownloadReadsTheNonVolatileValuesFirst) {
    XolMade made;
    Prepare(made);
    ini.Set("PreferencesCaldrOperation", "DownloadOptions", "1");
    Device(made->GetCoRegistry(), "SerialEE.TableSize", 0);
    // The project's view sets its user application up on the registry.
    ASSERT_TRUE(made->GetUApp());
    made->GetUApp()->Initialize(made->GetRegistry(), nullptr, nullptr, nullptr);
    made->OnDownload();
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(made->IsConnected());
    EXPECT_EQ(made->GetRegistry()->IsTargetModified(), S_FALSE);
    made->DisconnectFromDevice(FALSE);
}

// A hold another holder took on polling stays through every transfer of
// the option module's document, and polling runs again when that holder
// lets go.
TEST_P(Xol4TransferSim, ATransferGivesBackOnlyItsOwnPollingHold) {
    XolMade made;
    Prepare(made);
    ASSERT_NO_FATAL_FAILURE(DownloadThenGoOnline(*made.doc));
    pollinghold::EachKeepsTheHold(*made.doc, pollinghold::Transfers(CDWordArray{1}), [this] {
        const std::string text = Shown();
        AnswerBoxes();
        return text;
    });
    made->DisconnectFromDevice(FALSE);
}

// The simulated drive playing the option module by itself, as `scripts/run
// --sim=option-module` starts it: nothing is set on the drive by hand. A new
// project with edited values downloads, and an upload into another new
// project gives back every value that travels.
class Xol4PlayedSim : public Xol4TransferSim {
public:
    // The project's side only: its address, its Ethernet address (the
    // drive's Ethernet module has 127.0.0.1) and quick reboot waits.
    void PrepareProject(XolMade& made) {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"option_module"})"));
        ASSERT_TRUE(made->OnNewDocument());
        ASSERT_TRUE(made->_SetAddress(1));
        TqlVariant address(static_cast<unsigned long>(0x7F000001));
        ASSERT_EQ(made->GetCoRegistry().SetAttribute("SlotTmplEthernet.IpAddress", ATTR_cvxValue, address), S_OK);
        made->SetRebootWaitSeconds(10);
        made->SetRebootDelayMs(100);
        Xol4RebootDlg::Timing fast;
        fast.modeChangeLimit = 4;
        fast.msDivisor = 20;
        made->SetRebootTiming(fast);
    }
};

TEST_P(Xol4PlayedSim, AnEditedProjectDownloadsAndUploadsIntoANewProject) {
    XolMade made;
    PrepareProject(made);
    ASSERT_EQ(made->GetCoRegistry()._CreateProgramInstances(RID_Program, 1), S_OK);
    XolMade copy;
    // The drive's operating mode, address and type stay the drive's.
    ASSERT_NO_FATAL_FAILURE(EditedProjectUploadedInto(
        *made.doc, *copy.doc, {"RkDrive.DriveMode", "Modbus.ModbusId", "MotorAxis.DriveType", "MotorAxis.LineVoltage"}));
    EXPECT_EQ(Value(*copy.doc, "Program.TableSize"), 1);
    EXPECT_EQ(wholetransfer::DifferencesBut(
                  made->GetCoRegistry(), copy->GetCoRegistry(),
                  {{"MotorAxis.DriveType", "an upload takes the drive's type from the identity the drive reports"},
                   {"SlotTmplEthernet.IpAddress",
                    "a template slots are made from, which does not travel; the test gives the project its "
                    "Ethernet address there"}}),
              "");
    // The drive's own currents, read after each transfer: its 2.10 A rating.
    EXPECT_EQ(Value(*copy.doc, "MotorAxis.cvxDriveContinuousCurrent"), 210);
}

// Upload Drive asks whether to take the drive's non-volatile values too;
// answered Yes, the drive's table of the values it keeps is read, the
// values come into the upload and no failure is shown.
TEST_P(Xol4PlayedSim, AnUploadTakesTheNonVolatileValuesWhenAsked) {
    XolMade made;
    PrepareProject(made);
    made->OnDownload();
    ASSERT_EQ(Shown(), "");
    made->DisconnectFromDevice(FALSE);
    ini.Set("PreferencesCaldrOperation", "UploadNVMOptions", "2");
    XolMade copy;
    ASSERT_TRUE(copy->OnNewDocument());
    StatusWnd window("Upload", nullptr, 0);
    copy->SetPathState(made->GetPathState());
    copy->SetDevicePath(made->GetDevicePath());
    copy->SetSerialPort(made->GetSerialPort());
    AnswerBoxes(IDYES);
    ASSERT_TRUE(copy->Upload(window, CDWordArray{1}, TRUE)) << Shown();
    EXPECT_EQ(Shown(), "Do you want to upload the NVM values?\n");
    // The drive's table of what it keeps was read to take them.
    const std::string tableReads = sim.Command(R"({"cmd":"regdev_reads","path":[20523,8444]})");
    const size_t at = tableReads.find("\"reads\": ");
    EXPECT_GT(at == std::string::npos ? 0 : std::atoi(tableReads.c_str() + at + 9), 0) << tableReads;
    copy->DisconnectFromDevice(FALSE);
}

// A drive fault raised on the drive while the project is online: polling
// brings the host drive's error in and the error text names it with the
// drive's own trip code and its name.
TEST_P(Xol4PlayedSim, ADriveFaultRaisedOnTheDriveIsShownOnline) {
    XolMade made;
    PrepareProject(made);
    ASSERT_TRUE(made->GetUApp());
    made->GetUApp()->Initialize(made->GetRegistry(), nullptr, nullptr, nullptr);
    made->OnDownload();
    ASSERT_EQ(Shown(), "");
    ASSERT_TRUE(made->IsConnected());
    auto reference = [&made] {
        TqlVariant v;
        return made->GetCoRegistry().GetAttribute("Xol4Error.cvxReference", ATTR_cvxValue, v) == S_OK ? v.GetText()
                                                                                                       : std::string();
    };
    EXPECT_EQ(reference().find("Trip Code"), std::string::npos) << reference();
    // The project stays online a while first, as a user's does: the
    // drive's errors are read several times before it takes its fault.
    auto feedbackReads = [&] {
        const std::string answer = sim.Command(R"({"cmd":"regdev_reads","path":[20486,8270]})");
        const size_t n = answer.find("\"reads\": ");
        return n == std::string::npos ? -1 : std::atoi(answer.c_str() + n + 9);
    };
    const int before = feedbackReads();
    ASSERT_TRUE(ProcessUntil([&] { return feedbackReads() >= before + 3; })) << "the project is not polled";
    // The host drive trips on an output over-current (trip code 3).
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault","bits":1,"trip":3})"));
    EXPECT_TRUE(ProcessUntil([&] { return reference().find("Trip Code") != std::string::npos; })) << reference();
    EXPECT_TRUE(ProcessUntil([&] { return reference().find("\r\nTrip Code: OI.AC (3)\r\n") != std::string::npos; }))
        << reference();
    EXPECT_NE(Value(*made.doc, "Xol4Error.RkDriveErrorsBitmap"), 0);
    made->DisconnectFromDevice(FALSE);
}

INSTANTIATE_TEST_SUITE_P(Links, Xol4TransferSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);
INSTANTIATE_TEST_SUITE_P(Links, Xol4PlayedSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);
INSTANTIATE_TEST_SUITE_P(Links, Xol4FaultSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);
INSTANTIATE_TEST_SUITE_P(Links, Xol4WholeSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace xol4_sim
