// Keeps a picture of a widget in the tests' picture folder, when one is set.
#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include <cstdlib>

namespace qdtest {

inline void Shot(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, name)));
    }
}

}  // namespace qdtest
