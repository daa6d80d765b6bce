// A command-update request: the command id that a menu item or toolbar
// button asks about, whether a handler enabled it, and whether it marked it
// checked (a command that is on or off, such as Feedhold).
#pragma once
#include "platform/wintypes.h"

#include <string>

class CCmdUI {
public:
    explicit CCmdUI(UINT id = 0) : m_nID(id) {}
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE) {
        m_bEnabled = on;
        m_bEnableChanged = TRUE;
    }
    virtual void SetCheck(int check = 1) {
        m_nCheck = check;
        m_bCheckChanged = TRUE;
    }
    virtual void SetText(const char*) {}
    // Why the command is greyed (its button's tip and the status bar's
    // prompt say it); empty: the command's own prompt.
    virtual void SetReason(const char* reason) { m_strReason = reason ? reason : ""; }

    UINT m_nID;
    BOOL m_bEnabled = FALSE;
    BOOL m_bEnableChanged = FALSE;
    int m_nCheck = 0;
    BOOL m_bCheckChanged = FALSE;
    std::string m_strReason;
};
