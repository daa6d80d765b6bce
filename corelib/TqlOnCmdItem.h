// A table of menu or toolbar commands: item i has a text and the attributes
// 1 (command id), 10 (style) and 11 (action). Writers grow the table; readers
// throw CInvalidArgException for an index outside it.
#pragma once
#include "corelib/CCmdUI.h"
#include "corelib/TqlArray.h"
#include "corelib/TqlRes.h"

#include <string>

class TqlOnCmdItem : public TqlArray<TqlRes<std::string>> {
public:
    enum : DWORD { ATTR_ID = 1, ATTR_STYLE = 10, ATTR_ACT = 11 };

    TqlOnCmdItem() = default;
    TqlOnCmdItem(const TqlOnCmdItem& other) = default;
    TqlOnCmdItem& operator=(const TqlOnCmdItem& other);

    int SetItem(int index, DWORD id, const std::string& text, DWORD style, DWORD act);
    int SetID(int index, DWORD id);
    int SetStyle(int index, DWORD style);
    int SetAct(int index, DWORD act);
    int SetTXT(int index, const std::string& text);

    int GetItem(int index, DWORD& id, std::string& text, DWORD& style, DWORD& act) const;
    int GetID(int index, DWORD& id) const;
    int GetStyle(int index, DWORD& style) const;
    int GetAct(int index, DWORD& act) const;
    int GetTXT(int index, std::string& text) const;
    int GetNumberOfItems(int& n) const;

    // Enables ui when an item carries its command id: 1; else 0 (ui untouched).
    int OnUpdateCommand(CCmdUI* ui) const;

private:
    TqlRes<std::string>& Grow(int index);
};
