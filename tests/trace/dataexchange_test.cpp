/*
 * Checks the exchange of numbers between variables and a page's edit fields, in both directions.
 * One test drives DDX_Text on a field, the other the DDV_MinMax range checks, which get their
 * value as an argument. A CDataExchange built with FALSE shows the variables, one built with TRUE
 * saves the page. A value refused while saving ends in a message box and a CUserException, and the
 * fixture's boxes record what was shown.
 */
#include "../platform/qt_app.h"
#include "platform/gui/msgbox.h"
#include "trace/DataExchange.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A page with one edit field (id 1000) and a second control (id 1001).
class DataExchangeTest : public ::testing::Test {
protected:
    // Controls are found by their ctrlId property, so both fields get one. The page is their
    // parent and deletes them with itself.
    void SetUp() override {
        TestApp();
        page = std::make_unique<QWidget>();
        edit = new QLineEdit(page.get());
        edit->setProperty("ctrlId", 1000);
        other = new QLineEdit(page.get());
        other->setProperty("ctrlId", 1001);
    }
    std::unique_ptr<QWidget> page;
    QLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    plat::ScopedMessageBoxAnswer boxes;
};


TEST_F(DataExchangeTest, UInt16FieldShowsAndReadsWholeNumbersInRange) {
    unsigned short v = 65535;
    CDataExchange show(page.get(), FALSE);
    DDX_Text(&show, 1000, v);
    EXPECT_EQ(edit->text(), "65535");

    // A plus sign and outer blanks are accepted; 65536 is one past the largest value and must be
    // refused, not wrapped to 0.
    struct Case { const char* text; bool ok; unsigned short value; } cases[] = {
        {"0", true, 0},      {" 42 ", true, 42},  {"+7", true, 7},   {"65535", true, 65535},
        {"65536", false, 0}, {"70000", false, 0}, {"-1", false, 0},  {"12x", false, 0},
        {"", false, 0},      {"1 2", false, 0},   {"99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        edit->setText(c.text);
        // 123 is none of the accepted values, so it shows a missing store as well as a store made
        // despite a refusal.
        unsigned short got = 123;
        CDataExchange save(page.get(), TRUE);
        // The record of boxes grows over the cases, so each case compares with the count before
        // it.
        size_t shown = boxes.Shown().size();
        if (c.ok) {
            EXPECT_NO_THROW(DDX_Text(&save, 1000, got)) << c.text;
            EXPECT_EQ(got, c.value) << c.text;
            EXPECT_EQ(boxes.Shown().size(), shown) << c.text;
        } else {
            EXPECT_THROW(DDX_Text(&save, 1000, got), CUserException) << c.text;
            EXPECT_EQ(got, 123) << c.text << ": the variable keeps its value";
            ASSERT_EQ(boxes.Shown().size(), shown + 1) << c.text;
            EXPECT_EQ(boxes.Shown().back().text, "Please enter a whole number from 0 to 65535.");
        }
    }
}

TEST_F(DataExchangeTest, RangeChecksReportTheRangeOnlyWhenSaving) {
    struct Case { std::function<void(CDataExchange*)> check; bool ok; const char* message; } cases[] = {
        {[](CDataExchange* dx) { DDV_MinMaxInt16(dx, -5, -10, 10); }, true, ""},
        {[](CDataExchange* dx) { DDV_MinMaxInt16(dx, -11, -10, 10); }, false,
         "Please enter a whole number from -10 to 10."},
        {[](CDataExchange* dx) { DDV_MinMaxUInt16(dx, 65535, 0, 65535); }, true, ""},
        {[](CDataExchange* dx) { DDV_MinMaxUInt16(dx, 9, 10, 20); }, false, "Please enter a whole number from 10 to 20."},
        {[](CDataExchange* dx) { DDV_MinMaxInt32(dx, INT32_MIN, INT32_MIN, 0); }, true, ""},
        {[](CDataExchange* dx) { DDV_MinMaxInt32(dx, 1, INT32_MIN, 0); }, false,
         "Please enter a whole number from -2147483648 to 0."},
        {[](CDataExchange* dx) { DDV_MinMaxUInt32(dx, 4294967295u, 0, 4294967295u); }, true, ""},
        {[](CDataExchange* dx) { DDV_MinMaxUInt32(dx, 4294967295u, 0, 100); }, false,
         "Please enter a whole number from 0 to 100."},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        size_t shown = boxes.Shown().size();
        // Even a value out of range passes in this direction: -11 against -10 to 10 raises nothing
        // while loading.
        CDataExchange load(page.get(), FALSE);
        EXPECT_NO_THROW(c.check(&load)) << i;
        CDataExchange save(page.get(), TRUE);
        // The checks take no control id, so the saving pass names a control before them.
        save.PrepareEditCtrl(1001);
        if (c.ok) {
            EXPECT_NO_THROW(c.check(&save)) << i;
            EXPECT_EQ(boxes.Shown().size(), shown) << i;
        } else {
            EXPECT_THROW(c.check(&save), CUserException) << i;
            ASSERT_EQ(boxes.Shown().size(), shown + 1) << i;
            EXPECT_EQ(boxes.Shown().back().text, c.message) << i;
            EXPECT_EQ(boxes.Shown().back().type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION)) << i;
        }
    }
}

}  // namespace
