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
#include "tests/projmodel/motion/MotionProgramFixture.h"
#include "viewkit/editors/CamPointModel.h"

#include <QTableView>
#include <QTest>

#include <unistd.h>

namespace {

using motiontest::kKor3Template;
using motiontest::MotionProgram;
namespace mid = motion::ids;

std::vector<uint8_t> CamBlob(IRegistry* reg) {
    const RegistryIdType templ[5] = {mid::kCam, mid::kCamInstance, mid::kCamTableArray, 0, 0};
    RegistryIdType at[5] = {};
    CByteArray bytes;
    if (reg->ConvertInstance(templ, at, 0) != S_OK || !fieldbus::ReadTableBytes(reg, at, bytes)) return {99};
    return bytes;
}

TEST_F(MotionProgram, TheMotionObjectPagesOnlineAndACamTableBackFromTheDrive) {
    AServerApp::Environment env;
    env.instanceName = "CaldxMotionObjects-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1100, 800);
    ZentarBaseDoc* doc = NewProjectThroughMenu(app, FindTemplate(app, kKor3Template), QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CUApp* uapp = doc->GetUApp();
    ASSERT_NE(uapp, nullptr);
    IRegistry* reg = doc->GetRegistry();
    UAppNodeBase* root = uapp->GetUappRoot();
    auto* gear = uapptest::FindIn<UApp3Gear>(root);
    auto* cams = uapptest::FindIn<UApp3Cams>(root);
    auto* vm = uapptest::FindIn<UApp3VirtualMaster>(root);
    auto* capture = uapptest::FindIn<UApp3Capture>(root);
    auto* queue = uapptest::FindIn<UApp3Queue>(root);
    ASSERT_TRUE(gear && cams && vm && capture && queue);

    // A cam table, added offline from the collection's command; the drive lets it be written.
    ASSERT_NE(Choose(*view, *uapp, cams), nullptr);
    EXPECT_EQ(cams->OnCommand(cams::kCmdNew, 0), 1);
    ASSERT_EQ(cams->GetInstanceCount(), 1) << AllBoxes();
    const RegistryIdType writeableTempl[5] = {mid::kCam, mid::kCamInstance, mid::kCamTableWriteable, 0, 0};
    RegistryIdType writeable[5] = {};
    ASSERT_EQ(reg->ConvertInstance(writeableTempl, writeable, 0), S_OK);
    TqlVariant yes(1L);
    ASSERT_EQ(reg->SetAttribute(writeable, ATTR_cvxValue, yes), S_OK);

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
        if (p.shot) Shot(app.Frame(), p.shot);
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
    QAbstractItemModel* grid = nullptr;
    for (QTableView* t : view->GetSoftView()->GetWindow()->findChildren<QTableView*>())
        if (dynamic_cast<CamPointModel*>(t->model())) grid = t->model();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->setData(grid->index(2, 2), QStringLiteral("2.5")));
    const std::vector<uint8_t> edited = CamBlob(reg);
    ASSERT_EQ(edited.size(), 34u);
    const RegistryIdType blobTempl[5] = {mid::kCam, mid::kCamInstance, mid::kCamTableArray, 0, 0};
    RegistryIdType blob[5] = {};
    ASSERT_EQ(reg->ConvertInstance(blobTempl, blob, 0), S_OK);
    TqlVariant value;
    ASSERT_EQ(reg->GetAttribute(blob, ATTR_cvxValue, value), S_OK);
    ASSERT_EQ(reg->WriteDirect(blob, value, 1), S_OK);
    ASSERT_TRUE(fieldbus::WriteTableBytes(reg, blob, vmCamming::DefaultTable(5, 6)));
    QAbstractButton* upload = Button(*view, vmCamming::kUpload);
    ASSERT_NE(upload, nullptr);
    ASSERT_TRUE(upload->isEnabled());
    QTest::mouseClick(upload, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return CamBlob(reg) == edited; }, 10000)) << AllBoxes();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();  // the charts paint
    Shot(app.Frame(), "motion_program_cam_table");

    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

}  // namespace
