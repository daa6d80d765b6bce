// The mark a device's state has in the upgrade dialogs' lists: a coloured
// disc with a sign.
#pragma once
#include <QIcon>

// state: a dialog's enumFlashState (0 not supported, 1 prevented, 2
// information, 3 flashable); any other value is drawn as not supported.
QIcon FlashStateIcon(int state);
