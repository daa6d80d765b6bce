// What a user could not read of a page as the project view shows it: a
// control past its parent (where the page does not scroll to it), two
// controls over each other, a text longer than the control that shows it,
// in the font the control has, an empty text below the controls shown.
#pragma once
#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace pagetest {

inline std::string Named(QWidget* w) {
    std::string text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text().toStdString();
    return std::to_string(w->property("ctrlId").toInt()) + (text.empty() ? "" : " \"" + text + "\"");
}

// The text a control shows, when it is longer than the room the control gives it.
inline bool TextCutOff(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText) return false;
        const QRect room = label->contentsRect();
        // A text that wraps needs the lines it wraps into.
        const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                             label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
        return need.width() > room.width() || need.height() > room.height();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return !button->text().isEmpty() && button->sizeHint().width() > button->width();
    return false;
}

// What a user could not read of the controls below root: each finding names
// the control by its id and text.
inline std::vector<std::string> Unreadable(QWidget* root) {
    std::vector<std::string> found;
    std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        std::vector<QWidget*> controls;
        bool scrolls = false;  // a page wider or higher than its view scrolls to what lies past it
        for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!w->isVisibleTo(root)) continue;
            scrolls = scrolls || qobject_cast<QScrollBar*>(w);
            // An empty text shows nothing to read or to cover.
            auto* label = qobject_cast<QLabel*>(w);
            if (w->property("ctrlId").isValid() && !(label && label->text().isEmpty())) controls.push_back(w);
            walk(w);
        }
        // A scroll bar runs along its view's right or bottom edge.
        for (QWidget* w : parent->findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect g = w->geometry();
            if (w->isVisibleTo(root) && g.right() != parent->width() - 1 && g.bottom() != parent->height() - 1)
                found.push_back("a scroll bar lies inside its view at " + std::to_string(g.left()) + "," +
                                std::to_string(g.top()));
        }
        // An empty text out of its view and below every control shown would
        // make the page scroll down to nothing.
        QRect shown;
        for (QWidget* w : controls) shown |= w->geometry();
        for (QLabel* w : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect g = w->geometry();
            if (w->isVisibleTo(root) && w->property("ctrlId").isValid() && w->text().isEmpty() && !g.isNull() &&
                !shown.isNull() && !parent->rect().contains(g) && g.bottom() > shown.bottom())
                found.push_back("the empty text " + Named(w) + " lies below the controls shown, at " +
                                std::to_string(g.left()) + "," + std::to_string(g.top()));
        }
        for (size_t i = 0; i < controls.size(); ++i) {
            QWidget* w = controls[i];
            if (!scrolls && !parent->rect().contains(w->geometry())) {
                const QRect g = w->geometry();
                found.push_back(Named(w) + " goes past its parent (" + std::to_string(g.right()) + "," +
                                std::to_string(g.bottom()) + " in " + std::to_string(parent->width()) + "x" +
                                std::to_string(parent->height()) + ")");
            }
            if (TextCutOff(w)) found.push_back(Named(w) + " is cut off");
            if (qobject_cast<QGroupBox*>(w)) continue;  // a frame drawn around its controls
            for (size_t j = i + 1; j < controls.size(); ++j)
                if (!qobject_cast<QGroupBox*>(controls[j]) && w->geometry().intersects(controls[j]->geometry()))
                    found.push_back(Named(w) + " overlaps " + Named(controls[j]));
        }
    };
    walk(root);
    return found;
}

}  // namespace pagetest
