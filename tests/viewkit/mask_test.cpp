// The mask control: cells toggled by a drag and written once at the release,
// only for unsigned 32-bit parameters.
#include "PageFixture.h"
#include "viewkit/CoSvcMaskCtrl.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

struct MaskFixture : ::testing::Test {
    vkt::Page page;
    vkt::FakePublisher p{4, TqlVariant(0x80000001UL)};
    QWidget* item = page.Add<QWidget>(8001, QRect(0, 0, 420, 60));
    CoSvcMaskCtrl ctrl;
    void SetUp() override {
        page.widget.resize(500, 200);
        page.widget.show();
        ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 8001), S_OK);
        ASSERT_EQ(ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue), S_OK);
        ASSERT_EQ(ctrl.GetViewkitInterface()->Update(), S_OK);
    }
    QPoint Cell(int i) const { return ctrl.CellRect(i).center(); }
    QColor CellColour(int i) { return item->grab().toImage().pixelColor(Cell(i)); }
};

TEST_F(MaskFixture, ShowsTheValueBitThirtyOneFirst) {
    EXPECT_EQ(ctrl.Value(), 0x80000001u);
    EXPECT_TRUE(p.subs.empty());  // binding subscribes nothing: pages ask for updates
    EXPECT_EQ(CellColour(0), QColor(0, 0, 255));
    EXPECT_EQ(CellColour(31), QColor(0, 0, 255));
    EXPECT_EQ(CellColour(1), QColor(255, 255, 255));
    // Neighbouring cells share their border column: the left one wins.
    EXPECT_EQ(ctrl.CellFromPoint(ctrl.CellRect(1).topLeft()), 0);
    EXPECT_EQ(ctrl.CellFromPoint(QPoint(1, 1)), CoSvcMaskCtrl::kNoCell);
    // Values the page sets are shown, never written.
    ctrl.GetViewkitInterface()->SetValue(static_cast<short>(-1));
    EXPECT_EQ(ctrl.Value(), 0xFFFFFFFFu);
    ctrl.GetViewkitInterface()->SetValue(4294967296.0 + 5);
    EXPECT_EQ(ctrl.Value(), 5u);
    EXPECT_EQ(p.ValueWrites(), 0u);
}

TEST_F(MaskFixture, ADragTogglesEachCellItEntersAndWritesOnceAtTheRelease) {
    p.attrs[ATTR_cvxValue] = TqlVariant(0UL);
    ctrl.GetViewkitInterface()->Update();
    QTest::mousePress(item, Qt::LeftButton, {}, Cell(3));
    for (int c : {4, 5}) QTest::mouseMove(item, Cell(c));
    EXPECT_EQ(ctrl.Value(), (1u << 28) | (1u << 27) | (1u << 26));
    EXPECT_EQ(p.ValueWrites(), 0u);
    // Out of cell 5 and back in toggles it again.
    QTest::mouseMove(item, QPoint(2, 2));
    QTest::mouseMove(item, Cell(5));
    EXPECT_EQ(ctrl.Value(), (1u << 28) | (1u << 27));
    // Let go outside the control: the drag still ends, with one write.
    QTest::mouseRelease(item, Qt::LeftButton, {}, QPoint(item->width() + 50, 5));
    EXPECT_FALSE(ctrl.IsDragging());
    ASSERT_EQ(p.ValueWrites(), 1u);
    EXPECT_EQ(static_cast<unsigned long>(p.attrs[ATTR_cvxValue]), (1UL << 28) | (1UL << 27));
    // Moving afterwards toggles nothing.
    QTest::mouseMove(item, Cell(10));
    EXPECT_EQ(ctrl.Value(), (1u << 28) | (1u << 27));

    // A press on the title toggles nothing; the release writes the value as it is.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(10, ctrl.CellRect(0).center().y()));
    EXPECT_EQ(p.ValueWrites(), 2u);
    EXPECT_EQ(ctrl.Value(), (1u << 28) | (1u << 27));
}

TEST_F(MaskFixture, OtherTypesAreNeitherReadNorWritten) {
    p.attrs[ATTR_AtomicDataType] = TqlVariant(3L);
    p.attrs[ATTR_cvxValue] = TqlVariant(7L);
    ctrl.GetViewkitInterface()->Update();
    EXPECT_EQ(ctrl.Value(), 0x80000001u);
    QTest::mouseClick(item, Qt::LeftButton, {}, Cell(30));
    EXPECT_EQ(ctrl.Value(), 0x80000003u);  // toggled on screen
    EXPECT_EQ(p.ValueWrites(), 0u);
    // A refused write keeps the user's bits.
    p.attrs[ATTR_AtomicDataType] = TqlVariant(4L);
    p.refuseSet = true;
    QTest::mouseClick(item, Qt::LeftButton, {}, Cell(29));
    EXPECT_EQ(ctrl.Value(), 0x80000007u);
}

TEST_F(MaskFixture, AllChangedReadsAgainAndNeverDisables) {
    p.subs.push_back({ctrl.GetSafeHwnd(), ATTR_cvxValue});  // as a page subscribes it
    p.attrs[ATTR_cvxValue] = TqlVariant(0x10UL);
    p.NotifyAll(0);
    ASSERT_TRUE(vkt::PumpUntil([&] { return ctrl.Value() == 0x10u; }));
    EXPECT_TRUE(item->isEnabled());
    std::string tip;
    EXPECT_EQ(ctrl.GetViewkitInterface()->GetToolTipText(tip), S_OK);
    EXPECT_EQ(tip, "Help text");
}

}  // namespace
