// Layout and control helpers of the Ethernet and packed-word pages.
#pragma once
#include "corelib/TqlVariant.h"
#include "registry/VariantInt.h"
#include "viewkit/CSoftView.h"
#include "viewkit/IViewkit.h"

#include <QWidget>

#include <algorithm>

namespace fieldbus {

// A control's rectangle in the page's coordinates (control rectangles come
// in screen coordinates; the view's origin turns them into the page's).
inline RECT PlaceOf(IViewkit* control, CSoftView* view) {
    RECT r{};
    if (!control || FAILED(control->GetWindowRect(&r))) return RECT{};
    int x = 0, y = 0;
    if (QWidget* window = view ? view->GetWindow() : nullptr) {
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        x = origin.x();
        y = origin.y();
    }
    return RECT{r.left - x, r.top - y, r.right - x, r.bottom - y};
}

// Keeps a control's top left corner and stretches it to the page's right
// and bottom edges less the margins given.
inline void StretchFromPlace(IViewkit* control, CSoftView* view, int width, int height, int right, int bottom) {
    if (!control) return;
    const RECT r = PlaceOf(control, view);
    const int left = std::max(0, static_cast<int>(r.left)), top = std::max(0, static_cast<int>(r.top));
    control->SetWindowPos(left, top, std::max(0, width - right - left), std::max(0, height - bottom - top));
}

// A value as an int; 0 when it holds no number.
inline int IntOf(const TqlVariant& v) {
    int64_t n = 0;
    return VariantToInt64(v, n) ? static_cast<int>(n) : 0;
}

// Whether a control is enabled; FALSE without one.
inline BOOL IsEnabled(IViewkit* control) {
    BOOL on = FALSE;
    if (control) control->IsWindowEnabled(&on);
    return on;
}

}  // namespace fieldbus
