/*
 * Finds a row's column entries; Column may grow the array, which invalidates references and
 * pointers handed out earlier.
 */
#include "fwupgrade/CTLItem.h"

CTLItem::tagSubItem& CTLItem::Column(int column) {
    if (column < 0) column = 0;
    if (static_cast<size_t>(column) >= m_columns.size()) m_columns.resize(column + 1);
    return m_columns[column];
}

const CTLItem::tagSubItem* CTLItem::ColumnIf(int column) const {
    return column >= 0 && static_cast<size_t>(column) < m_columns.size() ? &m_columns[column] : nullptr;
}
