#include "projmodel/motion/MotionLayout.h"

#include "platform/gui/dialogbuilder.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "viewkit/CSoftView.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <map>

namespace motion {

namespace {
constexpr int kRowHeight = 22;
const char* const kRowProperty = "motionRow";

// The width a label's text needs on one line; 0 for anything else.
int TextNeed(QWidget* w) {
    auto* label = qobject_cast<QLabel*>(w);
    return label && !label->text().isEmpty() ? label->fontMetrics().horizontalAdvance(label->text()) + 8 : 0;
}

// The width a push button (or a control holding one) needs to show its
// caption whole, in its own font and style, with the gap to its neighbour;
// a label's text need; 0 for anything else.
int CaptionNeed(QWidget* w) {
    auto* button = qobject_cast<QPushButton*>(w) ? qobject_cast<QPushButton*>(w) : w->findChild<QPushButton*>();
    if (!button) return TextNeed(w);
    return button->text().isEmpty() ? 0 : button->sizeHint().width() + (w->width() - button->width()) + 2;
}
}  // namespace

QWidget* ControlWidget(const BaseViewManager& page, UINT id) {
    CUApp* uapp = page.GetpUApp();
    CSoftView* view = uapp ? uapp->GetSoftView() : nullptr;
    QWidget* root = view ? view->GetWindow() : nullptr;
    return root ? plat::FindControl(root, static_cast<int>(id)) : nullptr;
}

void ShareRow(QWidget* w, QWidget* with) {
    if (!w || !with || w == with) return;
    if (!with->property(kRowProperty).isValid()) with->setProperty(kRowProperty, with->geometry().top() / 4);
    w->setProperty(kRowProperty, with->property(kRowProperty));
    const QRect at = with->geometry();
    w->setGeometry(at.left(), at.top(), at.width(), w->height());
}

int FlowRows(const BaseViewManager& page, QWidget* dialog, const QRect& box, int columns,
             const std::vector<QWidget*>& skip) {
    if (!dialog || columns < 1 || box.width() <= 0) return box.top();
    std::map<int, std::vector<QWidget*>> all, rows;  // by the template's row
    for (QWidget* w : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only the template's controls and labels: the view's own scroll bars keep their edges.
        if (!w->property("ctrlId").isValid() || std::find(skip.begin(), skip.end(), w) != skip.end()) continue;
        if (!w->property(kRowProperty).isValid()) w->setProperty(kRowProperty, w->geometry().top() / 4);
        all[w->property(kRowProperty).toInt()].push_back(w);
    }
    for (auto& [row, widgets] : all) {
        // The template's own label of a value goes and comes with its value.
        bool values = false, shown = false;
        for (QWidget* w : widgets)
            if (!qobject_cast<QLabel*>(w)) values = true, shown = shown || !w->isHidden();
        for (QWidget* w : widgets)
            if (values && qobject_cast<QLabel*>(w) && !page.GetControl(static_cast<UINT>(w->property("ctrlId").toInt())))
                w->setVisible(shown);
        for (QWidget* w : widgets)
            if (!w->isHidden()) rows[row].push_back(w);
    }
    // A row of empty texts shows nothing and takes no place: left where the
    // template put it, below the band, it would make the page scroll to it.
    // It keeps a point at the band's corner until it has a text to show.
    for (auto it = rows.begin(); it != rows.end();) {
        const bool empty = std::all_of(it->second.begin(), it->second.end(), [](QWidget* w) {
            auto* label = qobject_cast<QLabel*>(w);
            return label && label->text().trimmed().isEmpty();
        });
        if (empty)
            for (QWidget* w : it->second) w->setGeometry(box.left(), box.top(), 1, 1);
        it = empty ? rows.erase(it) : std::next(it);
    }
    const auto isButton = [](QWidget* w) { return qobject_cast<QPushButton*>(w) || w->findChild<QPushButton*>(); };
    for (auto& [row, widgets] : rows)
        std::sort(widgets.begin(), widgets.end(),
                  [](QWidget* a, QWidget* b) { return a->geometry().left() < b->geometry().left(); });
    // What the page's texts need on one line: the widest label before a
    // value and the widest units after one; a value field takes a 32-bit
    // number. The band has as many columns as a label, a value and units fit
    // in side by side, up to the columns asked for.
    int labelNeed = 0, unitsNeed = 0;
    for (auto& [row, widgets] : rows) {
        if (widgets.size() < 2 || widgets.size() > 3 || std::all_of(widgets.begin(), widgets.end(), isButton)) continue;
        labelNeed = std::max(labelNeed, TextNeed(widgets.front()));
        if (widgets.size() == 3) unitsNeed = std::max(unitsNeed, TextNeed(widgets.back()));
    }
    const int valueNeed = dialog->fontMetrics().horizontalAdvance(QStringLiteral("-2147483648")) + 12;
    while (columns > 1 && box.width() / columns - 8 < labelNeed + valueNeed + unitsNeed) --columns;
    const int cell = box.width() / columns;
    // The rows in the template's order; a row of buttons whose captions do
    // not fit beside each other in a cell goes on over further rows.
    std::vector<std::vector<QWidget*>> lines;
    for (auto& [row, widgets] : rows) {
        if (!std::all_of(widgets.begin(), widgets.end(), isButton)) {
            lines.push_back(widgets);
            continue;
        }
        std::vector<QWidget*> line;
        int used = 0;
        for (QWidget* w : widgets) {
            const int want = CaptionNeed(w);
            if (!line.empty() && used + want > cell - 8) {
                lines.push_back(line);
                line.clear();
                used = 0;
            }
            line.push_back(w);
            used += want;
        }
        if (!line.empty()) lines.push_back(line);
    }
    const int perColumn = std::max<int>(1, (static_cast<int>(lines.size()) + columns - 1) / columns);
    int n = 0;
    for (auto& widgets : lines) {
        const int x0 = box.left() + (n / perColumn) * cell + 4, y = box.top() + (n % perColumn) * kRowHeight + 3;
        // A row of buttons (or of more than a label, value and units) gives
        // each control what its caption needs and shares the rest of its
        // cell evenly (evenly all of it, when the captions do not fit side
        // by side). Otherwise the labels of the band take one width,
        // the units one width, and the values what is left between them, so
        // that the values line up; a label or units text longer than the
        // cell allows (two thirds, one third) takes from its value.
        const bool buttons = widgets.size() > 3 || std::all_of(widgets.begin(), widgets.end(), isButton);
        const int room = cell - 8;
        std::vector<int> widths(widgets.size(), 0);
        if (buttons) {
            int needed = 0;
            for (size_t k = 0; k < widgets.size(); ++k) needed += widths[k] = CaptionNeed(widgets[k]);
            if (needed > room) std::fill(widths.begin(), widths.end(), 0), needed = 0;
            const int n = static_cast<int>(widgets.size());
            for (int k = 0; k < n; ++k) widths[k] += (room - needed) / n + (k < (room - needed) % n ? 1 : 0);
        } else if (widgets.size() == 1) {
            widths[0] = room;
        } else {
            widths[0] = std::max({room * 30 / 100, std::min(labelNeed, room * 2 / 3), std::min(TextNeed(widgets[0]), room * 2 / 3)});
            if (widgets.size() == 3)
                widths[2] = std::max({room * 15 / 100, std::min(unitsNeed, room / 3), std::min(TextNeed(widgets[2]), room / 3)});
            widths[1] = std::max(room - widths[0] - (widgets.size() == 3 ? widths[2] : 0), 0);
        }
        int x = x0;
        for (size_t k = 0; k < widgets.size(); ++k) {
            widgets[k]->setGeometry(x, y, std::max(widths[k] - 2, 0), kRowHeight - 2);
            x += widths[k];
        }
        ++n;
    }
    return box.top() + perColumn * kRowHeight + 6;
}

void ArrangeMainDialog(const BaseViewManager& page, UINT fill, const RECT& area, int columns) {
    QWidget* big = ControlWidget(page, fill);
    QWidget* dialog = big ? big->parentWidget() : nullptr;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (!dialog || width <= 0 || height <= 0) return;
    const int band = FlowRows(page, dialog, QRect(0, 0, width, height), columns, {big});
    big->setGeometry(0, band, std::max(width - 5, 0), std::max(height - band - 5, 80));
}

}  // namespace motion
