// The item model behind the tree list: rows are SvcTreeItem objects owned by
// the model, columns are the header's headings. Texts, bold, colours and
// images come from each row's cells; the model never reads the model nodes
// themselves (the control copies what it shows into the cells).
#pragma once
#include "viewkit/SvcTreeItem.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>
#include <string>
#include <vector>

class SvcTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit SvcTreeModel(QObject* parent = nullptr);
    ~SvcTreeModel() override;

    // The order of two texts of one level: texts with a number compare by
    // the number when the text before it is the same ("x2" before "x10"),
    // otherwise case-insensitively. Negative, 0 or positive.
    static int Compare(const std::string& a, const std::string& b);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    SvcTreeItem* Root() { return &m_root; }
    SvcTreeItem* ItemOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const SvcTreeItem* item, int column = 0) const;
    // The new row is the last child of parent (null: the top level).
    SvcTreeItem* Insert(SvcTreeItem* parent, ULONG nodeValue, TqlNode<>* node);
    // Removes the row and everything below it; visit sees each row first.
    void Remove(SvcTreeItem* item, const std::function<void(SvcTreeItem*)>& visit);
    void Clear(const std::function<void(SvcTreeItem*)>& visit);
    // Orders the children of parent (null: the top level) by a column.
    void SortChildren(SvcTreeItem* parent, int column, bool ascending);
    // The views repaint the row.
    void RowChanged(SvcTreeItem* item);
    size_t ItemCount() const { return m_count; }

    void SetHeadings(const std::vector<std::string>& headings);
    const std::vector<std::string>& Headings() const { return m_headings; }
    void SetImages(const std::vector<QIcon>* images) { m_images = images; }
    const std::vector<QIcon>* Images() const { return m_images; }

private:
    void Visit(SvcTreeItem* item, const std::function<void(SvcTreeItem*)>& visit);
    QIcon Image(int index) const;

    SvcTreeItem m_root{nullptr, 0, nullptr};
    std::vector<std::string> m_headings;
    const std::vector<QIcon>* m_images = nullptr;
    size_t m_count = 0;
};
