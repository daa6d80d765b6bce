// The message boxes that the foundation library shows; they go through the
// program's one message-box function, so tests and batch runs answer them.
#pragma once
#include "platform/wintypes.h"

#include <string>

int CoreMessageBox(const std::string& text, UINT type);
