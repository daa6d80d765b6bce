/*
 * Passes text and type to plat::MessageBox and returns its result unchanged.
 */
#include "corelib/CoreMessageBox.h"

#include "platform/gui/msgbox.h"

int CoreMessageBox(const std::string& text, UINT type) { return plat::MessageBox(text, std::string(), type); }
