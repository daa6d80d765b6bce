// The pictures of the program editor's tool-bar buttons, drawn at run time
// (16 by 15 pixels): the family module's tool bar names the commands, the
// library draws them. A command without a picture of its own gets none.
#pragma once
#include "platform/wintypes.h"

#include <QIcon>

QIcon EditorToolIcon(UINT commandId);
