// The offscreen application of fuzz targets that make windows or lay out text.
#pragma once
#include <QApplication>

#include <cstdlib>

namespace fuzz {

inline void OffscreenApp() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace fuzz
