// The motion pages of a Kor-3 project as the project view shows them, at its
// default width and in a narrow view, offline and online: every control of
// the page and of its shown tab lies inside its parent (or the page scrolls
// to it), no two controls lie over each other, and each text fits the
// control that shows it, in the font the control has; no empty text lies
// below the controls shown, where the page would scroll to nothing. Each
// page is kept as a PNG.
#include "MotionFixture.h"
#include "projmodel/motion/CamNodes.h"
#include "projmodel/motion/GearingPage.h"
#include "projmodel/motion/VirtualMasterPage.h"
#include "platform/gui/dialogbuilder.h"
#include "tests/projmodel/PageReadable.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace motiontest;

using pagetest::Unreadable;

class MotionLayout : public MotionPages {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Open(REG_KOR3, 28));
        for (auto* collection : std::initializer_list<motion::MotionCollection*>{
                 Find<UApp3Jogs>(), Find<UApp3Homes>(), Find<UApp3Indexes>()}) {
            ASSERT_NE(collection, nullptr);
            ASSERT_NO_FATAL_FAILURE(MakeInstances(collection, 2));
        }
        auto* cams = Find<UApp3Cams>();
        ASSERT_NE(cams, nullptr);
        ASSERT_EQ(cams->AddNewCam(), 1);
    }
};

TEST_F(MotionLayout, EveryMotionPageCanBeReadAtTheDefaultSize) {
    struct Page {
        const char* name;
        std::function<UAppNodeBase*()> node;
    };
    const Page pages[] = {
        {"home", [&] { return Find<UApp3Homes>()->FindInstance(0); }},
        {"jog", [&] { return Find<UApp3Jogs>()->FindInstance(1); }},
        {"index", [&] { return Find<UApp3Indexes>()->FindInstance(1); }},
        {"gearing", [&] { return Find<UApp3Gear>(); }},
        {"virtual_master", [&] { return FindIn<UApp3VirtualMaster>(uapp().GetUappRoot()); }},
        {"cam_table", [&] { return Find<UApp3Cams>()->Instances().front(); }},
    };
    ASSERT_NE(pv.view.GetWindow(), nullptr);
    // The project view's width, and a narrow view (a small screen, a wide tree).
    for (int width : {pv.view.GetWindow()->width(), 420}) {
        pv.view.GetWindow()->resize(width, pv.view.GetWindow()->height());
        for (int online : {0, 1}) {
            uapp().SimulateOnline(online);
            uapp().ChangeOnlineStatus(online);
            for (const Page& p : pages) {
                const std::string name =
                    std::string("motion_layout_") + p.name + (online ? "_online_" : "_") + std::to_string(width);
                SCOPED_TRACE(name);
                UAppNodeBase* node = p.node();
                ASSERT_NE(node, nullptr);
                ASSERT_TRUE(Show(node));
                vkt::Pump();      // the page laid out for the view it is in
                pv.frame.grab();  // and painted, as a user sees it
                QWidget* shown = pv.view.GetWindow();
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->width(), width);
                for (const std::string& finding : Unreadable(shown)) ADD_FAILURE() << finding;
                Shot(name);
            }
        }
    }
}

}  // namespace

namespace {

// The visible label on the row of the control, left of it, that names it.
QLabel* LabelBeside(QWidget* control) {
    QLabel* best = nullptr;
    for (auto* label : control->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label != control && !label->isHidden() && label->geometry().top() == control->geometry().top() &&
            label->geometry().right() < control->geometry().left() &&
            (!best || label->geometry().left() > best->geometry().left()))
            best = label;
    return best;
}

// The cam table's chains: each shows on its row, beside its number, the
// table it jumps to; its title names the chain.
TEST_F(MotionLayout, EachCamChainShowsTheTableItJumpsToOnItsRow) {
    struct Chain {
        int value, name;
        const char* title;
    };
    const Chain chains[] = {{44600, 44691, "Forward Chain"}, {44599, 44692, "Backward Chain"}};
    ASSERT_TRUE(Show(Find<UApp3Cams>()->Instances().front()));
    vkt::Pump();
    pv.frame.grab();
    QWidget* root = pv.view.GetWindow();
    for (const Chain& c : chains) {
        SCOPED_TRACE(c.title);
        auto* value = plat::FindControl(root, c.value);
        auto* name = qobject_cast<QLabel*>(plat::FindControl(root, c.name));
        ASSERT_NE(value, nullptr);
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(value->isVisibleTo(root));
        ASSERT_TRUE(name->isVisibleTo(root));
        EXPECT_EQ(name->text(), "Repeat");  // a new table goes on with itself
        EXPECT_EQ(name->geometry().top(), value->geometry().top());
        EXPECT_GT(name->geometry().left(), value->geometry().right());
        QLabel* title = LabelBeside(value);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text().toStdString(), c.title);
    }
}

}  // namespace

namespace {

// A new cam table sets neither boundary velocity: each row shows, beside the
// velocity's title, the number the editor works out, and the title shows once.
TEST_F(MotionLayout, ACamTablesWorkedOutVelocitiesShowBesideTheirTitles) {
    struct Velocity {
        int title, worked;
        const char* text;
    };
    const Velocity velocities[] = {{40560, 40571, "Initial Velocity"}, {40555, 40568, "Final Velocity"}};
    ASSERT_TRUE(Show(Find<UApp3Cams>()->Instances().front()));
    vkt::Pump();
    pv.frame.grab();
    QWidget* root = pv.view.GetWindow();
    for (const Velocity& v : velocities) {
        SCOPED_TRACE(v.text);
        auto* title = qobject_cast<QLabel*>(plat::FindControl(root, v.title));
        auto* worked = qobject_cast<QLabel*>(plat::FindControl(root, v.worked));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(worked, nullptr);
        ASSERT_TRUE(title->isVisibleTo(root));
        ASSERT_TRUE(worked->isVisibleTo(root));
        EXPECT_EQ(title->text().toStdString(), v.text);
        EXPECT_EQ(LabelBeside(worked), title);
        bool number = false;
        worked->text().toDouble(&number);
        EXPECT_TRUE(number) << worked->text().toStdString();
        for (auto* label : title->parentWidget()->findChildren<QLabel*>())
            if (label != title && label->isVisibleTo(root))
                EXPECT_FALSE(label->text().contains(v.text)) << label->text().toStdString();
    }
}

}  // namespace

namespace {

// The virtual master's page keeps its rows where they stand when its Enable
// is ticked with the mouse and unticked: the settings show and hide in their
// places, each row a title, its value and its units, side by side.
TEST_F(MotionLayout, TickingTheVirtualMastersEnableMovesNoRow) {
    ASSERT_TRUE(Show(FindIn<UApp3VirtualMaster>(uapp().GetUappRoot())));
    vkt::Pump();
    QWidget* root = pv.view.GetWindow();
    ASSERT_NE(root, nullptr);
    auto at = [&](int id) {
        QWidget* w = plat::FindControl(root, id);
        EXPECT_NE(w, nullptr) << id;
        return w;
    };
    auto* enable = qobject_cast<QAbstractButton*>(at(vmVirtualMaster::kEnable));
    ASSERT_NE(enable, nullptr);
    ASSERT_FALSE(enable->isChecked());
    // Enable and its title, and the rows shown whether or not it is ticked.
    const int always[] = {43039, 43040, 42999, 43001, 43008, 43009, 43016, 43017};
    std::map<int, QRect> before;
    for (int id : always) before[id] = at(id)->geometry();
    // Feed Rate Deceleration Time: its title, value and units.
    const int feed[] = {43012, 43010, 43011};
    for (int id : feed) EXPECT_TRUE(at(id)->isHidden()) << id << " shows while the virtual master is disabled";

    auto tick = [&] {
        QStyleOptionButton option;
        option.initFrom(enable);
        const QPoint box = enable->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, enable).center();
        QTest::mouseClick(enable, Qt::LeftButton, Qt::NoModifier, box);
        vkt::Pump();
    };
    tick();
    ASSERT_TRUE(enable->isChecked());
    for (int id : always) EXPECT_EQ(at(id)->geometry(), before[id]) << id << " moved when Enable was ticked";
    for (int id : feed) EXPECT_FALSE(at(id)->isHidden()) << id;
    const QRect title = at(43012)->geometry(), value = at(43010)->geometry(), units = at(43011)->geometry();
    EXPECT_EQ(title.top(), value.top());
    EXPECT_EQ(units.top(), value.top());
    EXPECT_LT(title.right(), value.left()) << "the title reaches into the value's column";
    EXPECT_LT(value.right(), units.left());
    // In the column of the other titles.
    bool inColumn = false;
    for (int other : {42988, 42991, 42994, 43001, 43004, 43007, 43009, 43015, 43017, 43038, 43040})
        inColumn = inColumn || at(other)->geometry().left() == title.left();
    EXPECT_TRUE(inColumn) << "the title starts at " << title.left() << ", in no column of titles";
    Shot("motion_layout_virtual_master_enabled");

    tick();
    ASSERT_FALSE(enable->isChecked());
    for (int id : always) EXPECT_EQ(at(id)->geometry(), before[id]) << id << " moved when Enable was unticked";
    for (int id : feed) EXPECT_TRUE(at(id)->isHidden()) << id;
}

}  // namespace
