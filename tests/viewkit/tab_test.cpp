// The tab control on page 4102: pages 4110 to 4112 loaded into its tabs as
// child soft views.
#include "SoftPage.h"
#include "viewkit/CoSvcTabCtrl.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TabFixture : ::testing::Test {
    vkt::SoftPage page;
    CSoftView& view = page.view;
    vkt::RecordingContainer& container = page.container;
    CoSvcTabCtrl* tabs = nullptr;
    ITab* itab = nullptr;

    void SetUp() override {
        ASSERT_TRUE(page.Show(4102, QSize(460, 360)));
        ASSERT_EQ(view.GetControlCount(), 1u);
        tabs = qobject_cast<CoSvcTabCtrl*>(view.GetControlObject(0));
        ASSERT_TRUE(tabs);
        void* p = nullptr;
        ASSERT_EQ(view.GetControl(0)->QueryInterface(IID_ITab, &p), S_OK);
        itab = static_cast<ITab*>(p);
        // The page gave its tab the page's container; without one no page loads.
        ASSERT_EQ(itab->SetContainer(nullptr), S_OK);
        EXPECT_EQ(itab->LoadDialog(4110, "First", 0), E_FAIL);
        ASSERT_EQ(itab->SetContainer(&container), S_OK);
    }
    void LoadThree() {
        ASSERT_EQ(itab->LoadDialog(4110, "First", 0), S_OK);
        ASSERT_EQ(itab->LoadDialog(4111, "Second", 0), S_OK);
        ASSERT_EQ(itab->LoadDialog(4112, "Third", 0), S_OK);
    }
    QTabBar* Bar() { return qobject_cast<QTabBar*>(tabs->GetWindow()); }
    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        for (int i = 0; i < Bar()->count(); ++i) out.push_back(Bar()->tabText(i).toStdString());
        return out;
    }
    bool Visible(size_t page) { return tabs->PageView(page)->GetWindow()->isVisible(); }
};

TEST_F(TabFixture, LoadedPagesAreNumberedInOrderAndTheFirstIsShown) {
    ASSERT_EQ(itab->LoadDialog(4110, "First", 0), S_OK);
    EXPECT_EQ(tabs->CurrentPage(), 0);
    ASSERT_EQ(itab->LoadDialog(4111, "Second", 0), S_OK);
    EXPECT_EQ(tabs->CurrentPage(), 0);
    ASSERT_EQ(itab->LoadDialog(4112, "Third", 0), S_OK);
    EXPECT_EQ(tabs->CurrentPage(), 0);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"First", "Second", "Third"}));
    for (size_t page = 0; page < 3; ++page) {
        QWidget* w = tabs->PageView(page)->GetWindow();
        EXPECT_EQ(w->property("ctrlId").toInt(), 9000 + static_cast<int>(page));
        EXPECT_EQ(w->parentWidget(), Bar());
        EXPECT_EQ(Visible(page), page == 0) << page;
        // Below the row of tabs, inside the control.
        EXPECT_GE(w->geometry().top(), Bar()->tabRect(0).bottom());
        EXPECT_LE(w->geometry().bottom(), Bar()->height() - 1);
    }
    // Each page's controls were announced to the same container.
    EXPECT_EQ(container.supported.size(), 1u + 1u + 2u + 1u);
    int sel = -1;
    ASSERT_EQ(itab->GetCurSel(&sel), S_OK);
    EXPECT_EQ(sel, 0);

    // The user's click on a tab shows its page.
    QTest::mouseClick(Bar(), Qt::LeftButton, {}, Bar()->tabRect(2).center());
    EXPECT_EQ(tabs->CurrentPage(), 2);
    EXPECT_TRUE(Visible(2));
    EXPECT_FALSE(Visible(0));
    ASSERT_EQ(itab->SelectLogicalPage(1), S_OK);
    EXPECT_TRUE(Visible(1));
    EXPECT_FALSE(Visible(2));
    ASSERT_EQ(itab->GetCurSel(&sel), S_OK);
    EXPECT_EQ(sel, 1);
}

TEST_F(TabFixture, ADialogLoadedAgainReusesItsPage) {
    LoadThree();
    CSoftView* second = tabs->PageView(1);
    container.calls.clear();
    ASSERT_EQ(itab->LoadDialog(4111, "Again", 5), S_OK);
    EXPECT_EQ(tabs->PageCount(), 3u);
    EXPECT_EQ(Bar()->count(), 3);
    EXPECT_EQ(tabs->PageView(1), second);
    EXPECT_EQ(second->GetContext(), 5u);
    EXPECT_EQ(container.calls.front(), "DialogLoaded 4111");
    EXPECT_EQ(second->GetWindow()->property("ctrlId").toInt(), 9001);
}

TEST_F(TabFixture, HiddenPagesLoseTheirTabAndComeBackInOrder) {
    LoadThree();
    ASSERT_EQ(itab->SelectLogicalPage(1), S_OK);
    // Hiding the current page that is not first shows the page on its left.
    ASSERT_EQ(itab->ShowLogicalPage(1, FALSE), S_OK);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"First", "Third"}));
    EXPECT_EQ(tabs->CurrentPage(), 0);
    EXPECT_TRUE(Visible(0));
    EXPECT_FALSE(Visible(1));
    EXPECT_EQ(itab->SelectLogicalPage(1), E_FAIL);  // no tab
    // Shown again: between its neighbours, and selected.
    ASSERT_EQ(itab->ShowLogicalPage(1, TRUE), S_OK);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(tabs->CurrentPage(), 1);
    EXPECT_TRUE(Visible(1));
    EXPECT_FALSE(Visible(0));

    // Hiding the current page on the first tab shows the next tab's page.
    ASSERT_EQ(itab->SelectLogicalPage(0), S_OK);
    ASSERT_EQ(itab->ShowLogicalPage(0, FALSE), S_OK);
    EXPECT_EQ(tabs->CurrentPage(), 1);
    ASSERT_EQ(itab->ShowLogicalPage(2, FALSE), S_OK);  // not current: only its tab goes
    EXPECT_EQ(tabs->CurrentPage(), 1);
    // Hiding the only page left leaves none shown.
    ASSERT_EQ(itab->ShowLogicalPage(1, FALSE), S_OK);
    EXPECT_EQ(tabs->CurrentPage(), -1);
    EXPECT_EQ(Bar()->count(), 0);
    for (size_t page = 0; page < 3; ++page) EXPECT_FALSE(Visible(page)) << page;

    // Disabling a page disables its view; its tab can still be chosen.
    ASSERT_EQ(itab->ShowLogicalPage(2, TRUE), S_OK);
    ASSERT_EQ(itab->EnableLogicalPage(2, FALSE), S_OK);
    EXPECT_FALSE(tabs->PageView(2)->GetWindow()->isEnabled());
    EXPECT_TRUE(Bar()->isTabEnabled(0));
}

// What assistive tools see: the tabs by name, then the pages, whose fields
// are reached by walking down from the control.
TEST_F(TabFixture, TheAccessibilityTreeListsTheTabsAndReachesTheFieldsOfThePages) {
    LoadThree();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Bar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    // The windows the pages were first made in go once the events run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(bar->childCount(), 6);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* tab = bar->child(i);
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name).toStdString(), Captions()[static_cast<size_t>(i)]);
        EXPECT_EQ(tab->state().selected, i == 0);
        EXPECT_EQ(tab->parent(), bar);
        EXPECT_EQ(bar->indexOfChild(tab), i);
    }
    // A press on the second tab shows its page, as a click does.
    ASSERT_TRUE(bar->child(1)->actionInterface());
    bar->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tabs->CurrentPage(), 1);
    EXPECT_TRUE(bar->child(1)->state().selected);
    for (size_t page = 0; page < 3; ++page) {
        QAccessibleInterface* p = bar->child(3 + static_cast<int>(page));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->object(), tabs->PageView(page)->GetWindow());
        EXPECT_EQ(bar->indexOfChild(p), 3 + static_cast<int>(page));
    }
    // Every edit field of the pages is found under the control.
    std::vector<QAccessibleInterface*> stack{bar};
    int edits = 0;
    while (!stack.empty()) {
        QAccessibleInterface* a = stack.back();
        stack.pop_back();
        if (qobject_cast<QLineEdit*>(a->object())) ++edits;
        for (int i = 0; i < a->childCount(); ++i)
            if (QAccessibleInterface* c = a->child(i)) stack.push_back(c);
    }
    int fields = 0;
    for (size_t page = 0; page < 3; ++page)
        fields += static_cast<int>(tabs->PageView(page)->GetWindow()->findChildren<QLineEdit*>().size());
    EXPECT_GT(fields, 0);
    EXPECT_EQ(edits, fields);
}

TEST_F(TabFixture, PageNumbersBeyondTheLoadedOnesAreRefused) {
    EXPECT_EQ(itab->SelectLogicalPage(0), E_FAIL);  // no pages
    LoadThree();
    EXPECT_EQ(itab->SelectLogicalPage(3), E_FAIL);
    EXPECT_EQ(itab->ShowLogicalPage(3, FALSE), E_FAIL);
    EXPECT_EQ(itab->EnableLogicalPage(3, FALSE), E_FAIL);
    EXPECT_EQ(itab->UnloadDialog(3), E_FAIL);
    EXPECT_EQ(tabs->PageCount(), 3u);
    EXPECT_EQ(tabs->CurrentPage(), 0);
}

TEST_F(TabFixture, UnloadAndCleanUp) {
    LoadThree();
    ASSERT_EQ(itab->SelectLogicalPage(2), S_OK);
    // The middle page goes: the last one becomes page 1 everywhere.
    ASSERT_EQ(itab->UnloadDialog(1), S_OK);
    EXPECT_EQ(tabs->PageCount(), 2u);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"First", "Third"}));
    EXPECT_EQ(tabs->CurrentPage(), 1);
    EXPECT_EQ(tabs->TabOrder(), (std::vector<UINT>{0, 1}));
    EXPECT_EQ(Bar()->tabData(1).toUInt(), 1u);
    EXPECT_EQ(tabs->PageView(1)->GetWindow()->property("ctrlId").toInt(), 9001);
    QTest::mouseClick(Bar(), Qt::LeftButton, {}, Bar()->tabRect(0).center());
    EXPECT_EQ(tabs->CurrentPage(), 0);
    // Loading the unloaded dialog again makes a new page.
    ASSERT_EQ(itab->LoadDialog(4111, "Second", 0), S_OK);
    EXPECT_EQ(tabs->PageCount(), 3u);

    ASSERT_EQ(itab->CleanUp(), S_OK);
    EXPECT_EQ(tabs->PageCount(), 0u);
    EXPECT_EQ(Bar()->count(), 0);
    EXPECT_EQ(tabs->CurrentPage(), -1);
    EXPECT_TRUE(tabs->IsAttached());
    ASSERT_EQ(itab->LoadDialog(4112, "Third", 0), S_OK);
    EXPECT_EQ(tabs->PageView(0)->GetWindow()->property("ctrlId").toInt(), 9000);

    // The page view's unattach takes every page with it.
    view.CleanUp();
}

TEST(CoSvcTabCtrl, BindsNothingAndFailsUnattached) {
    vkt::AppInit init;
    CoSvcTabCtrl tab;
    IViewkit* vk = tab.GetViewkitInterface();
    vkt::FakePublisher pub(2, TqlVariant(1L));
    EXPECT_EQ(vk->SetDataSource(&pub, ATTR_cvxValue), E_NOTIMPL);
    EXPECT_EQ(pub.releases, 1);
    EXPECT_EQ(tab.GetTabInterface()->LoadDialog(4110, "x", 0), E_FAIL);
    EXPECT_EQ(tab.GetTabInterface()->SelectLogicalPage(0), E_FAIL);
    EXPECT_EQ(tab.GetTabInterface()->SetContainer(nullptr), S_OK);
    EXPECT_EQ(vk->SetResourceInstance(nullptr), S_OK);
    std::string tip;
    EXPECT_EQ(vk->GetToolTipText(tip), E_NOTIMPL);
    EXPECT_EQ(tip, "CTab");
    void* p = nullptr;
    EXPECT_EQ(tab.QueryInterface(IID_IControlData, &p), E_FAIL);  // a container, not a value control
    EXPECT_EQ(tab.QueryInterface(IID_ITab, &p), S_OK);
    EXPECT_EQ(p, tab.GetTabInterface());
}

}  // namespace
