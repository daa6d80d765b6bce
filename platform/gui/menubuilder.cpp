#include "platform/gui/menubuilder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace plat {

namespace {

QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

void FillMenu(QMenu* menu, const std::vector<MenuItem>& items, const MenuCommand& onCommand, const MenuUpdate& update,
              const MenuCheck& check) {
    for (const MenuItem& item : items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
            continue;
        }
        if (item.IsPopup()) {
            QMenu* sub = menu->addMenu(Latin1(item.text));
            FillMenu(sub, item.items, onCommand, update, check);
            continue;
        }
        const size_t tab = item.text.find('\t');
        QAction* a = menu->addAction(Latin1(item.text.substr(0, tab)));
        // The entry's key runs it while the window is active, whatever has
        // the focus (the menu bar itself after a menu was closed).
        if (tab != std::string::npos) a->setShortcut(QKeySequence(Latin1(item.text.substr(tab + 1))));
        a->setProperty("cmdId", item.id);
        a->setEnabled((item.flags & 0x01) == 0);
        a->setCheckable((item.flags & 0x08) != 0);
        a->setChecked((item.flags & 0x08) != 0);
        const UINT id = item.id;
        QObject::connect(a, &QAction::triggered, menu, [onCommand, id] {
            if (onCommand) onCommand(id);
        });
    }
    if (update) {
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, update, check] {
            for (QAction* a : menu->actions()) {
                const QVariant id = a->property("cmdId");
                if (!id.isValid()) continue;
                a->setEnabled(update(id.toUInt()));
                if (const int on = check ? check(id.toUInt()) : -1; on >= 0) {
                    a->setCheckable(true);
                    a->setChecked(on != 0);
                }
            }
        });
        // A closed menu's entries keep their keys alive: the command's own
        // rule, asked when the key runs it, decides then, not the state the
        // entry had when the menu was last open.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
            for (QAction* a : menu->actions())
                if (a->property("cmdId").isValid() && !a->shortcut().isEmpty()) a->setEnabled(true);
        });
        for (QAction* a : menu->actions())
            if (a->property("cmdId").isValid() && !a->shortcut().isEmpty()) a->setEnabled(true);
    }
}

void FillMenuBar(QMenuBar* bar, const MenuTemplate& t, MenuCommand onCommand, MenuUpdate update, MenuCheck check) {
    bar->clear();
    for (const MenuItem& item : t.items) {
        if (!item.IsPopup()) continue;  // a bar holds pop-ups only
        QMenu* popup = bar->addMenu(Latin1(item.text));
        FillMenu(popup, item.items, onCommand, update, check);
    }
}

}  // namespace plat
