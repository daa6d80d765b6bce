// The data of one row of a tree list: a value of the owner's choosing, the
// user's mark, whether it can be marked, and one entry per column.
#pragma once
#include "platform/wintypes.h"

#include <QColor>
#include <string>
#include <vector>

class CTLItem {
public:
    struct tagSubItem {
        int image = -1;
        int selectedImage = -1;
        std::string text;
        BOOL bold = FALSE;
        QColor colour;  // invalid: the window-text colour
    };

    // The entry of a column; writing beyond the end grows the array first.
    tagSubItem& Column(int column);
    const tagSubItem* ColumnIf(int column) const;

    DWORD m_data = 0;
    BOOL m_marked = FALSE;
    BOOL m_enabled = TRUE;
    std::vector<tagSubItem> m_columns;
};
