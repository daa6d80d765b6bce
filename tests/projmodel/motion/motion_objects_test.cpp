// Gearing, torque mode, the virtual master, the cam tables and the capture,
// queue and profile pages over the real parameter registry of a device, in a
// project view: the rules of each page as the user meets them, the cam
// collection's configuration block, the cam page's guards (a type change, an
// export onto an existing file, the default table), and the count pages'
// question, quiet time and refused writes. The pages are kept as PNGs.
#include "../RegistryProject.h"
#include "CamTableBytes.h"
#include "appframe/PrintJob.h"
#include "appframe/Text.h"
#include "corelib/CCmdUI.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/PressAndHold.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "projmodel/motion/CamNodes.h"
#include "projmodel/motion/CamPage.h"
#include "projmodel/motion/CaptureQueueProfile.h"
#include "projmodel/motion/GearingPage.h"
#include "projmodel/motion/MotionObjectIds.h"
#include "projmodel/motion/TorqueModePage.h"
#include "projmodel/motion/VirtualMasterPage.h"
#include "registry/CoRegistry.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/IViewkit.h"
#include "viewkit/editors/CoSvcCamCtrl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace uapptest;
namespace mid = motion::ids;

class MotionObjects : public RegistryProject {
protected:
    void Open(RegTypeEnum type, int rev) { OpenProject(type, rev); }
    void TearDown() override {
        vmCamming::SetFileChooser({});
        RegistryProject::TearDown();
    }
    template <class Node>
    Node* Find() {
        return FindIn<Node>(uapp.GetUappRoot());
    }
    long Value(std::initializer_list<RegistryIdType> ids, long fallback = -12345) {
        TqlVariant v;
        if (FAILED(ir->GetAttribute(Address(ids).ids, ATTR_cvxValue, v))) return fallback;
        try {
            return static_cast<long>(v);
        } catch (...) {
            return fallback;
        }
    }
    void Set(std::initializer_list<RegistryIdType> ids, long value) {
        TqlVariant v(value);
        ASSERT_EQ(ir->SetAttribute(Address(ids).ids, ATTR_cvxValue, v), S_OK);
    }
    bool Exists(std::initializer_list<RegistryIdType> ids) { return Value(ids, -98765) != -98765; }
    // The cam blob of table n.
    std::vector<uint8_t> Blob(int n) { return motiontest::CamTableBytes(ir, n); }
    void SetBlob(int n, const std::vector<uint8_t>& bytes) { motiontest::SetCamTableBytes(ir, n, bytes); }
    std::vector<uint8_t> ConfigBlock() {
        const RegistryIdType a[5] = {mid::kCam, mid::kConfigBlock, 0, 0, 0};
        CByteArray bytes;
        fieldbus::ReadTableBytes(ir, a, bytes);
        return bytes;
    }
    // A cam collection under the root, made as the motion branch makes it.
    UApp3Cams* Cams() {
        if (auto* found = Find<UApp3Cams>()) return found;
        auto* cams = new UApp3Cams(&uapp, &pv.view, pv.module.get());
        uapp.GetUappRoot()->AddChild(cams);
        uapp.RefreshChoiceTreeView();
        return cams;
    }
    // A cam table added to the collection and its page shown; null when
    // either fails.
    vmCamming* ShowANewCamTable() {
        UApp3Cams* cams = Cams();
        EXPECT_EQ(cams->AddNewCam(), 1);
        auto* table = cams->Instances().empty() ? nullptr : dynamic_cast<UApp3Camming*>(cams->Instances().back());
        if (!table || !Show(table)) return nullptr;
        return dynamic_cast<vmCamming*>(table->GetViewManager());
    }
};

// ---- the objects the tree gets ----

TEST_F(MotionObjects, TheSetupAndDevicesBranchesCarryTheVirtualMasterCaptureAndQueue) {
    Open(REG_KOR3, 28);
    for (auto [present, found] : {std::pair{Exists({mid::kVirtualMaster, mid::kVirtualMasterEnable}),
                                            Find<UApp3VirtualMaster>() != nullptr},
                                  std::pair{Exists({mid::kCapture, mid::kCvxTableSize}), Find<UApp3Capture>() != nullptr},
                                  std::pair{Exists({mid::kQueue, mid::kCvxTableSize}), Find<UApp3Queue>() != nullptr}})
        EXPECT_EQ(present, found);
    if (auto* capture = Find<UApp3Capture>()) {
        EXPECT_EQ(capture->GetNodeID(), UAppNodeBase::idCapture);
        EXPECT_EQ(capture->GetAt(0).GetAttribute(UAppNodeBase::kAttrHelpId), 135171u);
    }
}

// ---- dialogs, help ids and the cam configuration block without a project ----

TEST(MotionObjectRules, EachPageChoosesItsDialogsByTypeAndRevision) {
    const std::pair<UINT, UINT> cases[] = {
        {vmGear::DialogFor(16), 4114},          {vmGear::DialogFor(17), 4142},
        {vmGear::DialogFor(32), 4142},          {vmGear::DialogFor(33), 4285},
        {vmGear::OnlineDialog(1, 16), 4115},    {vmGear::OnlineDialog(1, 17), 4141},
        {vmGear::OnlineDialog(21, 33), 4170},   {vmTorqueMode::OnlineDialog(7), 4287},
        {vmTorqueMode::OnlineDialog(16), 4280}, {vmVirtualMaster::OnlineDialog(22), 4286},
        {vmVirtualMaster::OnlineDialog(3), 4282}, {vmProfiles::OnlineDialogFor(7, 20), 4171},
        {vmProfiles::OnlineDialogFor(7, 21), 4205}, {vmProfiles::OnlineDialogFor(3, 30), 4118},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(MotionObjectRules, TheConfigBlockHoldsEachTablesTypeAndTellsOfATableWithout) {
    std::vector<size_t> without;
    EXPECT_EQ(cams::ConfigBlockOf({{0, 0, 1, 2}, {0, 4}, {0, 3, 9}}, &without),
              (std::vector<uint8_t>{0, 0, 0, 4, 0, 3}));
    EXPECT_TRUE(without.empty());
    // A table shorter than its type word does not take the type of the one before.
    EXPECT_EQ(cams::ConfigBlockOf({{0, 3}, {7}, {}}, &without), (std::vector<uint8_t>{0, 3, 0, 0, 0, 0}));
    EXPECT_EQ(without, (std::vector<size_t>{1, 2}));
}

TEST(MotionObjectRules, TheDefaultCamTableIsFourPointsInFixedPoint) {
    EXPECT_EQ(vmCamming::DefaultTable(0, 0),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0,
                                    0, 6, 0, 0, 0, 3}));
    const auto table = vmCamming::DefaultTable(5, 6);
    ASSERT_EQ(table.size(), 34u);
    // The last point: master 6.00000 and follower 3.000000.
    EXPECT_EQ((std::vector<uint8_t>(table.end() - 8, table.end())),
              (std::vector<uint8_t>{0x00, 0x09, 0x27, 0xC0, 0x00, 0x2D, 0xC6, 0xC0}));
}

// ---- gearing ----

class GearByRevision : public MotionObjects, public ::testing::WithParamInterface<int> {};

TEST_P(GearByRevision, TheScaleControlsFollowUseScaleFromRevision33AndActivateIsGreyOffline) {
    const int rev = GetParam();
    Open(REG_KOR3, rev);
    if (HasFatalFailure()) return;
    auto* gear = Find<UApp3Gear>();
    if (!gear) {
        gear = new UApp3Gear(&uapp, &pv.view, pv.module.get());
        uapp.GetUappRoot()->AddChild(gear);
        uapp.RefreshChoiceTreeView();
    }
    ASSERT_TRUE(Show(gear));
    auto* page = dynamic_cast<vmGear*>(gear->GetViewManager());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmGear::DialogFor(rev));
    EXPECT_FALSE(Enabled(page, vmGear::kActivate)) << "live only online";
    for (long scale : {1L, 0L}) {
        TqlVariant v(scale);
        ASSERT_EQ(page->SetAttribute(vmGear::kUseScale, ATTR_cvxValue, v), 1);
        if (rev > 32) {
            EXPECT_EQ(Enabled(page, 41130), scale == 1) << scale;
            EXPECT_EQ(Enabled(page, 41121), scale == 0) << scale;
        } else {
            EXPECT_TRUE(Enabled(page, 41121)) << "the dialog's own state";
        }
    }
    for (long accel : {0L, 1L}) {
        TqlVariant v(accel);
        ASSERT_EQ(page->SetAttribute(vmGear::kAccelEnable, ATTR_cvxValue, v), 1);
        EXPECT_EQ(Enabled(page, 41086), accel == 1);
    }
    // A press offline writes nothing and starts nothing.
    page->LeftButtonDown(vmGear::kActivate, 0);
    EXPECT_EQ(page->Hold().GetState(), PressAndHold::State::Idle);
    // The gear prints on a page of its own, with print bit 0 only.
    EXPECT_TRUE(Printed(gear, 0x08).empty());
    const auto printed = Printed(gear, 0x01);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.front(), gear->GetCaption());
    Shot("motion_gear_" + std::to_string(rev));
}

INSTANTIATE_TEST_SUITE_P(Revisions, GearByRevision, ::testing::Values(32, 33));

// ---- the virtual master ----

TEST_F(MotionObjects, TheVirtualMastersSettingsShowOnlyWhileItIsEnabled) {
    Open(REG_KOR3, 28);
    auto* vm = Find<UApp3VirtualMaster>();
    ASSERT_NE(vm, nullptr) << "the project has a virtual master";
    ASSERT_TRUE(Show(vm));
    auto* page = dynamic_cast<vmVirtualMaster*>(vm->GetViewManager());
    ASSERT_NE(page, nullptr);
    const bool marker = Exists({mid::kVirtualMaster, mid::kMarkerCount});
    for (long on : {1L, 0L}) {
        TqlVariant v(on);
        ASSERT_EQ(page->SetAttribute(vmVirtualMaster::kEnable, ATTR_cvxValue, v), 1);
        EXPECT_EQ(Visible(page, 43005), on == 1) << "Dist";
        EXPECT_EQ(Visible(page, 43013), on == 1) << "FeedRateOverride";
        EXPECT_EQ(Visible(page, 43018), on == 1 && marker) << "MarkerCount";
        if (on) Shot("motion_virtual_master");
    }
    for (UINT button : {vmVirtualMaster::kMinus, vmVirtualMaster::kPlus, vmVirtualMaster::kStop, vmVirtualMaster::kInitiate})
        EXPECT_FALSE(Enabled(page, button)) << button;
    EXPECT_FALSE(page->IsIndicatorPolling());
}

// ---- cam tables ----

TEST_F(MotionObjects, AddedCamTablesKeepTheConfigBlockAndValidationOnlyTells) {
    Open(REG_KOR3, 28);
    ASSERT_TRUE(Exists({mid::kCam, mid::kTableSize})) << "the project has cam tables";
    UApp3Cams* cams = Cams();
    for (int n = 0; n < 3; ++n) ASSERT_EQ(cams->AddNewCam(), 1) << n;
    ASSERT_EQ(cams->GetInstanceCount(), 3);
    // Each new table was shown and got the default table.
    for (int n = 0; n < 3; ++n) EXPECT_EQ(Blob(n).size(), 34u) << n;
    ASSERT_TRUE(Show(cams));
    Shot("motion_cams");
    SetBlob(1, {0, 4});
    SetBlob(2, {0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1});
    ASSERT_TRUE(cams->RebuildConfigBlock());
    EXPECT_EQ(ConfigBlock(), (std::vector<uint8_t>{0, 0, 0, 4, 0, 3}));
    EXPECT_EQ(Value({mid::kCam, mid::kTableSize}), 3);

    // A time-based index table prints its index settings.
    SetBlob(1, {0, 4});
    Set({mid::kCam, static_cast<RegistryIdType>((mid::kCamInstance & 0xFF00u) | 1), mid::kCamType}, 4);
    const auto printed = Printed(cams->Instances()[1], 0x08);
    EXPECT_NE(std::find(printed.begin(), printed.end(), "Cam Time Base Index Settings:"), printed.end());
    EXPECT_EQ(std::find(printed.begin(), printed.end(), "Cam Table Settings:"), printed.end());
    EXPECT_TRUE(Printed(cams, 0x01).empty());

    // Deleting the last table: the registry first, then the block follows.
    cams->SetCurrentInstance(cams->Instances()[2]);
    ASSERT_EQ(cams->DeleteCam(), 1);
    EXPECT_EQ(cams->GetInstanceCount(), 2);
    EXPECT_EQ(ConfigBlock(), (std::vector<uint8_t>{0, 0, 0, 4}));
    EXPECT_EQ(Value({mid::kCam, mid::kTableSize}), 2);

    // A table without a type word: validation says so and writes nothing.
    SetBlob(1, {});
    int ok = 1;
    std::string messages;
    cams->AmIValid(ok, 2, messages, 1);
    EXPECT_EQ(ok, 0) << "before a download";
    EXPECT_NE(messages.find("Cam Table 1"), std::string::npos) << messages;
    ok = 1;
    cams->AmIValid(ok, 1, messages, 1);
    EXPECT_EQ(ok, 1) << "a page change goes on";
    EXPECT_EQ(ConfigBlock(), (std::vector<uint8_t>{0, 0, 0, 4}));
    // Adding another is refused until it has one.
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    EXPECT_EQ(cams->AddNewCam(), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.rfind("Can Not Add Cam, until current is valid.\n", 0), 0u);

    // The delete command is live only offline, with a current table, on the collection's own page.
    auto state = [&](UINT id) {
        CCmdUI ui(id);
        cams->OnUpdateCommand(&ui, 0);
        return ui.m_bEnabled;
    };
    ASSERT_TRUE(Show(cams->Instances()[0]));
    cams->SetCurrentInstance(cams->Instances()[0]);
    EXPECT_FALSE(state(cams::kCmdDelete)) << "another node is current";
    ASSERT_TRUE(Show(cams));
    EXPECT_FALSE(state(cams::kCmdDelete)) << "no current table";
    cams->SetCurrentInstance(cams->Instances()[0]);
    EXPECT_TRUE(state(cams::kCmdDelete));
    EXPECT_TRUE(state(cams::kCmdNew));
}

TEST_F(MotionObjects, TheCamPageAsksBeforeATypeChangeDiscardsPointsAndBeforeAnExportReplacesAFile) {
    Open(REG_KOR3, 28);
    ASSERT_TRUE(Exists({mid::kCam, mid::kTableSize})) << "the project has cam tables";
    vmCamming* page = ShowANewCamTable();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Editor(), nullptr);
    const auto points = Blob(0);
    ASSERT_EQ(points.size(), 34u);
    Shot("motion_cam_table");
    // A new project's master counts in revolutions, as its follower does.
    SvcChart* chart = nullptr;
    for (SvcChart* c : pv.frame.findChildren<SvcChart*>())
        if (c->isVisibleTo(&pv.frame) && c->ChartKind() == SvcChart::LineGraph) chart = c;
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->XTitle(), "Master (revs)");
    EXPECT_EQ(chart->RightYTitle(), "Follower Velocity (revs/revs)");

    // A type change that would discard the points asks; No keeps them.
    {
        plat::ScopedMessageBoxAnswer no(IDNO);
        TqlVariant spline(3L);
        ASSERT_EQ(page->SetAttribute(vmCamming::kCamType, ATTR_cvxValue, spline), 1);
        ASSERT_EQ(no.Shown().size(), 1u);
        EXPECT_EQ(no.Shown()[0].type & MB_YESNO, static_cast<UINT>(MB_YESNO));
        EXPECT_EQ(Blob(0), points);
        EXPECT_EQ(Value({mid::kCam, mid::kCamInstance & 0xFF00u, mid::kCamType}, 0), 0);
    }

    // Export: a new file is written at once; an existing one is replaced only after a Yes.
    // A name of this process's own (tests of other builds run beside it), short
    // enough for the table's field to show whole.
    const std::string path =
        QDir::tempPath().toStdString() + "/cam" + std::to_string(QCoreApplication::applicationPid()) + ".csv";
    QFile::remove(QString::fromStdString(path));
    const struct Removed {
        std::string path;
        ~Removed() { QFile::remove(QString::fromStdString(path)); }
    } removed{path};
    vmCamming::SetFileChooser([&](bool, const std::string&) { return path; });
    {
        plat::ScopedMessageBoxAnswer none(IDOK);
        TqlVariant click(1L);
        page->SetAttribute(vmCamming::kExport, ATTR_cvxValue, click);
        EXPECT_TRUE(none.Shown().empty());
    }
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
    // Imported back into a table emptied to its type word: the same points.
    SetBlob(0, {0, 0});
    {
        TqlVariant polar(0L);
        page->SetAttribute(44728, ATTR_cvxValue, polar);  // a plot option: the page shows its table again
        plat::ScopedMessageBoxAnswer none(IDOK);
        TqlVariant click(1L);
        page->SetAttribute(vmCamming::kImport, ATTR_cvxValue, click);
        EXPECT_TRUE(none.Shown().empty());
        EXPECT_EQ(Blob(0), points);
    }
    {
        std::ofstream(path) << "kept\n";
        plat::ScopedMessageBoxAnswer no(IDNO);
        TqlVariant click(1L);
        page->SetAttribute(vmCamming::kExport, ATTR_cvxValue, click);
        ASSERT_EQ(no.Shown().size(), 1u);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "kept\n");
    }
    // The table keeps the chosen file's name.
    TqlVariant shown;
    page->GetAttribute(vmCamming::kCsvName, ATTR_cvxValue, shown);
    EXPECT_EQ(shown.GetText(), path);

    // Yes on the type question: the table starts again from its type word.
    {
        plat::ScopedMessageBoxAnswer yes(IDYES);
        TqlVariant timed(4L);
        ASSERT_EQ(page->SetAttribute(vmCamming::kCamType, ATTR_cvxValue, timed), 1);
        EXPECT_EQ(Blob(0), (std::vector<uint8_t>{0, 4}));
        EXPECT_EQ(ConfigBlock(), (std::vector<uint8_t>{0, 4}));
    }
    EXPECT_FALSE(Visible(page, vmCamming::kEditor)) << "a time-based index shows its chart";
    // A time-based index runs forwards: a negative velocity is told and kept positive.
    {
        plat::ScopedMessageBoxAnswer ok(IDOK);
        TqlVariant backwards(-5L);
        ASSERT_EQ(page->SetAttribute(vmCamming::kInitialVelocity, ATTR_cvxValue, backwards), 1);
        ASSERT_EQ(ok.Shown().size(), 1u);
        EXPECT_EQ(ok.Shown()[0].text, "For Timed Index, all velocities must be positive.");
        TqlVariant kept;
        page->GetAttribute(vmCamming::kInitialVelocity, ATTR_cvxValue, kept);
        EXPECT_GT(static_cast<double>(kept), 0.0);
    }
    Shot("motion_cam_timed_index");

    // Jump targets by name.
    EXPECT_EQ(page->JumpText(0x8000), "Stop");
    EXPECT_EQ(page->JumpText(0), "Repeat");
    EXPECT_EQ(page->JumpText(7), "Undefined");
}

// The table names the CSV file it was exported to only as far as its field
// holds the name whole: never a path or a file name cut short.
TEST_F(MotionObjects, TheCamTableNeverNamesACsvFileCutShort) {
    Open(REG_KOR3, 28);
    vmCamming* page = ShowANewCamTable();
    ASSERT_NE(page, nullptr);
    QTemporaryDir dir(QDir::tempPath() + "/a-folder-whose-path-is-longer-than-the-field-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const struct {
        std::string path, shown;
    } cases[] = {
        {folder + "/cam.csv", "cam.csv"},
        {folder + "/a-cam-table-file-name-longer-than-the-field.csv", ""},
        {folder + "/b.csv", "b.csv"},
    };
    std::string chosen;
    vmCamming::SetFileChooser([&](bool, const std::string&) { return chosen; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        chosen = c.path;
        plat::ScopedMessageBoxAnswer none(IDOK);
        TqlVariant click(1L);
        page->SetAttribute(vmCamming::kExport, ATTR_cvxValue, click);
        EXPECT_TRUE(none.Shown().empty());
        EXPECT_TRUE(QFile::exists(QString::fromStdString(c.path))) << "the file is written where it was chosen";
        TqlVariant shown;
        page->GetAttribute(vmCamming::kCsvName, ATTR_cvxValue, shown);
        EXPECT_EQ(shown.GetText(), c.shown);
    }
}

// ---- capture, queue and profile counts ----

TEST_F(MotionObjects, TheCaptureCountAsksOnceWithinTheQuietTimeAndAFailedWriteRebuildsNothing) {
    Open(REG_KOR3, 28);
    auto* capture = Find<UApp3Capture>();
    ASSERT_NE(capture, nullptr) << "the project has captures";
    ASSERT_TRUE(Show(capture));
    auto* page = dynamic_cast<vmCapture*>(capture->GetViewManager());
    ASSERT_NE(page, nullptr);
    std::time_t now = 1000;
    page->SetClock([&] { return now; });
    auto choose = [&](long n) {
        TqlVariant v(n);
        return page->SetAttribute(vmCapture::kKind.countList, ATTR_cvxValue, v);
    };
    ASSERT_EQ(choose(4), 1);
    EXPECT_EQ(page->RowInstances(false).size(), 4u);
    plat::ScopedMessageBoxAnswer yes(IDYES);
    // The first reduction asks, even right after the page was built.
    ASSERT_EQ(choose(3), 1);
    ASSERT_EQ(yes.Shown().size(), 1u);
    EXPECT_EQ(yes.Shown()[0].text, "You are deleting Captures.\nDo you wish to continue?");
    now += 4;
    ASSERT_EQ(choose(2), 1);
    EXPECT_EQ(yes.Shown().size(), 1u) << "within five seconds of the Yes";
    now += 6;
    ASSERT_EQ(choose(1), 1);
    EXPECT_EQ(yes.Shown().size(), 2u);
    EXPECT_EQ(page->RowInstances(false).size(), 1u);
    // A count the registry refuses: 0 and the list as it was.
    EXPECT_EQ(choose(100000), 0);
    EXPECT_EQ(page->StoredCount(), 1);
    EXPECT_EQ(page->RowInstances(false).size(), 1u);
    Shot("motion_capture");
    // Printed with print bit 0: a heading and one line per capture.
    const auto printed = Printed(capture, 0x01);
    EXPECT_NE(std::find(printed.begin(), printed.end(), "Name"), printed.end());
}

// ---- torque mode and profiles on the drives that have them ----

TEST_F(MotionObjects, TorqueModesRampsFollowItsVelocityLimitAndItPrintsWithTheMotionObjects) {
    Open(REG_VYXP, 30);
    auto* torque = Find<UApp3TorqueMode>();
    ASSERT_NE(torque, nullptr) << "the project has a torque mode";
    ASSERT_TRUE(Show(torque));
    auto* page = dynamic_cast<vmTorqueMode*>(torque->GetViewManager());
    ASSERT_NE(page, nullptr);
    TqlVariant on(1L), off(0L);
    ASSERT_EQ(page->SetAttribute(vmTorqueMode::kAccelEnable, ATTR_cvxValue, on), 1);
    for (long limit : {0L, 1L}) {
        TqlVariant v(limit);
        ASSERT_EQ(page->SetAttribute(vmTorqueMode::kVelocityLimitEnable, ATTR_cvxValue, v), 1);
        // Without the velocity limit its ramps are grey, even with the ramp switched on.
        EXPECT_EQ(Enabled(page, 42767), limit == 1) << limit;
        EXPECT_EQ(Enabled(page, vmTorqueMode::kAccelEnable), limit == 1) << limit;
        EXPECT_EQ(Enabled(page, 42788), limit == 1) << limit;
    }
    EXPECT_EQ(Visible(page, 42785), Exists({mid::kTorqueMode, mid::kTorqueModeHysteresis}) ? TRUE : FALSE);
    EXPECT_FALSE(Enabled(page, vmTorqueMode::kActivate)) << "live only online";
    EXPECT_FALSE(page->IsIndicatorPolling());
    Shot("motion_torque_mode");
    EXPECT_TRUE(Printed(torque, 0x01).empty());
    EXPECT_FALSE(Printed(torque, 0x08).empty());
}

TEST_F(MotionObjects, TheProfilePageAsksBeforeAReductionAndShowsTheFirstTwoProfilesCommands) {
    Open(REG_KOR4, 30);
    auto* profiles = Find<UApp3Profiles>();
    ASSERT_NE(profiles, nullptr) << "the project has profiles";
    ASSERT_TRUE(Show(profiles));
    auto* page = dynamic_cast<vmProfiles*>(profiles->GetViewManager());
    ASSERT_NE(page, nullptr);
    auto choose = [&](long n) {
        TqlVariant v(n);
        return page->SetAttribute(vmProfiles::kKind.countList, ATTR_cvxValue, v);
    };
    ASSERT_EQ(choose(2), 1);
    EXPECT_EQ(page->RowInstances(false).size(), 2u);
    Shot("motion_profiles");
    // A reduction asks, as on the other count pages; No keeps both profiles.
    plat::ScopedMessageBoxAnswer no(IDNO);
    ASSERT_EQ(choose(1), 1);
    ASSERT_EQ(no.Shown().size(), 1u);
    EXPECT_EQ(no.Shown()[0].text, "You are deleting Profiles.\nDo you wish to continue?");
    EXPECT_EQ(page->StoredCount(), 2);
}

}  // namespace
