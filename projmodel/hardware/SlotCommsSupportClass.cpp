/*
 * Connects the controls of a communications slot page to the drive's registry and to a
 * configuration manager for the Profibus or DeviceNet module. MapModuleControl attaches each
 * control as it appears; afterwards GetAttribute and SetAttribute answer by control id, taking
 * word counts from the manager and parameters from the registry. Clicks record a picked variable
 * and a selected map word, from which the rights to add and delete are worked out and shown on the
 * buttons. SetOnline swaps the configuring tabs for the online ones and starts or stops the
 * reading, and Print reports the same settings and the word assignments.
 */
#include "projmodel/hardware/SlotCommsSupportClass.h"

#include "appframe/PrintJob.h"
#include "corelib/CLibraDB.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/programs/DragTreeTables.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "projmodel/fieldbus/ZentarRkCommsModuleConfigurationManager.h"
#include "projmodel/hardware/vmXol4Slot.h"
#include "projmodel/motion/MotionLayout.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeModel.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/setup/PageGuiKit.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/editors/IPbModule.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

using C = SlotCommsSupportClass;
// Parameter ids that end an address path. The path starts at the slot and may pass through a group
// and an instance, as in slot, kDataBlock, kDataBlockInstance0, kPpoParam.
constexpr RegistryIdType kAddressParam = 8688, kBaudRateParam = 8236, kEndianParam = 9007, kMaxLossParam = 9002,
                         kPpoParam = 8973, kBusOffParam = 9003, kPacketRateParam = 9006;
constexpr RegistryIdType kCommsConfiguration = 20889, kDataBlock = 20888, kDataBlockPlaceholder = 38911, kCommsStatus = 20887,
                         kMappingErrorParam = 8988, kOperatingStatusParam = 8989;
// Reads and the report use instance 0; a change of the PPO setting is written to both.
constexpr RegistryIdType kDataBlockInstance0 = 0x9700, kDataBlockInstance1 = 0x9701;
constexpr EnumUserLevelGroup kFieldbusGroup = static_cast<EnumUserLevelGroup>(2);
constexpr UINT kTreeBitmap = 4007;

// Each argument goes to its own conversion of the format, in order.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
    // snprintf cuts a longer text to 159 characters and still terminates it, so a long variable
    // name shortens the line instead of overrunning the buffer.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

}  // namespace

SlotCommsSupportClass::SlotCommsSupportClass(vmXol4SlotBase* page) : SlotSupportClass(page) {
    // Without a page nothing further is set up. A page whose slot is neither Profibus nor
    // DeviceNet gets no manager either, which is why the other methods test m_pManager before
    // using it.
    if (!page) return;
    m_bProfibus = page->IsProfibusSlot();
    if (m_bProfibus)
        m_pManager = std::make_unique<XolProfibus>(page->GetSlotRegistryId());
    else if (page->IsDeviceNetSlot())
        m_pManager = std::make_unique<XolDeviceNet>(page->GetSlotRegistryId());
    if (m_pManager) {
        // Given before TryInitialize so that the manager has its registry when it loads.
        m_pManager->SetRegistryPointer(_GetRegistryInterface());
        int ok = 1;
        std::string error;
        m_pManager->TryInitialize(ok, error);
        UAppNodeBase* node = page->GetUappNode();
        fieldbus::ReportLoad(node ? node->GetUApp() : nullptr, m_bProfibus ? "Profibus module" : "DeviceNet module",
                             m_pManager->GetLoadReport());
    }
    m_Online.SetRegistry(_GetRegistryInterface());
    // The online reader gets a bare pointer to the manager, which this class owns. The reader must
    // therefore be stopped before the manager goes.
    m_Online.SetConfigurationManager(m_pManager.get(), m_pManager ? page->GetSlotRegistryId() : 0);
    m_Online.Invoke();
    // The reader starts out offline; SetOnline switches it once the page's tabs exist.
    m_Online.SetOnline(FALSE);
}

// Runs before the members are destroyed, so the reading stops while the manager and the list it
// was given are no longer needed by it.
SlotCommsSupportClass::~SlotCommsSupportClass() { m_Online.SwitchOnline(FALSE, nullptr); }

int SlotCommsSupportClass::CleanUpModule() {
    m_Online.SwitchOnline(FALSE, nullptr);
    // The pointer is borrowed from the control, so it is dropped once the reader has been switched
    // off and handed a null list.
    m_pOnlineList = nullptr;
    return 1;
}

int SlotCommsSupportClass::PreDelete() {
    // The reading has to stop before the base class begins its own part of the deletion.
    CleanUpModule();
    return SlotSupportClass::PreDelete();
}

DragDataNode* SlotCommsSupportClass::ParameterTree() const { return m_pTree ? m_pTree->Top() : nullptr; }

// Gives the id path below the slot for a control and tells whether that control may be read or,
// with forWrite, written on this kind of module. The path can be filled in although the result is
// false, so callers have to check the result before using it. Title controls share the path of
// their value and can be read but not written.
bool SlotCommsSupportClass::ParameterOf(UINT id, std::vector<RegistryIdType>& ids, bool forWrite) const {
    const bool deviceNet = !m_bProfibus && m_pPage && m_pPage->IsDeviceNetSlot();
    const bool profibus = m_bProfibus && m_pPage && m_pPage->IsProfibusSlot();
    switch (id) {
    case kEndianTitle:
    case kEndian: ids = {kCommsConfiguration, kEndianParam}; return !forWrite || id == kEndian;
    case kMaxLoss: ids = {kCommsConfiguration, kMaxLossParam}; return true;
    case kPpo4Word: ids = {kDataBlock, kDataBlockInstance0, kPpoParam}; return true;
    case kAddress:
    case kAddressTitle:
        ids = {kAddressParam};
        return (deviceNet || profibus) && (!forWrite || id == kAddress);
    case kBaudRate:
    case kBaudRateTitle:
        ids = {kBaudRateParam};
        // Both modules may read the baud rate, but only DeviceNet may write it, and only through
        // kBaudRate: on Profibus a read gives true and a write false.
        return (forWrite ? deviceNet && id == kBaudRate : deviceNet || profibus);
    case kBusOffTitle:
    case kBusOff: ids = {kDataBlock, kDataBlockInstance0, kBusOffParam}; return deviceNet && (!forWrite || id == kBusOff);
    case kPacketRate: ids = {kDataBlock, kDataBlockInstance0, kPacketRateParam}; return deviceNet;
    default: return false;
    }
}

// ---- binding ----

int SlotCommsSupportClass::MapModuleControl(UINT id) {
    IViewkit* control = PageControl(id);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    switch (id) {
    case kParameterTree: {
        SetPublisherToCUApp(control);
        auto* tree = QueryControl<ITreeList>(control, IID_ITreeList);
        if (!tree) return 0;
        tree->Release();  // the control owns its list; kept while the page shows it
        m_pTreeControl = tree;
        control->SetResourceInstance(m_hResources);
        tree->SetImageList(kTreeBitmap);
        tree->SetDragType(5);
        _BuildDragTree();
        return 1;
    }
    case kSplitter: return _SetupSplitter(id, 4230, 4229, "COMM_MODULES_SPLITTER") ? 1 : 1;
    case kMasterTabs: _LoadTabs(id, {{4226, "Master Send"}, {4227, "Master Receive"}}); return 1;
    case kSendMap:
    case kReceiveMap: {
        SetPublisherToCUApp(control);
        auto* map = QueryControl<IPbModule>(control, IID_IPbModule);
        if (!map) return 0;
        map->Release();
        control->SetResourceInstance(m_hResources);
        map->SetTreeContext(0);
        map->SetRegistry(_GetRegistryInterface());
        // The member must be set before GiveBlocks, which looks the map up there and does nothing
        // if it is null.
        const bool send = id == kSendMap;
        (send ? m_pSendMap : m_pReceiveMap) = map;
        GiveBlocks(send);
        map->SetName(send ? "Xol_CM_Send" : "Xol_CM_Recv");
        return 1;
    }
    case kDeleteSend:
    case kAddSend:
    case kAddReceive:
    case kDeleteReceive:
        BindToUApp(id);
        // Off at first, since nothing has been picked or selected yet; UpdateControls switches
        // them as that changes.
        PageEnable(id, false);
        return 1;
    case kSendTotal:
    case kSendDriveWords:
    case kReceiveTotal:
    case kReceiveDriveWords:
    case kReceiveModuleWords:
    case kSendModuleWords:
    case kAddress:
    case kEndian:
    case kBaudRate:
    case kPpo4Word:
    case kMaxLoss:
    case kBusOff:
    case kPacketRate: BindToUApp(id); return 1;
    case kPages: {
        // SetOnline addresses these tabs by position: 0 and 1 are for configuring, 2 and 3 for
        // online use. Adding or reordering a tab here means changing the loop there.
        std::vector<tagTabHandler> pages{{4231, "I/O Data Mapping"},
                                          {m_bProfibus ? 4238u : 4237u, "Advanced"},
                                          {m_bProfibus ? 4235u : 4236u, "Online Status"},
                                          {4232, "Online Data"}};
        _LoadTabs(id, pages);
        // Comes after the tabs are loaded because it shows and hides them by index.
        SetOnline(uapp && uapp->GetOnlineStatus() ? TRUE : FALSE);
        return 1;
    }
    case kMappingError:
    case kOperatingStatus: {
        // These two controls take their value straight from a registry publisher. GetAttribute has
        // no case for them, and ParameterOf does not know them either.
        RegistryIdType a[5];
        SlotAddress({kCommsStatus, id == kMappingError ? kMappingErrorParam : kOperatingStatusParam}, a);
        IDataPublisher* publisher = nullptr;
        if (IRegistry* reg = _GetRegistryInterface(); reg && SUCCEEDED(reg->GetPublisher(a, publisher)) && publisher)
            control->SetDataSource(publisher, ATTR_cvxValue);
        return 1;
    }
    // Bound to the title attribute instead of the value; GetAttribute hands that attribute on to
    // the registry, so the label is the parameter's own title.
    case kBusOffTitle: BindToUApp(id, ATTR_Title); return 1;
    case kOnlineData: {
        SetPublisherToCUApp(control);
        auto* list = QueryControl<ITreeList>(control, IID_ITreeList);
        // Stored before the test, so a failed query leaves null here and not an older list.
        m_pOnlineList = list;
        if (!list) return 0;
        list->Release();
        control->SetResourceInstance(m_hResources);
        list->SetPersistence("Xol_CM_Raw");
        // When the slot went online before this list existed, the reader was started without one
        // and receives it now. Offline, the list is just remembered for the next SetOnline.
        if (m_bOnline) m_Online.SetListControl(list);
        return 1;
    }
    default: return 0;
    }
}

int SlotCommsSupportClass::_SetupSplitter(UINT id, UINT left, UINT right, const char* section) {
    auto* splitter = QueryControl<ISplitter>(PageControl(id), IID_ISplitter);
    if (!splitter) return 0;
    if (CUApp* uapp = GetpUApp()) splitter->SetContainer(uapp);
    splitter->CreateLeftPane(left);
    splitter->CreateRightPane(right);
    splitter->SetPersistence(section);
    // The splitter is not kept, so the reference from the query is given back here.
    splitter->Release();
    return 1;
}

int SlotCommsSupportClass::_LoadTabs(UINT id, const std::vector<tagTabHandler>& pages) {
    IViewkit* control = PageControl(id);
    auto* tab = QueryControl<ITab>(control, IID_ITab);
    if (!tab) return 1;
    setup::WaitCursor wait;
    // Hidden while the dialogs are added, so the user does not watch the tabs build up one by one;
    // shown again after the last.
    control->ShowWindow(FALSE);
    if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
    for (const tagTabHandler& p : pages) tab->LoadDialog(p.dialogId, p.caption, 0);
    tab->Release();
    control->ShowWindow(TRUE);
    return 1;
}

void SlotCommsSupportClass::GiveBlocks(bool send) {
    IPbModule* map = send ? m_pSendMap : m_pReceiveMap;
    // Does nothing until both the map control and the manager exist. It has to be called again
    // after each change to the word counts, because the map displays the block list it was last
    // handed.
    if (!map || !m_pManager) return;
    map->SetModuleList(send ? m_pManager->Send().blocks : m_pManager->Receive().blocks, send ? 1 : 0);
}

// ---- the parameter tree ----

int SlotCommsSupportClass::_BuildDragTree() {
    const int level = static_cast<int>(TqlWinRegistry().GetUserLevel("ProfibusLevel"));
    auto* kor = dynamic_cast<CUAppKor3*>(GetpUApp());
    // The tree is built again only when the stored user level differs from the one it was built
    // for, or when there is no tree. With an unchanged level a second call reuses the nodes and
    // just loads them into the control.
    if (kor && (level != m_nTreeLevel || !m_pTree)) {
        m_nTreeLevel = level;
        m_pTree = std::make_unique<DragTreeModel>();
        // If the build fails the model is dropped: ParameterTree then returns null, nothing is
        // loaded, and the next call tries again because m_pTree is empty.
        if (m_pTree->Build(&kor->GetVariables(), static_cast<EnumUserLevel>(level), kFieldbusGroup, FieldbusVariables,
                           static_cast<EnumFilterDragDataNode>(0), -1))
            _AddDriveParameterBranch(m_pTree->Top());
        else
            m_pTree.reset();
    }
    if (m_pTreeControl && ParameterTree()) {
        if (CUApp* uapp = GetpUApp()) m_pTreeControl->SetProgressBar(uapp->GetProgressBar());
        m_pTreeControl->RemoveAllData();
        m_pTreeControl->LoadTree(*ParameterTree());
    }
    return 1;
}

// Retitles the top node and hangs a second branch beside it, with one node per menu and one leaf
// per drive parameter below that.
int SlotCommsSupportClass::_AddDriveParameterBranch(DragDataNode* root) {
    if (!root) return 0;
    IRegistry* reg = _GetRegistryInterface();
    // A missing registry counts as not being in vector mode, and the mode selects which parameter
    // table is read.
    const bool vector = reg && reg->IsVectorMode() == S_OK;
    CLibraDB table(vector ? FALSE : TRUE);
    root->SetTitle("Vireo Parameters", 1);
    auto* rk = new DragDataNode(this, static_cast<EnumUserLevel>(m_nTreeLevel), kFieldbusGroup,
                                static_cast<EnumFilterDragDataNode>(0));
    rk->SetTitle("Rk Parameters", 1);
    // Inserted after the last sibling, which makes the new branch a neighbour of the top node and
    // not a child of it.
    root->FindTail()->InsertAfter(rk);
    DragDataNode* menuNode = nullptr;
    int lastMenu = -1;
    for (unsigned row = 0; row < table.GetTotalCount(); ++row) {
        const int menu = table.GetMenu(row);
        // Relies on the table being ordered by menu: the first row above menu 20 ends the whole
        // loop, and a new menu node starts whenever the number changes. Rows with menus 1, 1, 2
        // give two nodes; 1, 2, 1 would give three.
        if (menu > 20) break;
        if (menu != lastMenu) {
            lastMenu = menu;
            menuNode = new DragDataNode(this, static_cast<EnumUserLevel>(m_nTreeLevel), kFieldbusGroup,
                                        static_cast<EnumFilterDragDataNode>(0));
            menuNode->SetTitle(Printf("Menu %d", menu).c_str(), 0);
            rk->AddChild(menuNode);
        }
        const int bits = table.GetBitSize(row);
        const int parameter = table.GetParm(row);
        // Keeps values of 1 to 32 bits, and in menus 18 and 19 the parameters up to 30: 18.30 is
        // listed, 18.31 is skipped. The menu node already exists at this point.
        if (bits < 1 || bits > 32 || ((menu == 18 || menu == 19) && parameter > 30)) continue;
        auto* leaf = new DragDataNode(this, static_cast<EnumUserLevel>(m_nTreeLevel), kFieldbusGroup,
                                      static_cast<EnumFilterDragDataNode>(0));
        // The parameter number is padded to two digits, so menu 1, parameter 5 reads "#1.05 - "
        // followed by its name.
        leaf->SetTitle(Printf("#%d.%2.2d - %s", menu, parameter, table.GetName(row)).c_str(), 0);
        // The handle is the table row and rows count from 0, so 0 is a real parameter here, unlike
        // with variables. RecomputeAddRights makes an exception for this.
        leaf->SetVarHandle(static_cast<int>(row));
        leaf->SetDragType(DRAG_MENU_PARAM);
        menuNode->AddChild(leaf);
    }
    return 1;
}

// ---- values ----

int SlotCommsSupportClass::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    // Attributes without a case return 0, meaning not answered; the two helpers below answer
    // unknown attributes with 0 as the value and return 1.
    auto button = [&](const char* help) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(7L); return 1;
        case ATTR_HelpString: value = TqlVariant(help); return 1;
        case ATTR_cvxValue: value = TqlVariant(0L); return 1;
        case ATTR_HelpId: value = TqlVariant(setup::ControlHelpId(id)); return 1;
        default: return 0;
        }
    };
    using WC = ZentarRkCommsModuleConfigurationManager::WordCount;
    auto words = [&](const WC& count, const char* help) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(3L); break;
        // The limits come from the manager's current count, so the control's range follows the
        // configuration instead of being fixed here.
        case ATTR_Min: value = TqlVariant(static_cast<long>(count.min)); break;
        case ATTR_Max: value = TqlVariant(static_cast<long>(count.max)); break;
        case ATTR_HelpString: value = TqlVariant(help); break;
        case ATTR_cvxValue: value = TqlVariant(static_cast<long>(count.value)); break;
        case ATTR_HelpId: value = TqlVariant(setup::ControlHelpId(id)); break;
        default: value = TqlVariant(0L); break;
        }
        return 1;
    };
    auto total = [&](bool send) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(8L); break;
        case ATTR_Max: value = TqlVariant(12L); break;
        case ATTR_HelpString: value = TqlVariant("Total number of words assigned."); break;
        case ATTR_cvxValue:
            // Without a manager the total is an empty text, whereas the word counts further down
            // are refused with 0.
            value = TqlVariant(m_pManager ? ZentarRkCommsModuleConfigurationManager::TotalText(
                                                send ? m_pManager->Send() : m_pManager->Receive())
                                          : std::string());
            break;
        case ATTR_HelpId: value = TqlVariant(setup::ControlHelpId(id)); break;
        default: value = TqlVariant(0L); break;
        }
        return 1;
    };
    switch (id) {
    case kDeleteSend:
    case kDeleteReceive: return button("Delete the currently selected variable from the module");
    case kAddSend:
    case kAddReceive: return button("Add the selected variable to the current module");
    case kSendTotal: return total(true);
    case kReceiveTotal: return total(false);
    case kSendDriveWords:
    case kReceiveDriveWords:
        if (!m_pManager) return 0;
        return words(id == kSendDriveWords ? m_pManager->Send().drive : m_pManager->Receive().drive,
                     "Number of words reserved for Rk parameters.");
    case kSendModuleWords:
    case kReceiveModuleWords:
        if (!m_pManager) return 0;
        return words(id == kSendModuleWords ? m_pManager->Send().module : m_pManager->Receive().module,
                     "Number of words reserved for Vireo parameters.");
    default: {
        std::vector<RegistryIdType> ids;
        if (!ParameterOf(id, ids, false)) return 0;
        RegistryIdType a[5];
        SlotAddress({}, a);
        // SlotAddress prepares the start of the address and the ids go in from place 1, four at
        // most. For kPpo4Word places 1 to 3 become kDataBlock, kDataBlockInstance0 and kPpoParam.
        for (size_t i = 0; i < ids.size() && i + 1 < 5; ++i) a[i + 1] = ids[i];
        if (IRegistry* reg = _GetRegistryInterface()) reg->GetAttribute(a, attribute, value);
        return 1;
    }
    }
}

int SlotCommsSupportClass::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    auto writeAt = [&](std::initializer_list<RegistryIdType> ids, TqlVariant& v) {
        RegistryIdType a[5];
        SlotAddress(ids, a);
        return reg && SUCCEEDED(reg->SetAttribute(a, attribute, v));
    };
    switch (id) {
    case kDeleteSend:
    case kDeleteReceive: {
        const bool send = id == kDeleteSend;
        // The map control removes its own current assignment. The selection and the right to
        // delete are then cleared, so another deletion needs a new click in the map.
        if (IPbModule* map = send ? m_pSendMap : m_pReceiveMap) map->DeleteAssignment();
        (send ? m_bDeleteSend : m_bDeleteReceive) = FALSE;
        (send ? m_bHasSelectedSend : m_bHasSelectedReceive) = false;
        UpdateControls();
        return 1;
    }
    case kAddSend:
    case kAddReceive: {
        const bool send = id == kAddSend;
        if (IPbModule* map = send ? m_pSendMap : m_pReceiveMap) {
            // Variables and drive parameters are numbered separately, so the kind decides which
            // call receives the handle; another kind adds nothing.
            if (m_nDragKind == kKindVariable) map->AddHandle(m_nDragHandle);
            else if (m_nDragKind == kKindDriveParameter) map->AddMenuParm(m_nDragHandle);
        }
        (send ? m_bHasSelectedSend : m_bHasSelectedReceive) = false;
        (send ? m_bAddSend : m_bAddReceive) = FALSE;
        UpdateControls();
        return 1;
    }
    case kSendDriveWords:
    case kSendModuleWords:
    case kReceiveDriveWords:
    case kReceiveModuleWords: {
        if (!m_pManager) return 1;
        // Only the low 16 bits are kept: 4 stays 4, while 65537 becomes 1.
        const int n = static_cast<int>(static_cast<uint16_t>(setup::ToLong(value)));
        const bool send = id == kSendDriveWords || id == kSendModuleWords;
        if (id == kSendDriveWords) m_pManager->SetSendDriveWords(n);
        else if (id == kSendModuleWords) m_pManager->SetSendModuleWords(n);
        else if (id == kReceiveDriveWords) m_pManager->SetReceiveDriveWords(n);
        else m_pManager->SetReceiveModuleWords(n);
        // The map and the three count controls show the manager's old state until they are given
        // the new one. The other direction is not touched by these ids.
        GiveBlocks(send);
        RefreshTotals(send);
        return 1;
    }
    case kEndian: writeAt({kCommsConfiguration, kEndianParam}, value); return 1;
    case kMaxLoss: writeAt({kCommsConfiguration, kMaxLossParam}, value); return 1;
    case kPpo4Word: {
        // Both data block instances must carry the same setting, so the value is written twice.
        // The manager then takes it for send and receive, which is why both maps and both sets of
        // totals are renewed.
        writeAt({kDataBlock, kDataBlockInstance0, kPpoParam}, value);
        writeAt({kDataBlock, kDataBlockInstance1, kPpoParam}, value);
        if (m_pManager) {
            const int flag = static_cast<int>(setup::ToLong(value));
            m_pManager->SetSendPpo4Word(flag);
            m_pManager->SetReceivePpo4Word(flag);
        }
        GiveBlocks(true);
        GiveBlocks(false);
        RefreshTotals(true);
        RefreshTotals(false);
        return 1;
    }
    default: {
        std::vector<RegistryIdType> ids;
        // Asking with forWrite turns away the title controls and the parameters this module does
        // not let the user change.
        if (!ParameterOf(id, ids, true)) return 0;
        RegistryIdType a[5];
        SlotAddress({}, a);
        for (size_t i = 0; i < ids.size() && i + 1 < 5; ++i) a[i + 1] = ids[i];
        if (reg) reg->SetAttribute(a, attribute, value);
        return 1;
    }
    }
}

void SlotCommsSupportClass::RefreshTotals(bool send) {
    if (!m_pPage) return;
    static constexpr UINT kSendTotals[] = {kSendTotal, kSendModuleWords, kSendDriveWords};
    static constexpr UINT kReceiveTotals[] = {kReceiveTotal, kReceiveModuleWords, kReceiveDriveWords};
    // The counts are refreshed along with the total because one change can affect what the others
    // show.
    for (UINT c : send ? kSendTotals : kReceiveTotals) m_pPage->RefreshControl(c);
}

// ---- picking and assigning ----

void SlotCommsSupportClass::Pick(int kind, int handle) {
    m_nDragKind = kind;
    // Kind 0 means nothing is picked, and the handle is cleared with it so that no old one can be
    // added later.
    m_nDragHandle = kind ? handle : 0;
    RecomputeAddRights();
    UpdateControls();
}

void SlotCommsSupportClass::SelectMapItem(bool send, DWORD item) {
    (send ? m_selectedSend : m_selectedReceive) = item;
    (send ? m_bHasSelectedSend : m_bHasSelectedReceive) = item != 0;
    (send ? m_bDeleteSend : m_bDeleteReceive) = item != 0 ? TRUE : FALSE;
    RecomputeAddRights();
    UpdateControls();
}

void SlotCommsSupportClass::RecomputeAddRights() {
    m_bAddSend = m_bAddReceive = FALSE;
    // Handle 0 means no variable, but for a drive parameter it is the first table row and has to
    // pass.
    if (m_nDragHandle == 0 && m_nDragKind != kKindDriveParameter) return;
    if (m_nDragKind == kKindVariable) {
        // A variable needs a selected word and a map that answers 0 for its handle; a non-zero
        // answer refuses it. Drive parameters need just the selected word.
        m_bAddSend = m_bHasSelectedSend && m_pSendMap && m_pSendMap->TestHandle(m_nDragHandle) == 0;
        m_bAddReceive = m_bHasSelectedReceive && m_pReceiveMap && m_pReceiveMap->TestHandle(m_nDragHandle) == 0;
    } else if (m_nDragKind == kKindDriveParameter) {
        m_bAddSend = m_bHasSelectedSend;
        m_bAddReceive = m_bHasSelectedReceive;
    }
}

int SlotCommsSupportClass::LeftClick(UINT id, DWORD item) {
    if (id == kParameterTree) {
        auto* node = dynamic_cast<DragDataNode*>(CoSvcTreeCtrl::FindNode(item));
        int handle = 0;
        // A click that finds no DragDataNode gives kind 0, which clears the pick in the same way
        // as Pick does.
        const int kind = node ? static_cast<int>(node->GetDragType()) : 0;
        if (kind && node) node->GetDragData(handle);
        m_nDragKind = kind;
        m_nDragHandle = kind ? handle : 0;
    } else if (id == kSendMap || id == kReceiveMap) {
        const bool send = id == kSendMap;
        (send ? m_selectedSend : m_selectedReceive) = item;
        (send ? m_bHasSelectedSend : m_bHasSelectedReceive) = item != 0;
        (send ? m_bDeleteSend : m_bDeleteReceive) = item != 0 ? TRUE : FALSE;
    }
    RecomputeAddRights();
    UpdateControls();
    return 1;
}

int SlotCommsSupportClass::UpdateControls() {
    PageEnable(kAddSend, m_bAddSend != FALSE);
    PageEnable(kAddReceive, m_bAddReceive != FALSE);
    PageEnable(kDeleteSend, m_bDeleteSend != FALSE);
    PageEnable(kDeleteReceive, m_bDeleteReceive != FALSE);
    return 1;
}

int SlotCommsSupportClass::TreeChanged(UINT, DWORD) {
    // Hands the manager's configuration over to the registry whatever item changed; the arguments
    // are not used.
    if (m_pManager) m_pManager->SendToRegistry();
    return 1;
}

// ---- online ----

int SlotCommsSupportClass::SetOnline(BOOL online) {
    // Remembered even if the page is not ready, because MapModuleControl consults it when the data
    // list appears later.
    m_bOnline = online != FALSE;
    if (!m_pPage || !m_pPage->IsDialogLoaded()) {
        m_Online.SwitchOnline(FALSE, nullptr);
        return 0;
    }
    auto* tab = QueryControl<ITab>(PageControl(kPages), IID_ITab);
    if (!tab) {
        m_Online.SwitchOnline(FALSE, nullptr);
        return 0;
    }
    // Online the module's words are read into the data list; offline the
    // list is left before the reading stops.
    m_Online.SwitchOnline(m_bOnline ? TRUE : FALSE, m_bOnline ? m_pOnlineList : nullptr);
    for (WORD page = 0; page < 4; ++page) {
        // Offline, pages 0 and 1 are shown and 2 and 3 hidden; online it is the reverse. For page
        // 0 the comparison is true != false offline, giving TRUE, and true != true online, giving
        // FALSE.
        const BOOL shown = (page < 2) != m_bOnline ? TRUE : FALSE;
        tab->EnableLogicalPage(page, shown);
        tab->ShowLogicalPage(page, shown);
    }
    tab->Release();
    // The connection settings are locked while online. The endian control is also off on a slot
    // that is not Profibus.
    PageEnable(kAddress, !m_bOnline);
    PageEnable(kBaudRate, !m_bOnline);
    PageEnable(kEndian, !m_bOnline && m_bProfibus);
    return 1;
}

// ---- layout ----

int SlotCommsSupportClass::SetSize(UINT dialogId, RECT& area) {
    if (area.right == area.left || area.bottom == area.top) return 0;
    auto fill = [&](UINT id) {
        if (IViewkit* c = PageControl(id)) c->SetWindowPos(0, 0, area.right - area.left, area.bottom - area.top);
    };
    // Keeps the control's top left corner and moves its far corner to the margin: with a right
    // edge of 800, a margin of 5 and a left edge of 10, the width becomes 785. Both rectangles
    // must use the same coordinates.
    auto stretch = [&](UINT id, int margin) {
        IViewkit* c = PageControl(id);
        if (!c) return 0;
        RECT r{};
        c->GetWindowRect(&r);
        c->SetSize(area.right - margin - r.left, area.bottom - margin - r.top);
        return 1;
    };
    switch (dialogId) {
    case 4230: fill(kParameterTree); return 1;
    case 4231: fill(kSplitter); return 1;
    case 4232: fill(kOnlineData); return 1;
    case 4192:
    case 4193: return stretch(kPages, 5);
    case 4229: return stretch(kMasterTabs, 0);
    case 4226:
    case 4227: {
        // The word counts and the buttons in rows across the top, the map
        // below them down to the page's bottom.
        const bool send = dialogId == 4226;
        QWidget* map = motion::ControlWidget(*m_pPage, send ? kSendMap : kReceiveMap);
        if (!map) return 0;
        const int width = area.right - area.left, height = area.bottom - area.top;
        const int band = motion::FlowRows(*m_pPage, map->parentWidget(), QRect(0, 0, width, height), 1, {map});
        // In an area of 600 by 400 with a band of 80, the map is placed at 0, 80 with 595 by 315.
        // In a very low area it still keeps a height of 60.
        map->setGeometry(0, band, std::max(width - 5, 0), std::max(height - band - 5, 60));
        return 1;
    }
    default: return 1;
    }
}

// ---- report ----

void SlotCommsSupportClass::Print(PrintJob* job) {
    CUApp* uapp = GetpUApp();
    // The report appears only if its bit is set in the application's print options.
    if (!job || !uapp || !(uapp->GetPrintOptions() & 0x20) || !m_pPage) return;
    UAppNodeBase* node = m_pPage->GetUappNode();
    if (!node) return;
    LOGFONT heading = job->GetDefaultFont();
    heading.lfHeight = 20;
    const RegistryIdType s = m_pPage->GetSlotRegistryId();
    auto row = [&](const char* text, std::initializer_list<RegistryIdType> ids) {
        // One printed line: the text, the value at the slot's address, and an entry with -1 that
        // closes the array. The ids fill address places 1 to 3 after the slot id in place 0.
        tagPrintColumn rows[3] = {{1, text, {0, 0, 0, 0, 0}, ATTR_cvxValue, 1},
                                  {2, nullptr, {s, 0, 0, 0, 0}, ATTR_cvxValue, 0},
                                  {-1, nullptr, {0, 0, 0, 0, 0}, ATTR_cvxValue, 0}};
        int i = 1;
        for (RegistryIdType id : ids)
            if (i < 4) rows[1].address[i++] = id;
        node->PrintGroup(job, rows, 0);
    };
    job->AddLineAtCP("General", 50, &heading);
    // The report follows the module: Profibus has just a node address, while the other kind adds
    // the baud rate here and two trip settings below.
    if (m_bProfibus) {
        row("Node Address", {kAddressParam});
    } else {
        row("MAC ID", {kAddressParam});
        row("Baud Rate", {kBaudRateParam});
    }
    row("Endian Format", {kCommsConfiguration, kEndianParam});
    job->AddLineAtCP(" ", 50, nullptr);
    job->AddLineAtCP("Advanced", 50, &heading);
    row("Max Loss Timeout", {kCommsConfiguration, kMaxLossParam});
    row("Enable PPO 4 Word", {kDataBlock, kDataBlockInstance0, kPpoParam});
    if (!m_bProfibus) {
        row("Bus Off Trip Disable", {kDataBlock, kDataBlockInstance0, kBusOffParam});
        row("Expected Packet Rate timeout Trip Enable", {kDataBlock, kDataBlockInstance0, kPacketRateParam});
    }
    job->AddLineAtCP(" ", 50, nullptr);
    job->AddLineAtCP("Master Send", 50, &heading);
    _PrintModuleBlocks(job, true);
    job->AddLineAtCP(" ", 50, nullptr);
    job->AddLineAtCP("Master Receive", 50, &heading);
    _PrintModuleBlocks(job, false);
}

void SlotCommsSupportClass::_PrintModuleBlocks(PrintJob* job, bool send) {
    if (!m_pManager) return;
    IRegistry* reg = _GetRegistryInterface();
    IKor3Variables* vars = nullptr;
    if (reg) reg->GetZentarVariables(&vars);
    // Handle 0 is an unassigned word or bit and gives an empty name, which the bit lines print as
    // Empty.
    auto nameOf = [&](int handle) { return handle ? fieldbus::VariableUserName(vars, handle) : std::string(); };
    int n = 0;
    for (const tagModuleBlock& block : send ? m_pManager->Send().blocks : m_pManager->Receive().blocks) {
        // Numbers run on from the previous block only if the block asks for it: after a block with
        // words 0 and 1, a continuing block starts at 2 and another at 0.
        if (!block.continueNumbering) n = 0;
        job->AddLineAtCP(block.caption.c_str(), 75, nullptr);
        job->AddLineAtCP(Printf("Size = %d Words", block.Words()).c_str(), 100, nullptr);
        job->AddLineAtCP("Assignments", 100, nullptr);
        // The words are stored from index 1 but printed from 0, so w and n are kept apart: the
        // first word of a fresh block is words[1] and prints as Word 0.
        for (int w = 1; w <= block.Words(); ++w, ++n) {
            const ModuleWord& word = block.words[static_cast<size_t>(w)];
            // A caption stored with the word takes precedence over the variable's name.
            const std::string text = !word.caption.empty() ? word.caption : nameOf(word.handle);
            switch (word.type) {
            case kModWordEmpty: job->AddLineAtCP(Printf("Word %d - Empty", n).c_str(), 125, nullptr); break;
            case kModWordBits:
                job->AddLineAtCP(Printf("Word %d - Bit Encoded", n).c_str(), 125, nullptr);
                for (int b = 0; b < 16; ++b) {
                    const std::string bit = nameOf(word.bits[static_cast<size_t>(b)].handle);
                    job->AddLineAtCP(bit.empty() ? Printf("Bit %d - Empty", b).c_str()
                                                 : Printf("Bit %d - %s", b, bit.c_str()).c_str(),
                                     150, nullptr);
                }
                break;
            case kModWord16: job->AddLineAtCP(Printf("Word %d - %s", n, text.c_str()).c_str(), 125, nullptr); break;
            case kModWord32First:
                job->AddLineAtCP(Printf("Word %d-%d - %s", n, n + 1, text.c_str()).c_str(), 125, nullptr);
                ++n;
                break;
            default: break;
            }
        }
    }
    // Gives back the reference obtained from the registry at the top; it may still be null if
    // there was no registry.
    if (vars) vars->Release();
}
