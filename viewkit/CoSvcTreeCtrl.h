// The tree-list soft control: a tree of model nodes, one row per node, with
// optional extra columns whose cells may be bound to variables and edited in
// place. Owners drive it through ITreeList; it reports what the user does to
// the owner's INotification (taken from the data publisher), or, without
// one, sets its bound attribute to the selected node value.
//
// Node values: events and drags name a row by a 32-bit node value. For
// TqlNode trees the control gives each loaded node a process-unique value
// (a pointer does not fit in 32 bits); GetNode and FindNode turn it back into
// the node while the node is loaded. For TqlTree trees the value is
// attribute 1 of the row's element 0.
//
// Bound cells subscribe the control's window with a numbered cookie; every
// change message is checked against the live subscriptions and rows, and the
// subscriptions of rows are ended before the rows go, so no late message can
// reach a row that no longer exists.
#pragma once
#include "viewkit/ITreeList.h"
#include "viewkit/SvcSoftControl.h"
#include "viewkit/SvcTreeItem.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "viewkit/tagTreeControl.h"

#include <QIcon>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QMimeData;
class SvcTreeListCtrl;

class CoSvcTreeCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    // Runs a drag of the data (the program's default starts a Qt drag with
    // copy and move allowed); tests pass their own.
    using DragRunner = std::function<void(std::unique_ptr<QMimeData>)>;

    // List events, as the list window reports them.
    enum ListEvent { kSelChanged, kClick, kDblClk, kRightClick, kRightDblClk };

    explicit CoSvcTreeCtrl(DragRunner dragRunner = {});
    ~CoSvcTreeCtrl() override;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ITreeList* GetTreeListInterface();

    // ITreeList.
    HRESULT RemoveAll();
    HRESULT RemoveAllData();
    HRESULT LoadTree(TqlNode<>& first);
    HRESULT LoadTree(TqlTree<>& tree);
    HRESULT UpdateNode(TqlNode<>* node);
    HRESULT SelectNode(TqlNode<>& node);
    HRESULT SetColumns(const std::vector<std::string>& headings, const std::vector<float>& widths);
    HRESULT SetColumns(const std::vector<std::string>& headings);
    HRESULT RemoveAllColumns();
    HRESULT SetImageList(const std::vector<QIcon>* list);
    HRESULT SetImageList(UINT bitmap);
    HRESULT SetMenu(TqlOnCmdItem* table);
    HRESULT SetDragType(int type);
    HRESULT SetTreeOption(int option);
    HRESULT SetProgressBar(CProgressBar* bar);
    HRESULT AddDragFormat(int type);
    HRESULT GetActivatedItem(int* node);
    HRESULT SortTree(int column, int ascending, TqlNode<>* node);
    HRESULT GetVisibleList(std::list<TqlNode<>*>& list);
    HRESULT SetOwner(IRegistry* registry);
    HRESULT SetPersistence(const std::string& section);
    HRESULT CloseAllAttributes();
    // Whether a click on a column heading sorts the rows by that column (the
    // default); a tree whose order means something (a project's) keeps it.
    void SetHeaderSorts(bool sorts);

    // Sorts the children of first and of each following sibling, level by
    // level below them; null sorts the top level and everything below.
    void SortTree(int column, bool ascending, SvcTreeItem* first);
    // The node a value names while it is loaded here (null otherwise), and
    // the same over every tree list of the process.
    TqlNode<>* GetNode(ULONG nodeValue) const;
    static TqlNode<>* FindNode(ULONG nodeValue);
    // The node value of a loaded node (0 when it has no row).
    ULONG GetNodeValue(TqlNode<>* node) const;

    // Drops: whether the tree takes data of this kind at all (wherever it is
    // dragged), whether the data may be dropped at a point of the list's
    // viewport, and the drop itself (only after an accepted test).
    bool Offered(const QMimeData* data) const;
    BOOL TestDrag(const QMimeData* data, QPoint point);
    BOOL DropDrag(const QMimeData* data, QPoint point);
    // The drag data of a node value; null when the type drags nothing.
    std::unique_ptr<QMimeData> _GetDragObject(ULONG nodeValue);
    // Help id (attribute 16) of the cell at a screen point; 0 when none.
    DWORD DoHelpHitTest(QPoint screenPoint);
    // F1: help id of the selected row (0: left to the page).
    DWORD OnCommandHelp();
    // Writes a cell's text and tells the owner; 0 when refused (the owner's
    // error text is shown) or when the column is outside the node.
    int _NotifyDataChange(TqlArray<TqlRes<std::string>>& node, UINT column, const std::string& text);
    void ShowContextMenu(QPoint screenPoint);

    SvcTreeListCtrl* List() const { return m_tree.data(); }
    BOOL IsBusy() const { return m_busy; }
    size_t SubscriptionCount() const { return m_subs.size(); }
    size_t OwnedBindingCount() const { return m_owned.size(); }
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    SvcTreeItem* ItemOf(TqlNode<>* node) const;
    // Widens the columns to their cells once the changes of the moment are
    // through (a cell written after the load, icons given, the font shown).
    void FitColumnsLater();

    // Reports from the list window.
    void OnListEvent(ListEvent event);
    void OnListKey(UINT vk, LONG flags);
    void OnExpanded(SvcTreeItem* item, bool expanded);
    bool IsDraggable(SvcTreeItem* item) const;
    void StartDrag(SvcTreeItem* item, bool fromKeyboard = false);

    // IViewkit where the tree list differs.
    HRESULT AttachWindow(QWidget* window) override;
    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(short) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(LONG) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(double) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(const char*) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetCheck(BOOL) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT GetWindowText(std::string&) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT Reserved(void*) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT SetResourceInstance(HINSTANCE module) override;
    HRESULT HelpHitTest(DWORD* helpId, int x, int y) override;
    HRESULT DataAddRange(short, short) override { return E_NOTIMPL; }

protected:
    void OnAttached() override;
    void OnDetaching() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDataSourceAttributeChange(WPARAM attribute, LPARAM cookie) override;
    LRESULT OnDataSourceClose(WPARAM, LPARAM cookie) override;

private:
    class XTreeDataCls;
    struct Subscription {
        uint32_t serial;  // the row, by serial
        int column;
        IDataPublisher* publisher;
        AttributeIdEnum attribute;
        // Held while subscribed when the publisher can go on another thread:
        // a change message queued before its close still finds it.
        IPublisherHold* hold = nullptr;
    };

    bool LoadBranch(TqlNode<>* first, SvcTreeItem* parent);
    bool LoadBranch(TqlTree<>::Entry* first, SvcTreeItem* parent);
    SvcTreeItem* _LoadNode(TqlArray<TqlRes<std::string>>& row, SvcTreeItem* parent, SvcTreeItem* existing);
    void _LoadNodeColumns(TqlArray<TqlRes<std::string>>& row, SvcTreeItem* item);
    void ApplyBinding(DWORD key, SvcTreeItem* item, int column);
    BOOL _UpdateNode(TqlNode<>* node);
    void ApplyExpanded(SvcTreeItem* item, bool expand);
    void RegisterItem(SvcTreeItem* item, TqlNode<>* node);
    // Ends the subscriptions of a row and forgets it (before it goes).
    void ForgetItem(SvcTreeItem* item);
    void DeleteAllItems();
    void DeleteDirtyItems();
    void _SubscribeItem(const tagTreeControl& binding, SvcTreeItem* item, int column);
    void _CloseAttribute(ULONG cookie);
    void CloseSubscriptionsOf(uint32_t serial);
    void _RemoveTreeControlObjects();
    // Replaces the columns; widths set until the matching reset are not persisted.
    void BeginColumns(const std::vector<std::string>& headings);
    void _ReadPersistence();
    void _WritePersistence();
    // Widens each column but the last to show its loaded cells whole, up
    // to kFitMostWidth pixels; never narrows one.
    void FitColumnsToCells();
    // The same for the rows first to last under parent, whose cells have
    // just changed: at once, so that no cell shows cut off meanwhile.
    void FitColumnsToRows(const QModelIndex& parent, int first, int last);
    // The room a cell's text needs in the list's font, with the cell's
    // margins and icon, and, in the first column, the indent of its branch
    // (depth: the levels above it); 0 for an empty cell.
    int CellNeed(const QModelIndex& index, int depth) const;
    void WidenColumns(const std::vector<int>& need);

    static constexpr int kFitMostWidth = 300;
    static constexpr int kFitRows = 2000;  // the rows looked at, for long lists
    void OnHeaderClicked(int column);
    void OnSectionResized();
    void Report(ListEvent event, ULONG node);
    ULONG NodeValueAt(QPoint viewportPoint) const;
    void Layout();
    void Destroy();

    std::unique_ptr<XTreeDataCls> m_xTree;
    DragRunner m_dragRunner;
    QPointer<SvcTreeListCtrl> m_tree;
    std::map<TqlNode<>*, SvcTreeItem*> m_mapNodeHandleLookup;
    std::map<SvcTreeItem*, TqlNode<>*> m_mapNodePtrLookup;
    std::map<ULONG, SvcTreeItem*> m_valueToItem;
    std::map<uint32_t, SvcTreeItem*> m_liveItems;  // by serial
    std::map<ULONG, Subscription> m_subs;          // by cookie
    ULONG m_nextCookie = 1;
    std::vector<std::pair<DWORD, std::unique_ptr<tagTreeControl>>> m_owned;  // by key
    std::vector<std::string> m_dropFormats;
    BOOL m_dropAccepted = FALSE;
    BOOL m_busy = FALSE;
    int m_activated = -1;
    std::string m_section;
    BOOL m_readingPersistence = FALSE;
    bool m_fitPending = false;  // a fit of the columns is queued
    IRegistry* m_registry = nullptr;
    CProgressBar* m_progress = nullptr;
    HINSTANCE m_module = nullptr;
    TqlOnCmdItem* m_menu = nullptr;
    int m_dragType = 1;
    int m_treeOption = 0;
    UINT m_bitmap = 0;
    HINSTANCE m_bitmapModule = nullptr;  // the module m_bitmap was read from (null: this library's)
    std::vector<QIcon> m_ownImages;
    bool m_headerSorts = true;
    std::vector<int> m_sortImage;  // per column: -1 none, 0 ascending, 1 descending
    bool m_applyingExpand = false;  // expansions the control makes itself
};
