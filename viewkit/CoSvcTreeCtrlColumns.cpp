/*
 * Sets up the headings and widths of the list, widens columns to their cells and keeps the widths
 * in a profile file under the section given by SetPersistence. Widths come in a fixed order:
 * computed from the headings, then replaced by stored ones where these are read, then widened by a
 * fit. OnSectionResized stores the widths, so code that sizes columns itself raises
 * m_readingPersistence meanwhile to keep its own widths out of the file.
 */
#include "viewkit/CoSvcTreeCtrl.h"

#include "platform/gui/qtext.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "viewkit/SvcTreeListCtrl.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>
#include <functional>
#include <vector>

// Columns of the tree list and the persistence of their widths.

int CoSvcTreeCtrl::ColumnWidth(int column) const {
    if (!m_tree || column < 0 || column >= static_cast<int>(m_tree->Model().Headings().size())) return 0;
    return m_tree->header()->sectionSize(column);
}

namespace {
// The width a column's heading needs to show whole: its text, the header's
// margins at both sides and the sort arrow, which any column may come to
// carry.
int HeadingWidth(QHeaderView* header, const std::string& heading) {
    QStyle* style = header->style();
    int need = header->fontMetrics().horizontalAdvance(plat::ToQString(heading)) +
               2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    if (header->isSortIndicatorShown()) need += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    return need;
}
}  // namespace

void CoSvcTreeCtrl::SetColumnWidth(int column, int width) {
    // A negative width is ignored, while 0 is passed on.
    if (m_tree && width >= 0) m_tree->header()->resizeSection(column, width);
}

HRESULT CoSvcTreeCtrl::RemoveAllColumns() {
    if (!IsAttached() || !m_tree) return E_FAIL;
    m_tree->Model().SetHeadings({});
    m_sortImage.clear();
    return E_NOTIMPL;  // the columns are gone all the same
}

// Leaves m_readingPersistence raised on return: the caller sets its widths and must then lower it,
// or no later resize would be stored. The caller must also have checked m_tree, which is used here
// unchecked.
void CoSvcTreeCtrl::BeginColumns(const std::vector<std::string>& headings) {
    RemoveAllColumns();
    m_readingPersistence = TRUE;  // the new widths are not the user's
    m_tree->Model().SetHeadings(headings);
    m_sortImage.assign(headings.size(), -1);
    if (!headings.empty()) {
        // The first column shows the ascending arrow from the start.
        m_sortImage[0] = 0;
        m_tree->header()->setSortIndicator(0, Qt::AscendingOrder);
    }
}

HRESULT CoSvcTreeCtrl::SetColumns(const std::vector<std::string>& headings, const std::vector<float>& widths) {
    if (!IsAttached() || !m_tree) return E_FAIL;
    BeginColumns(headings);
    QFontMetrics fm = m_tree->fontMetrics();
    for (size_t i = 0; i < headings.size(); ++i) {
        bool last = i + 1 == headings.size();
        if (last && i >= widths.size()) break;  // the header's own width
        float factor = i < widths.size() ? widths[i] : 1.0f;
        int text = fm.horizontalAdvance(plat::ToQString(headings[i]));
        // A factor of 0 or more multiplies the heading's text width, a negative one is a width in
        // pixels: for a 40 pixel heading 2.5 gives 100, and -120 gives 120. A missing factor
        // counts as 1.
        int w = static_cast<int>(factor >= 0 ? text * factor : -factor);
        if (!last) w = std::min(w, 300);
        // The heading's own need is applied after the limit of 300 and wins over it: a heading
        // that needs 320 gets 320.
        SetColumnWidth(static_cast<int>(i), std::max(w, HeadingWidth(m_tree->header(), headings[i])));
    }
    m_readingPersistence = FALSE;
    // Stored widths are read after the given ones so that they replace them; the fit comes last
    // and can only widen the result.
    _ReadPersistence();
    FitColumnsToCells();
    return S_OK;
}

// Without given widths the first column gets three times its heading's text and the others twice,
// up to 200: 50 pixels of text give 150 in the first column and 100 in a later one. The last
// column is left alone, and stored widths are not read here.
HRESULT CoSvcTreeCtrl::SetColumns(const std::vector<std::string>& headings) {
    if (!IsAttached() || !m_tree) return E_FAIL;
    BeginColumns(headings);
    QFontMetrics fm = m_tree->fontMetrics();
    for (size_t i = 0; i + 1 < headings.size(); ++i) {
        int text = fm.horizontalAdvance(plat::ToQString(headings[i]));
        SetColumnWidth(static_cast<int>(i),
                       std::max(std::min((i == 0 ? 3 : 2) * text, 200), HeadingWidth(m_tree->header(), headings[i])));
    }
    m_readingPersistence = FALSE;
    FitColumnsToCells();
    return S_OK;
}

int CoSvcTreeCtrl::CellNeed(const QModelIndex& index, int depth) const {
    if (index.data(Qt::DisplayRole).toString().isEmpty()) return 0;
    int width = m_tree->sizeHintForIndex(index).width();
    // The indent counts one level more when the root is decorated: at depth 2 with an indentation
    // of 20, a decorated tree adds 60.
    if (index.column() == 0) width += m_tree->indentation() * (depth + (m_tree->rootIsDecorated() ? 1 : 0));
    return width;
}

void CoSvcTreeCtrl::WidenColumns(const std::vector<int>& need) {
    // The widths given stay as the least; a fit is no choice of the user's.
    const BOOL reading = m_readingPersistence;
    // The former state is put back at the end instead of FALSE, so that a call made while the flag
    // is already raised does not lower it too early.
    m_readingPersistence = TRUE;
    for (int c = 0; c < static_cast<int>(need.size()); ++c)
        if (!m_tree->isColumnHidden(c) && need[static_cast<size_t>(c)] > ColumnWidth(c))
            SetColumnWidth(c, std::min(need[static_cast<size_t>(c)], std::max(ColumnWidth(c), kFitMostWidth)));
    m_readingPersistence = reading;
}

void CoSvcTreeCtrl::FitColumnsToCells() {
    if (!m_tree) return;
    QAbstractItemModel* model = m_tree->model();
    const int columns = static_cast<int>(m_tree->Model().Headings().size());
    // With a single column there is nothing to fit, as the last one is left out.
    if (!model || columns < 2) return;
    // The widest cell of each column but the last, which stretches to the
    // list's edge, open branches or closed.
    std::vector<int> need(static_cast<size_t>(columns - 1), 0);
    // One count shared by all levels of the walk, so kFitRows limits the whole tree and not each
    // branch.
    int rows = 0;
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int r = 0; r < model->rowCount(parent) && rows < kFitRows; ++r, ++rows) {
            for (int c = 0; c + 1 < columns; ++c)
                need[static_cast<size_t>(c)] = std::max(need[static_cast<size_t>(c)], CellNeed(model->index(r, c, parent), depth));
            // a branch closed now may be opened later: its rows count too
            walk(model->index(r, 0, parent), depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    WidenColumns(need);
}

// Looks only at the named rows, not at their children. A last beyond the end is cut to the rows
// there are; a negative first does nothing.
void CoSvcTreeCtrl::FitColumnsToRows(const QModelIndex& parent, int first, int last) {
    if (!m_tree) return;
    QAbstractItemModel* model = m_tree->model();
    const int columns = static_cast<int>(m_tree->Model().Headings().size());
    if (!model || columns < 2 || first < 0) return;
    int depth = 0;
    // Counts the levels above the rows, as the walk in FitColumnsToCells does: an invalid parent,
    // the top level, gives 0.
    for (QModelIndex up = parent; up.isValid(); up = up.parent()) ++depth;
    std::vector<int> need(static_cast<size_t>(columns - 1), 0);
    for (int r = first; r <= last && r < model->rowCount(parent); ++r)
        for (int c = 0; c + 1 < columns; ++c)
            need[static_cast<size_t>(c)] = std::max(need[static_cast<size_t>(c)], CellNeed(model->index(r, c, parent), depth));
    WidenColumns(need);
}

void CoSvcTreeCtrl::OnSectionResized() { _WritePersistence(); }

HRESULT CoSvcTreeCtrl::SetPersistence(const std::string& section) {
    if (!IsAttached()) return E_FAIL;
    // Kept even without a list window. An empty section turns both reading and writing off.
    m_section = section;
    if (m_tree) {
        _ReadPersistence();
        FitColumnsToCells();  // a width kept from before may be narrower than the cells
    }
    return S_OK;
}

void CoSvcTreeCtrl::_ReadPersistence() {
    if (m_section.empty() || !m_tree) return;
    // Each write stores all columns, so a resize reported in the middle of this loop would
    // overwrite stored widths not yet read.
    m_readingPersistence = TRUE;
    std::string ini;
    GetINIFileName(ini);
    int count = static_cast<int>(m_tree->Model().Headings().size());
    for (int i = 0; i < count; ++i) {
        std::string key = "COLUMN_" + std::to_string(i);
        // The present width is the default, so a column without an entry keeps it.
        SetColumnWidth(i, plat::ProfileIntIn(m_section.c_str(), key.c_str(), ColumnWidth(i), 0, 1 << 14, ini.c_str()));
    }
    m_readingPersistence = FALSE;
}

// Entries go by position, COLUMN_0 onwards, not by heading: a column put in another place takes
// the width stored for that place.
void CoSvcTreeCtrl::_WritePersistence() {
    if (m_readingPersistence || m_section.empty() || !m_tree) return;
    std::string ini;
    GetINIFileName(ini);
    int count = static_cast<int>(m_tree->Model().Headings().size());
    for (int i = 0; i < count; ++i)
        WritePrivateProfileInt(m_section.c_str(), ("COLUMN_" + std::to_string(i)).c_str(), ColumnWidth(i), ini.c_str());
}

