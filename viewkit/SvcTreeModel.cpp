/*
 * Presents a tree of rows owned by the model to Qt's views. An index carries the address of its
 * row, so ItemOf and IndexOf convert between the two, and the hidden root stands for Qt's invalid
 * index. Reads are answered on demand from the rows' cells, while structural changes are bracketed
 * by the signals that let views keep their indexes right. A row's address holds until the row is
 * removed, because sorting moves only the owning pointers.
 */
#include "viewkit/SvcTreeModel.h"

#include "platform/gui/qtext.h"
#include "viewkit/SvcSoftControl.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace {

// The text from its first digit on, cut to the leading run of digits.
std::string NumberOf(const std::string& s, size_t& at) {
    at = s.find_first_of("0123456789");
    if (at == std::string::npos) return {};
    size_t end = s.find_first_not_of("0123456789", at);
    return s.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

int Sign(int x) { return (x > 0) - (x < 0); }

}  // namespace

SvcTreeModel::SvcTreeModel(QObject* parent) : QAbstractItemModel(parent) {}
SvcTreeModel::~SvcTreeModel() = default;

// A text without digits counts as all prefix with number 0, so "a" sorts before "a1" (0 < 1). The
// prefixes must match exactly, including case: "X2" and "x10" fall through to the plain
// comparison, where '2' puts "X2" last. Equal numbers fall through as well, so "x2a" and "x2b" are
// ordered by their letters.
int SvcTreeModel::Compare(const std::string& a, const std::string& b) {
    size_t pa = 0, pb = 0;
    std::string na = NumberOf(a, pa), nb = NumberOf(b, pb);
    if (!na.empty() || !nb.empty()) {
        std::string prefA = a.substr(0, na.empty() ? a.size() : pa);
        std::string prefB = b.substr(0, nb.empty() ? b.size() : pb);
        if (prefA == prefB) {
            long x = std::atol(na.c_str()), y = std::atol(nb.c_str());
            if (x != y) return x < y ? -1 : 1;
        }
    }
    return Sign(strcasecmp(a.c_str(), b.c_str()));
}

SvcTreeItem* SvcTreeModel::ItemOf(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    return static_cast<SvcTreeItem*>(index.internalPointer());
}

// The root and null both give the invalid index, which is how Qt names the parent of the top
// level.
QModelIndex SvcTreeModel::IndexOf(const SvcTreeItem* item, int column) const {
    if (!item || item == &m_root) return {};
    return createIndex(item->Row(), column, const_cast<SvcTreeItem*>(item));
}

QModelIndex SvcTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const SvcTreeItem* p = parent.isValid() ? ItemOf(parent) : &m_root;
    if (row < 0 || column < 0 || row >= static_cast<int>(p->Children().size())) return {};
    return createIndex(row, column, p->Children()[static_cast<size_t>(row)].get());
}

QModelIndex SvcTreeModel::parent(const QModelIndex& child) const {
    SvcTreeItem* item = ItemOf(child);
    if (!item || item->Parent() == &m_root) return {};
    return IndexOf(item->Parent());
}

int SvcTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 carries children, by Qt's convention; otherwise each cell of a row would
    // appear to have its own subtree.
    if (parent.isValid() && parent.column() != 0) return 0;
    const SvcTreeItem* p = parent.isValid() ? ItemOf(parent) : &m_root;
    return static_cast<int>(p->Children().size());
}

// At least one column is reported, so rows still have a place to show before any heading is set.
int SvcTreeModel::columnCount(const QModelIndex&) const { return std::max<int>(1, static_cast<int>(m_headings.size())); }

// Image numbers start at 1: 0 or less means no image, and a list of three icons offers 1 and 2.
QIcon SvcTreeModel::Image(int index) const {
    if (!m_images || index < 1 || index >= static_cast<int>(m_images->size())) return {};
    return (*m_images)[static_cast<size_t>(index)];
}

QVariant SvcTreeModel::data(const QModelIndex& index, int role) const {
    SvcTreeItem* item = ItemOf(index);
    if (!item) return {};
    const SvcTreeItem::tagSubItem& c = item->Cell(index.column());
    switch (role) {
        case Qt::DisplayRole: return plat::ToQString(c.text);
        case Qt::FontRole:
            if (c.bold) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        // Columns beyond the row's own cells get no colour, which leaves the view's default in
        // force.
        case Qt::ForegroundRole: return index.column() < item->CellCount() ? QVariant(SvcColor(c.textColour)) : QVariant();
        case Qt::BackgroundRole: return c.hasBackground ? QVariant(SvcColor(c.background)) : QVariant();
        case Qt::DecorationRole: {
            QIcon icon = Image(c.image);
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        default: return {};
    }
}

QVariant SvcTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= static_cast<int>(m_headings.size())) return {};
    return plat::ToQString(m_headings[static_cast<size_t>(section)]);
}

Qt::ItemFlags SvcTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Without the editable flag Qt opens no delegate editor; the tree list runs its own in-place
    // editors.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

SvcTreeItem* SvcTreeModel::Insert(SvcTreeItem* parent, ULONG nodeValue, TqlNode<>* node) {
    if (!parent) parent = &m_root;
    int row = static_cast<int>(parent->Children().size());
    // The announcement must come before the row is added, with the position it will take: the old
    // child count.
    beginInsertRows(IndexOf(parent), row, row);
    parent->Children().push_back(std::make_unique<SvcTreeItem>(parent, nodeValue, node));
    ++m_count;
    endInsertRows();
    return parent->Children().back().get();
}

// Goes parent first, then down into the children.
void SvcTreeModel::Visit(SvcTreeItem* item, const std::function<void(SvcTreeItem*)>& visit) {
    if (visit) visit(item);
    for (auto& c : item->Children()) Visit(c.get(), visit);
}

void SvcTreeModel::Remove(SvcTreeItem* item, const std::function<void(SvcTreeItem*)>& visit) {
    if (!item || item == &m_root) return;
    size_t n = 0;
    // The visit runs while the whole subtree is still linked and alive. It also counts the rows: a
    // node with two leaves gives 3.
    Visit(item, [&](SvcTreeItem* i) {
        ++n;
        if (visit) visit(i);
    });
    SvcTreeItem* parent = item->Parent();
    int row = item->Row();
    beginRemoveRows(IndexOf(parent), row, row);
    // Destroys the row and its subtree, so pointers to them are dead from here on.
    parent->Children().erase(parent->Children().begin() + row);
    m_count -= std::min(n, m_count);
    endRemoveRows();
}

void SvcTreeModel::Clear(const std::function<void(SvcTreeItem*)>& visit) {
    // The root itself is not visited, as it stays.
    for (auto& c : m_root.Children()) Visit(c.get(), visit);
    beginResetModel();
    m_root.Children().clear();
    m_count = 0;
    endResetModel();
}

void SvcTreeModel::SortChildren(SvcTreeItem* parent, int column, bool ascending) {
    if (!parent) parent = &m_root;
    auto& kids = parent->Children();
    if (kids.size() < 2) return;
    emit layoutAboutToBeChanged({IndexOf(parent)}, QAbstractItemModel::VerticalSortHint);
    // Taken after the announcement, since views may save further persistent indexes in answer to
    // it.
    QModelIndexList before = persistentIndexList();
    // Equal rows keep their relative order in both directions, because neither comparison holds
    // for 0.
    std::stable_sort(kids.begin(), kids.end(), [&](const auto& a, const auto& b) {
        int r = Compare(a->Cell(column).text, b->Cell(column).text);
        return ascending ? r < 0 : r > 0;
    });
    QModelIndexList from, to;
    for (const QModelIndex& i : before) {
        SvcTreeItem* it = ItemOf(i);
        // Only rows of the sorted level change their row number; deeper ones keep theirs and find
        // their parent through the item.
        if (!it || it->Parent() != parent) continue;
        from.push_back(i);
        // The old index still holds the right item but a stale row. With "x10", "x2" sorted
        // ascending, an index on "x10" goes from row 0 to row 1.
        to.push_back(createIndex(it->Row(), i.column(), it));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({IndexOf(parent)}, QAbstractItemModel::VerticalSortHint);
}

void SvcTreeModel::RowChanged(SvcTreeItem* item) {
    if (!item || item == &m_root) return;
    emit dataChanged(IndexOf(item, 0), IndexOf(item, columnCount() - 1));
}

void SvcTreeModel::SetHeadings(const std::vector<std::string>& headings) {
    // Both counts have the floor of 1, so going from no heading to one adds no column and only
    // refreshes the header.
    int oldCount = columnCount();
    int newCount = std::max<int>(1, static_cast<int>(headings.size()));
    if (newCount > oldCount) {
        // Columns come and go at the right end: from 2 to 5 headings inserts 2 to 4, and the way
        // back removes the same. The headings are replaced between begin and end because
        // columnCount reads them.
        beginInsertColumns({}, oldCount, newCount - 1);
        m_headings = headings;
        endInsertColumns();
    } else if (newCount < oldCount) {
        beginRemoveColumns({}, newCount, oldCount - 1);
        m_headings = headings;
        endRemoveColumns();
    } else {
        m_headings = headings;
    }
    // The columns that stay may have new texts too, so the whole header is announced.
    emit headerDataChanged(Qt::Horizontal, 0, newCount - 1);
}
