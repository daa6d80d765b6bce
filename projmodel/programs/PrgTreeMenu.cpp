/*
 * Shows the device's variables in a pop-up tree and owns the nodes, while the tree list only
 * points into them. SubRoutineFirstChangeMapping binds the list with its menu and images and ends
 * in Rebuild; Display rechecks the menu and goes through Rebuild as well. Rebuild keeps a fixed
 * order: empty the list, delete the old nodes, build new ones, load them. BeforeLoadingPage drops
 * list and tree together, so the next binding starts from nothing.
 */
#include "projmodel/programs/PrgTreeMenu.h"

#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "projmodel/programs/UApp3ProgramBaseCollection.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"

PrgTreeMenu::PrgTreeMenu(unsigned registryType, QWidget* parent)
    : PrgPopUp(kDialog, kTreeControl, "PrgTreeMenu", QRect(QPoint(530, 50), QPoint(729, 349)), parent),
      m_registryType(registryType) {}

PrgTreeMenu::~PrgTreeMenu() {
    // The soft view (and with it the tree list) goes before the tree.
    Close();
    m_pTreeList = nullptr;
    DeleteTree();
}

void PrgTreeMenu::DeleteTree() {
    if (m_pRoot) m_pRoot->DeleteMeAndMySiblings();
    m_pRoot = nullptr;
}

void PrgTreeMenu::BeforeLoadingPage() {
    // A new window gets a new tree list; the old one went with its tree.
    m_pTreeList = nullptr;
    DeleteTree();
    SetLevelMenu();
}

void PrgTreeMenu::SetLevelMenu() {
    TqlWinRegistry winreg;
    const int level = UApp3ProgramBaseCollection::CurrentLevel();
    const int max = winreg.GetUserLevel("MaxLevel");
    // Items from the highest allowed level down.
    int top = -1;
    // Finds the table entry of the user's maximum level. A match at index 2 sets items 2, 1 and 0
    // below; without a match top stays -1 and no item is set.
    for (int i = 0; i < 4; ++i)
        if (UApp3ProgramBaseCollection::kLevelItems[i].level == max) top = i;
    for (int i = top; i >= 0; --i) {
        const auto& item = UApp3ProgramBaseCollection::kLevelItems[i];
        m_levelMenu.SetItem(i, item.command, item.text, item.level == level ? 8 : 0, 1);
    }
}

void PrgTreeMenu::CheckLevel(EnumUserLevel level) {
    // Both bounds are needed: a lower maximum gives the menu fewer items than the four table
    // entries.
    for (int i = 0; i < m_levelMenu.GetSize() && i < 4; ++i)
        m_levelMenu.SetStyle(i, UApp3ProgramBaseCollection::kLevelItems[i].level == level ? 8 : 0);
}

int PrgTreeMenu::SubRoutineFirstChangeMapping(IViewkit* control) {
    m_pTreeList = nullptr;
    void* found = nullptr;
    if (!control || FAILED(control->QueryInterface(IID_ITreeList, &found)) || !found) return FALSE;
    auto* list = static_cast<ITreeList*>(found);
    if (FAILED(list->SetMenu(&m_levelMenu))) return FALSE;
    control->SetResourceInstance(View() ? View()->GetModule() : nullptr);
    list->SetImageList(kImages);
    // Set before Rebuild, which reaches the list through GetTreeList; otherwise the tree would be
    // built but not loaded. The failed returns above leave it null.
    m_pTreeList = list;
    Rebuild();
    return TRUE;
}

BOOL PrgTreeMenu::Display() {
    CheckLevel(static_cast<EnumUserLevel>(UApp3ProgramBaseCollection::CurrentLevel()));
    Rebuild();
    return PrgPopUp::Display();
}

void PrgTreeMenu::Rebuild() {
    ITreeList* list = GetTreeList();
    // The list holds pointers into the shown tree: it lets go first.
    if (list && m_pRoot && FAILED(list->RemoveAllData())) return;
    DeleteTree();
    // The stored level, never above the user's maximum.
    const auto level = static_cast<EnumUserLevel>(UApp3ProgramBaseCollection::CurrentLevel());
    UAppNodeBase* node = GetOwnerNode();
    auto* kor3 = dynamic_cast<CUAppKor3*>(node ? node->GetUApp() : nullptr);
    auto* root = new DragDataNode(nullptr, level, static_cast<EnumUserLevelGroup>(0), m_filter);
    root->SetProgramText(m_programText);
    DragDataNode* top = root->CreateRoot(kor3 ? &kor3->GetVariables() : nullptr, level,
                                         static_cast<EnumUserLevelGroup>(0), TreePopUpVariables, m_filter);
    if (!top) {
        // DeleteTree has already cleared m_pRoot, so without a top node the window simply has no
        // tree.
        delete root;
        return;
    }
    // The head is kept, whichever node CreateRoot returned, because sorting, loading and deleting
    // all start from m_pRoot.
    m_pRoot = static_cast<DragDataNode*>(top->FindHead());
    m_treeLevel = level;
    DragDataNode::SortMeAndSiblings(2, m_pRoot);
    int dump = 0;
    TqlWinRegistry().QuickRead("UserLevel", "EnQualTestFiles", dump);
    if (dump)
        for (BOOL help : {FALSE, TRUE}) {
            const std::string file =
                DragDataNode::DumpFileName(static_cast<int>(m_registryType), level, help, "Popup");
            DragDataNode::DumpInitialize(file, level);
            DragDataNode::DumpMeAndSiblings(file, m_pRoot, help);
        }
    if (list) list->LoadTree(*m_pRoot);
}
