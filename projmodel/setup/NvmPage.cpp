/*
 * Lets the user choose which registry variables the device keeps in NVM, and prints that choice.
 * Clicks, drops and button presses arrive as control IDs; a tree row or drag yields a variable
 * handle, AddressOf turns it into a registry address, and the application's ZentarNvm finds or
 * adds that address. ZentarNvm holds the real selection, so the page's list is rebuilt from it
 * after an addition or a single removal. The page owns the node trees behind both controls, and
 * m_clicked merely points into the variable tree.
 */
#include "projmodel/setup/NvmPage.h"

#include "appframe/PrintJob.h"
#include "corelib/COleException.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/ZentarNvm.h"
#include "projmodel/io/WiringLists.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeTables.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace {

// A null result tells GetAttribute that the ID is not one of the page's buttons, and it then
// answers with a long zero.
const char* NvmTooltip(UINT id) {
    switch (id) {
    case vmNvm::kAdd: return "Add a parameter to NVM";
    case vmNvm::kDelete: return "Delete the selected NVM Parameter";
    case vmNvm::kDeleteAll: return "Delete all user defined NVM parameters";
    case vmNvm::kWarningHelp: return "Get more info on the warning";
    default: return nullptr;
    }
}

// The module family's first types (and unknown ones) get the plain pane and
// the drop warning.
bool PlainFamily(int t) { return (t >= 1 && t <= 6) || t < 7 || t > 22; }

}  // namespace

// ---- node ----

UApp3Nvm::UApp3Nvm(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : SetupNode(uapp, view, resources, idNvm, kCaption, 44, vmNvm::kDialog) {
    SetViewManager(new vmNvm(vmNvm::kDialog, this, view, resources));
    _Initialize();
}

int UApp3Nvm::_Initialize() {
    if (m_pUApp)
        if (ZentarNvm* nvm = m_pUApp->GetNvm()) nvm->SetRegistryPointer(_GetRegistryInterface());
    return SetupNode::_Initialize();
}

// The node and its page pass the state on; an update asked for while
// offline is run by the container (CUApp::ApplyOnlineStatus), never from
// here: going online is told while the registry holds its lock.
void UApp3Nvm::ChangeOnlineStatus(UINT online) {
    if (m_pUApp)
        if (ZentarNvm* nvm = m_pUApp->GetNvm()) nvm->SetOnlineStatus(static_cast<int>(online), false);
    UAppNodeBase::ChangeOnlineStatus(online);
}

void UApp3Nvm::Print(PrintJob* job) {
    if (job && m_pUApp && (m_pUApp->GetPrintOptions() & 0x01)) {
        job->AddLineAtCP(nullptr, 0, nullptr);
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        // These nodes are made for this printout alone and freed below, so printing does not
        // depend on the page or its list being open. The head also stays null without an NVM
        // object, which prints "None selected".
        TqlNode<>* head = nullptr;
        if (ZentarNvm* nvm = m_pUApp->GetNvm()) nvm->CreateParameterNodes(head);
        if (!head) job->AddLineAtCP("None selected", 50, nullptr);
        for (TqlNode<>* n = head; n; n = n->GetNext()) {
            const std::string text = n->GetSize() > 0 ? std::string(n->ElementAt(0).GetValue()) : std::string();
            job->AddLineAtCP(text.c_str(), 50, nullptr);
        }
        if (head) head->DeleteMeAndMySiblings();
    }
    UAppNodeBase::Print(job);
}

// ---- page ----

vmNvm::vmNvm(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : SetupPage(dialogId, node, view, resources) {}

// _CleanUpNode nulls the two control pointers after releasing them, so a page already cleaned up
// does not release them twice here. The node trees are not freed there and go now.
vmNvm::~vmNvm() {
    if (m_tree) m_tree->Release();
    if (m_list) m_list->Release();
    if (m_root) m_root->DeleteMeAndMySiblings();
    if (m_listNodes) m_listNodes->DeleteMeAndMySiblings();
}

// Both IDs share one layout branch in SetSize, so a further pane ID has to be added there too. For
// example, types 6 and 23 give 4108, while 7 and 22 give 4186.
UINT vmNvm::RightPane(int type) { return PlainFamily(type) ? 4108 : 4186; }

ZentarNvm* vmNvm::Nvm() const {
    CUApp* uapp = GetpUApp();
    return uapp ? uapp->GetNvm() : nullptr;
}

// Fills address only once the variables interface has been obtained; on an earlier failure the
// array is left untouched, so callers must test the result before using it. The depth of 5 stands
// unless the registry overwrites it, and the entries are zeroed first so that levels the lookup
// does not write stay 0.
bool vmNvm::AddressOf(int handle, RegistryIdType address[5]) const {
    IRegistry* reg = _GetRegistryInterface();
    IKor3Variables* variables = nullptr;
    if (!reg || FAILED(reg->GetZentarVariables(&variables)) || !variables) return false;
    unsigned depth = 5;
    reg->GetRegistryDepth(depth);
    for (int i = 0; i < 5; ++i) address[i] = 0;
    const bool ok = SUCCEEDED(variables->GetVarHandleRegAddr(handle, address, static_cast<short>(depth)));
    variables->Release();
    return ok;
}

int vmNvm::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    switch (id) {
    case kSplitter:
        return io::WiringLists::BindSplitter(*this, control, 4067, RightPane(RegistryType()), "Variables_Splitter");
    case kTree: {
        SetPublisherToCUApp(control);
        auto* tree = QueryControl<ITreeList>(control, IID_ITreeList);
        if (!tree) return 0;
        if (m_tree) m_tree->Release();
        m_tree = tree;
        if (!uapp || control->SetResourceInstance(uapp->GetResourceModule()) != S_OK) return 0;
        tree->SetImageList(&uapp->GetProgramImageList());
        tree->SetOwner(_GetRegistryInterface());
        tree->SetColumns({"Parameter"}, {1.75f});
        tree->SetDragType(2);
        tree->SetPersistence("NVM_Window");
        // No longer matching the stored user level makes RefreshTree build new nodes for this
        // control instead of reusing the old ones.
        m_treeLevel = -1;
        RefreshTree();
        return 1;
    }
    case kList: {
        SetPublisherToCUApp(control);
        auto* list = QueryControl<ITreeList>(control, IID_ITreeList);
        if (!list) return 0;
        if (m_list) m_list->Release();
        m_list = list;
        control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources);
        if (uapp) list->SetImageList(&uapp->GetProgramImageList());
        list->AddDragFormat(2);
        list->SetColumns({"Included in NVM"});
        ReloadList();
        EnableControl(kDeleteAll, !ListIsEmpty());
        if (ListIsEmpty()) EnableControl(kDelete, FALSE);
        return 1;
    }
    case kAdd: case kDelete: case kDeleteAll:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        // Add stays off until LeftClick finds a variable that is not yet in NVM, and Delete until
        // a list row is clicked.
        EnableControl(id, FALSE);
        return 1;
    case kWarningHelp:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        EnableControl(id, TRUE);
        return 1;
    default: return 0;
    }
}

// The nodes are rebuilt only when the user's NvmLevel differs from the level they were built for;
// otherwise the existing ones are loaded into the control again. A rebuild also drops m_clicked,
// which would otherwise point to a deleted node.
void vmNvm::RefreshTree() {
    const int level = static_cast<int>(TqlWinRegistry().GetUserLevel("NvmLevel"));
    if (level != m_treeLevel) {
        m_treeLevel = level;
        if (m_root) m_root->DeleteMeAndMySiblings();
        m_root = nullptr;
        m_clicked = nullptr;
        auto* root = new DragDataNode(this, static_cast<EnumUserLevel>(level), static_cast<EnumUserLevelGroup>(3),
                                      static_cast<EnumFilterDragDataNode>(0));
        if (CUApp* uapp = GetpUApp()) root->SetProgressBar(uapp->GetProgressBar());
        m_root = root->CreateRoot(this, static_cast<EnumUserLevel>(level), static_cast<EnumUserLevelGroup>(3),
                                  FieldbusVariables, static_cast<EnumFilterDragDataNode>(0));
        if (!m_root) delete root;
    }
    if (m_tree && m_root) {
        if (CUApp* uapp = GetpUApp()) m_tree->SetProgressBar(uapp->GetProgressBar());
        m_tree->RemoveAllData();
        m_tree->LoadTree(*m_root);
    }
}

void vmNvm::RefreshView() { RefreshTree(); }

// The rows leave the control before their nodes are deleted, because the control was loaded from
// those nodes. The null head is what ListIsEmpty tests.
void vmNvm::ClearList() {
    if (m_list) m_list->RemoveAllData();
    if (m_listNodes) m_listNodes->DeleteMeAndMySiblings();
    m_listNodes = nullptr;
}

// Every reload replaces the nodes, so a node pointer taken from a list row must not be used after
// this call.
void vmNvm::ReloadList() {
    ClearList();
    if (ZentarNvm* nvm = Nvm()) nvm->CreateParameterNodes(m_listNodes);
    if (m_list && m_listNodes) m_list->LoadTree(*m_listNodes);
}

// Serves both the Add button and a drop, so it repeats the checks itself: the handle must be in
// the tree built for the current user level, and a group (a node with children) is refused. The
// project is marked modified only when AddParameter returns 1. Delete is switched off because the
// reload replaced the row that was selected.
int vmNvm::AddByHandle(int handle) {
    DragDataNode* node = m_root ? m_root->FindHandle(static_cast<unsigned>(handle)) : nullptr;
    RegistryIdType address[5];
    ZentarNvm* nvm = Nvm();
    if (!node || node->GetChild() || !nvm || !AddressOf(handle, address)) return 0;
    if (nvm->AddParameter(address) != 1) return 0;
    if (m_pNode) m_pNode->SetModified();
    ReloadList();
    EnableControl(kDeleteAll, TRUE);
    EnableControl(kDelete, FALSE);
    return 1;
}

int vmNvm::LeftClick(UINT id, DWORD item) {
    if (id == kTree) {
        m_clicked = dynamic_cast<DragDataNode*>(CoSvcTreeCtrl::FindNode(item));
        if (!m_clicked) return 1;
        if (m_clicked->GetChild()) {
            EnableControl(kAdd, FALSE);
            return 1;
        }
        int handle = 0;
        RegistryIdType address[5];
        if (!m_clicked->GetDragData(handle) || !AddressOf(handle, address)) return 1;
        ZentarNvm* nvm = Nvm();
        // FindParameter returning 0xFFFF means the address is not in NVM yet; TestDrag relies on
        // the same value.
        EnableControl(kAdd, nvm && nvm->FindParameter(address) == 0xFFFF);
        return 1;
    }
    if (id == kList) {
        // An item of -1, which is 0xFFFFFFFF as a DWORD, stands for no row.
        EnableControl(kDelete, item != static_cast<DWORD>(-1));
        return 1;
    }
    return 0;
}

int vmNvm::TestDrag(DWORD, UINT id, const QMimeData* data) {
    if (id != kList) return 0;
    RegistryIdType address[5];
    const int handle = static_cast<int>(GetDragHandle(data));
    ZentarNvm* nvm = Nvm();
    // A handle of 0 counts as no variable, so the drag is refused before any address lookup.
    return handle && nvm && AddressOf(handle, address) && nvm->FindParameter(address) == 0xFFFF ? 1 : 0;
}

int vmNvm::DropDrag(DWORD, UINT id, const QMimeData* data) {
    if (!m_warningShown && PlainFamily(RegistryType())) {
        // Set before the box opens and never reset, so the warning appears at most once in the
        // life of the page object.
        m_warningShown = 1;
        plat::MessageBox("Warning Use care in choosing which parameters are set for NVM!  See Above.", {},
                         MB_OK | MB_ICONWARNING);
    }
    if (id != kList) return 0;
    return AddByHandle(static_cast<int>(GetDragHandle(data)));
}

// The control ID alone decides the action; attribute and value are ignored, since the buttons were
// connected for ATTR_cvxValue only.
int vmNvm::SetAttribute(UINT id, AttributeIdEnum, TqlVariant&) {
    ZentarNvm* nvm = Nvm();
    switch (id) {
    case kAdd: {
        if (!m_clicked) return 0;
        int handle = 0;
        if (!m_clicked->GetChild() && m_clicked->GetDragData(handle)) AddByHandle(handle);
        return 1;
    }
    case kDelete: {
        int item = -1;
        if (!m_list || FAILED(m_list->GetActivatedItem(&item)) || item == -1 || !nvm) return 1;
        TqlNode<>* node = CoSvcTreeCtrl::FindNode(static_cast<ULONG>(item));
        if (node) {
            try {
                // The removal needs the row's node, so it has to come before ReloadList frees it.
                if (nvm->RemoveParameterOfNode(node) && m_pNode) m_pNode->SetModified();
            } catch (const CInvalidArgException&) {
                // A row the list no longer holds: nothing to remove.
            }
        }
        // Reloading even when nothing was removed brings the list back in line with ZentarNvm.
        ReloadList();
        EnableControl(kDelete, FALSE);
        if (ListIsEmpty()) EnableControl(kDeleteAll, FALSE);
        return 1;
    }
    case kDeleteAll:
        // Every choice goes at once: ask first.
        if (plat::MessageBox("Are you sure you want to delete all user defined NVM parameters?", "Remove All",
                             MB_YESNO | MB_ICONWARNING) != IDYES)
            return 1;
        if (nvm) nvm->RemoveAllParameters();
        if (m_pNode) m_pNode->SetModified();
        ClearList();
        EnableControl(kDeleteAll, FALSE);
        EnableControl(kDelete, FALSE);
        return 1;
    case kWarningHelp: setup::OpenHelp(setup::ControlHelpId(kWarningHelp)); return 1;
    default: return 0;
    }
}

int vmNvm::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (const char* tip = NvmTooltip(id)) setup::ServeButton(id, attribute, tip, value);
    else value = TqlVariant(0L);
    return 1;
}

int vmNvm::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        m_splitterReady = 0;
        ChangeOnlineStatus(Online());
    }
    return 1;
}

int vmNvm::ChangeOnlineStatus(UINT online) {
    // Any value other than 1 counts as offline here, so 2 is passed on as 0, whereas the node's
    // own ChangeOnlineStatus hands its value through unchanged.
    if (ZentarNvm* nvm = Nvm()) nvm->SetOnlineStatus(online == 1 ? 1 : 0, false);
    return 1;
}

int vmNvm::SetSize(UINT dialogId, RECT& area) {
    // An empty area or a dialog that is not loaded yet is refused, as a zero width would give the
    // buttons a negative x below.
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    const LONG width = area.right - area.left, height = area.bottom - area.top;
    if (dialogId == m_uiDialog) {
        if (!StretchControl(kSplitter, area)) return 0;
        m_splitterReady = 1;
        return 1;
    }
    if (dialogId == 4067) {
        if (IViewkit* tree = GetControl(kTree)) tree->SetWindowPos(0, 0, width, height);
        return 1;
    }
    if (dialogId == 4108 || dialogId == 4186) {
        // The Add button's size is used for all three buttons; without it nothing in this pane is
        // moved.
        IViewkit* add = GetControl(kAdd);
        if (!add) return 1;
        RECT a{};
        add->GetWindowRect(&a);
        const LONG bw = a.right - a.left, bh = a.bottom - a.top;
        // With a pane 400 wide and buttons of 75 by 23, x is 320, the buttons stand at y 25, 53
        // and 81, and the list gets a width of 315. A missing button leaves no gap, because y
        // advances only for those found.
        const LONG x = width - bw - 5;
        // The buttons stand one under the other at the pane's right edge.
        LONG y = 25;
        for (UINT id : {kAdd, kDelete, kDeleteAll})
            if (IViewkit* button = GetControl(id)) {
                button->SetWindowPos(x, y, bw, bh);
                y += bh + 5;
            }
        if (IViewkit* list = GetControl(kList)) list->SetWindowPos(0, 25, x - 5, height - 25);
    }
    return 1;
}

// Clearing the loaded flag makes SetSize refuse further calls, and clearing m_clicked makes an Add
// press do nothing. The node trees stay until the next rebuild or the destructor.
int vmNvm::_CleanUpNode() {
    m_bDialogLoaded = 0;
    if (m_tree) m_tree->Release();
    m_tree = nullptr;
    if (m_list) m_list->Release();
    m_list = nullptr;
    m_clicked = nullptr;
    return 1;
}
