// Slider, progress bar, lamp and IP-address control.
#include "PageFixture.h"
#include "viewkit/CoSvcIpAddressCtrl.h"
#include "viewkit/CoSvcLedCtrl.h"
#include "viewkit/CoSvcProgressCtrl.h"
#include "viewkit/CoSvcSliderCtrl.h"

#include <QFrame>
#include <QProgressBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives four controls against real Qt widgets on a throwaway page and a fake publisher that
// records writes, subscriptions and polls. A test attaches a control to a widget by its id, binds
// a publisher and attribute, then acts on either side. Widget input should end as a recorded
// write, while a publisher change is queued and shows only after the event loop is pumped.
// Publisher attributes such as the range are filled in before binding. Controls are declared after
// their page, so they are destroyed while its widgets still exist.
struct SliderFixture : ::testing::Test {
    vkt::Page page;
    vkt::FakePublisher p{2, TqlVariant(100L), 2};
    QSlider* slider = page.Add<QSlider>(5001, QRect(10, 10, 200, 24));
    CoSvcSliderCtrl ctrl;
    plat::ScopedMessageBoxAnswer boxes;
    void SetUp() override {
        slider->setOrientation(Qt::Horizontal);
        // The limits have to be in place before SetDataSource, because the first test expects the
        // slider's range right after binding, without pumping events.
        p.attrs[ATTR_Min] = TqlVariant(0L);
        p.attrs[ATTR_Max] = TqlVariant(1000L);
        ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 5001), S_OK);
        ASSERT_EQ(ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue), S_OK);
    }
};

TEST_F(SliderFixture, ADragWritesOnceWhenLetGo) {
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 1000);
    EXPECT_EQ(slider->value(), 100);
    slider->setSliderDown(true);
    // Each step moves the thumb while it is held down. None may reach the publisher, so only the
    // last position, 700, is written on release.
    for (int pos : {200, 400, 700}) slider->setSliderPosition(pos);
    EXPECT_EQ(p.ValueWrites(), 0u);
    slider->setSliderDown(false);  // released
    ASSERT_EQ(p.ValueWrites(), 1u);
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 700);
    // A key moves the thumb without a drag: written at once, within the range.
    slider->setValue(5000);
    // QSlider clamps 5000 to its maximum, so the control sees a change from 700 to 1000 and writes
    // 1000.
    EXPECT_EQ(static_cast<long>(p.attrs[ATTR_cvxValue]), 1000);
    // Back to the shown value writes nothing.
    size_t writes = p.ValueWrites();
    // sendEvent delivers the focus loss synchronously, so the write count can be compared right
    // away.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(slider, &out);
    EXPECT_EQ(p.ValueWrites(), writes);
}

TEST_F(SliderFixture, RefusedPositionIsReportedAndTheThumbReturns) {
    p.refuseSet = true;
    slider->setValue(300);
    // Exactly one message: moving the thumb back from 300 to 100 must not count as another entry
    // and be refused again. The text shows the raw limit 1000 as 10.00, with two decimals.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Range:\tMin = 0.00\n\tMax = 10.00");
    EXPECT_EQ(slider->value(), 100);
}

TEST(CoSvcSliderCtrl, TypesThatAreNotShown) {
    struct Case {
        long type;
        UINT attribute;
        bool enabled;
    };
    // Being enabled and being writable are separate: the last row leaves the slider enabled on
    // ATTR_korValue, yet moving it must write nothing.
    const Case cases[] = {{7, ATTR_cvxValue, true}, {8, ATTR_cvxValue, false}, {9, ATTR_cvxValue, false},
                          {2, ATTR_korValue, true}};
    for (const Case& c : cases) {
        vkt::Page page;
        auto* slider = page.Add<QSlider>(5001);
        CoSvcSliderCtrl ctrl;
        ctrl.GetViewkitInterface()->AttachControl(&page.widget, 5001);
        vkt::FakePublisher& p = page.Pub(c.type, TqlVariant(1L));
        p.attrs[ATTR_korValue] = TqlVariant(1L);
        p.attrs[ATTR_Min] = TqlVariant(0L);
        p.attrs[ATTR_Max] = TqlVariant(1L);
        ctrl.GetViewkitInterface()->SetDataSource(&p, c.attribute);
        EXPECT_EQ(slider->isEnabled(), c.enabled) << c.type;
        // The type 7 row starts at 1, so 0 is a real change; QSlider signals nothing when the
        // value stays the same.
        slider->setValue(0);
        EXPECT_EQ(p.writes.size(), c.type == 7 && c.attribute == ATTR_cvxValue ? 1u : 0u) << c.type;
    }
}

TEST(CoSvcProgressCtrl, RangeAndPositions) {
    vkt::Page page;
    auto* bar = page.Add<QProgressBar>(5002);
    CoSvcProgressCtrl ctrl;
    ASSERT_EQ(ctrl.GetViewkitInterface()->AttachControl(&page.widget, 5002), S_OK);
    IControlData* d = nullptr;
    ctrl.GetViewkitInterface()->QueryInterface(IID_IControlData, reinterpret_cast<void**>(&d));
    ASSERT_EQ(d->SetRange(0, 100), S_OK);
    // The casts choose between the signed and unsigned 16-bit forms of SetPos.
    EXPECT_EQ(d->SetPos(short(100)), S_OK);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(d->SetPos(short(101)), E_FAIL);
    // 40000 taken as a signed 16-bit number is 40000 - 65536 = -25536, which lies below the
    // minimum of 0.
    EXPECT_EQ(d->SetPos(WORD(40000)), E_FAIL);  // compares as a negative number
    vkt::FakePublisher& p = page.Pub(1, TqlVariant(30L));
    p.attrs[ATTR_Min] = TqlVariant(10L);
    p.attrs[ATTR_Max] = TqlVariant(50L);
    ctrl.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue);
    EXPECT_EQ(bar->value(), 100);  // not read until a change arrives
    // The notification is only queued here; pumping lets the control read the new range along with
    // the position, so 30 is shown within 10 to 50.
    p.NotifyAll(0);
    vkt::Pump();
    EXPECT_EQ(bar->maximum(), 50);
    EXPECT_EQ(bar->value(), 30);
    std::string tip;
    EXPECT_EQ(ctrl.GetViewkitInterface()->GetToolTipText(tip), E_NOTIMPL);
}

TEST(CoSvcLedCtrl, StateColoursAndBinding) {
    vkt::Page page;
    page.Add<QFrame>(5003, QRect(10, 10, 16, 16));
    CoSvcLedCtrl led;
    ASSERT_EQ(led.GetViewkitInterface()->AttachControl(&page.widget, 5003), S_OK);
    EXPECT_TRUE(led.BlinkTimerActive());
    ILed* i = nullptr;
    ASSERT_EQ(led.GetViewkitInterface()->QueryInterface(IID_ILed, reinterpret_cast<void**>(&i)), S_OK);
    void* none = nullptr;
    EXPECT_EQ(led.GetViewkitInterface()->QueryInterface(IID_IControlData, &none), E_FAIL);
    // The lamp is lit straight after attaching, before any state is set or data bound.
    EXPECT_TRUE(led.IsLit());
    i->SetState(2);
    EXPECT_FALSE(led.IsLit());  // only exactly 1 is lit
    i->SetState(1);
    // Disabling darkens the lamp even though its state was just set to 1.
    led.GetViewkitInterface()->EnableWindow(FALSE);
    EXPECT_FALSE(led.IsLit());
    led.GetViewkitInterface()->EnableWindow(TRUE);

    vkt::FakePublisher& wrongType = page.Pub(1, TqlVariant(1L));
    EXPECT_EQ(led.GetViewkitInterface()->SetDataSource(&wrongType, ATTR_cvxValue), E_FAIL);
    // A refused binding must leave no subscription behind on the publisher.
    EXPECT_TRUE(wrongType.subs.empty());
    vkt::FakePublisher& p = page.Pub(7, TqlVariant(0L));
    p.attrs[ATTR_korValue] = TqlVariant(0L);
    ASSERT_EQ(led.GetViewkitInterface()->SetDataSource(&p, ATTR_cvxValue), S_OK);
    // The binding asked for ATTR_cvxValue, but the lamp follows ATTR_korValue, so the change below
    // is made to that attribute.
    EXPECT_TRUE(p.Subscribed(led.GetSafeHwnd(), ATTR_korValue));  // the device-side value, polled
    EXPECT_EQ(p.polls[ATTR_korValue], 1);
    EXPECT_FALSE(led.IsLit());
    p.Change(ATTR_korValue, TqlVariant(1L));
    vkt::Pump();
    EXPECT_TRUE(led.IsLit());
    EXPECT_TRUE(p.writes.empty());

    // Blinking alternates whatever the state.
    i->SetBlink(TRUE, 20);
    // The phase at this moment is unknown, so the test waits for one change away from it and one
    // back.
    bool first = led.IsLit();
    EXPECT_TRUE(vkt::PumpUntil([&] { return led.IsLit() != first; }));
    EXPECT_TRUE(vkt::PumpUntil([&] { return led.IsLit() == first; }));
}

TEST(CoSvcIpAddressCtrl, WritesOnCommitOnlyToAddressParameters) {
    struct Case {
        long type;
        UINT attribute;
        bool writes;
    };
    // A write needs both a suitable type and ATTR_cvxValue: type 4 writes in the first row but not
    // in the last, where only the attribute differs.
    const Case cases[] = {{4, ATTR_cvxValue, true}, {2, ATTR_cvxValue, true}, {3, ATTR_cvxValue, false},
                          {4, ATTR_korValue, false}};
    for (const Case& c : cases) {
        vkt::Page page;
        page.Add<QFrame>(5004, QRect(10, 10, 160, 22));
        page.widget.show();
        CoSvcIpAddressCtrl ip;
        ASSERT_EQ(ip.GetViewkitInterface()->AttachControl(&page.widget, 5004), S_OK);
        // 192.168.0.10 as a signed 32-bit value.
        vkt::FakePublisher& p = page.Pub(c.type, TqlVariant(static_cast<long>(static_cast<int32_t>(0xC0A8000A))));
        p.attrs[ATTR_korValue] = p.attrs[ATTR_cvxValue];
        ip.GetViewkitInterface()->SetDataSource(&p, c.attribute);
        if (c.writes) {
            // The publisher holds the address as -1062731766; the control must give back the same
            // 32 bits as an unsigned number.
            EXPECT_EQ(ip.Inner()->Address(), 0xC0A8000Au);
        }
        QLineEdit* last = ip.Inner()->Field(3);
        // Clearing the field first makes the typed digits its whole content, rather than an
        // addition to the 10 already shown.
        last->setText("");
        QTest::keyClicks(last, "77");
        EXPECT_TRUE(p.writes.empty()) << "not before the field is committed";
        // Raising the signal directly stands in for Return or a loss of focus, so the test doesn't
        // depend on which window is active.
        emit last->editingFinished();
        if (c.writes) {
            ASSERT_EQ(p.writes.size(), 1u);
            // 77 is 0x4D, so only the last byte changes, from 0x0A, and the other three fields are
            // kept.
            EXPECT_EQ(static_cast<unsigned long>(p.writes[0].second), 0xC0A8004Du);
        } else {
            EXPECT_TRUE(p.writes.empty()) << c.type;
        }
    }
}

}  // namespace
