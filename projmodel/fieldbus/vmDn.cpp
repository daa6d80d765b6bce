/*
 * Runs the dialog page of a DeviceNet node and edits the assembly blocks in the node's map. The
 * tree items are a view of that map: they carry block code, kind, word and slot as attributes, so
 * a click or drop leads back to a place in a block. Paste, Clear, drops and edits in the assembly
 * control end in BlockChanged, which rebuilds the items, encodes the block and marks the node
 * modified. It works on m_nCurrent and m_pCurrentItem, which must therefore name the same block.
 * Live data waits until DialogLoaded has collected the sub-dialogs in m_nLoaded.
 */
#include "projmodel/fieldbus/vmDn.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "registry/VariantInt.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "projmodel/fieldbus/FieldbusDragTree.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/fieldbus/UApp3Dn.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeModel.h"
#include "projmodel/programs/DragTreeTables.h"
#include "trace/Utils.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/IControlData.h"
#include "viewkit/ILed.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/editors/IDnAssembly.h"

#include <cstdio>

namespace dn_page {

// Item attribute keys kept apart from the page's own 48000 range. SelectItem moves the first two
// from the old block item to the new one; TestDrag sets the third to open an item.
constexpr DWORD kAttrCurrent = 4, kAttrColour = 7, kAttrExpanded = 9;

// The result doubles as a membership test: GetAttribute treats an id as one of the block buttons
// exactly when this returns a text, so a new button needs its case here to be answered at all.
const char* ButtonHelp(UINT id) {
    switch (id) {
    case vmDn::kCopy: return "Copy the assembly block";
    case vmDn::kPaste: return "Paste the assembly block";
    case vmDn::kClear: return "Clear the assembly block";
    default: return nullptr;
    }
}

// Null items, items without a column and items lacking the key all end in the fallback. Callers
// reading the block code pass 0xFFFF, the value that the connection items carry to say they stand
// for no block.
DWORD Attr(TqlNode<>* item, DWORD key, DWORD fallback) {
    DWORD value = fallback;
    if (item && item->GetSize() > 0) item->ElementAt(0).LookupAttribute(key, value);
    return value;
}

// The text goes in first because the attributes hang on element 0, which Add creates. The caller
// owns the item until it is linked into a tree. For a bit item the slot is the cell index, not the
// bit number.
TqlNode<>* NewItem(const std::string& text, DWORD code, DWORD kind, DWORD word, DWORD slot) {
    auto* item = new TqlNode<>;
    item->Add(TqlRes<std::string>(text));
    item->ElementAt(0).SetAttribute(vmDn::kAttrCode, code);
    item->ElementAt(0).SetAttribute(vmDn::kAttrKind, kind);
    item->ElementAt(0).SetAttribute(vmDn::kAttrWord, word);
    item->ElementAt(0).SetAttribute(vmDn::kAttrSlot, slot);
    return item;
}

// A value that cannot be converted counts as 0, the same as a real 0; callers cannot tell the two
// apart.
int VariantInt(const TqlVariant& v) {
    int64_t n = 0;
    return VariantToInt64(v, n) ? static_cast<int>(n) : 0;
}

}  // namespace dn_page

using namespace dn_page;

vmDn::vmDn(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(UApp3Dn::kDialog, node, view, resources) {
    IRegistry* reg = _GetRegistryInterface();
    m_Connections.SetRegistry(reg);
    m_Connections.Invoke();
    m_Connections.SetOnline(FALSE);
    // The pointer is forced to null on failure because the destructor releases whatever is
    // non-null. Without it the page still works, but DropOnItem and TestDrag refuse every
    // variable.
    if (reg && (FAILED(reg->GetZentarVariables(&m_pVariables)) || !m_pVariables)) m_pVariables = nullptr;
}

// The controls are let go before the tree items are deleted, since the assembly tree list was
// loaded from those items. The variables interface goes last, once nothing here can ask for a
// name.
vmDn::~vmDn() {
    _CleanUpNode();
    if (m_pTreeHead) m_pTreeHead->DeleteMeAndMySiblings();
    if (m_pVariables) m_pVariables->Release();
}

// Borrowed from the node, so it must not be deleted or kept beyond the node's life. It is null
// when the node is of another type, which callers have to check.
ZentarDeviceNet* vmDn::Map() const {
    auto* node = dynamic_cast<UApp3Dn*>(m_pNode);
    return node ? &node->GetMap() : nullptr;
}

std::string vmDn::UserAddress(int handle) const {
    return fieldbus::VariableUserName(m_pVariables, handle);
}

// Reverse lookup of kAssemblyCodes: the index of the matching code is the block number, 0 to 7,
// and -1 means that the code belongs to no block.
int vmDn::BlockOfCode(DWORD code) {
    for (int b = 0; b < 8; ++b)
        if (fieldbus::kAssemblyCodes[b] == code) return b;
    return -1;
}

// ---- the assembly tree ----

TqlNode<>* vmDn::BlockItem(int block) const {
    // The outer loop walks the connections, the inner one their block items, with FindHead making
    // sure it starts at the first sibling. Blocks 0, 2 and 4 get no item in BuildTreeItems, so
    // asking for them gives null.
    for (TqlNode<>* c = m_pTreeHead; c; c = c->GetNext())
        for (TqlNode<>* b = c->GetChild() ? c->GetChild()->FindHead() : nullptr; b; b = b->GetNext())
            if (BlockOfCode(Attr(b, kAttrCode, 0xFFFF)) == block) return b;
    return nullptr;
}

void vmDn::BuildTreeItems() {
    // The list is emptied before the items it was loaded from are deleted; the other order would
    // leave it showing freed items.
    if (m_pAssemblyTree) m_pAssemblyTree->RemoveAllData();
    if (m_pTreeHead) m_pTreeHead->DeleteMeAndMySiblings();
    m_pTreeHead = nullptr;
    // A -1 marks a direction the connection does not offer. The parity of the block number gives
    // the caption below: 6 % 2 is 0, so block 6 is a send block, while 7 is a receive block.
    const struct {
        const char* name;
        int blocks[2];
    } connections[] = {{"Change of State", {-1, 1}}, {"Strobed", {-1, 3}}, {"Cyclic", {-1, 5}}, {"Polled", {6, 7}}};
    TqlNode<>* previous = nullptr;
    for (const auto& c : connections) {
        TqlNode<>* item = NewItem(c.name, 0xFFFF, dn_drop::kConnectionItem, 0, 0);
        item->ElementAt(0).SetAttribute(kAttrExpanded, 1);
        for (int block : c.blocks) {
            if (block < 0) continue;
            TqlNode<>* blockItem = NewItem(block % 2 ? "[Master Receive]" : "[Master Send]",
                                           fieldbus::kAssemblyCodes[block], dn_drop::kBlockItem, 0, 0);
            item->AddChild(blockItem);
            RebuildBlockItems(blockItem);
        }
        // The four connections are siblings, and m_pTreeHead keeps the first of them, so one
        // DeleteMeAndMySiblings call on it frees the whole tree.
        if (previous) previous->InsertAfter(item);
        else m_pTreeHead = item;
        previous = item;
    }
    // Number, item and mark are reset together, because the old m_pCurrentItem was deleted above.
    // Block 1 is the receive block of the first connection, matching the text that kBlockLabel
    // starts with.
    m_nCurrent = 1;
    m_pCurrentItem = BlockItem(1);
    if (m_pCurrentItem) m_pCurrentItem->ElementAt(0).SetAttribute(kAttrCurrent, 1);
}

// Replaces the word and bit items under a block item with fresh ones read from the map. The block
// item itself survives, which keeps m_pCurrentItem valid, but pointers to its words or bits are
// dead afterwards. The delete loop ends only because a deleted child unlinks itself from its
// parent.
void vmDn::RebuildBlockItems(TqlNode<>* blockItem) {
    ZentarDeviceNet* map = Map();
    const int block = BlockOfCode(Attr(blockItem, kAttrCode, 0xFFFF));
    const tagAssemblyBlock* b = map ? map->GetAssemblyBlock(block) : nullptr;
    if (!b) return;
    while (TqlNode<>* child = blockItem->GetChild()) delete child;
    const DWORD code = fieldbus::kAssemblyCodes[block];
    // Shared by all captions below; snprintf cuts a longer variable name at 299 characters.
    char text[300];
    for (int w = 0; w < 4; ++w) {
        const DnAssemblyWord& word = b->words[w];
        // A 32-bit variable fills two words but gets one item, under its first word. With the
        // first half in word 2 the item reads "Word2:3" and word 3 has no item of its own.
        if (word.kind == kDnWord32Second) continue;
        switch (word.kind) {
        case kDnWordBits: std::snprintf(text, sizeof text, "Word%d - Bit encoded", w); break;
        case kDnWord16: std::snprintf(text, sizeof text, "Word%d - %s", w, UserAddress(word.handle).c_str()); break;
        case kDnWord32First:
            std::snprintf(text, sizeof text, "Word%d:%d - %s", w, w + 1, UserAddress(word.handle).c_str());
            break;
        default: std::snprintf(text, sizeof text, "Word%d -", w); break;
        }
        TqlNode<>* wordItem = NewItem(text, code, dn_drop::kWordItem, static_cast<DWORD>(w), 0);
        if (word.kind == kDnWordBits) {
            for (int bit = 0; bit < 16; ++bit) {
                // Cells are stored with the highest bit first, so bit 0 is cell 15 and bit 12 is
                // cell 3. The item shows the bit number but stores the cell index as its slot,
                // which is what the drop functions receive.
                const DnAssemblyCell& cell = word.cells[15 - bit];
                if (cell.inUse) std::snprintf(text, sizeof text, "Bit%d - %s", bit, UserAddress(cell.handle).c_str());
                else std::snprintf(text, sizeof text, "Bit%d -", bit);
                wordItem->AddChild(NewItem(text, code, dn_drop::kBitItem, static_cast<DWORD>(w),
                                           static_cast<DWORD>(15 - bit)));
            }
        }
        blockItem->AddChild(wordItem);
    }
}

// Loads the list afresh from the items and selects the current block again, since the reload
// starts from an emptied list. It does nothing until both the list and the items exist.
void vmDn::ReloadTree() {
    if (!m_pAssemblyTree || !m_pTreeHead) return;
    m_pAssemblyTree->RemoveAllData();
    m_pAssemblyTree->LoadTree(*m_pTreeHead);
    if (m_pCurrentItem) m_pAssemblyTree->SelectNode(*m_pCurrentItem);
}

// The control gets a pointer to the block inside the map, not to a copy, so what it edits is
// already in the map when it reports a change. Relies on m_nCurrent being a valid block, as it
// also indexes kBlockNames.
void vmDn::ShowBlock() {
    ZentarDeviceNet* map = Map();
    if (m_pAssembly && map) m_pAssembly->SetBlockData(map->GetAssemblyBlock(m_nCurrent));
    if (auto* label = fieldbus::QueryControl<IControlData>(GetControl(kBlockLabel), IID_IControlData)) {
        label->SetText(UApp3Dn::kBlockNames[m_nCurrent]);
        label->Release();
    }
}

// Makes the block that contains the item current; the item may be the block itself, a word or a
// bit. Null and connection items are ignored and leave the selection as it was.
void vmDn::SelectItem(TqlNode<>* item) {
    if (!item) return;
    const int block = BlockOfCode(Attr(item, kAttrCode, 0xFFFF));
    if (block < 0) return;
    // The old block loses its mark and colour first. If the same block is chosen again, the lines
    // below simply put them back.
    if (m_pCurrentItem) {
        m_pCurrentItem->ElementAt(0).SetAttribute(kAttrCurrent, 0);
        m_pCurrentItem->ElementAt(0).SetAttribute(kAttrColour, 0xFFFFFF);
        if (m_pAssemblyTree) m_pAssemblyTree->UpdateNode(m_pCurrentItem);
    }
    // Climbs from a bit over its word to the block, or stops at once when the block item itself
    // was clicked.
    TqlNode<>* blockItem = item;
    while (blockItem && Attr(blockItem, kAttrKind, 0) != dn_drop::kBlockItem)
        blockItem = static_cast<TqlNode<>*>(blockItem->GetParent());
    if (!blockItem) return;
    blockItem->ElementAt(0).SetAttribute(kAttrCurrent, 1);
    // The colour is set only when a word or bit inside the block was picked, so that the block
    // stands out although the click fell on a child.
    if (blockItem != item) blockItem->ElementAt(0).SetAttribute(kAttrColour, 0x800000);
    if (m_pAssemblyTree) m_pAssemblyTree->UpdateNode(blockItem);
    // Both members change before ShowBlock and _UpdateControls run, because those read the new
    // block number and item.
    m_pCurrentItem = blockItem;
    m_nCurrent = block;
    ShowBlock();
    _UpdateControls();
}

// Has to follow every change of the current block's data. Rebuilding deletes the word and bit
// items, so a caller must be done with such an item before calling this.
void vmDn::BlockChanged() {
    if (m_pCurrentItem) RebuildBlockItems(m_pCurrentItem);
    ReloadTree();
    // A change to the block that was copied ends the copy: after copying block 1, a drop on block
    // 1 turns Paste off, while a drop on block 3 leaves it on.
    if (m_nCopyFrom == m_nCurrent) m_nCopyFrom = kNoCopy;
    // Only the current block is encoded, so an edit to another block would miss the table unless
    // SelectItem had made that block current first.
    if (ZentarDeviceNet* map = Map()) map->EncodeAssemblyTable(static_cast<unsigned>(m_nCurrent));
    if (m_pNode) m_pNode->SetModified();
    _UpdateControls();
}

// ---- buttons ----

void vmDn::Copy() {
    ZentarDeviceNet* map = Map();
    const tagAssemblyBlock* b = map ? map->GetAssemblyBlock(m_nCurrent) : nullptr;
    if (!b || !m_pCurrentItem) return;
    // The block is copied by value, so later edits of its source do not alter what Paste writes.
    m_Copy = *b;
    m_nCopyFrom = m_nCurrent;
    if (m_pCopyLabel) m_pCopyLabel->SetText(UApp3Dn::kBlockNames[m_nCurrent]);
    _UpdateControls();
}

void vmDn::Paste() {
    ZentarDeviceNet* map = Map();
    tagAssemblyBlock* b = map ? map->GetAssemblyBlock(m_nCurrent) : nullptr;
    if (!b || m_nCopyFrom == kNoCopy) return;
    // Remembered because BlockChanged clears m_nCopyFrom when the target is the source. Copying
    // block 1 and pasting to 3 keeps the copy for more pastes; pasting it back onto 1 ends it.
    const int from = m_nCopyFrom;
    *b = m_Copy;
    ShowBlock();
    BlockChanged();
    if (from != m_nCurrent) m_nCopyFrom = from;  // the copy stays for further pastes
}

void vmDn::Clear() {
    ZentarDeviceNet* map = Map();
    tagAssemblyBlock* b = map ? map->GetAssemblyBlock(m_nCurrent) : nullptr;
    if (!b) return;
    // Nothing is touched before the user answers Yes. Clearing the source of a copy also ends that
    // copy, through BlockChanged.
    if (plat::MessageBox("This will erase all four words of the selected assembly block.\nDo you wish to continue?", "",
                         MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    *b = tagAssemblyBlock{};
    ShowBlock();
    BlockChanged();
}

// A control that does not exist reads as disabled.
BOOL vmDn::IsButtonEnabled(UINT id) const {
    IViewkit* c = GetControl(id);
    BOOL on = FALSE;
    if (c) c->IsWindowEnabled(&on);
    return on;
}

int vmDn::_UpdateControls() {
    // Only status 1 counts as online; a missing application object or any other status leaves the
    // node settings editable.
    const BOOL offline = GetpUApp() && GetpUApp()->GetOnlineStatus() == 1 ? FALSE : TRUE;
    for (UINT id : {kBaudRate, kMacId, kWordSwap}) EnableControl(id, offline);
    const BOOL block = m_pCurrentItem ? TRUE : FALSE;
    EnableControl(kCopy, block);
    EnableControl(kClear, block);
    // Paste needs both a target block and a valid copy. When either is gone the copy label is
    // emptied too, so it does not name a block that can no longer be pasted.
    const BOOL copy = block && m_nCopyFrom != kNoCopy ? TRUE : FALSE;
    EnableControl(kPaste, copy);
    if (!copy && m_pCopyLabel) m_pCopyLabel->SetText("");
    return 1;
}

// ---- controls ----

int vmDn::_FirstChangeMapping(UINT id) {
    // Binds one control when it first appears and returns 1 if the page deals with it, 0 if not.
    // Interfaces kept in members are released before being fetched again, so a control that is
    // mapped a second time does not leak a reference.
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    HINSTANCE module = uapp ? uapp->GetResourceModule() : m_hResources;
    switch (id) {
    case kTab: {
        if (auto* tab = fieldbus::QueryControl<ITab>(control, IID_ITab)) {
            if (uapp) tab->SetContainer(uapp);
            // The order fixes the page numbers ChangeOnlineStatus works with: 0 and 1 are the live
            // pages, 2 is the assembly page that stays available offline.
            tab->LoadDialog(kOnlineTab, "Online", 0);
            tab->LoadDialog(kConnectionsTab, "Connections", 0);
            tab->LoadDialog(kAssemblyTab, "Assembly Blocks", 0);
            tab->Release();
        }
        // Until the page's own dialog has been loaded, this call just holds the connection object
        // offline and returns 0.
        ChangeOnlineStatus(uapp ? uapp->GetOnlineStatus() : 0);
        return 1;
    }
    case kAssemblySplitter: {
        fieldbus::SetUpSplitter(control, uapp, kTreePane, kAssemblyPane, "DN_Assembly_Splitter");
        return 1;
    }
    case kVariablesTree: {
        SetPublisherToCUApp(control);
        m_DragTree.Take(control, module, uapp);
        return 1;
    }
    case kModuleLight:
    case kNetworkLight: {
        ILed* led = fieldbus::QueryControl<ILed>(control, IID_ILed);
        if (led) led->Release();  // the control keeps it; the view only draws on it
        if (id == kModuleLight) m_Connections.SetModuleLight(led);
        else m_Connections.SetNetworkLight(led);
        return 1;
    }
    case kAssembly: {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        if (m_pAssembly) m_pAssembly->Release();
        m_pAssembly = fieldbus::QueryControl<IDnAssembly>(control, IID_IDnAssembly);
        if (m_pAssembly) m_pAssembly->SetRegistry(_GetRegistryInterface());
        ShowBlock();
        return 1;
    }
    case kAssemblyTree: {
        // Runs while m_pAssemblyTree still holds any earlier list, so that list is emptied before
        // its items are deleted, and only then released below.
        BuildTreeItems();
        SetPublisherToCUApp(control);
        if (m_pAssemblyTree) m_pAssemblyTree->Release();
        m_pAssemblyTree = fieldbus::QueryControl<ITreeList>(control, IID_ITreeList);
        if (!m_pAssemblyTree) return 1;
        control->SetResourceInstance(module);
        if (uapp) m_pAssemblyTree->SetImageList(&uapp->GetProgramImageList());
        m_pAssemblyTree->AddDragFormat(2);
        m_pAssemblyTree->SetPersistence("DeviceNet_AssemblyBlock_Window");
        ReloadTree();
        return 1;
    }
    case kCopy:
    case kPaste:
    case kClear:
    case kFurther: SetPublisherToCUApp(control, ATTR_cvxValue); return 1;
    case kConnectionsList: {
        SetPublisherToCUApp(control);
        if (m_pConnectionsList) m_pConnectionsList->Release();
        m_pConnectionsList = fieldbus::QueryControl<ITreeList>(control, IID_ITreeList);
        if (!m_pConnectionsList) return 1;
        control->SetResourceInstance(module);
        if (uapp) m_pConnectionsList->SetImageList(&uapp->GetStandardImageList());
        // "COS/Cyclic" is the widest name of the first column.
        m_pConnectionsList->SetColumns({"Type", "Status", "Packet Rate"}, {4.0f, 3.0f, 2.0f});
        m_pConnectionsList->SetDragType(0);
        m_pConnectionsList->SetPersistence("DeviceNet_Connections_Window");
        // The connection object fills this list while online; _CleanUpNode takes it back before
        // the list is released.
        m_Connections.SetListControl(m_pConnectionsList);
        return 1;
    }
    case kBlockLabel:
        m_nCurrent = 1;
        if (auto* label = fieldbus::QueryControl<IControlData>(control, IID_IControlData)) {
            label->SetText("COS [Master Receive]");
            label->Release();
        }
        return 1;
    case kCopyLabel:
        if (m_pCopyLabel) m_pCopyLabel->Release();
        m_pCopyLabel = fieldbus::QueryControl<IControlData>(control, IID_IControlData);
        return 1;
    default: break;
    }
    // Recognised here, but passed on by DialogLoaded, which hands over all four lights in one
    // call.
    for (UINT light : kConnectionLights)
        if (light == id) return 1;  // handed over when the page is loaded
    for (UINT caption : kLightCaptions)
        if (caption == id) {
            SetPublisherToCUApp(control, ATTR_cvxValue);
            return 1;
        }
    return 0;
}


void vmDn::RefreshView() { m_DragTree.Load(GetpUApp()); }

TqlNode<>* vmDn::DragTreeTop() const { return m_DragTree.Top(); }

// Each sub-dialog adds its bit, and 8 + 16 + 32 + 64 + 128 gives the 248 of kComplete. The check
// at the end runs after every dialog, so it does not matter whether the main dialog or a
// sub-dialog arrives last.
int vmDn::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    switch (dialogId) {
    case kOnlineTab: m_nLoaded |= 8; break;
    case kConnectionsTab: m_nLoaded |= 16; break;
    case kAssemblyTab: m_nLoaded |= 32; break;
    case kTreePane: m_nLoaded |= 64; break;
    case kAssemblyPane: m_nLoaded |= 128; break;
    default: break;
    }
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        m_Connections.SetConnectionLights(GetControl(kConnectionLights[0]), GetControl(kConnectionLights[1]),
                                          GetControl(kConnectionLights[2]), GetControl(kConnectionLights[3]));
        // A freshly loaded page starts without a copy, so Paste is off until Copy is pressed.
        m_nCopyFrom = kNoCopy;
        _UpdateControls();
    }
    if (m_nLoaded == kComplete && m_bDialogLoaded) ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
    return 1;
}

int vmDn::ChangeOnlineStatus(UINT online) {
    // While parts of the page are missing, their controls cannot show live data, so the
    // connections are kept offline whatever status was asked for.
    if (m_nLoaded != kComplete || !m_bDialogLoaded) {
        m_Connections.SetOnline(FALSE);
        return 0;
    }
    const BOOL on = online == 1 ? TRUE : FALSE;
    m_Connections.SetOnline(on);
    _UpdateControls();
    if (auto* tab = fieldbus::QueryControl<ITab>(GetControl(kTab), IID_ITab)) {
        for (WORD page : {WORD{0}, WORD{1}}) {
            tab->ShowLogicalPage(page, on);
            tab->EnableLogicalPage(page, on);
        }
        // The two live pages were just hidden, and one of them may have been in front, so the
        // assembly page is brought up.
        if (!on) tab->SelectLogicalPage(2);
        tab->Release();
    }
    return 1;
}

// Returns the page to its state before loading; the destructor runs it as well. The tree items
// stay, since the destructor or the next BuildTreeItems deletes them.
int vmDn::_CleanUpNode() {
    m_nLoaded = 0;
    m_bDialogLoaded = 0;
    // Live updates stop before the list and the lights they draw on are withdrawn. The lights in
    // particular were released when bound, so no reference held here keeps them alive.
    m_Connections.SetOnline(FALSE);
    m_Connections.SetListControl(nullptr);
    m_Connections.SetModuleLight(nullptr);
    m_Connections.SetNetworkLight(nullptr);
    m_Connections.SetConnectionLights(nullptr, nullptr, nullptr, nullptr);
    fieldbus::ReleaseLists({&m_pConnectionsList, m_DragTree.List(), &m_pAssemblyTree});
    if (m_pAssembly) {
        // The control points into the node's map, so it has to let go of the block before the page
        // does.
        m_pAssembly->SetBlockData(nullptr);
        m_pAssembly->Release();
        m_pAssembly = nullptr;
    }
    if (m_pCopyLabel) m_pCopyLabel->Release();
    m_pCopyLabel = nullptr;
    m_pHovered = nullptr;
    return 1;
}

int vmDn::SetSize(UINT dialogId, RECT& rect) {
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // Sizes that arrive before the main dialog is loaded, or that are empty, are refused with 0.
    if (w <= 0 || h <= 0 || !m_bDialogLoaded) return 0;
    auto fill = [&](UINT id) {
        if (IViewkit* c = GetControl(id)) c->SetWindowPos(0, 0, w, h);
    };
    constexpr int m = fieldbus::kPageMargin;
    if (dialogId == m_uiDialog) {
        if (IViewkit* tab = GetControl(kTab)) {
            // The tab starts below the node settings and reaches the page's
            // right and bottom less the margin.
            const int top =
                fieldbus::BottomOf(m_pSoftView, {GetControl(kBaudRate), GetControl(kMacId), GetControl(kWordSwap)}, 40) +
                2 * m;
            tab->SetWindowPos(m, top, std::max(0, w - 2 * m), std::max(0, h - top - m));
        }
    } else if (dialogId == kConnectionsTab) {
        fill(kConnectionsList);
    } else if (dialogId == kAssemblyTab) {
        fill(kAssemblySplitter);
    } else if (dialogId == kTreePane) {
        fill(kVariablesTree);
    } else if (dialogId == kAssemblyPane) {
        // The buttons in a column at the right, the assembly control above the tree.
        constexpr int kButtonWidth = 70, kButtonHeight = 24, kGap = 4;
        // The column keeps 10 pixels free at the right: for w = 500 it starts at 420, with buttons
        // at y 10, 38 and 66 and the copy label at 94. The label starts 20 further left and is 20
        // wider, so both end at 490.
        const int left = std::max(0, w - 10 - kButtonWidth);
        int y = 10;
        for (UINT id : {kCopy, kPaste, kClear}) {
            if (IViewkit* c = GetControl(id)) c->SetWindowPos(left, y, kButtonWidth, kButtonHeight);
            y += kButtonHeight + kGap;
        }
        if (IViewkit* c = GetControl(kCopyLabel)) c->SetWindowPos(left - 20, y, kButtonWidth + 20, 20);
        int top = 0;
        if (IViewkit* label = GetControl(kBlockLabel)) {
            label->SetWindowPos(m, m, std::max(0, left - 2 * m), 18);
            top = m + 20;
        }
        constexpr int kAssemblyHeight = 120;
        if (IViewkit* a = GetControl(kAssembly)) a->SetWindowPos(m, top, std::max(0, left - 2 * m), kAssemblyHeight);
        // The tree takes the height left under the assembly control; the clamps keep a small pane
        // from producing negative sizes.
        if (IViewkit* t = GetControl(kAssemblyTree))
            t->SetWindowPos(m, top + kAssemblyHeight + m, std::max(0, left - 10 - m), std::max(0, h - top - kAssemblyHeight - m - 10));
    }
    return 1;
}

int vmDn::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (const char* help = ButtonHelp(id)) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = 7; return 1;
        case ATTR_HelpString: value = help; return 1;
        case ATTR_cvxValue: value = 0; return 1;
        case ATTR_HelpId: value = static_cast<int>(id + 0x50000); return 1;
        default: return 0;
        }
    }
    if (id == kFurther) {
        if (attribute == ATTR_AtomicDataType) value = 7;
        else if (attribute == ATTR_cvxValue) value = 0;
        else return 0;
        return 1;
    }
    for (int i = 0; i < 4; ++i) {
        if (kLightCaptions[i] != id) continue;
        static const char* const names[4] = {"Explicit", "Poll", "Strobe", "COS"};
        static const char* const kinds[4] = {"Explicit", "Poll", "Strobe", "COS"};
        switch (attribute) {
        case ATTR_AtomicDataType: value = 8; return 1;
        case ATTR_Min: value = 0; return 1;
        case ATTR_LSBDigits: value = 0; return 1;
        case ATTR_Max: value = 100; return 1;
        case ATTR_cvxValue: value = names[i]; return 1;
        case ATTR_HelpString: {
            const std::string text = std::string("LED turns ON when a ") + kinds[i] + " Connection is established.";
            value = text.c_str();
            return 1;
        }
        // The same rule as for the buttons, id + 0x50000, in another form: the first caption is
        // 44672, and 44672 + 327680 = 372352. It holds because the four caption ids are
        // consecutive.
        case ATTR_HelpId: value = 372352 + i; return 1;
        default: return 0;
        }
    }
    return 0;
}

// Writing the value of a button is how a press arrives, so the value itself is not looked at.
// Captions accept a write and ignore it.
int vmDn::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant&) {
    if (attribute != ATTR_cvxValue) return 0;
    switch (id) {
    case kCopy: Copy(); return 1;
    case kPaste: Paste(); return 1;
    case kClear: Clear(); return 1;
    default: break;
    }
    for (UINT caption : kLightCaptions)
        if (caption == id) return 1;
    return 0;
}

// The assembly control reports an edit it has already made in the current block, which leaves just
// the follow-up work.
int vmDn::TreeChanged(UINT id, DWORD) {
    if (id != kAssembly) return 0;
    BlockChanged();
    return 1;
}

int vmDn::LeftClick(UINT id, DWORD item) {
    if (id != kAssemblyTree) return 0;
    SelectItem(CoSvcTreeCtrl::FindNode(item));
    return 1;
}

// ---- drops ----

bool vmDn::DropOnItem(TqlNode<>* item, int handle) {
    ZentarDeviceNet* map = Map();
    if (!item || !map || !m_pVariables) return false;
    const int block = BlockOfCode(Attr(item, kAttrCode, 0xFFFF));
    tagAssemblyBlock* b = map->GetAssemblyBlock(block);
    if (!b) return false;
    TqlVariant type;
    // The variable's data type decides how much room it needs, so a handle whose type cannot be
    // read is refused before the block is touched.
    if (FAILED(m_pVariables->GetVarHandleAttribute(handle, ATTR_AtomicDataType, type))) return false;
    const auto size = dn_drop::SizeOf(VariantInt(type));
    const auto kind = static_cast<dn_drop::ItemKind>(Attr(item, kAttrKind, 0));
    if (!dn_drop::Drop(*b, kind, static_cast<int>(Attr(item, kAttrWord, 0)), static_cast<int>(Attr(item, kAttrSlot, 0)),
                       size, handle))
        return false;
    // The order matters twice: BlockChanged rebuilds and encodes the current block, so the target
    // must become current first, and it deletes word and bit items, so item cannot be used after
    // it.
    SelectItem(item);
    BlockChanged();
    return true;
}

// Answers 1 if the dragged variable may be dropped here, without changing any block. It is asked
// repeatedly during a drag, which is what drives the timer that opens collapsed items.
int vmDn::TestDrag(DWORD item, UINT id, const QMimeData* data) {
    if (!m_pVariables) return 0;
    const int handle = static_cast<int>(GetDragHandle(data));
    if (!handle) return 0;
    TqlVariant type;
    if (FAILED(m_pVariables->GetVarHandleAttribute(handle, ATTR_AtomicDataType, type))) return 0;
    const auto size = dn_drop::SizeOf(VariantInt(type));
    if (size == dn_drop::kNoSize) return 0;
    // Over the assembly control, item is a number and not a tree node; it must be at least the
    // variable's size. Comparing as int stops a negative number from passing as a huge DWORD.
    if (id == kAssembly) return static_cast<int>(item) >= static_cast<int>(size) ? 1 : 0;
    if (id != kAssemblyTree) return 0;
    TqlNode<>* node = CoSvcTreeCtrl::FindNode(item);
    if (!node) return 0;
    // Resting on a collapsed item opens it after TREE_EXPAND_TIME seconds.
    const auto now = std::chrono::steady_clock::now();
    // The first test over an item just starts the clock, so an item opens on a later one.
    // m_pHovered is compared but not followed, because the item may have been deleted by a rebuild
    // since.
    if (node != m_pHovered) {
        m_pHovered = node;
        m_hoverSince = now;
    } else if (Attr(node, kAttrExpanded, 0) == 0) {
        const std::string ini = GetINIFileName();
        const int seconds = plat::ProfileIntIn("GENERAL", "TREE_EXPAND_TIME", 1, 0, 3600, ini.c_str());
        if (now - m_hoverSince >= std::chrono::seconds(seconds)) {
            node->ElementAt(0).SetAttribute(kAttrExpanded, 1);
            if (m_pAssemblyTree) m_pAssemblyTree->UpdateNode(node);
        }
    }
    ZentarDeviceNet* map = Map();
    const tagAssemblyBlock* b = map ? map->GetAssemblyBlock(BlockOfCode(Attr(node, kAttrCode, 0xFFFF))) : nullptr;
    // Connection items end here, as they belong to no block. The hover code has already run by
    // then, so items that take no drop can still be opened.
    if (!b) return 0;
    return dn_drop::CanDrop(*b, static_cast<dn_drop::ItemKind>(Attr(node, kAttrKind, 0)),
                            static_cast<int>(Attr(node, kAttrWord, 0)), static_cast<int>(Attr(node, kAttrSlot, 0)), size)
               ? 1
               : 0;
}

int vmDn::DropDrag(DWORD item, UINT id, const QMimeData* data) {
    if (id == kAssembly) {
        // The control placed the variable itself.
        BlockChanged();
        return 1;
    }
    if (id != kAssemblyTree) return 0;
    return DropOnItem(CoSvcTreeCtrl::FindNode(item), static_cast<int>(GetDragHandle(data))) ? 1 : 0;
}
