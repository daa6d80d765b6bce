// A multi-column tree whose rows the user marks by clicking, so that several
// can be picked at once; disabled rows cannot be marked. Marked rows are
// drawn highlighted; the current row (the caret) is separate from the marks.
// Built on Qt's tree widget: its header shows the titles, texts too wide for
// a column end in "...", and a horizontal scroll bar appears when the columns
// are wider than the tree.
#pragma once
#include "fwupgrade/CTLItem.h"
#include "fwupgrade/CTreeHeaderCtrl.h"

#include <QTreeWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CTreeListCtrl : public QTreeWidget {
public:
    using HTREEITEM = QTreeWidgetItem*;
    enum { kLeft = 0, kRight = 1, kCentre = 2 };

    explicit CTreeListCtrl(QWidget* parent = nullptr);
    ~CTreeListCtrl() override;

    int InsertColumn(int index, const std::string& title, int alignment = kLeft, int width = -1);
    int GetColumnWidth(int column) const;
    int GetColumnAlign(int column) const;
    int GetTotalColumnWidth() const;

    HTREEITEM InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent = nullptr,
                         HTREEITEM after = nullptr);
    HTREEITEM InsertGroupItem(const std::string& text, HTREEITEM parent = nullptr, HTREEITEM after = nullptr);
    void SetItemText(HTREEITEM item, int column, const std::string& text, int image = -1, int selectedImage = -1);
    void UpdateItem(HTREEITEM item, const std::string& text, int image, int selectedImage);
    BOOL SetItemBold(HTREEITEM item, BOOL bold, BOOL redraw = TRUE);
    void SetItemData(HTREEITEM item, DWORD value);
    DWORD GetItemData(HTREEITEM item) const;
    BOOL SetItemEnabled(HTREEITEM item, BOOL enable);
    // Every enabled and marked item; within each sibling list an item's
    // descendants come before the item.
    void GetSelectedItems(std::vector<HTREEITEM>& out) const;
    void DeleteItem(HTREEITEM item);
    void DeleteAllItems();
    CTLItem* GetTLItem(HTREEITEM item) const;
    // What a left click on the item does: it becomes the current item and,
    // when enabled, its mark flips.
    void ClickItem(HTREEITEM item);
    CTreeHeaderCtrl& GetHeader() { return m_header; }
    // The image list of the rows (index 0 is none).
    void SetImages(const std::vector<QIcon>& images) { m_images = images; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _Refresh(HTREEITEM item);
    void _CollectSelected(HTREEITEM parent, std::vector<HTREEITEM>& out) const;

    std::map<HTREEITEM, std::unique_ptr<CTLItem>> m_items;
    std::vector<int> m_aligns;
    CTreeHeaderCtrl m_header;
    std::vector<QIcon> m_images;
    int m_nItems = 0;
};
