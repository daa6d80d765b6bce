// The data-capture graph page base over a small registry that answers the
// device transfers itself: the trigger location's coding, the upload of the
// capture buffer and its byte order, the graph log file's layout and its safe
// writing, Run that never arms after a failed settings download, a failed or
// short upload that keeps the log as it was, the timer's capture cycle with
// its deadline, and the capture state handed to the GUI thread.
#include "../UAppFixture.h"
#include "corelib/IDataSubscriber.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "projmodel/diag/GraphWindow.h"
#include "projmodel/diag/vmGraphBase.h"
#include "viewkit/editors/SvcChart.h"
#include "tests/projmodel/diag/GraphLog.h"
#include "tests/projmodel/diag/GraphRegistry.h"
#include "projmodel/diag/UApp3GraphBase.h"

#include <QCoreApplication>
#include <QAbstractAxis>
#include <QChart>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLineSeries>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QElapsedTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace uapptest;
using namespace graphtest;


// A family page as small as the base needs: whole words, tenths.
class TestGraphPage : public vmGraphBase {
public:
    using vmGraphBase::vmGraphBase;
    double _GetServoUpdatePeriod() override { return 0.00025; }
    void _SetTriggerSource(WORD source) override { triggerSource = source; }
    WORD _GetTriggerSource() override { return triggerSource; }
    void _UpdateTriggerThreshold() override {}
    BOOL _ScaleValue(WORD, WORD, long value, double& scaled) override {
        scaled = value / 10.0;
        return 1;
    }
    BOOL _ExtractRawValue(WORD, const DWORD& word, long& value) override {
        value = static_cast<int32_t>(word);
        return 1;
    }
    BOOL _ComposeRawValue(WORD, const long& value, long& word) override {
        word = value;
        return 1;
    }
    void _LogFileWriteBitHeader(WORD source) override {
        if (source == 7) LogAppend(",Bit 0,Bit 1");
    }
    void _LogFileWriteBitValues(WORD source, long value) override {
        if (source == 7) LogAppend(",0,1");
        (void)value;
    }
    BOOL _GetChannelName(WORD channel, std::string& name) override {
        name = channelNames[channel];
        return 1;
    }
    std::string channelNames[4] = {"Var1", "Var2", "Var3", "Var4"};
    void _GetChannelUnits(WORD channel, std::string& units, int& kind) override {
        units = unitsText[channel];
        kind = unitsKind[channel];
    }
    std::string unitsText[4] = {"rpm", "rpm", "rpm", "rpm"};
    int unitsKind[4] = {kRpm, kRpm, kRpm, kRpm};
    void Decimals(int d) {
        for (auto& n : m_nChannelDecimals) n = d;
    }
    void Source(int ch, WORD s) { m_wChannelSource[ch] = s; }
    void BackdateRun(unsigned ms) { m_runTicks -= ms; }
    void SetTrigger(WORD channel, int offset) {
        m_wTriggerChannel = channel;
        m_nTriggerOffset = offset;
    }
    WORD triggerSource = 0;
};

class GraphNode : public UApp3GraphBase {
public:
    GraphNode(CUApp* u, CSoftView* v, HINSTANCE r) : UApp3GraphBase(u, v, r) {
        page = new TestGraphPage(4200, this, v, r);
        SetViewManager(page);
    }
    TestGraphPage* page;
};

class GraphBase : public ::testing::Test {
protected:
    void SetUp() override {
        GraphHomeDir();
        ASSERT_EQ(uapp.Initialize(&reg, &pv.tree, &pv.view, pv.module.get()), 1);
        node = new GraphNode(&uapp, &pv.view, pv.module.get());
        page = node->page;
        reg.Set(vmGraphBase::SamplePeriod, TqlVariant(4L));
        reg.Set(vmGraphBase::TriggerLocation, TqlVariant(0L));
        reg.Set(vmGraphBase::TriggerState2, TqlVariant(0L));
        page->Decimals(1);
        log = page->GetLogFileName();
        ::unlink(log.c_str());
    }
    void TearDown() override {
        delete node;
        uapp.ShutDown();
        ::unlink(log.c_str());
    }
    // Plot of a capture whose third channel has a long name and whose last
    // two are in per cent of the continuous current: its window shown, or
    // null when none is.
    GraphWindow* PlottedWithALongName() {
        page->channelNames[2] = "Position Following Error";
        page->unitsText[2] = page->unitsText[3] = "%cont";
        page->unitsKind[2] = page->unitsKind[3] = vmGraphBase::kPercentCont;
        page->OnButtonPlot();
        if (!page->HasGraphWindow()) return nullptr;
        QCoreApplication::processEvents();
        return page->GetGraphWindow();
    }
    long Written(RegistryIdType item) {
        long n = 0;
        for (auto& w : reg.writes) n += w.first == item;
        return n;
    }

    ProjectView pv;
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    GraphRegistry reg;
    TestContainer uapp;
    GraphNode* node = nullptr;
    TestGraphPage* page = nullptr;
    std::string log;
};

TEST_F(GraphBase, TriggerLocationDecodesToChannelAndClampedOffset) {
    struct Case {
        long location;
        WORD channel;
        int offset;
    } cases[] = {{0, 0, 1}, {8190, 1, 511}, {796, 2, 100}, {800, 0, 100}, {-8, 0, 1}, {0x7FF8, 0, 511}};
    for (const Case& c : cases) {
        reg.Set(vmGraphBase::TriggerLocation, TqlVariant(c.location));
        page->_DecodeGraphTriggerLocation();
        EXPECT_EQ(page->GetTriggerChannel(), c.channel) << c.location;
        EXPECT_EQ(page->GetTriggerOffset(), c.offset) << c.location;
        EXPECT_EQ(static_cast<long>(reg.items[{vmGraphBase::cvxTriggerLocation, ATTR_cvxValue}]), 512 - c.offset);
    }
    page->SetTrigger(2, 100);
    page->_EncodeGraphTriggerLocation();
    EXPECT_EQ(static_cast<long>(reg.items[{vmGraphBase::TriggerLocation, ATTR_cvxValue}]), 796);
}

TEST_F(GraphBase, PlotUploadsEveryPageAndWritesTheLogInItsLayout) {
    reg.Set(vmGraphBase::TriggerLocation, TqlVariant(796L));  // channel 2, offset 100
    page->_DecodeGraphTriggerLocation();
    page->Source(1, 7);
    page->_DisplaySampleRate();
    page->OnButtonPlot();
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kPlotted);
    EXPECT_EQ(reg.suspended, 0);
    EXPECT_EQ(Written(vmGraphBase::CapturePage), 65);  // 64 pages, then back to 0
    EXPECT_EQ(reg.writes.back(), std::make_pair(RegistryIdType(vmGraphBase::CapturePage), 0L));
    for (int i = 0; i < vmGraphBase::kWords; ++i)
        ASSERT_DOUBLE_EQ(page->ScaledBuffer()[static_cast<size_t>(i)], Wave(i % 4, i / 4) / 10.0) << i;

    const std::vector<std::string> lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 10u + 512u);
    EXPECT_EQ(lines[0], "Drive Type =  Kor-3");
    EXPECT_EQ(lines[1], "Motor Name =  Test motor");
    EXPECT_EQ(lines[4], "Total of 512 samples over 0.5120 sec; Sampling done at the multiple (4) times the servo "
                        "update rate (0.0003 sec)");
    EXPECT_EQ(lines[5], "Trigger Location = 796 (0x31c) [Channel: 3; Offset: 100]");
    EXPECT_EQ(lines[6], "Sample,Time,Ch1,Ch2,Ch3,Ch4");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], ",Seconds,Var1,Var2,Var3,Var4,Ch1-0x,Ch2-0x,Ch3-0x,Ch4-0x,Bit 0,Bit 1");
    EXPECT_EQ(lines[9], ",(sec),(rpm),(rpm),(rpm),(rpm)");
    EXPECT_EQ(lines[10].rfind("0,", 0), 0u);
    EXPECT_EQ(lines[11].rfind("4,", 0), 0u);
    // The trigger sample (512 - offset) is at time 0, whatever channel triggers.
    EXPECT_EQ(lines[10 + 412], "1648,0.00000,141.2,-241.2,341.2,-441.2,0x00000584,0xFFFFF694,0x00000D54,0xFFFFEEC4,0,1")
        << lines[10 + 412];
    EXPECT_EQ(lines[10 + 413].rfind("1652,0.00100,", 0), 0u);
}

// Names with commas, quotes or line breaks stay one CSV field each (RFC
// 4180), so every row keeps as many fields as its heading.
TEST_F(GraphBase, TheLogQuotesNamesThatWouldSplitAField) {
    reg.motorName = "Motor, \"big\" one";
    page->channelNames[0] = "Speed, axis 1";
    page->channelNames[2] = "Say \"hi\"";
    page->unitsText[1] = "m,s";
    page->OnButtonPlot();
    const std::vector<std::string> lines = Lines(ReadFile(log));
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[1], "\"Motor Name =  Motor, \"\"big\"\" one\"");
    EXPECT_EQ(lines[8], ",Seconds,\"Speed, axis 1\",Var2,\"Say \"\"hi\"\"\",Var4,Ch1-0x,Ch2-0x,Ch3-0x,Ch4-0x");
    EXPECT_EQ(lines[9], ",(sec),(rpm),\"(m,s)\",(rpm),(rpm)");
}

// Two open documents write two log files; a document's second graph page
// shares its file, and a closed document's name is taken again.
TEST_F(GraphBase, EachDocumentWritesALogFileOfItsOwn) {
    auto other = std::make_unique<TestContainer>();
    auto otherNode = std::make_unique<GraphNode>(other.get(), &pv.view, pv.module.get());
    const std::string otherLog = otherNode->page->GetLogFileName();
    EXPECT_EQ(log.substr(log.rfind('/') + 1), "CaldxGraphData.csv");
    EXPECT_EQ(otherLog.substr(otherLog.rfind('/') + 1), "CaldxGraphData-2.csv");
    EXPECT_EQ(otherLog.substr(0, otherLog.rfind('/')), log.substr(0, log.rfind('/')));
    {
        TestGraphPage second(4200, node, &pv.view, pv.module.get());
        EXPECT_EQ(second.GetLogFileName(), log);
    }
    otherNode.reset();
    other.reset();
    TestContainer third;
    GraphNode thirdNode(&third, &pv.view, pv.module.get());
    EXPECT_EQ(thirdNode.page->GetLogFileName(), otherLog);
}

TEST_F(GraphBase, FailedOrShortUploadKeepsTheLogAndResumesPolling) {
    for (int round = 0; round < 2; ++round) {
        { std::ofstream(log, std::ios::binary) << "last capture"; }
        reg.failPage = round == 0 ? 5 : -1;
        reg.shortPage = round == 1 ? 3 : -1;
        const size_t shown = boxes.Shown().size();
        page->OnButtonPlot();
        EXPECT_EQ(reg.suspended, 0);
        EXPECT_EQ(ReadFile(log), "last capture");
        EXPECT_NE(page->GetCycleState(), vmGraphBase::kPlotted);
        ASSERT_EQ(boxes.Shown().size(), shown + 1);
        const std::string text = boxes.Shown().back().text;
        EXPECT_NE(text.find(round == 0 ? "Failed to read from drive" : "received : 127"), std::string::npos) << text;
    }
}

// The progress window's Cancel, pressed while the pages come up, ends the
// upload after the page under way: no more pages are asked for, polling is
// given back, and the plot and the log stay as the last capture left them.
TEST_F(GraphBase, CancelInTheProgressWindowEndsTheUpload) {
    { std::ofstream(log, std::ios::binary) << "last capture"; }
    page->OnButtonPlot();
    ASSERT_NE(ReadFile(log), "last capture");
    const std::array<double, vmGraphBase::kWords> plotted = page->ScaledBuffer();
    const std::string logged = ReadFile(log);
    StatusWnd status("Prepare to upload graph data", nullptr, vmGraphBase::kPages);
    reg.reads.clear();
    reg.wordAt = [&status](int word) {
        if (word == 32 * 3) status.Cancel();  // during the fourth page
        return static_cast<uint32_t>(7);
    };
    EXPECT_FALSE(page->_LoadBuffer(&status));
    EXPECT_EQ(std::count(reg.reads.begin(), reg.reads.end(), vmGraphBase::CaptureData), 4);
    EXPECT_EQ(reg.suspended, 0);
    status.DestroyWindow();
    EXPECT_EQ(page->ScaledBuffer(), plotted);
    EXPECT_EQ(ReadFile(log), logged);
}

TEST_F(GraphBase, LogIsNeverWrittenThroughALinkPlantedAtItsName) {
    const std::string victim = GraphHomeDir() + "/victim.txt";
    { std::ofstream(victim) << "keep me"; }
    ASSERT_EQ(::symlink(victim.c_str(), log.c_str()), 0);
    page->OnButtonPlot();
    EXPECT_EQ(ReadFile(victim), "keep me");
    struct stat st {};
    ASSERT_EQ(::lstat(log.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Only the user's own folder holds it.
    ASSERT_EQ(::stat(log.substr(0, log.rfind('/')).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    ::unlink(victim.c_str());
}

TEST_F(GraphBase, RunArmsOnlyAfterTheSettingsReachedTheDevice) {
    reg.downloadOk = false;
    page->OnButtonRun();
    EXPECT_EQ(Written(vmGraphBase::TriggerState), 0);
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kIdle);
    ASSERT_FALSE(boxes.Shown().empty());
    reg.downloadOk = true;
    page->OnButtonRun();
    EXPECT_EQ(reg.writes.back(), std::make_pair(RegistryIdType(vmGraphBase::TriggerState), 0L));
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kArmed);
    page->SetAutoCycle(1);
    page->OnButtonStop();
    EXPECT_EQ(reg.writes.back(), std::make_pair(RegistryIdType(vmGraphBase::TriggerState), 2L));
    EXPECT_FALSE(page->GetAutoCycle());
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kArmed);
}

TEST_F(GraphBase, TimerCyclesCaptureAndGivesUpAtTheDeadline) {
    uapp.SimulateOnline(1);
    page->_SetOurTimer();
    const UINT id = page->GetTimerId();
    ASSERT_NE(id, 0u);
    page->SetAutoCycle(1);
    page->OnButtonRun();
    reg.Set(vmGraphBase::TriggerState2, TqlVariant(3L));
    page->_OnTimer2(id);
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kArmed);  // too soon after Run
    page->BackdateRun(600);
    page->_OnTimer2(id);
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kTriggered);
    page->_OnTimer2(id);  // plots
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kPlotted);
    EXPECT_EQ(page->GetAutoPlotCount(), 1);
    page->_OnTimer2(id);  // re-arms
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kArmed);

    // A capture the device never finishes ends at its deadline, with a message.
    reg.Set(vmGraphBase::TriggerState2, TqlVariant(1L));
    page->SetCaptureDeadlineMs(2000);
    page->BackdateRun(2100);
    const size_t shown = boxes.Shown().size();
    page->_OnTimer2(id);
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kIdle);
    EXPECT_FALSE(page->GetAutoCycle());
    EXPECT_EQ(boxes.Shown().size(), shown + 1);

    // Offline, the timer goes and the cycle stops.
    uapp.SimulateOnline(0);
    page->SetAutoCycle(1);
    page->_OnTimer2(id);
    EXPECT_EQ(page->GetTimerId(), 0u);
    EXPECT_FALSE(page->GetAutoCycle());
}

// Where a point of a curve lands in the chart's viewport; a curve of the
// right axis is placed by the left axis's range.
QPoint ToViewport(const SvcChart& chart, int subset, QPointF at) {
    if (subset >= 1) {
        const auto [lo, hi] = chart.YRange();
        const auto [rlo, rhi] = chart.RightYRange();
        at.setY(lo + (at.y() - rlo) / (rhi - rlo) * (hi - lo));
    }
    return chart.ToWidget(at.x(), at.y());
}

TEST_F(GraphBase, PlotDrawsThePlottedChannelsAgainstTheirAxes) {
    page->unitsText[1] = "none";
    page->unitsKind[1] = vmGraphBase::kNotPlotted;
    page->unitsText[2] = page->unitsText[3] = "%cont";
    page->unitsKind[2] = page->unitsKind[3] = vmGraphBase::kPercentCont;
    reg.Set(vmGraphBase::TriggerLocation, TqlVariant(800L));  // channel 0, offset 100
    page->_DecodeGraphTriggerLocation();
    page->OnButtonPlot();
    ASSERT_TRUE(page->HasGraphWindow());
    SvcChart* chart = page->GetGraphWindow()->GetHwndGraph();
    ASSERT_EQ(chart->Subsets(), 3);
    EXPECT_EQ(chart->SubsetLabel(0), "Var1");
    EXPECT_EQ(chart->SubsetLabel(1), "Var3");
    EXPECT_EQ(chart->SubsetLabel(2), "Var4");
    EXPECT_EQ(chart->YTitle(), "rpm");
    EXPECT_EQ(chart->RightYTitle(), "%cont");
    EXPECT_EQ(chart->XTitle(), "Seconds");
    ASSERT_EQ(chart->Data(1).size(), 512u);
    const float t = 4 * 0.00025f;
    EXPECT_DOUBLE_EQ(chart->Data(1)[412].x(), static_cast<double>(412.0f * t));
    EXPECT_DOUBLE_EQ(chart->Data(1)[412].y(), static_cast<double>(static_cast<float>(Wave(2, 412) / 10.0)));
    // The trigger: a line across the plot at its sample, named in the legend.
    double mark = 0;
    std::string name;
    ASSERT_TRUE(chart->MarkerLine(mark, name));
    EXPECT_EQ(name, "Trigger Offset");
    EXPECT_DOUBLE_EQ(mark, static_cast<double>(412.0f * t));
    QLineSeries* line = nullptr;
    for (QAbstractSeries* s : chart->chart()->series())
        if (s->name() == "Trigger Offset" && s->isVisible()) line = qobject_cast<QLineSeries*>(s);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->count(), 2);
    EXPECT_DOUBLE_EQ(line->at(0).x(), mark);
    EXPECT_DOUBLE_EQ(line->at(1).x(), mark);
    EXPECT_DOUBLE_EQ(line->at(0).y(), chart->YRange().first);
    EXPECT_DOUBLE_EQ(line->at(1).y(), chart->YRange().second);
    page->GetGraphWindow()->resize(800, 500);
    QCoreApplication::processEvents();
    // A click on a curve names it and its sample there: the right axis's
    // curve 3 (Var4) and the left axis's curve 1 (Var1).
    for (int subset : {2, 0}) {
        const QPointF at = chart->Data(subset)[300];
        const size_t shown = boxes.Shown().size();
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, ToViewport(*chart, subset, at));
        ASSERT_EQ(boxes.Shown().size(), shown + 1) << subset;
        char expected[160];
        std::snprintf(expected, sizeof expected, "Graph: %d,  x: %f seconds, y: %f", subset + 1, at.x(), at.y());
        EXPECT_EQ(boxes.Shown().back().text, expected);
    }
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(page->GetGraphWindow()->grab().save(QString("%1/graph_window.png").arg(dir)));
    }
}

// The first plot of a window that was never placed shows every text of its
// chart whole: the scale numbers, the axes' titles and the curves' names.
TEST_F(GraphBase, TheGraphWindowFirstOpensWithItsLabelsWhole) {
    const std::string ini = GetINIFileName();
    WritePrivateProfileString("GraphWindow", nullptr, nullptr, ini.c_str());
    page->channelNames[0] = "Velocity Feedback";
    page->channelNames[1] = "Velocity Command";
    page->channelNames[3] = "Current Demand";
    GraphWindow* window = PlottedWithALongName();
    ASSERT_NE(window, nullptr);
    SvcChart* chart = window->GetHwndGraph();
    EXPECT_FALSE(chart->LabelsCut()) << window->width() << "x" << window->height();
    // What the chart shows: the names and titles in full, nothing cut short.
    std::set<std::string> shown;
    for (QGraphicsItem* item : chart->scene()->items()) {
        if (!item->isVisible()) continue;
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item)) shown.insert(t->toPlainText().toStdString());
        else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item)) shown.insert(simple->text().toStdString());
    }
    for (const char* whole : {"Velocity Feedback", "Velocity Command", "Position Following Error", "Current Demand",
                              "rpm", "%cont", "Seconds"})
        EXPECT_TRUE(shown.count(whole)) << whole;
    for (const std::string& text : shown) EXPECT_EQ(text.find("..."), std::string::npos) << text;
    for (QAbstractAxis* axis : chart->chart()->axes()) EXPECT_FALSE(axis->labelsTruncated());
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grab().save(QString("%1/graph_window_first.png").arg(dir)));
    }
    window->close();
    QCoreApplication::processEvents();
    WritePrivateProfileString("GraphWindow", nullptr, nullptr, ini.c_str());
}

// A window placed low on the screen that grows for its labels is moved up:
// the time axis under the plot stays in sight.
TEST_F(GraphBase, TheGraphWindowGrownForItsLabelsStaysOnTheScreen) {
    const std::string ini = GetINIFileName();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect low(room.left() + 40, room.bottom() - 310, 250, 300);
    WritePrivateProfileLong("GraphWindow", "left", low.left(), ini.c_str());
    WritePrivateProfileLong("GraphWindow", "top", low.top(), ini.c_str());
    WritePrivateProfileLong("GraphWindow", "right", low.left() + low.width(), ini.c_str());
    WritePrivateProfileLong("GraphWindow", "bottom", low.top() + low.height(), ini.c_str());
    GraphWindow* window = PlottedWithALongName();
    ASSERT_NE(window, nullptr);
    EXPECT_GT(window->height(), low.height()) << "the window grew for its labels";
    EXPECT_TRUE(room.contains(window->frameGeometry()))
        << window->frameGeometry().top() << "+" << window->frameGeometry().height() << " on " << room.height();
    window->close();
    QCoreApplication::processEvents();
    WritePrivateProfileString("GraphWindow", nullptr, nullptr, ini.c_str());
}

TEST_F(GraphBase, GraphWindowOpensWhereItWasClosedWithoutCreeping) {
    QRect first;
    for (int round = 0; round < 3; ++round) {
        auto* w = new GraphWindow(nullptr);
        w->show();
        QCoreApplication::processEvents();
        if (round == 0) {
            w->move(120, 90);
            w->resize(640, 420);
            QCoreApplication::processEvents();
            first = QRect(w->pos(), w->size());
        } else {
            EXPECT_EQ(QRect(w->pos(), w->size()), first) << round;
        }
        w->close();
        QCoreApplication::processEvents();
    }
}

// A page that counts the capture-state changes it is told of, and where.
class CountingPage : public TestGraphPage {
public:
    using TestGraphPage::TestGraphPage;
    long _OnAttributeChange(AttributeIdEnum a, DWORD cookie) override {
        threads.push_back(std::this_thread::get_id());
        return TestGraphPage::_OnAttributeChange(a, cookie);
    }
    std::vector<std::thread::id> threads;
};

TEST_F(GraphBase, CaptureStateChangesReachThePageOnTheGuiThread) {
    reg.Add(Addr({vmGraphBase::kGraphObject, vmGraphBase::TriggerState2}));
    auto* counting = new CountingPage(4200, node, &pv.view, pv.module.get());
    counting->_InitializePubSub();
    FakeNode* published = reg.Find(Addr({vmGraphBase::kGraphObject, vmGraphBase::TriggerState2}).data());
    ASSERT_EQ(published->subs.size(), 1u);
    EXPECT_EQ(published->subs[0].cookie, static_cast<ULONG>(vmGraphBase::TriggerState2));
    IDataSubscriber* subscriber = published->subs[0].s;
    std::thread poller([subscriber] { subscriber->OnAttributeChange(ATTR_cvxValue, vmGraphBase::TriggerState2); });
    poller.join();
    EXPECT_TRUE(counting->threads.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(counting->threads.size(), 1u);
    EXPECT_EQ(counting->threads[0], std::this_thread::get_id());
    // A change posted after the page is gone reaches nobody.
    subscriber->OnAttributeChange(ATTR_cvxValue, vmGraphBase::TriggerState2);
    delete counting;
    EXPECT_TRUE(published->subs.empty());
    QCoreApplication::processEvents();
}

}  // namespace
