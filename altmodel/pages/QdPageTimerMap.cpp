/*
 * Keeps polling timers in one shared map from id to page, routine and QTimer. Start fills an entry
 * and connects its ticks to OnTimer, which looks the id up again on each tick; Stop erases the
 * entry.
 */
#include "altmodel/pages/QdPageTimerMap.h"

#include <QTimer>

#include <map>
#include <memory>
#include <utility>

namespace {

struct PageTimer {
    const void* page = nullptr;
    std::function<void()> routine;
    std::unique_ptr<QTimer, void (*)(QTimer*)> timer{nullptr, [](QTimer* t) {
                                                          // It may be ticking right now: deleted once it returns.
                                                          t->stop();
                                                          t->deleteLater();
                                                      }};
};

std::map<WORD, PageTimer>& Timers() {
    static std::map<WORD, PageTimer> timers;
    return timers;
}

}  // namespace

WORD QdPageTimerMap::Start(const void* page, std::function<void()> routine, UINT periodMs) {
    static WORD lastId = 0;
    // After 65535 the counter wraps to 0, which is skipped, and ids still in the map are passed
    // over, so a long-lived timer keeps its id to itself.
    do {
        if (++lastId == 0) ++lastId;
    } while (Timers().count(lastId));
    const WORD id = lastId;
    PageTimer& entry = Timers()[id];
    entry.page = page;
    entry.routine = std::move(routine);
    entry.timer.reset(new QTimer);
    entry.timer->setInterval(static_cast<int>(periodMs));
    // Captures the id and not the entry, so a tick can't reach an erased entry through a stale
    // reference.
    QObject::connect(entry.timer.get(), &QTimer::timeout, [id] { OnTimer(id); });
    entry.timer->start();
    return id;
}

// Erasing destroys the entry, and its deleter stops the timer.
void QdPageTimerMap::Stop(WORD id) { Timers().erase(id); }

void QdPageTimerMap::OnTimer(WORD id) {
    auto it = Timers().find(id);
    if (it == Timers().end()) return;
    // A copy: the routine may stop its own timer.
    const std::function<void()> routine = it->second.routine;
    if (routine) routine();
}

const void* QdPageTimerMap::PageOf(WORD id) {
    auto it = Timers().find(id);
    return it == Timers().end() ? nullptr : it->second.page;
}

size_t QdPageTimerMap::Size() { return Timers().size(); }
