// One QApplication for the GUI tests of a test program (offscreen platform).
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <functional>

inline QApplication* TestApp() {
    static int argc = 1;
    static char name[] = "caldx_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Runs the event loop until done() or timeoutMs pass; true when done.
inline bool ProcessUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
