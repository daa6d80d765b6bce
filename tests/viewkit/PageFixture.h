// A page widget holding item widgets by control id, as the dialog builder
// makes them, with a message window for what items post to their page.
#pragma once
#include "ViewkitFakes.h"
#include "viewkit/SvcSoftControl.h"

#include <QWidget>

#include <list>
#include <memory>
#include <vector>

namespace vkt {

class Page {
public:
    Page() : window([this](UINT m, WPARAM w, LPARAM l) {
          posted.push_back({m, w, l});
          return 0;
      }) {
        App();
        widget.setProperty(kSvcPageHwndProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(window.Handle())));
        widget.resize(400, 300);
    }
    template <typename W>
    W* Add(int id, QRect rect = QRect(10, 10, 120, 24)) {
        auto* w = new W(&widget);
        w->setProperty("ctrlId", id);
        w->setGeometry(rect);
        return w;
    }
    // A publisher that outlives every control of the page.
    template <typename... A>
    FakePublisher& Pub(A&&... args) {
        return pubs.emplace_back(std::forward<A>(args)...);
    }
    struct Posted {
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    AppInit init;
    std::list<FakePublisher> pubs;
    QWidget widget;
    plat::FunctionWindow window;
    std::vector<Posted> posted;
};

}  // namespace vkt
