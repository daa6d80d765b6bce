// Check boxes write by data type; the action button reports a press and
// always its end.
#include "PageFixture.h"
#include "viewkit/CoSvcActionButtonCtrl.h"
#include "viewkit/CoSvcButtonCtrl.h"

#include <QCheckBox>
#include <QFrame>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each case starts the box in the state opposite to checkedAfter, so a single click leads to the
// state under test and the written number can be compared directly.
TEST(CoSvcButtonCtrl, ClickWritesByDataType) {
    struct Case {
        long type;
        UINT attribute;
        bool checkedAfter;
        int written;  // -1: nothing written
    };
    // Type 10 takes its number from the selection list: checking writes the second entry, 20, and
    // unchecking the first, 10. Type 8, and a source attribute other than ATTR_cvxValue, must
    // write nothing even though the box can be clicked.
    const Case cases[] = {
        {1, ATTR_cvxValue, true, 1},  {4, ATTR_cvxValue, false, 0}, {7, ATTR_cvxValue, true, 1},
        {17, ATTR_cvxValue, true, 1}, {10, ATTR_cvxValue, true, 20}, {10, ATTR_cvxValue, false, 10},
        {8, ATTR_cvxValue, true, -1}, {7, ATTR_korValue, true, -1},
    };
    for (const Case& c : cases) {
        vkt::Page page;
        auto* box = page.Add<QCheckBox>(3001);
        CoSvcButtonCtrl ctrl;
        ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 3001), S_OK);
        vkt::FakePublisher& p = page.Pub(c.type, TqlVariant(c.checkedAfter ? 0L : 1L));
        // The same start value is stored under the second attribute, so the case bound to it also
        // begins with the box in the expected state.
        p.attrs[ATTR_korValue] = TqlVariant(c.checkedAfter ? 0L : 1L);
        p.SetSelection({{10, "Off"}, {20, "On"}});
        ctrl.GetViewkitInterface()->SetDataSource(&p, c.attribute);
        // For type 10 too the stored 0 or 1 decides what is shown, although the click writes the
        // number of a list entry.
        EXPECT_EQ(box->isChecked(), !c.checkedAfter);
        box->click();
        if (c.written < 0) {
            EXPECT_TRUE(p.writes.empty()) << c.type;
        } else {
            ASSERT_EQ(p.writes.size(), 1u) << c.type;
            EXPECT_EQ(static_cast<long>(p.writes[0].second), c.written) << c.type;
        }
    }
}

// The registry posts nothing when it refuses a value: the box shows the
// value the parameter keeps.
TEST(CoSvcButtonCtrl, ARefusedClickShowsTheKeptValueAgain) {
    vkt::Page page;
    auto* box = page.Add<QCheckBox>(3001);
    CoSvcButtonCtrl ctrl;
    ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 3001), S_OK);
    vkt::FakePublisher& p = page.Pub(1, TqlVariant(0L));
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    p.refuseSet = true;
    // The test pumps no messages between the click and the checks, so the control has to put the
    // box back within the click itself. The one logged write shows that it did try.
    box->click();
    ASSERT_EQ(p.writes.size(), 1u);
    EXPECT_FALSE(box->isChecked());
    p.refuseSet = false;
    // This also proves that the box was really reset: had it stayed checked inside, this click
    // would have unchecked it and written 0 instead of 1.
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 1);
}

TEST(CoSvcButtonCtrl, UnreadableTypeAndShortSelectionLists) {
    vkt::Page page;
    auto* box = page.Add<QCheckBox>(3001);
    CoSvcButtonCtrl ctrl;
    ctrl.GetViewkitInterface()->AttachControl(&page.widget, 3001);
    vkt::FakePublisher& p = page.Pub(10, TqlVariant(0L));
    p.SetSelection({{10, "Only"}});
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    box->click();  // checked: the second entry, which this list lacks
    ASSERT_EQ(p.writes.size(), 1u);
    // A missing list entry does not suppress the write; the control writes 0 instead.
    EXPECT_EQ(static_cast<long>(p.writes[0].second), 0);
    p.writes.clear();
    // Without a readable data type the control cannot choose what to write, so the click must
    // leave the log empty.
    p.refuseRead.insert(ATTR_AtomicDataType);
    box->click();
    EXPECT_TRUE(p.writes.empty());
    EXPECT_EQ(ctrl.GetViewkitInterface()->SetCheck(2), S_OK);
    EXPECT_FALSE(box->isChecked());  // only exactly 1 checks
    EXPECT_EQ(ctrl.GetViewkitInterface()->SetCheck(1), S_OK);
    EXPECT_TRUE(box->isChecked());
}

// The control is declared last and is therefore destroyed first, while the page, the notification
// sink and the publisher it is attached to still exist.
struct ActionFixture : ::testing::Test {
    vkt::Page page;
    vkt::FakeNotification notes;
    vkt::FakePublisher p{7, TqlVariant(0L)};
    QFrame* item = page.Add<QFrame>(3002, QRect(10, 10, 80, 24));
    CoSvcActionButtonCtrl ctrl;
    void SetUp() override {
        page.widget.show();
        // Set before SetDataSource, so the publisher can already hand out the sink when the
        // control first gets to know it.
        p.notification = &notes;
        ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 3002), S_OK);
        ASSERT_EQ(ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue), S_OK);
    }
    // The press goes to the button that the control keeps inside the frame, not to the frame item
    // itself.
    void Press() { QTest::mousePress(ctrl.InnerButton(), Qt::LeftButton); }
};

TEST_F(ActionFixture, PressAndReleaseAreReported) {
    EXPECT_EQ(ctrl.InnerButton()->text(), "KQZ?");
    Press();
    QTest::mouseRelease(ctrl.InnerButton(), Qt::LeftButton);
    EXPECT_EQ(notes.events, (std::vector<std::string>{"down 3002", "up 3002"}));
    // A press travels through INotification alone; the parameter's value is never written.
    EXPECT_TRUE(p.writes.empty());
}

TEST_F(ActionFixture, EveryWayOfLettingGoEndsThePress) {
    // None of these endings is a mouse release, yet each must produce the "up" report. Detaching
    // comes last because the loop cannot go on with a control that is no longer attached.
    const std::vector<std::function<void()>> endings = {
        [&] { ctrl.GetViewkitInterface()->EnableWindow(FALSE); },
        [&] { ctrl.GetViewkitInterface()->ShowWindow(FALSE); },
        [&] { item->setEnabled(false); },
        [&] { QEvent e(QEvent::UngrabMouse); QCoreApplication::sendEvent(ctrl.InnerButton(), &e); },
        [&] { QFocusEvent e(QEvent::FocusOut); QCoreApplication::sendEvent(ctrl.InnerButton(), &e); },
        [&] { ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue); },
        [&] { ctrl.GetViewkitInterface()->UnattachWindow(); },
    };
    for (size_t i = 0; i < endings.size(); ++i) {
        if (!ctrl.IsAttached()) break;
        // Undoes what the previous ending disabled or hid; otherwise the next press would not
        // reach the button.
        ctrl.GetViewkitInterface()->EnableWindow(TRUE);
        ctrl.GetViewkitInterface()->ShowWindow(TRUE);
        item->setEnabled(true);
        // Cleared after the restoring calls, so only the press and its ending are compared.
        notes.events.clear();
        Press();
        endings[i]();
        EXPECT_EQ(notes.events, (std::vector<std::string>{"down 3002", "up 3002"})) << "ending " << i;
        EXPECT_FALSE(ctrl.IsHeld());
        // The test mouse button is still down, so it is let go here. That late release must not
        // add a second "up". After detaching there is no inner button to send it to.
        if (ctrl.InnerButton()) QTest::mouseRelease(ctrl.InnerButton(), Qt::LeftButton);
        EXPECT_EQ(notes.events.size(), 2u) << "a later release reports nothing more, ending " << i;
    }
}

TEST_F(ActionFixture, TextsAndTooltips) {
    // A value from the data source side leaves the caption alone; only SetText through
    // IControlData changes it.
    ctrl.GetViewkitInterface()->SetValue("item text");
    EXPECT_EQ(ctrl.InnerButton()->text(), "KQZ?");
    IControlData* data = nullptr;
    ctrl.GetViewkitInterface()->QueryInterface(IID_IControlData, reinterpret_cast<void**>(&data));
    ASSERT_TRUE(data);
    data->SetText("Jog +");
    EXPECT_EQ(ctrl.InnerButton()->text(), "Jog +");
    // The tip is the ATTR_HelpString that the publisher's constructor stored. Once the source is
    // taken away, the control falls back to its fixed text.
    EXPECT_EQ(ctrl.ToolTipNotifyText(), "Help text");
    ctrl.GetViewkitInterface()->SetDataSource(nullptr, 0);
    EXPECT_EQ(ctrl.ToolTipNotifyText(), "?KQZ?");
    // Without a notification interface it still presses, reporting nothing.
    vkt::FakePublisher& silent = page.Pub(7, TqlVariant(0L));
    // This publisher's notification pointer is null, so its QueryInterface fails and the control
    // has to work without a sink.
    ctrl.GetViewkitInterface()->SetDataSource(&silent, ATTR_cvxValue);
    notes.events.clear();
    Press();
    QTest::mouseRelease(ctrl.InnerButton(), Qt::LeftButton);
    EXPECT_TRUE(notes.events.empty());
}

}  // namespace
