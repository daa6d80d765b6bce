// The anchor of startup_bench: a plain Qt main window with a menu bar, a
// tool bar, an MDI area and a status bar, and nothing else. It prints the
// milliseconds from its process's start to its window shown (offscreen), and
// the processor time the process took until then.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Milliseconds since this process started, from the kernel's record of its start.
double SinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    const double startTicks = std::stod(fields.at(19));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6 - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* title : {"&File", "&Edit", "&View", "&Device", "&Tools", "&Window", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (int i = 0; i < 8; ++i) menu->addAction(QStringLiteral("Command %1").arg(i));
    }
    QToolBar* tools = window.addToolBar(QStringLiteral("Standard"));
    for (int i = 0; i < 12; ++i) tools->addAction(QStringLiteral("T%1").arg(i));
    window.setCentralWidget(new QMdiArea(&window));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1024, 768);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    std::printf("%.1f\n%.1f\n", SinceProcessStart(),
                use.ru_utime.tv_sec * 1000.0 + use.ru_utime.tv_usec / 1000.0 + use.ru_stime.tv_sec * 1000.0 +
                    use.ru_stime.tv_usec / 1000.0);
    return 0;
}
