// Registry notifications arrive on the thread that changed the value, the
// registry's polling thread for polled values. The objects of this family
// do their work, which reaches pages, lamps and trees, on the GUI thread:
// a call from another thread is posted there and runs while the poster
// lives; a call on the GUI thread (or with no application) runs at once.
#pragma once
#include "projmodel/diag/GuiPost.h"

#include <QCoreApplication>
#include <QThread>

#include <functional>

namespace qd {

inline bool OnGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

inline void RunOnGuiThread(const diag::GuiPoster& poster, std::function<void()> work) {
    if (OnGuiThread()) work();
    else poster.Post(std::move(work));
}

}  // namespace qd
