/*
 * Lets code written for a Windows list control drive a Qt tree widget used as a flat list.
 * Messages sent to the handle from GetSafeHwnd reach the inner Window, which hands them to
 * WindowProc; there each LVM_ message becomes calls on top-level items. Texts are code page 1252
 * on the message side and are converted on the way in and out. An item's data and image number
 * live in roles of column 0, where GetItemData and GetItemImage read them too.
 */
#include "platform/gui/MbScanListView.h"

#include "platform/codepage.h"
#include "platform/listctlmsgs.h"

#include <cstring>

namespace {
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

// A null text is taken as an empty one.
QString FromCp1252(const char* text) { return QString::fromStdString(plat::Cp1252ToUtf8(text ? text : "")); }
}  // namespace

// Gives the widget a message handle by forwarding to its owner. It holds a plain pointer, which
// stays valid because the owner holds this object in m_window.
class MbScanListView::Window : public plat::Window {
public:
    explicit Window(MbScanListView* owner) : m_owner(owner) {}
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override { return m_owner->WindowProc(msg, w, l); }

private:
    MbScanListView* m_owner;
};

MbScanListView::MbScanListView(QWidget* parent) : QTreeWidget(parent), m_window(std::make_unique<Window>(this)) {
    // Hides the expand marks, since the rows have no children.
    setRootIsDecorated(false);
    setColumnCount(1);
}

MbScanListView::~MbScanListView() = default;

HWND MbScanListView::GetSafeHwnd() const { return m_window->Handle(); }

std::string MbScanListView::GetItemText(int item, int column) const {
    const QTreeWidgetItem* it = topLevelItem(item);
    return it ? plat::Utf8ToCp1252(it->text(column).toStdString()) : std::string();
}

DWORD MbScanListView::GetItemData(int item) const {
    // A row out of range gives null here, and so 0, which can't be told from stored data of 0.
    const QTreeWidgetItem* it = topLevelItem(item);
    return it ? it->data(0, kDataRole).toUInt() : 0;
}

int MbScanListView::GetItemImage(int item) const {
    const QTreeWidgetItem* it = topLevelItem(item);
    return it ? it->data(0, kImageRole).toInt() : -1;
}

// For messages that carry a structure, lParam must point to the matching LVCOLUMNA or LVITEMA. Its
// mask says which fields are valid, and those not named are left alone.
LRESULT MbScanListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case LVM_GETITEMCOUNT:
            return topLevelItemCount();
        case LVM_INSERTCOLUMNA: {
            const auto* col = reinterpret_cast<const LVCOLUMNA*>(lParam);
            const int index = static_cast<int>(wParam);
            if (!col || index < 0) return -1;
            // Grows the list as needed: index 2 in a list of one column makes three.
            if (columnCount() <= index) setColumnCount(index + 1);
            if (col->mask & LVCF_TEXT) headerItem()->setText(index, FromCp1252(col->pszText));
            if (col->mask & LVCF_WIDTH) setColumnWidth(index, col->cx);
            return index;
        }
        case LVM_INSERTITEMA: {
            const auto* lv = reinterpret_cast<const LVITEMA*>(lParam);
            if (!lv) return -1;
            int row = lv->iItem;
            // A position out of range appends: 99 in a list of 3 rows becomes row 3, which is also
            // the number returned.
            if (row < 0 || row > topLevelItemCount()) row = topLevelItemCount();
            auto* it = new QTreeWidgetItem();
            if (lv->mask & LVIF_TEXT) it->setText(0, FromCp1252(lv->pszText));
            // Without an image in the mask the row gets image 0, whereas GetItemImage answers -1
            // for a missing row.
            it->setData(0, kImageRole, (lv->mask & LVIF_IMAGE) ? lv->iImage : 0);
            // Stored as 32 bits, the width in which GetItemData returns it.
            it->setData(0, kDataRole, (lv->mask & LVIF_PARAM) ? static_cast<uint>(lv->lParam) : 0u);
            insertTopLevelItem(row, it);
            return row;
        }
        case LVM_SETITEMA: {
            const auto* lv = reinterpret_cast<const LVITEMA*>(lParam);
            QTreeWidgetItem* it = lv ? topLevelItem(lv->iItem) : nullptr;
            if (!it) return FALSE;
            if (lv->mask & LVIF_PARAM) it->setData(0, kDataRole, static_cast<uint>(lv->lParam));
            if (lv->mask & LVIF_IMAGE) it->setData(0, kImageRole, lv->iImage);
            if (lv->mask & LVIF_TEXT) {
                // Widened first, so that the new text falls in a column the list shows.
                if (columnCount() <= lv->iSubItem) setColumnCount(lv->iSubItem + 1);
                it->setText(lv->iSubItem, FromCp1252(lv->pszText));
            }
            return TRUE;
        }
        case LVM_GETITEMA: {
            auto* lv = reinterpret_cast<LVITEMA*>(lParam);
            QTreeWidgetItem* it = lv ? topLevelItem(lv->iItem) : nullptr;
            if (!it) return FALSE;
            // Only data and image are filled in here; text is fetched with LVM_GETITEMTEXTA.
            if (lv->mask & LVIF_PARAM) lv->lParam = static_cast<LPARAM>(it->data(0, kDataRole).toUInt());
            if (lv->mask & LVIF_IMAGE) lv->iImage = it->data(0, kImageRole).toInt();
            return TRUE;
        }
        case LVM_SETITEMTEXTA: {
            const auto* lv = reinterpret_cast<const LVITEMA*>(lParam);
            QTreeWidgetItem* it = topLevelItem(static_cast<int>(wParam));
            if (!it || !lv || lv->iSubItem < 0) return FALSE;
            if (columnCount() <= lv->iSubItem) setColumnCount(lv->iSubItem + 1);
            it->setText(lv->iSubItem, FromCp1252(lv->pszText));
            return TRUE;
        }
        case LVM_GETITEMTEXTA: {
            auto* lv = reinterpret_cast<LVITEMA*>(lParam);
            if (!lv || !lv->pszText || lv->cchTextMax <= 0) return 0;
            const std::string text = GetItemText(static_cast<int>(wParam), lv->iSubItem);
            // cchTextMax counts the closing zero: with room for 4, "Motor" is cut to "Mot" and 3
            // is returned.
            const size_t n = std::min(text.size(), static_cast<size_t>(lv->cchTextMax - 1));
            std::memcpy(lv->pszText, text.data(), n);
            lv->pszText[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case LVM_GETNEXTITEM: {
            // Starting from -1 gives row 0, so a caller can walk the list until -1 comes back; in
            // a list of 3 rows, 2 gives -1.
            const int next = static_cast<int>(wParam) + 1;
            return next < topLevelItemCount() ? next : -1;
        }
        case LVM_DELETEITEM: {
            // The item taken out belongs to the caller and must be deleted. For a row that does
            // not exist it is null, which delete accepts, and the answer is FALSE.
            QTreeWidgetItem* it = takeTopLevelItem(static_cast<int>(wParam));
            delete it;
            return it ? TRUE : FALSE;
        }
        case LVM_DELETEALLITEMS:
            // Removes the rows but keeps the columns and their headings.
            clear();
            return TRUE;
        default:
            return 0;
    }
}
