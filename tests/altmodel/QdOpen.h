// Finding a node of the register-mapped project tree and showing its page
// as the user does: a click on its row, then the container's ticks until
// the page is loaded; finding and activating a row of an I/O page's tree.
#pragma once
#include "altmodel/pages/QdPageSupport.h"
#include "altmodel/views/QdIoConnectionCalcObject.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "tests/projmodel/UAppFixture.h"

#include <QLineEdit>
#include <QTest>

#include <functional>

namespace qdtest {

// The first node from `from` on, depth first, that `is` names; null when none.
inline UAppNodeBase* FindNode(TqlNode<>* from, const std::function<bool(UAppNodeBase&)>& is) {
    for (TqlNode<>* n = from; n; n = n->GetNext()) {
        auto* node = dynamic_cast<UAppNodeBase*>(n);
        if (node && is(*node)) return node;
        if (UAppNodeBase* found = n->GetChild() ? FindNode(n->GetChild()->FindHead(), is) : nullptr) return found;
    }
    return nullptr;
}
inline std::function<bool(UAppNodeBase&)> Captioned(const char* caption) {
    return [caption](UAppNodeBase& n) { return n.GetCaption() == caption; };
}

// The node's page once the click on its row has loaded it; null otherwise.
inline BaseViewManager* ShowNode(uapptest::ProjectView& pv, CUApp& uapp, UAppNodeBase* node, int limitMs = 60000) {
    if (!node) return nullptr;
    pv.Click(node);
    if (!vkt::PumpUntil(
            [&] { return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded(); },
            limitMs))
        return nullptr;
    return uapp.GetBvmCurrent();
}

// The row of an I/O page's tree chain of that class and number; null when none.
inline TqlNode<>* RowNumbered(TqlNode<>* chain, DWORD rowClass, DWORD number) {
    for (TqlNode<>* n = chain; n; n = n->GetNext())
        if (n->GetAt(0).GetAttribute(QdIoConnectionCalcObject::kKeyClass) == rowClass &&
            n->GetAt(0).GetAttribute(QdIoConnectionCalcObject::kKeyNumber) == number)
            return n;
    return nullptr;
}

// Activates a row of a page's tree as a click does; its node value (0: none).
inline ULONG ActivateRow(BaseViewManager* page, UINT tree, TqlNode<>* row) {
    ITreeList* list = qd::TreeListOf(page->GetControl(tree));
    if (!list || !row || list->SelectNode(*row) != S_OK) return 0;
    int value = 0;
    list->GetActivatedItem(&value);
    list->Release();
    page->LeftClick(tree, static_cast<DWORD>(value));
    return static_cast<ULONG>(value);
}

// The shown edit field of the control id in the project view; null when none.
inline QLineEdit* ShownField(uapptest::ProjectView& pv, UINT id) {
    for (QLineEdit* e : pv.frame.findChildren<QLineEdit*>())
        if (e->property("ctrlId").toInt() == static_cast<int>(id) && e->isVisibleTo(&pv.frame)) return e;
    return nullptr;
}

// Types the text over the field's whole text and presses Enter, as a user does.
inline void TypeOver(QLineEdit* field, const char* text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace qdtest
