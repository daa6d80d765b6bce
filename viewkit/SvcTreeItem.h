// One row of the tree list: the node value that events and drags report,
// the model node it shows (null for rows of a list-based tree), the dirty
// mark of an incremental reload, and its cells. A cell of column 1 or more
// may be bound to a variable; the reads, the text refresh and the check-box
// toggle of bound cells live here.
//
// Every row has a process-unique serial (never 0) by which subscriptions
// name it, so that a late change message can be checked against the rows
// that still exist instead of following a pointer.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "corelib/TqlNode.h"
#include "viewkit/ViewkitTypes.h"

#include <QRect>

#include <memory>
#include <string>
#include <vector>

class IDataPublisher;
class IKor3Variables;

class SvcTreeItem {
public:
    // Cell edit kinds.
    enum EditKind { kNone = 0, kEdit = 1, kCheck = 2, kList = 3, kIp = 4, kByType = 5 };
    // Images of a check-box cell.
    static constexpr int kUnchecked = 37;
    static constexpr int kChecked = 38;

    struct tagSubItem {
        int image = -1;
        int selectedImage = -1;
        std::string text;
        int bold = 0;
        bool hasBackground = false;  // else the window colour
        COLORREF background = 0;
        COLORREF textColour = 0;
        int editKind = kNone;
        QRect rect;  // where the cell was drawn last; editors open over it
        IKor3Variables* variables = nullptr;
        IDataPublisher* publisher = nullptr;  // the subscribed publisher (null without a subscription)
        int handle = 0;
        AttributeIdEnum attribute = ATTR_cvxValue;
        int showUnits = 0;
        bool ownerStores = false;  // the edit box hands its text to the owner instead of storing it
    };

    SvcTreeItem(SvcTreeItem* parent, ULONG nodeValue, TqlNode<>* node);
    SvcTreeItem(const SvcTreeItem&) = delete;
    SvcTreeItem& operator=(const SvcTreeItem&) = delete;

    uint32_t Serial() const { return m_serial; }
    ULONG NodeValue() const { return m_nodeValue; }
    void SetNodeValue(ULONG v) { m_nodeValue = v; }
    TqlNode<>* Node() const { return m_node; }
    void SetNode(TqlNode<>* n) { m_node = n; }
    bool Dirty() const { return m_dirty; }
    void SetDirty(bool d) { m_dirty = d; }

    SvcTreeItem* Parent() const { return m_parent; }
    std::vector<std::unique_ptr<SvcTreeItem>>& Children() { return m_children; }
    const std::vector<std::unique_ptr<SvcTreeItem>>& Children() const { return m_children; }
    int Row() const;

    int CellCount() const { return static_cast<int>(m_cells.size()); }
    // A cell read beyond the array gives the defaults.
    const tagSubItem& Cell(int column) const;
    // A cell written beyond the array grows it first.
    tagSubItem& GrowCell(int column);

    // The edit kind that applies: 0 in column 0 and beyond the cells; kind 5
    // is decided by the variable's data type.
    int GetEditKind(int column) const;
    int Decimals(int column) const;
    // The cell's variable for an attribute, scaled by the decimal places
    // where the attribute and data type call for it; false when unreadable.
    bool ReadLong(int column, AttributeIdEnum attribute, long& value) const;
    bool ReadDouble(int column, AttributeIdEnum attribute, double& value) const;
    bool ReadText(int column, AttributeIdEnum attribute, std::string& text) const;
    // The cell's text (and check images) from its variable.
    void RefreshText(int column);
    // The name a list gives a whole number shown in column, empty when it names none.
    std::string ListedName(int column);
    // Flips a check-box cell and writes the new value to a value-bound
    // variable. Nothing is written when the data type cannot be read: the
    // value could not be encoded correctly.
    void ToggleCheck(int column);

private:
    bool ReadVariant(int column, AttributeIdEnum attribute, TqlVariant& value) const;
    bool DataType(int column, long& type) const;

    uint32_t m_serial;
    SvcTreeItem* m_parent;
    ULONG m_nodeValue;
    TqlNode<>* m_node;
    bool m_dirty = false;
    std::vector<tagSubItem> m_cells;
    std::vector<std::unique_ptr<SvcTreeItem>> m_children;
};
