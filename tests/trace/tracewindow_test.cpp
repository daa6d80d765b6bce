/*
 * Drives the trace window from posting a text to seeing it in the list or the log file. The static
 * Post functions find the window and queue messages for it, so a test must run the event loop
 * through WaitLines, Settle or ProcessUntil before it looks; Msg and MsgWithFilter called on the
 * window's own thread take effect at once. The filter mask comes from the ini file in the private
 * HOME and is held both by the posting side and by the window. The last test covers posting when
 * no window exists.
 */
#include "platform/folders.h"

#include <filesystem>
#include "../platform/qt_app.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/winstyles.h"
#include "temp_home.h"
#include "trace/TraceShared.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace {

// A shown trace window in a private HOME, with the filter mask given.
class TraceWindowTest : public ::testing::Test {
protected:
    // The ini file must be written before the window is created, because the window takes its mask
    // from there.
    void SetUp() override {
        TestApp();
        home.WriteIni("[PreferencesCaldrOperation]\nTqlTraceFilter=" + std::to_string(TRACE_MODBUS | TRACE_FLASH) +
                      "\n");
        dlg = std::make_unique<tqlTraceDlg>();
        ASSERT_TRUE(dlg->DoModeless());
        // The first argument turns the list on, the second the log file; here only the list shows
        // output.
        dlg->StartTrace(1, 0);
        // The window loads its mask from its own queue.
        ASSERT_TRUE(ProcessUntil([&] { return dlg->WindowFilter() == (TRACE_MODBUS | TRACE_FLASH); }));
    }
    void TearDown() override { dlg.reset(); }

    // Lets every posted message arrive.
    void Settle() {
        // For tests that expect nothing more to arrive: there is no condition to wait for, so the
        // loop is run a few times.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Returns once at least n lines are there. A test that needs an exact count settles
    // afterwards, so that a surplus line would show.
    bool WaitLines(size_t n) {
        return ProcessUntil([&] { return dlg->Lines().size() >= n; });
    }

    TempHome home;
    plat::ScopedMessageBoxAnswer boxes;
    // Reset in TearDown, while the private HOME with its ini file still exists.
    std::unique_ptr<tqlTraceDlg> dlg;
};


TEST_F(TraceWindowTest, WindowIsBuiltFromItsTemplate) {
    QDialog* d = dlg->Dialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "tqlTrace");
    EXPECT_EQ(tqlTraceDlg::FindDlg(), dlg->GetSafeHwnd());
    auto* list = qobject_cast<QListWidget*>(plat::FindControl(d, 37800));
    auto* clear = qobject_cast<QPushButton*>(plat::FindControl(d, 37801));
    auto* startStop = qobject_cast<QPushButton*>(plat::FindControl(d, 37802));
    ASSERT_TRUE(list && clear && startStop);
    EXPECT_EQ(clear->text(), "Clear");
    EXPECT_EQ(startStop->text(), "&Stop");
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(list->property("ctrlStyle").toUInt() & LBS_NOINTEGRALHEIGHT);
    // The buttons are tall and narrow, Start/Stop above Clear, both right of the list.
    EXPECT_GT(startStop->height(), 3 * startStop->width());
    EXPECT_LT(startStop->y(), clear->y());
    EXPECT_GT(startStop->x(), list->x() + list->width());
    // Growing the window keeps the buttons at the right edge and grows the list.
    int listWidth = list->width();
    // The layout keeps margins of 10. With a window 400 wide and buttons 20 wide, the buttons
    // start at 370 and the list ends at 360.
    d->resize(d->width() + 100, d->height() + 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(startStop->x(), d->width() - (startStop->width() + 10));
    EXPECT_EQ(clear->x(), startStop->x());
    EXPECT_EQ(list->x() + list->width(), d->width() - (startStop->width() + 10) - 10);
    EXPECT_EQ(list->y() + list->height(), d->height() - 10);
    EXPECT_GT(list->width(), listWidth);
    // A second DoModeless does nothing.
    EXPECT_TRUE(dlg->DoModeless());
    // The same dialog pointer shows that no second window replaced the first.
    EXPECT_EQ(dlg->Dialog(), d);
}

TEST_F(TraceWindowTest, FilteredTextsAreSplitInto128CharacterPieces) {
    // Exact multiples must leave no empty piece behind: 256 gives two pieces, not three, and 300
    // gives 128, 128 and 44.
    struct Case { size_t length; std::vector<size_t> pieces; } cases[] = {
        {128, {128}}, {129, {128, 1}}, {256, {128, 128}}, {300, {128, 128, 44}},
    };
    for (const Case& c : cases) {
        dlg->OnClear();
        std::string text;
        // The running alphabet makes swapped pieces visible in the joined text, since 128 is not a
        // multiple of 26.
        for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "%s", text.c_str());
        ASSERT_TRUE(WaitLines(c.pieces.size()));
        Settle();
        std::vector<std::string> lines = dlg->Lines();
        ASSERT_EQ(lines.size(), c.pieces.size()) << c.length;
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), c.pieces[i]);
            joined += lines[i];
        }
        EXPECT_EQ(joined, text);
    }
}

TEST_F(TraceWindowTest, FilterDecidesWhatIsPostedAndShown) {
    // A posted text with filter 0 is dropped, unlike the direct output with filter 0 further down.
    tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(0), "zero filter");
    tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "category off");
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "flash %d%%", 50);
    // The argument is itself a format. It must come out as written, so the finished text may not
    // be formatted a second time.
    tqlTraceDlg::PostMsg("100%% unfiltered %s", "%d");
    ASSERT_TRUE(WaitLines(2));
    Settle();
    EXPECT_EQ(dlg->Lines(), (std::vector<std::string>{"flash 50%", "100% unfiltered %d"}));
    // Direct output obeys the window's own mask; filter 0 always shows.
    dlg->MsgWithFilter(TRACE_REGISTRY, "direct off");
    dlg->MsgWithFilter(TRACE_MODBUS, "direct on");
    dlg->MsgWithFilter(static_cast<TQLTraceFilter>(0), "direct zero");
    dlg->Msg("plain %s", "msg");
    // Two posted lines and three direct ones; the direct text in a category that is off adds none.
    EXPECT_EQ(dlg->Lines().size(), 5u);
    EXPECT_EQ(dlg->Lines().back(), "plain msg");
    EXPECT_EQ(tqlTraceDlg::GetFilter(), TRACE_MODBUS | TRACE_FLASH);
}

TEST_F(TraceWindowTest, LongUnsplitTextsAreDroppedAndLongFormatsCut) {
    std::string t500(500, 'x'), t501(501, 'y');
    // The text that is too long is posted first, so once the second one has arrived the first has
    // been passed over and is not just late.
    tqlTraceDlg::PostMsg("%s", t501.c_str());
    tqlTraceDlg::PostMsg("%s", t500.c_str());
    ASSERT_TRUE(WaitLines(1));
    Settle();
    ASSERT_EQ(dlg->Lines().size(), 1u);
    EXPECT_EQ(dlg->Lines()[0], t500);
    dlg->OnClear();
    EXPECT_TRUE(dlg->Lines().empty());
    // Filtered texts are cut at 2559 characters, then split.
    std::string huge(3000, 'z');
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "%s", huge.c_str());
    // 2559 characters make 19 pieces of 128 and a last one of 127, 20 in all.
    ASSERT_TRUE(WaitLines(20));
    Settle();
    size_t total = 0;
    for (const std::string& l : dlg->Lines()) total += l.size();
    EXPECT_EQ(total, 2559u);
}

TEST_F(TraceWindowTest, SuspensionNestsAndNeverGoesNegative) {
    // Posts one text, lets it arrive and tells whether the list grew.
    auto shownAfterPost = [&](const char* text) {
        size_t before = dlg->Lines().size();
        tqlTraceDlg::PostMsg("%s", text);
        Settle();
        return dlg->Lines().size() > before;
    };
    // FALSE adds one suspension and TRUE takes one away: two on and one off leave 1, so output
    // stays suspended.
    tqlTraceDlg::PostTqlTraceOn(FALSE);
    tqlTraceDlg::PostTqlTraceOn(FALSE);
    tqlTraceDlg::PostTqlTraceOn(TRUE);
    Settle();
    EXPECT_EQ(dlg->SuspendCount(), 1);
    EXPECT_FALSE(shownAfterPost("suspended"));
    // Only the first of these has something to take away; the others must leave the count at 0.
    // Otherwise the single FALSE further down would not suspend again.
    tqlTraceDlg::PostTqlTraceOn(TRUE);
    tqlTraceDlg::PostTqlTraceOn(TRUE);
    tqlTraceDlg::PostTqlTraceOn(TRUE);
    Settle();
    EXPECT_EQ(dlg->SuspendCount(), 0);
    EXPECT_TRUE(shownAfterPost("resumed"));
    tqlTraceDlg::PostTqlTraceOn(FALSE);
    Settle();
    EXPECT_EQ(dlg->SuspendCount(), 1);
    // Suspension goes before the filter: even filter 0, which otherwise shows in direct output,
    // adds no line.
    dlg->MsgWithFilter(static_cast<TQLTraceFilter>(0), "direct while suspended");
    EXPECT_EQ(dlg->Lines().back(), "resumed");
}

TEST_F(TraceWindowTest, StartStopAndLogFile) {
    auto* startStop = qobject_cast<QPushButton*>(plat::FindControl(dlg->Dialog(), 37802));
    ASSERT_TRUE(startStop);
    // In the user's own log folder, readable by the user alone.
    EXPECT_EQ(dlg->LogPath(), plat::PrivateLogFolder() + "Zentartemp.txt");
    EXPECT_TRUE(std::filesystem::exists(dlg->LogPath()));
    EXPECT_EQ(std::filesystem::status(dlg->LogPath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadFile(dlg->LogPath()), "");
    startStop->click();  // display off
    EXPECT_EQ(dlg->IsDisplaying(), 0);
    EXPECT_EQ(startStop->text(), "&Start");
    // List off and file on, so the texts below must reach the file and leave the list empty.
    dlg->StartTrace(0, 1);
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "to the file");
    tqlTraceDlg::PostMsg("and %s", "again");
    // The first line takes 13 bytes with its line end and both take 24, so 22 is reached only with
    // the second text.
    ASSERT_TRUE(ProcessUntil([&] { return ReadFile(dlg->LogPath()).size() >= 22; }));
    EXPECT_EQ(ReadFile(dlg->LogPath()), "to the file\r\nand again\r\n");
    EXPECT_TRUE(dlg->Lines().empty());
    startStop->click();
    EXPECT_EQ(dlg->IsDisplaying(), 1);
    EXPECT_EQ(startStop->text(), "&Stop");
    // The log file is emptied when a window is created again.
    dlg.reset();
    dlg = std::make_unique<tqlTraceDlg>();
    ASSERT_TRUE(dlg->DoModeless());
    EXPECT_EQ(ReadFile(dlg->LogPath()), "");
}

TEST_F(TraceWindowTest, HiddenWindowGetsNoTextsButStillFilterAndSuspension) {
    dlg->Dialog()->hide();
    EXPECT_FALSE(IsWindowVisible(dlg->GetSafeHwnd()));
    tqlTraceDlg::PostMsg("hidden");
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "hidden too");
    tqlTraceDlg::PostTqlTraceOn(FALSE);
    // The file is changed before the message is posted, since the window reads its mask from the
    // file when told of a change.
    WritePrivateProfileString("PreferencesCaldrOperation", "TqlTraceFilter", "1", home.Ini().c_str());
    tqlTraceDlg::PostTqlTraceFilterChange();
    Settle();
    // Shown again before the check, so that texts merely held back while hidden would now appear.
    dlg->Dialog()->show();
    Settle();
    EXPECT_TRUE(dlg->Lines().empty());
    EXPECT_EQ(dlg->SuspendCount(), 1);
    EXPECT_EQ(dlg->WindowFilter(), 1);
    EXPECT_EQ(tqlTraceDlg::GetFilter(), 1);
}

TEST_F(TraceWindowTest, SetAndClearFilterRestoreTheStoredMaskAndTellTheWindow) {
    std::string ini;
    GetINIFileName(ini);
    EXPECT_EQ(ini, home.Ini());
    // The stored mask is the reference: SetFilter adds a bit to it, and after ClearFilter both the
    // window and the file must be back at this value.
    int before = static_cast<int>(GetPrivateProfileInt("PreferencesCaldrOperation", "TqlTraceFilter", 0, ini.c_str()));
    tqlTraceDlg::SetFilter(TRACE_DOWNLOAD_UPLOAD);
    EXPECT_TRUE(ProcessUntil([&] { return dlg->WindowFilter() == (before | TRACE_DOWNLOAD_UPLOAD); }));
    tqlTraceDlg::ClearFilter(TRACE_DOWNLOAD_UPLOAD);
    EXPECT_TRUE(ProcessUntil([&] { return dlg->WindowFilter() == before; }));
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("PreferencesCaldrOperation", "TqlTraceFilter", 0, ini.c_str())),
              before);
}

TEST_F(TraceWindowTest, ManyThreadsLoseNothingAndNeverInterleavePieces) {
    constexpr int kThreads = 8, kTexts = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kTexts; ++i) {
                // 200 characters: two pieces that must stay together and in order.
                std::string text = "[T" + std::to_string(t) + ":" + std::to_string(i) + "]";
                // The tag stands at both ends and the filler brings the text to 200. For [T3:42],
                // 7 characters long, that is 186 filler characters between the tags; the first
                // piece then begins with the tag and the second ends with it.
                text += std::string(200 - 2 * text.size(), static_cast<char>('a' + t));
                text += "[T" + std::to_string(t) + ":" + std::to_string(i) + "]";
                text.resize(200, '.');
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "%s", text.c_str());
            }
        });
    }
    // The window's thread runs no events until all posters have ended, so a post that waited for
    // the window would hang here.
    for (auto& th : threads) th.join();
    ASSERT_TRUE(ProcessUntil([&] { return dlg->Lines().size() >= kThreads * kTexts * 2; }));
    std::vector<std::string> lines = dlg->Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kTexts * 2));
    std::map<int, int> nextOfThread;
    // Lines are taken in pairs: 128 characters and the remaining 72 of the same text.
    for (size_t i = 0; i < lines.size(); i += 2) {
        ASSERT_EQ(lines[i].size(), 128u);
        ASSERT_EQ(lines[i + 1].size(), 72u);
        // The thread number is the single digit after [T, which holds while there are at most ten
        // threads.
        int t = lines[i][2] - '0';
        std::string tag = lines[i].substr(0, lines[i].find(']') + 1);
        EXPECT_TRUE(lines[i + 1].ends_with(tag)) << "piece " << i + 1 << " belongs to another text";
        // Texts of different threads may mix, but those of one thread must arrive in the order it
        // posted them.
        EXPECT_EQ(tag, "[T" + std::to_string(t) + ":" + std::to_string(nextOfThread[t]) + "]");
        ++nextOfThread[t];
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(nextOfThread[t], kTexts);
}

TEST_F(TraceWindowTest, DirectOutputFromOtherThreadsReachesListAndFile) {
    dlg->StartTrace(1, 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) dlg->Msg("thread %d line %d", t, i);
        });
    // The window's thread is blocked in join while the others write, so direct output must not
    // wait for it.
    for (auto& th : threads) th.join();
    ASSERT_TRUE(WaitLines(200));
    std::string log = ReadFile(dlg->LogPath());
    size_t lines = 0;
    // Counts line ends, stepping over both characters of each; 4 threads with 50 lines give 200.
    for (size_t p = log.find("\r\n"); p != std::string::npos; p = log.find("\r\n", p + 2)) ++lines;
    EXPECT_EQ(lines, 200u);
    EXPECT_NE(log.find("thread 3 line 49\r\n"), std::string::npos);
}

TEST_F(TraceWindowTest, TextsStillQueuedWhenTheWindowGoesAreFreed) {
    // No events run between these posts and the reset, so the texts are still waiting when the
    // window is destroyed.
    for (int i = 0; i < 20; ++i) tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "queued %d", i);
    dlg.reset();  // LeakSanitizer checks that the queued texts were freed
    EXPECT_EQ(tqlTraceDlg::FindDlg(), nullptr);
    // With the window gone, a post must find no receiver and simply return.
    tqlTraceDlg::PostMsg("nobody listens");
    Settle();
}

TEST(TraceWithoutWindow, PostingDoesNothingAndFilterIsReadOnce) {
    TempHome home;
    // Cases of this program that ran before in the same process made the GUI
    // application and read the filter: the filter is forgotten, as at start.
    tracelib::SetCachedMask(-1);
    if (!QCoreApplication::instance()) {
        tqlTraceDlg noGui;  // no GUI application in this process: no window
        EXPECT_FALSE(noGui.DoModeless());
        EXPECT_EQ(noGui.IsCreated(), 0);
        noGui.Msg("dropped");
    }
    // The key is written in lower case on purpose: the value 16 read below shows that case does
    // not matter in the lookup.
    home.WriteIni("[PreferencesCaldrOperation]\ntqltracefilter=16\n");
    EXPECT_EQ(tqlTraceDlg::FindDlg(), nullptr);
    // -1 means the filter has not been read yet. The first filtered post reads it, even though
    // there is no window to receive the text.
    EXPECT_EQ(tqlTraceDlg::GetFilter(), -1);
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "no window");
    EXPECT_EQ(tqlTraceDlg::GetFilter(), 16);
    tqlTraceDlg::PostMsg("no window %s", "either");
    // Nothing was queued, so there is no message to handle.
    EXPECT_EQ(plat::PumpMessages(), 0);
    EXPECT_NE(tqlTraceDlg::MsgText(), tqlTraceDlg::MsgFilter());
    EXPECT_EQ(tqlTraceDlg::MsgOn(), RegisterWindowMessage("tqlTraceON"));
}

}  // namespace
