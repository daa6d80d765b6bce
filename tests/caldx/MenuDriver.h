// The program's menus as a user works them in the tests: a pop-up of the
// main window's menu bar is opened (its entries ask their update rules), and
// an entry is chosen only when it is enabled.
#pragma once
#include "appframe/MainFrame.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace menus {

// A picture of the widget, kept in the shots folder the test is given.
inline void Shot(QWidget* w, const std::string& name) {
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(dir) + "/" + name)));
    }
}

inline QMenu* Popup(MainFrame* frame, const char* title) {
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == QString::fromLatin1(title)) return a->menu();
    return nullptr;
}

// The entry of a pop-up (or of its sub-menu, "Sub>Entry"), after the pop-up
// asked every entry's update rule, as it does when it opens.
inline QAction* Entry(MainFrame* frame, const char* popup, const std::string& path) {
    QMenu* menu = Popup(frame, popup);
    if (!menu) return nullptr;
    std::string rest = path;
    for (;;) {
        emit menu->aboutToShow();
        const size_t cut = rest.find('>');
        const QString name = QString::fromLatin1(rest.substr(0, cut).c_str());
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == name) found = a;
        if (!found || cut == std::string::npos) return found;
        menu = found->menu();
        if (!menu) return nullptr;
        rest = rest.substr(cut + 1);
    }
}

// Whether the entry is offered now.
inline bool Enabled(MainFrame* frame, const char* popup, const std::string& path) {
    QAction* a = Entry(frame, popup, path);
    return a && a->isEnabled();
}

// Chooses the entry; false (and a test failure) when it is missing or greyed.
inline bool Choose(MainFrame* frame, const char* popup, const std::string& path) {
    QAction* a = Entry(frame, popup, path);
    EXPECT_NE(a, nullptr) << popup << " > " << path;
    if (!a) return false;
    EXPECT_TRUE(a->isEnabled()) << popup << " > " << path << " is greyed";
    if (!a->isEnabled()) return false;
    a->trigger();
    return true;
}

// The texts of a menu's entries ("-" a separator, "<text> >" a sub-menu).
inline std::vector<std::string> Texts(QMenu* menu) {
    std::vector<std::string> out;
    if (!menu) return out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) out.push_back("-");
        else out.push_back(a->text().toStdString() + (a->menu() ? " >" : ""));
    }
    return out;
}

// Every command id of the menu bar, sub-menus included.
inline void CommandIds(QMenu* menu, std::vector<UINT>& out) {
    for (QAction* a : menu->actions()) {
        if (a->menu()) CommandIds(a->menu(), out);
        const QVariant id = a->property("cmdId");
        if (id.isValid()) out.push_back(id.toUInt());
    }
}

}  // namespace menus
