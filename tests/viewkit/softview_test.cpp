// The soft view: pages built from templates, page changes, the fallback to
// the blank page, timers, help and tooltips; the soft-view dialog and the
// library setup.
#include "FieldbusFixture.h"
#include "ViewkitFakes.h"
#include "viewkit/CSoftView.h"
#include "viewkit/ViewkitSetup.h"
#include "viewkit/tqlSoftViewDialog.h"
#include "platform/winstyles.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QLineEdit>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <climits>

#include <gtest/gtest.h>

namespace {

struct ViewFixture : ::testing::Test {
    vkt::AppInit init;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("ViewkitTest");
    QWidget frame;
    vkt::RecordingContainer container;
    CSoftView view;
    plat::ScopedMessageBoxAnswer boxes;
    void SetUp() override {
        vkt::App();
        ASSERT_TRUE(module);
        frame.resize(700, 500);
        view.SetModuleInstance(module.get());
        view.SetUApp(&container);
        ASSERT_TRUE(view.Create(&frame, QRect(0, 0, 640, 400)));
        frame.show();
    }
};

TEST_F(ViewFixture, BuildsOneControlPerItemKind) {
    ASSERT_EQ(view.ChangeDialog(4100, 0, TRUE), S_OK);
    // 15 items: the static without id, the table placeholder and the progress
    // bar (a page attaches its own) get no control.
    EXPECT_EQ(view.GetControlCount(), 12u);
    EXPECT_EQ(container.supported.size(), 12u);
    EXPECT_EQ(container.calls, (std::vector<std::string>{"DialogLoaded 4100", "SetSize 4100"}));
    std::vector<std::string> kinds;
    for (size_t i = 0; i < view.GetControlCount(); ++i) kinds.push_back(view.GetControlObject(i)->metaObject()->className());
    EXPECT_EQ(kinds, (std::vector<std::string>{"CoSvcEditCtrl", "CoSvcStaticCtrl", "CoSvcButtonCtrl", "CoSvcComboBoxCtrl",
                                               "CoSvcListBox", "CoSvcSpinCtrl", "CoSvcSliderCtrl", "CoSvcLedCtrl",
                                               "CoSvcIpAddressCtrl", "CoSvcActionButtonCtrl", "CoSvcStaticCtrl",
                                               "CoSvcEditCtrl"}));
    EXPECT_EQ(CSoftView::CurrentResourceModule(), module.get());
}

TEST_F(ViewFixture, PageChanges) {
    ASSERT_EQ(view.ChangeDialog(4100, 1, TRUE), S_OK);
    QWidget* first = view.GetWindow();
    container.calls.clear();
    // The page on show: only told again, controls kept.
    ASSERT_EQ(view.ChangeDialog(4100, 1, TRUE), S_OK);
    EXPECT_EQ(container.calls, (std::vector<std::string>{"DialogLoaded 4100"}));
    EXPECT_EQ(view.GetWindow(), first);
    // Another context rebuilds the whole page in a new window at the same place.
    ASSERT_EQ(view.ChangeDialog(4100, 2, TRUE), S_OK);
    EXPECT_NE(view.GetWindow(), first);
    EXPECT_EQ(view.GetWindow()->geometry(), QRect(0, 0, 640, 400));
    EXPECT_EQ(container.unsupported.size(), 12u);
    // Without the create flag: no controls, item windows disabled.
    ASSERT_EQ(view.ChangeDialog(4101, 0, FALSE), S_OK);
    EXPECT_EQ(view.GetControlCount(), 0u);
    auto* edit = view.GetWindow()->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->isEnabled());
}

// A page without a template: the blank page with the page's name and the
// words that it has nothing to show, and no message box; the blank page
// itself shows no such words.
TEST_F(ViewFixture, MissingTemplateShowsThePagesNameAndNoBox) {
    auto notice = [&]() -> std::string {
        auto* label = view.GetWindow()->findChild<QLabel*>(QStringLiteral("softViewNoSettings"));
        return label && label->isVisibleTo(view.GetWindow()) ? label->text().toStdString() : std::string();
    };
    ASSERT_EQ(view.ChangeDialog(4100, 0, TRUE), S_OK);
    container.calls.clear();
    container.pageName = "Status";
    EXPECT_EQ(view.ChangeDialog(4999, 0, TRUE), S_OK);
    ASSERT_TRUE(view.GetWindow());  // the view keeps a window
    EXPECT_EQ(view.GetControlCount(), 0u);
    EXPECT_EQ(container.calls.front(), "DialogLoaded 4999");
    EXPECT_EQ(notice(), "Status\n\nThis page has no settings to show.");
    const QRect at = view.GetWindow()->findChild<QLabel*>(QStringLiteral("softViewNoSettings"))->geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), view.GetWindow()->size()).contains(at));
    // Without a name from the container the words still say which page.
    container.pageName.clear();
    EXPECT_EQ(view.ChangeDialog(4998, 0, TRUE), S_OK);
    EXPECT_EQ(notice(), "This page\n\nThis page has no settings to show.");
    EXPECT_TRUE(boxes.Shown().empty());
    // And the view goes on working: a page with a template shows no notice.
    EXPECT_EQ(view.ChangeDialog(4101, 0, TRUE), S_OK);
    EXPECT_EQ(view.GetControlCount(), 1u);
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(view.ChangeDialog(CSoftView::kBlankPage, 0, TRUE), S_OK);
    EXPECT_EQ(notice(), "");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ViewFixture, WithoutContainerOrWindowNothingChanges) {
    CSoftView bare;
    EXPECT_EQ(bare.ChangeDialog(4100, 0, TRUE), E_FAIL);
    bare.SetUApp(&container);
    EXPECT_EQ(bare.ChangeDialog(4100, 0, TRUE), E_FAIL);
    EXPECT_EQ(bare.CreateTimer(100, 10), E_FAIL);
    EXPECT_EQ(bare.GetDialogId(), CSoftView::kNoPage);
}

TEST_F(ViewFixture, HelpIdsAndTooltips) {
    EXPECT_EQ(view.OnHelpHitTest(QPoint(1, 1)), 0x203E7u);  // no page yet: 999 + 0x20000
    ASSERT_EQ(view.ChangeDialog(4100, 0, TRUE), S_OK);
    EXPECT_EQ(view.OnHelpHitTest(QPoint(630, 390)), 0x21004u);
    vkt::FakePublisher p(2, TqlVariant(5L));
    view.GetControl(0)->SetDataSource(&p, ATTR_cvxValue);  // the edit at 72,6 dialog units
    RECT r;
    view.GetControl(0)->GetWindowRect(&r);
    QPoint inside = view.GetWindow()->mapFromGlobal(QPoint(r.left + 2, r.top + 2));
    EXPECT_EQ(view.OnHelpHitTest(inside), 0x1234u);
    std::string tip;
    EXPECT_TRUE(view.OnToolTipNotify(40001, tip));
    EXPECT_EQ(tip, "Help text");
    EXPECT_FALSE(view.OnToolTipNotify(12345, tip));
    // While a page is being built tooltips are refused.
    BOOL duringBuild = TRUE;
    container.onSupport = [&](IViewkit*) { duringBuild = view.OnToolTipNotify(40001, tip); };
    view.GetControl(0)->SetDataSource(nullptr, 0);
    ASSERT_EQ(view.ChangeDialog(4100, 1, TRUE), S_OK);
    EXPECT_FALSE(duringBuild);
    EXPECT_EQ(view.OnCmdMsg(7, 0), S_OK);
    EXPECT_EQ(view.OnCmdMsg(8, 0), E_NOTIMPL);
}

TEST_F(ViewFixture, TimersTickAfterTheTickAndSurvivePageChanges) {
    std::vector<UINT> ticks;
    container.onTick = [&](UINT id) { ticks.push_back(id); };
    ASSERT_EQ(view.CreateTimer(100, 5), S_OK);
    ASSERT_TRUE(vkt::PumpUntil([&] { return ticks.size() >= 2; }));
    ASSERT_EQ(view.ChangeDialog(4101, 0, TRUE), S_OK);
    size_t before = ticks.size();
    ASSERT_TRUE(vkt::PumpUntil([&] { return ticks.size() >= before + 2; }));
    // A timer destroyed during its own tick is not re-armed.
    container.onTick = [&](UINT id) {
        ticks.push_back(id);
        view.DestroyTimer(id);
    };
    ASSERT_TRUE(vkt::PumpUntil([&] { return ticks.size() >= before + 3; }));
    size_t last = ticks.size();
    ASSERT_EQ(view.CreateTimer(101, 5), S_OK);  // a second timer shows time has passed
    ASSERT_TRUE(vkt::PumpUntil([&] { return ticks.back() == 101; }));
    EXPECT_EQ(std::count(ticks.begin() + static_cast<long>(last), ticks.end(), 100u), 0);
}

TEST_F(ViewFixture, EnableFollowsTheTemplate) {
    ASSERT_EQ(view.ChangeDialog(4100, 0, TRUE), S_OK);
    view.EnableWindow(TRUE);
    BOOL enabled = TRUE;
    view.GetControl(11)->IsWindowEnabled(&enabled);  // disabled in the template
    EXPECT_FALSE(enabled);
    view.EnableWindow(FALSE);
    view.GetControl(0)->IsWindowEnabled(&enabled);
    EXPECT_FALSE(enabled);
}

// The page's scroll bars: direct children of the view window.
QScrollBar* PageBar(CSoftView& view, Qt::Orientation o) {
    for (auto* bar : view.GetWindow()->findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (bar->orientation() == o) return bar;
    return nullptr;
}
bool Shown(QScrollBar* bar) { return bar && bar->isVisible(); }

// A page larger than the view scrolls like a scroll view: bars only while
// the window is smaller than the template, every control reachable, the
// controls moving with the bars, the wheel and the keys that the controls
// leave scrolling too, and the container told the visible client area.
TEST_F(ViewFixture, APageLargerThanTheViewScrolls) {
    ASSERT_EQ(view.ChangeDialog(4140, 0, TRUE), S_OK);
    QWidget* page = view.GetWindow();
    const QSize total = view.GetTotalSize();
    ASSERT_GT(total.width(), 640);
    ASSERT_GT(total.height(), 400);
    QScrollBar* h = PageBar(view, Qt::Horizontal);
    QScrollBar* v = PageBar(view, Qt::Vertical);
    ASSERT_TRUE(Shown(h) && Shown(v));
    const QRect client = view.GetClientRect();
    EXPECT_EQ(client, QRect(0, 0, v->x(), h->y()));
    EXPECT_LT(client.width(), 640);
    EXPECT_EQ(h->maximum(), total.width() - client.width());
    EXPECT_EQ(v->maximum(), total.height() - client.height());
    EXPECT_EQ(container.lastSize.right - container.lastSize.left, client.width());
    EXPECT_EQ(container.lastSize.bottom - container.lastSize.top, client.height());
    ASSERT_NO_FATAL_FAILURE(vkt::SaveShot(&frame, "softview_large_top"));

    // Every item of the page lies within the scroll range and shows fully
    // once scrolled to.
    std::map<int, QRect> home;
    for (auto* c : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (c->property("ctrlId").isValid()) home[c->property("ctrlId").toInt()] = c->geometry();
    ASSERT_EQ(home.size(), 5u);
    for (const auto& [id, at] : home) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(QRect(QPoint(0, 0), total).contains(at));
        view.ScrollToPosition(at.topLeft());
        const QPoint pos = view.GetScrollPosition();
        EXPECT_EQ(QPoint(h->value(), v->value()), pos);
        QWidget* c = page->findChild<QWidget*>(QStringLiteral("ctrl%1").arg(id));
        EXPECT_EQ(c->geometry(), at.translated(-pos));
        EXPECT_TRUE(view.GetClientRect().contains(c->geometry())) << c->x() << "," << c->y();
    }
    view.ScrollToPosition(QPoint(INT_MAX, INT_MAX));
    EXPECT_EQ(view.GetScrollPosition(), QPoint(h->maximum(), v->maximum()));
    // The square where the bars meet shows the window's background, never
    // the page scrolled beneath it.
    auto* corner = page->findChild<QWidget*>(QStringLiteral("softViewCorner"), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(corner);
    EXPECT_TRUE(corner->isVisible());
    EXPECT_EQ(corner->geometry(), QRect(v->x(), h->y(), v->width(), h->height()));
    const QImage shown = page->grab().toImage();
    for (const QPoint& at : {corner->geometry().center(), corner->geometry().topLeft(), corner->geometry().bottomRight()})
        EXPECT_EQ(shown.pixelColor(at), page->palette().color(QPalette::Window)) << at.x() << "," << at.y();
    ASSERT_NO_FATAL_FAILURE(vkt::SaveShot(&frame, "softview_large_bottom"));

    // The wheel that reaches the page (the window system passes on what a
    // control leaves), and the keys an edit leaves, scroll it.
    view.ScrollToPosition(QPoint(0, 0));
    QWheelEvent down(QPointF(5, 5), page->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page, &down);
    EXPECT_EQ(v->value(), QApplication::wheelScrollLines() * v->singleStep());
    auto* edit = page->findChild<QLineEdit*>(QStringLiteral("ctrl41401"));
    ASSERT_TRUE(edit);
    edit->setFocus();
    view.ScrollToPosition(QPoint(0, 0));
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(v->value(), v->singleStep());
    QTest::keyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(v->value(), std::min(v->maximum(), v->singleStep() + v->pageStep()));
    QTest::keyClick(edit, Qt::Key_PageUp);
    EXPECT_EQ(v->value(), std::max(0, std::min(v->maximum(), v->singleStep() + v->pageStep()) - v->pageStep()));
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);  // the edit keeps Ctrl+End for itself
    auto* button = page->findChild<QWidget*>(QStringLiteral("ctrl41402"));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.GetScrollPosition(), QPoint(h->maximum(), v->maximum()));
    QTest::keyClick(button, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.GetScrollPosition(), QPoint(0, 0));

    // A window that a control adds later lies below the bars.
    auto* late = new QLineEdit(page);
    const QObjectList stack = page->children();
    EXPECT_GT(stack.indexOf(v), stack.indexOf(late));
    EXPECT_GT(stack.indexOf(h), stack.indexOf(late));
    delete late;

    // A window that holds the whole page shows no bars, and the controls go
    // back to the template's places.
    view.ScrollToPosition(QPoint(40, 60));
    frame.resize(total + QSize(20, 20));
    view.SetWindowPos(0, 0, total.width(), total.height());
    EXPECT_FALSE(Shown(h));
    EXPECT_FALSE(Shown(v));
    EXPECT_FALSE(corner->isVisible());
    EXPECT_EQ(view.GetScrollPosition(), QPoint(0, 0));
    EXPECT_EQ(view.GetClientRect(), QRect(QPoint(0, 0), total));
    for (const auto& [id, at] : home) EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("ctrl%1").arg(id))->geometry(), at);
    // Only as high as the page: one bar, the other direction unscrolled.
    view.SetWindowPos(0, 0, total.width() + 40, 300);
    EXPECT_TRUE(Shown(v));
    EXPECT_FALSE(Shown(h));
    EXPECT_FALSE(corner->isVisible());
    EXPECT_EQ(view.GetClientRect().width(), total.width() + 40 - v->width());
}

// A page that fits shows no bar, and a page change starts the new page at
// its top.
TEST_F(ViewFixture, AFittingPageHasNoBarsAndAPageChangeStartsAtTheTop) {
    ASSERT_EQ(view.ChangeDialog(4140, 0, TRUE), S_OK);
    view.ScrollToPosition(QPoint(100, 100));
    ASSERT_NE(view.GetScrollPosition(), QPoint(0, 0));
    ASSERT_EQ(view.ChangeDialog(4101, 0, TRUE), S_OK);
    EXPECT_EQ(view.GetScrollPosition(), QPoint(0, 0));
    EXPECT_FALSE(Shown(PageBar(view, Qt::Horizontal)));
    EXPECT_FALSE(Shown(PageBar(view, Qt::Vertical)));
    EXPECT_EQ(view.GetClientRect(), QRect(0, 0, 640, 400));
    EXPECT_EQ(container.lastSize.right - container.lastSize.left, 640);
    // Without a bar the page keys pass on to the page's owner.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(view.GetWindow(), &key);
    EXPECT_FALSE(key.isAccepted());
}

// A label reaches as far as its text: an empty one at the page's edge (a
// unit not yet known) brings no bar, and the bar comes and goes with a text
// that reaches past the view.
TEST_F(ViewFixture, ALabelReachesAsFarAsItsText) {
    ASSERT_EQ(view.ChangeDialog(4101, 0, TRUE), S_OK);
    QWidget* page = view.GetWindow();
    auto* unit = new QLabel(page);
    unit->setGeometry(560, 10, 200, 20);
    unit->show();
    QApplication::processEvents();
    EXPECT_FALSE(Shown(PageBar(view, Qt::Horizontal)));
    unit->setText(QStringLiteral("V"));
    QApplication::processEvents();
    EXPECT_FALSE(Shown(PageBar(view, Qt::Horizontal)));
    unit->setText(QString(60, QLatin1Char('W')));
    ASSERT_TRUE(vkt::PumpUntil([&] { return Shown(PageBar(view, Qt::Horizontal)); }));
    unit->setText(QStringLiteral("V"));
    EXPECT_TRUE(vkt::PumpUntil([&] { return !Shown(PageBar(view, Qt::Horizontal)); }));
    // A framed label shows its whole width.
    unit->setText(QString());
    unit->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    unit->resize(210, 20);
    EXPECT_TRUE(vkt::PumpUntil([&] { return Shown(PageBar(view, Qt::Horizontal)); }));
}

// A page that lays its windows out within the size it is given needs no
// bars: it is told the client area again once the bars are gone, and later
// windows that reach out bring the bars back.
TEST_F(ViewFixture, APageThatLaysItselfOutToTheViewNeedsNoBars) {
    container.onSize = [&](UINT, RECT& r) {
        QWidget* page = view.GetWindow();
        const int w = r.right - r.left, h = r.bottom - r.top;
        for (auto* c : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->property("ctrlId").isValid()) c->move(std::min(c->x(), w - c->width()), std::min(c->y(), h - c->height()));
    };
    ASSERT_EQ(view.ChangeDialog(4140, 0, TRUE), S_OK);
    QWidget* page = view.GetWindow();
    EXPECT_FALSE(Shown(PageBar(view, Qt::Horizontal)));
    EXPECT_FALSE(Shown(PageBar(view, Qt::Vertical)));
    EXPECT_EQ(view.GetClientRect(), QRect(0, 0, 640, 400));
    EXPECT_EQ(container.lastSize.right - container.lastSize.left, 640);
    EXPECT_EQ(container.lastSize.bottom - container.lastSize.top, 400);
    // The bars that the template's places called for, told first, then the
    // whole window once the page fit into it.
    EXPECT_EQ(std::count(container.calls.begin(), container.calls.end(), "SetSize 4140"), 2);
    auto* corner = page->findChild<QWidget*>(QStringLiteral("ctrl41402"));
    EXPECT_LE(corner->geometry().right(), 639);
    container.onSize = nullptr;
    corner->move(700, 500);
    ASSERT_TRUE(vkt::PumpUntil([&] { return Shown(PageBar(view, Qt::Vertical)); }));
    EXPECT_TRUE(Shown(PageBar(view, Qt::Horizontal)));
    EXPECT_EQ(view.GetTotalSize(), QSize(700, 500) + corner->size());
}

// A taken-over window scrolls as far as its windows reach and goes back
// unscrolled and without bars.
TEST_F(ViewFixture, ATakenOverWindowGoesBackUnscrolled) {
    CSoftView other;
    other.SetUApp(&container);
    QWidget host(&frame);
    host.resize(300, 200);
    auto* child = new QLineEdit(&host);
    child->setGeometry(250, 150, 40, 20);
    host.show();
    ASSERT_EQ(other.AttachWindow(&host), S_OK);
    EXPECT_EQ(other.GetTotalSize(), QSize(290, 170));  // as far as its windows reach
    EXPECT_EQ(host.findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
    host.resize(150, 100);
    other.ScrollToPosition(QPoint(INT_MAX, INT_MAX));
    EXPECT_NE(child->pos(), QPoint(250, 150));
    EXPECT_NE(host.findChild<QWidget*>(QStringLiteral("softViewCorner")), nullptr);
    ASSERT_EQ(other.UnattachWindow(), S_OK);
    EXPECT_EQ(child->pos(), QPoint(250, 150));
    EXPECT_EQ(host.findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
    EXPECT_EQ(host.findChild<QWidget*>(QStringLiteral("softViewCorner")), nullptr);
}

TEST(tqlSoftViewDialog, OwnerClosesAndHelpIds) {
    vkt::App();
    auto module = plat::ResModule::Load("ViewkitTest");
    vkt::RecordingContainer container;
    int closes = 0;
    plat::FunctionWindow owner([&](UINT m, WPARAM, LPARAM) {
        closes += m == WM_CLOSE;
        return 0;
    });
    tqlSoftViewDialog dlg(4101);
    EXPECT_FALSE(dlg.ChangeDialog(0));  // not initialised yet
    dlg.SetComParameters(&container);
    dlg.CreateMe(owner.Handle(), module.get());
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.ChangeDialog(3));
    EXPECT_EQ(dlg.View()->GetControlCount(), 1u);
    dlg.show();
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());  // the owner decides
    plat::PumpMessages();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(tqlSoftViewDialog(4200).OnCommandHelp(), 0x21068u);
    dlg.resize(300, 0);
    dlg.resize(320, 200);
    EXPECT_EQ(dlg.m_right - dlg.m_left, 320);
    dlg.Close();
    EXPECT_EQ(dlg.View(), nullptr);
}

TEST(ViewkitSetup, MessagesAndCamTables) {
    EXPECT_EQ(CoRegistryAttributeChangedMsg(), RegisterWindowMessage("CoRegistry::AttributeChanged"));
    EXPECT_EQ(ViewkitSetup::FindHelpMsg(), RegisterWindowMessage("Qd_FIND_HELP"));
    EXPECT_TRUE(ViewkitSetup::ResourcesLoaded());
    EXPECT_EQ(ViewkitSetup::TextOf(ViewkitSetup::CamInterpolations(), 4), "4 JerkFree");
    EXPECT_EQ(ViewkitSetup::TextOf(ViewkitSetup::SecondCamInterpolations(), 5), "5 Cubic");
    EXPECT_EQ(ViewkitSetup::TextOf(ViewkitSetup::SecondCamInterpolations(), 2), "");
    auto own = plat::ResModule::Load("Viewkit");
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->LoadDialog(3280));
    EXPECT_TRUE(own->Find(2, 3270));  // the tree list's image strip
    std::string xx;
    EXPECT_TRUE(own->LoadString(16820, xx));
    EXPECT_EQ(xx, "xx");
}

}  // namespace

namespace {

// Every family module carries the blank page and the choice tree's image strips.
TEST(FamilyResourceModules, BlankPageAndTreeImages) {
    for (const char* name : {"Kor3RZ", "QdRZ"}) {
        auto module = plat::ResModule::Load(name);
        ASSERT_TRUE(module) << name;
        EXPECT_TRUE(module->LoadDialog(4012)) << name;
        for (WORD bitmap : {4006, 4007}) {
            const std::vector<BYTE>* b = module->Find(2, bitmap);
            ASSERT_TRUE(b) << name << " " << bitmap;
            ASSERT_GE(b->size(), 12u);
            int32_t height = static_cast<int32_t>((*b)[8] | (*b)[9] << 8 | (*b)[10] << 16 | (*b)[11] << 24);
            EXPECT_EQ(height, 16) << "16-pixel images";
        }
    }
}

}  // namespace

// The dialogs that the family's code runs find the items they bind.
TEST(FamilyResourceModules, DialogsHoldTheItemsTheirCodeBinds) {
    struct Case {
        const char* module;
        WORD dialog;
        std::vector<DWORD> ids;
    };
    const Case cases[] = {
        {"Kor3RZ", 4044, {}},
        {"Kor3RZ", 4087, {44178, 44179, 44180, 44181, 44182, 44212, 44183, 44184, 1, 2}},
        {"Kor3RZ", 4104, {44224, 1, 2}},
        {"Kor3RZ", 4013, {44014, 44015, 44016, 44017, 44018, 44019, 44029, 44030, 44031, 44032, 1, 2}},
        {"Kor3RZ", 4109, {1, 2, 44237}},
        {"QdRZ", 4044, {}},
        {"QdRZ", 4087, {44178, 44179, 44180, 44181, 44182, 44212, 44183, 44184, 1, 2}},
    };
    for (const Case& c : cases) {
        auto module = plat::ResModule::Load(c.module);
        ASSERT_TRUE(module) << c.module;
        std::optional<plat::DialogTemplate> t = module->LoadDialog(c.dialog);
        ASSERT_TRUE(t) << c.module << " " << c.dialog;
        for (DWORD id : c.ids) {
            EXPECT_EQ(std::count_if(t->items.begin(), t->items.end(), [&](const plat::DialogItem& i) { return i.id == id; }), 1)
                << c.module << " " << c.dialog << " item " << id;
        }
    }
    // The list of tasks keeps the order of the tasks: its rows are found by index.
    std::optional<plat::DialogTemplate> tasks = plat::ResModule::Load("Kor3RZ")->LoadDialog(4104);
    ASSERT_TRUE(tasks);
    for (const plat::DialogItem& i : tasks->items)
        if (i.id == 44224) {
            EXPECT_EQ(i.style & LBS_SORT, 0u);
        }
}
