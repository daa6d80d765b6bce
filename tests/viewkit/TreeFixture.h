// Model trees for tree-list tests and a page that shows a tree list.
#pragma once
#include "SoftPage.h"
#include "viewkit/CoSvcTreeCtrl.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace vkt {

using TreeNode = TqlNode<>;

// A node with one element per text.
inline TreeNode* MakeNode(std::initializer_list<std::string> texts, std::map<DWORD, DWORD> attrs0 = {}) {
    auto* n = new TreeNode;
    for (const std::string& t : texts) n->Add(TqlRes<std::string>(t));
    for (auto [k, v] : attrs0) n->ElementAt(0).SetAttribute(k, v);
    return n;
}

// Texts of column c of the rows under parent (top level for an invalid index).
inline std::vector<std::string> RowTexts(SvcTreeListCtrl& list, const QModelIndex& parent = {}, int c = 0) {
    std::vector<std::string> out;
    for (int r = 0; r < list.Model().rowCount(parent); ++r)
        out.push_back(list.Model().index(r, c, parent).data().toString().toStdString());
    return out;
}

// The tree list of page 4108 (item 40070), with a notification sink that
// records what the tree reports.
struct TreePage {
    SoftPage page;
    CoSvcTreeCtrl* tree = nullptr;
    ITreeList* list = nullptr;

    bool Show() {
        if (!page.Show(4108)) return false;
        for (size_t i = 0; i < page.view.GetControlCount(); ++i) {
            int id = 0;
            page.view.GetControl(i)->GetControlId(&id);
            if (id == 40070) tree = qobject_cast<CoSvcTreeCtrl*>(page.view.GetControlObject(i));
        }
        if (!tree) return false;
        list = tree->GetTreeListInterface();
        return true;
    }
    SvcTreeListCtrl& List() { return *tree->List(); }
    QModelIndex Index(TreeNode* n, int column = 0) { return List().Model().IndexOf(tree->ItemOf(n), column); }
};

}  // namespace vkt
