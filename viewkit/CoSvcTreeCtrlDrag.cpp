// Dragging rows out of the tree list and dropping onto it, help ids,
// the context menu and cell texts changed by the owner.
#include "viewkit/CoSvcTreeCtrl.h"
#include "platform/eventloop.h"

#include "corelib/TqlOnCmdItem.h"
#include "platform/gui/msgbox.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/SvcDragFormats.h"
#include "platform/gui/qtext.h"
#include "viewkit/SvcTreeListCtrl.h"

#include <QDrag>
#include <QMenu>
#include <QPointer>
#include <QMimeData>

namespace {
constexpr DWORD kAttrDragKind = 11, kAttrHelpId = 16;
constexpr UINT WM_COMMAND_MSG = 0x0111;
constexpr DWORD kMenuChecked = 0x8;  // MF_CHECKED of a menu entry's style
}  // namespace

bool CoSvcTreeCtrl::IsDraggable(SvcTreeItem* item) const {
    auto n = m_mapNodePtrLookup.find(item);
    if (n != m_mapNodePtrLookup.end()) return n->second->GetSize() > 0 && (*n->second)[0].GetAttribute(kAttrDragKind) == 2;
    return false;
}

std::unique_ptr<QMimeData> CoSvcTreeCtrl::_GetDragObject(ULONG nodeValue) {
    int id = 0;
    GetControlId(&id);
    int type = m_dragType;
    if (type == 5) {
        type = 0;
        if (Notification()) Notification()->GetDragDataType(static_cast<UINT>(id), nodeValue, type);
    }
    if (type < 1 || type > 4) return nullptr;
    auto data = std::make_unique<QMimeData>();
    if (type == 1) {
        std::string text = "Internal Error - in SvcTreeListCtrl::_GetDragObject";
        if (Notification()) Notification()->GetDragData(static_cast<UINT>(id), nodeValue, text);
        data->setText(plat::ToQString(text));
    } else if (type == 4) {
        SvcSetDragValue(*data, kSvcFormatNode, nodeValue);
    } else {
        int value = 0;
        if (Notification()) Notification()->GetDragData(static_cast<UINT>(id), nodeValue, value);
        SvcSetDragValue(*data, SvcDragFormat(type), static_cast<uint32_t>(value));
    }
    // Handles and menu rows name something only in this tree's document.
    SvcMarkDragDocument(*data, m_registry);
    return data;
}

void CoSvcTreeCtrl::StartDrag(SvcTreeItem* item, bool fromKeyboard) {
    ULONG value = item->NodeValue();
    // The data goes only to the drag, never to the user's clipboard.
    if (std::unique_ptr<QMimeData> data = _GetDragObject(value)) {
        if (m_dragRunner) {
            m_dragRunner(std::move(data));
        } else if (m_tree) {
            auto* drag = new QDrag(m_tree);  // owned by the list window
            drag->setMimeData(data.release());
            plat::EnteringEventLoop("a drag");
            drag->exec(Qt::CopyAction | Qt::MoveAction);
        }
    }
    if (fromKeyboard && Notification()) {
        int id = 0;
        GetControlId(&id);
        Notification()->KeyPressed(static_cast<UINT>(id), value, 22, 0);
    }
}

ULONG CoSvcTreeCtrl::NodeValueAt(QPoint viewportPoint) const {
    if (!m_tree) return 0;
    SvcTreeItem* item = m_tree->Model().ItemOf(m_tree->indexAt(viewportPoint));
    return item ? item->NodeValue() : 0;
}

bool CoSvcTreeCtrl::Offered(const QMimeData* data) const {
    if (!data || m_dropFormats.empty() || !Notification()) return false;
    for (const std::string& f : m_dropFormats) {
        if (!data->hasFormat(QString::fromStdString(f))) continue;
        if (f == kSvcFormatNode) {
            // A node value means something only here: it must come from this
            // process and name a node that a tree list still shows.
            std::optional<uint32_t> v = SvcDragValue(*data, f);
            if (!SvcIsOwnDrag(*data) || !v || !FindNode(*v)) continue;
        }
        return true;
    }
    return false;
}

BOOL CoSvcTreeCtrl::TestDrag(const QMimeData* data, QPoint point) {
    m_dropAccepted = FALSE;
    if (!Offered(data)) return FALSE;
    int id = 0;
    GetControlId(&id);
    m_dropAccepted = SUCCEEDED(Notification()->TestDrag(NodeValueAt(point), static_cast<UINT>(id), data)) ? TRUE : FALSE;
    return m_dropAccepted;
}

BOOL CoSvcTreeCtrl::DropDrag(const QMimeData* data, QPoint point) {
    if (!m_dropAccepted || !data || !Notification()) return FALSE;
    m_dropAccepted = FALSE;
    int id = 0;
    GetControlId(&id);
    return SUCCEEDED(Notification()->DropDrag(NodeValueAt(point), static_cast<UINT>(id), data)) ? TRUE : FALSE;
}

DWORD CoSvcTreeCtrl::DoHelpHitTest(QPoint screenPoint) {
    if (!m_tree) return 0;
    QPoint p = m_tree->viewport()->mapFromGlobal(screenPoint);
    if (!m_tree->viewport()->rect().contains(p)) return 0;
    SvcTreeItem* item = m_tree->Model().ItemOf(m_tree->indexAt(p));
    auto n = m_mapNodePtrLookup.find(item);
    if (!item || n == m_mapNodePtrLookup.end()) return 0;
    int column = m_tree->ColumnAt(p.x());
    if (column >= n->second->GetSize()) return 0;
    return (*n->second)[column].GetAttribute(kAttrHelpId);
}

HRESULT CoSvcTreeCtrl::HelpHitTest(DWORD* helpId, int x, int y) {
    if (!IsAttached()) return E_FAIL;
    DWORD id = DoHelpHitTest(QPoint(x, y));
    if (helpId) *helpId = id;
    return id ? S_OK : E_NOTIMPL;
}

DWORD CoSvcTreeCtrl::OnCommandHelp() {
    DWORD id = 0;
    if (SvcTreeItem* sel = m_tree ? m_tree->SelectedItem() : nullptr) {
        auto n = m_mapNodePtrLookup.find(sel);
        if (n != m_mapNodePtrLookup.end() && n->second->GetSize() > 0) id = (*n->second)[0].GetAttribute(kAttrHelpId);
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[CoSvcTreeCtrl::OnCommandHelp] Calculated HelpID= 0x%08x", id);
    return id;
}

void CoSvcTreeCtrl::ShowContextMenu(QPoint screenPoint) {
    if (!m_menu || !m_tree) return;
    // On the heap and watched: the page (and the tree that parents the menu)
    // may go while the menu is open, taking the menu with it.
    QPointer<QMenu> menu = new QMenu(m_tree);
    for (int i = 0; i <= m_menu->GetUpperBound(); ++i) {
        DWORD id = 0, style = 0, act = 0;
        std::string text;
        m_menu->GetItem(i, id, text, style, act);
        if (act != 1) continue;
        if (style == 0x800) menu->addSeparator();
        else {
            QAction* action = menu->addAction(plat::ToQString(text));
            action->setData(static_cast<uint>(id));
            // Greyed where the main window would not run the command now.
            action->setEnabled(SvcSoftControl::CommandAvailable(id));
            // A checked entry (MF_CHECKED) shows its check mark, such as the
            // program level in force in a program tree's level menu.
            if (style & kMenuChecked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
    plat::EnteringEventLoop("a menu");
    QAction* chosen = menu->exec(screenPoint);
    if (!menu) return;  // gone with its page: nothing of this control is used any more
    const uint command = chosen ? chosen->data().toUInt() : 0;
    delete menu.data();
    // The chosen command goes to the main window.
    if (chosen)
        if (HWND main = SvcSoftControl::MainWindow()) ::PostMessage(main, WM_COMMAND_MSG, command, 0);
}

int CoSvcTreeCtrl::_NotifyDataChange(TqlArray<TqlRes<std::string>>& node, UINT column, const std::string& text) {
    if (static_cast<int>(column) >= node.GetSize()) return 0;
    node[static_cast<int>(column)].SetValue(text);
    INotification* n = Notification();
    if (!n) return 1;
    int id = 0;
    GetControlId(&id);
    ULONG value = 0;
    for (auto& [item, tn] : m_mapNodePtrLookup)
        if (static_cast<TqlArray<TqlRes<std::string>>*>(tn) == &node) value = item->NodeValue();
    std::string error;
    if (FAILED(n->NodeChanged(static_cast<UINT>(id), value, column, error))) {
        plat::MessageBox(error, "ERROR", MB_ICONINFORMATION);
        return 0;
    }
    return 1;
}
