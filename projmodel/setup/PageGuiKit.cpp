#include "projmodel/setup/PageGuiKit.h"

#include <QGuiApplication>
#include <QTimer>

#include <map>

namespace setup {

namespace {
// Timer id -> timer; touched on the GUI thread only.
std::map<UINT, PageTimer*>& Timers() {
    static std::map<UINT, PageTimer*> timers;
    return timers;
}
UINT NextId() {
    static UINT last = 0;
    if (++last == 0) ++last;
    return last;
}
}  // namespace

PageTimer::PageTimer(std::function<void()> onFire) : m_onFire(std::move(onFire)) {}

PageTimer::~PageTimer() { Cancel(); }

UINT PageTimer::Start(int ms) {
    Cancel();
    m_id = NextId();
    Timers()[m_id] = this;
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
    }
    m_timer->disconnect();
    const UINT id = m_id;
    QObject::connect(m_timer.get(), &QTimer::timeout, [id] { PageTimer::Fire(id); });
    m_timer->start(ms);
    return id;
}

void PageTimer::Cancel() {
    if (m_timer) m_timer->stop();
    if (m_id != 0) Timers().erase(m_id);
    m_id = 0;
}

bool PageTimer::Fire(UINT id) {
    auto it = Timers().find(id);
    if (it == Timers().end()) return false;
    PageTimer* timer = it->second;
    Timers().erase(it);
    if (timer->m_timer) timer->m_timer->stop();
    timer->m_id = 0;
    // The action may rebuild, or even delete, the page that owns the timer:
    // nothing of the timer is touched after it.
    std::function<void()> action = timer->m_onFire;
    if (action) action();
    return true;
}

size_t PageTimer::PendingCount() { return Timers().size(); }

WaitCursor::WaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::restoreOverrideCursor();
}

}  // namespace setup
