// The server's setup dialogs and the common progress window, offscreen.
#include "CommhubEnv.h"
#include "commhub/FlashProtocol.h"
#include "commhub/Modbus2Dlg.h"
#include "commhub/ProtocolStatsWnd.h"
#include "commhub/SerialDevice.h"
#include "commhub/SerialDlg.h"
#include "platform/ChildId.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "tests/platform/modal_clicks.h"

#include <QAbstractButton>
#include <QImage>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// QApplication keeps a reference to argc and argv, so both are static and outlive the call. The
// application is made on the first call and never deleted, because only one may exist per process
// and widgets can't be built without it; each test with a window therefore calls this first.
QApplication* App() {
    static int argc = 1;
    static char name[] = "commhub_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

TEST(StatusWnd, ShowsProgressAndTakesCancel) {
    App();
    StatusWnd wnd("Scanning for devices...", nullptr, 12);
    ASSERT_NE(wnd.Window(), nullptr);
    EXPECT_TRUE(wnd.Window()->isVisible());
    // The argument is added to the position instead of replacing it. Further down, starting from
    // 11 of 12, a plain set would end at 5 and an uncapped sum at 16 or more, so 12 shows both the
    // adding and the cap.
    wnd.UpdateInfo(3);
    EXPECT_EQ(wnd.m_nPos, 3);
    wnd.m_nPos = 11;
    wnd.UpdateInfo(0);
    wnd.UpdateInfo(5);
    EXPECT_EQ(wnd.m_nPos, 12);  // never past the range
    EXPECT_FALSE(wnd.IsCanceled());
}

TEST(StatusWnd, CancelButtonCancels) {
    App();
    StatusWnd wnd("x", nullptr, 2);
    // click() runs the button's handler before it returns, so the cancel flag can be read right
    // after the loop without pumping messages.
    for (auto* b : wnd.Window()->findChildren<QAbstractButton*>())
        if (b->text() == "Cancel") b->click();
    EXPECT_TRUE(wnd.IsCanceled());
    // The object outlives its window: the message is kept in the object, so setting and reading it
    // must still work once Window() is null.
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.Window(), nullptr);
    wnd.SetMessage("after");
    EXPECT_EQ(wnd.GetMessage(), "after");
}

TEST(ChildId, IdsAreUniqueUntilReleased) {
    UINT a = GetChildID(), b = GetChildID();
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    // b is still held here, so the next id handed out must be the released a and not a fresh one.
    // Both go back at the end, since the ids are shared beyond this test.
    ReleaseChildID(a);
    EXPECT_EQ(GetChildID(), a);
    ReleaseChildID(a);
    ReleaseChildID(b);
}

TEST(Modbus2Dlg, RangeIsCheckedAndOkWritesMaxNode) {
    App();
    auto& env = chtest::Home();
    env.Reset();
    plat::ScopedMessageBoxAnswer boxes;
    Modbus2Dlg dlg;
    ASSERT_NE(dlg.Window(), nullptr);
    EXPECT_EQ(dlg.Window()->windowTitle(), "Modbus Setup");
    dlg.m_nMaxNode = 4;
    // The callback is registered before DoModal, which doesn't return until the dialog closes.
    // Capturing locals by reference is sound because DoModal returns while they are still in
    // scope.
    WhenShown([&](QWidget* w) {
        auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(w, Modbus2Dlg::IDC_MAX_NODE));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "4");
        // Every refused entry is told with the range the dialog keeps, and
        // the dialog stays open.
        for (const char* bad : {"0", "100", "-5", "abc", "40000", "65537", "", "2.5"}) {
            // Some entries would look valid if converted carelessly: 65537 cut to 16 bits is 1,
            // and 2.5 read up to the point is 2, both within 1 to 99.
            SCOPED_TRACE(bad);
            const size_t before = boxes.Shown().size();
            edit->setText(bad);
            Click(w, IDOK);
            EXPECT_TRUE(w->isVisible());
            ASSERT_EQ(boxes.Shown().size(), before + 1);
            EXPECT_EQ(boxes.Shown().back().text, "Please enter a whole number from 1 to 99.");
        }
        // 99 is the upper limit itself, so the range includes its end.
        edit->setText("99");
        Click(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // One box for each of the eight refused entries, so accepting 99 raised none.
    EXPECT_EQ(boxes.Shown().size(), 8u);
    EXPECT_EQ(env.Get("Modbus", "MaxNode"), "99");
}

TEST(Modbus2Dlg, CancelWritesNothing) {
    App();
    auto& env = chtest::Home();
    env.Reset();
    env.Set("Modbus", "MaxNode", "7");
    Modbus2Dlg dlg;
    WhenShown([](QWidget* w) {
        // 9 is a valid entry, so only the Cancel button keeps it from replacing the stored 7.
        qobject_cast<QLineEdit*>(plat::FindControl(w, Modbus2Dlg::IDC_MAX_NODE))->setText("9");
        Click(w, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(env.Get("Modbus", "MaxNode"), "7");
}

// The id arrays count from zero: kPortIds[1] is port 2 and kPortIds[7] is port 8, while
// kBaudIds[3] is 57600 and kBaudIds[4] is 115200. The INI values are stored before the device is
// made, so the dialog can preselect them.
TEST(SerialDlg, TheEighthPortAndFifthBaudAreStored) {
    App();
    auto& env = chtest::Home();
    env.Reset();
    env.Set("Serial", "Port", "2");
    env.Set("Serial", "Baud Rate", "57600");
    SerialDevice device;
    WhenShown([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Communications Setup");
        // The current settings are preselected.
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(plat::FindControl(w, SerialDlg::kPortIds[1]))->isChecked());
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(plat::FindControl(w, SerialDlg::kBaudIds[3]))->isChecked());
        Click(w, SerialDlg::kPortIds[7]);
        Click(w, SerialDlg::kBaudIds[4]);
        Click(w, IDOK);
    });
    // Configure gives 1 after OK and 2 after Cancel, the same numbers as IDOK and IDCANCEL.
    EXPECT_EQ(device.Configure(), 1);
    EXPECT_EQ(env.Get("Serial", "Port"), "8");
    EXPECT_EQ(env.Get("Serial", "Baud Rate"), "115200");
}

// Cancel changes nothing: settings never chosen stay absent (a stored -1
// would be refused by the transport), chosen ones stay as they were.
TEST(SerialDlg, CancelWritesNothing) {
    App();
    auto& env = chtest::Home();
    struct Case {
        const char* port;  // null: not stored
        const char* baud;
    };
    // The first case starts with neither key stored, the second with both. Each one picks another
    // port and baud rate before cancelling, so a dialog that stored choices at the click would be
    // caught.
    for (const Case& c : {Case{nullptr, nullptr}, Case{"3", "38400"}}) {
        env.Reset();
        if (c.port) env.Set("Serial", "Port", c.port);
        if (c.baud) env.Set("Serial", "Baud Rate", c.baud);
        SerialDevice device;
        WhenShown([](QWidget* w) {
            Click(w, SerialDlg::kPortIds[5]);
            Click(w, SerialDlg::kBaudIds[0]);
            Click(w, IDCANCEL);
        });
        EXPECT_EQ(device.Configure(), 2);
        // Get falls back to an empty string for an absent key, so the empty expectation stands for
        // "not stored".
        EXPECT_EQ(env.Get("Serial", "Port"), c.port ? c.port : "") << (c.port ? c.port : "none");
        EXPECT_EQ(env.Get("Serial", "Baud Rate"), c.baud ? c.baud : "") << (c.baud ? c.baud : "none");
    }
}

TEST(ProtocolStatsWnd, ShownOnlyWhileTracingAndFollowsTheCounts) {
    App();
    auto& env = chtest::Home();
    for (const char* trace : {"0", "1"}) {
        env.Reset();
        // The trace setting is written before the engine is built; with "0" the engine hands out
        // no window at all, so that pass ends early.
        env.Set("Serial", "Trace", trace);
        FlashProtocol engine;
        ProtocolStatsWnd* wnd = engine.GetStatisticsWindow();
        if (std::string(trace) == "0") {
            EXPECT_EQ(wnd, nullptr);
            continue;
        }
        ASSERT_NE(wnd, nullptr);
        EXPECT_TRUE(wnd->isVisible());
        EXPECT_EQ(wnd->windowTitle(), "Protocol");
        // Nothing pumps or answers the request, so it counts once as a request and also still
        // stands on the request list when the lines are read.
        engine.QueueRequest(std::make_unique<MsgItem>(), {3});
        const auto lines = wnd->Lines();
        // Stops the test before the indexing below, whose highest index is 14.
        ASSERT_GE(lines.size(), 15u);
        EXPECT_EQ(lines[0], "Requests 1");
        EXPECT_EQ(lines[6], "Request list 1");
        EXPECT_EQ(lines[8], "Path - Background");
        EXPECT_EQ(lines[14], "Pkt Error Cnt 0");
        // Painted: some pixel is not the background.
        QImage image = wnd->grab().toImage();
        // The bottom right pixel serves as the background colour, which holds as long as no text
        // reaches that corner. The scan covers the top left 60 by 20 pixels, where the first line
        // is drawn, and stops at the first pixel that differs.
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        bool drawn = false;
        for (int y = 0; y < 20 && !drawn; ++y)
            for (int x = 0; x < 60 && !drawn; ++x) drawn = image.pixel(x, y) != background;
        EXPECT_TRUE(drawn);
    }
}

}  // namespace
