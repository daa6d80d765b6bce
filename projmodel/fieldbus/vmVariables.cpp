#include "projmodel/fieldbus/vmVariables.h"

#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/fieldbus/ModbusAddressDlg.h"
#include "projmodel/fieldbus/UApp3Variables.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeModel.h"
#include "projmodel/programs/DragTreeTables.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <QFileDialog>

namespace variables_page {

constexpr EnumUserLevelGroup kProgramGroup = static_cast<EnumUserLevelGroup>(0);

vmVariables::FileChooser g_chooser;
vmVariables::AddressAsker g_asker;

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

std::string ChooseFile(bool save) {
    if (g_chooser) return g_chooser(save);
    const QString filter = QStringLiteral("Comma Seperated Values (*.csv);;All Files (*.*)");
    // The save dialog asks before an existing file is replaced.
    const QString path = save ? QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("*.csv"), filter)
                              : QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open"), QStringLiteral("*.csv"), filter);
    if (path.isEmpty()) return {};
    std::string out = path.toStdString();
    if (save && !path.contains(QLatin1Char('.'))) out += ".csv";
    return out;
}

int AskAddress(ModbusAddressDlg& dialog) { return g_asker ? g_asker(dialog) : dialog.DoModal(); }

}  // namespace variables_page

using namespace variables_page;

void vmVariables::SetFileChooser(FileChooser chooser) { g_chooser = std::move(chooser); }
void vmVariables::SetAddressAsker(AddressAsker asker) { g_asker = std::move(asker); }

vmVariables::vmVariables(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources) {}

vmVariables::~vmVariables() {
    _CleanUpNode();
    m_pDragTree.reset();
}

UApp3Variables* vmVariables::VariablesNode() const { return dynamic_cast<UApp3Variables*>(m_pNode); }

ZentarModBus* vmVariables::Map() const {
    UApp3Variables* node = VariablesNode();
    return node ? &node->GetMap() : nullptr;
}

void vmVariables::Modified() {
    if (m_pNode) m_pNode->SetModified();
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
    case kSplitter: {
        if (auto* splitter = fieldbus::QueryControl<ISplitter>(control, IID_ISplitter)) {
            if (uapp) splitter->SetContainer(uapp);
            splitter->CreateLeftPane(kTreePane);
            splitter->CreateRightPane(kListPane);
            splitter->SetPersistence("Variables_Splitter");
            splitter->Release();
        }
        return 1;
    }
    case kTree: {
        SetPublisherToCUApp(control);
        if (m_pTree) m_pTree->Release();
        m_pTree = fieldbus::QueryControl<ITreeList>(control, IID_ITreeList);
        if (!m_pTree) return 1;
        control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources);
        if (uapp) m_pTree->SetImageList(&uapp->GetProgramImageList());
        m_pTree->SetDragType(2);
        m_nTreeLevel = -1;
        BuildTree();
        return 1;
    }
    case kList:
    case kSecondList: {
        SetPublisherToCUApp(control);
        ITreeList*& list = id == kList ? m_pList : m_pSecondList;
        if (list) list->Release();
        list = fieldbus::QueryControl<ITreeList>(control, IID_ITreeList);
        if (!list) return 1;
        control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources);
        if (uapp) list->SetImageList(&uapp->GetProgramImageList());
        list->SetColumns({"Variable", "Register"}, {3.0f, 1.0f});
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
    case 44135:
    case 44136:
    case 44137:
    case 44138: return 1;
    default: break;
    }
    for (UINT button : kButtons)
        if (button == id) {
            m_buttons[id].push_back(control);
            SetPublisherToCUApp(control, ATTR_cvxValue);
            control->EnableWindow(FALSE);
            return 1;
        }
    return 0;
}

void vmVariables::EnableButton(UINT id, BOOL enable) {
    auto it = m_buttons.find(id);
    if (it == m_buttons.end()) return;
    for (IViewkit* c : it->second) c->EnableWindow(enable);
}

BOOL vmVariables::IsButtonEnabled(UINT id) const {
    auto it = m_buttons.find(id);
    if (it == m_buttons.end() || it->second.empty()) return FALSE;
    BOOL on = FALSE;
    it->second.front()->IsWindowEnabled(&on);
    return on;
}

void vmVariables::SetButtonsByMap() {
    const bool empty = !Map() || Map()->GetCount() == 0;
    EnableButton(kDelete, FALSE);
    EnableButton(kDeleteAll, empty ? FALSE : TRUE);
    for (UINT id : {kLoad, kLoad2}) EnableButton(id, empty ? TRUE : FALSE);
    for (UINT id : {kSave, kSave2}) EnableButton(id, empty ? FALSE : TRUE);
}

int vmVariables::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        SetButtonsByMap();
        ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
    }
    return 1;
}

int vmVariables::_CleanUpNode() {
    m_bDialogLoaded = 0;
    fieldbus::ReleaseLists({&m_pTree, &m_pList, &m_pSecondList});
    ClearList();
    m_buttons.clear();
    m_pClicked = nullptr;
    m_nSelected = 0;
    return 1;
}

int vmVariables::ChangeOnlineStatus(UINT online) {
    EnableControl(kWordSwap, online == 1 ? FALSE : TRUE);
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
        if (IViewkit* tab = GetControl(kTab)) {
            // The tab stays below the word-order switch and reaches the
            // page's right and bottom less the margin.
            int top = 40;
            RECT tabRect{}, swapRect{};
            IViewkit* swap = GetControl(kWordSwap);
            if (swap && SUCCEEDED(tab->GetWindowRect(&tabRect)) && SUCCEEDED(swap->GetWindowRect(&swapRect)))
                top = std::max(fieldbus::kPageMargin, static_cast<int>(tabRect.top - swapRect.top) + fieldbus::kPageMargin);
            tab->SetWindowPos(fieldbus::kPageMargin, top, std::max(0, w - 2 * fieldbus::kPageMargin), std::max(0, h - top - fieldbus::kPageMargin));
        }
    } else if (dialogId == kAssignmentsTab) {
        fill(kSplitter);
    } else if (dialogId == kTreePane) {
        fill(kTree);
    } else if (dialogId == kListPane) {
        // The buttons in a column at the pane's right edge, the list beside them.
        constexpr int kButtonWidth = 96, kButtonHeight = 24, kGap = 4;
        const int left = std::max(0, w - fieldbus::kPageMargin - kButtonWidth);
        int y = fieldbus::kPageMargin;
        for (UINT id : {kAssign, kDelete, kDeleteAll, kLoad2, kSave2}) {
            auto it = m_buttons.find(id);
            if (it == m_buttons.end()) continue;
            for (IViewkit* c : it->second) c->SetWindowPos(left, y, kButtonWidth, kButtonHeight);
            y += kButtonHeight + kGap;
        }
        if (IViewkit* list = GetControl(kList)) list->SetWindowPos(0, 0, std::max(0, left - fieldbus::kPageMargin), h);
    }
    return 1;
}

int vmVariables::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const char* help = HelpText(id);
    if (!help) return 0;
    switch (attribute) {
    case ATTR_AtomicDataType: value = 7; return 1;
    case ATTR_HelpId: value = static_cast<int>(id + 0x50000); return 1;
    case ATTR_HelpString: value = help; return 1;
    case ATTR_cvxValue: value = 0; return 1;
    default: return 0;
    }
}

int vmVariables::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant&) {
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

// ---- the variables tree ----

void vmVariables::BuildTree() {
    const int level = static_cast<int>(TqlWinRegistry().GetUserLevel("ModbusLevel"));
    UApp3Variables* node = VariablesNode();
    if (!node) return;
    if (!m_pDragTree || level != m_nTreeLevel) {
        if (m_pTree) m_pTree->RemoveAllData();
        m_pClicked = nullptr;
        // Derived: the variables table of the program pages' pop-up at the
        // Modbus user level, with the program group's levels (the
        // description data give no Modbus levels); a leaf the map cannot
        // take leaves Assign off.
        m_pDragTree = std::make_unique<DragTreeModel>();
        if (!m_pDragTree->Build(node->GetDictionary(), static_cast<EnumUserLevel>(level), kProgramGroup,
                                TreePopUpVariables, static_cast<EnumFilterDragDataNode>(0), -1)) {
            m_pDragTree.reset();
            return;
        }
        m_nTreeLevel = level;
    }
    if (m_pTree && m_pDragTree->Top()) {
        if (CUApp* uapp = GetpUApp()) m_pTree->SetProgressBar(uapp->GetProgressBar());
        m_pTree->RemoveAllData();
        m_pTree->LoadTree(*m_pDragTree->Top());
    }
}

void vmVariables::RefreshView() { BuildTree(); }

DragDataNode* vmVariables::GetTreeTop() const { return m_pDragTree ? m_pDragTree->Top() : nullptr; }

std::vector<int> vmVariables::HandlesOf(TqlNode<>* branch) { return CollectDragHandles(branch); }

void vmVariables::SelectTreeNode(TqlNode<>* node) {
    m_pClicked = node;
    auto* drag = dynamic_cast<DragDataNode*>(node);
    if (!drag) return;
    ZentarModBus* map = Map();
    if (node->HasChildren()) {
        bool any = drag->GetDragType() != DRAG_NONE || !HandlesOf(node).empty();
        EnableButton(kAssign, any && !HandlesOf(node).empty() ? TRUE : FALSE);
    } else if (drag->GetDragType() == DRAG_HANDLE) {
        int handle = 0;
        const bool can = drag->GetDragData(handle) && map && map->SuggestAddress(handle, 0) != 0;
        EnableButton(kAssign, can ? TRUE : FALSE);
    }
}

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

void vmVariables::ReloadList(int selectHandle) {
    if (m_pList) m_pList->RemoveAllData();
    ClearList();
    if (ZentarModBus* map = Map()) map->CreateAssignmentNodes(m_pListHead);
    if (!m_pList || !m_pListHead) return;
    m_pList->LoadTree(*m_pListHead);
    for (TqlNode<>* n = m_pListHead; n; n = n->GetNext())
        if (selectHandle && static_cast<int>(n->ElementAt(0).GetAttribute(1)) == selectHandle) {
            m_pList->SelectNode(*n);
            m_nSelected = selectHandle;
        }
}

std::vector<int> vmVariables::ListHandles() const {
    std::vector<int> out;
    for (TqlNode<>* n = m_pListHead; n; n = n->GetNext()) out.push_back(static_cast<int>(n->ElementAt(0).GetAttribute(1)));
    return out;
}

// ---- actions ----

bool vmVariables::AssignOne(int handle) {
    ZentarModBus* map = Map();
    if (!map) return false;
    ModbusAddressDlg dialog(map, handle, _GetRegistryInterface(), nullptr);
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
    auto* drag = dynamic_cast<DragDataNode*>(m_pClicked);
    int handle = 0;
    if (!drag || drag->GetDragType() != DRAG_HANDLE || !drag->GetDragData(handle)) return;
    AssignOne(handle);
    if (Map() && Map()->IsVariableAssigned(handle)) {
        ReloadList(handle);
        EnableButton(kAssign, FALSE);
        EnableButton(kDelete, TRUE);
        EnableButton(kDeleteAll, TRUE);
        for (UINT b : {kLoad, kLoad2}) EnableButton(b, FALSE);
        for (UINT b : {kSave, kSave2}) EnableButton(b, TRUE);
    }
}

void vmVariables::AssignMany(TqlNode<>* branch) {
    ZentarModBus* map = Map();
    const std::vector<int> handles = HandlesOf(branch);
    if (!map || handles.empty()) return;
    std::vector<ZentarModBus::ModbusAddress> roBits, rwBits, roRegisters, rwRegisters;
    map->GroupUnassignedByArea(handles, roBits, rwBits, roRegisters, rwRegisters);
    int kept = 0;
    for (const auto* group : {&rwBits, &roBits, &roRegisters, &rwRegisters}) {
        if (group->empty()) continue;
        ModbusAddressDlg dialog(map, *group, _GetRegistryInterface(), nullptr);
        if (AskAddress(dialog) != IDOK) continue;
        const int before = map->GetCount();
        if (int last = map->AssignVariables(*group, dialog.GetAddress())) kept = last;
        if (map->GetCount() != before) Modified();
    }
    ReloadList(kept && map->IsVariableAssigned(kept) ? kept : 0);
    if (kept) {
        EnableButton(kDelete, TRUE);
        EnableButton(kDeleteAll, map->GetCount() ? TRUE : FALSE);
        for (UINT b : {kLoad, kLoad2}) EnableButton(b, map->GetCount() ? FALSE : TRUE);
        for (UINT b : {kSave, kSave2}) EnableButton(b, map->GetCount() ? TRUE : FALSE);
    }
}

void vmVariables::Delete() {
    ZentarModBus* map = Map();
    if (!map || !m_nSelected) return;
    const std::vector<int> rows = ListHandles();
    int neighbour = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == m_nSelected) neighbour = i > 0 ? rows[i - 1] : (i + 1 < rows.size() ? rows[i + 1] : 0);
    if (map->UnassignVariable(m_nSelected)) Modified();
    m_nSelected = 0;
    if (map->GetCount() == 0) {
        if (m_pList) m_pList->RemoveAllData();
        ClearList();
        SetButtonsByMap();
        return;
    }
    ReloadList(neighbour);
    EnableButton(kDelete, m_nSelected ? TRUE : FALSE);
}

void vmVariables::DeleteAll() {
    ZentarModBus* map = Map();
    if (!map) return;
    if (plat::MessageBox("Are you sure you want to delete all address assignments?", "Remove All",
                         MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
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
    const std::string path = ChooseFile(false);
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
    const std::string path = ChooseFile(true);
    if (!path.empty()) map->ExportModbusCsv(path);
}

// ---- drops ----

int vmVariables::TestDrag(DWORD, UINT id, const QMimeData* data) {
    if (id != kList || !Map()) return 0;
    const DWORD handle = GetDragHandle(data);
    return handle && !Map()->IsVariableAssigned(static_cast<int>(handle)) ? 1 : 0;
}

int vmVariables::DropDrag(DWORD item, UINT id, const QMimeData* data) {
    if (!TestDrag(item, id, data)) return 0;
    const int handle = static_cast<int>(GetDragHandle(data));
    DragDataNode* top = GetTreeTop();
    DragDataNode* node = top ? top->FindHandle(static_cast<unsigned>(handle)) : nullptr;
    if (!node) return 0;
    if (node->HasChildren()) {
        AssignMany(node);
        return 1;
    }
    if (!AssignOne(handle)) return 0;
    ReloadList(handle);
    EnableButton(kDelete, TRUE);
    EnableButton(kDeleteAll, TRUE);
    for (UINT b : {kLoad, kLoad2}) EnableButton(b, FALSE);
    for (UINT b : {kSave, kSave2}) EnableButton(b, TRUE);
    return 1;
}
