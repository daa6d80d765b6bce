// The tray icon and the library's application object, offscreen.
#include "netbus/CNetbusApp.h"
#include "netbus/MbTrayIcon.h"

#include <QApplication>
#include <QIcon>
#include <gtest/gtest.h>

namespace {
// Builds the one QApplication on the first call and hands the same object to each test. The
// argument count and array are static because Qt keeps references to them for as long as the
// application lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "netbus_tray_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}
}  // namespace

TEST(NetbusApp, SocketsAreUsable) {
    EXPECT_TRUE(CNetbusApp::LoadedOk());
    EXPECT_TRUE(NetbusApp().InitInstance());
}

TEST(TrayIcon, RemovingWithoutAnIconDoesNothing) {
    App();
    MbTrayIcon t(4711);
    EXPECT_FALSE(t.IsShown());
    // The cast selects the UINT overload; a bare 0 is an int.
    EXPECT_TRUE(t.SetIcon(static_cast<UINT>(0)));
    // An empty icon also succeeds, and its tip is still stored.
    EXPECT_TRUE(t.SetIcon(QIcon(), "tip"));
    EXPECT_EQ(t.TipText(), "tip");
}

TEST(TrayIcon, WithoutANotificationAreaTheIconIsNotShown) {
    App();
    MbTrayIcon t(1);
    // With a notification area the icon could be shown, so the failures expected below would not
    // hold.
    if (MbTrayIcon::IsAvailable()) GTEST_SKIP() << "this desktop has a notification area";
    EXPECT_FALSE(t.SetStandardIcon("IDI_WARNING", std::string(200, 'x').c_str()));
    EXPECT_FALSE(t.IsShown());
    EXPECT_EQ(t.TipText().size(), 127u);  // 128 characters with the terminating zero
    EXPECT_FALSE(t.SetIcon(1u));
}

TEST(TrayIcon, NotificationsReachTheOwnerAsCommands) {
    App();
    std::vector<std::pair<UINT, WPARAM>> got;
    // The handler writes to got by reference, so got is declared first and outlives the window.
    plat::FunctionWindow owner([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        got.emplace_back(msg, w);
        return 0;
    });
    MbTrayIcon t(77);
    t.SetNotificationWnd(owner.Handle(), WM_USER + 5);
    EXPECT_EQ(t.OnTrayNotification(77, WM_LBUTTONDBLCLK), 0);  // no menu yet
    t.SetMenu({{301, "Open"}, {0, ""}, {302, "Exit"}});
    EXPECT_EQ(t.OnTrayNotification(78, WM_LBUTTONDBLCLK), 0);  // another icon
    EXPECT_EQ(t.OnTrayNotification(77, 0x201), 0);             // a plain left press
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(t.OnTrayNotification(77, WM_LBUTTONDBLCLK), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, WM_COMMAND);
    EXPECT_EQ(got[0].second, 301u);  // the first item, as if chosen from the menu
    EXPECT_EQ(t.OnTrayNotification(77, WM_RBUTTONUP), 1);  // shows the pop-up menu
    // Showing the menu sends no command by itself, so the count stays at one.
    EXPECT_EQ(got.size(), 1u);
}
