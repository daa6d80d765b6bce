// One QApplication for the GUI tests of a test program (offscreen platform).
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

inline QApplication* TestApp() {
    static int argc = 1;
    static char name[] = "caldx_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Delivers the events that are due; when none is, sleeps until one comes or
// at most maxMs pass. A wait for what another thread or process does (which
// may post no event) thus leaves the processor to them instead of spinning.
inline void ProcessEventsOrSleep(int maxMs = 2) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(maxMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until done() or timeoutMs pass; true when done.
inline bool ProcessUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        ProcessEventsOrSleep();
    }
    return true;
}
