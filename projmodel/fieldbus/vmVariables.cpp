/*
 * Runs a page where variables from a tree are given Modbus addresses and the assignments show in a
 * list. A click records what is selected; a button press arrives as a write to SetAttribute, which
 * runs the matching action, and a drop goes through the same assigning methods. The list rows are
 * not edited one by one: ReloadList rebuilds them from the node's map, so the map is the source
 * and the rows are a copy. m_nSelected holds the handle of the selected row, 0 for none, and
 * Delete works from it.
 */
#include "projmodel/fieldbus/vmVariables.h"

#include "projmodel/CUApp.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/fieldbus/ModbusAddressDlg.h"
#include "projmodel/fieldbus/UApp3Variables.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeModel.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace variables_page {

vmVariables::FileChooser g_chooser;
vmVariables::AddressAsker g_asker;

// Doubles as the list of the page's buttons: GetAttribute and SetAttribute both refuse an id that
// gets nullptr here, so a new button without a text would neither show help nor react to a click.
const char* HelpText(UINT id) {
    switch (id) {
    case vmVariables::kAssign: return "Assign a Modbus address to the selected variable.";
    case vmVariables::kDelete: return "Delete the selected Modbus assignment.";
    case vmVariables::kDeleteAll: return "Delete all Modbus assignments.";
    case vmVariables::kLoad:
    case vmVariables::kLoad2: return "Get Defined Variables from a Coma Separated File.";
    case vmVariables::kSave:
    case vmVariables::kSave2: return "Save Defined Variables to a Coma Separated File.";
    default: return nullptr;
    }
}

int AskAddress(ModbusAddressDlg& dialog) { return g_asker ? g_asker(dialog) : dialog.DoModal(); }

}  // namespace variables_page

using namespace variables_page;

void vmVariables::SetFileChooser(FileChooser chooser) { g_chooser = std::move(chooser); }
void vmVariables::SetAddressAsker(AddressAsker asker) { g_asker = std::move(asker); }

vmVariables::vmVariables(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : ModbusMapPageBase(dialogId, node, view, resources, kWordSwap) {}

// In a destructor the call resolves to this class's own _CleanUpNode. It runs before the reset so
// that the page's release steps happen while the drag tree still exists.
vmVariables::~vmVariables() {
    _CleanUpNode();
    m_pDragTree.reset();
}

// Null when the page has no node or a node of another type; Map and TreeDictionary pass that null
// on, and their callers have to test for it.
UApp3Variables* vmVariables::VariablesNode() const { return dynamic_cast<UApp3Variables*>(m_pNode); }

ZentarModBus* vmVariables::Map() const {
    UApp3Variables* node = VariablesNode();
    return node ? &node->GetMap() : nullptr;
}

ZentarVariables* vmVariables::TreeDictionary() {
    UApp3Variables* node = VariablesNode();
    return node ? node->GetDictionary() : nullptr;
}

bool vmVariables::CanAssign(int handle, bool branch) {
    // A branch offers its variables one dialog per area group.
    if (branch) return true;
    // A suggested address of 0 counts as no address, so such a variable cannot be assigned.
    // AssignOne treats 0 the same way.
    ZentarModBus* map = Map();
    return map && map->SuggestAddress(handle, 0) != 0;
}

// ---- controls ----

int vmVariables::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    switch (id) {
    case kTab: {
        if (auto* tab = fieldbus::QueryControl<ITab>(control, IID_ITab)) {
            if (uapp) tab->SetContainer(uapp);
            tab->LoadDialog(kAssignmentsTab, "Modbus", 0);
            tab->Release();
        }
        return 1;
    }
    case kSplitter:
        fieldbus::SetUpSplitter(control, uapp, kTreePane, kListPane, "Variables_Splitter");
        return 1;
    case kTree:
        MapTree(control, uapp ? uapp->GetResourceModule() : m_hResources);
        return 1;
    case kList:
    case kSecondList: {
        // A reference to the member pointer lets one branch fill either list.
        ITreeList*& list = id == kList ? m_pList : m_pSecondList;
        if (!MapTreeList(control, list, uapp ? uapp->GetResourceModule() : m_hResources, true)) return 1;
        list->SetColumns({"Variable", "Register"}, {3.0f, 1.0f});
        // Only the main list shows the map. Its rows and the buttons are set here because the map
        // may already hold assignments when the control appears.
        if (id == kList) {
            list->AddDragFormat(2);
            ReloadList(0);
            SetButtonsByMap();
        }
        return 1;
    }
    case kMenuWordSwap:
        DisableAndHide(id);
        return 1;
    // These ids need no set-up, but returning 1 reports them as handled; falling through would
    // return 0.
    case 44135:
    case 44136:
    case 44137:
    case 44138: return 1;
    default: break;
    }
    for (UINT button : kButtons)
        if (button == id) {
            MapButton(id, control);
            return 1;
        }
    return 0;
}

void vmVariables::SetButtonsByMap() {
    // Loading is offered for an empty map only: with 0 assignments Load is on and Save and Delete
    // all are off, with 3 it is the reverse. Delete stays off until a row is selected.
    const bool empty = !Map() || Map()->GetCount() == 0;
    EnableButton(kDelete, FALSE);
    EnableButton(kDeleteAll, empty ? FALSE : TRUE);
    for (UINT id : {kLoad, kLoad2}) EnableButton(id, empty ? TRUE : FALSE);
    for (UINT id : {kSave, kSave2}) EnableButton(id, empty ? FALSE : TRUE);
}

void vmVariables::SetButtonsAssigned(BOOL any) {
    EnableButton(kDelete, TRUE);
    EnableButton(kDeleteAll, any);
    for (UINT b : {kLoad, kLoad2}) EnableButton(b, any ? FALSE : TRUE);
    for (UINT b : {kSave, kSave2}) EnableButton(b, any);
}

int vmVariables::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    if (dialogId == m_uiDialog) {
        // SetSize does nothing until this flag is set.
        m_bDialogLoaded = 1;
        SetButtonsByMap();
        ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
    }
    return 1;
}

int vmVariables::_CleanUpNode() {
    m_bDialogLoaded = 0;
    ReleaseTreeAndButtons();
    // The lists go before ClearList frees the row nodes that were loaded into them. ClearList also
    // nulls its pointer, so a second run, as from the destructor, deletes nothing twice.
    fieldbus::ReleaseLists({&m_pList, &m_pSecondList});
    ClearList();
    m_nSelected = 0;
    return 1;
}

int vmVariables::SetSize(UINT dialogId, RECT& rect) {
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0 || !m_bDialogLoaded) return 0;
    auto fill = [&](UINT id) {
        if (IViewkit* c = GetControl(id)) c->SetWindowPos(0, 0, w, h);
    };
    if (dialogId == m_uiDialog) {
        PlaceTabBelowSwap(kTab, w, h);
    } else if (dialogId == kAssignmentsTab) {
        fill(kSplitter);
    } else if (dialogId == kTreePane) {
        fill(kTree);
    } else if (dialogId == kListPane) {
        PlaceButtonColumn({kAssign, kDelete, kDeleteAll, kLoad2, kSave2}, kList, w, h);
    }
    return 1;
}

int vmVariables::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const char* help = HelpText(id);
    return help && ButtonAttribute(id, attribute, value, help) ? 1 : 0;
}

int vmVariables::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant&) {
    // A write to the value attribute is the click itself; the value written is not looked at.
    if (!HelpText(id) || attribute != ATTR_cvxValue) return 0;
    switch (id) {
    case kAssign: Assign(); break;
    case kDelete: Delete(); break;
    case kDeleteAll: DeleteAll(); break;
    case kLoad:
    case kLoad2: Load(); break;
    case kSave:
    case kSave2: Save(); break;
    default: break;
    }
    return 1;
}

// ---- clicks ----

int vmVariables::LeftClick(UINT id, DWORD item) {
    if (id == kTree) {
        SelectTreeNode(CoSvcTreeCtrl::FindNode(item));
        return 1;
    }
    if (id == kList) {
        if (TqlNode<>* row = CoSvcTreeCtrl::FindNode(item); row && row->GetSize() > 0)
            m_nSelected = static_cast<int>(row->ElementAt(0).GetAttribute(1));
        EnableButton(kDelete, TRUE);
        for (UINT b : {kLoad, kLoad2}) EnableButton(b, FALSE);
        for (UINT b : {kSave, kSave2}) EnableButton(b, TRUE);
        return 1;
    }
    return 0;
}

// ---- the assignment list ----

void vmVariables::ClearList() {
    if (m_pListHead) m_pListHead->DeleteMeAndMySiblings();
    m_pListHead = nullptr;
}

// The control is emptied before ClearList frees the nodes it was showing. When selectHandle has no
// row, m_nSelected keeps its old value, so a caller that removed the selected row must zero it
// first, as Delete does.
void vmVariables::ReloadList(int selectHandle) {
    if (m_pList) m_pList->RemoveAllData();
    ClearList();
    if (ZentarModBus* map = Map()) map->CreateAssignmentNodes(m_pListHead);
    if (!m_pList || !m_pListHead) return;
    m_pList->LoadTree(*m_pListHead);
    if (SelectRow(m_pList, m_pListHead, selectHandle)) m_nSelected = selectHandle;
}

std::vector<int> vmVariables::ListHandles() const { return RowHandles(m_pListHead); }

// ---- actions ----

bool vmVariables::AssignOne(int handle) {
    ZentarModBus* map = Map();
    if (!map) return false;
    ModbusAddressDlg dialog(map, handle, _GetRegistryInterface(), nullptr);
    // The dialog already holds a proposed address once constructed; 0 means there is none, and the
    // user is not asked.
    if (dialog.GetAddress() == 0) return false;
    if (AskAddress(dialog) != IDOK || !map->AssignVariable(handle, dialog.GetAddress())) return false;
    Modified();
    return true;
}

void vmVariables::Assign() {
    if (!m_pClicked) return;
    if (m_pClicked->HasChildren()) {
        AssignMany(m_pClicked);
        return;
    }
    int handle = 0;
    if (!LeafHandle(m_pClicked, handle)) return;
    AssignOne(handle);
    // The map is asked rather than AssignOne's result, so a variable that was assigned already
    // also gets its row selected. After a cancel on an unassigned variable nothing changes.
    if (Map() && Map()->IsVariableAssigned(handle)) {
        ReloadList(handle);
        EnableButton(kAssign, FALSE);
        SetButtonsAssigned(TRUE);
    }
}

void vmVariables::AssignMany(TqlNode<>* branch) {
    ZentarModBus* map = Map();
    const std::vector<int> handles = CollectDragHandles(branch);
    if (!map || handles.empty()) return;
    std::vector<ZentarModBus::ModbusAddress> roBits, rwBits, roRegisters, rwRegisters;
    map->GroupUnassignedByArea(handles, roBits, rwBits, roRegisters, rwRegisters);
    // The last handle the map reported as assigned, over the groups so far; 0 while none was. It
    // picks the row to select at the end.
    int kept = 0;
    for (const auto* group : {&rwBits, &roBits, &roRegisters, &rwRegisters}) {
        if (group->empty()) continue;
        ModbusAddressDlg dialog(map, *group, _GetRegistryInterface(), nullptr);
        // Cancelling skips this group alone; the dialogs for the remaining groups still come up.
        if (AskAddress(dialog) != IDOK) continue;
        // The change in count decides whether the node is marked modified: 5 before and 8 after
        // marks it, 5 and 5 does not.
        const int before = map->GetCount();
        if (int last = map->AssignVariables(*group, dialog.GetAddress())) kept = last;
        if (map->GetCount() != before) Modified();
    }
    ReloadList(kept && map->IsVariableAssigned(kept) ? kept : 0);
    if (kept) SetButtonsAssigned(map->GetCount() ? TRUE : FALSE);
}

void vmVariables::Delete() {
    ZentarModBus* map = Map();
    if (!map || !m_nSelected) return;
    // Must be taken before the reload, while the deleted row is still in the list to measure from.
    const int neighbour = NeighbourOf(ListHandles(), m_nSelected);
    if (map->UnassignVariable(m_nSelected)) Modified();
    m_nSelected = 0;
    if (map->GetCount() == 0) {
        if (m_pList) m_pList->RemoveAllData();
        ClearList();
        SetButtonsByMap();
        return;
    }
    ReloadList(neighbour);
    // ReloadList has set m_nSelected if the neighbour's row was found, so Delete can be pressed
    // again to remove row after row.
    EnableButton(kDelete, m_nSelected ? TRUE : FALSE);
}

void vmVariables::DeleteAll() {
    ZentarModBus* map = Map();
    if (!map) return;
    // Asked before anything is touched, so a refusal leaves list and map as they were.
    if (!ConfirmDeleteAll()) return;
    if (m_pList) m_pList->RemoveAllData();
    ClearList();
    map->ClearAssignments();
    m_nSelected = 0;
    Modified();
    SetButtonsByMap();
}

void vmVariables::Load() {
    ZentarModBus* map = Map();
    if (!map) return;
    // An empty path means no file was chosen: nothing is imported, and the list and buttons are
    // merely refreshed.
    const std::string path = ChooseCsvFile(g_chooser, false);
    if (!path.empty()) {
        const int before = map->GetCount();
        map->ImportModbusCsv(path);
        if (map->GetCount() != before) Modified();
    }
    ReloadList(0);
    SetButtonsByMap();
}

void vmVariables::Save() {
    ZentarModBus* map = Map();
    if (!map) return;
    const std::string path = ChooseCsvFile(g_chooser, true);
    if (!path.empty()) map->ExportModbusCsv(path);
}

// ---- drops ----

int vmVariables::TestDrag(DWORD, UINT id, const QMimeData* data) {
    if (id != kList || !Map()) return 0;
    const DWORD handle = GetDragHandle(data);
    // Handle 0 stands for no usable drag data, and a variable that already has an address is
    // turned down.
    return handle && !Map()->IsVariableAssigned(static_cast<int>(handle)) ? 1 : 0;
}

int vmVariables::DropDrag(DWORD item, UINT id, const QMimeData* data) {
    // The test is repeated because the drop must meet the same conditions as the hover.
    if (!TestDrag(item, id, data)) return 0;
    const int handle = static_cast<int>(GetDragHandle(data));
    DragDataNode* top = GetTreeTop();
    // The drag data carries just a handle; the tree node found by it tells a single variable from
    // a branch. A branch drop returns 1 even if its dialogs are cancelled, while a cancelled
    // single variable returns 0.
    DragDataNode* node = top ? top->FindHandle(static_cast<unsigned>(handle)) : nullptr;
    if (!node) return 0;
    if (node->HasChildren()) {
        AssignMany(node);
        return 1;
    }
    if (!AssignOne(handle)) return 0;
    ReloadList(handle);
    SetButtonsAssigned(TRUE);
    return 1;
}
