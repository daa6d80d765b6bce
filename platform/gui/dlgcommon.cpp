/*
 * Finds which window should answer a help request and tests containment between widgets. HelpIdAt
 * and SetHelpFile both climb the parent chain, use MessageWindowOf to get each widget's handle and
 * stop at the first nonzero answer.
 */
#include "platform/gui/dlgcommon.h"

#include <QPoint>
#include <QVariant>

#include <cstdint>
#include <QWidget>

namespace {
constexpr const char* kMessageWindowProperty = "platMessageWindow";
}  // namespace

namespace plat {

void SetMessageWindow(QWidget* widget, HWND hwnd) {
    // Stored as an integer, and a stored null still counts as a link: MessageWindowOf then returns
    // null without trying the widget itself.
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

// Each half is sign-extended, since screen coordinates can be negative left of or above the
// primary monitor: 0x000AFFFB unpacks to (-5, 10).
QPoint HelpHitTestPoint(LPARAM lParam) {
    const auto packed = static_cast<uint32_t>(lParam);
    return QPoint(static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16));
}

LPARAM HelpHitTestParam(const QPoint& screenPoint) {
    // Narrowing to 16 bits first keeps the sign bits of a negative x out of the half that holds y.
    const uint32_t packed = (static_cast<uint32_t>(static_cast<uint16_t>(screenPoint.y())) << 16) |
                            static_cast<uint16_t>(screenPoint.x());
    return static_cast<LPARAM>(packed);
}

DWORD HelpIdAt(QWidget* picked, const QPoint& screenPoint) {
    for (QWidget* w = picked; w; w = w->parentWidget()) {
        const HWND hwnd = MessageWindowOf(w);
        // A linked handle can outlive its window, so it is checked before sending.
        if (hwnd && IsWindow(hwnd))
            if (const auto id = static_cast<DWORD>(SendMessage(hwnd, WM_HELPHITTEST, 0, HelpHitTestParam(screenPoint))))
                return id;
        const QVariant own = w->property("helpId");
        if (own.isValid() && own.toUInt() != 0) return own.toUInt();
    }
    return 0;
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
    // Testing isWindow before each step up ends the walk at the top-level window, so its owner is
    // never reached.
    for (const QWidget* w = window; !w->isWindow();) {
        w = w->parentWidget();
        if (!w) return FALSE;
        if (w == ancestor) return TRUE;
    }
    return FALSE;
}
