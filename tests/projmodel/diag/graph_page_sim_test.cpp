// The graph page end to end: a Kor-3 project online to the simulated device,
// which records a known waveform. The graph node is reached from the project
// tree; its page sets the capture up, Run sends the settings and arms the
// capture, the polled capture state reaches the page, Plot uploads the
// buffer, and the samples in the page, the log file and the chart are
// checked against what the device recorded. The page and the chart are kept
// as PNGs.
#include "corelib/LockedBoxes.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "projmodel/diag/GraphWindow.h"
#include "projmodel/diag/UApp3Graph.h"
#include "projmodel/diag/vmGraph.h"
#include "tests/projmodel/SimProject.h"
#include "tests/projmodel/diag/GraphLog.h"
#include "viewkit/editors/SvcChart.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using namespace uapptest;

// What the device records for a channel on a source at a sample.
uint32_t Recorded(int source, int channel, int sample) {
    return (static_cast<uint32_t>(source & 0x7FFF) << 16) | static_cast<uint32_t>((channel + 1) * 1000 + sample);
}

class GraphPageSim : public SimProjectTest<TestContainer> {
protected:
    void PrepareDevice() override {
        ::setenv("XDG_DATA_HOME", data.File(".local/share").c_str(), 1);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_graph","fill_reads":2})"));
        // The drive's peak current, 12.5 A in tenths.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20624,8956],"value":"0000007D"})"));
    }
    void TearDown() override {
        SimProjectTest::TearDown();
        ::unsetenv("XDG_DATA_HOME");
    }
    int Set(UINT control, TqlVariant v) { return page->SetAttribute(control, ATTR_cvxValue, v); }
    std::string Text(UINT control) {
        TqlVariant v;
        page->GetAttribute(control, ATTR_cvxValue, v);
        return v.GetText();
    }
    // The graph node's page, shown by a click on the node; online first
    // when asked, with the polling the document releases on going online.
    void ShowGraphPage(bool online) {
        graph = dynamic_cast<UApp3Graph*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idGraph));
        ASSERT_NE(graph, nullptr) << "the graph node is in the project tree";
        page = dynamic_cast<vmGraph*>(graph->GetViewManager());
        ASSERT_NE(page, nullptr);
        if (online) {
            uapp.ChangeOnlineStatus(1);
            ir->InvokeAllCalcs();
        }
        pv.Click(graph);
        ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == graph && page->IsDialogLoaded(); }));
    }
    // The text typed into the field over what it held, and Return pressed.
    static void TypeInto(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &enter);
        QCoreApplication::processEvents();
    }
    std::string Device(RegistryIdType item) {
        return sim.Command(R"({"cmd":"regdev_get","path":[20622,)" + std::to_string(item) + "]}");
    }

    dltest::TempDir data;  // where the page keeps its log files
    UApp3Graph* graph = nullptr;
    vmGraph* page = nullptr;
};

TEST_F(GraphPageSim, RunCapturePlotAndLogFromTheGraphNode) {
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    ASSERT_NO_FATAL_FAILURE(ShowGraphPage(true));
    EXPECT_EQ(pv.view.GetDialogId(), vmGraph::kDialog);
    EXPECT_NE(page->GetTimerId(), 0u) << "the page's timer runs while it is shown online";
    EXPECT_GT(page->PeakCurrentMultiplier(), 0.0);

    // The capture: velocity, phase current, analog input and the drive's
    // inputs, triggered on input 2 of channel 4 with 412 samples before it.
    const int sources[4] = {0, 5, 10, 7};
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(Set(vmGraph::kSource1 + 5 * ch, TqlVariant(static_cast<long>(sources[ch]))), 1);
    EXPECT_EQ(Set(vmGraph::kBufferSize, TqlVariant(64L)), 1);
    EXPECT_EQ(Text(vmGraph::kBufferSize), "64");
    EXPECT_EQ(Set(vmGraph::kSamplePeriodEdit, TqlVariant(2L)), 1);
    EXPECT_EQ(Set(vmGraph::kTriggerChannel1 + 3, TqlVariant(1L)), 1);
    EXPECT_EQ(Set(vmGraph::kTriggerBits, TqlVariant(3L)), 1);
    EXPECT_EQ(Set(vmGraph::kTriggerSamples, TqlVariant(412L)), 1);
    EXPECT_EQ(Text(vmGraph::kSampleRateText), "Total of 512 samples over 0.1024 sec");
    EXPECT_EQ(Text(vmGraph::kTriggerUnitsText), "Binary");
    // Run: the device takes the settings and arms; the state it reports
    // reaches the page through polling.
    EXPECT_EQ(Set(vmGraphBase::kRun, TqlVariant(1L)), 1);
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kArmed);
    const std::string state = sim.Command(R"({"cmd":"regdev_graph"})");
    EXPECT_NE(state.find("\"sources\": [0, 5, 10, 7]"), std::string::npos) << state;
    EXPECT_NE(state.find("\"armed\": 1"), std::string::npos) << state;
    EXPECT_NE(Device(vmGraphBase::TriggerMask).find("\"00040000\""), std::string::npos) << Device(vmGraphBase::TriggerMask);
    ASSERT_TRUE(Until([&] { return Text(vmGraphBase::kTriggerStateText) == "Filled and Triggered"; }))
        << Text(vmGraphBase::kTriggerStateText);

    // Plot: the buffer comes up page by page, polling is given back, and
    // every sample is what the device recorded, scaled by its source.
    const size_t shown = boxes.Shown().size();
    EXPECT_EQ(Set(vmGraphBase::kPlot, TqlVariant(1L)), 1);
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kPlotted);
    EXPECT_EQ(boxes.Shown().size(), shown) << boxes.Shown().back().text;
    const double multiplier = page->PeakCurrentMultiplier();
    for (int s = 0; s < 512; ++s) {
        const double expected[4] = {
            static_cast<double>(Recorded(0, 0, s)) * 13107.2 / 2147483648.0,
            5.0 * multiplier / 32768.0,
            static_cast<double>(Recorded(10, 2, s)) * 4.6566128730773926e-09,
            7.0,
        };
        for (int ch = 0; ch < 4; ++ch)
            ASSERT_NEAR(page->ScaledBuffer()[static_cast<size_t>(4 * s + ch)], expected[ch], 1e-9) << s << " " << ch;
    }

    // The log: its header, and the trigger sample at time 0 with the raw
    // words and the drive inputs' bit columns.
    const std::vector<std::string> lines = graphtest::Lines(graphtest::ReadFile(page->GetLogFileName()));
    ASSERT_EQ(lines.size(), 10u + 512u);
    EXPECT_EQ(lines[5].rfind("Trigger Location = ", 0), 0u) << lines[5];
    EXPECT_NE(lines[5].find("[Channel: 4; Offset: 100]"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[8], ",Seconds,Command Velocity,R Phase Current,Analog Input,Drive Input Lines,Ch1-0x,Ch2-0x,Ch3-0x,"
                        "Ch4-0x,Enable,Bit 0,Bit 1,Bit 2,Bit 3");
    EXPECT_EQ(lines[9], ",(sec),(rpm),(amps),(volts),(Binary)");
    char expected[256];
    std::snprintf(expected, sizeof expected, "1648,0.00000,%.2f,%.2f,%.3f,7,0x%08X,0x00000005,0x%08X,0x00000007,1,1,1,0,0",
                  static_cast<double>(Recorded(0, 0, 412)) * 13107.2 / 2147483648.0, 5.0 * multiplier / 32768.0,
                  static_cast<double>(Recorded(10, 2, 412)) * 4.6566128730773926e-09, Recorded(0, 0, 412),
                  Recorded(10, 2, 412));
    EXPECT_EQ(lines[10 + 412], expected);

    // The chart: the three plotted curves (drive inputs too), against the
    // sample times, and the trigger marker.
    GraphWindow* window = graph->GetGraphWindow();
    ASSERT_NE(window, nullptr);
    SvcChart* chart = window->GetHwndGraph();
    ASSERT_EQ(chart->Subsets(), 4);
    EXPECT_EQ(chart->SubsetLabel(0), "Command Velocity");
    EXPECT_EQ(chart->YTitle(), "rpm");
    EXPECT_NEAR(chart->Data(2)[100].y(), static_cast<float>(Recorded(10, 2, 100) * 4.6566128730773926e-09), 1e-6);
    EXPECT_NEAR(chart->Data(0)[511].x(), 511 * 2 * 0.0001, 1e-7);
    double mark = 0;
    std::string name;
    ASSERT_TRUE(chart->MarkerLine(mark, name)) << "the trigger is marked";
    EXPECT_EQ(name, "Trigger Offset");
    EXPECT_NEAR(mark, 412 * 2 * 0.0001, 1e-7);
    window->resize(900, 520);
    QCoreApplication::processEvents();
    Shot("graph_page_sim");
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        EXPECT_TRUE(window->grab().save(QString("%1/graph_chart_sim.png").arg(dir)));
    }

    // Offline: the timer goes and the device's buttons go off.
    uapp.ChangeOnlineStatus(0);
    ASSERT_TRUE(Until([&] { return page->GetTimerId() == 0u; }));
}

// A project as it comes samples once every servo update: the page shows that
// period, a period of none is refused, and the plot's and the log's samples
// are spread over the capture's time at the period the drive samples at.
TEST_F(GraphPageSim, ACaptureWithTheProjectsOwnSamplePeriodPlotsAgainstTime) {
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    ASSERT_NO_FATAL_FAILURE(ShowGraphPage(true));

    EXPECT_EQ(Text(vmGraph::kSamplePeriodEdit), "1");
    EXPECT_EQ(Text(vmGraph::kSampleRateText), "Total of 512 samples over 0.0512 sec");
    Set(vmGraph::kSamplePeriodEdit, TqlVariant(0L));
    EXPECT_EQ(Text(vmGraph::kSamplePeriodEdit), "1") << "a period of no servo update is refused";
    EXPECT_EQ(Text(vmGraph::kSampleRateText), "Total of 512 samples over 0.0512 sec");
    // Any longer period typed into the field is taken, with no box: the
    // range has no top below the type's own.
    auto* field = qobject_cast<QLineEdit*>(plat::FindControl(pv.view.GetWindow(), vmGraph::kSamplePeriodEdit));
    ASSERT_NE(field, nullptr);
    const size_t shownBefore = boxes.Shown().size();
    for (const char* period : {"2", "40000", "1"}) {
        TypeInto(field, period);
        EXPECT_EQ(Text(vmGraph::kSamplePeriodEdit), period);
        if (std::string(period) == "40000") {
            EXPECT_EQ(Text(vmGraph::kSampleRateText), "Total of 512 samples over 2048.0000 sec");
        }
    }
    EXPECT_EQ(boxes.Shown().size(), shownBefore) << boxes.Shown().back().text;
    EXPECT_EQ(Text(vmGraph::kSampleRateText), "Total of 512 samples over 0.0512 sec");

    EXPECT_EQ(Set(vmGraphBase::kRun, TqlVariant(1L)), 1);
    EXPECT_NE(Device(vmGraphBase::SamplePeriod).find("\"00000001\""), std::string::npos)
        << Device(vmGraphBase::SamplePeriod);
    ASSERT_TRUE(Until([&] { return Text(vmGraphBase::kTriggerStateText) == "Filled and Triggered"; }))
        << Text(vmGraphBase::kTriggerStateText);
    EXPECT_EQ(Set(vmGraphBase::kPlot, TqlVariant(1L)), 1);

    GraphWindow* window = graph->GetGraphWindow();
    ASSERT_NE(window, nullptr);
    const auto& samples = window->GetHwndGraph()->Data(0);
    ASSERT_EQ(samples.size(), 512u);
    for (size_t s = 1; s < samples.size(); ++s)
        ASSERT_NEAR(samples[s].x() - samples[s - 1].x(), 0.0001, 1e-7) << "sample " << s;
    EXPECT_NEAR(samples.back().x(), 511 * 0.0001, 1e-7);
    const std::vector<std::string> lines = graphtest::Lines(graphtest::ReadFile(page->GetLogFileName()));
    ASSERT_EQ(lines.size(), 10u + 512u);
    EXPECT_NE(lines[4].find("Sampling done at the multiple (1) times"), std::string::npos) << lines[4];
    // The log's time column steps by the period too.
    const auto time = [&](size_t line) { return std::stod(lines[line].substr(lines[line].find(',') + 1)); };
    EXPECT_NEAR(time(11 + 510) - time(10), 511 * 0.0001, 1e-5) << lines[10] << "\n" << lines[521];
    uapp.ChangeOnlineStatus(0);
}

// A project as it comes uploads the drive's whole capture buffer: its
// buffer size is the buffer's 64 pages, all of it, and a size typed into
// the field is taken with its share, which the share's field shows.
TEST_F(GraphPageSim, ANewProjectCapturesTheWholeBuffer) {
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    ASSERT_NO_FATAL_FAILURE(ShowGraphPage(false));
    auto* field = qobject_cast<QLineEdit*>(plat::FindControl(pv.view.GetWindow(), vmGraph::kBufferSize));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text().trimmed().toStdString(), "64");
    auto* share = qobject_cast<QLineEdit*>(plat::FindControl(pv.view.GetWindow(), vmGraph::kBufferSizePercent));
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->text().trimmed().toStdString(), "100");
    // Sizes within the buffer are taken; none and more than the buffer
    // holds are refused with a word.
    const struct {
        const char* typed;
        const char* size;
        bool refused;
        const char* share;
    } cases[] = {{"32", "32", false, "50"}, {"1", "1", false, "1"},    {"0", "1", true, "1"},
                 {"65", "1", true, "1"},    {"64", "64", false, "100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t shown = boxes.Shown().size();
        TypeInto(field, c.typed);
        EXPECT_EQ(Text(vmGraph::kBufferSize), c.size);
        if (!c.refused) {
            EXPECT_EQ(field->text().trimmed().toStdString(), c.size);
        }
        EXPECT_EQ(share->text().trimmed().toStdString(), c.share);
        EXPECT_EQ(boxes.Shown().size(), shown + (c.refused ? 1 : 0));
    }
}

// The channels' sources are chosen by typing their codes into the channel
// fields, as the project's description gives those fields no range of their
// own: each code is taken with no box, a number no source has (a negative
// one too) names no source, and Run sends the codes to the drive.
TEST_F(GraphPageSim, SourcesTypedIntoTheChannelFieldsAreTakenAndSent) {
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    ASSERT_NO_FATAL_FAILURE(ShowGraphPage(true));
    const struct {
        int channel;
        const char* typed;
        const char* name;
    } cases[] = {{0, "1", "Feedback Velocity"}, {1, "4", "Following Error"}, {2, "11", "Bus Voltage"},
                 {3, "-1", "Unknown"},          {3, "99", "Unknown"},        {3, "34", "Module Input Lines"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel + 1) + ": " + c.typed);
        auto* field =
            qobject_cast<QLineEdit*>(plat::FindControl(pv.view.GetWindow(), vmGraph::kSource1 + 5 * c.channel));
        ASSERT_NE(field, nullptr);
        const size_t shown = boxes.Shown().size();
        TypeInto(field, c.typed);
        EXPECT_EQ(boxes.Shown().size(), shown) << boxes.Shown().back().text;
        EXPECT_EQ(Text(vmGraph::kSource1 + 5 * c.channel), c.typed);
        EXPECT_EQ(field->text().trimmed().toStdString(), c.typed);
        std::string name;
        page->_GetChannelName(static_cast<WORD>(c.channel), name);
        EXPECT_EQ(name, c.name);
    }
    EXPECT_EQ(Set(vmGraphBase::kRun, TqlVariant(1L)), 1);
    const std::string state = sim.Command(R"({"cmd":"regdev_graph"})");
    EXPECT_NE(state.find("\"sources\": [1, 4, 11, 34]"), std::string::npos) << state;
    uapp.ChangeOnlineStatus(0);
}

// A download or a reconnection tells the shown page that the project is
// online while the registry holds its lock: the page asks the drive for its
// peak current once the lock is let go, never waiting on the drive under it.
TEST_F(GraphPageSim, GoingOnlineUnderTheRegistrysLockReadsThePeakCurrentAfterwards) {
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    ASSERT_NO_FATAL_FAILURE(ShowGraphPage(false));
    ASSERT_EQ(page->PeakCurrentMultiplier(), 0.0) << "offline, the drive was not asked";
    ir->InvokeAllCalcs();  // the document's release of polling
    const int loopsBefore = lockedboxes::EventLoopsUnderLock();
    {
        auto guard = conn.reg->Lock();
        uapp.ChangeOnlineStatus(1);
        EXPECT_EQ(page->PeakCurrentMultiplier(), 0.0) << "the drive is not asked while the lock is held";
    }
    ASSERT_TRUE(Until([&] { return page->PeakCurrentMultiplier() > 0.0; }));
    EXPECT_EQ(lockedboxes::EventLoopsUnderLock(), loopsBefore);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
    uapp.ChangeOnlineStatus(0);
}

// A capture the device never finishes ends at its deadline with a message
// while auto cycle waits for it; the GUI never waits on the device.
TEST_F(GraphPageSim, AutoCycleGivesUpOnACaptureThatNeverTriggers) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_graph","fill_reads":1,"never_trigger":true})"));
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    ASSERT_NO_FATAL_FAILURE(ShowGraphPage(true));
    page->SetCaptureDeadlineMs(2500);
    EXPECT_EQ(Set(vmGraphBase::kAutoCycle, TqlVariant(1L)), 1);
    EXPECT_EQ(Set(vmGraphBase::kRun, TqlVariant(1L)), 1);
    ASSERT_TRUE(Until([&] { return Text(vmGraphBase::kTriggerStateText) == "Filled, Waiting Trigger"; }));
    ASSERT_TRUE(Until([&] { return !page->GetAutoCycle(); }));
    EXPECT_EQ(page->GetCycleState(), vmGraphBase::kIdle);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_NE(boxes.Shown().back().text.find("did not finish the capture"), std::string::npos) << boxes.Shown().back().text;
    EXPECT_EQ(graph->GetGraphWindow(), nullptr) << "nothing was plotted";
}

// A capture triggered on the motor's velocity, set up in the page's fields:
// the drive takes the samples before the trigger and waits; a jog started
// through the registry reaches the threshold typed in rpm, and the plot and
// the log put the trigger where the jog began: the samples before it at
// rest, those from it on at the jog's velocity.
// The Kor-3 drive with its axis, which moves once its enable input is on.
class GraphPageSimAxis : public GraphPageSim {
protected:
    void PrepareDevice() override {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
        ASSERT_NO_FATAL_FAILURE(GraphPageSim::PrepareDevice());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    }
};

TEST_F(GraphPageSimAxis, ACaptureTriggeredOnTheVelocityPlotsTheJogFromItsTrigger) {
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    ASSERT_NO_FATAL_FAILURE(ShowGraphPage(true));
    const struct {
        UINT control;
        const char* typed;
    } fields[] = {{vmGraph::kSource1, "1"},           {vmGraph::kSource1 + 5, "8"}, {vmGraph::kSource1 + 10, "8"},
                  {vmGraph::kSource1 + 15, "8"},      {vmGraph::kSamplePeriodEdit, "20"},
                  {vmGraph::kTriggerSamples, "256"},  {vmGraphBase::kThresholdUserUnit, "300"}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.control);
        auto* field = qobject_cast<QLineEdit*>(plat::FindControl(pv.view.GetWindow(), f.control));
        ASSERT_NE(field, nullptr);
        TypeInto(field, f.typed);
    }
    EXPECT_EQ(Text(vmGraph::kTriggerUnitsText), "rpm");
    EXPECT_EQ(Text(vmGraph::kSampleRateText), "Total of 512 samples over 1.0240 sec");
    const auto click = [&](UINT control) {
        auto* button = qobject_cast<QAbstractButton*>(plat::FindControl(pv.view.GetWindow(), control));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    ASSERT_NO_FATAL_FAILURE(click(vmGraphBase::kRun));
    // 300 rpm as the drive records a velocity: rpm x 2^31 / 13107.2.
    EXPECT_NE(Device(vmGraphBase::TriggerThreshold).find("\"02ee0000\""), std::string::npos)
        << Device(vmGraphBase::TriggerThreshold);
    ASSERT_TRUE(Until([&] { return Text(vmGraphBase::kTriggerStateText) == "Filled, Waiting Trigger"; }))
        << Text(vmGraphBase::kTriggerStateText);

    // Jog 0 at 600 rpm (the drive holds no units: counts a second, 8192 a
    // revolution), held until the capture is in.
    const auto write = [&](RegistryIdType item, long v) {
        const RegistryIdType path[6] = {0x501D, 0xAC00, item, 0, 0, 0};
        TqlVariant value(v);
        return SUCCEEDED(ir->WriteDirect(path, value, 1));
    };
    ASSERT_TRUE(write(0x2005, 600 * 8192 / 60));  // Vel
    ASSERT_TRUE(write(0x200D, 1));                // SerialPlus
    ASSERT_TRUE(Until([&] { return Text(vmGraphBase::kTriggerStateText) == "Filled and Triggered"; }))
        << Text(vmGraphBase::kTriggerStateText);
    ASSERT_TRUE(write(0x200D, 0));
    ASSERT_NO_FATAL_FAILURE(click(vmGraphBase::kPlot));
    ASSERT_EQ(page->GetCycleState(), vmGraphBase::kPlotted);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;

    GraphWindow* window = graph->GetGraphWindow();
    ASSERT_NE(window, nullptr);
    SvcChart* chart = window->GetHwndGraph();
    ASSERT_EQ(chart->Subsets(), 1);
    const auto& samples = chart->Data(0);
    ASSERT_EQ(samples.size(), 512u);
    for (size_t s = 0; s < samples.size(); ++s)
        ASSERT_NEAR(samples[s].y(), s < 256 ? 0.0 : 600.0, 0.01) << "sample " << s;
    double mark = 0;
    std::string name;
    ASSERT_TRUE(chart->MarkerLine(mark, name));
    EXPECT_NEAR(mark, 256 * 20 * 0.0001, 1e-6);
    // The log's time 0 is the trigger sample, the first at the jog's velocity.
    const std::vector<std::string> lines = graphtest::Lines(graphtest::ReadFile(page->GetLogFileName()));
    ASSERT_EQ(lines.size(), 10u + 512u);
    EXPECT_EQ(lines[10 + 255].rfind("1020,-0.00200,0.00,", 0), 0u) << lines[10 + 255];
    EXPECT_EQ(lines[10 + 256].rfind("1024,0.00000,600.00,", 0), 0u) << lines[10 + 256];
    uapp.ChangeOnlineStatus(0);
}

}  // namespace
