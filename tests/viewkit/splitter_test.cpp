// The splitter: two pane pages, the first layout, the pane sizes and the
// position kept in the INI file.
#include "PageFixture.h"
#include "SoftPage.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcSplitterCtrl.h"

#include <QLineEdit>
#include <QSplitter>

#include <gtest/gtest.h>

namespace {

std::string Ini() {
    std::string ini;
    GetINIFileName(ini);
    return ini;
}

struct SplitterFixture : ::testing::Test {
    vkt::Page page;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("ViewkitTest");
    vkt::RecordingContainer container;
    QWidget* item = page.Add<QWidget>(7001, QRect(0, 0, 401, 200));
    CoSvcSplitterCtrl ctrl;
    ISplitter* s = ctrl.GetSplitterInterface();
    void SetUp() override {
        ASSERT_TRUE(module);
        page.widget.resize(500, 300);
        ctrl.GetViewkitInterface()->SetResourceInstance(module.get());
        ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 7001), S_OK);
    }
    void Show() {
        page.widget.show();
        vkt::PumpUntil([&] { return ctrl.IsLayoutDone() == TRUE; });
    }
};

TEST_F(SplitterFixture, PanesLoadTheirPagesOnlyWithContainerAndModule) {
    EXPECT_FALSE(ctrl.IsRows());
    EXPECT_EQ(ctrl.Splitter()->orientation(), Qt::Horizontal);
    EXPECT_EQ(s->CreateLeftPane(4110), E_FAIL);  // no container yet
    EXPECT_EQ(ctrl.Pane(0), nullptr);
    ASSERT_EQ(s->SetContainer(&container), S_OK);
    ASSERT_EQ(s->CreateLeftPane(4110), S_OK);
    ASSERT_EQ(s->CreateRightPane(4111), S_OK);
    Show();
    ASSERT_TRUE(ctrl.Pane(0) && ctrl.Pane(1));
    EXPECT_EQ(ctrl.Pane(0)->GetDialogId(), 4110u);
    EXPECT_EQ(ctrl.Pane(1)->GetDialogId(), 4111u);
    EXPECT_EQ(container.supported.size(), 3u);  // the pages' controls
    // Each load passes a new number: the same page is built again.
    container.calls.clear();
    ASSERT_EQ(s->CreateTopPane(4110), S_OK);
    EXPECT_EQ(ctrl.Pane(0)->GetContext(), 2u);
    EXPECT_EQ(container.calls.size(), 2u);  // loaded and sized again
    // The pages fill their panes.
    EXPECT_EQ(ctrl.Pane(0)->GetWindow()->width(), ctrl.FirstPaneSize());

    CoSvcSplitterCtrl bare;  // no resource module
    QWidget* other = page.Add<QWidget>(7002);
    (void)other;
    ASSERT_EQ(bare.GetViewkitInterface()->AttachControl(&page.widget, 7002), S_OK);
    bare.GetSplitterInterface()->SetContainer(&container);
    EXPECT_EQ(bare.GetSplitterInterface()->CreateLeftPane(4110), E_FAIL);
    vkt::FakePublisher pub(2, TqlVariant(1L));
    EXPECT_EQ(bare.GetViewkitInterface()->SetDataSource(&pub, ATTR_cvxValue), E_NOTIMPL);
    EXPECT_EQ(pub.releases, 1);
}

TEST_F(SplitterFixture, FirstLayoutAndPaneSizes) {
    // Before the first layout the sizes change nothing.
    EXPECT_EQ(s->SetLeftPaneSize(300), S_OK);
    EXPECT_EQ(s->MakePanesEven(), E_FAIL);
    Show();
    EXPECT_EQ(ctrl.FirstPaneSize(), 195);  // 401 / 2 - 5
    struct Case {
        WORD size;
        int want;
    };
    for (const Case& c : {Case{300, 295}, Case{12, 7}, Case{3, 0}, Case{0, 0}}) {
        EXPECT_EQ(s->SetLeftPaneSize(c.size), S_OK);
        if (c.size) {
            EXPECT_EQ(ctrl.FirstPaneSize(), c.want) << c.size;
        }
    }
    EXPECT_EQ(s->MakePanesEven(), S_OK);
    EXPECT_EQ(ctrl.FirstPaneSize(), 195);
}

TEST_F(SplitterFixture, PositionIsKeptInTheIniFile) {
    const std::string ini = Ini();
    WritePrivateProfileString("Accel_Splitter", "SPLITTER_POS", "120", ini.c_str());
    ASSERT_EQ(s->SetPersistence("Accel_Splitter"), S_OK);
    Show();
    EXPECT_EQ(ctrl.FirstPaneSize(), 120);
    // Later layouts write the position.
    s->SetLeftPaneSize(250);
    EXPECT_EQ(GetPrivateProfileInt("Accel_Splitter", "SPLITTER_POS", -1, ini.c_str()), 245u);
    // The user's drag of the bar is kept too.
    ctrl.Splitter()->setSizes({100, 296});
    emit ctrl.Splitter()->splitterMoved(100, 1);
    EXPECT_EQ(GetPrivateProfileInt("Accel_Splitter", "SPLITTER_POS", -1, ini.c_str()), 100u);

    // -1 counts as no position; a deferred even split reads the position at
    // the next resize.
    WritePrivateProfileString("Other_Splitter", "SPLITTER_POS", "-1", ini.c_str());
    CoSvcSplitterCtrl second;
    QWidget* secondItem = page.Add<QWidget>(7003, QRect(0, 0, 301, 100));
    ASSERT_EQ(second.GetViewkitInterface()->AttachControl(&page.widget, 7003), S_OK);
    secondItem->show();
    second.GetSplitterInterface()->SetPersistence("Other_Splitter");
    page.widget.hide();
    page.widget.show();
    ASSERT_TRUE(vkt::PumpUntil([&] { return second.IsLayoutDone() == TRUE; }));
    EXPECT_EQ(second.FirstPaneSize(), 145);
    page.widget.hide();
    EXPECT_EQ(second.GetSplitterInterface()->MakePanesEven(), S_OK);  // deferred while hidden
    WritePrivateProfileString("Other_Splitter", "SPLITTER_POS", "60", ini.c_str());
    page.widget.show();
    second.GetWindow()->resize(302, 100);
    ASSERT_TRUE(vkt::PumpUntil([&] { return second.FirstPaneSize() == 60; }));
}

// The soft view makes splitters for its placeholders; the item's extended
// style puts the panes one above the other.
TEST(CoSvcSplitterCtrl, MadeForItsPlaceholderSideBySideOrInRows) {
    for (UINT dialog : {4104u, 4105u}) {
        vkt::SoftPage page;
        ASSERT_TRUE(page.Show(dialog, QSize(400, 300)));
        CSoftView& view = page.view;
        vkt::RecordingContainer& container = page.container;
        ASSERT_EQ(view.GetControlCount(), 1u);
        auto* split = qobject_cast<CoSvcSplitterCtrl*>(view.GetControlObject(0));
        ASSERT_TRUE(split);
        EXPECT_EQ(split->IsRows(), dialog == 4105u);
        EXPECT_EQ(split->Splitter()->orientation(), dialog == 4105u ? Qt::Vertical : Qt::Horizontal);
        void* p = nullptr;
        ASSERT_EQ(view.GetControl(0)->QueryInterface(IID_ISplitter, &p), S_OK);
        auto* s = static_cast<ISplitter*>(p);
        s->SetContainer(&container);
        EXPECT_EQ(s->CreateTopPane(4110), S_OK);  // the module came from the view
        EXPECT_EQ(split->Pane(0)->GetDialogId(), 4110u);
    }
}

}  // namespace
