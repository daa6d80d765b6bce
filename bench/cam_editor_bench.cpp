// The cam table editor with the largest cam a spline blob holds (6523
// points), drawn offscreen: the time to load it, and the time of each
// redraw while one point is dragged across its segment (the profile
// recomputed, the chart redrawn and painted). The goal is every redraw
// under 16 ms (one frame of a 60 Hz screen); it exits 2 when one is slower.
// Beside each redraw's time it takes the processor time this thread spent
// on it, so that a slow redraw on a busy machine shows whether it was work
// or waiting for a processor.
#include "bench/BenchSmoke.h"
#include "platform/gui/msgbox.h"
#include "viewkit/editors/CamTableArray.h"
#include "viewkit/editors/CoSvcCamCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void Mouse(SvcChart* chart, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), chart->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(chart->viewport(), &e);
}
}  // namespace

constexpr double kGoalMs = 16.0;

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    plat::ScopedMessageBoxAnswer boxes;
    const int moves = argc > 1 ? std::max(1, std::atoi(argv[1])) : bench::Rounds(30);

    CamTable table;
    table.SetType(CamTable::kSpline);
    const int points = CamTableArray::MaxPoints(CamTable::kSpline);
    for (int i = 0; i < points; ++i) table.AppendPoint(i, 50 * std::sin(i / 200.0) + i / 100.0, i == 0 ? 0 : 5);
    std::vector<BYTE> blob;
    std::string error;
    if (!CamTableArray::Encode(table, 5, 4, blob, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }

    QWidget page;
    page.resize(1280, 640);
    auto* item = new QWidget(&page);
    item->setGeometry(0, 0, 1280, 640);
    item->setProperty("ctrlId", 1);
    page.show();
    CoSvcCamCtrl cam;
    if (FAILED(cam.GetViewkitInterface()->AttachControl(&page, 1))) return 2;
    QElapsedTimer clock;
    clock.start();
    cam.GetCamInterface()->SetCamTableArray(&blob);
    page.grab();
    std::printf("load of %d points (%zu bytes): %.1f ms\n", points, blob.size(), clock.nsecsElapsed() / 1e6);

    QApplication::processEvents();  // the layout settles
    SvcChart* chart = cam.MainChart();
    const int dragged = points / 2;
    // The user zooms in on the point first: thousands of points share a pixel column.
    const QPointF centre = chart->mapToScene(chart->AnnotationPosition(dragged));
    const QRectF area = chart->chart()->plotArea();
    chart->chart()->zoomIn(QRectF(centre.x() - 3, area.top(), 6, area.height()));
    QApplication::processEvents();
    const QPoint from = chart->AnnotationPosition(dragged);
    const QPoint to = chart->ToWidget(dragged + 0.5, table.GetFollower(dragged) + 20);
    if (chart->AnnotationAt(from) != dragged) {
        std::fprintf(stderr, "point %d is not under the mouse (found %d)\n", dragged, chart->AnnotationAt(from));
        return 2;
    }
    Mouse(chart, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The press selects the point's row in the grid; the event loop paints
    // that before the next mouse move comes, so it is painted here too.
    QApplication::processEvents();
    page.repaint();
    std::vector<double> times;
    // Each redraw's time and the processor time it took.
    std::vector<std::pair<double, double>> redraws;
    for (int k = 1; k <= moves; ++k) {
        const QPoint at = from + (to - from) * k / moves;
        const double cpu = ThreadCpuMs();
        clock.restart();
        Mouse(chart, QEvent::MouseMove, at, Qt::LeftButton);
        chart->viewport()->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
        redraws.emplace_back(times.back(), ThreadCpuMs() - cpu);
    }
    clock.restart();
    Mouse(chart, QEvent::MouseButtonRelease, to, Qt::NoButton);
    page.repaint();
    const double release = clock.nsecsElapsed() / 1e6;
    std::sort(times.begin(), times.end());
    const bool met = times.back() < kGoalMs;
    std::printf("drag of point %d, %d redraws: median %.1f ms, fastest %.1f ms, slowest %.1f ms (goal: every redraw "
                "under %.0f ms): %s\n",
                dragged, moves, times[times.size() / 2], times.front(), times.back(), kGoalMs, met ? "met" : "MISSED");
    std::sort(redraws.begin(), redraws.end());
    double mostCpu = 0;
    for (const auto& r : redraws) mostCpu = std::max(mostCpu, r.second);
    std::printf("processor time: the slowest redraw %.1f ms of its %.1f ms, the most any redraw took %.1f ms\n",
                redraws.back().second, redraws.back().first, mostCpu);
    std::printf("release (blob written, grid redrawn): %.1f ms\n", release);
    std::printf("point %d now at master %.5f follower %.4f\n", dragged, cam.Table().GetMaster(dragged),
                cam.Table().GetFollower(dragged));
    return met ? 0 : bench::GoalMissed();
}
