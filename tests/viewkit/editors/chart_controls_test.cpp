// The timed-index chart on a live registry (its values read, the distance
// limits written back, refusals that leave the limits alone) and the graph
// control, drawn offscreen.
#include "corelib/TqlOnCmdItem.h"
#include "registry/CoRegistry.h"
#include "tests/viewkit/ViewkitFakes.h"
#include "viewkit/ILed.h"
#include "viewkit/editors/CoSvcGraphCamIndexCtrl.h"
#include "viewkit/editors/CoSvcGraphCtrl.h"
#include "viewkit/editors/SvcChart.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Address = std::array<RegistryIdType, 5>;
Address Cam(RegistryIdType parameter) { return {0x508F, 0x9501, parameter}; }
constexpr RegistryIdType kMaxDist = 0x2406, kMinDist = 0x2407;

struct ChartControls : ::testing::Test {
    vkt::AppInit app;
    std::unique_ptr<CoRegistry> reg = std::make_unique<CoRegistry>();
    plat::ScopedMessageBoxAnswer boxes;
    QWidget page;
    QWidget* item = new QWidget(&page);

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(reg->Create(REG_KOR3, static_cast<RevEnum>(28))));
        ASSERT_EQ(reg->CreateSpecificInstance(const_cast<RegistryIdType*>(Address{0x508F}.data()), 0x95FF, 1), S_OK);
        reg->_SetCreated();
        page.resize(620, 320);
        item->setGeometry(10, 10, 600, 300);
        item->setProperty("ctrlId", 44811);
        page.show();
    }
    int Digits(const Address& a) {
        TqlVariant v;
        return SUCCEEDED(reg->GetAttribute(a.data(), ATTR_LSBDigits, v)) ? static_cast<int>(v) : 0;
    }
    // A value in the user's units, stored with the decimals of another parameter.
    void Set(RegistryIdType parameter, double value, RegistryIdType digitsOf = 0) {
        const Address a = Cam(parameter);
        const int d = Digits(Cam(digitsOf ? digitsOf : parameter));
        TqlVariant v(static_cast<long>(std::lround(value * std::pow(10.0, d))));
        ASSERT_TRUE(SUCCEEDED(reg->SetAttribute(const_cast<RegistryIdType*>(a.data()), ATTR_cvxValue, v)))
            << std::hex << parameter;
    }
    double Get(RegistryIdType parameter) {
        TqlVariant v;
        const Address a = Cam(parameter);
        if (FAILED(reg->GetAttribute(a.data(), ATTR_cvxValue, v))) return NAN;
        return static_cast<double>(v) / std::pow(10.0, Digits(a));
    }
    // A trapezoid: 3 revs in 2 s from rest to rest, at most 2 rev/s and 4 rev/s².
    void TrapezoidMove() {
        Set(0x2006, 3);
        Set(0x2005, 2);
        Set(0x2003, 4);
        Set(0x2004, 4, 0x2003);
        Set(0x2195, 0, 0x2005);
        Set(0x20FA, 0, 0x2005);
        Set(0x21D8, 2);
        Set(0x2128, 2);
    }
};

TEST_F(ChartControls, TimedIndexChartSolvesPlotsAndWritesTheLimits) {
    CoSvcGraphCamIndexCtrl chart;
    IGraphCamTimedIndex* graph = chart.GetGraphInterface();
    EXPECT_EQ(graph->Recalculate(), E_FAIL);  // not attached
    ASSERT_EQ(chart.GetViewkitInterface()->AttachControl(&page, 44811), S_OK);
    EXPECT_EQ(chart.GetViewkitInterface()->AttachControl(&page, 44811), E_FAIL);
    TrapezoidMove();
    Set(kMaxDist, 77);
    Set(kMinDist, 77);
    // Without a cam instance nothing is read or written.
    ASSERT_EQ(graph->SetRegistry(reg->GetRegistryInterface()), S_OK);
    EXPECT_EQ(graph->Recalculate(), E_FAIL);
    EXPECT_EQ(Get(kMaxDist), 77);
    ASSERT_EQ(graph->SetIndexNumber(1), S_OK);
    ASSERT_EQ(graph->Recalculate(), S_OK) << [&] { std::string t; chart.GetViewkitInterface()->GetWindowText(t); return t; }();
    EXPECT_EQ(chart.Solver().SegmentCount(), 3);
    EXPECT_EQ(chart.Chart()->PointsPerSubset(), 3 * 137);
    EXPECT_NEAR(Get(kMaxDist), 3, 1e-3);  // half a second of ramp each way, a second at 2 rev/s
    EXPECT_TRUE(std::isfinite(Get(kMinDist)));
    std::string text = "x";
    EXPECT_EQ(chart.GetViewkitInterface()->GetWindowText(text), S_OK);
    EXPECT_EQ(text, "");

    QApplication::processEvents();
    const QImage shot = page.grab().toImage();
    if (const char* shots = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(shots);
        EXPECT_TRUE(shot.save(QString(shots) + "/timed_index.png"));
    }

    // A failed check writes no limits (they would come from other inputs).
    Set(kMaxDist, 77);
    Set(0x21D8, 0);
    EXPECT_EQ(graph->Recalculate(), E_FAIL);
    EXPECT_EQ(chart.GetViewkitInterface()->Update(), E_FAIL);
    chart.GetViewkitInterface()->GetWindowText(text);
    EXPECT_EQ(text, "Error: Duration is Zero or less");
    EXPECT_EQ(Get(kMaxDist), 77);
    // A failed solve writes them.
    Set(0x21D8, 2);
    Set(0x2006, 9);
    EXPECT_EQ(graph->Recalculate(), E_FAIL);
    chart.GetViewkitInterface()->GetWindowText(text);
    EXPECT_EQ(text, "Error2:  Profile Limited (Exceeds Maximum Distance)");
    EXPECT_NEAR(Get(kMaxDist), 3, 1e-3);
}

// A time-based cam's values are in the units' time scales: here velocities
// per minute, rates per second per second, and the chart shows them so.
TEST_F(ChartControls, TimedIndexChartConvertsATimeBasedCam) {
    CoSvcGraphCamIndexCtrl chart;
    IGraphCamTimedIndex* graph = chart.GetGraphInterface();
    ASSERT_EQ(chart.GetViewkitInterface()->AttachControl(&page, 44811), S_OK);
    auto setRaw = [&](Address a, long value) {
        TqlVariant v(value);
        ASSERT_TRUE(SUCCEEDED(reg->SetAttribute(a.data(), ATTR_cvxValue, v)));
    };
    setRaw({0x5002, 0x2019}, 3);  // VelocityUnits.TimeScale: per minute
    setRaw({0x5003, 0x2019}, 2);  // AccelUnits.TimeScale: per second
    setRaw({0x5002, 0x2064}, 0);  // no distance-velocity scaling
    setRaw(Cam(0x2014), 2);       // TimeBase: time-based
    TrapezoidMove();
    Set(0x2005, 120);                // 2 rev/s
    Set(0x2003, 240);                // 4 rev/s² after the velocity's per-minute scale
    Set(0x2004, 240, 0x2003);
    ASSERT_EQ(graph->SetRegistry(reg->GetRegistryInterface()), S_OK);
    ASSERT_EQ(graph->SetIndexNumber(1), S_OK);
    ASSERT_EQ(graph->Recalculate(), S_OK);
    ASSERT_EQ(chart.Solver().SegmentCount(), 3);
    EXPECT_NEAR(chart.Solver().Segment(1).duration, 1, 1e-9);
    EXPECT_NEAR(chart.Solver().Segment(1).distance, 2, 1e-9);
    EXPECT_DOUBLE_EQ(chart.VelocityDisplayScale(), 60);
    EXPECT_DOUBLE_EQ(chart.AccelerationDisplayScale(), 60);
    // The cruise is drawn at 2 rev/s shown per minute.
    const auto& velocity = chart.Chart()->Data(1);
    EXPECT_NEAR(velocity[137 + 68].y(), 120, 1e-3);
    EXPECT_EQ(chart.Chart()->XTitle(), "Master (s)");
}

TEST_F(ChartControls, TimedIndexChartSizesAndTips) {
    CoSvcGraphCamIndexCtrl chart;
    ASSERT_EQ(chart.GetViewkitInterface()->AttachControl(&page, 44811), S_OK);
    IViewkit* vk = chart.GetViewkitInterface();
    ASSERT_EQ(vk->SetSize(300, 200), S_OK);
    EXPECT_EQ(item->width(), 295);
    EXPECT_EQ(item->height(), 170);
    std::string tip;
    EXPECT_EQ(vk->GetToolTipText(tip), E_NOTIMPL);
    EXPECT_EQ(tip, "Graph");
    void* out = nullptr;
    EXPECT_EQ(chart.QueryInterface(IID_IGraph, &out), E_FAIL);
    EXPECT_EQ(chart.QueryInterface(IID_IGraphCamTimedIndex, &out), S_OK);
}

TEST_F(ChartControls, GraphControlHasItsOwnInterface) {
    CoSvcGraphCtrl graph;
    void* out = nullptr;
    EXPECT_EQ(graph.GetGraphInterface()->GetChartHandle(reinterpret_cast<SvcChart**>(&out)), E_FAIL);
    ASSERT_EQ(graph.GetViewkitInterface()->AttachControl(&page, 44811), S_OK);
    SvcChart* chart = nullptr;
    ASSERT_EQ(graph.GetGraphInterface()->GetChartHandle(&chart), S_OK);
    ASSERT_NE(chart, nullptr);
    // A second attach fails and makes no second chart.
    EXPECT_EQ(graph.GetViewkitInterface()->AttachControl(&page, 44811), E_FAIL);
    EXPECT_EQ(item->findChildren<SvcChart*>().size(), 1);
    // IGraph is not ILed: asking for the lamp finds nothing.
    EXPECT_NE(IID_IGraph, IID_ILed);
    EXPECT_EQ(graph.QueryInterface(IID_ILed, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(graph.QueryInterface(IID_IGraph, &out), S_OK);
    // The page draws into the chart.
    chart->SetSubsets(1);
    chart->SetPointsPerSubset(3);
    for (int i = 0; i < 3; ++i) chart->SetData(0, i, i, i * i);
    chart->SetYRange(0, 4);
    chart->Refresh();
    EXPECT_EQ(chart->Data(0)[2], QPointF(2, 4));
    // A right click without a menu shows nothing; with one, its items.
    QContextMenuEvent noMenu(QContextMenuEvent::Mouse, QPoint(5, 5), item->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(item, &noMenu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    TqlOnCmdItem items;
    items.SetItem(0, 32001, "Print Graph", 0, 1);
    items.SetItem(1, 0, "", 0x800, 1);
    items.SetItem(2, 32002, "Hidden", 0, 0);
    ASSERT_EQ(graph.GetGraphInterface()->SetMenu(&items), S_OK);
    QStringList shown;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) shown << (a->isSeparator() ? "-" : a->text());
            menu->close();
        }
    });
    QContextMenuEvent withMenu(QContextMenuEvent::Mouse, QPoint(5, 5), item->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(item, &withMenu);
    EXPECT_EQ(shown, (QStringList{"Print Graph", "-"}));
    EXPECT_EQ(graph.GetViewkitInterface()->UnattachWindow(), S_OK);
}

}  // namespace

#include "tests/viewkit/SoftPage.h"
#include "viewkit/editors/CoSvcCamCtrl.h"

namespace {

// A page's template names the editor controls; the soft view makes each and
// the page finds it by its own interface.
TEST(EditorControlsOnAPage, TheSoftViewMakesThemFromTheTemplate) {
    vkt::SoftPage page;
    plat::ScopedMessageBoxAnswer boxes;
    ASSERT_TRUE(page.Show(4131, QSize(900, 540)));
    ICam* cam = nullptr;
    IGraphCamTimedIndex* index = nullptr;
    IGraph* graph = nullptr;
    for (size_t i = 0; i < page.view.GetControlCount(); ++i) {
        void* out = nullptr;
        IViewkit* vk = page.view.GetControl(i);
        if (SUCCEEDED(vk->QueryInterface(IID_ICam, &out))) cam = static_cast<ICam*>(out);
        else if (SUCCEEDED(vk->QueryInterface(IID_IGraphCamTimedIndex, &out))) index = static_cast<IGraphCamTimedIndex*>(out);
        else if (SUCCEEDED(vk->QueryInterface(IID_IGraph, &out))) graph = static_cast<IGraph*>(out);
    }
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(index, nullptr);
    ASSERT_NE(graph, nullptr);
    int count = 0;
    EXPECT_EQ(cam->GetPointCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    const std::vector<BYTE> header{0x00, 0x02};
    EXPECT_EQ(cam->SetCamTableArray(&header), S_OK);
    EXPECT_EQ(cam->GetPointCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    SvcChart* chart = nullptr;
    EXPECT_EQ(graph->GetChartHandle(&chart), S_OK);
    EXPECT_NE(chart, nullptr);
    EXPECT_EQ(index->Recalculate(), E_FAIL);  // no cam instance given

}

}  // namespace
