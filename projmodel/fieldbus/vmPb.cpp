/*
 * Edits the send and receive modules of a Profibus node offline and switches to live data online.
 * Input from lists, size choices and buttons comes through SetAttribute to Command, which changes
 * the node's module map, refreshes the list and editor tree concerned and then the buttons. Clicks
 * in the three trees come through LeftClick and meet in SelectVariable, which decides whether a
 * variable can be added. Selections, sizes and button states live in members, and GetAttribute
 * hands them back to the controls. The online switch waits until the page and its seven inner
 * dialogs have loaded.
 */
#include "projmodel/fieldbus/vmPb.h"

#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUApp.h"
#include "registry/VariantInt.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/fieldbus/FieldbusDragTree.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/fieldbus/UApp3Pb.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeModel.h"
#include "projmodel/programs/DragTreeTables.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/IControlData.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/editors/IPbModule.h"

#include <cstdio>

namespace pb_page {

// Module sizes in words, smallest first: the first entry is the default in _FirstChangeMapping,
// and each number is also the value its entry hands to Command.
constexpr int kSizes[] = {1, 2, 4, 8, 16, 32};

// SetAttribute accepts a button's press by this list, and GetAttribute describes buttons by it. An
// id left out here would not reach Command that way.
bool IsButton(UINT id) {
    switch (id) {
    case vmPb::kDeleteSendModule:
    case vmPb::kAddSendModule:
    case vmPb::kAddReceiveModule:
    case vmPb::kDeleteReceiveModule:
    case vmPb::kAddToSend:
    case vmPb::kAddToReceive:
    case vmPb::kDeleteFromSend:
    case vmPb::kDeleteFromReceive: return true;
    default: return false;
    }
}

}  // namespace pb_page

using namespace pb_page;

vmPb::vmPb(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(UApp3Pb::kDialog, node, view, resources) {
    // Needs the base class to have stored the node already, because Map reads it. The data object
    // gets its registry and map before Invoke and stays offline until ChangeOnlineStatus finds the
    // page complete.
    m_Data.SetRegistry(_GetRegistryInterface());
    m_Data.SetMap(Map());
    m_Data.Invoke();
    m_Data.SetOnline(FALSE);
}

vmPb::~vmPb() {
    _CleanUpNode();
}

// Null when there is no node or it is of another type, so callers check the result before using
// it.
ZentarProfibus* vmPb::Map() const {
    auto* node = dynamic_cast<UApp3Pb*>(m_pNode);
    return node ? &node->GetMap() : nullptr;
}

std::vector<std::string> vmPb::ModuleListTexts(const ModuleList& list) {
    std::vector<std::string> out;
    char text[48];
    int n = 0;
    for (const tagModuleBlock& m : list) {
        // The number is the position in the list, not the module's id, so later modules are
        // renumbered after a deletion. Modules of 4 and 16 words give "MODULE #0  4 Words" and
        // "MODULE #1  16 Words".
        std::snprintf(text, sizeof text, "MODULE #%d  %d Words", n++, m.wordCount);
        out.push_back(text);
    }
    return out;
}

// After a module of one direction was added or deleted: its list and its
// tree show the modules anew and the project is modified.
void vmPb::ModulesChanged(bool send) {
    FillList(send ? kSendList : kReceiveList);
    if (ZentarProfibus* map = Map())
        if (IPbModule* tree = send ? m_pSendTree : m_pReceiveTree)
            tree->SetModuleList(send ? map->GetSendList() : map->GetReceiveList(), send ? 1 : 0);
    if (m_pNode) m_pNode->SetModified();
}

void vmPb::FillList(UINT id) {
    ZentarProfibus* map = Map();
    auto* list = fieldbus::QueryControl<IControlData>(GetControl(id), IID_IControlData);
    if (!list || !map) {
        // The list may have been obtained although the map is missing, and its reference must
        // still be given back.
        if (list) list->Release();
        return;
    }
    const ModuleList& modules = id == kSendList ? map->GetSendList() : map->GetReceiveList();
    list->SetStrings(nullptr, nullptr);  // empties the list
    const std::vector<std::string> texts = ModuleListTexts(modules);
    // The entry's value is the module's id, unlike the position in its text. It comes back through
    // Command as the selection and is what the delete calls expect.
    for (size_t i = 0; i < texts.size(); ++i) list->AddString(texts[i], static_cast<WORD>(modules[i].id));
    list->Release();
}

void vmPb::LoadTabs(UINT tabId, std::initializer_list<std::pair<UINT, const char*>> pages) {
    IViewkit* control = GetControl(tabId);
    auto* tab = fieldbus::QueryControl<ITab>(control, IID_ITab);
    if (!tab) return;
    // The tab control is hidden while its pages are added and shown when they are all in. The
    // container is set before the first page loads.
    control->ShowWindow(FALSE);
    if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
    for (const auto& [dialog, caption] : pages) tab->LoadDialog(dialog, caption, 0);
    control->ShowWindow(TRUE);
    tab->Release();
}

// Sets up a control when it is mapped to the page; 0 means the control is missing or its id is not
// handled here.
int vmPb::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    HINSTANCE module = uapp ? uapp->GetResourceModule() : m_hResources;
    ZentarProfibus* map = Map();
    switch (id) {
    case kTab:
        // Mapping the main tab starts the page over. m_nLoaded must be cleared before LoadTabs,
        // because DialogLoaded adds a bit for each dialog that arrives, and clearing it later
        // could lose bits already set.
        m_nVariable = 0;
        m_sendItem = m_receiveItem = 0;
        m_nLoaded = 0;
        LoadTabs(kTab, {{kModulesTab, "Modules"}, {kStatusTab, "Online Status"}, {kDataTab, "Online Data"}});
        return 1;
    case kEditorTab: LoadTabs(kEditorTab, {{kSendPage, "Master Send"}, {kReceivePage, "Master Receive"}}); return 1;
    case kSplitter:
        fieldbus::SetUpSplitter(control, uapp, kTreePane, kEditorPane, "PB_MODULES_SPLITTER");
        return 1;
    case kVariablesTree:
        SetPublisherToCUApp(control);
        m_DragTree.Take(control, module, uapp);
        return 1;
    case kSendTree:
    case kReceiveTree: {
        SetPublisherToCUApp(control);
        control->SetResourceInstance(module);
        // A reference to the member, so that one branch serves both directions: the old tree is
        // released and the new one stored in the same place.
        IPbModule*& tree = id == kSendTree ? m_pSendTree : m_pReceiveTree;
        if (tree) tree->Release();
        tree = fieldbus::QueryControl<IPbModule>(control, IID_IPbModule);
        if (tree && map) {
            tree->SetTreeContext(0);
            tree->SetRegistry(_GetRegistryInterface());
            // The last argument tells the editor its direction, 1 for send and 0 for receive, as
            // in ModulesChanged.
            tree->SetModuleList(id == kSendTree ? map->GetSendList() : map->GetReceiveList(), id == kSendTree ? 1 : 0);
        }
        return 1;
    }
    case kSendList:
    case kReceiveList:
        // Bound for the value: the list shows the page's selection and
        // hands the user's choice to SetAttribute.
        SetPublisherToCUApp(control, ATTR_cvxValue);
        FillList(id);
        return 1;
    case kDeleteSendModule:
    case kAddSendModule:
    case kAddReceiveModule:
    case kDeleteReceiveModule:
        // Mapping any of these four buttons drops the module selection of both directions. The
        // buttons start greyed, and _UpdateControls sets their state later.
        m_nSendModule = m_nReceiveModule = 0;
        SetPublisherToCUApp(control, ATTR_cvxValue);
        control->EnableWindow(FALSE);
        return 1;
    case kAddToSend:
    case kAddToReceive:
    case kDeleteFromSend:
    case kDeleteFromReceive:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        // Greyed at first, since adding needs a variable and a place in the editor, and deleting
        // needs a place.
        control->EnableWindow(FALSE);
        return 1;
    case kSendSize:
    case kReceiveSize: {
        // The size of a new module is the one its box shows, the smallest
        // until the user picks another (a box showing a size while none was
        // chosen left Add greyed with nothing to say why).
        int& size = id == kSendSize ? m_nSendSize : m_nReceiveSize;
        if (!size) size = kSizes[0];
        SetPublisherToCUApp(control, ATTR_cvxValue);
        if (auto* combo = fieldbus::QueryControl<IControlData>(control, IID_IControlData)) {
            for (int words : kSizes)
                combo->AddString(std::to_string(words) + (words == 1 ? "  Word" : "  Words"), static_cast<WORD>(words));
            combo->Release();
        }
        control->Update();  // shows the size the page holds
        return 1;
    }
    case kDataList:
        SetPublisherToCUApp(control);
        if (m_pDataList) m_pDataList->Release();
        // Kept because ChangeOnlineStatus hands this list to the data object when the page
        // switches.
        m_pDataList = fieldbus::QueryControl<ITreeList>(control, IID_ITreeList);
        control->SetResourceInstance(module);
        return 1;
    default: return 0;
    }
}


// Reloads the variables tree alone; the module lists and editors are refreshed by ModulesChanged.
void vmPb::RefreshView() { m_DragTree.Load(GetpUApp()); }

TqlNode<>* vmPb::DragTreeTop() const { return m_DragTree.Top(); }

int vmPb::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    // The position in this array is the dialog's bit in m_nLoaded: kStatusTab at index 5 sets 32.
    // Seven dialogs fill bits 0 to 6, which add up to 127, the value of kComplete, so a change to
    // this array needs a matching kComplete.
    const UINT dialogs[] = {kModulesTab, kTreePane, kEditorPane, kSendPage, kReceivePage, kStatusTab, kDataTab};
    for (size_t i = 0; i < std::size(dialogs); ++i)
        if (dialogs[i] == dialogId) m_nLoaded |= 1 << i;
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        m_bLaidOut = true;
        // If inner dialogs are still missing, this call returns early without touching the
        // buttons, hence the separate _UpdateControls after it.
        ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
        _UpdateControls();
    } else if (m_nLoaded == kComplete && m_bDialogLoaded) {
        // Covers the other order of arrival: the page's dialog came first and the last inner one
        // has now completed the set.
        ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
    }
    return 1;
}

int vmPb::ChangeOnlineStatus(UINT online) {
    // Before everything is loaded the data object is held offline and 0 is returned. DialogLoaded
    // asks again once the set is complete, so an early status is not lost.
    if (m_nLoaded != kComplete || !m_bDialogLoaded) {
        m_Data.SetOnline(FALSE);
        return 0;
    }
    const BOOL on = online == 1 ? TRUE : FALSE;
    m_Data.SwitchOnline(on, m_pDataList);
    _UpdateControls();
    if (auto* tab = fieldbus::QueryControl<ITab>(GetControl(kTab), IID_ITab)) {
        // Logical page 0 is "Modules", 1 and 2 are the online pages. Pages are enabled and shown
        // or hidden first, so that the one selected afterwards is available.
        tab->EnableLogicalPage(0, !on);
        tab->ShowLogicalPage(0, !on);
        for (WORD page : {WORD{1}, WORD{2}}) {
            tab->EnableLogicalPage(page, on);
            tab->ShowLogicalPage(page, on);
        }
        tab->SelectLogicalPage(on ? 1 : 0);
        tab->Release();
    }
    // The node's address and word swap can be edited offline but are locked online.
    EnableControl(kAddress, !on);
    EnableControl(kWordSwap, !on);
    return 1;
}

int vmPb::_UpdateControls() {
    ZentarProfibus* map = Map();
    // Without a map both totals count as 0.
    const int send = map ? map->GetSendTotal() : 0, receive = map ? map->GetReceiveTotal() : 0;
    // Add is offered while the chosen size still fits under the limit of 122 words: with 100 words
    // in use, 16 gives 116 and is allowed, 32 gives 132 and greys the button.
    EnableControl(kAddSendModule, m_nSendSize && send + m_nSendSize <= ModuleBlobMap::kMaxTotal);
    EnableControl(kAddReceiveModule, m_nReceiveSize && receive + m_nReceiveSize <= ModuleBlobMap::kMaxTotal);
    // Delete stays enabled even with no module selected; Command ignores the press in that case.
    EnableControl(kDeleteSendModule, TRUE);
    EnableControl(kDeleteReceiveModule, TRUE);
    EnableControl(kAddToSend, m_buttons[0]);
    EnableControl(kAddToReceive, m_buttons[1]);
    EnableControl(kDeleteFromSend, m_buttons[2]);
    EnableControl(kDeleteFromReceive, m_buttons[3]);
    return 1;
}

// A button whose control doesn't exist is reported as disabled.
BOOL vmPb::IsButtonEnabled(UINT id) const {
    IViewkit* c = GetControl(id);
    BOOL on = FALSE;
    if (c) c->IsWindowEnabled(&on);
    return on;
}

void vmPb::SelectVariable(int handle) {
    m_nVariable = handle;
    // Adding needs a variable, a selected place in that direction's editor, and the editor's
    // consent to this variable through TestHandle. The two directions are judged apart, so one
    // variable may be allowed in both, one or neither.
    const bool canSend = handle && m_sendItem && m_pSendTree && m_pSendTree->TestHandle(handle) == S_OK;
    const bool canReceive = handle && m_receiveItem && m_pReceiveTree && m_pReceiveTree->TestHandle(handle) == S_OK;
    m_buttons[0] = canSend ? TRUE : FALSE;
    m_buttons[1] = canReceive ? TRUE : FALSE;
    _UpdateControls();
}

int vmPb::LeftClick(UINT id, DWORD item) {
    switch (id) {
    case kVariablesTree: {
        int handle = 0;
        auto* node = dynamic_cast<DragDataNode*>(CoSvcTreeCtrl::FindNode(item));
        // A node that carries no variable handle gives 0, so clicking it clears the earlier choice
        // and greys both add buttons.
        if (!node || node->GetDragType() != DRAG_HANDLE || !node->GetDragData(handle)) handle = 0;
        SelectVariable(handle);
        return 1;
    }
    case kSendTree:
        m_sendItem = item;
        m_buttons[2] = item ? TRUE : FALSE;
        // The same variable is tested again because the answer also depends on the place just
        // selected.
        SelectVariable(m_nVariable);
        return 1;
    case kReceiveTree:
        m_receiveItem = item;
        m_buttons[3] = item ? TRUE : FALSE;
        SelectVariable(m_nVariable);
        return 1;
    default: return 0;
    }
}

// Runs a control's action; value matters for the lists and size choices and is ignored for
// buttons. Without a map nothing happens.
void vmPb::Command(UINT id, int value) {
    ZentarProfibus* map = Map();
    if (!map) return;
    switch (id) {
    case kSendList: m_nSendModule = value; break;
    case kReceiveList: m_nReceiveModule = value; break;
    case kSendSize: m_nSendSize = value; break;
    case kReceiveSize: m_nReceiveSize = value; break;
    case kAddSendModule:
    case kAddReceiveModule: {
        const bool send = id == kAddSendModule;
        const int size = send ? m_nSendSize : m_nReceiveSize;
        const int total = send ? map->GetSendTotal() : map->GetReceiveTotal();
        // Checked here as well as in _UpdateControls, because Command is public and can run
        // without the button being enabled.
        if (!size || total + size > ModuleBlobMap::kMaxTotal) break;  // the page keeps a direction to 122 words
        send ? map->AddSendModule(size) : map->AddReceiveModule(size);
        ModulesChanged(send);
        break;
    }
    case kDeleteSendModule:
    case kDeleteReceiveModule: {
        const bool send = id == kDeleteSendModule;
        int& selected = send ? m_nSendModule : m_nReceiveModule;
        if (!selected) break;
        send ? map->DeleteSendModule(selected) : map->DeleteReceiveModule(selected);
        // Cleared before ModulesChanged refills the list, so the page no longer holds the id of a
        // deleted module. 0 stands for no selection.
        selected = 0;
        ModulesChanged(send);
        break;
    }
    case kAddToSend:
    case kAddToReceive: {
        const bool send = id == kAddToSend;
        // After adding, the place is forgotten and this add button greys, but m_nVariable stays:
        // clicking another place tests the same variable again, so one variable can be assigned
        // several times in a row.
        if (IPbModule* tree = send ? m_pSendTree : m_pReceiveTree) tree->AddHandle(m_nVariable);
        (send ? m_sendItem : m_receiveItem) = 0;
        m_buttons[send ? 0 : 1] = FALSE;
        break;
    }
    case kDeleteFromSend:
    case kDeleteFromReceive: {
        const bool send = id == kDeleteFromSend;
        // The editor deletes its own current assignment, so no item is passed. The delete button
        // greys until another place is clicked.
        if (IPbModule* tree = send ? m_pSendTree : m_pReceiveTree) tree->DeleteAssignment();
        (send ? m_sendItem : m_receiveItem) = 0;
        m_buttons[send ? 2 : 3] = FALSE;
        break;
    }
    default: return;
    }
    // Reached by every handled command, since new sizes and totals can change which add buttons
    // apply. Unknown ids have returned above.
    _UpdateControls();
}

int vmPb::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const bool assign = id == kAddToSend || id == kAddToReceive;
    const bool remove = id == kDeleteFromSend || id == kDeleteFromReceive;
    if (IsButton(id) && attribute == ATTR_AtomicDataType) {
        value = 7;
        return 1;
    }
    if ((IsButton(id) || id == kSendList || id == kReceiveList || id == kSendSize || id == kReceiveSize) &&
        attribute == ATTR_HelpId) {
        // The help id is the control id plus 0x50000; for kSendList that is 44276 + 327680 =
        // 371956.
        value = static_cast<int>(id + 0x50000);
        return 1;
    }
    if ((assign || remove) && attribute == ATTR_HelpString) {
        value = assign ? "Add the selected variable to the current module"
                       : "Delete the currently selected variable from the module";
        return 1;
    }
    if ((assign || remove) && attribute == ATTR_cvxValue) {
        // The four assignment buttons have no state to show, so they answer 0. The buttons that
        // add or delete modules are not answered for this attribute.
        value = 0;
        return 1;
    }
    // The module lists and the size choices show the page's own selection.
    if (attribute == ATTR_cvxValue) {
        // The reverse of Command's first four cases: what a list or size choice stored there is
        // read back here.
        switch (id) {
        case kSendList: value = m_nSendModule; return 1;
        case kReceiveList: value = m_nReceiveModule; return 1;
        case kSendSize: value = m_nSendSize; return 1;
        case kReceiveSize: value = m_nReceiveSize; return 1;
        default: break;
        }
    }
    return 0;
}

int vmPb::SetAttribute(UINT id, AttributeIdEnum, TqlVariant& value) {
    // The attribute is not looked at: any set on one of these controls counts as its command. The
    // result is 1 even if Command finds nothing to do.
    if (!IsButton(id) && id != kSendList && id != kReceiveList && id != kSendSize && id != kReceiveSize) return 0;
    int64_t n = 0;
    VariantToInt64(value, n);
    Command(id, static_cast<int>(n));
    return 1;
}

int vmPb::TreeChanged(UINT id, DWORD) {
    if (id != kSendTree && id != kReceiveTree) return 0;
    // A change made in either editor is written from the map to the registry first, then the
    // project is marked modified.
    if (ZentarProfibus* map = Map()) map->SendToRegistry();
    if (m_pNode) m_pNode->SetModified();
    return 1;
}

int vmPb::_CleanUpNode() {
    // The data object is switched offline before the data list it may have been given is released.
    m_Data.SwitchOnline(FALSE, nullptr);
    fieldbus::ReleaseLists({m_DragTree.List(), &m_pDataList});
    // Each pointer is cleared after its release, so the destructor can run this again after an
    // earlier cleanup.
    for (IPbModule** tree : {&m_pSendTree, &m_pReceiveTree})
        if (*tree) {
            (*tree)->Release();
            *tree = nullptr;
        }
    // Clearing the load state makes ChangeOnlineStatus and SetSize return early until the dialogs
    // are loaded again.
    m_nLoaded = 0;
    m_bDialogLoaded = 0;
    m_bLaidOut = false;
    return 1;
}

int vmPb::SetSize(UINT dialogId, RECT& rect) {
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // An empty rectangle, or one that comes before the page's own dialog has loaded, changes
    // nothing.
    if (w <= 0 || h <= 0 || !m_bLaidOut) return 0;
    constexpr int m = fieldbus::kPageMargin;
    auto fill = [&](UINT id) {
        if (IViewkit* c = GetControl(id)) c->SetWindowPos(0, 0, w, h);
    };
    if (dialogId == m_uiDialog) {
        // Below the settings and the size choices: the two module lists side
        // by side, each with its add and delete buttons under it, then the tab.
        const int y0 = fieldbus::BottomOf(m_pSoftView,
                                          {GetControl(kAddress), GetControl(kWordSwap), GetControl(kSendSize),
                                           GetControl(kReceiveSize)},
                                          40) +
                       m;
        constexpr int kListHeight = 90, kButtonWidth = 140, kButtonHeight = 24;
        // Three margins are taken off: left, between the lists and right. If the margin were 10, a
        // width of 800 would give lists of 385, the second starting at 405 and ending at 790.
        const int half = std::max(0, (w - 3 * m) / 2);
        const struct {
            UINT list, add, remove;
            int x;
        } sides[] = {{kSendList, kAddSendModule, kDeleteSendModule, m},
                     {kReceiveList, kAddReceiveModule, kDeleteReceiveModule, 2 * m + half}};
        for (const auto& side : sides) {
            if (IViewkit* c = GetControl(side.list)) c->SetWindowPos(side.x, y0, half, kListHeight);
            if (IViewkit* c = GetControl(side.add)) c->SetWindowPos(side.x, y0 + kListHeight + 4, kButtonWidth, kButtonHeight);
            if (IViewkit* c = GetControl(side.remove))
                c->SetWindowPos(side.x + kButtonWidth + 4, y0 + kListHeight + 4, kButtonWidth, kButtonHeight);
        }
        // List, gap and buttons take 90 + 4 + 24 = 118, so the tab starts 118 plus two margins
        // below y0 and gets the height that remains.
        const int top = y0 + kListHeight + kButtonHeight + 4 + 2 * m;
        if (IViewkit* tab = GetControl(kTab)) tab->SetWindowPos(m, top, std::max(0, w - 2 * m), std::max(0, h - top - m));
    } else if (dialogId == kModulesTab) {
        fill(kSplitter);
    } else if (dialogId == kTreePane) {
        fill(kVariablesTree);
    } else if (dialogId == kEditorPane) {
        fill(kEditorTab);
    } else if (dialogId == kDataTab) {
        fill(kDataList);
    } else if (dialogId == kSendPage || dialogId == kReceivePage) {
        const bool send = dialogId == kSendPage;
        constexpr int kButtonWidth = 130, kButtonHeight = 24;
        // Buttons stand at the right edge; on a page too narrow for them the clamp puts them at 0
        // instead of a negative position.
        const int left = std::max(0, w - m - kButtonWidth);
        if (IViewkit* c = GetControl(send ? kAddToSend : kAddToReceive)) c->SetWindowPos(left, m, kButtonWidth, kButtonHeight);
        if (IViewkit* c = GetControl(send ? kDeleteFromSend : kDeleteFromReceive))
            c->SetWindowPos(left, m + kButtonHeight + 4, kButtonWidth, kButtonHeight);
        // The editor gives up 140 of the width to the buttons, so a page 500 wide leaves it 360.
        // It starts one margin down, hence the height less that margin.
        if (IViewkit* c = GetControl(send ? kSendTree : kReceiveTree))
            c->SetWindowPos(0, m, std::max(0, w - kButtonWidth - 10), std::max(0, h - m));
    }
    return 1;
}
