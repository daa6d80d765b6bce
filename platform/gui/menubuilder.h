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

// Replaces the bar's pop-ups with those of t. An entry's text after a tab
// ("&New\tCtrl+N") is its shortcut. Every action carries its command id as
// the property "cmdId".
void FillMenuBar(QMenuBar* bar, const MenuTemplate& t, MenuCommand onCommand, MenuUpdate update = {});
// The pop-up entries of items into menu (used for the bar's pop-ups).
void FillMenu(QMenu* menu, const std::vector<MenuItem>& items, const MenuCommand& onCommand, const MenuUpdate& update);

}  // namespace plat
