/*
 * Alternates between testing a condition and sleeping in the event loop until time runs out.
 */
#include "trace/EventWait.h"

#include "platform/eventloop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

bool ProcessEventsUntil(const std::function<bool()>& done, int ms, int pollMs) {
    plat::EnteringEventLoop("a wait that pumps events");
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Tested before the time check, so done() is called even when ms is 0.
        if (done && done()) return true;
        const qint64 left = ms - waited.elapsed();
        if (left <= 0 || !QCoreApplication::instance()) return false;
        // The timer ends the sleep when no event comes first.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        // With 50 ms left and pollMs 20 the timer gets 20; without done, 50.
        wake.start(static_cast<int>(done ? std::min<qint64>(left, pollMs) : left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
