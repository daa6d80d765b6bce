// The firmware information pages' rich-text view with hostile chapters
// (large, nested deep, tags left open or closed by end tags of other names,
// tables whose spans build huge grids or nest in each other, thousands of
// pictures of missing files and of the endless device) and
// ordinary pages of the largest size allowed: the processor time of setting
// each page and laying it out to its end (median of the rounds, and the
// slowest), and the program's peak memory after it. The goal is under half
// a second of work per page; it exits 2 when a median is above, or when a
// page is shown that should be refused (or the other way round).
//   html_layout_bench [rounds] [text]   (default 3 rounds; text: only the
//                                        pages whose description holds it)
#include "bench/BenchSmoke.h"
#include "tests/fwupgrade/HostilePages.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {
// The processor time this thread has used: the work of laying out a page,
// not the time other programs on a busy machine take from it.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}
// The program's peak resident memory so far, in MB.
double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : bench::Rounds(3);
    bool slow = false, wrong = false;
    const std::string only = argc > 2 ? argv[2] : "";
    for (const fwup_pages::HostilePage& c : fwup_pages::HostilePages()) {
        if (std::string(c.what).find(only) == std::string::npos) continue;
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r) {
            CHTMLCtrl ctrl;
            ctrl.resize(600, 400);
            ctrl.show();
            const double start = ThreadCpuMs();
            ctrl.SetHTML(c.page, TRUE);
            QCoreApplication::processEvents();
            ctrl.moveCursor(QTextCursor::End);
            ctrl.ensureCursorVisible();
            (void)ctrl.document()->documentLayout()->documentSize();
            ms.push_back(ThreadCpuMs() - start);
            if (ctrl.toPlainText().startsWith("This page is not shown") == c.shown) wrong = true;
        }
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2];
        std::printf("%-70s %8zu bytes %8.1f ms median %8.1f ms slowest %7.1f MB peak  %s\n", c.what, c.page.size(),
                    median, ms.back(), PeakMb(), c.shown ? "shown" : "refused");
        std::fflush(stdout);
        if (median > 500.0 && !bench::Smoke()) slow = true;
    }
    if (wrong) std::printf("a page was shown that should be refused, or refused that should be shown\n");
    if (slow) std::printf("a page took more than half a second of work (median)\n");
    return wrong || slow ? 2 : 0;
}
