// The one QApplication of a GUI test program (offscreen, set by the test
// environment), made on first use.
#pragma once
#include <QApplication>

namespace dl2 {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "drivelink2";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace dl2
