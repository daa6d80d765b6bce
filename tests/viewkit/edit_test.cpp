// The edit control: scaled values, write-back on focus loss and Return,
// refusals, blobs, texts and the warning colour.
#include "PageFixture.h"
#include "viewkit/CoSvcEditCtrl.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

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
    EXPECT_EQ(boxes.Shown()[0].text, "Speed\n\n\"150.0\" is out of range.\n\nRange:\tMin = 0.0\n\tMax = 100.0");
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 500);
    EXPECT_EQ(edit->text(), "50.0");  // the box shows what is stored, not the refused entry

    // An empty entry stores nothing and says why.
    edit->setText("");
    ctrl.UpdateRegistry();
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 500);
}

// A parameter that gives only its lowest value names its type's highest as
// the range's top, not 0.
TEST_F(EditFixture, ARangeWithoutAMaximumNamesTheTypesHighest) {
    vkt::FakePublisher& p = page.Pub(2, TqlVariant(1L), 0);
    p.attrs[ATTR_Min] = TqlVariant(1L);
    p.attrs[ATTR_cvxUserName] = TqlVariant("SamplePeriod");
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    TypeAndLeave("0");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "SamplePeriod\n\n\"0\" is out of range.\n\nRange:\tMin = 1\n\tMax = 2147483647\nWhole numbers only.");
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 1);
}

// What typing and Return leave in the parameter and the box, for each
// numeric field kind: an entry is kept exactly as typed, or refused at once
// with the range message: one with more decimals than the field holds (a
// fraction where it holds whole numbers), one out of range, a negative one
// where the range has none, a huge one, an empty entry and what is no number
// (letters are undone with a word beside the box). The box then shows the
// stored value. Nothing is ever rounded or cut.
TEST_F(EditFixture, EntriesAreKeptExactlyOrRefusedWithTheRule) {
    struct Case {
        const char* kind;
        long type;
        int decimals;
        long min, max, stored;
        const char* typed;
        long kept;         // the parameter afterwards
        const char* shown;  // the box afterwards
        bool message;       // the range message came
        bool word;          // the word beside the box came
    };
    const Case cases[] = {
        {"integer", 3, 0, 0, 100, 5, "2.5", 5, "5", true, false},
        {"integer", 3, 0, 0, 100, 5, "2.4", 5, "5", true, false},
        {"integer", 3, 0, 0, 100, 5, "2.", 2, "2", false, false},
        {"integer", 3, 0, 0, 100, 5, "7.000", 7, "7", false, false},
        {"integer", 3, 0, 0, 100, 5, "150", 5, "5", true, false},
        {"integer", 3, 0, 0, 100, 5, "-5", 5, "5", true, false},
        {"integer", 3, 0, 0, 100, 5, "", 5, "5", true, false},
        {"integer", 3, 0, 0, 100, 5, "-", 5, "5", true, false},
        {"integer", 3, 0, 0, 100, 5, "abc", 5, "5", false, true},
        {"integer", 3, 0, 0, 100, 5, "99999999999999999999999", 5, "5", true, false},
        {"signed integer", 2, 0, -100, 100, 5, "-2.5", 5, "5", true, false},
        {"signed integer", 2, 0, -100, 100, 5, "-25", -25, "-25", false, false},
        {"signed integer", 2, 0, -100, 100, 5, "-101", 5, "5", true, false},
        {"fixed decimals", 1, 2, -1000, 1000, 0, "1.005", 0, "0.00", true, false},
        {"fixed decimals", 1, 2, -1000, 1000, 0, "-1.25", -125, "-1.25", false, false},
        {"fixed decimals", 1, 2, -1000, 1000, 0, "0.29", 29, "0.29", false, false},
        {"fixed decimals", 1, 2, -1000, 1000, 0, "1.5", 150, "1.50", false, false},
        {"fixed decimals", 1, 2, -1000, 1000, 0, "10.01", 0, "0.00", true, false},
        {"fixed decimals", 1, 2, -1000, 1000, 0, "1e2", 0, "0.00", true, true},
        {"percent", 3, 1, 0, 3000, 1000, "150.25", 1000, "100.0", true, false},
        {"percent", 3, 1, 0, 3000, 1000, "150.2", 1502, "150.2", false, false},
        {"percent", 3, 1, 0, 3000, 1000, "-1", 1000, "100.0", true, false},
        {"percent", 3, 1, 0, 3000, 1000, "300.1", 1000, "100.0", true, false},
        {"time", 4, 3, 0, 60000, 250, "1.2345", 250, "0.250", true, false},
        {"time", 4, 3, 0, 60000, 250, "1.234", 1234, "1.234", false, false},
        {"time", 4, 3, 0, 60000, 250, "x", 250, "0.250", false, true},
        {"user-unit decimals", 2, 4, -2147483647, 2147483647, 0, "2.5", 25000, "2.5000", false, false},
        {"user-unit decimals", 2, 4, -2147483647, 2147483647, 0, "-0.00005", 0, "0.0000", true, false},
        {"user-unit decimals", 2, 4, -2147483647, 2147483647, 0, "214749", 0, "0.0000", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " typed \"" + c.typed + "\"");
        vkt::FakePublisher& p = page.Pub(c.type, TqlVariant(c.stored), c.decimals);
        p.attrs[ATTR_Min] = TqlVariant(c.min);
        p.attrs[ATTR_Max] = TqlVariant(c.max);
        p.attrs[ATTR_cvxUserName] = TqlVariant("Limit");
        ASSERT_EQ(ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue), S_OK);
        const size_t before = boxes.Shown().size();
        QToolTip::hideText();
        ASSERT_TRUE(vkt::PumpUntil([] { return !QToolTip::isVisible(); }));  // the word of the case before gone
        edit->setFocus();
        edit->selectAll();
        if (!*c.typed) QTest::keyClick(edit, Qt::Key_Delete);  // the field emptied
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        const bool word = QToolTip::isVisible() && QToolTip::text() == SvcEditBox::kRefusal;
        QTest::keyClick(edit, Qt::Key_Return);
        vkt::Pump();
        EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), c.kept);
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        EXPECT_EQ(boxes.Shown().size() - before, c.message ? 1u : 0u);
        if (c.message && boxes.Shown().size() > before)
            EXPECT_EQ(boxes.Shown().back().caption, "Error - Parameter Out of Range");
        EXPECT_EQ(word, c.word);
        ctrl.GetViewkitInterface()->SetDataSource(nullptr, 0);
    }
}

// A box takes the focus from the field while it is open and gives it back
// when it closes, as the program's own box does: a value refused once is
// told once, whether the refusal came from Return or from leaving the field,
// and the field shows the stored value again.
TEST_F(EditFixture, ARefusalIsToldOnceThoughTheBoxTakesTheFocus) {
    std::vector<plat::MessageBoxRequest> shown;
    bool open = false;
    plat::ScopedMessageBoxAnswer outer;
    plat::MessageBoxAnswerer inner = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        shown.push_back(r);
        if (open) return IDOK;  // a second box takes no focus from the field: the first has it
        open = true;
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(edit, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(edit, &in);
        open = false;
        return IDOK;
    });
    const char* kRange = "SamplePeriod\n\n\"0\" is out of range.\n\nRange:\tMin = 1\n\tMax = 2147483647\nWhole numbers only.";
    const char* kZero = "\"This value can not be zero!\"";
    struct Case {
        const char* how;
        const char* typed;
        bool zeroNotAllowed;
        const char* told;
        long kept;
        const char* shown;
    };
    const Case cases[] = {
        {"Return", "0", false, kRange, 1, "1"},
        {"Return", "0", true, kZero, 1, "0"},
        {"leaving", "0", false, kRange, 1, "1"},
        {"leaving", "0", true, kZero, 1, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.zeroNotAllowed ? ", zero not allowed" : ", out of range"));
        vkt::FakePublisher& p = page.Pub(2, TqlVariant(1L), 0);
        p.attrs[ATTR_Min] = TqlVariant(1L);
        p.attrs[ATTR_cvxUserName] = TqlVariant("SamplePeriod");
        if (c.zeroNotAllowed) {
            p.attrs[ATTR_Min] = TqlVariant(0L);
            p.attrs[ATTR_cvxZeroNotAllowed] = TqlVariant(1L);
        }
        ASSERT_EQ(ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue), S_OK);
        shown.clear();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        if (std::string(c.how) == "Return")
            QTest::keyClick(edit, Qt::Key_Return);
        else
            ctrl.UpdateRegistry();  // what losing the focus does
        vkt::Pump();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.told);
        EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), c.kept);
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        ctrl.GetViewkitInterface()->SetDataSource(nullptr, 0);
    }
    plat::SetMessageBoxAnswerer(std::move(inner));
}

// A publisher that would hold an entry otherwise than typed (a page that
// takes its sign) has it refused and its earlier value put back: the box
// never shows what was not kept.
TEST_F(EditFixture, AnEntryThePublisherWouldChangeIsRefusedAndPutBack) {
    vkt::FakePublisher& p = page.Pub(2, TqlVariant(5L), 1);
    p.attrs[ATTR_cvxUserName] = TqlVariant("Bandwidth");
    p.corrects = [](const TqlVariant& v) { return TqlVariant(std::labs(static_cast<long>(v))); };
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    TypeAndLeave("-0.2");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "Bandwidth\n\n\"-0.2\" would be kept as 0.2.\n\nRange:\tMin = -214748364.8\n\tMax = 214748364.7");
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 5);
    EXPECT_EQ(edit->text(), "0.5");
    TypeAndLeave("0.7");
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 7);
    EXPECT_EQ(boxes.Shown().size(), 1u);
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

// A box that takes no typing shows a live reading of the device: its value
// is polled while it is bound, and no longer once it lets the value go; a
// box the user types in is not polled.
TEST_F(EditFixture, AReadingTheUserCannotTypeIsPolledWhileBound) {
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "typed in");
        edit->setReadOnly(readOnly);
        vkt::FakePublisher& p = page.Pub(2, TqlVariant(325L), 0);
        ASSERT_EQ(ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue), S_OK);
        EXPECT_TRUE(p.Subscribed(ctrl.GetSafeHwnd(), ATTR_cvxValue));
        EXPECT_EQ(p.polls[ATTR_cvxValue], readOnly ? kPollIfReading : 0);
        EXPECT_EQ(p.polls[ATTR_LSBDigits], 0);
        p.Change(ATTR_cvxValue, TqlVariant(300L));
        vkt::Pump();
        EXPECT_EQ(edit->text().toStdString(), "300");
        ctrl.GetViewkitInterface()->SetDataSource(nullptr, 0);
        EXPECT_FALSE(p.Subscribed(ctrl.GetSafeHwnd(), ATTR_cvxValue));
    }
}

TEST_F(EditFixture, TextsAndBlobs) {
    vkt::FakePublisher& text = page.Pub(8, TqlVariant("abc"));
    text.attrs[ATTR_Max] = TqlVariant(12L);
    ctrl.GetViewkitInterface()->SetDataSource(&text, ATTR_cvxValue);
    EXPECT_EQ(edit->text(), "abc");
    TypeAndLeave("hello world!x");  // a 13th character: refused whole, with the rule
    EXPECT_EQ(text.attrs[ATTR_cvxValue].GetText(), "abc");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "\n\n\"hello world!x\" has 13 characters.\n\nAt most 12 characters.");
    EXPECT_EQ(edit->text(), "abc");
    TypeAndLeave("hello world!");
    EXPECT_EQ(text.attrs[ATTR_cvxValue].GetText(), "hello world!");
    EXPECT_EQ(edit->text(), "hello world!");
    // A name takes no blank: it is a word of the programs.
    text.attrs[ATTR_cvxRegName] = TqlVariant("Name");
    text.attrs[ATTR_cvxUserName] = TqlVariant("Jog0.Name");
    TypeAndLeave("Slow creep");
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text,
              "Jog0.Name\n\n\"Slow creep\" has a blank: no blank in a name.\n\nAt most 12 characters, no blank in a name.");
    EXPECT_EQ(edit->text(), "hello world!");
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
