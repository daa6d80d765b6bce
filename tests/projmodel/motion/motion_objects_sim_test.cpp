// Gearing, the virtual master, the cam tables and the capture and queue
// pages end to end: a Kor-3 project online to the simulated device. Each
// page is reached from the project tree; the held buttons write their
// serial flags to the drive and clear them on every way a hold ends (the
// writes the drive took are read back in order); a cam table is edited,
// sent to the drive, changed in the project and uploaded back equal to what
// was sent. The pages online are kept as PNGs.
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/PressAndHold.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "projmodel/motion/CamNodes.h"
#include "projmodel/motion/CamPage.h"
#include "projmodel/motion/CaptureQueueProfile.h"
#include "projmodel/motion/GearingPage.h"
#include "projmodel/motion/MotionDevice.h"
#include "projmodel/motion/MotionObjectIds.h"
#include "projmodel/motion/VirtualMasterPage.h"
#include "tests/projmodel/SimProject.h"
#include "tests/projmodel/motion/CamTableBytes.h"
#include "viewkit/IViewkit.h"
#include "viewkit/editors/CamPointModel.h"

#include <QTableView>

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace uapptest;
namespace mid = motion::ids;

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string Path(std::initializer_list<RegistryIdType> ids) {
    std::string out = "[";
    for (RegistryIdType id : ids) out += (out.size() > 1 ? "," : "") + std::to_string(id);
    return out + "]";
}

class MotionObjectsSim : public SimProjectTest<CUAppKor3> {
protected:
    void PrepareDevice() override {
        // The drive holds the serial flags the held buttons write, and cam table 0.
        for (auto path : {Path({mid::kGear, mid::kSerialActivate}), Path({mid::kVirtualMaster, mid::kSerialStop}),
                          Path({mid::kVirtualMaster, mid::kInitiate})})
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":)" + path + R"(,"value":"0000"})"));
        for (auto path : {Path({mid::kVirtualMaster, mid::kSerialPlus}), Path({mid::kVirtualMaster, mid::kSerialMinus})})
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":)" + path + R"(,"value":"00000000"})"));
    }
    bool ShowFromTree(UAppNodeBase* node) {
        pv.Click(node);
        return Until([&] { return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent()->IsDialogLoaded(); });
    }
    template <class Node>
    Node* Find() {
        return FindIn<Node>(uapp.GetUappRoot());
    }
    // The node the tree has, or one hung under the root as its branch would.
    template <class Node>
    Node* Adopt() {
        if (Node* found = Find<Node>()) return found;
        auto* node = new Node(&uapp, &pv.view, pv.module.get());
        uapp.GetUappRoot()->AddChild(node);
        uapp.RefreshChoiceTreeView();
        return node;
    }
    BOOL Enabled(UINT id) {
        BOOL on = FALSE;
        if (IViewkit* c = uapp.GetBvmCurrent()->GetControl(id)) c->IsWindowEnabled(&on);
        return on;
    }
    std::vector<uint8_t> Blob(int n) { return motiontest::CamTableBytes(ir, n); }
    // The atomic writes the drive took since the last call, as "path=value".
    std::vector<std::string> Writes() {
        const std::string reply = sim.Command(R"({"cmd":"regdev_writes"})");
        std::vector<std::string> out;
        static const std::regex item(R"re(\[\s*"([0-9a-fA-F.]+)",\s*"([0-9A-Fa-f]*)")re");
        for (std::sregex_iterator i(reply.begin(), reply.end(), item), end; i != end; ++i)
            out.push_back(std::string((*i)[1]) + "=" + std::string((*i)[2]));
        return out;
    }
};

TEST_F(MotionObjectsSim, ThePagesTakeTheOnlineStateAndTheHeldButtonsClearTheirFlags) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    uapp.ChangeOnlineStatus(1);
    Writes();

    // The virtual master, under the setup branch: jog minus, then plus while
    // minus is held, release; a second press of Stop writes nothing more.
    auto* vm = Find<UApp3VirtualMaster>();
    ASSERT_NE(vm, nullptr);
    ASSERT_TRUE(ShowFromTree(vm));
    auto* vmPage = dynamic_cast<vmVirtualMaster*>(uapp.GetBvmCurrent());
    ASSERT_NE(vmPage, nullptr);
    EXPECT_TRUE(vmPage->IsDialogLoaded());
    vmPage->LeftButtonDown(vmVirtualMaster::kMinus, 0);
    vmPage->LeftButtonDown(vmVirtualMaster::kPlus, 0);
    vmPage->LeftButtonUp(vmVirtualMaster::kPlus, 0);
    vmPage->LeftButtonDown(vmVirtualMaster::kStop, 0);
    vmPage->LeftButtonDown(vmVirtualMaster::kStop, 0);
    vmPage->LeftButtonUp(vmVirtualMaster::kStop, 0);
    const std::string minus = "50bd.2016", plus = "50bd.200d", stop = "50bd.243a";
    EXPECT_EQ(Writes(), (std::vector<std::string>{minus + "=00000001", minus + "=00000000", plus + "=00000001",
                                                  plus + "=00000000", stop + "=0001", stop + "=0000"}));
    Shot("motion_virtual_master_online");
    // Initiate is written to the drive at once.
    TqlVariant click(1L);
    ASSERT_EQ(vmPage->SetAttribute(vmVirtualMaster::kInitiate, ATTR_cvxValue, click), 1);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"50bd.200a=0001"}));

    // A jog held while the page is left is stopped.
    vmPage->LeftButtonDown(vmVirtualMaster::kPlus, 0);
    EXPECT_EQ(vmPage->JogHold().GetState(), PressAndHold::State::Running);
    auto* capture = Find<UApp3Capture>();
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(ShowFromTree(capture));
    EXPECT_EQ(vmPage->JogHold().GetState(), PressAndHold::State::Idle);
    EXPECT_EQ(Writes(), (std::vector<std::string>{plus + "=00000001", plus + "=00000000"}));
    Shot("motion_capture_online");
    auto* queue = Find<UApp3Queue>();
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(ShowFromTree(queue));
    EXPECT_FALSE(Enabled(vmQueue::kKind.countList)) << "the count is locked online";
    Shot("motion_queue_online");

    // Gearing: the gear is active while its button is held; a line gone ends the hold.
    auto* gear = Adopt<UApp3Gear>();
    ASSERT_TRUE(ShowFromTree(gear));
    auto* gearPage = dynamic_cast<vmGear*>(uapp.GetBvmCurrent());
    ASSERT_NE(gearPage, nullptr);
    EXPECT_TRUE(Enabled(vmGear::kActivate));
    Writes();
    gearPage->LeftButtonDown(vmGear::kActivate, 0);
    gearPage->LeftButtonUp(vmGear::kActivate, 0);
    gearPage->LeftButtonDown(vmGear::kActivate, 0);
    uapp.ChangeOnlineStatus(0);
    EXPECT_EQ(gearPage->Hold().GetState(), PressAndHold::State::Idle);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"5039.21ce=0001", "5039.21ce=0000", "5039.21ce=0001",
                                                  "5039.21ce=0000"}));
    EXPECT_FALSE(Enabled(vmGear::kActivate)) << "grey offline";
    uapp.ChangeOnlineStatus(1);
    Shot("motion_gear_online");
    for (const auto& box : boxes.Shown()) ADD_FAILURE() << box.text;
}

TEST_F(MotionObjectsSim, ACamTableEditedAndSentToTheDriveIsUploadedBackEqual) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    auto* cams = Adopt<UApp3Cams>();
    ASSERT_EQ(cams->AddNewCam(), 1);
    auto* table = dynamic_cast<UApp3Camming*>(cams->Instances()[0]);
    ASSERT_NE(table, nullptr);
    // The drive holds a table (with its length in front on the line).
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":)" + Path({mid::kCam, mid::kCamInstance & 0xFF00u, mid::kCamTableArray}) +
                        R"(,"value":")" + Hex(std::vector<uint8_t>(34, 0)) + R"(","counted":true})"));
    // The table is one the drive lets the program write.
    const RegistryIdType writeableTempl[5] = {mid::kCam, mid::kCamInstance, mid::kCamTableWriteable, 0, 0};
    RegistryIdType writeable[5] = {};
    ASSERT_EQ(ir->ConvertInstance(writeableTempl, writeable, 0), S_OK);
    TqlVariant yes(1L);
    ASSERT_EQ(ir->SetAttribute(writeable, ATTR_cvxValue, yes), S_OK);
    uapp.ChangeOnlineStatus(1);
    ASSERT_TRUE(ShowFromTree(table));
    auto* page = dynamic_cast<vmCamming*>(uapp.GetBvmCurrent());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Enabled(vmCamming::kInitiate));
    EXPECT_TRUE(Enabled(vmCamming::kUpload));

    // The user types a new follower position for the second point.
    QAbstractItemModel* grid = nullptr;
    for (QTableView* view : pv.frame.findChildren<QTableView*>())
        if (dynamic_cast<CamPointModel*>(view->model())) grid = view->model();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->setData(grid->index(1, 2), QStringLiteral("1.5")));
    const std::vector<uint8_t> edited = Blob(0);
    ASSERT_NE(edited, vmCamming::DefaultTable(5, 6));
    ASSERT_EQ(edited.size(), 34u);

    // Sent to the drive, then changed in the project, then uploaded back.
    ASSERT_NO_FATAL_FAILURE(motiontest::SendCamTable(ir, 0));
    // The project's table is now one of two points: the drive's of four comes back whole.
    std::vector<uint8_t> shorter = vmCamming::DefaultTable(5, 6);
    shorter.resize(2 + 2 * 8);
    ASSERT_NO_FATAL_FAILURE(motiontest::SetCamTableBytes(ir, 0, shorter));
    TqlVariant click(1L);
    ASSERT_EQ(page->SetAttribute(vmCamming::kUpload, ATTR_cvxValue, click), 1);
    EXPECT_EQ(Blob(0), edited);
    for (const auto& box : boxes.Shown()) ADD_FAILURE() << box.text;
    EXPECT_TRUE(Enabled(vmCamming::kUpload));
    Shot("motion_cam_table_online");

    // The cam commands reach the drive; one it refuses is told.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":)" + Path({mid::kCam, mid::kStop}) + R"(,"value":"0000"})"));
    Writes();
    ASSERT_EQ(page->SetAttribute(vmCamming::kStop, ATTR_cvxValue, click), 1);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"508f.2044=0001"}));
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":)" + Path({mid::kCam, mid::kStop}) + R"(,"code":28928,"count":-1})"));
    ASSERT_EQ(page->SetAttribute(vmCamming::kStop, ATTR_cvxValue, click), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.rfind("The cam stop was refused by the device.", 0), 0u) << boxes.Shown()[0].text;
}

}  // namespace
