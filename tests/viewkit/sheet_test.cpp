// The sheet control on page 4106: sheets with references, presses reported
// to the container, scrolling, and references that no sheet has.
#include "SoftPage.h"
#include "viewkit/CoSvcSheetCtrl.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

struct SheetFixture : ::testing::Test {
    vkt::FakeNotification sink;
    vkt::FakePublisher container{2, TqlVariant(0L)};  // the page's publisher answers INotification
    vkt::SoftPage page;
    CoSvcSheetCtrl* ctrl = nullptr;
    ISheet* sheet = nullptr;
    SvcSheetsWnd* strip = nullptr;
    std::vector<std::string> clicks;

    void SetUp() override {
        ASSERT_TRUE(page.Show(4106, QSize(460, 300)));
        ASSERT_EQ(page.view.GetControlCount(), 1u);
        ctrl = qobject_cast<CoSvcSheetCtrl*>(page.view.GetControlObject(0));
        ASSERT_TRUE(ctrl);
        void* p = nullptr;
        ASSERT_EQ(page.view.GetControl(0)->QueryInterface(IID_ISheet, &p), S_OK);
        sheet = static_cast<ISheet*>(p);
        strip = ctrl->Strip();
        ASSERT_TRUE(strip);
        container.notification = &sink;
    }
    void Press(int index) { QTest::mouseClick(strip, Qt::LeftButton, {}, strip->TabRect(index).center()); }
    void LoadABC() {
        ASSERT_EQ(sheet->LoadPage("A", 10), S_OK);
        ASSERT_EQ(sheet->LoadPage("B", 20), S_OK);
        ASSERT_EQ(sheet->LoadPage("C", 30), S_OK);
    }
};

TEST_F(SheetFixture, PressesReachTheContainerWithTheReference) {
    LoadABC();
    int current = -1, count = 0;
    ASSERT_EQ(sheet->GetCurrentPage(&current), S_OK);
    ASSERT_EQ(sheet->GetPageCount(&count), S_OK);
    EXPECT_EQ(current, 2);  // the last loaded
    EXPECT_EQ(count, 3);

    // Before the container is known a press selects but reports nothing.
    Press(0);
    EXPECT_EQ(strip->Current(), 0);
    EXPECT_TRUE(sink.events.empty());

    EXPECT_EQ(page.view.GetControl(0)->SetDataSource(&container, ATTR_cvxValue), E_NOTIMPL);
    EXPECT_EQ(container.releases, 1);  // the publisher itself is not kept
    ASSERT_EQ(sheet->SelectPageByReference(20), S_OK);
    EXPECT_EQ(strip->Current(), 1);
    EXPECT_TRUE(sink.events.empty());  // selected by the page: not reported
    Press(2);
    EXPECT_EQ(strip->Current(), 2);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"click 40050 30"}));

    // Clean-up keeps the sheets; removing all empties them.
    ASSERT_EQ(sheet->CleanUp(), S_OK);
    EXPECT_EQ(strip->Count(), 3);
    ASSERT_EQ(sheet->RemoveAllPages(), S_OK);
    EXPECT_EQ(strip->Count(), 0);
    EXPECT_EQ(strip->Current(), 0);
}

TEST_F(SheetFixture, ReferencesThatNoSheetHasChangeNothing) {
    LoadABC();
    page.view.GetControl(0)->SetDataSource(&container, ATTR_cvxValue);
    EXPECT_EQ(strip->FindSheet(99), -1);
    ASSERT_EQ(sheet->RenamePage(99, "Z"), S_OK);
    ASSERT_EQ(sheet->RemovePage(99), S_OK);
    ASSERT_EQ(sheet->SelectPageByReference(99), S_OK);
    EXPECT_EQ(strip->Count(), 3);
    EXPECT_EQ(strip->Name(0), "A");
    EXPECT_EQ(strip->Current(), 2);
    // A press beside every tab selects nothing and reports nothing.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() - 2, strip->height() / 2));
    EXPECT_EQ(strip->Current(), 2);
    EXPECT_TRUE(sink.events.empty());

    // Two sheets with one reference: the first is the one found.
    ASSERT_EQ(sheet->LoadPage("B2", 20), S_OK);
    EXPECT_EQ(strip->Current(), 1);
    ASSERT_EQ(sheet->RenamePage(20, "Bee"), S_OK);
    EXPECT_EQ(strip->Name(1), "Bee");
    EXPECT_EQ(strip->Name(3), "B2");
    // Removing the current last sheet leaves nothing selected until a press.
    ASSERT_EQ(sheet->SelectPageByReference(30), S_OK);
    strip->SelectSheet(3);
    ASSERT_EQ(sheet->RemovePage(20), S_OK);  // the first with 20
    ASSERT_EQ(sheet->RemovePage(20), S_OK);  // then the other
    EXPECT_EQ(strip->Count(), 2);
    EXPECT_EQ(strip->Current(), 3);
}

TEST_F(SheetFixture, ArrowsShiftTheRowWithinItsWidth) {
    LoadABC();
    EXPECT_EQ(strip->ScrollOffset(), 0);
    strip->Scroll(+1);  // never beyond the start
    EXPECT_EQ(strip->ScrollOffset(), 0);
    int steps = 0;
    while (steps < 100) {
        int before = strip->ScrollOffset();
        strip->Scroll(-1);
        if (strip->ScrollOffset() == before) break;
        ++steps;
    }
    EXPECT_LT(-strip->ScrollOffset(), strip->TotalWidth());
    EXPECT_EQ(steps, (strip->TotalWidth() - 1) / SvcSheetsWnd::kScrollStep);
    // A shifted row is still pressed where it is drawn.
    strip->Scroll(+1);
    strip->Scroll(+1);
    strip->Scroll(+1);
    strip->Scroll(+1);
    strip->Scroll(+1);
    ASSERT_EQ(strip->ScrollOffset(), 0);
    Press(1);
    EXPECT_EQ(strip->Current(), 1);

    // The strip stays along the bottom of its control.
    QWidget* item = ctrl->GetWindow();
    item->resize(item->width() + 40, item->height() + 30);
    EXPECT_EQ(strip->geometry().bottom(), item->height() - 1);
    EXPECT_EQ(strip->width(), item->width());
}

TEST(CoSvcSheetCtrl, UnattachedAnswers) {
    vkt::AppInit init;
    CoSvcSheetCtrl c;
    EXPECT_EQ(c.GetSheetInterface()->LoadPage("A", 1), E_FAIL);
    EXPECT_EQ(c.GetSheetInterface()->SetContainer(nullptr), S_OK);
    EXPECT_EQ(c.GetViewkitInterface()->SetResourceInstance(nullptr), S_OK);
    void* p = nullptr;
    EXPECT_EQ(c.QueryInterface(IID_IControlData, &p), E_FAIL);
}

}  // namespace
