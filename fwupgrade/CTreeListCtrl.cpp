/*
 * Keeps a CTLItem for each row in a map keyed by the Qt item, and paints the Qt item from it. A
 * change to a row's look goes into the CTLItem first and is then copied to the Qt item by
 * _Refresh. Marks live in the CTLItem, not in Qt's selection, which is switched off; a left press
 * flips them through ClickItem, and GetSelectedItems gathers them. Rows must come and go through
 * InsertItem and DeleteItem, so that the map, the count and the Qt tree stay in step.
 */
#include "fwupgrade/CTreeListCtrl.h"

#include "platform/gui/qtext.h"

#include <QHeaderView>
#include <QMouseEvent>

CTreeListCtrl::CTreeListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { m_header.OnItemClick(column); });
}

CTreeListCtrl::~CTreeListCtrl() = default;

int CTreeListCtrl::InsertColumn(int index, const std::string& title, int alignment, int width) {
    const int count = columnCount();
    // An index out of range appends the column.
    if (index < 0 || index > count) index = count;
    setColumnCount(count + 1);
    QTreeWidgetItem* h = headerItem();
    // Qt adds the new column at the end, so the titles move right to open the gap, last one first
    // so that none is overwritten before it is copied: with three columns and index 1, title 2
    // goes to 3, then 1 to 2.
    for (int c = count; c > index; --c) h->setText(c, h->text(c - 1));
    h->setText(index, plat::ToQString(title));
    m_aligns.insert(m_aligns.begin() + index, alignment);
    const Qt::Alignment align = alignment == kRight ? Qt::AlignRight : alignment == kCentre ? Qt::AlignHCenter : Qt::AlignLeft;
    h->setTextAlignment(index, align | Qt::AlignVCenter);
    if (width >= 0) setColumnWidth(index, width);
    // The first column starts with mark 0, so the first click on its title gives 1.
    if (count == 0) m_header.SetSortImage(index, 0);
    return index;
}

int CTreeListCtrl::GetColumnWidth(int column) const { return column < columnCount() ? columnWidth(column) : 0; }

int CTreeListCtrl::GetColumnAlign(int column) const {
    return column >= 0 && static_cast<size_t>(column) < m_aligns.size() ? m_aligns[column] : kLeft;
}

int CTreeListCtrl::GetTotalColumnWidth() const {
    int total = 0;
    for (int c = 0; c < columnCount(); ++c) total += columnWidth(c);
    return total;
}

// Null for a null or unknown item, which is how the setters come to ignore such items.
CTLItem* CTreeListCtrl::GetTLItem(HTREEITEM item) const {
    auto it = m_items.find(item);
    return it == m_items.end() ? nullptr : it->second.get();
}

CTreeListCtrl::HTREEITEM CTreeListCtrl::InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent,
                                                   HTREEITEM after) {
    auto data = std::make_unique<CTLItem>();
    CTLItem::tagSubItem& c0 = data->Column(0);
    c0.text = text;
    // A negative image becomes 0, which draws no icon, and a negative selected image falls back to
    // the normal one: 5 and -1 give 5 and 5.
    c0.image = image < 0 ? 0 : image;
    c0.selectedImage = selectedImage < 0 ? c0.image : selectedImage;
    HTREEITEM item = parent ? (after ? new QTreeWidgetItem(parent, after) : new QTreeWidgetItem(parent))
                            : (after ? new QTreeWidgetItem(this, after) : new QTreeWidgetItem(this));
    // The data must be in the map before _Refresh, which does nothing for an item it cannot find.
    m_items[item] = std::move(data);
    ++m_nItems;
    _Refresh(item);
    return item;
}

CTreeListCtrl::HTREEITEM CTreeListCtrl::InsertGroupItem(const std::string& text, HTREEITEM parent, HTREEITEM after) {
    HTREEITEM item = InsertItem(text, 0, 0, parent, after);
    // Set afterwards because InsertItem would turn -1 into 0; _Refresh draws no icon for either.
    GetTLItem(item)->Column(0).image = -1;
    _Refresh(item);
    return item;
}

void CTreeListCtrl::SetItemText(HTREEITEM item, int column, const std::string& text, int image, int selectedImage) {
    CTLItem* d = GetTLItem(item);
    if (!d) return;
    // Only the text and images are replaced; the column's bold and colour stay.
    CTLItem::tagSubItem& c = d->Column(column);
    c.text = text;
    c.image = image;
    c.selectedImage = selectedImage;
    _Refresh(item);
}

void CTreeListCtrl::UpdateItem(HTREEITEM item, const std::string& text, int image, int selectedImage) {
    SetItemText(item, 0, text, image, selectedImage);
}

BOOL CTreeListCtrl::SetItemBold(HTREEITEM item, BOOL bold, BOOL) {
    CTLItem* d = GetTLItem(item);
    if (!d) return FALSE;
    d->Column(0).bold = bold;
    _Refresh(item);
    return TRUE;
}

void CTreeListCtrl::SetItemData(HTREEITEM item, DWORD value) {
    if (CTLItem* d = GetTLItem(item)) d->m_data = value;
}

DWORD CTreeListCtrl::GetItemData(HTREEITEM item) const {
    const CTLItem* d = GetTLItem(item);
    return d ? d->m_data : 0;
}

BOOL CTreeListCtrl::SetItemEnabled(HTREEITEM item, BOOL enable) {
    CTLItem* d = GetTLItem(item);
    if (!d) return FALSE;
    // Only exactly 1 enables. The mark is left alone: a marked row is neither highlighted nor
    // collected while disabled, and is both again once enabled.
    d->m_enabled = enable == 1;
    _Refresh(item);
    return TRUE;
}

void CTreeListCtrl::_CollectSelected(HTREEITEM parent, std::vector<HTREEITEM>& out) const {
    // A null parent stands for the top level.
    const int n = parent ? parent->childCount() : topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        HTREEITEM item = parent ? parent->child(i) : topLevelItem(i);
        // Going down before testing the row itself puts children first: if A holds B and C and all
        // are marked, the result is B, C, A.
        _CollectSelected(item, out);
        const CTLItem* d = GetTLItem(item);
        if (d && d->m_enabled && d->m_marked) out.push_back(item);
    }
}

void CTreeListCtrl::GetSelectedItems(std::vector<HTREEITEM>& out) const {
    out.clear();
    _CollectSelected(nullptr, out);
}

// Children go first, through this same method, because deleting a Qt item deletes its children too
// and would leave their entries in m_items under dead pointers.
void CTreeListCtrl::DeleteItem(HTREEITEM item) {
    if (!item) return;
    while (item->childCount() > 0) DeleteItem(item->child(0));
    if (m_items.erase(item)) --m_nItems;
    // The destructor also takes the item out of its parent or the tree, which is what lets the
    // loops here and in DeleteAllItems end.
    delete item;
}

void CTreeListCtrl::DeleteAllItems() {
    setUpdatesEnabled(false);
    while (topLevelItemCount() > 0) DeleteItem(topLevelItem(0));
    setUpdatesEnabled(true);
}

void CTreeListCtrl::ClickItem(HTREEITEM item) {
    CTLItem* d = GetTLItem(item);
    if (!d) return;
    setCurrentItem(item);
    if (d->m_enabled) d->m_marked = !d->m_marked;
    _Refresh(item);
}

void CTreeListCtrl::mousePressEvent(QMouseEvent* event) {
    HTREEITEM item = itemAt(event->position().toPoint());
    if (item && event->button() == Qt::LeftButton) {
        // A click on the expand button of column 0 expands; elsewhere it marks.
        const QRect row = visualItemRect(item);
        // The row's rectangle starts after the indentation, so a press to the left of it falls in
        // the branch area and is left to Qt.
        if (event->position().x() < row.left()) {
            QTreeWidget::mousePressEvent(event);
            return;
        }
        ClickItem(item);
        setFocus();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

// Font, palette, images and alignments are read at the time of the call, so a row shows a later
// change to them only after another refresh.
void CTreeListCtrl::_Refresh(HTREEITEM item) {
    const CTLItem* d = GetTLItem(item);
    if (!d) return;
    const bool highlighted = d->m_marked && d->m_enabled;
    const QPalette pal = palette();
    // At least column 0 is written, even before a column has been inserted.
    for (int c = 0; c < std::max(columnCount(), 1); ++c) {
        const CTLItem::tagSubItem* s = d->ColumnIf(c);
        item->setText(c, s ? plat::ToQString(s->text) : QString());
        QFont f = font();
        f.setBold(s && s->bold);
        item->setFont(c, f);
        // A selected image below 1 gives way to the normal one: a marked row with image 3 and
        // selected image 0 keeps 3.
        const int image = s ? (highlighted && s->selectedImage >= 1 ? s->selectedImage : s->image) : -1;
        item->setIcon(c, image >= 1 && static_cast<size_t>(image) < m_images.size() ? m_images[image] : QIcon());
        // The empty brush removes the highlight left from when the row was marked.
        item->setBackground(c, highlighted ? pal.highlight() : QBrush());
        if (highlighted)
            item->setForeground(c, pal.highlightedText());
        else if (s && s->colour.isValid())
            item->setForeground(c, s->colour);
        else
            // Group rows (bold) read as headings even though they cannot be picked.
            item->setForeground(c, d->m_enabled || (s && s->bold) ? pal.text()
                                                                  : pal.brush(QPalette::Disabled, QPalette::Text));
        const Qt::Alignment align = GetColumnAlign(c) == kRight    ? Qt::AlignRight
                                    : GetColumnAlign(c) == kCentre ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft;
        item->setTextAlignment(c, align | Qt::AlignVCenter);
    }
}
