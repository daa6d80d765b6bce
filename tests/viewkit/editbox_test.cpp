// The validating edit box: what typing leaves in the box for each entry
// mode, and the keys it handles itself.
#include "ViewkitFakes.h"
#include "viewkit/SvcEditBox.h"
#include "viewkit/ViewkitTypes.h"

#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

struct TypingCase {
    unsigned mode;
    double min, max;
    int decimals;  // -1: no decimals limit
    unsigned short maxLength;
    const char* typed;
    const char* left;
};

// A number stays as typed whatever its sign, size or decimals (the control
// that stores it keeps it exactly or refuses it with a message); what can never
// become a number is undone with a word beside the box.
TEST(SvcEditBox, TypingKeepsEveryNumberAndUndoesWhatIsNone) {
    vkt::App();
    const TypingCase cases[] = {
        {0x02, 0, 100, -1, 0xFFFF, "150", "150"},      // above the maximum: refused when stored
        {0x02, 0, 100, -1, 0xFFFF, "-5", "-5"},        // below the minimum: refused when stored
        {0x02, 0, 100, -1, 0xFFFF, "1.", "1."},        // incomplete, kept
        {0x02, 0, 100, -1, 0xFFFF, "1.5", "1.5"},      // refused when stored: whole numbers only
        {0x12, -100, 100, -1, 0xFFFF, "-5", "-5"},
        {0x12, -100, 100, -1, 0xFFFF, "-500", "-500"},
        {0x12, -100, 100, -1, 0xFFFF, "1e5", "1e"},    // no exponent bit; "1e" is incomplete
        {0x1A, -10, 10, 2, 0xFFFF, "-1.255", "-1.255"},
        {0x1A, -10, 10, 2, 0xFFFF, "1.2.3", "1.23"},   // a second point refused
        {0x0A, 5, 50, 1, 0xFFFF, "2", "2"},
        {0x0A, 5, 50, 1, 0xFFFF, "60", "60"},
        {0x0A, 5, 50, 1, 0xFFFF, "1+2", "12"},         // the plus sign refused
        {0, 0, 0, -1, 12, "abcdefghijklm", "abcdefghijklm"},  // too long: refused when stored
        {0x02, 0, 100, -1, 0xFFFF, "abc", ""},
    };
    for (const TypingCase& c : cases) {
        QLineEdit edit;
        SvcEditBox box;
        box.Attach(&edit, nullptr);
        box.SetMode(c.mode);
        box.SetRangeCheck(true);
        box.SetRange(c.min, c.max);
        box.SetDecimalsLimit(c.decimals >= 0, static_cast<unsigned short>(std::max(c.decimals, 0)));
        box.SetMaxLength(c.maxLength);
        edit.show();
        QToolTip::hideText();
        ASSERT_TRUE(vkt::PumpUntil([] { return !QToolTip::isVisible(); }));  // the word of the case before gone
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text().toStdString(), c.left) << "mode " << c.mode << " typed " << c.typed;
        // A refused keystroke of a number says why beside the box.
        const bool refused = c.mode != 0 && c.left != std::string(c.typed);
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == SvcEditBox::kRefusal, refused)
            << "mode " << c.mode << " typed " << c.typed;
    }
}

TEST(SvcEditBox, ProgramTextIsShownAsItIs) {
    vkt::App();
    QLineEdit edit;
    SvcEditBox box;
    box.Attach(&edit, nullptr);
    box.SetMode(0x02);
    box.SetRangeCheck(true);
    box.SetRange(0, 10);
    edit.setText("123.5");  // a refreshed value outside what typing may reach
    EXPECT_EQ(edit.text(), "123.5");
}

TEST(SvcEditBox, EscapeRestoresTheFirstTextAndTabIsAnnounced) {
    vkt::App();
    std::vector<std::pair<UINT, WPARAM>> posted;
    plat::FunctionWindow page([&](UINT m, WPARAM w, LPARAM) {
        posted.push_back({m, w});
        return 0;
    });
    QLineEdit edit;
    SvcEditBox box;
    box.Attach(&edit, page.Handle());
    box.SetMode(0x02);
    QTest::keyClicks(&edit, "12");
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(edit.text(), "1");  // the text after the first change
    QTest::keyClick(&edit, Qt::Key_Backtab, Qt::ShiftModifier);
    plat::PumpMessages();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], std::make_pair(UINT(WM_SVC_EDIT_KEY), WPARAM(VK_TAB)));
    EXPECT_EQ(posted[1], std::make_pair(UINT(WM_NEXTDLGCTL), WPARAM(1)));
}

}  // namespace
