/*
 * Swaps a dialog's placeholder control for a CTreeListCtrl and back, one tree at a time: attaching
 * again fails until Detach.
 */
#include "fwupgrade/CTLFrame.h"

#include "fwupgrade/CTreeListCtrl.h"
#include "platform/gui/dialogbuilder.h"

BOOL CTLFrame::AttachToDlgItem(int id, QWidget* dialog) {
    QWidget* placeholder = dialog ? plat::FindControl(dialog, id) : nullptr;
    if (!placeholder || m_tree) return FALSE;
    m_placeholder = placeholder;
    m_tree = new CTreeListCtrl(placeholder->parentWidget());
    m_tree->setGeometry(placeholder->geometry());
    m_tree->setFont(dialog->font());
    m_tree->setProperty("ctrlId", id);
    // The tree now answers to this id, so the placeholder must stop carrying it.
    placeholder->setProperty("ctrlId", -1);
    placeholder->hide();
    m_tree->show();
    return TRUE;
}

// Call it while the dialog still exists: the tree is a child of the placeholder's parent, which
// would otherwise delete it first.
void CTLFrame::Detach() {
    if (!m_tree) return;
    m_tree->DeleteAllItems();
    delete m_tree;
    m_tree = nullptr;
    if (m_placeholder) m_placeholder->show();
    m_placeholder = nullptr;
}
