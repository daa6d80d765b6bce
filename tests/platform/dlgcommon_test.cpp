// The network adapters against the system's own listing, the network
// configuration dialog, and the small-caption window.
#include "platform/gui/CNetCfgDlg.h"
#include "platform/gui/ItsyWnd.h"
#include "platform/netadapters.h"
#include "qt_app.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// "adapter address" of every IPv4 address of an adapter that is up, but
// loopback, as `ip` lists them.
std::set<std::string> SystemAddresses() {
    // Stays empty when the command cannot be started or lists nothing.
    std::set<std::string> out;
    FILE* p = popen("/usr/sbin/ip -o -4 addr show up 2>/dev/null", "r");
    if (!p) return out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char name[128] = {}, address[64] = {};
        // Skips the index, then takes the name and the digits and dots after "inet", stopping at
        // the slash before the prefix length. Lines that do not yield both fields are passed over.
        if (std::sscanf(line, "%*d: %127s inet %63[0-9.]", name, address) != 2) continue;
        if (std::string(name) == "lo") continue;
        out.insert(std::string(name) + " " + address);
    }
    pclose(p);
    return out;
}

// Asks for the size in bytes with a null buffer, then fetches into a vector of that size. A needed
// size of zero means there are no adapters, and the first call must then have succeeded.
std::vector<CNetworkAdapter> Adapters() {
    DWORD needed = 0;
    const DWORD first = EnumNetworkAdapters(nullptr, 0, &needed);
    if (needed == 0) {
        EXPECT_EQ(first, 0u);
        return {};
    }
    EXPECT_EQ(first, ERROR_INSUFFICIENT_BUFFER_ADAPTERS);
    EXPECT_EQ(needed % sizeof(CNetworkAdapter), 0u);
    std::vector<CNetworkAdapter> adapters(needed / sizeof(CNetworkAdapter));
    // One adapter short is still too small.
    DWORD again = 0;
    // The size goes to a separate variable here, so needed still holds the full size for the call
    // that follows.
    EXPECT_EQ(EnumNetworkAdapters(adapters.data(), needed - 1, &again), ERROR_INSUFFICIENT_BUFFER_ADAPTERS);
    EXPECT_EQ(EnumNetworkAdapters(adapters.data(), needed, &needed), 0u);
    return adapters;
}

// Saves a picture of the widget only when the environment names a folder, which is created if
// absent.
void Shot(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, name)));
    }
}

}  // namespace

TEST(NetworkAdapters, ListTheAddressesTheSystemListsInTwoCalls) {
    // Without the command the system's list would come back empty and the comparison would mean
    // nothing.
    if (std::system("/usr/sbin/ip -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ip command";
    std::set<std::string> ours;
    for (const CNetworkAdapter& a : Adapters()) {
        EXPECT_GT(a.GetIpCount(), 0) << a.GetAdapterName();
        // An index one past the last address gives an empty string.
        EXPECT_EQ(a.GetIpAddr(a.GetIpCount()), "");
        for (int i = 0; i < a.GetIpCount(); ++i) ours.insert(a.GetAdapterName() + " " + a.GetIpAddr(i));
    }
    // Both sides are sets, so the order of the adapters does not matter.
    EXPECT_EQ(ours, SystemAddresses());
}

TEST(NetworkAdapters, ConfigurationDialogShowsEveryAddress) {
    TestApp();
    CNetCfgDlg dlg;
    size_t addresses = 0;
    for (const CNetworkAdapter& a : Adapters()) addresses += static_cast<size_t>(a.GetIpCount());
    // Rows count addresses, not adapters: one adapter with two addresses takes two rows. The table
    // is already filled before the dialog is shown.
    EXPECT_EQ(static_cast<size_t>(dlg.Table()->rowCount()), addresses);
    dlg.show();
    Shot(&dlg, "platform_netcfg");
}

// A window given the adjusted rectangle has exactly the wanted client area
// under its caption; the caption drags the window; WM_CLOSE closes it.
TEST(ItsyWnd, AdjustedRectangleGivesTheClientAreaAndTheCaptionMovesTheWindow) {
    TestApp();
    ItsyWnd wnd(nullptr, "Watch");
    auto* text = new QLabel("Position  1234.5 counts", wnd.Client());
    text->move(4, 2);
    // The wanted client area is 300 - 100 = 200 wide and 160 - 100 = 60 high, the size checked
    // once the window is visible.
    RECT r{100, 100, 300, 160};
    ibAdjustWindowRect(wnd.Handle(), &r);
    // The top edge must rise by at least the caption height.
    EXPECT_LT(r.top, 100 - ItsyWnd::kCaptionHeight + 1);
    wnd.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    wnd.show();
    ASSERT_TRUE(ProcessUntil([&] { return wnd.isVisible(); }));
    EXPECT_EQ(wnd.Client()->size(), QSize(200, 60));
    EXPECT_EQ(wnd.GetCaption(), "Watch");
    Shot(&wnd, "platform_itsywnd");

    const QPoint start = wnd.pos();
    // The caption is reached as the parent of its close box.
    QWidget* caption = wnd.CloseBox()->parentWidget();
    const QPointF inCaption(5, 5);
    const QPointF global = caption->mapToGlobal(inCaption);
    // The drag is sent straight to the caption as press, move and release, each with a local and a
    // global position. The move shifts both by (30, 20), and the window must end up shifted by the
    // same amount.
    QMouseEvent press(QEvent::MouseButtonPress, inCaption, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(caption, &press);
    QMouseEvent move(QEvent::MouseMove, inCaption + QPointF(30, 20), global + QPointF(30, 20), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(caption, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, inCaption + QPointF(30, 20), global + QPointF(30, 20), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(caption, &release);
    EXPECT_EQ(wnd.pos(), start + QPoint(30, 20));

    // SendMessage returns after the message is handled, so the window can be checked at once
    // without running events.
    SendMessage(wnd.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(wnd.isVisible());
}
