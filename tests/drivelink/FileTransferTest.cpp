// File transfer to the motion module, firmware signals and the progress
// window (offscreen), against a scripted drive.
#include "Env.h"
#include "QtApp.h"
#include "FakeDrive.h"
#include "drivelink/CTransferProgress2.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using namespace dltest;

namespace {

// Joins a scripted drive to a transport, with message boxes answered by code. The application
// object is made in the constructor, before a test body can open the progress window.
struct FileTransferTest : ::testing::Test {
    FileTransferTest() { App(); }
    HomeEnv env;
    // Declared before the transport, so it is destroyed after it: the master given to the
    // transport calls into this drive.
    FakeDrive drive;
    SlotTransport t;
    plat::ScopedMessageBoxAnswer answer{IDOK};
    void Connect() {
        t.SetMode(CTransportLayer::MODE_SERIAL, TRUE);
        t.m_nDeviceId = 1;
        t.m_nCmpSlot = 3;
        t._SetModbus(std::unique_ptr<MbModbus>(drive.Master()));
    }
    std::string MakeFile(size_t size) {
        std::string path = env.File("image.bin");
        std::string data(size, '\0');
        // Neighbouring bytes differ, so data taken from a wrong offset shows. The pattern repeats
        // after 256 bytes.
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7);
        WriteText(path, data);
        return path;
    }
    // Picks the logged commands by their command byte, in the order sent.
    std::vector<std::vector<BYTE>> Commands(BYTE command) {
        std::vector<std::vector<BYTE>> out;
        for (auto& c : drive.commands)
            if (c[7] == command) out.push_back(c);
        return out;
    }
};

TEST_F(FileTransferTest, TwoHundredBytesGoOutInBlocksThenCloses) {
    Connect();
    std::string file = MakeFile(200);
    // 200 bytes make blocks of 96, 96 and 8, then an empty block, each behind 8 header bytes. The
    // 12-letter name is cut to 8 letters and a closing zero, so the open command has 8 + 8 + 1 =
    // 17 bytes.
    EXPECT_EQ(t.FileSend(0, file, "ABCDEFGHIJKL", 1000), S_OK);
    auto open = Commands(0x31);
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(open[0].size(), 17u);
    EXPECT_EQ(std::string(open[0].begin() + 8, open[0].begin() + 16), "ABCDEFGH");
    EXPECT_EQ(open[0][16], 0);
    EXPECT_EQ(open[0][2], 3);  // the motion module's slot
    auto data = Commands(0x32);
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0].size(), 8u + 96);
    EXPECT_EQ(data[1].size(), 8u + 96);
    EXPECT_EQ(data[2].size(), 8u + 8);
    EXPECT_EQ(data[3].size(), 8u);
    // The third block starts at file offset 192, and 192 * 7 = 1344 leaves 64 in a byte.
    EXPECT_EQ(data[2][8], static_cast<BYTE>(192 * 7));
    EXPECT_EQ(Commands(0x35).size(), 1u);
    EXPECT_EQ(drive.commands.back()[7], 0x35);
    EXPECT_EQ(drive.Get(11, 26), 50);
    // After a success the window stays, with state 0, until it is ended explicitly; only then does
    // the state become -2.
    EXPECT_EQ(t.GetTransferState(), 0);
    EXPECT_TRUE(answer.Shown().empty());
    t.EndTransferProgressDialog();
    EXPECT_EQ(t.GetTransferState(), -2);
}

TEST_F(FileTransferTest, RefusalsEndTheTransferAsFailure) {
    struct Case {
        const char* name;
        bool open, close;
        int dataAfter;
    } cases[] = {{"open", true, false, -1}, {"data", false, false, 1}, {"close", false, true, -1}};
    for (const Case& c : cases) {
        // A new drive and transport for each case, so block counts and refusals do not carry over.
        // The message box log is shared, which is why its size is taken before each transfer.
        FakeDrive d;
        d.refuseOpen = c.open;
        d.refuseClose = c.close;
        d.refuseDataAfter = c.dataAfter;
        SlotTransport tt;
        tt.SetMode(CTransportLayer::MODE_SERIAL, TRUE);
        tt.m_nDeviceId = 1;
        tt._SetModbus(std::unique_ptr<MbModbus>(d.Master()));
        size_t before = answer.Shown().size();
        EXPECT_EQ(tt.FileSend(0, MakeFile(500), "F", 500), E_FAIL) << c.name;
        ASSERT_EQ(answer.Shown().size(), before + 1) << c.name;
        EXPECT_EQ(answer.Shown().back().text, "The transfer generated an unhandled error ");
        EXPECT_EQ(answer.Shown().back().caption, "Transfer Aborted");
        EXPECT_EQ(tt.GetTransferState(), -2) << c.name;
    }
}

TEST_F(FileTransferTest, ExceptionInTheWorkerIsCaughtAndReported) {
    // Over TCP with an Ethernet module, every block first writes the module's
    // priority switch; a drive that refuses that write throws on the worker.
    Connect();
    t.SetMode(CTransportLayer::MODE_TCP, TRUE);
    drive.FitEthernet(1, {1, 2, 3, 4});
    t.m_eComPriority = CTransportLayer::MODE_TCP;
    t.m_nEthernetSlot_ForTest(1);
    drive.Set(15, 37, 0);
    // The shared pointer keeps the drive's own master alive inside the lambda and leaves the
    // lambda copyable.
    t._SetModbus(std::unique_ptr<MbModbus>(new dltest::FakeModbus([inner = std::shared_ptr<dltest::FakeModbus>(drive.Master())](
                                            std::vector<BYTE>& q, WORD n, std::vector<BYTE>& r, WORD rl, WORD* got) {
        // Refused before the drive sees it, so the failed write is not in the drive's log either.
        if (q[1] == 6) return WORD(0x8004);
        return inner->TxRxMessage(q, n, r, rl, got);
    })));
    EXPECT_EQ(t.FileSend(0, MakeFile(300), "F", 300), E_FAIL);
    EXPECT_TRUE(Commands(0x32).empty());
    ASSERT_FALSE(answer.Shown().empty());
    EXPECT_EQ(answer.Shown().back().text, "The transfer generated an unhandled error ");
}

// A module that holds the answer to the transfer's nth data block until the
// transfer has been told to stop (its worker's wake event is set), then
// answers it, or stays silent: the master reports its time-out. onHeld runs
// once, as the block is held; stopSeen tells whether the stop came.
dltest::FakeModbus* HoldBlock(FakeDrive& drive, SlotTransport& t, int nth, bool silent, std::atomic<bool>& stopSeen,
                              std::function<void()> onHeld = {}) {
    // Shared, so the count outlives this function and copies of the lambda use the same one. The
    // drive, the transport and stopSeen are held by reference and must live as long as exchanges
    // run.
    auto blocks = std::make_shared<int>(0);
    return new dltest::FakeModbus([inner = std::shared_ptr<dltest::FakeModbus>(drive.Master()), &t, nth, silent, blocks,
                                   &stopSeen, onHeld](std::vector<BYTE>& q, WORD n, std::vector<BYTE>& r, WORD rl, WORD* got) {
        // The counter is reached only for data blocks and equals nth once, so a single block is
        // held and the others pass straight through.
        if (q[1] == 0x40 && q[4] == 0x01 && q[7] == 0x32 && ++*blocks == nth) {
            if (onHeld) onHeld();
            // The bound lets a test whose stop never comes end in a failure instead of hanging;
            // stopSeen is then false.
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!(stopSeen = t.GetEvent().IsSet()) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Returns without passing the block on, so the drive never logs it.
            if (silent) return WORD(MB_RESULT_TIMEOUT);
        }
        return inner->TxRxMessage(q, n, r, rl, got);
    });
}

TEST_F(FileTransferTest, StalledTransferIsGivenUp) {
    // The first data block is never answered: the count stops moving and the
    // transfer is stopped after the stall bound; no block follows.
    Connect();
    std::atomic<bool> stopped{false};
    t._SetModbus(std::unique_ptr<MbModbus>(HoldBlock(drive, t, 1, true, stopped)));
    // Keeps the wait before the transfer is given up short.
    t.m_nTransferStallMs = 300;
    EXPECT_EQ(t.FileSend(0, MakeFile(1000), "F", 1000), E_FAIL);
    EXPECT_TRUE(stopped);
    // The held block did not reach the drive, so its log has no data command, yet the close
    // command is still sent once.
    EXPECT_TRUE(Commands(0x32).empty());
    EXPECT_EQ(Commands(0x35).size(), 1u);
    EXPECT_EQ(t.GetTransferState(), -2);
}

TEST_F(FileTransferTest, AbortDuringTransfer) {
    // The user presses Abort while the third block is out; the module
    // answers it once the transfer has been told to stop.
    Connect();
    std::atomic<bool> stopped{false};
    t._SetModbus(std::unique_ptr<MbModbus>(HoldBlock(drive, t, 3, false, stopped, [this] {
        // The block is held on the transfer's worker thread, while widgets may be used only on the
        // GUI thread. The click is therefore queued there, and the worker goes on to wait for the
        // stop.
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                // The window may already be gone when the queued call runs.
                if (auto* dlg = t.GetProgressDialog())
                    qobject_cast<QPushButton*>(plat::FindControl(dlg->Window(), 30002))->click();
            },
            Qt::QueuedConnection);
    })));
    answer.SetAnswer(IDYES);
    EXPECT_EQ(t.FileSend(0, MakeFile(20000), "F", 20000), E_FAIL);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(t.IsTransferAborted(), TRUE);
    // 20000 bytes would need 209 blocks of up to 96 bytes. The third is passed on after the stop
    // and so is logged; no fourth follows.
    EXPECT_EQ(Commands(0x32).size(), 3u);
    EXPECT_EQ(Commands(0x35).size(), 1u);
    ASSERT_GE(answer.Shown().size(), 2u);
    EXPECT_EQ(answer.Shown()[0].text, "Do you want to abort this transfer?");
    EXPECT_EQ(answer.Shown()[1].text, "The transfer was aborted by the user");
}

TEST_F(FileTransferTest, SignalsAndTheirAcknowledgement) {
    Connect();
    t.m_nSignalPollMs = 1;
    // 2 is no known signal and is refused before anything is sent.
    EXPECT_EQ(t.SignalFirmware(2), E_FAIL);
    EXPECT_TRUE(drive.commands.empty());
    EXPECT_EQ(t.SignalFirmware(cKor3Transport::eSignalCCF), S_OK);
    // The signal and one poll: the drive acknowledges at once, so no second poll is needed.
    ASSERT_EQ(drive.commands.size(), 2u);
    const auto& s = drive.commands[0];
    ASSERT_EQ(s.size(), 13u);  // "CCF" + 10
    EXPECT_EQ(s[7], 0x15);
    EXPECT_EQ(s[8], 2);
    EXPECT_EQ(std::string(s.begin() + 9, s.begin() + 12), "CCF");
    EXPECT_EQ(s[12], 0);
    EXPECT_EQ(drive.commands[1].size(), 9u);
    EXPECT_EQ(drive.commands[1][8], 1);
    // No acknowledgement: a failure, after 101 polls.
    drive.ackSignals = false;
    // The log grows with each call, so the two commands from above have to go before counting.
    drive.commands.clear();
    EXPECT_EQ(t.SignalFirmware(cKor3Transport::eSignalDPF), E_FAIL);
    // One signal and 101 polls. The drive logs a command before it stays silent, so unanswered
    // ones count too.
    EXPECT_EQ(drive.commands.size(), 102u);
}

// The estimate line: bytes per second over the time since the transfer began,
// and the rest at that rate.
TEST(TransferEstimate, RateIsBytesPerSecondOfElapsedTime) {
    // In the third row 500 bytes in 500 ms give 1000 B/s, and the remaining 100000 bytes take 100
    // s, or 1m 40s. No elapsed time gives rate 0 and no division. In the last row done times 1000
    // exceeds 32 bits, so wrapped arithmetic would show; 294967295 bytes at 40000000 B/s are 7.37
    // s, cut to 7.
    struct {
        DWORD done, total, elapsedMs;
        const char* text;
    } rows[] = {
        {0, 0, 1000, "Time remaining:  ???"},
        {1000, 11000, 1000, "Time remaining: 0m 10s (1000 B/s)"},
        {500, 100500, 500, "Time remaining: 1m 40s (1000 B/s)"},
        {3000, 3000, 1500, "Time remaining: 0m 0s (2000 B/s)"},
        {0, 100, 0, "Time remaining: 0m 0s (0 B/s)"},
        {4000000000u, 4294967295u, 100000, "Time remaining: 0m 7s (40000000 B/s)"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CTransferProgress2::EstimateText(r.done, r.total, r.elapsedMs), r.text) << r.done << "/" << r.total;
}

TEST_F(FileTransferTest, ScaledBarsAndTheTemplate) {
    Connect();
    // Opens the window without a transfer, so no worker runs and the bars can be moved by hand.
    t.StartTransferProgressDialog(1, 1000000, 0);
    CTransferProgress2* dlg = t.GetProgressDialog();
    ASSERT_NE(dlg, nullptr);
    QDialog* w = dlg->Window();
    EXPECT_EQ(w->windowTitle(), "File Transfer progress");
    EXPECT_EQ(dlg->OverallBar().Scale(), 100u);
    auto* overall = qobject_cast<QProgressBar*>(plat::FindControl(w, 30003));
    ASSERT_NE(overall, nullptr);
    // The bar counts in units of its scale: 1000000 / 100 = 10000.
    EXPECT_EQ(overall->maximum(), 10000);
    EXPECT_EQ(qobject_cast<QLabel*>(plat::FindControl(w, 30004))->text(), "Image Progress");
    t.SetTransferProgressMessage("Sending motion.bin");
    EXPECT_EQ(qobject_cast<QLabel*>(plat::FindControl(w, 30004))->text(), "Sending motion.bin");
    dlg->ImageBar().SetTotal(200);
    EXPECT_EQ(dlg->ImageBar().Scale(), 10u);
    dlg->ImageBar().SetPos(50);
    dlg->ImageBar().SetPos(130);
    // The step between the last two positions, 130 - 50, in unscaled units.
    EXPECT_EQ(dlg->ImageBar().Delta(), 80u);
    // Abort answered No changes nothing.
    answer.SetAnswer(IDNO);
    // click() runs the handler before it returns, so the results can be checked without pumping
    // events.
    qobject_cast<QPushButton*>(plat::FindControl(w, 30002))->click();
    EXPECT_EQ(t.IsTransferAborted(), FALSE);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_EQ(answer.Shown()[0].text, "Do you want to abort this transfer?");
    EXPECT_EQ(answer.Shown()[0].type, UINT(MB_YESNO | MB_ICONWARNING));
    answer.SetAnswer(IDYES);
    qobject_cast<QPushButton*>(plat::FindControl(w, 30002))->click();
    EXPECT_EQ(t.IsTransferAborted(), TRUE);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(FileTransferTest, NoDialogGivesStateMinusTwo) {
    // Without a window the state is -2 and nothing counts as aborted, so both calls are valid
    // before a transfer.
    EXPECT_EQ(t.GetTransferState(), -2);
    EXPECT_EQ(t.IsTransferAborted(), FALSE);
    EXPECT_EQ(t.FileSend(0, "x", "y", 0), E_FAIL);  // no connection
}

}  // namespace
