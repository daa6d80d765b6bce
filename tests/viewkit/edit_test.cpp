// The edit control: scaled values, write-back on focus loss and Return,
// refusals, blobs, texts and the warning colour.
#include "PageFixture.h"
#include "viewkit/CoSvcEditCtrl.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct EditFixture : ::testing::Test {
    vkt::Page page;
    QLineEdit* edit = page.Add<QLineEdit>(1001);
    CoSvcEditCtrl ctrl;
    plat::ScopedMessageBoxAnswer boxes;
    void SetUp() override {
        page.widget.show();
        ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 1001), S_OK);
    }
    void TypeAndLeave(const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        ctrl.UpdateRegistry();  // what losing the focus does
    }
};

TEST_F(EditFixture, ScaledValuesShowAndStoreAsIntegers) {
    struct Case {
        long type;
        long stored;
        int decimals;
        const char* shown;
    };
    const Case cases[] = {{1, 12345, 2, "123.45"}, {2, 42, 0, "42"}, {3, 7, 1, "0.7"}, {1, -50, 1, "-5.0"}};
    for (const Case& c : cases) {
        vkt::FakePublisher& p = page.Pub(c.type, TqlVariant(c.stored), c.decimals);
        ASSERT_EQ(ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue), S_OK);
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        ctrl.GetViewkitInterface()->SetDataSource(nullptr, 0);
    }
    vkt::FakePublisher& p = page.Pub(1, TqlVariant(12345L), 2);
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    TypeAndLeave("12.5");
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 1250);
    // Leaving again without a change writes nothing more.
    size_t writes = p.ValueWrites();
    ctrl.UpdateRegistry();
    EXPECT_EQ(p.ValueWrites(), writes);
}

TEST_F(EditFixture, RefusedNumberShowsTheRangeAndTheStoredValue) {
    vkt::FakePublisher& p = page.Pub(1, TqlVariant(500L), 1);
    p.attrs[ATTR_Min] = TqlVariant(0L);
    p.attrs[ATTR_Max] = TqlVariant(1000L);
    p.attrs[ATTR_cvxUserName] = TqlVariant("Speed");
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    EXPECT_EQ(edit->text(), "50.0");
    edit->setText("150.0");  // past what typing allows, as a paste might be
    ctrl.UpdateRegistry();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Error - Parameter Out of Range");
    EXPECT_EQ(boxes.Shown()[0].text, "Speed\n\nRange:\tMin = 0.0\n\tMax = 100.0");
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 500);
    EXPECT_EQ(edit->text(), "50.0");  // the box shows what is stored, not the refused entry

    // An empty entry stores nothing and says why.
    edit->setText("");
    ctrl.UpdateRegistry();
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 500);
}

TEST_F(EditFixture, ZeroWhereZeroIsNotAllowed) {
    vkt::FakePublisher& p = page.Pub(3, TqlVariant(5L), 1);
    p.attrs[ATTR_cvxZeroNotAllowed] = TqlVariant(1L);
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    TypeAndLeave("0");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "\"This value can not be zero!\"");
    EXPECT_EQ(p.ValueWrites(), 0u);
    TypeAndLeave("0.5");
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 5);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(EditFixture, ReturnStoresAndTellsThePage) {
    vkt::FakePublisher& p = page.Pub(2, TqlVariant(1L), 0);
    p.attrs[ATTR_Max] = TqlVariant(100L);
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "77");
    QTest::keyClick(edit, Qt::Key_Return);
    vkt::Pump();
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 77);
    bool stored = false;
    for (auto& m : page.posted) stored |= m.msg == WM_SVC_EDIT_STORED && m.w == 1001;
    EXPECT_TRUE(stored);

    // A refused value posts nothing; a read-only box writes nothing.
    page.posted.clear();
    p.refuseSet = true;
    edit->setText("78");
    QTest::keyClick(edit, Qt::Key_Return);
    vkt::Pump();
    for (auto& m : page.posted) EXPECT_NE(m.msg, WM_SVC_EDIT_STORED);
    p.refuseSet = false;
    ctrl.GetViewkitInterface()->SetReadOnly(TRUE);
    edit->setText("79");
    EXPECT_FALSE(ctrl.UpdateRegistry());
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 77);
}

TEST_F(EditFixture, TextsAndBlobs) {
    vkt::FakePublisher& text = page.Pub(8, TqlVariant("abc"));
    text.attrs[ATTR_Max] = TqlVariant(12L);
    ctrl.GetViewkitInterface()->SetDataSource(&text, ATTR_cvxValue);
    EXPECT_EQ(edit->text(), "abc");
    TypeAndLeave("hello world!x");  // the 13th character is undone
    EXPECT_EQ(text.attrs[ATTR_cvxValue].GetText(), "hello world!");
    ctrl.GetViewkitInterface()->SetDataSource(nullptr, 0);

    // A blob goes back as a new array; the publisher's own bytes are not touched.
    CByteArray storage = {'x', 'y', 0, 0};
    vkt::FakePublisher& blob = page.Pub(19, TqlVariant());
    blob.attrs[ATTR_cvxValue] = &storage;
    ctrl.GetViewkitInterface()->SetDataSource(&blob, ATTR_cvxValue);
    EXPECT_EQ(edit->text(), "xy");
    TypeAndLeave("abc");
    ASSERT_EQ(blob.ValueWrites(), 1u);
    EXPECT_EQ(storage, (CByteArray{'x', 'y', 0, 0}));
    CByteArray written;
    blob.attrs[ATTR_cvxValue].Get(written);
    EXPECT_EQ(written, (CByteArray{'a', 'b', 'c', 0}));
}

TEST_F(EditFixture, OtherAttributesAreShownOnlyAndNeverWritten) {
    vkt::FakePublisher& p = page.Pub(2, TqlVariant(1L), 0);
    p.attrs[ATTR_cvxUserName] = TqlVariant("name");
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxUserName);
    ctrl.GetViewkitInterface()->SetValue("shown  ");
    EXPECT_EQ(edit->text(), "shown");
    TypeAndLeave("typed");
    EXPECT_TRUE(p.writes.empty());
}

TEST_F(EditFixture, WarningColourFollowsTheLevel) {
    vkt::FakePublisher& p = page.Pub(2, TqlVariant(1L), 0);
    p.attrs[ATTR_cvxWarning] = TqlVariant(2L);
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    EXPECT_TRUE(ctrl.ColourMode());
    EXPECT_EQ(ctrl.Colour(), RGB(255, 0, 0));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 0, 0));
    p.Change(ATTR_cvxWarning, TqlVariant(0L));
    vkt::Pump();
    EXPECT_FALSE(ctrl.ColourMode());
    EXPECT_NE(edit->palette().color(QPalette::Base), QColor(255, 0, 0));
}

}  // namespace
