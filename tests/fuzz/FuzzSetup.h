// What a fuzz target's start sets up besides its folder (FuzzFiles.h):
// every message box answered at once with its first button, and for targets
// that make windows an offscreen application.
#pragma once
#include "FuzzFiles.h"
#include "platform/gui/msgbox.h"

namespace fuzz {

// The private folder, and every box answered with its first button; nothing is kept.
inline void AnswerEveryBox() {
    Folder();
    plat::SetMessageBoxAnswerer([](const plat::MessageBoxRequest& r) { return plat::DefaultAnswer(r.type); });
}

}  // namespace fuzz
