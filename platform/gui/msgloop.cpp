#include "platform/gui/msgloop.h"

#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <memory>

namespace plat {

namespace {
// Shared with the waker so that a waker still running on another thread
// never touches a freed state.
struct Delivery {
    DWORD guiThread = 0;
    QPointer<QCoreApplication> app;
    std::atomic<bool> pending{false};
};
}  // namespace

void InstallQtMessageDelivery() {
    auto d = std::make_shared<Delivery>();
    d->guiThread = CurrentThreadId();
    d->app = QCoreApplication::instance();
    SetQueueWaker([d](DWORD tid) {
        if (tid != d->guiThread) return;
        // One queued pump at a time is enough: it delivers everything queued.
        if (d->pending.exchange(true)) return;
        QCoreApplication* app = d->app.data();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [d] {
                d->pending = false;
                PumpMessages();
            },
            Qt::QueuedConnection);
    });
    // Anything queued before the waker existed.
    if (d->app) {
        d->pending = true;
        QMetaObject::invokeMethod(
            d->app.data(),
            [d] {
                d->pending = false;
                PumpMessages();
            },
            Qt::QueuedConnection);
    }
}

void RemoveQtMessageDelivery() { SetQueueWaker(nullptr); }

}  // namespace plat
