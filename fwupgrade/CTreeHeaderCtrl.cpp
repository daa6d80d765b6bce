/*
 * Keeps the sort marks in a map where a missing column reads as -1.
 */
#include "fwupgrade/CTreeHeaderCtrl.h"

void CTreeHeaderCtrl::SetSortImage(int column, int image) {
    if (image < 0)
        m_marks.erase(column);
    else
        m_marks[column] = image;
}

int CTreeHeaderCtrl::GetSortImage(int column) const {
    auto it = m_marks.find(column);
    return it == m_marks.end() ? -1 : it->second;
}

void CTreeHeaderCtrl::OnItemClick(int column) {
    // Read before the clear, which would lose it: repeated clicks on an unmarked title give 0, 1,
    // 0.
    const int before = GetSortImage(column);
    m_marks.clear();
    SetSortImage(column, before == 0 ? 1 : 0);
}
