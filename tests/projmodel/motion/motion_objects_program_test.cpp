// Gearing, the virtual master, the cam tables and the capture and queue pages
// reached from the program as a user does: File > New makes a Kor-3 project,
// a cam table is added from the collection's command, the project goes
// online to the simulated device and each page is chosen in the project's
// tree. The gear is active while its button is held; the cam table is edited
// in its grid, sent to the device, changed in the project and brought back
// by the page's upload button equal to what was sent.
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "projmodel/motion/CamNodes.h"
#include "projmodel/motion/CamPage.h"
#include "projmodel/motion/CaptureQueueProfile.h"
#include "projmodel/motion/GearingPage.h"
#include "projmodel/motion/MotionObjectIds.h"
#include "projmodel/motion/VirtualMasterPage.h"
#include "projmodel/setup/SetupPageKit.h"
#include "platform/serialport.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/ProjectPrograms.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/projmodel/motion/CamTableBytes.h"
#include "tests/projmodel/motion/MotionProgramFixture.h"
#include "viewkit/editors/CamPointModel.h"

#include <QTableView>
#include <QTest>

#include <functional>

#include <unistd.h>

namespace {

using motiontest::kKor3Template;
using motiontest::MotionProgram;
namespace mid = motion::ids;

std::vector<uint8_t> CamBlob(IRegistry* reg) { return motiontest::CamTableBytes(reg, 0); }

// The point grid of the cam table page shown.
QAbstractItemModel* CamGrid(ZentarView& view) {
    for (QTableView* t : view.GetSoftView()->GetWindow()->findChildren<QTableView*>())
        if (dynamic_cast<CamPointModel*>(t->model())) return t->model();
    return nullptr;
}

// A point typed in the grid of the cam table page shown; the table it makes.
void TypeAPoint(ZentarView& view, IRegistry* reg, std::vector<uint8_t>& edited) {
    QAbstractItemModel* grid = CamGrid(view);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->setData(grid->index(2, 2), QStringLiteral("2.5")));
    edited = CamBlob(reg);
    ASSERT_EQ(edited.size(), 34u);
}

TEST_F(MotionProgram, TheMotionObjectPagesOnlineAndACamTableBackFromTheDrive) {
    ASSERT_NO_FATAL_FAILURE(NewKor3Project("CaldxMotionObjects"));
    UAppNodeBase* root = uapp->GetUappRoot();
    auto* gear = uapptest::FindIn<UApp3Gear>(root);
    auto* cams = uapptest::FindIn<UApp3Cams>(root);
    auto* vm = uapptest::FindIn<UApp3VirtualMaster>(root);
    auto* capture = uapptest::FindIn<UApp3Capture>(root);
    auto* queue = uapptest::FindIn<UApp3Queue>(root);
    ASSERT_TRUE(gear && cams && vm && capture && queue);

    // A cam table, added offline from the collection's command; the drive lets it be written.
    ASSERT_NO_FATAL_FAILURE(AddWriteableCamTable(cams));

    // What the device holds of them, then online to it.
    ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {mid::kGear, mid::kSerialActivate}));
    ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {mid::kVirtualMaster, mid::kSerialPlus}));
    ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {mid::kCam, 0x9500, mid::kCamTableArray}));
    for (RegistryIdType item : {8270, 8271, 8360}) ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20486, item}));
    ASSERT_TRUE(GoOnline(*doc, *uapp)) << doc->GetStream()->GetLastStatusText();
    Writes({});

    // Each page from the tree.
    UAppNodeBase* table = cams->Instances()[0];
    const struct {
        UAppNodeBase* node;
        UINT dialog;
        const char* shot;
    } pages[] = {{vm, vmVirtualMaster::kDialog, "motion_program_virtual_master"},
                 {capture, vmCapture::kKind.dialog, "motion_program_capture"},
                 {queue, vmQueue::kKind.dialog, nullptr},
                 {cams, UApp3Cams::kDialog, nullptr},
                 {table, UApp3Camming::kDialog, nullptr},
                 {gear, vmGear::DialogFor(setup::ModuleRev(reg)), "motion_program_gear"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.node->GetCaption());
        BaseViewManager* page = Choose(*view, *uapp, p.node);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetuiDialog(), p.dialog);
        if (p.shot) Shot(app->Frame(), p.shot);
    }

    // The gear is active while its button is held.
    QAbstractButton* activate = Button(*view, vmGear::kActivate);
    ASSERT_NE(activate, nullptr);
    ASSERT_TRUE(activate->isEnabled());
    QTest::mousePress(activate, Qt::LeftButton);
    QTest::mouseRelease(activate, Qt::LeftButton);
    using W = std::vector<std::string>;
    EXPECT_EQ(Writes({"5039.21ce"}), W({"5039.21ce=1", "5039.21ce=0"}));

    // The cam table: a point typed in its grid, the table sent to the drive,
    // changed in the project, then uploaded back by the page's button.
    ASSERT_NE(Choose(*view, *uapp, table), nullptr);
    std::vector<uint8_t> edited;
    ASSERT_NO_FATAL_FAILURE(TypeAPoint(*view, reg, edited));
    ASSERT_NO_FATAL_FAILURE(motiontest::SendCamTable(reg, 0));
    ASSERT_NO_FATAL_FAILURE(motiontest::SetCamTableBytes(reg, 0, vmCamming::DefaultTable(5, 6)));
    QAbstractButton* upload = Button(*view, vmCamming::kUpload);
    ASSERT_NE(upload, nullptr);
    ASSERT_TRUE(upload->isEnabled());
    QTest::mouseClick(upload, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return CamBlob(reg) == edited; })) << AllBoxes();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();  // the charts paint
    Shot(app->Frame(), "motion_program_cam_table");

    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

// A Kor-3 project made through File > New for a drive on a serial line,
// which takes the project with Device > Download and gives it to another
// new project with Device > Upload Drive.
class MotionTransfer : public MotionProgram {
protected:
    void SetUp() override {
        MotionProgram::SetUp();
        PointProgramAtSerialDrive(ini, sim.TcpPort(), "2000");
        WritePrivateProfileString("Serial", "FlashErase", "10000", ini.c_str());
        plat::MapComPort(7, sim.RtuPath());
        ::setenv("CALDX_COM7", sim.RtuPath().c_str(), 1);
        plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            for (const char* installation : {"Motor Definition file", "motor ddf files", "RkInitialize.ini"})
                if (r.text.find(installation) != std::string::npos) return IDOK;
            boxes.push_back(r.text);
            // The drive's non-volatile values stay where they are; nothing is saved.
            if (r.text.find("upload the NVM values") != std::string::npos || r.text.rfind("Save changes to ", 0) == 0)
                return IDNO;
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":1})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
    }
    void TearDown() override {
        ::unsetenv("CALDX_COM7");
        MotionProgram::TearDown();
    }
    // A new Kor-3 project at the drive's address whose programs travel.
    void NewProjectForTheDrive(const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(NewKor3Project(name));
        ASSERT_TRUE(doc->_SetAddress(1));
    }
    // The drive is a Kor-3 of the project's kind, standing still.
    void DriveOfTheProjectsKind() {
        unsigned short driveType = 0;
        ASSERT_EQ(reg->GetDriveType(driveType), S_OK);
        RevEnum rev = REV_0;
        unsigned short base = 0;
        reg->GetInterfaceRev(rev, base);
        char identity[200];
        std::snprintf(identity, sizeof identity,
                      R"({"cmd":"set_identity","registers":[2837,1,%u,%u,5,0,0,16689,8224,16946,8224,%u,%u,0,0]})",
                      static_cast<unsigned>(doc->GetProductSubGroupFromRegistry()), static_cast<unsigned>(driveType),
                      static_cast<unsigned>(base), static_cast<unsigned>(rev));
        ASSERT_TRUE(sim.Cmd(identity));
        for (auto [object, item] : {std::pair<RegistryIdType, RegistryIdType>{0x5006, 0x206A}, {0x500A, 0x206B},
                                    {0x5012, 0x2025}, {0x5012, 0x200B}, {0x5006, 0x2010}, {0x5022, 0x2192}})
            ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {object, item}));
    }
    // Another new project of the kind, which takes the drive's with Device >
    // Upload Drive; the questions asked on the way are in `boxes`.
    ZentarBaseDoc* UploadIntoANewProject() {
        ZentarBaseDoc* copy =
            NewProjectThroughMenu(*app, FindTemplate(*app, kKor3Template), QStringLiteral("Kor-3 Setup"));
        if (!copy || copy == doc || !copy->_SetAddress(1)) return nullptr;
        boxes.clear();
        PickFirstScannedDevice(nullptr, nullptr);
        if (!menus::Choose(app->Frame(), "&Device", "U&pload Drive")) return nullptr;
        return copy;
    }
    // Only the questions whether to drop what the new project holds and
    // whether to take the drive's non-volatile values (no).
    void OnlyTheUploadQuestions() {
        // The new project holds nothing entered that the upload replaces.
        ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes[0], "Do you want to upload the NVM values?") << AllBoxes();
    }
};

// A cam table edited on its page in a new Kor-3 project goes to the drive
// with Device > Download, as the system program that makes it, and comes
// back equal into another new project with Device > Upload Drive.
TEST_F(MotionTransfer, ACamTableEditedOnItsPageGoesToTheDriveWithTheDownload) {
    ASSERT_NO_FATAL_FAILURE(NewProjectForTheDrive("CaldxCamDownload"));
    // A project goes to the drive with a user program.
    ASSERT_EQ(doc->GetCoRegistry()._CreateProgramInstances(0x500A, 1), S_OK);
    auto* cams = uapptest::FindIn<UApp3Cams>(uapp->GetUappRoot());
    ASSERT_NE(cams, nullptr);

    // A cam table from the collection's New, a point typed in its grid.
    ASSERT_NE(Choose(*view, *uapp, cams), nullptr);
    EXPECT_EQ(uapp->OnCommand(CUApp::kCmdNew), 1);  // the tree's New
    ASSERT_EQ(cams->GetInstanceCount(), 1) << AllBoxes();
    ASSERT_NE(Choose(*view, *uapp, cams->Instances()[0]), nullptr);
    std::vector<uint8_t> edited;
    ASSERT_NO_FATAL_FAILURE(TypeAPoint(*view, reg, edited));
    const QString typed = CamGrid(*view)->data(CamGrid(*view)->index(2, 2)).toString();
    ASSERT_NO_FATAL_FAILURE(DriveOfTheProjectsKind());

    // Device > Download, to the drive the scanner finds.
    boxes.clear();
    PickFirstScannedDevice(nullptr, nullptr);
    ASSERT_TRUE(menus::Choose(app->Frame(), "&Device", "Down&load"));
    ASSERT_TRUE(doc->IsConnected()) << AllBoxes() << sim.Command(R"({"cmd":"regdev_dump"})").substr(0, 3000);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    // The drive holds the table as edited, in the system program that makes
    // the cam table when the drive starts.
    std::string hex;
    for (uint8_t b : edited) {
        char t[3];
        std::snprintf(t, sizeof t, "%02x", b);
        hex += t;
    }
    const std::string held = sim.Command(R"({"cmd":"regdev_dump"})");
    const size_t program = held.find("\"5012.84");
    ASSERT_NE(program, std::string::npos) << held.substr(0, 2000);
    EXPECT_NE(held.find("508f9500", program), std::string::npos) << held.substr(0, 4000);
    EXPECT_NE(held.find(hex, program), std::string::npos) << hex << "\n" << held.substr(0, 4000);
    ASSERT_TRUE(menus::Choose(app->Frame(), "&Device", "&Disconnect"));

    // Another new project of the kind takes it back with Device > Upload
    // Drive: the cam table comes back as edited, and its page shows it.
    ZentarBaseDoc* copy = UploadIntoANewProject();
    ASSERT_NE(copy, nullptr);
    ASSERT_NO_FATAL_FAILURE(OnlyTheUploadQuestions());
    EXPECT_EQ(CamBlob(copy->GetRegistry()), edited);
    auto* copyView = dynamic_cast<ZentarView*>(copy->GetFirstView());
    CUApp* copyUapp = copy->GetUApp();
    ASSERT_TRUE(copyView && copyUapp);
    auto* copyCams = uapptest::FindIn<UApp3Cams>(copyUapp->GetUappRoot());
    ASSERT_NE(copyCams, nullptr);
    ASSERT_EQ(copyCams->GetInstanceCount(), 1) << AllBoxes();
    ASSERT_NE(Choose(*copyView, *copyUapp, copyCams->Instances()[0]), nullptr);
    QAbstractItemModel* grid = CamGrid(*copyView);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->data(grid->index(2, 2)).toString(), typed);

    CloseProgram();
}

// A Kor-3 project without a user program goes to the drive with Device >
// Download: its system programs and the auto-start program that calls them
// reach the drive, and another new project takes them back.
TEST_F(MotionTransfer, AProjectWithoutAUserProgramGoesToTheDrive) {
    ASSERT_NO_FATAL_FAILURE(NewProjectForTheDrive("CaldxNoUserProgram"));
    TqlVariant users;
    ASSERT_EQ(doc->GetCoRegistry().GetAttribute("Program.TableSize", ATTR_cvxValue, users), S_OK);
    ASSERT_EQ(static_cast<long>(users), 0);
    ASSERT_NO_FATAL_FAILURE(DriveOfTheProjectsKind());

    // The project's menus are the frame's once its window is active.
    ASSERT_TRUE(ProcessUntil([&] { return menus::Enabled(app->Frame(), "&Device", "Down&load"); }));
    boxes.clear();
    PickFirstScannedDevice(nullptr, nullptr);
    ASSERT_TRUE(menus::Choose(app->Frame(), "&Device", "Down&load"));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(doc->IsConnected());
    EXPECT_EQ(doc->GetRegistry()->IsTargetModified(), S_FALSE);
    const std::string held = sim.Command(R"({"cmd":"regdev_dump"})");
    EXPECT_NE(held.find("\"5012.8400\""), std::string::npos) << held.substr(0, 2000);  // the auto-start program
    EXPECT_EQ(held.find("\"500a.84"), std::string::npos) << held.substr(0, 2000);      // no user program
    const std::string sent = roundtrip::Programs(doc->GetCoRegistry());
    ASSERT_TRUE(menus::Choose(app->Frame(), "&Device", "&Disconnect"));

    ZentarBaseDoc* copy = UploadIntoANewProject();
    ASSERT_NE(copy, nullptr);
    ASSERT_NO_FATAL_FAILURE(OnlyTheUploadQuestions());
    EXPECT_EQ(roundtrip::Programs(copy->GetCoRegistry()), sent);

    CloseProgram();
}

}  // namespace
