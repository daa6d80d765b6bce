// The message history list box and the list updater filling a list view.
#include "netbus/MbRemoteModbus.h"
#include "netbus/MbScannerBase.h"
#include "netbus/MbScannerManager.h"
#include "netbus/MbScannerUserInterfaceUpdateThread.h"
#include "platform/gui/CHistoryListBox.h"
#include "platform/gui/MbScanListView.h"
#include "platform/listctlmsgs.h"
#include "scanner_test_util.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace {

// QApplication keeps references to argc and argv for its whole life, so they are static like the
// application itself. Each test calls this before it creates a widget.
QApplication& App() {
    static int argc = 1;
    static char name[] = "scanner_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// DoWork does nothing, so a running thread leaves the records as Put wrote them, and the updater
// can be tested without a bus.
class FakeScanner : public MbScannerBase {
public:
    void Put(int index, const tagDevInfo& d) { _SetRecord(index, d); }

protected:
    void DoWork() override {}
    BOOL _OpenConnection() override { return TRUE; }
    BOOL _CloseConnection() override { return TRUE; }
    std::string _GetPath() override { return "COM 9:"; }
};

// The updater works on its own thread but sends its messages to windows of this one, so waiting
// has to serve both the platform queue and Qt's events. Each turn sleeps at most 10 ms for a
// message. The last call to pred catches a condition that came true just as the time ran out.
template <class Pred>
bool PumpUntil(Pred pred, int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        plat::PumpMessages();
        QCoreApplication::processEvents();
        if (pred()) return true;
        plat::WaitForMessage(10);
    }
    return pred();
}

}  // namespace

TEST(HistoryListBox, KeepsTheNewestFiveAddedLines) {
    App();
    CHistoryListBox box;
    const HWND h = box.GetSafeHwnd();
    for (int i = 1; i <= 7; ++i) {
        const std::string line = "line " + std::to_string(i);
        SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    ASSERT_EQ(box.count(), 5);
    EXPECT_EQ(box.item(0)->text().toStdString(), "line 3");
    EXPECT_EQ(box.item(4)->text().toStdString(), "line 7");
    SendMessage(h, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("inserted"));
    EXPECT_EQ(box.count(), 6);  // inserting deletes nothing
    char text[32];
    // LB_GETTEXT returns the length without the terminator, 8 for "inserted".
    EXPECT_EQ(SendMessage(h, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 8);
    EXPECT_STREQ(text, "inserted");
}

// Each line is drawn in a row as tall as its small type, whatever type the
// machine has: no line is cut, and the newest stays in sight.
TEST(HistoryListBox, RowsAreAsTallAsTheirType) {
    App();
    CHistoryListBox box;
    // 30 pixels is little height for three rows, so the last check relies on the box having
    // scrolled to the newest line.
    box.resize(200, 30);
    box.show();
    const HWND h = box.GetSafeHwnd();
    for (const char* line : {"Starting the scan... please wait", "Stopped", "The scan is complete"})
        SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    QFont small("Arial");
    small.setPointSize(7);
    // Measured at run time, because Arial may be replaced by another font with other metrics on
    // the test machine.
    const int typeHeight = QFontMetrics(small).height();
    EXPECT_GE(box.visualItemRect(box.item(0)).height(), typeHeight);
    EXPECT_GE(static_cast<int>(SendMessage(h, LB_GETITEMHEIGHT, 0, 0)), typeHeight);
    const QRect last = box.visualItemRect(box.item(box.count() - 1));
    EXPECT_TRUE(box.viewport()->rect().contains(last)) << "the newest line is out of sight";
}

TEST(ListUpdater, ShowsRecordsAndDropsVanishedOnes) {
    App();
    scantest::MakeHome("");
    MbScannerManager manager;  // the scan's owner; cycles end when there is none
    gpManager = &manager;
    MbScanListView list;
    CHistoryListBox box;
    FakeScanner scanner;
    // These values come back in the row checked below: firmware 106 is shown as "1.06", and group
    // 1, subgroup 4, product 21 and option 9 are packed into the item data.
    tagDevInfo d;
    d.status = 1;
    d.path = "COM 9:";
    d.modbusId = 2;
    d.productGroup = 1;
    d.productSubGroup = 4;
    d.productId = 21;
    d.option1Id = 9;
    d.baseFirmware = 106;
    d.optionFirmware = 105;
    scanner.EnableScanner(TRUE);  // enabling empties the records
    scanner.Put(0, d);            // record 0 is never shown
    scanner.Put(2, d);
    scanner.CreateThread(1, 0, nullptr, 50);

    MbScannerUserInterfaceUpdateThread updater;
    updater.SetWindowHandles(list.GetSafeHwnd(), box.GetSafeHwnd());
    updater.AddScanner(&scanner);
    updater.EnableScanner(TRUE);
    updater.CreateThread(1, 0, nullptr, 100);

    // Waiting for the text of a later column as well as for the row keeps a half-written row from
    // being checked.
    const bool shown = PumpUntil([&] { return list.GetItemCount() == 1 && list.GetItemText(0, 6) == "A5"; });
    // Collects the history lines for the failure message, since a timeout alone would not tell how
    // far the scan got.
    std::string lines;
    for (int i = 0; i < box.count(); ++i) lines += box.item(i)->text().toStdString() + "|";
    EXPECT_TRUE(shown) << list.GetItemCount() << " items; " << updater.GetThreadState() << " " << scanner.GetThreadState() << " " << lines;
    // The row is checked only if it appeared. This is no early return, because the threads below
    // must be stopped in either case before the objects they use go out of scope.
    if (shown) {
    EXPECT_EQ(list.GetItemText(0, 0), "COM 9:");
    EXPECT_EQ(list.GetItemText(0, 1), "2");
    EXPECT_EQ(list.GetItemText(0, 2), "Rk 1201");
    EXPECT_EQ(list.GetItemText(0, 3), "Vireo");
    EXPECT_EQ(list.GetItemText(0, 5), "1.06");
    EXPECT_EQ(list.GetItemData(0), MbScannerManager::CreateItemData(1, 4, 21, 9, 0, 0));
    EXPECT_EQ(list.GetItemImage(0), 4);
    EXPECT_TRUE(PumpUntil([&] { return box.count() > 0 && box.item(box.count() - 1)->text().startsWith("Found "); }));

    // Status 0 in the same record marks the device as gone, and the updater has to remove its row.
    d.status = 0;
    scanner.Put(2, d);
    EXPECT_TRUE(PumpUntil([&] { return list.GetItemCount() == 0; }));
    }

    updater.Stop();
    scanner.Stop();
    // Messages are pumped while the threads finish: an updater waiting for an answer from the list
    // view could not end if this thread merely blocked.
    EXPECT_TRUE(PumpUntil([&] { return updater.GetDoneEvent().IsSet() && scanner.GetDoneEvent().IsSet(); }));
    // Cleared while the manager still exists, so the global never points at a destroyed object.
    gpManager = nullptr;
}

TEST(ListUpdater, ManagerScanFillsTheDialogsList) {
    App();
    scantest::MakeHome("[Scanner]\nScan COM1=0\nScan COM2=0\nScan COM3=0\nScan COM4=0\nScan COM5=0\nScan COM6=0\n"
                       "Scan COM7=0\nScan COM8=0\nScan COM256=0\n");
    scantest::SimDevice device("127.0.0.6");
    ASSERT_TRUE(device.Ready());
    const int port = device.Port();
    MbScanListView list;
    CHistoryListBox box;
    MbScannerManager manager;
    // The simulator listens on a port of its own choosing, so all 16 IP scanners are pointed at it
    // before the scan starts, whichever of them gets the address.
    for (int k = 0; k < 16; ++k) manager.GetIpScanner(k)->GetMaster()->Port(static_cast<WORD>(port));
    manager.SetListView(list.GetSafeHwnd());
    manager.SetMsgListBox(box.GetSafeHwnd());
    manager.Initialize();
    manager.StartScanner(127, 0, 0, 6, 0, 6, 1, 2);
    const bool both = PumpUntil([&] { return list.GetItemCount() == 2 && !list.GetItemText(1, 1).empty(); });
    EXPECT_TRUE(both) << list.GetItemCount();
    // A set accepts the two units in either order, while a unit listed twice would leave it one
    // short.
    std::set<std::string> ids;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        EXPECT_EQ(list.GetItemText(i, 0), "127.0.0.6");
        ids.insert(list.GetItemText(i, 1));
    }
    EXPECT_EQ(ids, (std::set<std::string>{"1", "2"}));
    manager.StopScanner();
    EXPECT_EQ(box.count(), 1);  // emptied, then "Stopped"
    EXPECT_EQ(box.item(0)->text().toStdString(), "Stopped");
    manager.Destroy();
    EXPECT_EQ(gpManager.load(), nullptr);
}

// The user stops the scan (Stop Scan, OK) while the list updater is writing
// the row of a device it found: the walk ends there, and the next scan lists
// the devices again. The list view's window stops the scan on the updater's
// first insert, which the updater waits on, so the stop comes between two of
// the updater's requests.
TEST(ListUpdater, AScanStoppedWhileARowIsWrittenLeavesTheUpdaterForTheNextScan) {
    App();
    scantest::MakeHome("[Scanner]\nScan COM1=0\nScan COM2=0\nScan COM3=0\nScan COM4=0\nScan COM5=0\nScan COM6=0\n"
                       "Scan COM7=0\nScan COM8=0\nScan COM256=0\n");
    scantest::SimDevice device("127.0.0.7");
    ASSERT_TRUE(device.Ready());
    MbScanListView list;
    CHistoryListBox box;
    MbScannerManager manager;
    // The list's own window is looked up so that the handler below can pass each message on to it.
    // The rows therefore still land in list, where the checks read them.
    plat::Window* shown = WindowFromHandle(list.GetSafeHwnd());
    ASSERT_NE(shown, nullptr);
    int stops = 0;
    plat::FunctionWindow listView([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // Only the first insert stops the scan; those of the second scan pass straight through.
        // The count goes up before StopScanner, so an insert handled during that call could not
        // stop the scan a second time.
        if (msg == LVM_INSERTITEMA && stops == 0) {
            ++stops;
            manager.StopScanner();
        }
        return shown->WindowProc(msg, w, l);
    });
    for (int k = 0; k < 16; ++k) manager.GetIpScanner(k)->GetMaster()->Port(static_cast<WORD>(device.Port()));
    manager.SetListView(listView.Handle());
    manager.SetMsgListBox(box.GetSafeHwnd());
    manager.Initialize();
    manager.StartScanner(127, 0, 0, 7, 0, 7, 1, 2);
    ASSERT_TRUE(PumpUntil([&] { return stops == 1; })) << "the scan found nothing";
    MbScannerUserInterfaceUpdateThread& updater = manager.m_updater;
    // Waits for either outcome, a held thread or an ended one, so that a dead updater is reported
    // by the next line and not by a timeout.
    ASSERT_TRUE(PumpUntil([&] { return updater.GetThreadState() == MbThinThread::eHeld || !updater.IsThreadAlive(); }));
    EXPECT_TRUE(updater.IsThreadAlive()) << "the stopped scan ended the list updater";

    // Without a living updater the second scan could only run into the 60 second limit, so it is
    // skipped and the test goes on to Destroy.
    if (updater.IsThreadAlive()) {
        manager.SetListView(listView.Handle());
        manager.SetMsgListBox(box.GetSafeHwnd());
        manager.StartScanner(127, 0, 0, 7, 0, 7, 1, 2);
        EXPECT_TRUE(PumpUntil([&] { return list.GetItemCount() == 2 && !list.GetItemText(1, 1).empty(); }))
            << list.GetItemCount() << " rows in the next scan";
        manager.StopScanner();
    }
    manager.Destroy();
    EXPECT_EQ(gpManager.load(), nullptr);
}

