// The window of the tree list: a tree view over SvcTreeModel whose rows
// carry several columns. It keeps the current column (the cell of the
// selected row that keys and clicks act on), handles the keyboard and the
// mouse, starts drags of draggable rows and runs the in-place editors of
// bound cells (edit box, drop-down list, IP address; check boxes toggle on
// a click). What the user does is reported to the owning CoSvcTreeCtrl.
#pragma once
#include "viewkit/SvcTreeModel.h"

#include <QTreeView>

#include <functional>

#include <memory>

class CoSvcTreeCtrl;
class SvcSoftControl;
namespace plat {
class Window;
}

class SvcTreeListCtrl : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kEditId = 371;
    static constexpr int kListId = 372;
    static constexpr int kIpId = 374;

    SvcTreeListCtrl(CoSvcTreeCtrl& owner, QWidget* parent);
    ~SvcTreeListCtrl() override;

    SvcTreeModel& Model() { return m_model; }
    SvcTreeItem* SelectedItem() const;
    void SelectItem(SvcTreeItem* item);
    int CurrentColumn() const { return m_curCol; }
    void SetCurrentColumn(int c) { m_curCol = c; }
    // The column whose cumulative right edge reaches x (viewport coordinates).
    int ColumnAt(int x) const;

    // In-place editing of a bound cell. fromClick 1: a first click on an
    // edit-box or IP cell only marks it; a second click on it opens the editor.
    int _BeginEdit(SvcTreeItem* item, int column, int fromClick);
    int _EndEdit();
    // The open editor control (null when none) and its kind.
    SvcSoftControl* Editor() const { return m_editor.get(); }
    int EditorKind() const { return m_editKind; }
    // An editor's row is going: the editor closes without reading it again.
    void ForgetEditedItem(SvcTreeItem* item);
    // A tree that leads to pages (a project's): Tab hands the keyboard to
    // leave(true), which answers whether it took it, Right and Left open and
    // close a node, as in a desktop's trees. A tree list in a page keeps its
    // cell walk (Tab and Right to the next cell).
    void SetLeaveOnTab(std::function<bool(bool forward)> leave) { m_leaveOnTab = std::move(leave); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The row and column under the mouse (the row is null between rows).
    SvcTreeItem* HitCell(const QMouseEvent* event, int& column) const;
    LRESULT OnEditorMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void MoveColumn(int delta, bool wrapToNextRow);
    void StepRow(bool down);
    bool OpenEditorWithChar(const QString& text);
    // Return in an edit box whose cell the owner stores: the text goes to
    // the owner (CoSvcTreeCtrl::_NotifyDataChange) and the edit ends.
    void HandEditToOwner();

    CoSvcTreeCtrl& m_owner;
    SvcTreeModel m_model;
    std::unique_ptr<plat::Window> m_msgWnd;  // editors post their messages here
    int m_curCol = 0;
    int m_editKind = 0;
    std::unique_ptr<SvcSoftControl> m_editor;
    QWidget* m_editorWidget = nullptr;  // owned by the viewport while the editor is open
    SvcTreeItem* m_editItem = nullptr;
    int m_editCol = -1;
    bool m_handingOver = false;  // the owner is taking an edit; the editor stays until it has
    std::function<bool(bool forward)> m_leaveOnTab;
};
