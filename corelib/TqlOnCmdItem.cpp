/*
 * Keeps a list of command entries, each a text with id, style and act attributes, in the inherited
 * array. The setters go through Grow and so extend the list as needed, while the getters use the
 * checked GetAt and throw on an index outside it. OnUpdateCommand searches the entries to enable a
 * command.
 */
#include "corelib/TqlOnCmdItem.h"

TqlOnCmdItem& TqlOnCmdItem::operator=(const TqlOnCmdItem& other) {
    TqlArray<TqlRes<std::string>>::operator=(other);
    return *this;
}

// The reference is valid only until the array next changes size, so callers use it at once.
TqlRes<std::string>& TqlOnCmdItem::Grow(int index) {
    if (index < 0) throw CInvalidArgException();
    if (index >= GetSize()) SetSize(index + 1);
    return ElementAt(index);
}

int TqlOnCmdItem::SetItem(int index, DWORD id, const std::string& text, DWORD style, DWORD act) {
    TqlRes<std::string> item(text);
    item.SetAttribute(ATTR_ID, id);
    item.SetAttribute(ATTR_STYLE, style);
    item.SetAttribute(ATTR_ACT, act);
    // The finished item replaces the whole entry, unlike the single-field setters below, which
    // leave the other fields alone.
    Grow(index) = item;
    return 1;
}

// On an empty list, SetID(2, id) leaves three entries, the first two default-built.
int TqlOnCmdItem::SetID(int index, DWORD id) { Grow(index).SetAttribute(ATTR_ID, id); return 1; }
int TqlOnCmdItem::SetStyle(int index, DWORD style) { Grow(index).SetAttribute(ATTR_STYLE, style); return 1; }
int TqlOnCmdItem::SetAct(int index, DWORD act) { Grow(index).SetAttribute(ATTR_ACT, act); return 1; }
int TqlOnCmdItem::SetTXT(int index, const std::string& text) { Grow(index).m_Value = text; return 1; }

int TqlOnCmdItem::GetItem(int index, DWORD& id, std::string& text, DWORD& style, DWORD& act) const {
    const TqlRes<std::string>& item = GetAt(index);
    id = item.GetAttribute(ATTR_ID);
    text = item.m_Value;
    style = item.GetAttribute(ATTR_STYLE);
    act = item.GetAttribute(ATTR_ACT);
    return 1;
}

int TqlOnCmdItem::GetID(int index, DWORD& id) const { id = GetAt(index).GetAttribute(ATTR_ID); return 1; }
int TqlOnCmdItem::GetStyle(int index, DWORD& style) const { style = GetAt(index).GetAttribute(ATTR_STYLE); return 1; }
int TqlOnCmdItem::GetAct(int index, DWORD& act) const { act = GetAt(index).GetAttribute(ATTR_ACT); return 1; }
int TqlOnCmdItem::GetTXT(int index, std::string& text) const { text = GetAt(index).m_Value; return 1; }
int TqlOnCmdItem::GetNumberOfItems(int& n) const { n = GetSize(); return 1; }

// Returns 1 at the first entry whose id matches. A null ui or an unlisted id gives 0, and the
// command is left untouched, not disabled.
int TqlOnCmdItem::OnUpdateCommand(CCmdUI* ui) const {
    if (!ui) return 0;
    for (int i = 0; i < GetSize(); ++i) {
        if (GetAt(i).GetAttribute(ATTR_ID) == ui->m_nID) {
            ui->Enable(TRUE);
            return 1;
        }
    }
    return 0;
}
