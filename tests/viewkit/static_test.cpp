// The static control, and the binding behaviour every value control shares
// (shown on the static, the fullest read-only member).
#include "PageFixture.h"
#include "platform/winstyles.h"
#include "viewkit/CoSvcStaticCtrl.h"

#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Drives a static control attached to a label, and in the last test to a group box, through its
// viewkit interface. Each fixture test binds a fake publisher with SetDataSource, then checks the
// text, tooltip or enabled state that results. Changes made while bound reach the control through
// posted events, so the tests pump before they look again. SetUp attaches the control before each
// body runs; the last two tests make their own page and control.
struct StaticFixture : ::testing::Test {
    vkt::Page page;
    QLabel* label = page.Add<QLabel>(2001);
    // Declared after page, so it is destroyed first, while the label it is attached to still
    // exists.
    CoSvcStaticCtrl ctrl;
    IViewkit* vk = ctrl.GetViewkitInterface();
    void SetUp() override {
        page.widget.show();
        // A fatal failure here keeps the test body from running, so the tests can take attachment
        // for granted.
        ASSERT_EQ(vk->AttachControl(&page.widget, 2001), S_OK);
    }
};

TEST_F(StaticFixture, ShowsValuesByType) {
    struct Case {
        long type;
        TqlVariant value;
        int decimals;
        const char* shown;
        bool right;
    };
    // The decimals place the point in a stored whole number: 1500 with 2 decimals is shown as
    // 15.00. Types 1, 2 and 7 are expected on the right, the text and the selection on the left.
    const Case cases[] = {
        {1, TqlVariant(1500L), 2, "15.00", true},
        {2, TqlVariant(42L), 0, "42", true},  // an integer shows no decimal point
        {7, TqlVariant(1L), 0, "1", true},
        {8, TqlVariant("Axis one"), 0, "Axis one", false},
        {10, TqlVariant(2L), 0, "Second", false},
    };
    for (const Case& c : cases) {
        vkt::FakePublisher& p = page.Pub(c.type, c.value, c.decimals);
        // Each case gets the list, yet only type 10 is expected to use it: its value 2 shows
        // "Second", while the value 1 of type 7 stays "1" and does not become "First".
        p.SetSelection({{1, "First"}, {2, "Second"}});
        ASSERT_EQ(vk->SetDataSource(&p, ATTR_cvxValue), S_OK);
        EXPECT_EQ(label->text().toStdString(), c.shown);
        EXPECT_EQ(ctrl.IsRightAligned(), c.right) << c.shown;
        vk->SetDataSource(nullptr, 0);
    }
}

// A bound title drops its mnemonic marks as the label's own text does, unless
// the label is made without prefixes; a value keeps its "&".
TEST_F(StaticFixture, ATitleIsShownWithoutItsMnemonicMarks) {
    struct Case {
        const char* title;
        bool noPrefix;
        const char* shown;
    } cases[] = {{"A&cceleration", false, "Acceleration"},
                 {"Max D&ecel", false, "Max Decel"},
                 {"Speed && Feed", false, "Speed & Feed"},
                 {"A&cceleration", true, "A&cceleration"}};
    for (const Case& c : cases) {
        // The property stays on the label from one case to the next, so each case writes it, the
        // zero included, before it binds.
        label->setProperty("ctrlStyle", c.noPrefix ? static_cast<uint>(SS_NOPREFIX) : 0u);
        vkt::FakePublisher& p = page.Pub(8, TqlVariant("Pick&Place"));
        p.attrs[ATTR_Title] = TqlVariant(c.title);
        ASSERT_EQ(vk->SetDataSource(&p, ATTR_Title), S_OK);
        EXPECT_EQ(label->text().toStdString(), c.shown) << c.title;
        // Moves the binding from the title to the value of the same publisher without unbinding in
        // between. The "&" must survive with and without SS_NOPREFIX.
        vk->SetDataSource(&p, ATTR_cvxValue);
        EXPECT_EQ(label->text().toStdString(), "Pick&Place");
        vk->SetDataSource(nullptr, 0);
    }
    // A title written at run time is shown the same way.
    label->setProperty("ctrlStyle", 0u);
    vkt::FakePublisher& p = page.Pub(8, TqlVariant(""));
    p.attrs[ATTR_Title] = TqlVariant("&Velocity");
    ASSERT_EQ(vk->SetDataSource(&p, ATTR_Title), S_OK);
    EXPECT_EQ(label->text().toStdString(), "Velocity");
    p.Change(ATTR_Title, TqlVariant("Max &Velocity"));
    vkt::Pump();
    EXPECT_EQ(label->text().toStdString(), "Max Velocity");
    vk->SetDataSource(nullptr, 0);
}

TEST_F(StaticFixture, TooltipGivesTheRoundedRangeOrTheWarning) {
    struct Case {
        long min, max, def;
        int decimals;
        const char* tip;
    };
    const Case cases[] = {
        {0, 10000, 500, 2, "Help text - Range: 0 to 100 - Default = 5"},
        {-1050, 1050, 0, 1, "Help text - Range: -105 to 105 - Default = 0"},
        {-1055, 1059, 15, 1, "Help text - Range: -106 to 106 - Default = 2"},
    };
    for (const Case& c : cases) {
        vkt::FakePublisher& p = page.Pub(2, TqlVariant(0L), c.decimals);
        p.attrs[ATTR_Min] = TqlVariant(c.min);
        p.attrs[ATTR_Max] = TqlVariant(c.max);
        p.attrs[ATTR_DefaultNum] = TqlVariant(c.def);
        vk->SetDataSource(&p, ATTR_cvxValue);
        std::string tip;
        EXPECT_EQ(vk->GetToolTipText(tip), S_OK);
        EXPECT_EQ(tip, c.tip);
        vk->SetDataSource(nullptr, 0);
    }
    vkt::FakePublisher& p = page.Pub(2, TqlVariant(0L));
    // A nonzero warning makes the tooltip its message and turns the label's background yellow.
    p.attrs[ATTR_cvxWarning] = TqlVariant(3L);
    p.attrs[ATTR_cvxWarningMsg] = TqlVariant("Too fast");
    vk->SetDataSource(&p, ATTR_cvxValue);
    std::string tip;
    EXPECT_EQ(vk->GetToolTipText(tip), S_OK);
    EXPECT_EQ(tip, "Too fast");
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 255, 0));
    vk->SetDataSource(nullptr, 0);
    // Only the result is checked, because tip still holds the text of the call before.
    EXPECT_EQ(vk->GetToolTipText(tip), E_FAIL);
}

TEST_F(StaticFixture, ChangesAreReadAgainAndAllChangedNeverDisables) {
    vkt::FakePublisher& p = page.Pub(2, TqlVariant(1L));
    ASSERT_EQ(vk->SetDataSource(&p, ATTR_cvxValue), S_OK);
    // Subscriptions are looked up by window handle and attribute together.
    HWND h = ctrl.GetSafeHwnd();
    EXPECT_TRUE(p.Subscribed(h, ATTR_cvxValue));
    EXPECT_TRUE(p.Subscribed(h, ATTR_LSBDigits));
    EXPECT_TRUE(p.Subscribed(h, ATTR_cvxWarning));
    EXPECT_EQ(p.polls[ATTR_cvxValue], 0);  // binding does not make a parameter polled

    p.Change(ATTR_cvxValue, TqlVariant(5L));
    vkt::Pump();
    EXPECT_EQ(label->text(), "5");
    // "Every attribute changed": a re-read, the control stays enabled.
    p.attrs[ATTR_cvxValue] = TqlVariant(6L);
    // The 6 was put straight into attrs, so this call is the first the control hears of it, and it
    // must fetch the value itself.
    p.NotifyAll(0);
    vkt::Pump();
    EXPECT_EQ(label->text(), "6");
    EXPECT_TRUE(label->isEnabled());

    // A failed read disables it until a change reads well again.
    p.refuseRead.insert(ATTR_cvxValue);
    // Refusing reads changes nothing by itself; the control notices when this notice makes it
    // read. In the same way, clearing the refusal needs another notice before the label is enabled
    // again.
    p.NotifyAll(ATTR_cvxValue);
    vkt::Pump();
    EXPECT_FALSE(label->isEnabled());
    p.refuseRead.clear();
    p.NotifyAll(ATTR_cvxValue);
    vkt::Pump();
    EXPECT_TRUE(label->isEnabled());

    // Closing the publisher drops the binding without asking the publisher
    // anything more.
    p.Close();
    vkt::Pump();
    EXPECT_EQ(ctrl.GetPublisher(), nullptr);
    EXPECT_EQ(p.callsAfterClose, 0);
}

TEST_F(StaticFixture, ReferenceBindingEdges) {
    // Attribute 0: read and write through the publisher, subscribe nothing.
    vkt::FakePublisher& p = page.Pub(2, TqlVariant(1L));
    EXPECT_EQ(vk->SetDataSource(&p, 0), S_OK);
    EXPECT_TRUE(p.subs.empty());
    // A refused subscription to the decimals: disabled and E_FAIL; a change re-enables.
    vkt::FakePublisher& q = page.Pub(2, TqlVariant(1L));
    // Set before binding, since the subscriptions are made inside SetDataSource. E_FAIL does not
    // undo the binding: the later notice still reaches the control.
    q.refuseSubscribe.insert(ATTR_LSBDigits);
    EXPECT_EQ(vk->SetDataSource(&q, ATTR_cvxValue), E_FAIL);
    EXPECT_FALSE(label->isEnabled());
    q.NotifyAll(ATTR_cvxValue);
    vkt::Pump();
    EXPECT_TRUE(label->isEnabled());
    // Rebinding unsubscribes everything and releases the old publisher.
    int released = q.releases;
    vk->SetDataSource(nullptr, 0);
    EXPECT_TRUE(q.subs.empty());
    EXPECT_EQ(q.releases, released + 1);
    DWORD help = 0;
    EXPECT_EQ(vk->HelpHitTest(&help, 0, 0), E_FAIL);
}

TEST(SoftControlInterfaces, UnattachedControlsFailAndInterfacesCountNothing) {
    vkt::App();
    CoSvcStaticCtrl ctrl;
    IViewkit* vk = ctrl.GetViewkitInterface();
    int id = 0;
    BOOL b = 0;
    RECT r;
    std::string s;
    EXPECT_EQ(vk->GetControlId(&id), E_FAIL);
    EXPECT_EQ(vk->SetDataSource(nullptr, 0), E_FAIL);
    EXPECT_EQ(vk->EnableWindow(TRUE), E_FAIL);
    EXPECT_EQ(vk->IsWindowVisible(&b), E_FAIL);
    EXPECT_EQ(vk->GetWindowRect(&r), E_FAIL);
    EXPECT_EQ(vk->SetValue("x"), E_FAIL);
    EXPECT_EQ(vk->GetToolTipText(s), E_FAIL);
    // Both calls return 1 because nothing is counted; the interface lives as long as ctrl, a local
    // here.
    EXPECT_EQ(vk->AddRef(), 1u);
    EXPECT_EQ(vk->Release(), 1u);
    // Starts non-null, so the null check below proves that a failed query clears the pointer.
    void* out = &id;
    EXPECT_EQ(vk->QueryInterface(IID_INotification, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(vk->QueryInterface(IID_IControlData, &out), S_OK);

    vkt::Page page;
    page.Add<QLabel>(5);
    page.Add<QGroupBox>(6);
    ASSERT_EQ(vk->AttachControl(&page.widget, 5), S_OK);
    EXPECT_EQ(vk->AttachControl(&page.widget, 6), E_FAIL);  // the first take-over stays
    EXPECT_EQ(vk->GetControlId(&id), S_OK);
    EXPECT_EQ(id, 5);
    // Shown first, so that the invisibility checked below comes from ShowWindow and not from a
    // hidden parent.
    page.widget.show();
    EXPECT_EQ(vk->ShowWindow(2), S_OK);
    EXPECT_EQ(vk->IsWindowVisible(&b), S_OK);
    EXPECT_FALSE(b);
}

TEST(StaticGroupBox, NumericTitleIsRightAligned) {
    vkt::Page page;
    auto* group = page.Add<QGroupBox>(7);
    CoSvcStaticCtrl ctrl;
    ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 7), S_OK);
    vkt::FakePublisher& p = page.Pub(1, TqlVariant(250L), 1);
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    EXPECT_EQ(group->title(), "25.0");
    // Tests the one flag, since an alignment can also carry a vertical part.
    EXPECT_TRUE(group->alignment() & Qt::AlignRight);
}

}  // namespace
