// The Graph page's capture as a user sets it up and runs it: File > New
// makes a Kor-3 project, and on its Graph page the channels' sources, the
// buffer size (whose share of the buffer the page shows beside it), the
// sample period, the trigger channel and the samples before the trigger are
// typed and clicked. File > Save, Close and Open bring them back onto the
// page. An index is added and typed on its page, the drive's Modbus Id on the
// Setup page, and Device > Download takes the project to the simulated
// drive on the serial line: the drive holds the capture's settings. Online,
// the index's Initiate moves the drive; the Graph page's Run arms the
// capture, the capture state the drive reports reaches the page (which tells
// none offline or before Run, when no capture is under way), and Plot
// opens the graph window, whose curves show the drive's velocity and
// following error while it moved, and which Shift and the mouse zoom and Z
// unzooms; a capture of one channel then plots its
// one curve with no right scale beside it. A new project's Device > Upload Drive
// brings the settings back onto its Graph page.
#include "altmodel/nodes/UAppQdGraph.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "projmodel/CUApp.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/diag/GraphWindow.h"
#include "projmodel/diag/UApp3Graph.h"
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/PageEdits.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/StartedProgram.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "viewkit/editors/SvcChart.h"
#include "zentar/family/VyxDoc.h"
#include "zentar/CZentarFileSave.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace aft;

// Named apart: the sources of the test program share unity batches.
namespace graphcapture {
namespace {

// The Graph page's controls.
constexpr int kSource1 = 41143;  // + 5 a channel
constexpr int kBufferSize = 41163, kBufferSizePercent = 41166, kSamplePeriod = 44538, kTriggerChannel1 = 44533;
constexpr int kTriggerSamples = 44542, kSampleRateText = 44539, kTriggerStateText = 44541;
constexpr int kRun = 44528, kPlot = 44530;
// The note naming the file that holds the plotted samples.
constexpr int kLogNote = 44905;
// The index page's fields of the distance and the velocity, and its Initiate.
constexpr int kDistField = 41296, kVelField = 41384, kInitiateButton = 44096;

// The widget of the shown page with that control id.
template <class W>
W* ControlOf(ZentarView* view, int id) {
    QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
    if (!page) return nullptr;
    for (W* w : page->findChildren<W*>())
        if (w->property("ctrlId").toInt() == id && w->isVisibleTo(page)) return w;
    return nullptr;
}

// The text a control of the page shows: an edit field's or a label's.
std::string ShownBy(ZentarView* view, int id) {
    if (QLineEdit* e = ControlOf<QLineEdit>(view, id)) return e->text().trimmed().toStdString();
    if (QLabel* l = ControlOf<QLabel>(view, id)) return l->text().trimmed().toStdString();
    return "<no control " + std::to_string(id) + ">";
}

// Types the text into the page's field with that id and presses Return.
void TypeInto(ZentarView* view, int id, const char* text) {
    QLineEdit* field = ControlOf<QLineEdit>(view, id);
    ASSERT_NE(field, nullptr) << "no field " << id;
    ASSERT_TRUE(field->isEnabled() && !field->isReadOnly()) << "field " << id << " takes no typing";
    hands::Type(field, QString::fromLatin1(text));
    QApplication::processEvents();
}

// Clicks the page's button with that id once it is enabled.
void Press(ZentarView* view, int id) {
    QAbstractButton* button = nullptr;
    ASSERT_TRUE(ProcessUntil([&] {
        button = ControlOf<QAbstractButton>(view, id);
        return button && button->isEnabled();
    }))
        << "button " << id << " is missing or greyed";
    // A radio button or a check box takes a click on its box.
    const bool boxed = qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, boxed ? QPoint(6, button->height() / 2) : QPoint());
}

using roundtrip::ProjectValue;

// The drive's value at the registry path ("object,item") as a signed
// number of its size, or INT64_MIN when it holds none.
int64_t DriveValue(SimDevice& sim, const std::string& at) {
    const std::string hex = roundtrip::DriveHex(sim, at);
    if (hex.empty()) return INT64_MIN;
    int64_t v = std::stoll(hex, nullptr, 16);
    const int bits = static_cast<int>(hex.size()) * 4;
    if (bits < 64 && v >= (int64_t{1} << (bits - 1))) v -= int64_t{1} << bits;
    return v;
}

// How many captures the drive has been asked to take.
int ArmedCaptures(SimDevice& sim) {
    const std::string answer = sim.Command(R"({"cmd":"regdev_graph"})");
    const size_t at = answer.find("\"armed\": ");
    return at == std::string::npos ? -1 : std::atoi(answer.c_str() + at + 9);
}

// The capture set up on the page, as the page shows it.
struct Shown {
    std::string sources[4], size, share, period, rate, samples;
    bool triggerOn[4] = {};
};
Shown ShownOnTheGraphPage(ZentarView* view) {
    Shown s;
    for (int ch = 0; ch < 4; ++ch) {
        s.sources[ch] = ShownBy(view, kSource1 + 5 * ch);
        QAbstractButton* radio = ControlOf<QAbstractButton>(view, kTriggerChannel1 + ch);
        s.triggerOn[ch] = radio && radio->isChecked();
    }
    s.size = ShownBy(view, kBufferSize);
    s.share = ShownBy(view, kBufferSizePercent);
    s.period = ShownBy(view, kSamplePeriod);
    s.rate = ShownBy(view, kSampleRateText);
    s.samples = ShownBy(view, kTriggerSamples);
    return s;
}

// What the user set up: feedback velocity, following error, command
// velocity and none; half the buffer; 20 servo updates a sample; the
// trigger on channel 2 with 300 samples before it.
void ExpectTheSetUp(const Shown& s, const char* when) {
    SCOPED_TRACE(when);
    const char* sources[4] = {"1", "4", "0", "8"};
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(s.sources[ch], sources[ch]) << "channel " << ch + 1;
        EXPECT_EQ(s.triggerOn[ch], ch == 1) << "trigger channel " << ch + 1;
    }
    EXPECT_EQ(s.size, "32");
    EXPECT_EQ(s.share, "50");
    EXPECT_EQ(s.period, "20");
    EXPECT_EQ(s.rate, "Total of 512 samples over 1.0240 sec");
    EXPECT_EQ(s.samples, "300");
}

class GraphCapture : public roundtrip::SerialDriveTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SerialDriveTest::SetUp());
        // The drive of a new Kor-3 project, with its axis at rest.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    }
    void TearDown() override {
        CZentarFileSave::SetAnswerer({});
        SerialDriveTest::TearDown();
    }
    // The project's Graph page shown by a click on its node.
    static bool ShowTheGraph(ZentarView* view) { return hands::ClickNode(view, QStringLiteral("Graph")); }
    // File > Close of the active project; true once the kind holds none.
    static bool CloseThroughMenu(MainFrame* frame, QdMultiDocTemplate* kind) {
        if (!menus::Choose(frame, "&File", "&Close")) return false;
        return ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return kind->GetDocuments().empty();
        });
    }
};

TEST_F(GraphCapture, TheCaptureSetUpOnTheGraphPageIsKeptSentAndPlotsTheDrivesMotion) {
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxGraphCapture-", QSize(1100, 800), home.File("capture.kor3")));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    const std::string& path = started.path;
    QdMultiDocTemplate* kor3 = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_TRUE(NewProjectShown(app, 3290, QStringLiteral("Kor-3 Setup"), kor3, made, view));

    // A new project captures the whole buffer; the page shows its share.
    // Offline no capture is under way, and the page tells no capture state.
    ASSERT_TRUE(ShowTheGraph(view));
    EXPECT_EQ(ShownBy(view, kTriggerStateText), "");
    EXPECT_EQ(ShownBy(view, kBufferSize), "64");
    EXPECT_EQ(ShownBy(view, kBufferSizePercent), "100");
    const char* sources[4] = {"1", "4", "0", "8"};
    for (int ch = 0; ch < 4; ++ch) ASSERT_NO_FATAL_FAILURE(TypeInto(view, kSource1 + 5 * ch, sources[ch]));
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kBufferSize, "32"));
    EXPECT_EQ(ShownBy(view, kBufferSizePercent), "50") << "the share follows the size typed";
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kSamplePeriod, "20"));
    ASSERT_NO_FATAL_FAILURE(Press(view, kTriggerChannel1 + 1));
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kTriggerSamples, "300"));
    ExpectTheSetUp(ShownOnTheGraphPage(view), "as typed");
    EXPECT_TRUE(made->IsProjectModified());
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // File > Save, Close and Open: the page shows the capture as it was set up.
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    ASSERT_TRUE(CloseThroughMenu(frame, kor3)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Open..."));
    ASSERT_TRUE(ProcessUntil([&] { return kor3->GetDocuments().size() == 1u; }));
    auto* reopened = dynamic_cast<ZentarBaseDoc*>(kor3->GetDocuments().front());
    ASSERT_NE(reopened, nullptr);
    view = dynamic_cast<ZentarView*>(reopened->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ShowTheGraph(view));
    ExpectTheSetUp(ShownOnTheGraphPage(view), "after File > Open");
    EXPECT_FALSE(reopened->IsProjectModified()) << "a project just opened and shown";
    CoRegistry& reg = reopened->GetCoRegistry();

    // An index long under way at its velocity, typed on its page.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Indexes")));
    UAppNodeBase* indexes = reopened->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idIndexes);
    ASSERT_NE(indexes, nullptr);
    ASSERT_NE(pageedits::AddAnInstance(view, reopened->GetUApp(), indexes), nullptr) << AllBoxes();
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kDistField, "100000"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kVelField, "10"));
    const int64_t velocity = ProjectValue(reg, "Index.0.Vel");
    ASSERT_GT(velocity, 0);
    ASSERT_GT(ProjectValue(reg, "Index.0.Dist") / velocity, 60) << "the index ends within a minute";

    // Device > Download: the drive holds the capture's settings.
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*reopened));
    ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, *reopened));
    boxes.clear();
    std::string title;
    PickFirstScannedDevice(&title, nullptr);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    EXPECT_EQ(title, "Download to Device ID 1");
    ASSERT_TRUE(reopened->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    const struct {
        const char* item;
        int64_t value;
    } held[] = {{"8909", 1}, {"8910", 4}, {"8911", 0}, {"8912", 8}, {"8913", 20},
                // channel 2 (coded 3 x 2) with 212 samples after the trigger
                {"8914", 2 * (4 * 212 - 1)}};
    for (const auto& h : held)
        EXPECT_EQ(DriveValue(sim, std::string("20622,") + h.item), h.value) << "Graph item " << h.item;

    // Online, the drive enabled by its input: the index moves the drive, and
    // a capture taken while it moves plots its velocity and following error.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    ASSERT_TRUE(hands::ClickNode(view, QString::fromStdString(
                                           dynamic_cast<UApp3CommonInstances*>(indexes)->Instances()[0]->GetCaption())));
    ASSERT_NO_FATAL_FAILURE(Press(view, kInitiateButton));
    ASSERT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20486,8298") == 1; }))
        << "the drive does not move";  // MotorAxis.CommandingMotion
    ASSERT_TRUE(ShowTheGraph(view));
    ExpectTheSetUp(ShownOnTheGraphPage(view), "online");
    // Online, before Run, the drive takes no capture: the page claims none.
    EXPECT_EQ(ShownBy(view, kTriggerStateText), "") << "before Run";
    auto* graph = dynamic_cast<UApp3Graph*>(reopened->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idGraph));
    ASSERT_NE(graph, nullptr);
    ASSERT_NO_FATAL_FAILURE(Press(view, kRun));
    ASSERT_TRUE(ProcessUntil([&] { return ShownBy(view, kTriggerStateText) == "Filled and Triggered"; }, 60000))
        << ShownBy(view, kTriggerStateText);
    // No file holds the samples before Plot, and the page names none.
    EXPECT_EQ(ShownBy(view, kLogNote), "") << "after Run, before Plot";
    ASSERT_NO_FATAL_FAILURE(Press(view, kPlot));
    ASSERT_TRUE(ProcessUntil([&] { return graph->GetGraphWindow() != nullptr; })) << AllBoxes();
    {
        // Plot writes the file the page names then.
        const std::string note = "Note: Data saved in file ";
        EXPECT_TRUE(ProcessUntil([&] { return ShownBy(view, kLogNote).rfind(note, 0) == 0; })) << ShownBy(view, kLogNote);
        const std::string path = ShownBy(view, kLogNote).substr(std::min(note.size(), ShownBy(view, kLogNote).size()));
        EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isFile()) << path;
    }
    SvcChart* chart = graph->GetGraphWindow()->GetHwndGraph();
    ASSERT_EQ(chart->Subsets(), 3) << "channel 4 samples nothing";
    EXPECT_EQ(chart->SubsetLabel(0), "Feedback Velocity");
    EXPECT_EQ(chart->SubsetLabel(1), "Following Error");
    EXPECT_EQ(chart->SubsetLabel(2), "Command Velocity");
    // The drive's velocity in rpm, as the project holds it (hundredths of a
    // revolution a minute); its following error a millisecond of the motion,
    // in revolutions.
    const double rpm = static_cast<double>(velocity) / 100.0;
    const double lag = rpm / 60.0 * 0.001;
    // Half the buffer was uploaded: the samples of the other half stay 0.
    ASSERT_EQ(chart->Data(0).size(), 512u);
    for (int s : {0, 100, 255, 256, 511}) {
        const double moved = s < 256 ? 1.0 : 0.0;
        EXPECT_NEAR(chart->Data(0)[s].y(), moved * rpm, 0.01) << "sample " << s;
        EXPECT_NEAR(chart->Data(2)[s].y(), moved * rpm, 0.01) << "sample " << s;
        EXPECT_NEAR(chart->Data(1)[s].y(), moved * lag, 0.00001) << "sample " << s;
    }
    EXPECT_NEAR(chart->Data(0)[511].x(), 511 * 20 * 0.0001, 1e-6);
    EXPECT_TRUE(chart->RightScaleShown()) << "the following error is measured against the right scale";
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // As the plot's subtitle tells: Shift and a drag over the plot zoom into
    // the rectangle dragged, without naming a point; Z gives the whole plot back.
    auto* time = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(time, nullptr);
    const double from = time->min(), to = time->max();
    const auto [low, high] = chart->YRange();
    const QPoint corner = chart->ToWidget(from + 0.25 * (to - from), low + 0.9 * (high - low));
    const QPoint across = chart->ToWidget(from + 0.5 * (to - from), low + 0.1 * (high - low));
    QTest::mousePress(chart->viewport(), Qt::LeftButton, Qt::ShiftModifier, corner);
    QTest::mouseMove(chart->viewport(), across);
    QTest::mouseRelease(chart->viewport(), Qt::LeftButton, Qt::ShiftModifier, across);
    EXPECT_NEAR(time->min(), from + 0.25 * (to - from), 0.02 * (to - from));
    EXPECT_NEAR(time->max(), from + 0.5 * (to - from), 0.02 * (to - from));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    QTest::keyClick(chart, Qt::Key_Z);
    EXPECT_DOUBLE_EQ(time->min(), from);
    EXPECT_DOUBLE_EQ(time->max(), to);

    // Channels 2 and 3 set to sample nothing: the next capture plots the
    // feedback velocity alone, and no empty right scale stands beside it.
    const int armed = ArmedCaptures(sim);
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kSource1 + 5, "8"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kSource1 + 10, "8"));
    ASSERT_NO_FATAL_FAILURE(Press(view, kRun));
    ASSERT_TRUE(ProcessUntil([&] { return ArmedCaptures(sim) > armed; })) << AllBoxes();
    ASSERT_TRUE(ProcessUntil([&] { return ShownBy(view, kTriggerStateText) == "Filled and Triggered"; }, 60000))
        << ShownBy(view, kTriggerStateText);
    ASSERT_NO_FATAL_FAILURE(Press(view, kPlot));
    ASSERT_TRUE(ProcessUntil([&] {
        GraphWindow* window = graph->GetGraphWindow();
        return window && window->GetHwndGraph()->Subsets() == 1;
    })) << AllBoxes();
    chart = graph->GetGraphWindow()->GetHwndGraph();
    EXPECT_EQ(chart->SubsetLabel(0), "Feedback Velocity");
    EXPECT_EQ(chart->RightYTitle(), "");
    EXPECT_FALSE(chart->RightScaleShown());
    // The channels set up again; Run takes them to the drive.
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kSource1 + 5, "4"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kSource1 + 10, "0"));
    ASSERT_NO_FATAL_FAILURE(Press(view, kRun));
    ASSERT_TRUE(ProcessUntil([&] { return ArmedCaptures(sim) > armed + 1; })) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(ProcessUntil([&] { return !ShownBy(view, kTriggerStateText).empty(); }));
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    // Offline the drive's capture state is no longer shown.
    ASSERT_TRUE(ShowTheGraph(view));
    EXPECT_TRUE(ProcessUntil([&] { return ShownBy(view, kTriggerStateText).empty(); }))
        << ShownBy(view, kTriggerStateText);

    // A new project's Device > Upload Drive brings the capture back.
    ZentarBaseDoc* copy = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*copy));
    boxes.clear();
    PickFirstScannedDevice(&title, nullptr);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
    EXPECT_EQ(title, "Upload from Device ID 1");
    ASSERT_TRUE(copy->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    auto* copyView = dynamic_cast<ZentarView*>(copy->GetFirstView());
    ASSERT_NE(copyView, nullptr);
    ASSERT_TRUE(ShowTheGraph(copyView));
    ExpectTheSetUp(ShownOnTheGraphPage(copyView), "after Device > Upload Drive");
}


// The Graph page of a register-mapped drive as a user works it: File > New
// Vyx-I Setup, Device > Download to the Vyx-I drive on the serial line; on
// the Graph page the channels' kinds typed (feedback velocity, position
// feedback, command velocity, none), 10 servo updates a sample, the trigger
// on channel 1 at 1 rpm with 256 samples before it. Run sends the capture to
// the drive, which fills its buffer and waits for the trigger; the Jog
// page's forward button held moves the axis, the drive triggers on its
// velocity and ends the capture; Plot uploads the buffer and the curves
// follow the motion: standing before the trigger, at the jog's velocity
// after it, the position growing with it.
class RegisterMappedGraphCapture : public roundtrip::SerialDriveTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SerialDriveTest::SetUp());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"register_mapped","kind":"vyxi"})"));
    }
    // The drive's capture state (Graph.TriggerState2), -1 when none is armed.
    int DriveCaptureState() {
        const std::string answer = sim.Command(R"({"cmd":"regmap_capture"})");
        const size_t at = answer.find("\"state\": ");
        return at == std::string::npos || answer.compare(at + 9, 4, "null") == 0 ? -1
                                                                                : std::atoi(answer.c_str() + at + 9);
    }
};

TEST_F(RegisterMappedGraphCapture, RunArmsTheDrivesCaptureAndPlotFollowsTheJog) {
    // The register-mapped Graph page's controls.
    constexpr int kKind1 = 47311;  // + 3 a channel
    constexpr int kPeriod = 46051, kBeforeTrigger = 46052, kRunButton = 46053, kPlotButton = 46055;
    constexpr int kTriggerOn1 = 46058, kStateText = 46062, kThreshold = 47356;
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxRegisterMappedGraph-", QSize(1100, 800)));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    QdMultiDocTemplate* tmpl = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_TRUE(NewProjectShown(app, VyxDoc::kTemplateVyxI, QStringLiteral("Vyx-I Setup"), tmpl, made, view));
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    std::string title;
    PickFirstScannedDevice(&title, nullptr);
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    EXPECT_EQ(title, "Download to Device ID 1");
    ASSERT_TRUE(made->IsConnected()) << AllBoxes();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));

    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Graph")));
    const char* kinds[4] = {"1", "19", "0", "8"};
    for (int ch = 0; ch < 4; ++ch) ASSERT_NO_FATAL_FAILURE(TypeInto(view, kKind1 + 3 * ch, kinds[ch]));
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kPeriod, "10"));
    ASSERT_NO_FATAL_FAILURE(Press(view, kTriggerOn1));
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kBeforeTrigger, "256"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(view, kThreshold, "1"));
    EXPECT_EQ(ShownBy(view, kBeforeTrigger), "256");
    // 1.00 rpm as the drive's velocity word: 2^31 / 13107.2.
    EXPECT_EQ(ProjectValue(made->GetCoRegistry(), "Graph.TriggerThreshold"), 163840) << ShownBy(view, kThreshold);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // Run: the drive takes the settings, fills the samples before the
    // trigger and waits for the axis to reach 1 rpm.
    ASSERT_NO_FATAL_FAILURE(Press(view, kRunButton));
    ASSERT_TRUE(ProcessUntil([&] { return ShownBy(view, kStateText) == "Filled, Waiting Trigger"; }))
        << ShownBy(view, kStateText) << AllBoxes() << sim.Command(R"({"cmd":"regmap_capture"})");
    EXPECT_EQ(DriveCaptureState(), 1);
    // The drive armed its capture with the kinds typed.
    EXPECT_NE(sim.Command(R"({"cmd":"regmap_capture"})").find("\"kinds\": [1, 19, 0, 8]"), std::string::npos)
        << sim.Command(R"({"cmd":"regmap_capture"})");

    // The Jog page's forward button held: the axis moves and triggers the capture.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Jog")));
    QAbstractButton* forward = nullptr;
    for (QAbstractButton* b : view->GetSoftView()->GetWindow()->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().trimmed() == QStringLiteral(">")) forward = b;
    ASSERT_NE(forward, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return forward->isEnabled(); }));
    QTest::mousePress(forward, Qt::LeftButton);
    // The page shows the jog's velocity (revolutions a minute) while the drive ends its capture.
    std::string jogged;
    ASSERT_TRUE(ProcessUntil([&] {
        jogged = hands::Shown(view, QStringLiteral("Vel Feedback"));
        return DriveCaptureState() == 3 && std::strtod(jogged.c_str(), nullptr) > 1.0;
    })) << DriveCaptureState() << " " << jogged;
    QTest::mouseRelease(forward, Qt::LeftButton);
    const double rpm = std::strtod(jogged.c_str(), nullptr);

    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Graph")));
    ASSERT_TRUE(ProcessUntil([&] { return ShownBy(view, kStateText) == "Filled and Triggered"; }))
        << ShownBy(view, kStateText);
    auto* graph = dynamic_cast<UAppQdGraph*>(made->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idGraph));
    ASSERT_NE(graph, nullptr);
    ASSERT_NO_FATAL_FAILURE(Press(view, kPlotButton));
    ASSERT_TRUE(ProcessUntil([&] { return graph->GetGraphWindow() != nullptr; })) << AllBoxes();
    SvcChart* chart = graph->GetGraphWindow()->GetHwndGraph();
    ASSERT_EQ(chart->Subsets(), 3) << "channel 4 samples nothing";
    EXPECT_EQ(chart->SubsetLabel(0), "Feedback Velocity");
    EXPECT_EQ(chart->SubsetLabel(1), "Position Feedback");
    EXPECT_EQ(chart->SubsetLabel(2), "Command Velocity");
    ASSERT_EQ(chart->Data(0).size(), 512u);
    // Standing before the trigger, at the jog's velocity from it on; the
    // position grows by the velocity over the samples after the trigger.
    for (int s : {0, 100, 200, 255}) {
        EXPECT_NEAR(chart->Data(0)[s].y(), 0.0, 0.01) << "sample " << s;
        EXPECT_NEAR(chart->Data(2)[s].y(), 0.0, 0.01) << "sample " << s;
    }
    for (int s : {257, 300, 400, 511}) {
        EXPECT_NEAR(chart->Data(0)[s].y(), rpm, 0.01) << "sample " << s;
        EXPECT_NEAR(chart->Data(2)[s].y(), rpm, 0.01) << "sample " << s;
    }
    const double sample = 10 * 0.0001;
    EXPECT_NEAR(chart->Data(0)[511].x(), 511 * sample, 1e-6);
    const double travelled = chart->Data(1)[511].y() - chart->Data(1)[300].y();
    EXPECT_NEAR(travelled, rpm / 60.0 * 211 * sample, 0.001) << "revolutions over 211 samples";
    EXPECT_NEAR(chart->Data(1)[200].y(), chart->Data(1)[0].y(), 0.0001) << "the axis stood before the trigger";
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
}

// The trigger threshold of the register-mapped Graph page, typed as a user
// types it: on channel 1 at its kind's decimals (command velocity, two
// places) 6.50 shows as 6.50 and is 6.50 rpm on the drive; a finer entry is
// refused with a box naming it. The number typed stays when the trigger
// moves to a channel of other places (bus voltage, one; following error,
// four), also when the page is shown again and after File > Save, Close and
// Open; one the new places cannot hold is cut to them with a box saying so.
// A register-mapped family with user units and one without.
TEST_F(RegisterMappedGraphCapture, TheTriggerThresholdShowsAndKeepsWhatIsTyped) {
    constexpr int kThreshold = 47356, kKind1 = 47311, kTriggerOn1 = 46058;
    const struct {
        UINT kind;
        const char* row;
        const char* ext;
    } kinds[] = {{VyxDoc::kTemplateVyxI, "Vyx-I Setup", ".vyx"}, {3323, "Ovm Setup", ".ex"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.row);
        StartedProgram started;
        ASSERT_TRUE(started.Start("CaldxGraphThreshold-", QSize(1100, 800), home.File(std::string("threshold") + k.ext)));
        QdMultiDocTemplate* tmpl = nullptr;
        ZentarBaseDoc* made = nullptr;
        ZentarView* view = nullptr;
        ASSERT_TRUE(NewProjectShown(*started.app, k.kind, QString::fromLatin1(k.row), tmpl, made, view));
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Graph")));
        ASSERT_NO_FATAL_FAILURE(TypeInto(view, kKind1, "0"));
        ASSERT_NO_FATAL_FAILURE(TypeInto(view, kKind1 + 3, "11"));
        ASSERT_NO_FATAL_FAILURE(Press(view, kTriggerOn1));
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(TypeInto(view, kThreshold, "6.50"));
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        EXPECT_EQ(ShownBy(view, kThreshold), "6.50");
        // 6.50 rpm as the drive's velocity word: 6.5 * 2^31 / 13107.2.
        EXPECT_EQ(ProjectValue(made->GetCoRegistry(), "Graph.TriggerThreshold"), 1064960) << ShownBy(view, kThreshold);
        ASSERT_NO_FATAL_FAILURE(TypeInto(view, kThreshold, "6.505"));
        ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
        EXPECT_NE(boxes[0].find("6.505"), std::string::npos) << AllBoxes();
        EXPECT_EQ(ShownBy(view, kThreshold), "6.50");

        // The trigger on channel 2 (one place), on a following error (four), back on a velocity.
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Press(view, kTriggerOn1 + 1));
        EXPECT_EQ(ShownBy(view, kThreshold), "6.5");
        ASSERT_NO_FATAL_FAILURE(Press(view, kTriggerOn1));
        ASSERT_NO_FATAL_FAILURE(TypeInto(view, kKind1, "4"));
        EXPECT_EQ(ShownBy(view, kThreshold), "6.5000");
        ASSERT_NO_FATAL_FAILURE(TypeInto(view, kKind1, "0"));
        EXPECT_EQ(ShownBy(view, kThreshold), "6.50");
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        // 6.55 has no place on channel 2: cut to 6.5, and said.
        ASSERT_NO_FATAL_FAILURE(TypeInto(view, kThreshold, "6.55"));
        ASSERT_NO_FATAL_FAILURE(Press(view, kTriggerOn1 + 1));
        ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
        EXPECT_NE(boxes[0].find("6.55"), std::string::npos) << AllBoxes();
        EXPECT_NE(boxes[0].find("now 6.5."), std::string::npos) << AllBoxes();
        EXPECT_EQ(ShownBy(view, kThreshold), "6.5");
        ASSERT_NO_FATAL_FAILURE(Press(view, kTriggerOn1));
        ASSERT_NO_FATAL_FAILURE(TypeInto(view, kThreshold, "6.50"));
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Graph")));
        EXPECT_EQ(ShownBy(view, kThreshold), "6.50") << "shown again";

        ASSERT_TRUE(menus::Choose(started.frame, "&File", "&Save"));
        ASSERT_TRUE(std::filesystem::exists(started.path)) << AllBoxes();
        ASSERT_TRUE(menus::Choose(started.frame, "&File", "&Close"));
        boxes.clear();
        ZentarBaseDoc* opened = OpenedAgain(started.frame, tmpl);
        ASSERT_NE(opened, nullptr) << AllBoxes();
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        auto* again = dynamic_cast<ZentarView*>(opened->GetFirstView());
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(hands::ClickNode(again, QStringLiteral("Graph")));
        EXPECT_EQ(ShownBy(again, kThreshold), "6.50") << "after Open";
        EXPECT_EQ(ProjectValue(opened->GetCoRegistry(), "Graph.TriggerThreshold"), 1064960) << "after Open";
        EXPECT_FALSE(opened->IsProjectModified()) << "a project just opened";
    }
}

}  // namespace
}  // namespace graphcapture
