// The tool bar of a window that is not a main window (the program editor's
// frame): its buttons carry command ids, and their enabled and checked
// states come from the owner's update handler when the owner asks.
#pragma once
#include "platform/wintypes.h"

#include <QAction>
#include <QToolBar>

#include <functional>

class CDlgToolBar : public QToolBar {
public:
    struct State {
        bool enabled = true;
        bool checked = false;
        bool checkable = false;
    };
    using Updater = std::function<bool(UINT id, State& state)>;  // false: no handler

    explicit CDlgToolBar(QWidget* parent) : QToolBar(parent) { setObjectName("CDlgToolBar"); }

    // Updates every button; without a handler a button is disabled when disableWithout is set.
    void UpdateCmdUI(const Updater& update, bool disableWithout) {
        if (!isVisible() || !parentWidget()) return;
        for (QAction* a : actions()) {
            if (a->isSeparator()) continue;
            State s;
            const UINT id = a->data().toUInt();
            if (!update(id, s)) {
                if (disableWithout) a->setEnabled(false);
                continue;
            }
            a->setEnabled(s.enabled);
            a->setCheckable(s.checkable);
            if (s.checkable) a->setChecked(s.checked);
        }
    }
    QAction* Action(UINT id) const {
        for (QAction* a : actions())
            if (!a->isSeparator() && a->data().toUInt() == id) return a;
        return nullptr;
    }
};
