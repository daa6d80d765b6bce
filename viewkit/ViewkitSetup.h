// What the library sets up when it is loaded: the window messages its
// windows handle (equal names give equal numbers in the whole process), its
// own resource module in the resource chain (the blank form of the soft
// view), and the interpolation name tables of the cam editor.
#pragma once
#include "platform/wintypes.h"

#include <string>
#include <vector>

struct ViewkitNamedValue {
    std::string text;
    int value;
};

class ViewkitSetup {
public:
    static UINT FindHelpMsg();         // "Qd_FIND_HELP"
    static UINT FindReplaceMsg();      // "commdlg_FindReplace"
    // ("0 Linear", 0) … ("4 JerkFree", 4)
    static const std::vector<ViewkitNamedValue>& CamInterpolations();
    // ("0 Linear", 0), ("5 Cubic", 5)
    static const std::vector<ViewkitNamedValue>& SecondCamInterpolations();
    // The text of a value in a table; empty when it has none.
    static std::string TextOf(const std::vector<ViewkitNamedValue>& table, int value);
    // Whether the library's own resource module was found at load.
    static bool ResourcesLoaded();
};
