/*
 * Turns mouse, keyboard and drags on the tree view into a selected row, a current column, events
 * for the owner and editing inside the cells. Qt keeps the row, m_curCol the column. _BeginEdit
 * opens at most one editor over a cell and _EndEdit takes it down, which the mouse handlers do
 * before they act on a press. Editors answer through messages posted to m_msgWnd, which
 * OnEditorMessage turns into the end of the edit and a move to the next cell, outside the editor's
 * own signal.
 */
#include "viewkit/SvcTreeListCtrl.h"

#include "viewkit/CoSvcComboBoxCtrl.h"
#include "viewkit/CoSvcEditCtrl.h"
#include "viewkit/CoSvcIpAddressCtrl.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/SvcEditBox.h"
#include "platform/gui/qtext.h"
#include "viewkit/SvcTreeCellDelegate.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Virtual keys of the keyboard table, from Qt's key codes.
UINT VirtualKey(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Pause: return VK_PAUSE;
        case Qt::Key_Cancel: return VK_CANCEL;
        case Qt::Key_Delete: return 0x2E;
        case Qt::Key_Space: return 0x20;
        default: break;
    }
    int k = e->key();
    // Qt's codes for digits and capital letters are their ASCII values, as are the virtual keys,
    // so they pass unchanged.
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return static_cast<UINT>(k);
    return static_cast<UINT>(e->nativeVirtualKey());
}

}  // namespace

SvcTreeListCtrl::SvcTreeListCtrl(CoSvcTreeCtrl& owner, QWidget* parent)
    : QTreeView(parent),
      m_owner(owner),
      m_msgWnd(std::make_unique<plat::FunctionWindow>(
          [this](UINT msg, WPARAM w, LPARAM l) { return OnEditorMessage(msg, w, l); })) {
    setModel(&m_model);
    // setItemDelegate takes no ownership; the delegate is deleted as a child of the list.
    setItemDelegate(new SvcTreeCellDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own editors stay shut, because _BeginEdit decides when and what to open.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);  // hundreds of rows stay fast
    setRootIsDecorated(true);
    setAcceptDrops(true);
    setDragEnabled(false);  // drags start from the mouse button, through the owner
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(true);
    // The editors find their page window (for their posted messages) by this property.
    setProperty(kSvcPageHwndProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(m_msgWnd->Handle())));
    // This must follow setModel, which installs a new selection model; a connection made earlier
    // would listen to the old one. The signal also comes when the current row is cleared, so the
    // owner can be called with nothing selected.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex&, const QModelIndex&) { m_owner.OnListEvent(CoSvcTreeCtrl::kSelChanged); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { m_owner.OnExpanded(m_model.ItemOf(i), true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { m_owner.OnExpanded(m_model.ItemOf(i), false); });
}

SvcTreeListCtrl::~SvcTreeListCtrl() {
    // Detached while the widget still exists: the widget is a child of the viewport and goes only
    // later, with the base class.
    if (m_editor) m_editor->GetViewkitInterface()->UnattachWindow();
    m_editor.reset();
}

SvcTreeItem* SvcTreeListCtrl::SelectedItem() const { return m_model.ItemOf(currentIndex()); }

void SvcTreeListCtrl::SelectItem(SvcTreeItem* item) {
    // Nothing first, then the item, so that a selection change is always reported.
    selectionModel()->clearCurrentIndex();
    // If a row was current, the owner has by now heard one kSelChanged for the clearing and gets
    // another for the new row.
    QModelIndex i = m_model.IndexOf(item);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Here x counts from the left edge of the content, not of the window. With widths 100 and 50, x
// 120 is column 1; x 150 lies beyond the last column and gives 0.
int SvcTreeListCtrl::ColumnAt(int x) const {
    int count = m_model.columnCount();
    int edge = 0;
    for (int c = 0; c < count; ++c) {
        edge += header()->sectionSize(c);
        if (x < edge) return c;
    }
    return 0;
}

SvcTreeItem* SvcTreeListCtrl::HitCell(const QMouseEvent* event, int& column) const {
    QPoint p = event->position().toPoint();
    QModelIndex hit = indexAt(p);
    // Beside or below the rows there is no index, so the column is worked out from the position,
    // with the horizontal scroll added back.
    column = hit.isValid() ? hit.column() : ColumnAt(p.x() + horizontalOffset());
    return m_model.ItemOf(hit);
}

void SvcTreeListCtrl::mousePressEvent(QMouseEvent* event) {
    if (m_editKind && !_EndEdit()) return;
    int column = 0;
    SvcTreeItem* item = HitCell(event, column);
    if (event->button() == Qt::RightButton) {
        // The row is selected before kRightClick goes out, so that the owner finds the clicked row
        // as the selected one.
        if (item) SelectItem(item);
        setFocus();
        QTreeView::mousePressEvent(event);
        m_owner.OnListEvent(CoSvcTreeCtrl::kRightClick);
        return;
    }
    if (event->button() != Qt::LeftButton) return QTreeView::mousePressEvent(event);
    if (column == 0) {
        m_curCol = 0;
        QTreeView::mousePressEvent(event);  // the expand button toggles here
        // The base class may leave the row unselected, for instance on the expand button. A row it
        // did select is not selected again, which would report the change twice.
        if (item && SelectedItem() != item) SelectItem(item);
        if (item) m_owner.OnListEvent(CoSvcTreeCtrl::kClick);
    } else if (item) {
        SelectItem(item);
        m_curCol = column;
        m_owner.OnListEvent(CoSvcTreeCtrl::kClick);
        // The first click on a text or address cell only marks it; a second click on the same cell
        // opens the editor. Check boxes and lists act on the first click.
        if (item->GetEditKind(column)) _BeginEdit(item, column, 1);
    }
    // With an editor just opened, taking the focus here would pull the keyboard away from it.
    if (!m_editor) setFocus();
    // The view knows nothing of m_curCol, so the highlight of the current column has to be redrawn
    // by request.
    viewport()->update();
    if (item && m_owner.IsDraggable(item)) m_owner.StartDrag(item);
}

void SvcTreeListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_editKind && !_EndEdit()) return;
    int column = 0;
    SvcTreeItem* item = HitCell(event, column);
    if (event->button() == Qt::RightButton) {
        if (item) m_owner.OnListEvent(CoSvcTreeCtrl::kRightDblClk);
        return;
    }
    if (column > 0) {
        if (item) {
            SelectItem(item);
            m_curCol = column;
            // A check box toggled on each of the two presses already.
            int kind = item->GetEditKind(column);
            // The 0 opens the editor at once, without the marking click.
            if (kind && kind != SvcTreeItem::kCheck) _BeginEdit(item, column, 0);
        }
    } else if (item) {
        SelectItem(item);
        // The base class is not called for a row in column 0, so the double click does not expand
        // or collapse it by itself.
        m_owner.OnListEvent(CoSvcTreeCtrl::kDblClk);
    } else {
        QTreeView::mouseDoubleClickEvent(event);
    }
    if (!m_editor) setFocus();
}

bool SvcTreeListCtrl::event(QEvent* e) {
    // Tab acts as the right arrow instead of moving the focus.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // QWidget would use Tab to move the focus before keyPressEvent saw it, so it is caught
        // here. With m_leaveOnTab set, that function decides: true consumes the key, false lets
        // the focus move on.
        if (k->key() == Qt::Key_Tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (m_leaveOnTab) {
                if (m_leaveOnTab(true)) return true;
                return QTreeView::event(e);
            }
            keyPressEvent(k);
            return true;
        }
    }
    // The page's font and style reach the list when it is shown: the room
    // of its cells is measured again in them.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange || e->type() == QEvent::Show)
        m_owner.FitColumnsLater();
    return QTreeView::event(e);
}

// Moving right from the last column goes, with wrapToNextRow, to column 0 of the row below; from
// the last row it goes to the row at the top of the visible area, which need not be the tree's
// first when scrolled. Without it the column stays. Moving left stops at column 0 and never
// changes the row.
void SvcTreeListCtrl::MoveColumn(int delta, bool wrapToNextRow) {
    int last = m_model.columnCount() - 1;
    if (delta > 0) {
        if (m_curCol < last) ++m_curCol;
        else if (wrapToNextRow) {
            m_curCol = 0;
            QModelIndex next = indexBelow(currentIndex());
            if (!next.isValid()) next = indexAt(QPoint(0, 0));
            if (SvcTreeItem* i = m_model.ItemOf(next)) SelectItem(i);
        }
    } else if (m_curCol > 0) {
        --m_curCol;
    }
    viewport()->update();
}

void SvcTreeListCtrl::StepRow(bool down) {
    QModelIndex cur = currentIndex();
    // These walk the rows as displayed, so children of a collapsed row are passed over. m_curCol
    // is kept.
    QModelIndex next = down ? indexBelow(cur) : indexAbove(cur);
    if (SvcTreeItem* i = m_model.ItemOf(next)) SelectItem(i);
}

bool SvcTreeListCtrl::OpenEditorWithChar(const QString& text) {
    SvcTreeItem* item = SelectedItem();
    if (!item || item->GetEditKind(m_curCol) != SvcTreeItem::kEdit) return false;
    // _BeginEdit also answers 1 when it opened nothing, so the widget is checked as well.
    if (!_BeginEdit(item, m_curCol, 0) || !m_editorWidget) return false;
    if (auto* e = qobject_cast<QLineEdit*>(m_editorWidget)) {
        e->setFocus();
        // The typed character replaces the old content, and with the cursor behind it the next one
        // is appended.
        e->setText(text);
        e->setCursorPosition(static_cast<int>(text.size()));
    }
    return true;
}

void SvcTreeListCtrl::keyPressEvent(QKeyEvent* event) {
    // F1 with a help id on the selected row is the tree's; without one the page answers.
    if (event->key() == Qt::Key_F1 && m_owner.OnCommandHelp()) return;
    UINT vk = VirtualKey(event);
    // The owner hears of the key before the list acts on it, so it still sees the old row and
    // column.
    m_owner.OnListKey(vk, static_cast<LONG>(event->modifiers()));
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_V) {
        if (SvcTreeItem* item = SelectedItem(); item && m_owner.IsDraggable(item)) m_owner.StartDrag(item, true);
        return;
    }
    // In this mode the horizontal arrows keep Qt's meaning of expanding and collapsing instead of
    // changing the column.
    if (m_leaveOnTab && (vk == VK_RIGHT || vk == VK_LEFT) && !m_editor) {
        QTreeView::keyPressEvent(event);
        return;
    }
    switch (vk) {
        case VK_CANCEL:
        case VK_PAUSE:
            if (HWND main = SvcSoftControl::MainWindow()) ::PostMessage(main, WM_KEYDOWN, vk, 1);
            return;
        case VK_TAB:
        case VK_RIGHT: MoveColumn(1, true); return;
        case VK_LEFT: MoveColumn(-1, false); return;
        case VK_UP: StepRow(false); return;
        case VK_DOWN: StepRow(true); return;
        default: break;
    }
    QString text = event->text();
    bool typing = vk == 0x20 || (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') ||
                  (event->modifiers() & Qt::KeypadModifier && !text.isEmpty());
    if (typing && !(event->modifiers() & Qt::ControlModifier)) {
        // A letter is taken from the virtual key and so arrives as a capital: typing "a" starts
        // the edit with "A". Digits, space and keypad keys use the event's own text.
        QString first = vk >= 'A' && vk <= 'Z' ? QString(QChar(static_cast<char>(vk))) : text.left(1);
        if (OpenEditorWithChar(first)) return;
    }
    QTreeView::keyPressEvent(event);
}

// fromClick is 1 for a single click, which may only mark the cell, and 0 for a request to open
// now. An answer of 1 does not promise an editor: it also covers a marked cell, a failed attach
// and a type with no editor. Whether one is open shows in m_editor and m_editKind.
int SvcTreeListCtrl::_BeginEdit(SvcTreeItem* item, int column, int fromClick) {
    if (m_editKind) _EndEdit();
    QRect r = visualRect(m_model.IndexOf(item, column));
    if (r.width() <= 0 || r.height() <= 0) return 0;  // a cell never shown opens nothing
    // m_editItem and m_editCol still hold the cell marked by the previous click, so a second click
    // on it counts as a request to open.
    if (fromClick == 1 && item == m_editItem && column == m_editCol) fromClick = 0;
    m_editItem = item;
    m_editCol = column;
    int kind = item->GetEditKind(column);
    if (fromClick == 1 && kind != SvcTreeItem::kCheck && kind != SvcTreeItem::kList) return 1;
    if (kind == SvcTreeItem::kCheck) {
        item->ToggleCheck(column);
        m_model.RowChanged(item);
        // A toggle is complete at once; clearing the mark leaves no edit for the next press to
        // end.
        m_editItem = nullptr;
        m_editCol = -1;
        m_editKind = 0;
        return 0;
    }
    const SvcTreeItem::tagSubItem& cell = item->Cell(column);
    std::unique_ptr<SvcSoftControl> editor;
    QWidget* w = nullptr;
    int id = 0;
    switch (kind) {
        case SvcTreeItem::kEdit:
            editor = std::make_unique<CoSvcEditCtrl>();
            w = new QLineEdit(viewport());
            id = kEditId;
            break;
        case SvcTreeItem::kList: {
            editor = std::make_unique<CoSvcComboBoxCtrl>();
            w = new QComboBox(viewport());
            id = kListId;
            break;
        }
        case SvcTreeItem::kIp:
            editor = std::make_unique<CoSvcIpAddressCtrl>();
            w = new QWidget(viewport());
            id = kIpId;
            r.setHeight(r.height() + 4);
            break;
        default: return 1;  // kind 5: editable, but no editor fits
    }
    // A cell partly scrolled out to the left gets its editor at the visible edge, with the width
    // unchanged.
    if (r.left() < 0) r.moveLeft(0);
    w->setGeometry(r);
    // AttachControl finds the widget by this id, so it has to be set before the call.
    w->setProperty("ctrlId", id);
    IViewkit* vk = editor->GetViewkitInterface();
    if (FAILED(vk->AttachControl(viewport(), id))) {
        delete w;
        return 1;
    }
    // Set only after a successful attach: a non-zero kind tells the mouse handlers that there is
    // an edit to end.
    m_editKind = kind;
    if (kind == SvcTreeItem::kEdit && cell.ownerStores && item->Node()) {
        // The owner validates and stores the text itself: the box only edits it.
        auto* edit = static_cast<CoSvcEditCtrl*>(editor.get());
        if (auto* line = qobject_cast<QLineEdit*>(w)) line->setText(plat::ToQString(cell.text));
        connect(&edit->Box(), &SvcEditBox::returnPressed, this, [this] { HandEditToOwner(); });
    } else {
        // A cell the owner does not store itself is edited through its publisher, so the editor
        // reads and writes the bound attribute directly.
        vk->SetDataSource(cell.publisher, cell.attribute);
    }
    w->show();
    if (kind == SvcTreeItem::kList) {
        if (auto* combo = qobject_cast<QComboBox*>(w))
            connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this] {
                ::PostMessage(m_msgWnd->Handle(), WM_SVC_EDIT_STORED, kListId, 0);
            });
    } else {
        w->setFocus();
        if (kind == SvcTreeItem::kIp)
            for (QWidget* c : w->findChildren<QLineEdit*>()) {
                // The address editor is a container; the keyboard goes to the first of its inner
                // boxes.
                c->setFocus();
                break;
            }
    }
    m_editor = std::move(editor);
    m_editorWidget = w;
    return 1;
}

void SvcTreeListCtrl::ForgetEditedItem(SvcTreeItem* item) {
    if (item != m_editItem) return;
    // Cleared before the edit ends, so that _EndEdit does not refresh a row that is about to go.
    // This covers a cell that was only marked as well.
    m_editItem = nullptr;
    _EndEdit();
}

void SvcTreeListCtrl::HandEditToOwner() {
    auto* line = qobject_cast<QLineEdit*>(m_editorWidget);
    if (!m_editItem || !line || m_handingOver) return;
    SvcTreeItem* item = m_editItem;
    const int column = m_editCol;
    const std::string text = plat::FromQString(line->text());
    // The edit ends after the owner has answered (it may show a message
    // first); the editor whose signal brought us here stays until then.
    ::PostMessage(m_msgWnd->Handle(), WM_SVC_EDIT_STORED, kEditId, 0);
    // An unchanged text is not handed over, but the end posted above still closes the editor.
    if (text == item->Cell(column).text) return;
    m_handingOver = true;
    m_owner._NotifyDataChange(*item->Node(), static_cast<UINT>(column), text);
    m_handingOver = false;
}

int SvcTreeListCtrl::_EndEdit() {
    // Asked while the owner takes an edit: the posted end closes the editor.
    if (m_handingOver) return 1;
    // The keyboard comes back to the list from the editor it ends; a list
    // emptied or reloaded with no editor open leaves it where it is (the
    // project tree the user walks).
    const bool editing = m_editor != nullptr;
    if (m_editor) {
        if (m_editItem) {
            // Read afresh from the variable, so a bound cell shows the stored value and not what
            // was left in the box.
            m_editItem->RefreshText(m_editCol);
            m_model.RowChanged(m_editItem);
        }
        // ClosePublisher is not part of SvcSoftControl, so the editor's real class has to be
        // found. It runs before the detach, while the control still has its widget.
        if (auto* e = dynamic_cast<CoSvcEditCtrl*>(m_editor.get())) e->ClosePublisher();
        else if (auto* c = dynamic_cast<CoSvcComboBoxCtrl*>(m_editor.get())) c->ClosePublisher();
        else if (auto* ip = dynamic_cast<CoSvcIpAddressCtrl*>(m_editor.get())) ip->ClosePublisher();
        m_editor->GetViewkitInterface()->UnattachWindow();
        m_editor.reset();
        if (m_editorWidget) {
            // Gone from view and from the id lookup now: the next editor,
            // opened before this one is deleted, must not find it.
            m_editorWidget->hide();
            m_editorWidget->setProperty("ctrlId", QVariant());
            // Deferred because the widget may still be in the middle of handling an event; the
            // control object, by contrast, is already gone.
            m_editorWidget->deleteLater();
        }
        m_editorWidget = nullptr;
    }
    // With no editor open this still matters: it drops the mark left by a first click.
    m_editItem = nullptr;
    m_editCol = -1;
    m_editKind = 0;
    if (editing) setFocus();
    return 1;
}

LRESULT SvcTreeListCtrl::OnEditorMessage(UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_SVC_EDIT_STORED) {
        if (wParam == kEditId || wParam == kListId) _EndEdit();
        return 0;
    }
    // A key message can arrive after its editor has closed, since it was posted; it is then
    // dropped.
    if (msg != WM_SVC_EDIT_KEY || !m_editor) return 0;
    // Sends the editor a Return, as if the user had pressed it, so that the text is stored in the
    // usual way. sendEvent returns only when that is handled, so _EndEdit then refreshes the cell
    // from the new value. For a container the Return goes to an inner line edit.
    auto store = [this] {
        if (m_editorWidget) {
            QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QWidget* target = m_editorWidget;
            if (auto* inner = m_editorWidget->findChild<QLineEdit*>()) target = inner;
            QCoreApplication::sendEvent(target, &ret);
        }
        _EndEdit();
    };
    switch (wParam) {
        case VK_TAB:
        case VK_RIGHT:
            store();
            // Unlike the same key in the list, this does not wrap: leaving an editor in the last
            // column stays on that cell.
            MoveColumn(1, false);
            break;
        case VK_LEFT:
            store();
            MoveColumn(-1, false);
            break;
        case VK_UP:
        case VK_DOWN:
            store();
            // Moves only after the store, because the edit has to end on the row it began on.
            StepRow(wParam == VK_DOWN);
            break;
        default: break;
    }
    return 0;
}

void SvcTreeListCtrl::dragEnterEvent(QDragEnterEvent* event) {
    if (m_owner.TestDrag(event->mimeData(), event->position().toPoint())) {
        event->acceptProposedAction();
    } else if (m_owner.Offered(event->mimeData())) {
        // Entered over a row (or the space below the rows) that does not
        // take it: the entry is still taken, or the drag would never be
        // tested over the rows that do.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void SvcTreeListCtrl::dragMoveEvent(QDragMoveEvent* event) {
    // Tested at each move, since rows differ in what they take. Ignoring refuses this position
    // only; later moves are still delivered.
    if (m_owner.TestDrag(event->mimeData(), event->position().toPoint())) event->acceptProposedAction();
    else event->ignore();
}

void SvcTreeListCtrl::dragLeaveEvent(QDragLeaveEvent* event) { event->accept(); }

void SvcTreeListCtrl::dropEvent(QDropEvent* event) {
    // The base class is left out, so the view's own drop handling does not run and the owner alone
    // carries out the drop. Its answer tells the drag's source whether the data was taken.
    if (m_owner.DropDrag(event->mimeData(), event->position().toPoint())) event->acceptProposedAction();
    else event->ignore();
}
