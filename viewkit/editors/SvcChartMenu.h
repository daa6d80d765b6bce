// The context menu of the chart controls: the items of a page's command
// table whose act value is 1; the chosen command goes to the main window.
#pragma once
#include <QPoint>

class QWidget;
class TqlOnCmdItem;

// Shows the menu at a screen point; nothing when there is no table.
void SvcShowChartMenu(const TqlOnCmdItem* items, QWidget* owner, const QPoint& screenPos);
