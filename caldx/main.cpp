// The program: one application object, the framework's message loop, and
// the shut-down when the loop ends.
#include "caldx/AServerApp.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    AServerApp app;
    if (!app.InitApplication()) return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!app.InitInstance(args)) return app.ExitInstance();
    qtApp.exec();
    return app.ExitInstance();
}
