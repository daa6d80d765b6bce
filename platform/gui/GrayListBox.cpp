/*
 * Keeps the rows of a multi-selection list in step with a set of device addresses. Each row stores
 * its address and its full text under item roles, while the item shows the text without the "!"
 * mark; RowText therefore reads the role, and Update and Selections build on that. Without a list
 * widget the row methods do nothing or return empty results.
 */
#include "platform/gui/GrayListBox.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPalette>

#include <algorithm>

namespace {

constexpr int kAddressRole = Qt::UserRole;
// The full text is stored apart because the shown text has lost the mark that tells whether the
// row is grey.
constexpr int kTextRole = Qt::UserRole + 1;

QString ShownText(const std::string& text) {
    std::string shown = GrayListBox::IsGray(text) ? text.substr(1) : text;
    return QString::fromLatin1(shown.c_str());
}

}  // namespace

void GrayListBox::SetTabs(int count, const int* stops) {
    SetTabStops(stops && count > 0 ? std::vector<int>(stops, stops + count) : std::vector<int>{});
}

void GrayListBox::SetTabStops(const std::vector<int>& stops) {
    m_tabStops.assign(1, 0);
    m_tabStops.insert(m_tabStops.end(), stops.begin(), stops.end());
    if (m_list) {
        // Column i at stop i x average character width / 4 pixels.
        QFontMetrics fm(m_list->font());
        // The average width is rounded: 312 pixels for the 52 letters give (12 + 1) / 2 = 6. Stops
        // 20 and 60 then make 40 * 6 / 4 = 60 pixels.
        const int avg = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
        if (stops.size() > 1) m_list->setProperty("tabStopPixels", (stops[1] - stops[0]) * avg / 4);
    }
}

void GrayListBox::SetRow(int index, const std::string& text) {
    QListWidgetItem* item = m_list ? m_list->item(index) : nullptr;
    if (!item) return;
    const bool selected = item->isSelected();
    item->setData(kTextRole, QString::fromLatin1(text.c_str()));
    item->setText(ShownText(text));
    if (IsGray(text)) item->setForeground(m_list->palette().brush(QPalette::Disabled, QPalette::Text));
    else item->setForeground(m_list->palette().brush(QPalette::Active, QPalette::Text));
    item->setSelected(selected);
}

int GrayListBox::AddRow(const std::string& text, DWORD address) {
    if (!m_list) return -1;
    // Constructing the item with the list as parent appends it, so its row is known at once.
    auto* item = new QListWidgetItem(m_list);
    item->setData(kAddressRole, static_cast<uint>(address));
    const int index = m_list->row(item);
    SetRow(index, text);
    return index;
}

std::string GrayListBox::RowText(int index) const {
    QListWidgetItem* item = m_list ? m_list->item(index) : nullptr;
    return item ? item->data(kTextRole).toString().toLatin1().toStdString() : std::string();
}

DWORD GrayListBox::RowAddress(int index) const {
    QListWidgetItem* item = m_list ? m_list->item(index) : nullptr;
    return item ? item->data(kAddressRole).toUInt() : 0;
}

void GrayListBox::Update(const std::vector<std::pair<DWORD, std::string>>& rows) {
    if (!m_list) return;
    std::vector<DWORD> given;
    for (const auto& [address, text] : rows) {
        given.push_back(address);
        int found = -1;
        for (int i = 0; i < m_list->count(); ++i)
            if (RowAddress(i) == address) found = i;
        // An address given twice finds the row of its first entry and replaces that text instead
        // of adding a row.
        if (found < 0) AddRow(text, address);
        else if (RowText(found) != text) SetRow(found, text);
    }
    // Runs from the end, so removing a row does not shift those still to be checked. takeItem
    // gives up ownership, hence the delete.
    for (int i = m_list->count() - 1; i >= 0; --i)
        if (std::find(given.begin(), given.end(), RowAddress(i)) == given.end()) delete m_list->takeItem(i);
}

std::vector<DWORD> GrayListBox::Selections() const {
    std::vector<DWORD> out;
    if (!m_list) return out;
    for (int i = 0; i < m_list->count(); ++i) {
        if (!m_list->item(i)->isSelected()) continue;
        const std::string text = RowText(i);
        if (text.empty() || IsGray(text)) continue;
        out.push_back(RowAddress(i));
    }
    return out;
}
