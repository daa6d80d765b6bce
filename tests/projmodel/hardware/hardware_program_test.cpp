// The hardware branch in the program, as a user works it: File > New makes
// an option-module project, whose tree shows the hardware branch; Path
// Change and Reconnect take it online to the simulated drive; the slot's
// page, reached from the tree, changes the module fitted in the slot online,
// and the drive takes the change with the project's update. The drive
// encoder page loads the motor's measured values back from the drive.
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "projmodel/CUApp.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/hardware/SlotCommsSupportClass.h"
#include "projmodel/hardware/SlotEthernetSupportClass.h"
#include "projmodel/hardware/UApp3Slot.h"
#include "projmodel/hardware/Xol4PID.h"
#include "projmodel/hardware/vmXol4Slot.h"
#include "projmodel/setup/DriveEncoderPage.h"
#include "registry/CoRegistry.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ProjectPrograms.h"
#include "registry/ProgramBlob.h"
#include "tests/registry/WholeTransfer.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "tests/projmodel/hardware/RkProgramFixture.h"
#include "tests/sim/SimValues.h"
#include "trace/Utils.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITab.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/family/CmpFamilyDoc.h"
#include "zentar/family/Xol4Doc.h"

#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <fstream>
#include <unistd.h>

namespace hardware_program {

using hardwaretest::kRkTemplate;

void TreeTexts(const QAbstractItemModel& model, const QModelIndex& parent, std::vector<std::string>& rows) {
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        rows.push_back(model.data(i).toString().toStdString());
        TreeTexts(model, i, rows);
    }
}

class HardwareProgram : public hardwaretest::RkProgram {
protected:
    void SetUp() override {
        RkProgram::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":1})"));
    }
    void Device(CoRegistry& reg, const char* name, int value) { SetSimValue(sim, reg, name, value); }
    void DriveParam(int menu, int param, int value) {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_param","menu":)" + std::to_string(menu) + R"(,"param":)" +
                            std::to_string(param) + R"(,"value":)" + std::to_string(value) + "}"));
    }
};

TEST_F(HardwareProgram, ANewRkProjectChangesASlotsModuleOnlineFromItsPage) {
    AServerApp::Environment env;
    env.instanceName = "CaldxHardware-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1100, 760);
    QdMultiDocTemplate* rk = FindTemplate(app, kRkTemplate);
    ASSERT_NE(rk, nullptr);
    auto* doc = dynamic_cast<CmpFamilyDoc*>(NewProjectThroughMenu(app, rk, QStringLiteral("Ostrel Rk Setup")));
    ASSERT_NE(doc, nullptr);
    CUApp* uapp = doc->GetUApp();
    ASSERT_NE(uapp, nullptr);
    CoRegistry& reg = doc->GetCoRegistry();
    // A new project opens without a message box.
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // The project's tree has the hardware branch with the drive and its slots.
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    std::vector<std::string> rows;
    TreeTexts(view->GetTreeCtrl()->List()->Model(), {}, rows);
    for (const char* node : {"Hardware", "Drive Encoder"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), node), rows.end()) << node;
    for (const char* slot : {"Slot 1 - ", "Slot 2 - ", "Slot 3 - "})
        EXPECT_NE(std::find_if(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(slot, 0) == 0; }),
                  rows.end())
            << slot;

    // The drive holds the project's module and application; Path Change,
    // then Reconnect: the project goes online.
    ASSERT_NO_FATAL_FAILURE(TakeOnline(app, *doc));
    // Neither File > New nor going online asks the user anything.
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    boxes.clear();

    // Slot 1's page from the tree; the user fits an Ethernet module there.
    // The module reports its actual data rate, which the page shows live.
    SetSimValueAt(sim, {0x5064, 0x2311}, 4, 100);
    auto* slot1 = dynamic_cast<UApp3SlotBase*>(uapp->GetUappRoot()->FindNode(UAppNodeBase::idSlot1));
    ASSERT_NE(slot1, nullptr);
    ASSERT_TRUE(Click(view, uapp, slot1));
    vmXol4SlotBase* page = slot1->SlotPage();
    ASSERT_NE(page, nullptr);
    TqlVariant ethernet(9L);
    ASSERT_EQ(page->SetAttribute(41199, ATTR_cvxValue, ethernet), 1);
    EnumXol4SlotType type{};
    ASSERT_EQ(doc->GetRegistry()->GetXol4SlotType(1, type), S_OK);
    EXPECT_EQ(static_cast<int>(type), 9);
    EXPECT_EQ(page->GetCurrentModuleType(), 9);
    EXPECT_NE(dynamic_cast<SlotEthernetSupportClass*>(page->GetSupport()), nullptr);
    EXPECT_EQ(slot1->GetCaption(), "Slot 1 - Xol-Ethernet");
    std::string shown;
    EXPECT_TRUE(ProcessUntil(
        [&] {
            for (QLineEdit* e : app.Frame()->findChildren<QLineEdit*>())
                if (e->property("ctrlId").toInt() == static_cast<int>(SlotEthernetSupportClass::kActualDataRate)) {
                    shown = e->text().toStdString();
                    return e->isEnabled() && shown == "100";
                }
            return false;
        }))
        << shown << " " << [&] {
               TqlVariant v, k;
               RegistryIdType at[5] = {0x5064, 0x2311, 0, 0, 0};
               HRESULT a = reg.GetAttribute(at, ATTR_cvxValue, v), b = reg.GetAttribute(at, ATTR_korValue, k);
               return std::to_string(a) + ":" + v.GetText() + " " + std::to_string(b) + ":" + k.GetText() + " dump " +
                      sim.Command(R"({"cmd":"regdev_dump"})").substr(0, 300);
           }();
    Shot(app.Frame(), "hardware_program_slot_online");
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // The drive encoder page: the motor is the project's own, and the user
    // loads the measured values and the loop gains back from the drive.
    auto* encoderNode = uapp->GetUappRoot()->FindNode(UAppNodeBase::idDriveEncoder);
    ASSERT_NE(encoderNode, nullptr);
    TqlVariant servo(3L), own(0L);
    ASSERT_EQ(reg.SetAttribute("RkDrive.DriveMode", ATTR_cvxValue, servo), S_OK);
    ASSERT_EQ(reg.SetAttribute("Motor.UseDDF", ATTR_cvxValue, own), S_OK);
    ASSERT_TRUE(Click(view, uapp, encoderNode));
    auto* encoderPage = dynamic_cast<vmDriveEncoder*>(encoderNode->GetViewManager());
    ASSERT_NE(encoderPage, nullptr);
    const std::vector<std::pair<const char*, const char*>> loaded = {
        {"Motor.PhaseResistanceSPFeedB", "Motor.PhaseResistanceSP"},
        {"Motor.PhaseInductanceSPFeedB", "Motor.PhaseInductanceSP"},
        {"Motor.EncoderPhaseAngleFeedB", "Motor.EncoderPhaseAngle"},
        {"RkDrive.CurLoopProportionalGainFeedB", "RkDrive.CurrentLoopProportionalGain"},
        {"RkDrive.CurLoopIntegralGainFeedB", "RkDrive.CurrentLoopIntegralGain"},
        {"RkDrive.VelLoopProportionalGainFeedB", "RkDrive.VelocityLoopProportionalGain"},
        {"RkDrive.VelLoopIntegralGainFeedB", "RkDrive.VelocityLoopIntegralGain"},
        {"RkDrive.VelLoopDerivativeGainFeedB", "RkDrive.VelocityLoopDerivativeGain"}};
    int measured = 11;
    for (const auto& l : loaded) Device(reg, l.first, measured++);
    auto value = [&](const char* name) {
        TqlVariant v;
        return SUCCEEDED(reg.GetAttribute(name, ATTR_cvxValue, v)) ? static_cast<long>(v) : -12345L;
    };
    // A read the drive refuses: nothing is taken, the user is told.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[)" + SimPathIds(PathOf(reg, "RkDrive.VelLoopDerivativeGainFeedB")) +
                        R"(],"code":28928,"count":1})"));
    const long before = value("Motor.PhaseResistanceSP");
    EXPECT_FALSE(encoderPage->LoadServoFromDrive());
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("did not answer"), std::string::npos) << boxes[0];
    EXPECT_EQ(value("Motor.PhaseResistanceSP"), before);
    boxes.clear();
    // Again: every value comes, and the drive's own gains are used.
    TqlVariant press(1L);
    EXPECT_EQ(encoderPage->SetAttribute(vmDriveEncoder::kLoadServo, ATTR_cvxValue, press), 1);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    measured = 11;
    for (const auto& l : loaded) EXPECT_EQ(value(l.second), measured++) << l.second;
    EXPECT_EQ(value("MotorAxis.ModuleGainsEnable"), 0);
    EXPECT_NE(value("RkDrive.UserGainsEnable"), 0);
    Shot(app.Frame(), "hardware_program_drive_encoder_online");

    doc->DisconnectFromDevice(FALSE);
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

// A Profibus module fitted in Slot 1 online: the module page's "Online Data"
// shows the words that the drive's module exchanges with its master.
TEST_F(HardwareProgram, AProfibusModuleInASlotShowsTheDrivesWordsOnline) {
    AServerApp::Environment env;
    env.instanceName = "CaldxHardwareWords-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1100, 760);
    auto* doc = dynamic_cast<CmpFamilyDoc*>(
        NewProjectThroughMenu(app, FindTemplate(app, kRkTemplate), QStringLiteral("Ostrel Rk Setup")));
    ASSERT_NE(doc, nullptr);
    CUApp* uapp = doc->GetUApp();
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(TakeOnline(app, *doc));

    // The drive's module: the master sends 1234 5678 ... and receives 9ABC ...
    // (the raw data of data block instances 0 and 1 under the slot).
    std::string sendData = "12345678", receiveData = "9abc";
    sendData.resize(128, '0');
    receiveData.resize(128, '0');
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20580,20888,38656,9008],"value":")" + sendData + "\"}"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20580,20888,38657,9008],"value":")" + receiveData + "\"}"));

    // Slot 1's page from the tree; the user fits a Profibus module there.
    auto* slot1 = dynamic_cast<UApp3SlotBase*>(uapp->GetUappRoot()->FindNode(UAppNodeBase::idSlot1));
    ASSERT_NE(slot1, nullptr);
    ASSERT_TRUE(Click(view, uapp, slot1));
    vmXol4SlotBase* page = slot1->SlotPage();
    ASSERT_NE(page, nullptr);
    TqlVariant profibus(7L);
    ASSERT_EQ(page->SetAttribute(41199, ATTR_cvxValue, profibus), 1);
    auto* support = dynamic_cast<SlotCommsSupportClass*>(page->GetSupport());
    ASSERT_NE(support, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return support->OnlineData().IsOnline() && support->OnlineData().Root(); }));
    auto hex = [&](int direction, size_t record) {
        const auto& records = support->OnlineData().Records(direction);
        return record < records.size() ? records[record].row->ElementAt(1).GetValue() : std::string("<no row>");
    };
    EXPECT_TRUE(ProcessUntil([&] { return hex(0, 0) == "0x1234" && hex(0, 1) == "0x5678" && hex(1, 0) == "0x9ABC"; }))
        << hex(0, 0) << " " << hex(0, 1) << " " << hex(1, 0);
    EXPECT_EQ(support->OnlineData().Root()->ElementAt(0).GetValue(), "Master Send Data");
    if (auto* tab = fieldbus::QueryControl<ITab>(page->GetControl(SlotCommsSupportClass::kPages), IID_ITab)) {
        tab->SelectLogicalPage(3);  // "Online Data", as a click on its tab
        tab->Release();
    }
    Shot(app.Frame(), "hardware_program_profibus_online_data");
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    doc->DisconnectFromDevice(FALSE);
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

// The round trip: a new option-module project with Slot 1 changed to an
// Ethernet module on its page and the PID loop switched on on its page goes
// to the simulated drive by Device > Download; a second new project takes it
// back by Upload, slot, setting, programs and parameters equal.
TEST_F(HardwareProgram, ASlotAndAModuleSettingChangedOnTheirPagesTravelThroughTheDriveAndBack) {
    AServerApp::Environment env;
    env.instanceName = "CaldxHardwareTrip-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1100, 760);
    QdMultiDocTemplate* rk = FindTemplate(app, kRkTemplate);
    ASSERT_NE(rk, nullptr);
    auto newProject = [&]() -> Xol4Doc* {
        auto* d = dynamic_cast<Xol4Doc*>(NewProjectThroughMenu(app, rk, QStringLiteral("Ostrel Rk Setup")));
        if (!d || !d->_SetAddress(1)) return nullptr;
        // The drive answers at the project's Ethernet address; its reboot
        // after the download is quick.
        TqlVariant address(static_cast<unsigned long>(0x7F000001));
        if (d->GetCoRegistry().SetAttribute("SlotTmplEthernet.IpAddress", ATTR_cvxValue, address) != S_OK) return nullptr;
        d->SetRebootWaitSeconds(10);
        d->SetRebootDelayMs(100);
        Xol4RebootDlg::Timing fast;
        fast.modeChangeLimit = 4;
        fast.msDivisor = 20;
        d->SetRebootTiming(fast);
        return d;
    };
    Xol4Doc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    CUApp* uapp = doc->GetUApp();
    ASSERT_NE(uapp, nullptr);
    CoRegistry& reg = doc->GetCoRegistry();
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    // A module takes no project without a user program.
    ASSERT_EQ(reg._CreateProgramInstances(0x500A, 1), S_OK);

    // Slot 1's page: an Ethernet module fitted there.
    auto* slot1 = dynamic_cast<UApp3SlotBase*>(uapp->GetUappRoot()->FindNode(UAppNodeBase::idSlot1));
    ASSERT_NE(slot1, nullptr);
    ASSERT_TRUE(Click(view, uapp, slot1));
    ASSERT_NE(slot1->SlotPage(), nullptr);
    TqlVariant ethernet(9L);
    ASSERT_EQ(slot1->SlotPage()->SetAttribute(41199, ATTR_cvxValue, ethernet), 1);
    // The module fitted answers at the drive's address.
    TqlVariant address(static_cast<unsigned long>(0x7F000001));
    ASSERT_EQ(reg.SetAttribute("Xol4Slot1.IpAddress", ATTR_cvxValue, address), S_OK);
    ASSERT_EQ(doc->_GetEthernetAddresFromRegistry(), "127.0.0.1");
    // Slot 2's page: a universal encoder with its own lines per revolution.
    auto* slot2 = dynamic_cast<UApp3SlotBase*>(uapp->GetUappRoot()->FindNode(UAppNodeBase::idSlot2));
    ASSERT_NE(slot2, nullptr);
    ASSERT_TRUE(Click(view, uapp, slot2));
    ASSERT_NE(slot2->SlotPage(), nullptr);
    TqlVariant encoder(4L), lines(2500L);
    ASSERT_EQ(slot2->SlotPage()->SetAttribute(41202, ATTR_cvxValue, encoder), 1);
    ASSERT_EQ(reg.SetAttribute("Xol4Slot2.EncoderLinesPerRev", ATTR_cvxValue, lines), S_OK);
    // The PID loop's page: the loop is used.
    std::function<UAppNodeBase*(TqlNode<>*)> findPid = [&](TqlNode<>* node) -> UAppNodeBase* {
        for (; node; node = node->GetNext()) {
            if (auto* found = dynamic_cast<UApp3Xol4PID*>(node)) return found;
            if (TqlNode<>* child = node->GetChild())
                if (UAppNodeBase* found = findPid(child->FindHead())) return found;
        }
        return nullptr;
    };
    UAppNodeBase* pid = findPid(uapp->GetUappRoot());
    ASSERT_TRUE(pid && Click(view, uapp, pid));
    auto* pidPage = dynamic_cast<vmXol4PID*>(pid->GetViewManager());
    ASSERT_NE(pidPage, nullptr);
    TqlVariant on(1L);
    EXPECT_EQ(pidPage->SetAttribute(vmXol4PID::kUsed, ATTR_cvxValue, on), 1);
    auto value = [](CoRegistry& r, const char* name) {
        TqlVariant v;
        return SUCCEEDED(r.GetAttribute(name, ATTR_cvxValue, v)) ? v.GetText() : std::string("<none>");
    };
    ASSERT_NE(value(reg, "PID.PIDUsed"), "0");

    // The drive holds the module at the project's revision, at rest.
    RevEnum rev = REV_0;
    unsigned short base = 0;
    doc->GetRegistry()->GetInterfaceRev(rev, base);
    const int moduleRev = static_cast<int>(rev);
    for (const char* name : {"ProductRevInfo.FWMaxRegRev", "ProductRevInfo.UserAppRegRev"}) Device(reg, name, moduleRev);
    Device(reg, "ProductRevInfo.PreventUpload", 0);
    Device(reg, "SysProgram.WarmStart", 0);
    TqlVariant mode;
    ASSERT_EQ(reg.GetAttribute("RkDrive.DriveMode", ATTR_cvxValue, mode), S_OK);
    DriveParam(11, 31, static_cast<int>(static_cast<long>(mode)));
    DriveParam(8, 9, 0);
    DriveParam(17, 51, moduleRev);
    for (std::pair<RegistryIdType, RegistryIdType> at :
         {std::pair<RegistryIdType, RegistryIdType>{0x5006, 0x2060}, {0x5006, 0x206A}, {0x500A, 0x206B}, {0x5012, 0x2025}}) {
        RegistryIdType path[5] = {at.first, at.second, 0, 0, 0};
        TqlVariant v;
        ASSERT_EQ(reg.GetAttribute(path, ATTR_cvxValue, v), S_OK);
        SetSimValueAt(sim, {at.first, at.second}, static_cast<size_t>(v.GetSize()), 0);
    }

    // Device > Download.
    boxes.clear();
    app.Frame()->SendCommand(ZentarBaseDoc::ID_GLOBAL_DOWNLOAD);
    ASSERT_TRUE(doc->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    const std::string programs = roundtrip::Programs(reg);
    Shot(app.Frame(), "hardware_program_downloaded");
    app.Frame()->SendCommand(ZentarBaseDoc::ID_GLOBAL_DISCONNECT);

    // A second new project's Upload.
    Xol4Doc* copy = newProject();
    ASSERT_NE(copy, nullptr);
    boxes.clear();
    app.Frame()->SendCommand(ZentarBaseDoc::ID_DEVICE_UPLOADDRIVE);
    CoRegistry& back = copy->GetCoRegistry();
    // The new project is replaced without a question.
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EnumXol4SlotType type{};
    ASSERT_EQ(copy->GetRegistry()->GetXol4SlotType(1, type), S_OK) << AllBoxes();
    EXPECT_EQ(static_cast<int>(type), 9);
    ASSERT_EQ(copy->GetRegistry()->GetXol4SlotType(2, type), S_OK);
    EXPECT_EQ(static_cast<int>(type), 4);
    EXPECT_EQ(roundtrip::Programs(back), programs);
    for (const char* name :
         {"Hardware.Slot1ModuleType", "Hardware.Slot2ModuleType", "Xol4Slot1.IpAddress", "Xol4Slot2.EncoderLinesPerRev",
          "RkDrive.DriveMode", "MotorAxis.cvxDriveContinuousCurrent", "PID.PIDUsed"})
        EXPECT_EQ(value(back, name), value(reg, name)) << name;
    auto* slotBack = dynamic_cast<UApp3SlotBase*>(copy->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idSlot1));
    ASSERT_NE(slotBack, nullptr);
    EXPECT_EQ(slotBack->GetCaption(), "Slot 1 - Xol-Ethernet");
    Shot(app.Frame(), "hardware_program_uploaded");

    copy->DisconnectFromDevice(FALSE);
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

}  // namespace hardware_program
