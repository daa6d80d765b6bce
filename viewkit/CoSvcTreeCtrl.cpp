/*
 * Shows rows of nodes in a list laid over the attached widget and keeps lookups from value to row
 * and between row and node. A load creates rows, registers them, then writes their cells and
 * bindings. Loading from a TqlNode starts with an empty list; loading from a TqlTree marks the
 * present rows dirty, reuses those whose value comes again and deletes the rest. User events
 * become notifications or, without a notification object, the row's value written to the
 * publisher. Work put on the queue carries a value or serial instead of a row pointer, because the
 * row may be gone when it runs.
 */
#include "viewkit/CoSvcTreeCtrl.h"

#include "corelib/CProgressBar.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlOnCmdItem.h"
#include "platform/gui/ImageStrip.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/SvcDragFormats.h"
#include "viewkit/SvcTreeListCtrl.h"

#include <QDrag>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

constexpr UINT WM_TREE_CHANGED = WM_USER + 1;
constexpr UINT WM_UPDATE_NODE = WM_USER + 2;
// Keys of the attributes held by a row's elements. Node value, expansion, sorting and the selected
// image are read from element 0; image, bold, colours, changed flag and binding belong to the
// single cell.
constexpr DWORD kAttrNodeValue = 1, kAttrImage = 2, kAttrSelImage = 3, kAttrBold = 4, kAttrTextColour = 6,
                kAttrBackground = 7, kAttrExpanded = 9, kAttrChanged = 12, kAttrSorted = 13,
                kAttrAscending = 14, kAttrSortColumn = 15, kAttrBinding = 18;
// Report does not publish this value. NextNodeValue skips it together with 0, which GetNodeValue
// returns for a node that has no row.
constexpr ULONG kNoNode = 0xFFFFFFFFu;

using Row = TqlArray<TqlRes<std::string>>;

// Node values are unique in the process, so a value from one tree list can
// never name a node of another.
ULONG NextNodeValue() {
    static std::atomic<ULONG> next{1};
    ULONG v = next++;
    while (v == 0 || v == kNoNode) v = next++;
    return v;
}

// The tree lists of the process (GUI thread only), for node drops between them.
std::set<CoSvcTreeCtrl*>& LiveControls() {
    // A local static exists from the first call on, so a control constructed during static
    // initialisation can register as well.
    static std::set<CoSvcTreeCtrl*> live;
    return live;
}

// An element past the end of the row reads as 0, so an empty row can be asked without a size check
// first.
DWORD Attr(const Row& row, int element, DWORD key) { return element < row.GetSize() ? row[element].GetAttribute(key) : 0; }

// Cell edit kind of a requested kind: 2 (drop-down list) and 3 (check box) swap.
int CellKind(int requested) {
    switch (requested) {
        case 1: return SvcTreeItem::kEdit;
        case 2: return SvcTreeItem::kList;
        case 3: return SvcTreeItem::kCheck;
        case 4: return SvcTreeItem::kIp;
        // Any other request, 0 included, is not an error; the cell gets kByType.
        default: return SvcTreeItem::kByType;
    }
}

}  // namespace

// The ITreeList face of the control. It holds no state but the reference to its control and passes
// calls on, so checks such as IsAttached are made in the control's methods.
class CoSvcTreeCtrl::XTreeDataCls final : public ITreeList {
public:
    explicit XTreeDataCls(CoSvcTreeCtrl& o) : m(o) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    // References are not counted: the control owns this object through m_xTree, so an interface
    // pointer is good only as long as the control lives, however often AddRef was called.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT RemoveAll() override { return m.RemoveAll(); }
    HRESULT RemoveAllData() override { return m.RemoveAllData(); }
    HRESULT LoadTree(TqlNode<>& first) override { return m.LoadTree(first); }
    HRESULT Reserved(void*) override { return m.IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT LoadTree(TqlTree<>& tree) override { return m.LoadTree(tree); }
    HRESULT UpdateNode(TqlNode<>* node) override { return m.UpdateNode(node); }
    HRESULT SelectNode(TqlNode<>& node) override { return m.SelectNode(node); }
    HRESULT SetColumns(const std::vector<std::string>& h, const std::vector<float>& w) override { return m.SetColumns(h, w); }
    HRESULT SetColumns(const std::vector<std::string>& h) override { return m.SetColumns(h); }
    HRESULT RemoveAllColumns() override { return m.RemoveAllColumns(); }
    HRESULT SetImageList(const std::vector<QIcon>* list) override { return m.SetImageList(list); }
    HRESULT SetImageList(UINT bitmap) override { return m.SetImageList(bitmap); }
    HRESULT SetMenu(TqlOnCmdItem* table) override { return m.SetMenu(table); }
    HRESULT SetDragType(int type) override { return m.SetDragType(type); }
    HRESULT SetTreeOption(int option) override { return m.SetTreeOption(option); }
    HRESULT SetProgressBar(CProgressBar* bar) override { return m.SetProgressBar(bar); }
    HRESULT AddDragFormat(int type) override { return m.AddDragFormat(type); }
    HRESULT GetActivatedItem(int* node) override { return m.GetActivatedItem(node); }
    HRESULT SortTree(int column, int ascending, TqlNode<>* node) override { return m.SortTree(column, ascending, node); }
    HRESULT GetVisibleList(std::list<TqlNode<>*>& list) override { return m.GetVisibleList(list); }
    HRESULT SetOwner(IRegistry* registry) override { return m.SetOwner(registry); }
    HRESULT SetPersistence(const std::string& section) override { return m.SetPersistence(section); }
    HRESULT CloseAllAttributes() override { return m.CloseAllAttributes(); }

private:
    CoSvcTreeCtrl& m;
};

CoSvcTreeCtrl::CoSvcTreeCtrl(DragRunner dragRunner)
    : m_xTree(std::make_unique<XTreeDataCls>(*this)), m_dragRunner(std::move(dragRunner)) {
    LiveControls().insert(this);
}

CoSvcTreeCtrl::~CoSvcTreeCtrl() {
    // Leaves the set first, so that FindNode cannot reach this control while its rows and lookups
    // are being taken down.
    LiveControls().erase(this);
    // Subscriptions and bindings still held go too, so that no publisher is
    // left posting to a control that no longer exists.
    if (IsAttached()) UnattachWindow();
    // Needed for a control that is not attached: UnattachWindow does this cleanup only while
    // attached. When it has already run, these calls find its work done.
    CloseAllAttributes();
    _RemoveTreeControlObjects();
    // Gives back the reference SetOwner took.
    if (m_registry) m_registry->Release();
}

ITreeList* CoSvcTreeCtrl::GetTreeListInterface() { return m_xTree.get(); }

HRESULT CoSvcTreeCtrl::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    // The inner object's QueryInterface leads back here, so the control and its tree list
    // interface give the same answer for an id.
    if (iid == IID_ITreeList) {
        *out = static_cast<ITreeList*>(m_xTree.get());
        return S_OK;
    }
    return SvcSoftControl::QueryInterface(iid, out);
}

// ---- attaching ----

void CoSvcTreeCtrl::OnAttached() {
    QWidget* host = Widget();
    // When the host is itself a tree widget, its own header is hidden, as the real list with its
    // own header is laid over it.
    if (auto* placeholder = qobject_cast<QTreeWidget*>(host)) placeholder->setHeaderHidden(true);
    m_tree = new SvcTreeListCtrl(*this, host);
    QHeaderView* h = m_tree->header();
    h->setSortIndicatorShown(m_headerSorts);
    connect(h, &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
    connect(h, &QHeaderView::sectionResized, this, [this] { OnSectionResized(); });
    // A cell written after the load (a row's own text, a bound value, a
    // lamp's icon online) may need a wider column: its rows are fitted as
    // they change, before the list shows them; rows added, once the changes
    // of the moment are through (their cells are written after them).
    connect(&m_tree->Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.isValid()) FitColumnsToRows(topLeft.parent(), topLeft.row(), bottomRight.row());
            });
    connect(&m_tree->Model(), &QAbstractItemModel::rowsInserted, this, [this] { FitColumnsLater(); });
    // Context menu events arrive at the viewport, not at the list, so the filter goes there;
    // OnWidgetEvent tests for this object, and Destroy removes the filter.
    m_tree->viewport()->installEventFilter(this);
    Layout();
    m_tree->show();
}

void CoSvcTreeCtrl::FitColumnsLater() {
    // One fit serves a burst of requests: 500 rows inserted in a loop set the flag once and queue
    // one call, which runs when control is back in the event loop.
    if (m_fitPending) return;
    m_fitPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the fit, so that a request made while fitting queues another run and
            // is not lost.
            m_fitPending = false;
            FitColumnsToCells();
        },
        Qt::QueuedConnection);
}

void CoSvcTreeCtrl::Layout() {
    if (m_tree && Widget()) m_tree->setGeometry(Widget()->rect());
}

bool CoSvcTreeCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    if (watched == Widget() && event->type() == QEvent::Resize) Layout();
    // The menu event is reported as handled, so it goes no further; a resize is merely observed
    // and passes on to the widget.
    if (m_tree && watched == m_tree->viewport() && event->type() == QEvent::ContextMenu) {
        ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return false;
}

HRESULT CoSvcTreeCtrl::AttachWindow(QWidget* window) {
    if (IsAttached() || !window || !window->parentWidget()) return E_FAIL;
    // AttachControl finds the control by parent and id, so the window needs both: one without a
    // parent is refused, one without an id gets 0.
    if (!window->property("ctrlId").isValid()) window->setProperty("ctrlId", 0);
    return AttachControl(window->parentWidget(), window->property("ctrlId").toInt());
}

void CoSvcTreeCtrl::Destroy() {
    if (m_tree) {
        // An edit still open is ended while the list and the row it belongs to exist. m_tree is
        // null afterwards, so a second call does nothing.
        m_tree->_EndEdit();
        m_tree->viewport()->removeEventFilter(this);
        delete m_tree.data();
    }
    m_tree = nullptr;
}

void CoSvcTreeCtrl::OnDetaching() { Destroy(); }

HRESULT CoSvcTreeCtrl::UnattachWindow() {
    if (!IsAttached()) return E_FAIL;
    // The order matters: subscriptions are closed and rows deleted while the list still exists,
    // since DeleteAllItems returns at once without it. The base call comes last because it
    // destroys the list through OnDetaching.
    CloseAllAttributes();
    DeleteAllItems();
    _RemoveTreeControlObjects();
    return SvcSoftControl::UnattachWindow();  // drops the binding, then Destroy
}

HRESULT CoSvcTreeCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!IsAttached()) return E_FAIL;
    // The old binding goes before the new publisher is stored. A null publisher therefore just
    // clears the data source, and attribute 0 binds without a subscription.
    DropBinding();
    m_publisher = publisher;
    HoldPublisher(publisher);
    m_attribute = attribute;
    if (publisher) {
        void* n = nullptr;
        // A publisher that also offers INotification receives the user's events through it; Report
        // then no longer writes the value to the attribute.
        if (SUCCEEDED(publisher->QueryInterface(IID_INotification, &n)) && n) SetNotification(static_cast<INotification*>(n));
        if (attribute) SubscribeTo(attribute, 0);
    }
    return S_OK;
}

HRESULT CoSvcTreeCtrl::GetToolTipText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    text = "CTree";
    return E_NOTIMPL;
}

HRESULT CoSvcTreeCtrl::SetResourceInstance(HINSTANCE module) {
    // Allowed while detached. Images already shown stay as they are; the module is used by the
    // next SetImageList that takes a bitmap.
    m_module = module;
    return S_OK;
}

// ---- lookups ----

SvcTreeItem* CoSvcTreeCtrl::ItemOf(TqlNode<>* node) const {
    auto it = m_mapNodeHandleLookup.find(node);
    return it == m_mapNodeHandleLookup.end() ? nullptr : it->second;
}

TqlNode<>* CoSvcTreeCtrl::GetNode(ULONG nodeValue) const {
    // Goes from value to row to node. A row loaded from a TqlTree has no node, so its value gives
    // null here although the row exists.
    auto it = m_valueToItem.find(nodeValue);
    if (it == m_valueToItem.end()) return nullptr;
    auto n = m_mapNodePtrLookup.find(it->second);
    return n == m_mapNodePtrLookup.end() ? nullptr : n->second;
}

TqlNode<>* CoSvcTreeCtrl::FindNode(ULONG nodeValue) {
    // Values given out by RegisterItem name one node in the process, so the first list that knows
    // the value has the right node.
    for (CoSvcTreeCtrl* c : LiveControls())
        if (TqlNode<>* n = c->GetNode(nodeValue)) return n;
    return nullptr;
}

ULONG CoSvcTreeCtrl::GetNodeValue(TqlNode<>* node) const {
    SvcTreeItem* item = ItemOf(node);
    return item ? item->NodeValue() : 0;
}

void CoSvcTreeCtrl::RegisterItem(SvcTreeItem* item, TqlNode<>* node) {
    // Entered by serial for both kinds of row; queued selections and the dirty marking of a reload
    // go through this map.
    m_liveItems[item->Serial()] = item;
    if (!node) {
        // A row without a node keeps the value its caller has already set. If two rows carry the
        // same value, the later one takes the entry.
        m_valueToItem[item->NodeValue()] = item;
        return;
    }
    // A row with a node gets a fresh value at each load, so a value kept from before a reload
    // finds nothing instead of a different node.
    item->SetNodeValue(NextNodeValue());
    item->SetNode(node);
    m_mapNodeHandleLookup[node] = item;
    m_mapNodePtrLookup[item] = node;
    m_valueToItem[item->NodeValue()] = item;
}

void CoSvcTreeCtrl::ForgetItem(SvcTreeItem* item) {
    // Runs while the row still exists, as its serial and value are the keys to what must be
    // undone. An edit open on the row is dropped too.
    CloseSubscriptionsOf(item->Serial());
    if (m_tree) m_tree->ForgetEditedItem(item);
    m_liveItems.erase(item->Serial());
    auto v = m_valueToItem.find(item->NodeValue());
    // The entry is erased only if it still leads to this row. With two rows of value 7 the entry
    // belongs to the second, and removing the first must leave it in place.
    if (v != m_valueToItem.end() && v->second == item) m_valueToItem.erase(v);
    auto n = m_mapNodePtrLookup.find(item);
    if (n != m_mapNodePtrLookup.end()) {
        auto h = m_mapNodeHandleLookup.find(n->second);
        if (h != m_mapNodeHandleLookup.end() && h->second == item) m_mapNodeHandleLookup.erase(h);
        m_mapNodePtrLookup.erase(n);
    }
}

// ---- removing ----

void CoSvcTreeCtrl::DeleteAllItems() {
    if (!m_tree) return;
    m_tree->_EndEdit();
    // Rows are forgotten one by one so that their subscriptions close; clearing the maps
    // afterwards leaves no pointer to a deleted row.
    m_tree->Model().Clear([this](SvcTreeItem* i) { ForgetItem(i); });
    m_mapNodeHandleLookup.clear();
    m_mapNodePtrLookup.clear();
    m_valueToItem.clear();
    m_liveItems.clear();
}

void CoSvcTreeCtrl::DeleteDirtyItems() {
    if (!m_tree) return;
    SvcTreeItem* selected = m_tree->SelectedItem();
    // Dirty rows are collected before any is removed, because removal changes the child lists
    // being walked. The walk stops at a dirty row: its children go with it, and listing them too
    // would leave pointers to deleted rows.
    std::vector<SvcTreeItem*> dirty;
    std::function<void(SvcTreeItem*)> walk = [&](SvcTreeItem* parent) {
        for (auto& c : parent->Children()) {
            if (c->Dirty()) dirty.push_back(c.get());
            else walk(c.get());
        }
    };
    walk(m_tree->Model().Root());
    bool selectionGone = false;
    for (SvcTreeItem* d : dirty) {
        m_tree->Model().Remove(d, [&](SvcTreeItem* i) {
            // The selected row may be deleted here, so its old pointer is compared before it goes
            // and not used afterwards.
            if (i == selected) selectionGone = true;
            ForgetItem(i);
        });
    }
    if (selectionGone)
        if (SvcTreeItem* now = m_tree->SelectedItem()) m_tree->SelectItem(now);
}

HRESULT CoSvcTreeCtrl::RemoveAll() {
    if (!IsAttached()) return E_FAIL;
    // Takes the columns away as well; RemoveAllData keeps them for the next load.
    CloseAllAttributes();
    _RemoveTreeControlObjects();
    DeleteAllItems();
    RemoveAllColumns();
    return S_OK;
}

HRESULT CoSvcTreeCtrl::RemoveAllData() {
    if (!IsAttached()) return E_FAIL;
    CloseAllAttributes();
    DeleteAllItems();
    _RemoveTreeControlObjects();
    return S_OK;
}

// ---- loading ----

HRESULT CoSvcTreeCtrl::LoadTree(TqlNode<>& first) {
    if (!IsAttached() || !m_tree) return E_FAIL;
    m_tree->setUpdatesEnabled(false);
    // While this is set, selection changes caused by deleting and inserting rows are not reported
    // as the user's, and a posted WM_TREE_CHANGED is ignored.
    m_busy = TRUE;
    // Starts from an empty list, so rows are not reused here and nodes get new values.
    RemoveAllData();
    if (m_progress) {
        m_progress->Clear();
        m_progress->SetText("Rendering tree");
        UINT count = 0;
        first.CountAllNodes(count);
        m_progress->SetRange(0, static_cast<int>(count), 1);
        m_progress->SetPos(0);
    }
    bool ok = LoadBranch(&first, nullptr);
    if (ok) {
        DeleteDirtyItems();
        // Expansion and sorting wait until the whole branch is in, because both act on children,
        // which are inserted after their parent.
        std::vector<std::pair<TqlNode<>*, SvcTreeItem*>> loaded(m_mapNodeHandleLookup.begin(), m_mapNodeHandleLookup.end());
        for (auto& [node, item] : loaded) {
            if (Attr(*node, 0, kAttrExpanded)) ApplyExpanded(item, true);
            if (Attr(*node, 0, kAttrSorted) == 1)
                SortTree(static_cast<int>(Attr(*node, 0, kAttrSortColumn)), Attr(*node, 0, kAttrAscending) == 1, item);
        }
    }
    if (m_progress) m_progress->Clear();
    m_busy = FALSE;
    if (ok) {
        SvcTreeItem* sel = m_tree->SelectedItem();
        // The value remembered before the load belonged to a row now deleted, so it is read anew;
        // -1 stands for no selection.
        m_activated = sel ? static_cast<int>(sel->NodeValue()) : -1;
        FitColumnsToCells();
    }
    // Reached after a failed load too, so painting and events resume. The rows inserted before the
    // failure stay in the list, and the caller gets E_FAIL.
    m_tree->setUpdatesEnabled(true);
    return ok ? S_OK : E_FAIL;
}

bool CoSvcTreeCtrl::LoadBranch(TqlNode<>* first, SvcTreeItem* parent) {
    for (TqlNode<>* n = first; n; n = n->GetNext()) {
        SvcTreeItem* item = nullptr;
        // A node without elements gets no row, and its children move up to the nearest row above:
        // A, then an empty node, then B shows B directly under A.
        if (n->GetSize() > 0) {
            item = _LoadNode(*n, parent, nullptr);
            if (!item) return false;
            // Registered before its cells are written, so the row can already be found by its
            // serial when a binding subscribes it.
            RegisterItem(item, n);
            _LoadNodeColumns(*n, item);
        }
        if (n->GetChild() && !LoadBranch(n->GetChild()->FindHead(), item ? item : parent)) return false;
    }
    return true;
}

HRESULT CoSvcTreeCtrl::LoadTree(TqlTree<>& tree) {
    if (!IsAttached() || !m_tree) return E_FAIL;
    // Marks the present rows as candidates for removal; a row met again is unmarked. With rows 1,
    // 2, 3 and a tree of 2, 3, 4, rows 2 and 3 stay, 4 is inserted and 1 is deleted.
    for (auto& [serial, item] : m_liveItems) item->SetDirty(true);
    if (m_progress) {
        m_progress->SetText("Rendering tree");
        m_progress->SetRange(0, static_cast<int>(tree.GetCount()), 1);
    }
    // On failure the dirty rows are kept, since part of the tree has not been compared with them
    // yet.
    if (!LoadBranch(tree.GetFirst(), nullptr)) return E_FAIL;
    DeleteDirtyItems();
    FitColumnsToCells();
    return S_OK;
}

bool CoSvcTreeCtrl::LoadBranch(TqlTree<>::Entry* first, SvcTreeItem* parent) {
    for (TqlTree<>::Entry* e = first; e; e = e->GetNext()) {
        Row& row = e->GetData();
        if (row.GetSize() == 0) {
            if (e->GetChild() && !LoadBranch(e->GetChild(), parent)) return false;
            continue;
        }
        ULONG value = Attr(row, 0, kAttrNodeValue);
        SvcTreeItem* existing = nullptr;
        if (auto it = m_valueToItem.find(value); it != m_valueToItem.end()) existing = it->second;
        SvcTreeItem* item = _LoadNode(row, parent, existing);
        if (!item) return false;
        // A new row. Its value must be set before RegisterItem, which without a node uses the
        // value as the key. A reused row keeps its registration and its bindings.
        if (item != existing) {
            item->SetNodeValue(value);
            RegisterItem(item, nullptr);
            _LoadNodeColumns(row, item);
        }
        if (Attr(row, 0, kAttrExpanded)) ApplyExpanded(item, true);
        if (e->GetChild() && !LoadBranch(e->GetChild(), item)) return false;
    }
    return true;
}

SvcTreeItem* CoSvcTreeCtrl::_LoadNode(Row& row, SvcTreeItem* parent, SvcTreeItem* existing) {
    if (m_progress) m_progress->StepIt();
    // A row that is no longer dirty was already taken earlier in this load, so a repeated value
    // falls through and gets a row of its own.
    if (existing && existing->Dirty()) {
        existing->SetDirty(false);
        for (int i = 0; i < row.GetSize(); ++i) {
            TqlRes<std::string>& el = row[i];
            // A reused row copies just the cells flagged as changed. The flag is cleared below, so
            // the next load skips the cell unless it is set again.
            if (el.GetAttribute(kAttrChanged) != 1) continue;
            SvcTreeItem::tagSubItem& c = existing->GrowCell(i);
            c.text = el.GetValue();
            DWORD image = 0;
            bool hasImage = el.LookupAttribute(kAttrImage, image);
            c.image = c.selectedImage = hasImage ? static_cast<int>(image) : -1;
            el.SetAttribute(kAttrChanged, 0);
        }
        // Set both ways, so a reused row also collapses when its flag is gone; a new row is opened
        // later by the caller if needed.
        ApplyExpanded(existing, Attr(row, 0, kAttrExpanded) != 0);
        m_tree->Model().RowChanged(existing);
        return existing;
    }
    SvcTreeItem* item = m_tree->Model().Insert(parent, 0, nullptr);
    // A new row gets just cell 0 here, so the row must have at least one element, which the
    // callers check. _LoadNodeColumns fills the others.
    SvcTreeItem::tagSubItem& c0 = item->GrowCell(0);
    c0.text = row[0].GetValue();
    DWORD image = 0, selected = 0;
    if (row[0].LookupAttribute(kAttrImage, image)) {
        c0.image = static_cast<int>(image);
        c0.selectedImage = row[0].LookupAttribute(kAttrSelImage, selected) ? static_cast<int>(selected) : -1;
    }
    return item;
}

void CoSvcTreeCtrl::_LoadNodeColumns(Row& row, SvcTreeItem* item) {
    for (int i = 0; i < row.GetSize(); ++i) {
        const TqlRes<std::string>& el = row[i];
        SvcTreeItem::tagSubItem& c = item->GrowCell(i);
        c.bold = static_cast<int>(el.GetAttribute(kAttrBold));
        c.textColour = el.GetAttribute(kAttrTextColour);
        DWORD bg = 0;
        // Presence is kept apart from the colour, because 0 is a colour value too and cannot stand
        // for "no background".
        if (el.LookupAttribute(kAttrBackground, bg)) {
            c.hasBackground = true;
            c.background = bg;
        }
        // The text and images of cell 0 were written by _LoadNode or _UpdateNode, with their own
        // rule for the selected image; here it gets its style alone.
        if (i == 0) continue;
        c.text = el.GetValue();
        DWORD image = 0;
        c.image = c.selectedImage = el.LookupAttribute(kAttrImage, image) ? static_cast<int>(image) : -1;
        DWORD key = 0;
        if (el.LookupAttribute(kAttrBinding, key)) ApplyBinding(key, item, i);
    }
    // One notice after the last cell, so the row is redrawn and its columns fitted once with its
    // final contents.
    m_tree->Model().RowChanged(item);
}

void CoSvcTreeCtrl::ApplyBinding(DWORD key, SvcTreeItem* item, int column) {
    tagTreeControl* b = tagTreeControl::Find(key);
    // An unknown key leaves the cell as plain text.
    if (!b) return;
    SvcTreeItem::tagSubItem& c = item->GrowCell(column);
    if (!b->bReadOnly) c.editKind = CellKind(b->nRequestedKind);
    if (b->bSubscribe == 1) _SubscribeItem(*b, item, column);
    // The cell is fetched again because subscribing ran in between, and a reference taken before
    // that may no longer be good if the cells have grown.
    SvcTreeItem::tagSubItem& cell = item->GrowCell(column);
    cell.variables = b->pVariables;
    cell.handle = b->nHandle;
    cell.attribute = b->eAttribute;
    cell.showUnits = b->bShowUnits;
    cell.ownerStores = b->bOwnerStores == 1;
    // Comes after the variables, handle, attribute and units are stored, as the text is made anew
    // from the bound cell.
    item->RefreshText(column);
    // An owned binding moves into m_owned, so that it lives on with this control. This comes last,
    // when its fields have been copied to the cell.
    if (b->bOwned == 1)
        if (std::unique_ptr<tagTreeControl> taken = tagTreeControl::Take(key)) m_owned.emplace_back(key, std::move(taken));
}

void CoSvcTreeCtrl::ApplyExpanded(SvcTreeItem* item, bool expand) {
    if (!m_tree || !item) return;
    // Tells OnExpanded that the program moves the row. Without it the change would be written back
    // to the node and notified as if the user had made it.
    m_applyingExpand = true;
    QModelIndex i = m_tree->Model().IndexOf(item);
    if (expand) m_tree->expand(i);
    else m_tree->collapse(i);
    m_applyingExpand = false;
}

// ---- updating and selecting ----

HRESULT CoSvcTreeCtrl::UpdateNode(TqlNode<>* node) {
    if (!IsAttached()) return E_FAIL;
    // The node travels as its value: a node deleted before the message
    // arrives is then simply not found.
    ::PostMessage(GetSafeHwnd(), WM_UPDATE_NODE, 0, static_cast<LPARAM>(GetNodeValue(node)));
    // Success means that the message was posted, not that a row changed: a node without a row
    // travels as 0, for which GetNode finds no node.
    return S_OK;
}

BOOL CoSvcTreeCtrl::_UpdateNode(TqlNode<>* node) {
    SvcTreeItem* item = ItemOf(node);
    if (!item || !m_tree) return FALSE;
    SvcTreeItem::tagSubItem& c0 = item->GrowCell(0);
    c0.text = node->GetSize() ? (*node)[0].GetValue() : std::string();
    DWORD image = 0, selected = 0;
    if (node->GetSize() && (*node)[0].LookupAttribute(kAttrImage, image)) {
        c0.image = static_cast<int>(image);
        c0.selectedImage = (*node)[0].LookupAttribute(kAttrSelImage, selected) ? static_cast<int>(selected) : -1;
    } else {
        // A node that lost its image loses the icon too; otherwise the old one would stay on the
        // row.
        c0.image = c0.selectedImage = -1;
    }
    ApplyExpanded(item, Attr(*node, 0, kAttrExpanded) != 0);
    _LoadNodeColumns(*node, item);
    // Children that have a row are updated in turn, and those without one get a row now. Rows are
    // added or refreshed here, not removed.
    for (TqlNode<>* ch = node->GetChild() ? node->GetChild()->FindHead() : nullptr; ch; ch = ch->GetNext()) {
        if (ItemOf(ch)) {
            _UpdateNode(ch);
        } else if (ch->GetSize() > 0) {
            SvcTreeItem* added = _LoadNode(*ch, item, nullptr);
            RegisterItem(added, ch);
            _LoadNodeColumns(*ch, added);
            // Opens the parent so that the added row can be seen, even if the parent's own flag
            // collapsed it a moment ago.
            ApplyExpanded(item, true);
        }
    }
    m_tree->Model().RowChanged(item);
    return TRUE;
}

HRESULT CoSvcTreeCtrl::SelectNode(TqlNode<>& node) {
    if (!IsAttached()) return E_FAIL;
    SvcTreeItem* item = ItemOf(&node);
    if (!item) return E_FAIL;
    // Set at once, so GetActivatedItem names the node before the queued selection has taken place.
    m_activated = static_cast<int>(item->NodeValue());
    QPointer<SvcTreeListCtrl> list = m_tree;
    // The serial is looked up again when the call runs: a row deleted meanwhile is not found, and
    // the QPointer is null if the list itself has gone.
    uint32_t serial = item->Serial();
    // Selected when the queue comes round to it, as a posted selection is.
    QMetaObject::invokeMethod(this, [this, list, serial] {
        auto it = m_liveItems.find(serial);
        if (list && it != m_liveItems.end()) list->SelectItem(it->second);
    }, Qt::QueuedConnection);
    return S_OK;
}

HRESULT CoSvcTreeCtrl::GetActivatedItem(int* node) {
    if (!IsAttached()) return E_FAIL;
    if (node) *node = m_activated;
    return S_OK;
}

HRESULT CoSvcTreeCtrl::GetVisibleList(std::list<TqlNode<>*>& list) {
    if (!IsAttached() || !m_tree) return E_FAIL;
    list.clear();
    // Starts at the row in the top left corner and follows the expanded rows downwards, past the
    // lower edge of the window to the last one. Rows without a node are left out.
    for (QModelIndex i = m_tree->indexAt(QPoint(1, 1)); i.isValid(); i = m_tree->indexBelow(i)) {
        auto n = m_mapNodePtrLookup.find(m_tree->Model().ItemOf(i));
        if (n != m_mapNodePtrLookup.end()) list.push_back(n->second);
    }
    return S_OK;
}

// ---- sorting ----

void CoSvcTreeCtrl::SortTree(int column, bool ascending, SvcTreeItem* first) {
    if (!m_tree) return;
    SvcTreeModel& model = m_tree->Model();
    // Without a first row just the top level is put in order; the levels below keep theirs.
    if (!first) {
        model.SortChildren(nullptr, column, ascending);
        return;
    }
    SvcTreeItem* parent = first->Parent();
    std::vector<SvcTreeItem*> siblings;
    // Takes the given row and the siblings after it. With A, B, C and first B, the children of B
    // and C are sorted at every depth, while A's children and the order of A, B, C stay.
    bool from = false;
    for (auto& s : parent->Children()) {
        if (s.get() == first) from = true;
        if (from) siblings.push_back(s.get());
    }
    for (SvcTreeItem* s : siblings) {
        if (s->Children().empty()) continue;
        model.SortChildren(s, column, ascending);
        // The front child is read after the sort. The one in front before might have moved down,
        // and the siblings now above it would be skipped.
        SortTree(column, ascending, s->Children().front().get());
    }
}

HRESULT CoSvcTreeCtrl::SortTree(int column, int ascending, TqlNode<>* node) {
    if (!IsAttached()) return E_FAIL;
    // The node remembers the request, so LoadTree sorts it again when it is next loaded. An
    // ascending value other than 1 means descending.
    if (node && node->GetSize() > 0) {
        (*node)[0].SetAttribute(kAttrSorted, 1);
        (*node)[0].SetAttribute(kAttrSortColumn, static_cast<DWORD>(column));
        (*node)[0].SetAttribute(kAttrAscending, ascending == 1 ? 1 : 0);
    }
    SortTree(column, ascending == 1, node ? ItemOf(node) : nullptr);
    return S_OK;
}

void CoSvcTreeCtrl::SetHeaderSorts(bool sorts) {
    m_headerSorts = sorts;
    if (m_tree) m_tree->header()->setSortIndicatorShown(sorts);
}

void CoSvcTreeCtrl::OnHeaderClicked(int column) {
    if (column < 0 || !m_headerSorts) return;
    if (static_cast<int>(m_sortImage.size()) <= column) m_sortImage.resize(static_cast<size_t>(column) + 1, -1);
    // The column's entry is -1 for unsorted, 0 for ascending, 1 for descending. A first click
    // finds -1 and sorts ascending, a second finds 0 and sorts descending, a third ascends again.
    // The other columns go back to -1, so each starts ascending.
    bool ascending = m_sortImage[static_cast<size_t>(column)] != 0;
    std::fill(m_sortImage.begin(), m_sortImage.end(), -1);
    m_sortImage[static_cast<size_t>(column)] = ascending ? 0 : 1;
    m_tree->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    SortTree(column, ascending, nullptr);
    auto& top = m_tree->Model().Root()->Children();
    // The call above ordered the top rows alone; this one starts at the new first row and sorts
    // the levels below.
    if (!top.empty()) SortTree(column, ascending, top.front().get());
    m_tree->viewport()->update();
}

// ---- settings ----

HRESULT CoSvcTreeCtrl::SetImageList(const std::vector<QIcon>* list) {
    if (!IsAttached() || !m_tree) return E_FAIL;
    m_tree->Model().SetImages(list);
    // The icons now come from no bitmap resource, so no bitmap is recorded as loaded.
    m_bitmap = 0;
    FitColumnsLater();  // the icons take room beside the texts
    return S_OK;
}

HRESULT CoSvcTreeCtrl::SetImageList(UINT bitmap) {
    if (!IsAttached() || !m_tree) return E_FAIL;
    // Nothing to do when the same bitmap of the same module is still the list in use. After a
    // caller's own icon list was set, the images differ and the bitmap is loaded again.
    if (bitmap == m_bitmap && m_module == m_bitmapModule && m_tree->Model().Images() == &m_ownImages) return S_OK;
    // The bitmap of the resource module the page gave the control (a device
    // family's tree images), else of this library's own module.
    std::shared_ptr<plat::ResModule> own;
    const plat::ResModule* module = m_module;
    if (!module) {
        // The shared pointer keeps the library's module loaded until the strip has been cut from
        // it.
        own = plat::ResModule::Load("Viewkit");
        module = own.get();
    }
    m_ownImages = plat::ImageStrip(module, bitmap, 16);
    m_bitmap = bitmap;
    // Records the module the page gave, which may be null, and not the fallback, because the test
    // at the top compares it with m_module.
    m_bitmapModule = m_module;
    m_tree->Model().SetImages(&m_ownImages);
    FitColumnsLater();
    return S_OK;
}

HRESULT CoSvcTreeCtrl::SetMenu(TqlOnCmdItem* table) {
    if (!IsAttached()) return E_FAIL;
    m_menu = table;
    return S_OK;
}

HRESULT CoSvcTreeCtrl::SetDragType(int type) {
    if (!IsAttached()) return E_FAIL;
    m_dragType = type;
    return S_OK;
}

HRESULT CoSvcTreeCtrl::SetTreeOption(int option) {
    if (!IsAttached()) return E_FAIL;
    m_treeOption = option;
    return S_OK;
}

HRESULT CoSvcTreeCtrl::SetProgressBar(CProgressBar* bar) {
    if (!IsAttached()) return E_FAIL;
    m_progress = bar;
    return S_OK;
}

HRESULT CoSvcTreeCtrl::AddDragFormat(int type) {
    if (!IsAttached()) return E_FAIL;
    std::string format = SvcDragFormat(type);
    // A type without a format is passed over and still gives S_OK. Formats add up over calls.
    if (!format.empty()) m_dropFormats.push_back(format);
    return S_OK;
}

HRESULT CoSvcTreeCtrl::SetOwner(IRegistry* registry) {
    if (!IsAttached()) return E_FAIL;
    // The new reference is taken before the old one is released, so passing the same registry
    // again cannot drop its last reference in between. Null just lets go of the old one.
    if (registry) registry->AddRef();
    if (m_registry) m_registry->Release();
    m_registry = registry;
    return S_OK;
}

// ---- events ----

void CoSvcTreeCtrl::Report(ListEvent event, ULONG node) {
    int id = 0;
    GetControlId(&id);
    // A notification object takes precedence and learns the kind of event; a selection change
    // arrives as a left click. The publisher below gets the bare value, the same for each kind.
    if (INotification* n = Notification()) {
        switch (event) {
            case kSelChanged:
            case kClick: n->LeftClick(static_cast<UINT>(id), node); break;
            case kDblClk: n->LeftDblClk(static_cast<UINT>(id), node); break;
            case kRightClick: n->RightClick(static_cast<UINT>(id), node); break;
            case kRightDblClk: n->RightDblClk(static_cast<UINT>(id), node); break;
        }
        return;
    }
    if (m_publisher && node != kNoNode) {
        TqlVariant v(static_cast<unsigned long>(node));
        m_publisher->SetAttribute(GetSafeHwnd(), static_cast<AttributeIdEnum>(m_attribute), v);
    }
}

void CoSvcTreeCtrl::OnListEvent(ListEvent event) {
    // Events during a load come from the program and are dropped. What is reported is the selected
    // row, so without a selection nothing is sent.
    if (m_busy || !m_tree || m_tree->Model().ItemCount() == 0) return;
    SvcTreeItem* sel = m_tree->SelectedItem();
    if (!sel) return;
    m_activated = static_cast<int>(sel->NodeValue());
    Report(event, sel->NodeValue());
}

void CoSvcTreeCtrl::OnListKey(UINT vk, LONG flags) {
    if (m_busy || !m_publisher || !Notification() || !m_tree) return;
    SvcTreeItem* sel = m_tree->SelectedItem();
    // Unlike a click, a key is passed on without a selection too, with -1 as the node.
    m_activated = sel ? static_cast<int>(sel->NodeValue()) : -1;
    int id = 0;
    GetControlId(&id);
    Notification()->KeyPressed(static_cast<UINT>(id), static_cast<ULONG>(m_activated), vk, flags);
}

void CoSvcTreeCtrl::OnExpanded(SvcTreeItem* item, bool expanded) {
    // Expansion done by a load or by ApplyExpanded is left out, as it came from the node's own
    // attribute.
    if (m_busy || m_applyingExpand || !item) return;
    // The user toggled the row: its node remembers it.
    auto n = m_mapNodePtrLookup.find(item);
    if (n != m_mapNodePtrLookup.end() && n->second->GetSize() > 0) (*n->second)[0].SetAttribute(kAttrExpanded, expanded ? 1 : 0);
    SvcTreeItem* sel = m_tree ? m_tree->SelectedItem() : nullptr;
    if (!sel || !Notification()) return;
    m_activated = static_cast<int>(sel->NodeValue());
    int id = 0;
    GetControlId(&id);
    Notification()->Expand(static_cast<UINT>(id), sel->NodeValue());
}

LRESULT CoSvcTreeCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TREE_CHANGED) {
        if (m_busy) return 0;  // a load is running
        // Held during the notification, so that selection changes made by the handler are not
        // reported back to it and a nested message of this kind is ignored.
        m_busy = TRUE;
        int id = 0;
        GetControlId(&id);
        if (Notification()) Notification()->TreeChanged(static_cast<UINT>(id), 0);
        m_busy = FALSE;
        return 0;
    }
    if (msg == WM_UPDATE_NODE) {
        // The value is turned back into a node here; if the node's row has been removed since the
        // post, GetNode gives null and the message has no effect.
        if (TqlNode<>* node = GetNode(static_cast<ULONG>(lParam))) _UpdateNode(node);
        return 0;
    }
    return SvcSoftControl::WindowProc(msg, wParam, lParam);
}
