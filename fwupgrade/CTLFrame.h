// Puts a tree list in place of a placeholder control of a dialog, at the
// same place and size, and takes it away again when the dialog closes.
#pragma once
#include "platform/wintypes.h"

class CTreeListCtrl;
class QWidget;

class CTLFrame {
public:
    // FALSE when the dialog has no control of that id.
    BOOL AttachToDlgItem(int id, QWidget* dialog);
    // Deletes the items and the tree; the placeholder comes back.
    void Detach();
    BOOL IsAttached() const { return m_tree != nullptr; }
    CTreeListCtrl& GetTree() { return *m_tree; }

private:
    CTreeListCtrl* m_tree = nullptr;
    QWidget* m_placeholder = nullptr;
};
