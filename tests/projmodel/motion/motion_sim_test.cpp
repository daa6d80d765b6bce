// The motion pages reached from the program as a user does: File > New
// makes a Kor-3 project, its jogs and homes are those of the device (made
// as an upload makes them) and an index is added from the index
// collection's command; the project goes online to the simulated device
// and each motion page is chosen in the project's tree. A jog started on its
// page stops when its button is let go, when another page is chosen and
// when the line is lost (the stop is sent again once the line is back); the
// index's initiate and the immediate stop reach the device.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "projmodel/PressAndHold.h"
#include "projmodel/motion/UApp3Homes.h"
#include "projmodel/motion/UApp3Indexes.h"
#include "projmodel/motion/UApp3Jogs.h"
#include "projmodel/motion/UApp3Motion.h"
#include "projmodel/motion/vmIndex.h"
#include "projmodel/motion/vmJog.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/NewDialog.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/projmodel/motion/MotionProgramFixture.h"
#include "tests/sim/SimDevice.h"
#include "trace/Utils.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITab.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/cBaseStream.h"

#include <QAbstractButton>
#include <QDir>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <unistd.h>

using namespace aft;

namespace {

using motiontest::MotionProgram;
using motiontest::kKor3Template;

TEST_F(MotionProgram, EachPageOnlineAndAJogStopsOnButtonUpPageChangeAndLineLoss) {
    ASSERT_NO_FATAL_FAILURE(NewKor3Project("CaldxMotion"));

    auto* motion = uapptest::FindIn<UApp3Motion>(uapp->GetUappRoot());
    ASSERT_NE(motion, nullptr);
    auto* jogs = uapptest::FindIn<UApp3Jogs>(motion);
    auto* homes = uapptest::FindIn<UApp3Homes>(motion);
    auto* indexes = uapptest::FindIn<UApp3Indexes>(motion);
    ASSERT_TRUE(jogs && homes && indexes);
    // The device's jog and home, as an upload brings them.
    ASSERT_NO_FATAL_FAILURE(AsUploaded(jogs));
    ASSERT_NO_FATAL_FAILURE(AsUploaded(homes));
    // An index, added offline with the toolbar's New Index on the chosen collection.
    ASSERT_NE(Choose(*view, *uapp, indexes), nullptr);
    ASSERT_TRUE(app->Frame()->IsCommandEnabled(UApp3Indexes::kCmdNewIndex));
    app->Frame()->SendCommand(UApp3Indexes::kCmdNewIndex);
    ASSERT_EQ(indexes->GetInstanceCount(), 1) << AllBoxes();

    // What the device holds of them, then online to it.
    ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20509, 0xAC00, vmJog::kSerialPlus}));
    ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20509, 0xAC00, vmJog::kSerialMinus}));
    ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20487, 0x8000, 0x200A}));
    ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20486, 0x2044}));
    // The jog's state that its Online tab polls.
    for (RegistryIdType item : {0x2010, 0x2555, 0x2556, 0x2557, 0x2558})
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20509, 0xAC00, item}));
    ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20509, 0x2564}));
    // The axis state that the container's status line polls.
    for (RegistryIdType item : {8270, 8271, 8360})
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20486, item}));
    ASSERT_TRUE(GoOnline(*doc, *uapp)) << doc->GetStream()->GetLastStatusText();
    Writes({});

    // Each page of the branch from the tree.
    UAppNodeBase* jog = jogs->FindInstance(0);
    UAppNodeBase* homeNode = homes->FindInstance(0);
    UAppNodeBase* index = indexes->FindInstance(0);
    const struct {
        UAppNodeBase* node;
        UINT dialog;
        const char* shot;
    } pages[] = {{motion, UApp3Motion::kDialog, "motion_program_branch"},
                 {jogs, vmCommonInstances::kDialog, "motion_program_jogs"},
                 {homes, vmCommonInstances::kDialog, nullptr},
                 {homeNode, vmHome::kDialog, "motion_program_home"},
                 {indexes, vmCommonInstances::kDialog, nullptr},
                 {index, vmIndex::kDialogFrom13, "motion_program_index"},
                 {jog, vmJog::kDialog, "motion_program_jog"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.node ? p.node->GetCaption() : "?");
        BaseViewManager* page = Choose(*view, *uapp, p.node);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetuiDialog(), p.dialog);
        if (p.shot) Shot(app->Frame(), p.shot);
    }

    // The jog page is shown, online: its buttons jog while held.
    auto* jogPage = dynamic_cast<vmJog*>(uapp->GetBvmCurrent());
    ASSERT_NE(jogPage, nullptr);
    QAbstractButton* plus = Button(*view, vmJog::kPlus);
    QAbstractButton* minus = Button(*view, vmJog::kMinus);
    ASSERT_TRUE(plus && minus);
    ASSERT_TRUE(plus->isEnabled());
    const std::string kPlus = "501d.ac00.200d", kMinus = "501d.ac00.2016";
    using W = std::vector<std::string>;
    // The jog's transitions, each with the device writes it makes and the
    // state it leaves: a mouse press or release on a button, the page told
    // of a press or release (as a second button's events reach it), or the
    // page binding its controls again.
    enum Op { kPress, kRelease, kDown, kUp, kRebind };
    const struct {
        Op op;
        UINT button;
        W writes;
        int state;
    } steps[] = {
        {kPress, vmJog::kPlus, {kPlus + "=1"}, vmJog::kJogPlus},                   // stopped -> plus
        {kDown, vmJog::kPlus, {}, vmJog::kJogPlus},                                // the same again: nothing
        {kDown, vmJog::kMinus, {kPlus + "=0", kMinus + "=1"}, vmJog::kJogMinus},   // plus -> minus
        {kUp, vmJog::kMinus, {kMinus + "=0"}, vmJog::kStopped},                    // minus -> stopped
        {kRelease, vmJog::kPlus, {}, vmJog::kStopped},                             // nothing runs: nothing
        {kPress, vmJog::kMinus, {kMinus + "=1"}, vmJog::kJogMinus},                // stopped -> minus
        {kRelease, vmJog::kMinus, {kMinus + "=0"}, vmJog::kStopped},               // button up
        {kDown, vmJog::kPlus, {kPlus + "=1"}, vmJog::kJogPlus},
        {kRebind, vmJog::kName, {kPlus + "=0"}, vmJog::kStopped},                  // bound again: stopped
        {kUp, vmJog::kPlus, {}, vmJog::kStopped},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.op) + " " + std::to_string(step.button));
        QAbstractButton* b = step.button == vmJog::kPlus ? plus : minus;
        switch (step.op) {
        case kPress: QTest::mousePress(b, Qt::LeftButton); break;
        case kRelease: QTest::mouseRelease(b, Qt::LeftButton); break;
        case kDown: jogPage->LeftButtonDown(step.button, 0); break;
        case kUp: jogPage->LeftButtonUp(step.button, 0); break;
        case kRebind: jogPage->_FirstChangeMapping(step.button); break;
        }
        EXPECT_EQ(Writes({kPlus.c_str(), kMinus.c_str()}), step.writes);
        EXPECT_EQ(jogPage->GetJogState(), step.state);
    }

    // Held while another page is chosen: the jog stops.
    QTest::mousePress(plus, Qt::LeftButton);
    EXPECT_EQ(jogPage->GetJogState(), vmJog::kJogPlus);
    ASSERT_NE(Choose(*view, *uapp, homeNode), nullptr);
    EXPECT_EQ(jogPage->Hold().GetState(), PressAndHold::State::Idle);
    EXPECT_EQ(Writes({kPlus.c_str(), kMinus.c_str()}), W({kPlus + "=1", kPlus + "=0"}));

    // The index: its initiate reaches the device; the immediate stop is sent
    // with another tab than the first selected.
    auto* indexPage = dynamic_cast<vmIndex*>(Choose(*view, *uapp, index));
    ASSERT_NE(indexPage, nullptr);
    QAbstractButton* initiate = Button(*view, vmIndex::kInitiate);
    ASSERT_NE(initiate, nullptr);
    EXPECT_TRUE(initiate->isEnabled());
    QTest::mouseClick(initiate, Qt::LeftButton);
    EXPECT_EQ(Writes({"5007.8000.200a"}), W({"5007.8000.200a=1"}));
    if (ITab* tab = indexPage->Tab()) {
        tab->SelectLogicalPage(static_cast<WORD>(indexPage->LogicalPage(vmIndex::kRegistrationLayoutTab)));
        int selected = -1;
        tab->GetCurSel(&selected);
        EXPECT_GT(selected, 0);
        tab->Release();
    }
    // Pause and Ctrl+Break pressed on the page stop the axis at once,
    // whatever tab is shown: the control passes the key to the main window,
    // whose command the container hands to the page.
    for (QKeyCombination key : {QKeyCombination(Qt::Key_Pause), Qt::CTRL | Qt::Key_Cancel}) {
        initiate->setFocus();
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(initiate, &press);
        W got;
        ProcessUntil([&] {
            for (const std::string& w : Writes({"5006.2044"})) got.push_back(w);
            return got.size() >= 2;
        });
        EXPECT_EQ(got, W({"5006.2044=1", "5006.2044=0"})) << key.toCombined();
    }

    // Held while the line is lost: the page lets the jog go and tells that
    // the stop was not taken; the buttons grey out. Back online, the stop
    // is sent again and the device takes it.
    ASSERT_NE(Choose(*view, *uapp, jog), nullptr);
    plus = Button(*view, vmJog::kPlus);  // the page's controls are made again
    ASSERT_NE(plus, nullptr);
    ASSERT_TRUE(plus->isEnabled());
    QTest::mousePress(plus, Qt::LeftButton);
    EXPECT_EQ(Writes({kPlus.c_str(), kMinus.c_str()}), W({kPlus + "=1"}));
    boxes.clear();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"timeout","count":-1})"));
    // The registry lets the device go at the document's heartbeat, the
    // container at its own next tick.
    ASSERT_TRUE(ProcessUntil([&] { return reg->IsOnline() != S_OK; })) << AllBoxes();
    ASSERT_TRUE(ProcessUntil([&] {
        uapp->DoTick(CUApp::kTimerId);
        return uapp->GetOnlineStatus() != 1;
    }));
    EXPECT_NE(jogPage->Hold().GetState(), PressAndHold::State::Running);
    EXPECT_EQ(jogPage->GetJogState(), vmJog::kStopped);
    EXPECT_FALSE(Button(*view, vmJog::kPlus)->isEnabled());
    EXPECT_TRUE(BoxShows("did not acknowledge the command that stops the motion")) << AllBoxes();
    QTest::mouseRelease(plus, Qt::LeftButton);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
    doc->GetStream()->CloseStream();
    ASSERT_TRUE(GoOnline(*doc, *uapp)) << doc->GetStream()->GetLastStatusText();
    EXPECT_TRUE(ProcessUntil([&] { return jogPage->Hold().GetState() == PressAndHold::State::Idle; }));
    EXPECT_EQ(Writes({kPlus.c_str()}), W({kPlus + "=0"}));

    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

}  // namespace
