// Hands work from any thread to the GUI thread. The work runs there once
// the GUI thread takes its events, and only while the poster lives (the
// poster is destroyed on the GUI thread, so the check there is safe).
#pragma once
#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <memory>

namespace diag {

class GuiPoster {
public:
    void Post(std::function<void()> work) const {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        std::weak_ptr<const int> alive = m_alive;
        QMetaObject::invokeMethod(
            app, [alive, work = std::move(work)] {
                if (alive.lock()) work();
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

}  // namespace diag
