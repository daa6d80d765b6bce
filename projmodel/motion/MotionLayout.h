// The layout of the motion objects' pages at run time. Their templates list
// one parameter per row (a label, its value and units; a row of buttons),
// longer than a page is high; the page flows those rows into columns across
// a band, hidden rows taking no place, and gives the rest of the page to
// its large control (the cam editor, the tab control).
#pragma once
#include "viewkit/ViewkitTypes.h"

#include <QRect>

#include <vector>

class BaseViewManager;
class QWidget;

namespace motion {

// The widget of one of the page's controls, or null.
QWidget* ControlWidget(const BaseViewManager& page, UINT id);

// Puts `w` on the row of `with`, at its place: two controls of which a page
// shows one at a time.
void ShareRow(QWidget* w, QWidget* with);

// Flows the rows of `dialog` (its direct children but those in `skip`) into
// `columns` columns across `box`, in the template's row order. A label of
// the template goes and comes with its row's value; a row of empty texts
// takes no place. Answers the bottom of the band.
int FlowRows(const BaseViewManager& page, QWidget* dialog, const QRect& box, int columns,
             const std::vector<QWidget*>& skip);

// A page's main dialog: its rows in a band of `columns` columns at the
// top, the control `fill` (the tab control) below them to 5 pixels inside
// the right and bottom edges.
void ArrangeMainDialog(const BaseViewManager& page, UINT fill, const RECT& area, int columns);

}  // namespace motion
