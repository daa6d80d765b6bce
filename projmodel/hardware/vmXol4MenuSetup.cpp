/*
 * Assigns variables to the parameters of five menus and shows the assignments of each menu in a
 * list of its own. kGroups ties a menu to its control ids; GroupOfControl leads from an id back to
 * that row, and Manager from the row to the menu's assignments. The assign buttons and drops share
 * AssignOne and AssignBranch. A change goes to the manager first, then Modified is called and
 * ReloadList rebuilds the rows from the manager. The CSV buttons depend on all five menus
 * together, so UpdateCsvButtons has to follow each change.
 */
#include "projmodel/hardware/vmXol4MenuSetup.h"

#include "projmodel/CUApp.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/fieldbus/MenuAssignDlg.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeModel.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <algorithm>

namespace menu_page {

// Both hooks are globals, so setting one affects all pages of this kind. An empty asker makes
// AskParameter run the dialog itself.
vmXol4MenuSetup::FileChooser g_chooser;
vmXol4MenuSetup::ParameterAsker g_asker;

int AskParameter(MenuAssignDlg& dialog) { return g_asker ? g_asker(dialog) : dialog.DoModal(); }

// The first five values index the tips in GetAttribute, so both must keep the same order.
// kNoButton lies past the end of that array and has to be ruled out before the lookup.
enum ButtonKind { kAssignKind, kDeleteKind, kDeleteAllKind, kLoadKind, kSaveKind, kNoButton };

ButtonKind KindOf(const vmXol4MenuSetup::Group& g, UINT id) {
    if (id == g.assign) return kAssignKind;
    if (id == g.remove) return kDeleteKind;
    if (id == g.removeAll) return kDeleteAllKind;
    if (id == g.load) return kLoadKind;
    if (id == g.save) return kSaveKind;
    return kNoButton;
}

}  // namespace menu_page


// The row order matters: CurrentGroup uses the tab number as index, LoadMenuTabs pairs row i with
// caption i and tab i, and kMenu70 serves as the index of its own row. The menu value of a row in
// turn indexes m_pLists, m_pHeads and m_nSelected.
const vmXol4MenuSetup::Group vmXol4MenuSetup::kGroups[UApp3Xol4MenuSetup::kMenuCount] = {
    {UApp3Xol4MenuSetup::kMenu18, 4271, 44740, 44731, 44732, 44733, 44868, 44869},
    {UApp3Xol4MenuSetup::kMenu19, 4272, 44741, 44734, 44735, 44736, 44870, 44871},
    {UApp3Xol4MenuSetup::kMenu20Short, 4311, 44864, 44861, 44862, 44863, 44874, 44875},
    {UApp3Xol4MenuSetup::kMenu20Long, 4273, 44742, 44737, 44738, 44739, 44872, 44873},
    {UApp3Xol4MenuSetup::kMenu70, 4022, 44133, 44139, 44140, 44141, 44876, 44877},
};

void vmXol4MenuSetup::SetFileChooser(FileChooser chooser) { menu_page::g_chooser = std::move(chooser); }
void vmXol4MenuSetup::SetParameterAsker(ParameterAsker asker) { menu_page::g_asker = std::move(asker); }

vmXol4MenuSetup::vmXol4MenuSetup(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : ModbusMapPageBase(dialogId, node, view, resources, kWordSwap) {}

// Within a destructor the call reaches this class's _CleanUpNode, not an override in a derived
// class. It comes first so that its releases happen while m_pDragTree still holds its object.
vmXol4MenuSetup::~vmXol4MenuSetup() {
    _CleanUpNode();
    m_pDragTree.reset();
}

UApp3Xol4MenuSetup* vmXol4MenuSetup::MenuNode() const { return dynamic_cast<UApp3Xol4MenuSetup*>(m_pNode); }

// Null when the node is of another type or does not have this menu, so callers test the result
// before using it.
Xol4MenuMgr* vmXol4MenuSetup::Manager(const Group& g) const {
    UApp3Xol4MenuSetup* node = MenuNode();
    return node && node->HasMenu(g.menu) ? &node->GetMenu(g.menu) : nullptr;
}

ZentarVariables* vmXol4MenuSetup::TreeDictionary() {
    UApp3Xol4MenuSetup* node = MenuNode();
    return node ? node->GetDictionary() : nullptr;
}

// Judged against the menu of the current tab. A branch passes without a look at its variables,
// because AssignBranch sorts those out later; a single variable needs a suggested parameter other
// than 0.
bool vmXol4MenuSetup::CanAssign(int handle, bool branch) {
    Xol4MenuMgr* menu = Manager(CurrentGroup());
    return menu && (branch || menu->SuggestParameter(handle) != 0);
}

// Dialog ids match as well as list and button ids, which lets SetSize look up a group by its
// dialog. Callers that mean the list must still compare the id with g->list.
const vmXol4MenuSetup::Group* vmXol4MenuSetup::GroupOfControl(UINT id) {
    for (const Group& g : kGroups)
        if (id == g.dialog || id == g.list || menu_page::KindOf(g, id) != menu_page::kNoButton) return &g;
    return nullptr;
}

// Falls back to the row of menu 70 when no tab can be read: without a kTab control, as when only
// kTabOlder is present, tab stays -1 and fails the range test.
const vmXol4MenuSetup::Group& vmXol4MenuSetup::CurrentGroup() const {
    int tab = -1;
    if (IViewkit* control = GetControl(kTab))
        if (auto* t = fieldbus::QueryControl<ITab>(control, IID_ITab)) {
            t->GetCurSel(&tab);
            t->Release();
        }
    return tab >= 0 && tab < UApp3Xol4MenuSetup::kMenu70 ? kGroups[tab] : kGroups[UApp3Xol4MenuSetup::kMenu70];
}

// ---- controls ----

int vmXol4MenuSetup::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    switch (id) {
    case kSplitter:
    case kSplitterOlder:
        fieldbus::SetUpSplitter(control, uapp, kTreePane,
                                id == kSplitter ? kMenusPane : kGroups[UApp3Xol4MenuSetup::kMenu70].dialog,
                                "Variables_Splitter");
        return 1;
    case kTab: {
        // Clearing the flag makes the next SetSize of kMenusPane load the pages into this control.
        m_bTabsLoaded = 0;
        return 1;
    }
    case kTabOlder: {
        if (auto* tab = fieldbus::QueryControl<ITab>(control, IID_ITab)) {
            if (uapp) tab->SetContainer(uapp);
            tab->LoadDialog(kAssignmentsTab, "Menu 70", 3);
            tab->Release();
        }
        return 1;
    }
    case kTree:
        MapTree(control, m_hResources);
        return 1;
    case kSecondList: {
        if (!MapTreeList(control, m_pSecondList, m_hResources, false)) return 1;
        m_pSecondList->AddDragFormat(2);
        m_pSecondList->SetColumns({"Vireo Parameters", "Register"});
        return 1;
    }
    // These ids need no mapping but count as handled. Without the cases they would reach
    // GroupOfControl, match no group and return 0.
    case 44135:
    case 44136:
    case 44137:
    case 44138: return 1;
    default: break;
    }
    const Group* g = GroupOfControl(id);
    if (!g || id == g->dialog) return 0;
    if (id == g->list) {
        ITreeList*& list = m_pLists[g->menu];
        if (!MapTreeList(control, list, m_hResources, true)) return 1;
        list->AddDragFormat(2);
        list->SetColumns({"Vireo Parameters", "Register", "Modbus Address"}, {1.5f, 1.3f});
        // Fills the new control at once from the manager, which may hold assignments already; the
        // columns have to be set before.
        ReloadList(*g, 0);
        return 1;
    }
    MapButton(id, control);
    return 1;
}

void vmXol4MenuSetup::LoadMenuTabs() {
    IViewkit* control = GetControl(kTab);
    auto* tab = control ? fieldbus::QueryControl<ITab>(control, IID_ITab) : nullptr;
    if (!tab) return;
    // Set before the pages are loaded, so a resize arriving meanwhile does not load them twice.
    // When the tab control cannot be had, the flag stays 0 and the next resize tries again.
    m_bTabsLoaded = 1;
    if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
    const char* captions[] = {"Menu 18", "Menu 19", "Menu 20 - 16", "Menu 20 - 32", "Menu 70"};
    for (UINT i = 0; i < UApp3Xol4MenuSetup::kMenuCount; ++i) tab->LoadDialog(kGroups[i].dialog, captions[i], i);
    tab->Release();
}

// A CSV file loads only into an empty map and covers all five menus.
void vmXol4MenuSetup::UpdateCsvButtons() {
    // A single assignment in any one menu disables the load button and enables the save button in
    // all five groups.
    bool any = false;
    for (const Group& g : kGroups)
        if (Xol4MenuMgr* m = Manager(g); m && m->GetCount()) any = true;
    for (const Group& g : kGroups) {
        EnableButton(g.load, any ? FALSE : TRUE);
        EnableButton(g.save, any ? TRUE : FALSE);
    }
}

int vmXol4MenuSetup::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
    }
    // The page itself and its two panes are left out; any other dialog may bring CSV buttons that
    // have just been created and need their state set.
    if (dialogId != m_uiDialog && dialogId != kTreePane && dialogId != kMenusPane) UpdateCsvButtons();
    return 1;
}

// Each list is released before the rows it was loaded from are deleted. The heads are nulled, so a
// second run, such as the one from the destructor, does not delete them again.
int vmXol4MenuSetup::_CleanUpNode() {
    m_bDialogLoaded = 0;
    ReleaseTreeAndButtons();
    fieldbus::ReleaseLists({&m_pSecondList});
    for (int m = 0; m < UApp3Xol4MenuSetup::kMenuCount; ++m) {
        fieldbus::ReleaseLists({&m_pLists[m]});
        if (m_pHeads[m]) m_pHeads[m]->DeleteMeAndMySiblings();
        m_pHeads[m] = nullptr;
        m_nSelected[m] = 0;
    }
    m_bTabsLoaded = 0;
    return 1;
}

int vmXol4MenuSetup::SetSize(UINT dialogId, RECT& rect) {
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // Until DialogLoaded has seen the main dialog, sizes are refused with 0, as is an empty
    // rectangle.
    if (w <= 0 || h <= 0 || !m_bDialogLoaded) return 0;
    constexpr int kMargin = fieldbus::kPageMargin;
    // The arguments right and bottom are the space to leave free: in a pane 300 wide, a right of
    // 10 gives the control 290. The lower bound of 0 covers panes narrower than the margin.
    auto fill = [&](UINT id, int right, int bottom) {
        if (IViewkit* c = GetControl(id)) c->SetWindowPos(0, 0, std::max(0, w - right), std::max(0, h - bottom));
    };
    if (dialogId == m_uiDialog) {
        // The older layout's tab stays below the word-order switch.
        PlaceTabBelowSwap(kTabOlder, w, h);
        fill(kSplitter, kMargin, kMargin);
        // Once: the tree takes a third, so that the menus' five tabs and
        // the lists' three columns fit beside it in the project window's
        // normal size.
        if (!m_bSplitPlaced)
            if (IViewkit* control = GetControl(kSplitter))
                if (auto* splitter = fieldbus::QueryControl<ISplitter>(control, IID_ISplitter)) {
                    // The flag is set only on S_OK, so a refused call is repeated at the next
                    // resize. After a success the page no longer moves the splitter, and a width
                    // the user chooses stays.
                    if (splitter->SetLeftPaneSize(static_cast<WORD>(w / 3)) == S_OK) m_bSplitPlaced = 1;
                    splitter->Release();
                }
    } else if (dialogId == kAssignmentsTab) {
        fill(kSplitterOlder, 0, 0);
    } else if (dialogId == kTreePane) {
        fill(kTree, 0, 0);
    } else if (dialogId == kMenusPane) {
        fill(kTab, 0, 0);
        // The menus' tabs are loaded once the pane has its width: a tab
        // row laid out at no width stays scrolled off the control.
        if (!m_bTabsLoaded && w > 0) LoadMenuTabs();
    } else if (const Group* g = GroupOfControl(dialogId)) {
        // Menu 70's pane holds the word-order switch: it stands above the list.
        PlaceButtonColumn({g->assign, g->remove, g->removeAll, g->load, g->save}, g->list, w, h,
                          g->menu == UApp3Xol4MenuSetup::kMenu70 ? kWordSwap : 0);
    }
    return 1;
}

int vmXol4MenuSetup::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const Group* g = GroupOfControl(id);
    const menu_page::ButtonKind kind = g ? menu_page::KindOf(*g, id) : menu_page::kNoButton;
    // Lists, dialogs and ids of no group get the value 0 and still count as answered.
    if (kind == menu_page::kNoButton) {
        value = 0;
        return 1;
    }
    static const char* const tips[] = {
        "Assign a Modbus address to the selected variable.", "Delete the selected Modbus assignment.",
        "Delete all Modbus assignments.", "Get Defined Variables from a Coma Separated File for All Menus.",
        "Save Defined Variables to a Comma Separated File for All Menus."};
    if (!ButtonAttribute(id, attribute, value, tips[kind])) value = 0;
    return 1;
}

// Any attribute written to a button's id runs that button's action; neither the attribute nor its
// value is looked at.
int vmXol4MenuSetup::SetAttribute(UINT id, AttributeIdEnum, TqlVariant&) {
    const Group* g = GroupOfControl(id);
    if (!g) return 0;
    switch (menu_page::KindOf(*g, id)) {
    case menu_page::kAssignKind: Assign(*g); break;
    case menu_page::kDeleteKind: Delete(*g); break;
    case menu_page::kDeleteAllKind: DeleteAll(*g); break;
    case menu_page::kLoadKind: Load(); break;
    case menu_page::kSaveKind: Save(); break;
    default: return 0;
    }
    return 1;
}

// ---- clicks ----

void vmXol4MenuSetup::SelectListRow(const Group& g, int handle) {
    // Keeps the stored selection and the delete button in step; a handle of 0 means that no row is
    // chosen.
    m_nSelected[g.menu] = handle;
    EnableButton(g.remove, handle ? TRUE : FALSE);
}

int vmXol4MenuSetup::LeftClick(UINT id, DWORD item) {
    if (id == kTree) {
        SelectTreeNode(CoSvcTreeCtrl::FindNode(item));
        return 1;
    }
    const Group* g = GroupOfControl(id);
    if (g && id == g->list) {
        // The handle travels as attribute 1 of the row's first cell, where ReloadList put it. A
        // click that hits no row leaves it 0 and so clears the selection.
        int handle = 0;
        if (TqlNode<>* row = CoSvcTreeCtrl::FindNode(item); row && row->GetSize() > 0)
            handle = static_cast<int>(row->ElementAt(0).GetAttribute(1));
        SelectListRow(*g, handle);
        return 1;
    }
    return 0;
}

// ---- the assignment lists ----

void vmXol4MenuSetup::ReloadList(const Group& g, int selectHandle) {
    ITreeList* list = m_pLists[g.menu];
    // The control is emptied before the rows behind it are deleted, and the stored selection is
    // dropped with them.
    if (list) list->RemoveAllData();
    if (m_pHeads[g.menu]) m_pHeads[g.menu]->DeleteMeAndMySiblings();
    m_pHeads[g.menu] = nullptr;
    m_nSelected[g.menu] = 0;
    Xol4MenuMgr* menu = Manager(g);
    // A reference to the array slot, so storing the first row below also sets m_pHeads. Later rows
    // are appended as siblings behind the tail.
    TqlNode<>*& head = m_pHeads[g.menu];
    if (menu)
        for (const auto& a : menu->GetAssignments()) {
            auto* row = new TqlNode<>();
            TqlRes<std::string> name(a.userName);
            name.SetAttribute(1, static_cast<DWORD>(a.handle));
            row->Add(name);
            row->Add(TqlRes<std::string>(a.ParameterText()));
            row->Add(TqlRes<std::string>(a.RegisterText()));
            if (!head) head = row;
            else head->FindTail()->InsertAfter(row);
        }
    EnableButton(g.remove, FALSE);
    EnableButton(g.removeAll, head ? TRUE : FALSE);
    // Without a list control the rows are still kept: ListHandles reads them from m_pHeads, and
    // the delete-all button already reflects them.
    if (!list || !head) return;
    list->LoadTree(*head);
    // The delete button was switched off above and comes back only when SelectRow reports success.
    if (SelectRow(list, head, selectHandle)) SelectListRow(g, selectHandle);
}

void vmXol4MenuSetup::ReloadAllLists() {
    for (const Group& g : kGroups) ReloadList(g, 0);
}

std::vector<int> vmXol4MenuSetup::ListHandles(const Group& g) const { return RowHandles(m_pHeads[g.menu]); }

// ---- actions ----

bool vmXol4MenuSetup::AssignOne(const Group& g, int handle) {
    // True only when the dialog was confirmed and the manager took the assignment. The list is not
    // rebuilt here; Assign and DropDrag do that.
    Xol4MenuMgr* menu = Manager(g);
    if (!menu) return false;
    MenuAssignDlg dialog(menu, handle, _GetRegistryInterface(), nullptr);
    // A variable the menu has no room for gets no dialog.
    if (dialog.GetParameter() == 0) return false;
    if (menu_page::AskParameter(dialog) != IDOK || !menu->AssignVariable(handle, dialog.GetParameter())) return false;
    Modified();
    return true;
}

void vmXol4MenuSetup::AssignBranch(const Group& g, TqlNode<>* branch) {
    Xol4MenuMgr* menu = Manager(g);
    const std::vector<int> handles = CollectDragHandles(branch);
    if (!menu || handles.empty()) return;
    std::vector<Xol4MenuMgr::tagMenuAssignment> list;
    menu->GetUnassignedVariables(handles, list);
    int last = 0;
    if (!list.empty()) {
        MenuAssignDlg dialog(menu, list, _GetRegistryInterface(), nullptr);
        if (menu_page::AskParameter(dialog) == IDOK) {
            // AssignVariables returns a handle, not a number of assignments, so the counts before
            // and after tell whether anything was added and the page has to be marked as modified.
            const int before = menu->GetCount();
            last = menu->AssignVariables(list, dialog.GetParameter());
            if (menu->GetCount() != before) Modified();
        }
    }
    ReloadList(g, last && menu->IsVariableAssigned(last) ? last : 0);
    if (last) {
        EnableButton(g.remove, TRUE);
        EnableButton(g.removeAll, menu->GetCount() ? TRUE : FALSE);
    }
    UpdateCsvButtons();
}

void vmXol4MenuSetup::Assign(const Group& g) {
    if (!m_pClicked) return;
    if (m_pClicked->HasChildren()) {
        AssignBranch(g, m_pClicked);
        return;
    }
    int handle = 0;
    if (!LeafHandle(m_pClicked, handle)) return;
    AssignOne(g, handle);
    // Asks the manager instead of using the result of AssignOne, so a variable that was assigned
    // before the click is also shown and selected in the list.
    if (Xol4MenuMgr* menu = Manager(g); menu && menu->IsVariableAssigned(handle)) {
        ReloadList(g, handle);
        EnableButton(g.assign, FALSE);
        EnableButton(g.remove, TRUE);
        EnableButton(g.removeAll, TRUE);
    }
    UpdateCsvButtons();
}

void vmXol4MenuSetup::Delete(const Group& g) {
    Xol4MenuMgr* menu = Manager(g);
    const int selected = m_nSelected[g.menu];
    // Nothing chosen in the list: nothing to delete.
    if (!menu || !selected) return;
    // The neighbour has to be found before the removal, while the selected handle is still among
    // the rows. It becomes the new selection, or 0 when the menu ends up empty.
    const int neighbour = NeighbourOf(ListHandles(g), selected);
    if (menu->UnassignVariable(selected)) Modified();
    ReloadList(g, menu->GetCount() ? neighbour : 0);
    UpdateCsvButtons();
}

void vmXol4MenuSetup::DeleteAll(const Group& g) {
    Xol4MenuMgr* menu = Manager(g);
    if (!menu) return;
    if (!ConfirmDeleteAll()) return;
    // Empties the menu of g alone; the load buttons become available again only if the other four
    // menus are empty too.
    menu->ClearAssignments();
    Modified();
    ReloadList(g, 0);
    UpdateCsvButtons();
}

void vmXol4MenuSetup::Load() {
    UApp3Xol4MenuSetup* node = MenuNode();
    if (!node) return;
    const std::string path = ChooseCsvFile(menu_page::g_chooser, false);
    if (!path.empty()) {
        // The totals run over all menus. Loading is offered only while they are empty, so before
        // is normally 0 and any assignment read shows up: 0 against 12 marks the page as modified,
        // 0 against 0 does not.
        int before = 0, after = 0;
        for (const Group& g : kGroups)
            if (Xol4MenuMgr* m = Manager(g)) before += m->GetCount();
        node->LoadModbusCsv(path);
        for (const Group& g : kGroups)
            if (Xol4MenuMgr* m = Manager(g)) after += m->GetCount();
        if (after != before) Modified();
    }
    ReloadAllLists();
    UpdateCsvButtons();
}

void vmXol4MenuSetup::Save() {
    UApp3Xol4MenuSetup* node = MenuNode();
    if (!node) return;
    const std::string path = ChooseCsvFile(menu_page::g_chooser, true);
    // An empty path means that no file was chosen, and nothing is written.
    if (!path.empty()) node->SaveModbusCsv(path);
}

// ---- drops ----

int vmXol4MenuSetup::TestDrag(DWORD, UINT id, const QMimeData* data) {
    const Group* g = GroupOfControl(id);
    // Only the list itself takes a drop; over a button or the dialog of the same group, menu stays
    // null and the answer is 0.
    Xol4MenuMgr* menu = g && id == g->list ? Manager(*g) : nullptr;
    DragDataNode* top = GetTreeTop();
    const DWORD handle = GetDragHandle(data);
    if (!menu || !top || !handle) return 0;
    DragDataNode* node = top->FindHandle(static_cast<unsigned>(handle));
    if (!node || menu->IsVariableAssigned(static_cast<int>(handle))) return 0;
    // The conditional covers the whole || expression: a branch gives 1 at once, while a single
    // variable needs a suggested parameter other than 0.
    return node->HasChildren() || menu->SuggestParameter(static_cast<int>(handle)) ? 1 : 0;
}

int vmXol4MenuSetup::DropDrag(DWORD item, UINT id, const QMimeData* data) {
    // Repeating the test here guarantees the group, the tree top and the node, which the lines
    // below dereference without checks of their own.
    if (!TestDrag(item, id, data)) return 0;
    const Group& g = *GroupOfControl(id);
    const int handle = static_cast<int>(GetDragHandle(data));
    DragDataNode* node = GetTreeTop()->FindHandle(static_cast<unsigned>(handle));
    if (node->HasChildren()) {
        AssignBranch(g, node);
        // A dropped branch counts as taken even when its dialog is cancelled, whereas a single
        // variable returns 1 only if it was assigned.
        return 1;
    }
    const bool assigned = AssignOne(g, handle);
    if (assigned) {
        ReloadList(g, handle);
        EnableButton(g.remove, TRUE);
        EnableButton(g.removeAll, TRUE);
    }
    UpdateCsvButtons();
    return assigned ? 1 : 0;
}
