// The device list box of the common dialog library: a multi-selection list
// with tab stops whose rows each carry a device address. Rows whose text
// begins with "!" (devices the caller cannot use) are shown grey without the
// mark and are never returned as selections.
#pragma once
#include "platform/wintypes.h"

#include <string>
#include <utility>
#include <vector>

class QListWidget;

class GrayListBox {
public:
    explicit GrayListBox(QListWidget* list) : m_list(list) {}

    // Tab stops in dialog units, after the implied stop at 0.
    void SetTabs(int count, const int* stops);
    void SetTabStops(const std::vector<int>& stops);
    const std::vector<int>& TabStops() const { return m_tabStops; }

    // Replaces the text of a row, keeping its selection.
    void SetRow(int index, const std::string& text);
    int AddRow(const std::string& text, DWORD address);
    // One row per (address, text): rows of new addresses are added, a row
    // whose text changed is replaced (its selection kept), and rows of
    // addresses no longer given are removed.
    void Update(const std::vector<std::pair<DWORD, std::string>>& rows);
    // The addresses of the selected rows whose text is neither empty nor grey.
    std::vector<DWORD> Selections() const;
    // The full text of a row, the "!" mark included.
    std::string RowText(int index) const;
    DWORD RowAddress(int index) const;

    static bool IsGray(const std::string& text) { return !text.empty() && text[0] == '!'; }
    QListWidget* Widget() const { return m_list; }

private:
    QListWidget* m_list;
    std::vector<int> m_tabStops;  // a stop at 0, then the given ones
};
