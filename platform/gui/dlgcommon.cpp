#include "platform/gui/dlgcommon.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kMessageWindowProperty = "platMessageWindow";
}  // namespace

namespace plat {

void SetMessageWindow(QWidget* widget, HWND hwnd) {
    if (widget) widget->setProperty(kMessageWindowProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(hwnd)));
}

HWND MessageWindowOf(const QWidget* widget) {
    if (!widget) return nullptr;
    const QVariant linked = widget->property(kMessageWindowProperty);
    if (linked.isValid()) return reinterpret_cast<HWND>(linked.value<quintptr>());
    // Frames and views are widgets and windows at once.
    const auto* own = dynamic_cast<const Window*>(widget);
    return own ? own->Handle() : nullptr;
}

}  // namespace plat

void SetHelpFile(QWidget* window) {
    static const UINT findHelp = RegisterWindowMessage("Qd_FIND_HELP");
    for (QWidget* w = window; w; w = w->parentWidget()) {
        const HWND hwnd = plat::MessageWindowOf(w);
        if (hwnd && IsWindow(hwnd) && SendMessage(hwnd, findHelp, 0, 0) != 0) return;
    }
}

BOOL IsDescendant(const QWidget* ancestor, const QWidget* window) {
    if (!ancestor || !window) return FALSE;
    for (const QWidget* w = window; !w->isWindow();) {
        w = w->parentWidget();
        if (!w) return FALSE;
        if (w == ancestor) return TRUE;
    }
    return FALSE;
}
