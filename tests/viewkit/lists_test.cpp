// Combo box, list box and spin list: entries from the selection list, what
// a user's choice writes, and what is never written.
#include "PageFixture.h"
#include "viewkit/CoSvcComboBoxCtrl.h"
#include "viewkit/CoSvcListBox.h"
#include "viewkit/CoSvcSpinCtrl.h"

#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

IControlData* Data(SvcSoftControl& c) {
    void* p = nullptr;
    c.GetViewkitInterface()->QueryInterface(IID_IControlData, &p);
    return static_cast<IControlData*>(p);
}

TEST(CoSvcComboBoxCtrl, FillsSelectsAndWritesFullValues) {
    vkt::Page page;
    auto* combo = page.Add<QComboBox>(4001);
    CoSvcComboBoxCtrl ctrl;
    ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 4001), S_OK);
    vkt::FakePublisher& p = page.Pub(10, TqlVariant(0x10002L));
    p.SetSelection({{0x10001, "Low"}, {0x10002, "High"}, {3, "high"}});
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "High");  // 32-bit values are kept apart
    // Same text, case ignored: the first such entry is selected.
    p.Change(ATTR_cvxValue, TqlVariant(3L));
    vkt::Pump();
    EXPECT_EQ(combo->currentIndex(), 1);

    emit combo->activated(0);  // the user picks "Low"
    ASSERT_EQ(p.ValueWrites(), 1u);
    EXPECT_EQ(static_cast<unsigned long>(p.writes.back().second), 0x10001u);

    // Entries a page adds go at the next change notification.
    Data(ctrl)->AddString("Extra", 9);
    EXPECT_EQ(combo->count(), 4);
    p.Change(ATTR_cvxValue, TqlVariant(0x10001L));
    vkt::Pump();
    EXPECT_EQ(combo->count(), 3);
}

TEST(CoSvcComboBoxCtrl, PageFilledLists) {
    vkt::Page page;
    auto* combo = page.Add<QComboBox>(4001);
    CoSvcComboBoxCtrl ctrl;
    ctrl.GetViewkitInterface()->AttachControl(&page.widget, 4001);
    IControlData* d = Data(ctrl);
    EXPECT_EQ(d->AddRange(5, 5), S_OK);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(d->AddRange(3, 6), S_OK);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), "5");
    EXPECT_EQ(d->SelectValue(4), S_OK);
    EXPECT_EQ(combo->currentText(), "4");
    EXPECT_EQ(d->SelectValue(40), E_FAIL);
    emit combo->activated(0);  // nothing bound: nothing written, no crash
    const char* texts[] = {"a", "b", nullptr};
    const WORD values[] = {1, 2};
    EXPECT_EQ(d->SetStrings(values, texts), S_OK);
    EXPECT_EQ(combo->count(), 5);
    EXPECT_EQ(d->SetStrings(nullptr, nullptr), S_OK);
    EXPECT_EQ(combo->count(), 0);
}

TEST(CoSvcListBox, ShowsTextLinesAndWritesOnlyChoices) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one\ntwo\n", {"one", "two"}},
        {" \r\n", {}},
        {"\r\nfirst", {"", "first"}},
        {"a\r\n\r\nb", {"a", "b"}},
    };
    vkt::Page page;
    auto* list = page.Add<QListWidget>(4002);
    CoSvcListBox ctrl;
    ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 4002), S_OK);
    EXPECT_EQ(ctrl.GetViewkitInterface()->SetDataSource(nullptr, ATTR_cvxValue), E_FAIL);
    for (const Case& c : cases) {
        vkt::FakePublisher& p = page.Pub(18, TqlVariant(c.text));
        ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
        std::vector<std::string> lines;
        for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
        EXPECT_EQ(lines, c.lines) << c.text;
        // Losing the focus writes nothing.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(list, &out);
        EXPECT_TRUE(p.writes.empty());
        ctrl.GetViewkitInterface()->SetDataSource(&p, 0);
    }
    vkt::FakePublisher& p = page.Pub(3, TqlVariant(0L));
    ctrl.GetViewkitInterface()->SetDataSource(&p, 0);
    IControlData* d = Data(ctrl);
    d->AddString("Alpha long", 1);
    d->AddString("Alpha", 2);
    EXPECT_EQ(d->SelectValue(2), S_OK);
    EXPECT_EQ(list->currentRow(), 1);  // its own entry, not one its text begins
    EXPECT_TRUE(p.writes.empty());      // a selection the program makes writes nothing
    list->setCurrentRow(0);             // the user's choice
    ASSERT_EQ(p.writes.size(), 1u);
    EXPECT_EQ(static_cast<long>(p.writes[0].second), 1);
    d->AddString("alpha", 3);
    EXPECT_EQ(d->SelectValue(3), S_OK);
    EXPECT_EQ(list->currentRow(), 2);  // texts equal but for case stay apart by value
}

// The registry posts nothing when it refuses a value, so each list shows the
// value the parameter keeps again by itself.
TEST(ValueLists, ARefusedChoiceShowsTheKeptValueAgain) {
    vkt::Page page;
    auto* combo = page.Add<QComboBox>(4001);
    auto* list = page.Add<QListWidget>(4002);
    page.Add<QFrame>(4003, QRect(10, 40, 100, 22));
    vkt::FakePublisher& p = page.Pub(10, TqlVariant(20L));
    p.SetSelection({{10, "Slow"}, {20, "Medium"}, {30, "Fast"}});
    p.refuseSet = true;

    CoSvcComboBoxCtrl comboCtrl;
    ASSERT_EQ(comboCtrl.GetViewkitInterface()->AttachControl(&page.widget, 4001), S_OK);
    comboCtrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    combo->setCurrentIndex(2);
    emit combo->activated(2);  // the user picks "Fast"
    EXPECT_EQ(combo->currentText(), "Medium");

    CoSvcListBox listCtrl;
    ASSERT_EQ(listCtrl.GetViewkitInterface()->AttachControl(&page.widget, 4002), S_OK);
    listCtrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    ASSERT_EQ(list->count(), 1);  // the value's own text line, then the page's choices
    for (auto& [value, text] : p.units.pairs) Data(listCtrl)->AddString(text.c_str(), value);
    ASSERT_EQ(Data(listCtrl)->SelectValue(20), S_OK);
    ASSERT_EQ(list->currentRow(), 2);
    list->setCurrentRow(1);  // the user picks "Slow"
    EXPECT_EQ(list->currentRow(), 2);
    p.attrs[ATTR_cvxValue] = TqlVariant(99L);  // a value without entry: nothing selected
    list->setCurrentRow(3);
    EXPECT_EQ(list->currentRow(), -1);
    p.attrs[ATTR_cvxValue] = TqlVariant(20L);

    CoSvcSpinCtrl spinCtrl;
    ASSERT_EQ(spinCtrl.GetViewkitInterface()->AttachControl(&page.widget, 4003), S_OK);
    spinCtrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    spinCtrl.Step(1);
    EXPECT_EQ(spinCtrl.List()->RowText().toStdString(), "Medium");
    EXPECT_EQ(spinCtrl.Current(), 1);

    EXPECT_EQ(p.ValueWrites(), 4u);  // each choice was offered to the registry
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 20);
}

struct SpinFixture : ::testing::Test {
    vkt::Page page;
    vkt::FakePublisher p{10, TqlVariant(20L)};
    QFrame* item = page.Add<QFrame>(4003, QRect(10, 10, 100, 22));
    CoSvcSpinCtrl ctrl;
    void SetUp() override {
        p.SetSelection({{10, "Slow"}, {20, "Medium"}, {30, "Fast"}});
        ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 4003), S_OK);
        ASSERT_EQ(ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue), S_OK);
    }
    std::string Row() const { return ctrl.List()->RowText().toStdString(); }
};

TEST_F(SpinFixture, StepsWriteOnlyRealChanges) {
    EXPECT_EQ(Row(), "Medium");
    ctrl.Spin()->stepUp();  // the up arrow
    EXPECT_EQ(Row(), "Fast");
    ASSERT_EQ(p.ValueWrites(), 1u);
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 30);
    ctrl.Step(1);  // past the end: nothing changes, nothing is written
    EXPECT_EQ(Row(), "Fast");
    EXPECT_EQ(p.ValueWrites(), 1u);
    ctrl.Step(-5);
    EXPECT_EQ(Row(), "Slow");
    EXPECT_EQ(p.ValueWrites(), 2u);
    ctrl.Step(-1);
    EXPECT_EQ(p.ValueWrites(), 2u);
    // A value without entry: either arrow shows and writes the first entry.
    p.Change(ATTR_cvxValue, TqlVariant(99L));
    vkt::Pump();
    EXPECT_EQ(ctrl.Current(), -1);
    ctrl.Step(1);
    EXPECT_EQ(Row(), "Slow");
    EXPECT_EQ(p.ValueWrites(), 3u);
    // Values the program sets are shown, not written.
    TqlVariant fast(30L);
    EXPECT_EQ(Data(ctrl)->SetValue(&fast), S_OK);
    EXPECT_EQ(Row(), "Fast");
    EXPECT_EQ(p.ValueWrites(), 3u);
    TqlVariant unknown(77L);
    EXPECT_EQ(Data(ctrl)->SetValue(&unknown), E_FAIL);
}

TEST_F(SpinFixture, WarningColourTooltipAndClearing) {
    p.attrs[ATTR_cvxWarningMsg] = TqlVariant("Check it");
    p.Change(ATTR_cvxWarning, TqlVariant(2L));
    vkt::Pump();
    EXPECT_EQ(ctrl.List()->Color(), RGB(255, 255, 0));
    std::string tip;
    EXPECT_EQ(ctrl.GetViewkitInterface()->GetToolTipText(tip), S_OK);
    EXPECT_EQ(tip, "Check it");
    p.Change(ATTR_cvxWarning, TqlVariant(4L));
    vkt::Pump();
    EXPECT_EQ(ctrl.List()->Color(), RGB(255, 255, 255));
    ctrl.GetViewkitInterface()->GetToolTipText(tip);
    EXPECT_EQ(tip, "Help text");
    TqlVariant empty;
    EXPECT_EQ(Data(ctrl)->SetValue(&empty), S_OK);
    EXPECT_EQ(Row(), "");
    ctrl.GetViewkitInterface()->Update();
    EXPECT_EQ(ctrl.EntryCount(), 0u);  // the entries are gone for good
}

TEST(CoSvcSpinCtrl, MissingSelectionLists) {
    vkt::Page page;
    page.Add<QFrame>(4003);
    for (bool nullUnits : {false, true}) {
        CoSvcSpinCtrl ctrl;
        ctrl.GetViewkitInterface()->AttachControl(&page.widget, 4003);
        vkt::FakePublisher& p = page.Pub(10, TqlVariant(1L));
        if (nullUnits) p.attrs[ATTR_cvxUnitsObject] = static_cast<IUnknown*>(nullptr);
        ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
        EXPECT_EQ(ctrl.List()->RowText().toStdString(), nullUnits ? "Bad pUnits" : "Bad List");
        ctrl.GetViewkitInterface()->UnattachWindow();
    }
}

}  // namespace
