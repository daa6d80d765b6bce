// The one QApplication of a GUI test program (offscreen, set by the test
// environment), made on first use.
#pragma once
#include <QApplication>

namespace dltest {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "drivelink";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace dltest
