// A data-capture graph page plotting the largest capture the device holds
// (four channels of 512 samples), offscreen: the time of each plot from the
// scaled buffer to the chart painted. The goal is under 100 ms per plot.
#include "bench/BenchSmoke.h"
#include "platform/gui/msgbox.h"
#include "projmodel/diag/GraphWindow.h"
#include "projmodel/diag/UApp3GraphBase.h"
#include "projmodel/diag/vmGraphBase.h"
#include "viewkit/editors/SvcChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The graph window belongs to the page's node.
class BenchPage : public vmGraphBase {
public:
    explicit BenchPage(UAppNodeBase* node) : vmGraphBase(0, node, nullptr, nullptr) {
        for (int i = 0; i < kWords; ++i) m_scaled[static_cast<size_t>(i)] = std::sin(i / 40.0 + i % 4) * (1 + i % 4);
    }
    double _GetServoUpdatePeriod() override { return 0.00025; }
    void _SetTriggerSource(WORD) override {}
    WORD _GetTriggerSource() override { return 0; }
    void _UpdateTriggerThreshold() override {}
    BOOL _ScaleValue(WORD, WORD, long, double&) override { return 1; }
    BOOL _ExtractRawValue(WORD, const DWORD&, long&) override { return 1; }
    BOOL _ComposeRawValue(WORD, const long&, long&) override { return 1; }
    void _LogFileWriteBitHeader(WORD) override {}
    void _LogFileWriteBitValues(WORD, long) override {}
    BOOL _GetChannelName(WORD channel, std::string& name) override {
        name = "Channel " + std::to_string(channel + 1);
        return 1;
    }
    void _GetChannelUnits(WORD channel, std::string& units, int& kind) override {
        units = channel < 2 ? "rpm" : "%cont";
        kind = channel < 2 ? kRpm : kPercentCont;
    }
};

constexpr double kGoalMs = 100.0;

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    plat::ScopedMessageBoxAnswer boxes;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : bench::Rounds(20);
    {
        // A capture is plotted from a page of the main window, which is up
        // and painted by then: a window with a menu and text is shown first,
        // so that the first plot does not pay for the process's first text
        // (the font database is read then).
        QMainWindow window;
        window.menuBar()->addMenu("&File")->addAction("E&xit");
        window.setCentralWidget(new QLabel("Capture", &window));
        window.resize(640, 480);
        window.show();
        QApplication::processEvents();
        QImage image(window.size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        window.render(&painter);
    }
    UApp3GraphBase node(nullptr, nullptr, nullptr);
    BenchPage page(&node);
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        page._PlotGraph(nullptr);
        QApplication::processEvents();
        GraphWindow* w = page.GetGraphWindow();
        if (!w) {
            std::printf("the page plotted into no graph window\n");
            return 1;
        }
        QImage image(w->size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        w->render(&painter);
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const bool met = sorted.back() < kGoalMs;
    std::printf("graph plot of 4 x 512 samples: first %.1f ms, median %.1f ms, slowest %.1f ms (%d plots; goal: every "
                "plot, the first included, under %.0f ms): %s\n",
                times.front(), sorted[sorted.size() / 2], sorted.back(), rounds, kGoalMs, met ? "met" : "MISSED");
    return met ? 0 : bench::GoalMissed();
}
