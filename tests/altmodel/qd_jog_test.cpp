// The jog page offscreen, opened from the project tree of an indexer drive
// whose writes are recorded: its buttons jog while held and the jog is
// stopped on each way the hold can end, a refused stop is told and sent
// again until the drive takes it.
#include "QdFixture.h"
#include "QdOpen.h"
#include "QdShot.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/pages/vmQdHome.h"
#include "altmodel/pages/vmQdJog.h"
#include "platform/gui/msgbox.h"
#include "projmodel/PressAndHold.h"
#include "tests/projmodel/UAppFixture.h"
#include "viewkit/CoSvcActionButtonCtrl.h"
#include "viewkit/IViewkit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTabBar>
#include <QTest>

#include <functional>

namespace {

using qdtest::QdRegistry;
using qdtest::Shot;

constexpr int kStart = vmQdJog::kOpcodeJogStart;
constexpr int kStop = vmQdJog::kOpcodeJogStop;
const Address kOpcode = Addr({20636, 9093});
const Address kArgument = Addr({20636, 9094});

class QdJog : public ::testing::Test {
public:
    void SetUp() override {
        reg.Set({20636, 9093}, 0);
        reg.Set({20636, 9094}, 0);
        ASSERT_EQ(uapp.Initialize(&reg, &pv.tree, &pv.view, module.get()), 1);
        ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == uapp.GetUappRoot(); }));
        uapp.SimulateOnline(1);
        page = dynamic_cast<vmQdJog*>(Show(UAppNodeBase::idJog));
        ASSERT_NE(page, nullptr);
        reg.writes.clear();
    }
    void TearDown() override { uapp.ShutDown(); }

    BaseViewManager* Show(UAppNodeBase::enumTypeID id) {
        return qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(id));
    }
    // The button the user presses: the action button's own push button.
    QAbstractButton* Button(UINT id) {
        for (QWidget* w : pv.frame.findChildren<QWidget*>())
            if (w->property("ctrlId").toInt() == static_cast<int>(id))
                if (auto* b = w->findChild<QAbstractButton*>()) return b;
        return nullptr;
    }
    // The control-panel writes since the last look, as "opcode" or "argument" and value.
    std::vector<std::pair<std::string, int>> Panel() {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& [address, value] : reg.writes) {
            if (address == kOpcode) out.push_back({"opcode", value});
            else if (address == kArgument) out.push_back({"argument", value});
        }
        reg.writes.clear();
        return out;
    }
    PressAndHold::State State() const { return page->Hold().GetState(); }

    uapptest::ProjectView pv;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    QdRegistry reg{14, 30};
    CUAppQd uapp;
    vmQdJog* page = nullptr;
};

using Writes = std::vector<std::pair<std::string, int>>;

TEST_F(QdJog, TheButtonsNameTheirJogAndTheOnlineTabFollowsTheState) {
    EXPECT_EQ(page->GetuiDialog(), vmQdJog::kDialog);
    const struct {
        UINT id;
        const char* text;
        const char* tip;
    } buttons[] = {{46117, "<", "Jog Reverse at the Jog Velocity"},
                   {46118, ">", "Jog Forward at the Jog Velocity"},
                   {46119, "<<", "Jog Reverse at the Jog Fast Velocity"},
                   {46120, ">>", "Jog Forward at the Jog Fast Velocity"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        QAbstractButton* button = Button(b.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), b.text);
        TqlVariant v;
        ASSERT_EQ(page->GetAttribute(b.id, ATTR_HelpString, v), 1);
        EXPECT_EQ(v.GetText(), b.tip);
        ASSERT_EQ(page->GetAttribute(b.id, ATTR_HelpId, v), 1);
        EXPECT_EQ(static_cast<unsigned long>(v), 0x50000ul + b.id);
        ASSERT_EQ(page->GetAttribute(b.id, ATTR_AtomicDataType, v), 1);
        EXPECT_EQ(static_cast<int>(v), 7);
    }
    TqlVariant v;
    EXPECT_EQ(page->GetAttribute(44001, ATTR_cvxValue, v), 0);
    EXPECT_EQ(page->SetAttribute(46117, ATTR_cvxValue, v), 0);
    auto tabs = [&] {
        QStringList out;
        for (QTabBar* bar : pv.frame.findChildren<QTabBar*>())
            if (bar->isVisibleTo(&pv.frame))
                for (int i = 0; i < bar->count(); ++i) out << bar->tabText(i);
        return out;
    };
    EXPECT_EQ(tabs(), QStringList({"Online"}));
    Shot(&pv.frame, "qd_page_jog");
    EXPECT_EQ(page->ChangeOnlineStatus(0), 1);
    EXPECT_TRUE(tabs().isEmpty());
}

// Press and release of ">>": the command, the start and the stop opcodes,
// all straight to the drive.
TEST_F(QdJog, HoldingAButtonJogsUntilItIsLetGo) {
    QAbstractButton* fast = Button(vmQdJog::kForwardFast);
    ASSERT_NE(fast, nullptr);
    QTest::mousePress(fast, Qt::LeftButton);
    EXPECT_EQ(Panel(), (Writes{{"argument", 1}, {"opcode", kStart}}));
    EXPECT_EQ(State(), PressAndHold::State::Running);
    EXPECT_EQ(page->Hold().GetCommand(), 1);
    QTest::mouseRelease(fast, Qt::LeftButton);
    EXPECT_EQ(Panel(), (Writes{{"opcode", kStop}}));
    EXPECT_EQ(State(), PressAndHold::State::Idle);
    // The drive refuses the command: nothing started, nothing to stop.
    reg.refuseWrites = true;
    QTest::mousePress(Button(vmQdJog::kReverse), Qt::LeftButton);
    EXPECT_EQ(State(), PressAndHold::State::Idle);
    reg.refuseWrites = false;
    QTest::mouseRelease(Button(vmQdJog::kReverse), Qt::LeftButton);
    EXPECT_EQ(Panel(), (Writes{{"argument", 2}}));
}

// Every way a hold ends stops the jog that the press started.
TEST_F(QdJog, EveryEndOfTheHoldStopsTheJog) {
    struct Case {
        const char* what;
        std::function<void(QdJog&, QAbstractButton*)> end;
    };
    const Case cases[] = {
        {"mouse capture lost",
         [](QdJog&, QAbstractButton* b) {
             QEvent e(QEvent::UngrabMouse);
             QCoreApplication::sendEvent(b, &e);
         }},
        {"focus lost",
         [](QdJog&, QAbstractButton* b) {
             QFocusEvent e(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(b, &e);
         }},
        {"going offline", [](QdJog& t, QAbstractButton*) { t.uapp.SimulateOnline(0); }},
        {"page left", [](QdJog& t, QAbstractButton*) { ASSERT_NE(t.Show(UAppNodeBase::idCurrent), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (uapp.GetBvmCurrent() != page) {
            ASSERT_EQ(Show(UAppNodeBase::idJog), page);
        }
        uapp.SimulateOnline(1);
        QAbstractButton* reverse = Button(vmQdJog::kReverseFast);
        ASSERT_NE(reverse, nullptr);
        reg.writes.clear();
        QTest::mousePress(reverse, Qt::LeftButton);
        ASSERT_EQ(State(), PressAndHold::State::Running);
        EXPECT_EQ(Panel(), (Writes{{"argument", 3}, {"opcode", kStart}}));
        QPointer<QAbstractButton> held(reverse);
        c.end(*this, reverse);
        EXPECT_EQ(Panel(), (Writes{{"opcode", kStop}}));
        EXPECT_EQ(State(), PressAndHold::State::Idle);
        // The user lets go later: the jog is stopped already, nothing more is written.
        if (held && held->isDown()) QTest::mouseRelease(held, Qt::LeftButton);
        EXPECT_TRUE(Panel().empty());
    }
}

// A stop the drive refuses is told once and sent once: it goes again with
// the user's next press or release (never on its own, which would keep the
// line busy), until the drive takes it, and no jog starts meanwhile.
TEST_F(QdJog, ARefusedStopIsToldAndSentAgainUntilTaken) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    QAbstractButton* forward = Button(vmQdJog::kForward);
    ASSERT_NE(forward, nullptr);
    QTest::mousePress(forward, Qt::LeftButton);
    Panel();
    reg.refuseWrites = true;
    QTest::mouseRelease(forward, Qt::LeftButton);
    EXPECT_EQ(State(), PressAndHold::State::StopFailed);
    ASSERT_TRUE(vkt::PumpUntil([&] { return !boxes.Shown().empty(); }));
    EXPECT_NE(boxes.Shown().front().text.find("may still be moving"), std::string::npos);
    EXPECT_EQ(Panel(), (Writes{{"opcode", kStop}}));
    // The next press and release each send the stop again, still refused.
    QTest::mousePress(forward, Qt::LeftButton);
    QTest::mouseRelease(forward, Qt::LeftButton);
    EXPECT_EQ(Panel(), (Writes{{"opcode", kStop}, {"opcode", kStop}}));
    EXPECT_EQ(State(), PressAndHold::State::StopFailed);
    // Taken at the next press, which starts nothing.
    reg.refuseWrites = false;
    QTest::mousePress(forward, Qt::LeftButton);
    EXPECT_EQ(State(), PressAndHold::State::Idle);
    EXPECT_EQ(Panel(), (Writes{{"opcode", kStop}}));
    QTest::mouseRelease(forward, Qt::LeftButton);
    EXPECT_TRUE(Panel().empty());
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace

namespace {

using QdHome = QdJog;

// The home button starts the home on the drive whatever value the button
// gives; a drive that refuses it is reported.
TEST_F(QdHome, TheHomeButtonStartsTheHomeAndARefusalIsTold) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    auto* home = dynamic_cast<vmQdHome*>(Show(UAppNodeBase::idHome));
    ASSERT_NE(home, nullptr);
    reg.writes.clear();
    TqlVariant zero(0);
    EXPECT_EQ(home->SetAttribute(vmQdHome::kStartHome, ATTR_cvxValue, zero), 1);
    EXPECT_EQ(Panel(), (Writes{{"opcode", vmQdHome::kOpcodeHome}}));
    vkt::Pump();
    EXPECT_TRUE(boxes.Shown().empty());
    reg.refuseWrites = true;
    EXPECT_EQ(home->SetAttribute(vmQdHome::kStartHome, ATTR_cvxValue, zero), 1);
    ASSERT_TRUE(vkt::PumpUntil([&] { return !boxes.Shown().empty(); }));
    EXPECT_NE(boxes.Shown().front().text.find("home was not started"), std::string::npos);
}

}  // namespace
