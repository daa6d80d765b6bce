// Menus from a menu template of a resource module: a menu bar of pop-ups
// whose commands go to one handler, each enabled by an update rule asked
// just before its pop-up opens.
#pragma once
#include "platform/resmodule.h"

#include <functional>

class QMenu;
class QMenuBar;

namespace plat {

using MenuCommand = std::function<void(UINT id)>;
// TRUE when the command may be chosen now; without a rule every command is.
using MenuUpdate = std::function<bool(UINT id)>;
// Whether the command is on now (1) or off (0); -1 when it is not a command
// that is on or off, whose entry keeps the check mark of its template.
using MenuCheck = std::function<int(UINT id)>;

// Replaces the bar's pop-ups with those of t. An entry's text after a tab
// ("&New\tCtrl+N") is its shortcut. Every action carries its command id as
// the property "cmdId".
// check, asked with update, marks the entries of commands that are on.
void FillMenuBar(QMenuBar* bar, const MenuTemplate& t, MenuCommand onCommand, MenuUpdate update = {},
                 MenuCheck check = {});
// The pop-up entries of items into menu (used for the bar's pop-ups).
void FillMenu(QMenu* menu, const std::vector<MenuItem>& items, const MenuCommand& onCommand, const MenuUpdate& update,
              const MenuCheck& check = {});

}  // namespace plat
