// One item of a decoded dialog template: what the soft view needs to create
// its soft control.
#pragma once
#include "platform/wintypes.h"

#include <string>

struct BaseDlgItem {
    DWORD id = 0;             // a 16-bit id of the classic layout is zero-extended (0xFFFF: no id)
    BOOL classIsAtom = FALSE;
    WORD classAtom = 0;       // 0x80 button … 0x85 combo box; meaningful only when classIsAtom
    std::string className;    // empty when the class is an atom
    std::string text;         // empty when the template gives none or an ordinal
    DWORD style = 0;
};
