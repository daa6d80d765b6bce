// Window services of the common dialog library: which window of the
// program gets a help request, and whether one window lies within another.
#pragma once
#include "platform/winmsg.h"
#include "platform/wintypes.h"

class QPoint;
class QWidget;

namespace plat {

// Links a widget with the window that receives its messages, for widgets
// whose message window is a separate object (a dialog of QdCommonDlg).
void SetMessageWindow(QWidget* widget, HWND hwnd);

// The screen point of WM_HELPHITTEST, and the message's lParam for one.
QPoint HelpHitTestPoint(LPARAM lParam);
LPARAM HelpHitTestParam(const QPoint& screenPoint);
// The help id of what lies at screenPoint within picked: WM_HELPHITTEST goes
// to picked's message window and then to each parent's in turn until one
// answers nonzero; a window without an answer may carry its own "helpId".
// 0 when nothing names a topic.
DWORD HelpIdAt(QWidget* picked, const QPoint& screenPoint);
// The widget's message window: the one linked to it, or the widget itself
// when it is a window; null for neither.
HWND MessageWindowOf(const QWidget* widget);

}  // namespace plat

// Sets the application's help file for the context of window: "Qd_FIND_HELP"
// goes to the window and then to each parent in turn until one answers
// nonzero (a page, a dialog or the main frame sets the file it knows).
void SetHelpFile(QWidget* window);

// TRUE when window lies within ancestor: ancestor is one of its parents
// inside one top-level window. A window never lies within itself, and a
// dialog or another top-level window does not lie within its owner.
BOOL IsDescendant(const QWidget* ancestor, const QWidget* window);
