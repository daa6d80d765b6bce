/*
 * Turns a list of command items into a popup menu, waits for the choice and posts its id to the
 * main window as a command message.
 */
#include "viewkit/editors/SvcChartMenu.h"
#include "platform/eventloop.h"

#include "corelib/TqlOnCmdItem.h"
#include "platform/winmsg.h"
#include "viewkit/SvcSoftControl.h"

#include <QMenu>

namespace {
constexpr UINT kWmCommand = 0x0111;
constexpr DWORD kSeparatorStyle = 0x800;
}  // namespace

void SvcShowChartMenu(const TqlOnCmdItem* items, QWidget* owner, const QPoint& screenPos) {
    if (!items) return;
    QMenu menu(owner);
    int n = 0;
    items->GetNumberOfItems(n);
    for (int i = 0; i < n; ++i) {
        DWORD id = 0, style = 0, act = 0;
        std::string text;
        // Separators too need an act of 1 to appear.
        if (!items->GetItem(i, id, text, style, act) || act != 1) continue;
        if (style == kSeparatorStyle) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QString::fromLatin1(text.c_str()));
        a->setData(static_cast<uint>(id));
        // The style is tested bit by bit here, so 0x9 gives an entry both greyed and ticked.
        a->setEnabled(!(style & 0x1));  // MF_GRAYED
        a->setCheckable(style & 0x8);   // MF_CHECKED
        a->setChecked(style & 0x8);
    }
    if (menu.isEmpty()) return;
    plat::EnteringEventLoop("a menu");
    // Blocks until the menu closes; null means it was dismissed, and nothing is posted.
    if (QAction* chosen = menu.exec(screenPos)) {
        if (HWND main = SvcSoftControl::MainWindow())
            ::PostMessage(main, kWmCommand, chosen->data().toUInt(), 0);
    }
}
