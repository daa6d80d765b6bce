// Finding a node of the register-mapped project tree and showing its page
// as the user does: a click on its row, then the container's ticks until
// the page is loaded.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "tests/projmodel/UAppFixture.h"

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
inline BaseViewManager* ShowNode(uapptest::ProjectView& pv, CUApp& uapp, UAppNodeBase* node, int limitMs = 5000) {
    if (!node) return nullptr;
    pv.Click(node);
    if (!vkt::PumpUntil(
            [&] { return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded(); },
            limitMs))
        return nullptr;
    return uapp.GetBvmCurrent();
}

}  // namespace qdtest
