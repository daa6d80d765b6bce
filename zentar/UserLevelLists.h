// The user-level drop-down lists of the preference dialogs: each list offers
// the levels by name with the level as item data, up to the user's highest
// allowed level, and selects the level stored for its area.
#pragma once
#include "corelib/TqlWinRegistry.h"
#include "platform/wintypes.h"

#include <vector>

class QWidget;

struct UserLevelList {
    int controlId;
    const char* valueName;  // the level's value under the user-level key
};

class UserLevelLists {
public:
    UserLevelLists(QWidget* dialog, std::vector<UserLevelList> lists);

    // Empties the lists and fills them: "Easy Mode" (8), "Detailed Mode"
    // (12), "Too Much Mode" (14), "System Mode" (15) in that order, stopping
    // after the one equal to the user's MaxLevel (all four when none is).
    void Fill(TqlWinRegistry& settings);
    // Stores each list's selected level, in the lists' order; a list with
    // nothing selected stores -1, which the settings keep as the lowest level.
    void Store(TqlWinRegistry& settings);
    // The level a list's selection carries; -1 when nothing is selected.
    int Selected(int controlId) const;

private:
    QWidget* m_dialog;
    std::vector<UserLevelList> m_lists;
};
