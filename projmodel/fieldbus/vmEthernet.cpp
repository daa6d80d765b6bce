/*
 * Runs the dialog page of an Ethernet node: the produced and consumed word blocks with their
 * variables, the explicit objects, and live data while online. Clicks and list choices set the
 * picked and chosen members, _UpdateControls enables the buttons from them, and a press comes
 * through SetAttribute into Press, which changes the map or a block control. Explicit objects live
 * in the registry; m_nCurrentExplicit names the one on show, and BindDetails must run after it
 * changes. Live data waits until DialogLoaded has collected the parts of the page in m_nLoaded.
 */
#include "projmodel/fieldbus/vmEthernet.h"
#include "platform/trim.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/fieldbus/FieldbusDragTree.h"
#include "projmodel/fieldbus/FieldbusLayout.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/fieldbus/UApp3Ethernet.h"
#include "projmodel/programs/DragTreeModel.h"
#include "projmodel/programs/DragTreeTables.h"
#include "registry/VariantInt.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "projmodel/programs/DragDataNode.h"

#include "viewkit/IControlData.h"
#include "viewkit/ISheet.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/editors/IPbModule.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ethernet_page {

// The detail controls, the control-table entry each is bound through.
struct ExplicitDetail {
    UINT control, source;
};
// BindDetails ties these to the current object by its instance number. Name, instance and
// operation are absent because the page answers for them itself in GetAttribute and SetAttribute.
constexpr ExplicitDetail kExplicitDetails[] = {{vmEthernet::kClassCtl, 40915},   {vmEthernet::kTargetIpCtl, 40945},
                               {vmEthernet::kAttributeCtl, 40913}, {vmEthernet::kValueCtl, 40947},
                               {vmEthernet::kDecimalCtl, 40921},  {vmEthernet::kSizeCtl, 40939},
                               {vmEthernet::kSignedCtl, 40943},   {vmEthernet::kParameterCtl, 40937}};
// Shown while at least one explicit object exists. UnbindDetails walks the same list, so a detail
// control left out would stay visible on an empty sheet and stay bound to an object being deleted.
constexpr UINT kExplicitShown[] = {44391, 44392, 44393, 44394, 44396, 44397, 44405, 44406, 44408, 40932, 44395};

}  // namespace ethernet_page

using namespace ethernet_page;

vmEthernet::vmEthernet(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(UApp3Ethernet::kDialog, node, view, resources) {
    // Registry and map are handed over before the first Invoke, so that it already has both to
    // work with. The base class constructor has set the node by now, which Map needs.
    m_Online.SetRegistry(_GetRegistryInterface());
    m_Online.SetMap(Map());
    m_Online.Invoke();
    m_Online.SetOnline(FALSE);
}

vmEthernet::~vmEthernet() {
    _CleanUpNode();
    m_Online.SetOnline(FALSE);
}

// Belongs to the node, and is null when the node is of another type; callers check for that.
ZentarEthernet* vmEthernet::Map() const {
    auto* node = dynamic_cast<UApp3Ethernet*>(m_pNode);
    return node ? &node->GetMap() : nullptr;
}

int vmEthernet::DisplayDialog(UINT instance) {
    // Chosen before the base class opens the dialog, since DialogLoaded later compares against
    // m_uiDialog to recognise the main dialog. Revision 24 still gets the old layout, 25 the new
    // one.
    m_uiDialog = GetRegistryRev() < 25 ? kDialogOld : kDialogNew;
    return BaseViewManager::DisplayDialog(instance);
}

// ---- lists and sheet ----

void vmEthernet::FillBlockList(bool consumed) {
    ZentarEthernet* map = Map();
    auto* list = fieldbus::QueryControl<IControlData>(GetControl(consumed ? kConsumedBlocks : kProducedBlocks),
                                                      IID_IControlData);
    if (!list) return;
    // Drops the old entries first; without this each refill would append the blocks again.
    list->SetStrings(nullptr, nullptr);
    if (map) {
        // The shown number is just the position in the list, while the entry's value is the
        // block's id. Blocks with ids 3 and 7 read as #1 and #2, and choosing #2 stores 7, which
        // is what deletion needs.
        int k = 0;
        char text[64];
        for (const tagModuleBlock& b : consumed ? map->GetConsumedList() : map->GetProducedList()) {
            std::snprintf(text, sizeof text, "BLOCK #%d  %d Words", ++k, static_cast<int>(b.wordCount));
            list->AddString(text, static_cast<WORD>(b.id));
        }
    }
    list->Release();
}

// Rebuilds the sheet from the registry, one page for each explicit object. The instance number
// serves as page reference, so LeftClick gets it back when a page is chosen.
void vmEthernet::FillSheet() {
    if (!m_pSheet) return;
    m_pSheet->RemoveAllPages();
    IRegistry* reg = _GetRegistryInterface();
    const std::vector<int> instances =
        ethernet::Instances(reg, ethernet::kExplicit, ethernet::kExplicitInstance, ethernet::kName);
    for (int n : instances) {
        RegistryIdType at[5];
        ethernet::InstanceAddress(ethernet::kExplicit, ethernet::kExplicitInstance, n, ethernet::kName, at);
        TqlVariant name;
        reg->GetAttribute(at, ATTR_cvxValue, name);
        char text[300];
        // Page titles join number and name, as in "3:Valve", with the padding of the stored name
        // cut off. SetAttribute builds the same form when a name is edited, so the two must stay
        // alike.
        std::snprintf(text, sizeof text, "%d:%s", n, plat::TrimRight(name.GetText(), plat::kBlanksAndPadding).c_str());
        m_pSheet->LoadPage(text, static_cast<UINT>(n));
    }
    // Keeps the current object if it still exists, otherwise takes the first, or 0 when none is
    // left. With objects 2 and 5 and a current number of 0, object 2 becomes current.
    if (std::find(instances.begin(), instances.end(), m_nCurrentExplicit) == instances.end())
        m_nCurrentExplicit = instances.empty() ? 0 : instances.front();
    m_pSheet->SelectPageByReference(static_cast<UINT>(m_nCurrentExplicit));
}

void vmEthernet::ShowDetails(BOOL show) {
    for (UINT id : kExplicitShown) ShowControl(id, show);
}

// Points the detail controls back at the application object so that they stop watching an explicit
// object. LeftClick does this before deleting one.
void vmEthernet::UnbindDetails() {
    for (UINT id : kExplicitShown)
        if (IViewkit* c = GetControl(id)) SetPublisherToCUApp(c, ATTR_cvxValue);
}

// Ties the detail controls to the current explicit object. With no pages m_nCurrentExplicit names
// no object, so nothing is bound.
void vmEthernet::BindDetails() {
    int pages = 0;
    if (!m_pSheet || FAILED(m_pSheet->GetPageCount(&pages)) || pages == 0) return;
    for (const ExplicitDetail& d : kExplicitDetails)
        if (GetControl(d.control)) _SupportPhantomControl(d.control, d.source, static_cast<UINT>(m_nCurrentExplicit));
    // These are served by the page, so their binding looks the same for every object. Refreshing
    // makes them ask GetAttribute again, which reads from the object that is current now.
    for (UINT id : {kExplicitName, kExplicitInstance, kOperation}) {
        if (IViewkit* c = GetControl(id)) {
            SetPublisherToCUApp(c, ATTR_cvxValue);
            RefreshControl(id);
        }
    }
    // m_bValueEnabled follows the operation last read or written, so the value control gets its
    // state back after being bound.
    EnableControl(kValueCtl, m_bValueEnabled ? TRUE : FALSE);
}

// ---- variables ----


void vmEthernet::RefreshView() { m_DragTree.Load(GetpUApp()); }

TqlNode<>* vmEthernet::DragTreeTop() const { return m_DragTree.Top(); }

// A variable can be added when a variable and a target node are picked, the block control exists
// and its TestHandle gives 0 for the handle. Both directions are worked out, because one picked
// variable may fit either. Must run after any change to the picked handle or nodes.
void vmEthernet::UpdateAddFlags() {
    m_bAddConsumed = m_nPickedHandle && m_pConsumed && m_nPickedConsumed && m_pConsumed->TestHandle(m_nPickedHandle) == 0;
    m_bAddProduced = m_nPickedHandle && m_pProduced && m_nPickedProduced && m_pProduced->TestHandle(m_nPickedHandle) == 0;
}

// Handle 0 means that no variable is picked, which turns both add buttons off.
void vmEthernet::PickVariable(int handle) {
    m_nPickedHandle = handle;
    UpdateAddFlags();
    _UpdateControls();
}

// Node 0 means nothing is picked. Deleting needs just a node, so its flag follows directly,
// whereas adding also depends on the variable and is left to UpdateAddFlags.
void vmEthernet::PickNode(bool consumed, DWORD node) {
    (consumed ? m_nPickedConsumed : m_nPickedProduced) = node;
    (consumed ? m_bDeleteConsumed : m_bDeleteProduced) = node != 0;
    UpdateAddFlags();
    _UpdateControls();
}

// Brings the list and the block control back in line with the map after a block was added or
// deleted. The buttons are not refreshed here; Press does that once it has finished.
void vmEthernet::BlocksChanged(bool consumed) {
    FillBlockList(consumed);
    ZentarEthernet* map = Map();
    IPbModule* control = consumed ? m_pConsumed : m_pProduced;
    if (map && control) control->SetModuleList(consumed ? map->GetConsumedList() : map->GetProducedList(), consumed ? 1 : 0);
    if (m_pNode) m_pNode->SetModified();
}

// ---- buttons ----

void vmEthernet::Choose(UINT list, int value) {
    switch (list) {
    case kProducedSize: m_nProducedSize = value; break;
    case kConsumedSize: m_nConsumedSize = value; break;
    case kProducedBlocks: m_nProducedBlock = value; break;
    case kConsumedBlocks: m_nConsumedBlock = value; break;
    default: return;
    }
    // The size and block choices feed the enabling of the add and delete buttons, so these are
    // updated at once.
    _UpdateControls();
}

// Repeats the conditions that enable the buttons, so a press that arrives while its button is off
// changes nothing. Every known button ends in _UpdateControls, even if it was refused.
void vmEthernet::Press(UINT button) {
    ZentarEthernet* map = Map();
    if (!map) return;
    switch (button) {
    case kAddProducedBlock:
    case kAddConsumedBlock: {
        const bool consumed = button == kAddConsumedBlock;
        const int size = consumed ? m_nConsumedSize : m_nProducedSize;
        // The names cross over here: consumed blocks count against the send total and produced
        // blocks against the receive total. _UpdateControls pairs them the same way, and both must
        // agree.
        const int total = consumed ? map->GetSendTotal() : map->GetReceiveTotal();
        // A block that fills the total up to exactly kMaxWords is accepted: with kMaxWords - 8
        // words in use, size 8 fits and size 16 does not.
        if (size <= 0 || size + total > kMaxWords) break;  // the button is off then
        if (consumed) map->AddConsumedBlock(size);
        else map->AddProducedBlock(size);
        BlocksChanged(consumed);
        break;
    }
    case kDeleteProducedBlock:
    case kDeleteConsumedBlock: {
        const bool consumed = button == kDeleteConsumedBlock;
        // A reference to the member, so setting it to 0 below forgets the choice and the same id
        // cannot be deleted twice.
        int& chosen = consumed ? m_nConsumedBlock : m_nProducedBlock;
        if (!chosen) break;
        if (consumed) map->DeleteConsumedBlock(chosen);
        else map->DeleteProducedBlock(chosen);
        // The picked node may have belonged to the deleted block, so it is dropped together with
        // the choice.
        chosen = 0;
        (consumed ? m_nPickedConsumed : m_nPickedProduced) = 0;
        BlocksChanged(consumed);
        break;
    }
    case kAddProducedVar:
    case kAddConsumedVar: {
        const bool consumed = button == kAddConsumedVar;
        IPbModule* control = consumed ? m_pConsumed : m_pProduced;
        if (!control || !(consumed ? m_bAddConsumed : m_bAddProduced)) break;
        // The target is forgotten afterwards but the variable stays picked, so clicking another
        // node is enough to add it again. The node is not marked modified here; TreeChanged does
        // that when the control reports a change.
        control->AddHandle(m_nPickedHandle);
        (consumed ? m_nPickedConsumed : m_nPickedProduced) = 0;
        (consumed ? m_bAddConsumed : m_bAddProduced) = false;
        break;
    }
    case kDeleteProducedVar:
    case kDeleteConsumedVar: {
        const bool consumed = button == kDeleteConsumedVar;
        IPbModule* control = consumed ? m_pConsumed : m_pProduced;
        if (!control || !(consumed ? m_bDeleteConsumed : m_bDeleteProduced)) break;
        // The control removes whatever assignment it has selected itself; the node number held
        // here just tells that there is one.
        control->DeleteAssignment();
        (consumed ? m_bDeleteConsumed : m_bDeleteProduced) = false;
        (consumed ? m_nPickedConsumed : m_nPickedProduced) = 0;
        break;
    }
    default: return;
    }
    _UpdateControls();
}

BOOL vmEthernet::IsButtonEnabled(UINT id) const { return fieldbus::IsEnabled(GetControl(id)); }

int vmEthernet::_UpdateControls() {
    ZentarEthernet* map = Map();
    // Without a map both totals count as 0, so the size choice alone would decide about the add
    // buttons; Press still does nothing in that case.
    const int consumedTotal = map ? map->GetSendTotal() : 0, producedTotal = map ? map->GetReceiveTotal() : 0;
    // Less than kMaxWords + 1 is the same limit as the test in Press, which breaks off above
    // kMaxWords.
    EnableControl(kAddConsumedBlock, m_nConsumedSize > 0 && m_nConsumedSize + consumedTotal < kMaxWords + 1);
    EnableControl(kAddProducedBlock, m_nProducedSize > 0 && m_nProducedSize + producedTotal < kMaxWords + 1);
    EnableControl(kDeleteConsumedBlock, m_nConsumedBlock != 0);
    EnableControl(kDeleteProducedBlock, m_nProducedBlock != 0);
    EnableControl(kAddConsumedVar, m_bAddConsumed);
    EnableControl(kAddProducedVar, m_bAddProduced);
    EnableControl(kDeleteConsumedVar, m_bDeleteConsumed);
    EnableControl(kDeleteProducedVar, m_bDeleteProduced);
    // The map's bytes are no text: typing into them would overwrite the
    // blocks, which change only through the block editors.
    EnableControl(kAssignmentsCtl, FALSE);
    // Rebinds on every update, and the refreshed controls read through GetAttribute. That function
    // must therefore not call _UpdateControls, or the two could call each other without end.
    BindDetails();
    return 1;
}

// ---- controls ----

int vmEthernet::_FirstChangeMapping(UINT id) {
    // Binds a control when it first appears, returning 1 for ids the page deals with and 0 for
    // others. Interfaces held in members are released before being fetched again.
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    HINSTANCE module = uapp ? uapp->GetResourceModule() : m_hResources;
    switch (id) {
    case kMainTab:
    case kRightTab: {
        // Mapping the main tab starts a new load of the page, so picks and the loaded mask are
        // cleared before LoadDialog brings in the sub-dialogs that set the mask's bits.
        if (id == kMainTab) {
            m_nPickedHandle = 0;
            m_nPickedConsumed = m_nPickedProduced = 0;
            m_nLoaded = 0;
        }
        if (auto* tab = fieldbus::QueryControl<ITab>(control, IID_ITab)) {
            // The tab is hidden while its pages are loaded and shown again when they are all in
            // place.
            control->ShowWindow(FALSE);
            if (uapp) tab->SetContainer(uapp);
            if (id == kMainTab) {
                // The order matters to ChangeOnlineStatus, which hides and shows page 1 and falls
                // back to page 0.
                tab->LoadDialog(kBlocksTab, "Blocks", 0);
                tab->LoadDialog(kOnlineTab, "Online Data", 0);
            } else {
                tab->LoadDialog(kProducedTab, "Produced", 0);
                tab->LoadDialog(kConsumedTab, "Consumed", 0);
                tab->LoadDialog(kExplicitTab, "Explicit", 0);
            }
            control->ShowWindow(TRUE);
            tab->Release();
        }
        return 1;
    }
    case kSplitter:
        fieldbus::SetUpSplitter(control, uapp, kTreePane, kRightPane, "PB_MODULES_SPLITTER");
        return 1;
    case kVariablesTree:
        SetPublisherToCUApp(control);
        m_DragTree.Take(control, module, uapp);
        return 1;
    case kOnlineTree:
        SetPublisherToCUApp(control);
        if (m_pOnline) m_pOnline->Release();
        m_pOnline = fieldbus::QueryControl<ITreeList>(control, IID_ITreeList);
        control->SetResourceInstance(module);
        return 1;
    case kProduced:
    case kConsumed: {
        const bool consumed = id == kConsumed;
        SetPublisherToCUApp(control);
        // Referring to the member lets one piece of code bind either control, with release and
        // replacement acting on the right one.
        IPbModule*& slot = consumed ? m_pConsumed : m_pProduced;
        if (slot) slot->Release();
        slot = fieldbus::QueryControl<IPbModule>(control, IID_IPbModule);
        if (!slot) return 1;
        control->SetResourceInstance(module);
        slot->SetPersistence("Block");
        slot->SetTreeContext(0);
        slot->SetRegistry(_GetRegistryInterface());
        if (ZentarEthernet* map = Map())
            slot->SetModuleList(consumed ? map->GetConsumedList() : map->GetProducedList(), consumed ? 1 : 0);
        return 1;
    }
    case kProducedBlocks:
    case kConsumedBlocks:
        (id == kConsumedBlocks ? m_nConsumedSize : m_nProducedSize) = 0;
        SetPublisherToCUApp(control, ATTR_cvxValue);
        FillBlockList(id == kConsumedBlocks);
        return 1;
    case kProducedSize:
    case kConsumedSize: {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        if (auto* list = fieldbus::QueryControl<IControlData>(control, IID_IControlData)) {
            // Both arrays run in parallel, and a null ends the texts. The value, not the position,
            // reaches Choose: picking "8  Words" stores 8. A new size needs an entry in both.
            static const WORD values[] = {1, 2, 4, 8, 16, 32};
            static const char* const texts[] = {"1  Word", "2  Words", "4  Words", "8  Words", "16  Words",
                                                "32  Words", nullptr};
            list->SetStrings(values, texts);
            list->Release();
        }
        return 1;
    }
    case kAddProducedBlock:
    case kDeleteProducedBlock:
    case kAddConsumedBlock:
    case kDeleteConsumedBlock:
        // Mapping any of the four block buttons forgets the chosen blocks of both directions, then
        // goes on to the binding shared with the variable buttons.
        m_nProducedBlock = m_nConsumedBlock = 0;
        [[fallthrough]];
    case kAddProducedVar:
    case kDeleteProducedVar:
    case kAddConsumedVar:
    case kDeleteConsumedVar:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        // Starts disabled, as nothing is chosen or picked yet; _UpdateControls enables the button
        // once its condition holds.
        EnableControl(id, FALSE);
        return 1;
    case kSheet:
        if (m_pSheet) m_pSheet->Release();
        m_pSheet = fieldbus::QueryControl<ISheet>(control, IID_ISheet);
        // Also settles which explicit object is current, since the number held may not exist in
        // the registry.
        FillSheet();
        SetPublisherToCUApp(control);
        return 1;
    case kExplicitName:
    case kOperation:
    case kWordSwapDisplay:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    case kExplicitInstance:
    case kClassCtl:
    case kTargetIpCtl:
    case kAttributeCtl:
    case kValueCtl:
    case kDecimalCtl:
    case kSizeCtl:
    case kSignedCtl:
    case kParameterCtl:
    case 44407: return 1;  // bound with the current explicit object
    default: return 0;
    }
}

// Collects which parts of the page have arrived. Once the main dialog is in, the online status is
// applied after each further dialog, and ChangeOnlineStatus turns it down until the mask is
// complete.
int vmEthernet::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    switch (dialogId) {
    case kBlocksTab: m_nLoaded |= 1; break;
    case kTreePane: m_nLoaded |= 2; break;
    case kRightPane: m_nLoaded |= 4; break;
    case kConsumedTab: m_nLoaded |= 8; break;
    case kProducedTab: m_nLoaded |= 16; break;
    case kOnlineTab: m_nLoaded |= 64; break;
    default: break;
    }
    // Set on every call, so this bit belongs to no particular dialog. The others need their own
    // dialog; together they give 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127.
    m_nLoaded |= 32;
    if (dialogId == m_uiDialog) {
        m_Online.Invoke();
        m_bDialogLoaded = 1;
        int pages = 0;
        // With no explicit object on the sheet, the detail controls would have nothing to show and
        // are hidden.
        ShowDetails(m_pSheet && SUCCEEDED(m_pSheet->GetPageCount(&pages)) && pages > 0 ? TRUE : FALSE);
        _UpdateControls();
    }
    if (m_bDialogLoaded) ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
    return 1;
}

int vmEthernet::ChangeOnlineStatus(UINT online) {
    // Until all parts are loaded, the live object stays offline and 0 tells the caller that the
    // status was not applied.
    if (m_nLoaded != kComplete || !m_bDialogLoaded) {
        m_Online.SetOnline(FALSE);
        return 0;
    }
    // Status 1 alone is online; every other value is handled as offline.
    const BOOL on = online == 1 ? TRUE : FALSE;
    m_Online.SwitchOnline(on, m_pOnline);
    _UpdateControls();
    if (auto* tab = fieldbus::QueryControl<ITab>(GetControl(kMainTab), IID_ITab)) {
        tab->ShowLogicalPage(1, on);
        tab->EnableLogicalPage(1, on);
        // The live page has just been hidden and may have been in front, so the blocks page is
        // chosen.
        if (!on) tab->SelectLogicalPage(0);
        tab->Release();
    }
    // The word swap and the network settings can be edited offline only.
    for (UINT id : {kWordSwap, kIpAddress, kSubnetMask, kGateway, kIpPerformance}) EnableControl(id, !on);
    // The variables may have changed by the time the page is offline again, so the tree is marked
    // stale and loaded anew. This also covers the first load of an offline page.
    if (!on) {
        m_DragTree.Invalidate();
        RefreshView();
    }
    return 1;
}

// Undoes the binding; the destructor runs it too. Going offline comes first, with a null list, so
// that live updates have let go of m_pOnline before it is released.
int vmEthernet::_CleanUpNode() {
    m_Online.SwitchOnline(FALSE, nullptr);
    m_nLoaded = 0;
    m_bDialogLoaded = 0;
    fieldbus::ReleaseLists({m_DragTree.List(), &m_pOnline});
    for (IPbModule** block : {&m_pProduced, &m_pConsumed})
        if (*block) {
            (*block)->Release();
            *block = nullptr;
        }
    if (m_pSheet) m_pSheet->Release();
    m_pSheet = nullptr;
    // Picked nodes belong to the block controls just released, so they and the flags derived from
    // them must not outlive those controls.
    m_nPickedHandle = 0;
    m_nPickedConsumed = m_nPickedProduced = 0;
    m_bAddConsumed = m_bAddProduced = m_bDeleteConsumed = m_bDeleteProduced = false;
    return 1;
}

int vmEthernet::SetSize(UINT dialogId, RECT& rect) {
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0 || !m_bDialogLoaded) return 0;
    auto fill = [&](UINT id) {
        if (IViewkit* c = GetControl(id)) c->SetWindowPos(0, 0, w, h);
    };
    constexpr int m = fieldbus::kPageMargin;
    // Either id may be the main dialog, depending on the choice made in DisplayDialog.
    if (dialogId == kDialogOld || dialogId == kDialogNew) {
        // The tab keeps its place below the settings and status and reaches the right and bottom less the margin.
        fieldbus::StretchFromPlace(GetControl(kMainTab), m_pSoftView, w, h, m, m);
    } else if (dialogId == kOnlineTab) {
        // The live status above, the mapped words below it.
        fieldbus::StretchFromPlace(GetControl(kOnlineTree), m_pSoftView, w, h, m, m);
    } else if (dialogId == kTreePane) {
        fill(kVariablesTree);
    } else if (dialogId == kBlocksTab) {
        fill(kSplitter);
    } else if (dialogId == kRightPane) {
        fill(kRightTab);
    } else if (dialogId == kConsumedTab || dialogId == kProducedTab) {
        // The size, the block list and the block control one below the
        // other, stretched to the right; the block and variable buttons in a
        // row at the bottom.
        const bool consumed = dialogId == kConsumedTab;
        // The order carries meaning: entries 0 and 1 are the block buttons for the bottom row, 2
        // and 3 the variable buttons for the row above. The loop picks them by 2 * row.
        const UINT buttons[4] = {consumed ? kAddConsumedBlock : kAddProducedBlock,
                                 consumed ? kDeleteConsumedBlock : kDeleteProducedBlock,
                                 consumed ? kAddConsumedVar : kAddProducedVar,
                                 consumed ? kDeleteConsumedVar : kDeleteProducedVar};
        // Used when the button's size cannot be read; a measured height is taken instead, but not
        // below 18.
        int bh = 24;
        if (IViewkit* c = GetControl(buttons[0])) {
            RECT r{};
            if (SUCCEEDED(c->GetClientRect(&r))) bh = std::max(18, static_cast<int>(r.bottom - r.top));
        }
        // The block buttons on the bottom row, the variable buttons above them.
        for (int row = 0; row < 2; ++row) {
            int x = m;
            for (int i = 2 * row; i < 2 * row + 2; ++i)
                if (IViewkit* c = GetControl(buttons[i])) {
                    RECT r{};
                    c->GetClientRect(&r);
                    // A button keeps its width unless two of them with three margins would not fit
                    // the pane, and it does not shrink below 40.
                    const int bw = std::max(40, std::min(static_cast<int>(r.right - r.left), (w - 3 * m) / 2));
                    // Row 0 ends one margin above the bottom edge, and row 1 sits one button
                    // height and one margin higher.
                    c->SetWindowPos(x, std::max(0, h - (row + 1) * (m + bh)), bw, bh);
                    x += bw + m;
                }
        }
        // The pane's origin on the screen, from the first button just placed:
        // the size choice keeps its row within the pane's width, and the
        // block list and the block control share what is left above the buttons.
        int ox = 0, oy = 0;
        if (IViewkit* first = GetControl(buttons[0])) {
            RECT r{};
            if (SUCCEEDED(first->GetWindowRect(&r))) {
                // The first button was placed at x = m and at the y subtracted below, so taking
                // these from its screen position leaves the pane's origin. This works only after
                // the buttons have been placed above.
                ox = static_cast<int>(r.left) - m;
                oy = static_cast<int>(r.top) - std::max(0, h - m - bh);
            }
        }
        int y = m;
        if (IViewkit* c = GetControl(consumed ? kConsumedSize : kProducedSize)) {
            RECT r{};
            c->GetWindowRect(&r);
            // Converts from screen to pane coordinates and leaves at least 100 pixels of width
            // where the pane allows. If m were 10 and w 300, the control would start no further
            // right than 190.
            const int left = std::min(static_cast<int>(r.left) - ox, std::max(m, w - m - 100));
            const int top = static_cast<int>(r.top) - oy;
            c->SetWindowPos(left, top, std::max(0, std::min(static_cast<int>(r.right - r.left), w - m - left)),
                            r.bottom - r.top);
            y = top + static_cast<int>(r.bottom - r.top) + m;
        }
        // The height between y and the upper button row, or 0 when the pane is too low for both.
        const int below = std::max(0, h - 2 * (bh + m) - m - y);
        // The list takes a third of the space, up to 80: 150 gives 50, while 300 gives 80 and not
        // 100. The block control gets the remainder less a margin.
        const int listHeight = std::min(80, below / 3);
        if (IViewkit* c = GetControl(consumed ? kConsumedBlocks : kProducedBlocks))
            c->SetWindowPos(m, y, std::max(0, w - 2 * m), listHeight);
        if (IViewkit* c = GetControl(consumed ? kConsumed : kProduced))
            c->SetWindowPos(m, y + listHeight + m, std::max(0, w - 2 * m), std::max(0, below - listHeight - m));
    }
    return 1;
}

// The parameter of the current explicit object that a page-served control shows.
void vmEthernet::ExplicitAddress(UINT id, RegistryIdType (&at)[5]) const {
    // Any id besides name and instance ends up as the operation, so callers must pass one of the
    // three page-served ids.
    const RegistryIdType item = id == kExplicitName       ? ethernet::kName
                                : id == kExplicitInstance ? ethernet::kInstance
                                                          : ethernet::kOperation;
    ethernet::InstanceAddress(ethernet::kExplicit, ethernet::kExplicitInstance, m_nCurrentExplicit, item, at);
}

int vmEthernet::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    switch (id) {
    case kExplicitName:
    case kExplicitInstance:
    case kOperation: {
        RegistryIdType at[5];
        ExplicitAddress(id, at);
        // Read from the registry at the current object each time, so a refresh after
        // m_nCurrentExplicit changes shows the new object without further binding.
        if (!reg || FAILED(reg->GetAttribute(at, attribute, value))) return 0;
        // Reading the operation also decides whether the value control can be used, so merely
        // showing another object brings that state up to date. Operation 2 enables it.
        if (id == kOperation && attribute == ATTR_cvxValue) {
            m_bValueEnabled = fieldbus::IntOf(value) == 2 ? 1 : 0;
            EnableControl(kValueCtl, m_bValueEnabled ? TRUE : FALSE);
        }
        return 1;
    }
    case kAddProducedVar:
    case kAddConsumedVar:
    case kDeleteProducedVar:
    case kDeleteConsumedVar: {
        const bool add = id == kAddProducedVar || id == kAddConsumedVar;
        switch (attribute) {
        case ATTR_AtomicDataType: value = 7; return 1;
        case ATTR_HelpString:
            value = add ? "Add the selected variable to the current block"
                        : "Delete the currently selected variable from the block";
            return 1;
        case ATTR_cvxValue: value = 0; return 1;
        case ATTR_HelpId: value = static_cast<int>(0x50000 + id); return 1;
        default: return 0;
        }
    }
    case kAddProducedBlock:
    case kDeleteProducedBlock:
    case kAddConsumedBlock:
    case kDeleteConsumedBlock:
    case kWordSwapDisplay:
        if (attribute == ATTR_AtomicDataType) value = 7;
        else if (attribute == ATTR_HelpId) value = static_cast<int>(0x50000 + id);
        else if (attribute == ATTR_cvxValue) value = 0;
        else return 0;
        return 1;
    case kProducedBlocks:
    case kConsumedBlocks:
    case kProducedSize:
    case kConsumedSize:
        if (attribute == ATTR_HelpId) value = static_cast<int>(0x50000 + id);
        else if (attribute == ATTR_cvxValue) {
            // Reports the choices held in the members. After a deletion the chosen block is 0, so
            // the list reads as having none chosen.
            value = id == kProducedBlocks  ? m_nProducedBlock
                    : id == kConsumedBlocks ? m_nConsumedBlock
                    : id == kProducedSize   ? m_nProducedSize
                                            : m_nConsumedSize;
        } else return 0;
        return 1;
    default: return 0;
    }
}

int vmEthernet::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    switch (id) {
    case kExplicitName:
    case kExplicitInstance:
    case kOperation: {
        RegistryIdType at[5];
        ExplicitAddress(id, at);
        if (!reg || FAILED(reg->SetAttribute(at, attribute, value))) return 0;
        // Any attribute written counts as a change to the project; the updates of sheet and value
        // control below are needed for the value alone.
        if (m_pNode) m_pNode->SetModified();
        if (attribute != ATTR_cvxValue) return 1;
        // The name is part of the page title, so the page is renamed in place instead of refilling
        // the sheet.
        if (id == kExplicitName && m_pSheet) {
            char text[300];
            std::snprintf(text, sizeof text, "%d:%s", m_nCurrentExplicit, plat::TrimRight(value.GetText(), plat::kBlanksAndPadding).c_str());
            m_pSheet->RenamePage(static_cast<UINT>(m_nCurrentExplicit), text);
        }
        if (id == kOperation) {
            // The same rule as when reading, applied here so that the value control reacts at once
            // to an edited operation.
            m_bValueEnabled = fieldbus::IntOf(value) == 2 ? 1 : 0;
            EnableControl(kValueCtl, m_bValueEnabled ? TRUE : FALSE);
        }
        return 1;
    }
    case kProducedSize:
    case kConsumedSize:
    case kProducedBlocks:
    case kConsumedBlocks: Choose(id, fieldbus::IntOf(value)); return 1;
    case kWordSwapDisplay:
        m_Online.SetDisplayWordSwap(fieldbus::IntOf(value));
        // Run again after the setting changes so that the display follows the new word order.
        m_Online.Invoke();
        return 1;
    case kAddProducedBlock:
    case kDeleteProducedBlock:
    case kAddConsumedBlock:
    case kDeleteConsumedBlock:
    case kAddProducedVar:
    case kDeleteProducedVar:
    case kAddConsumedVar:
    // A write to a button is a press, whatever value comes with it.
    case kDeleteConsumedVar: Press(id); return 1;
    default: return 1;
    }
}

// The block control has edited the assignments, so the map is written to the registry before the
// node is marked modified.
int vmEthernet::TreeChanged(UINT id, DWORD) {
    if (id != kProduced && id != kConsumed) return 0;
    if (ZentarEthernet* map = Map()) map->SendToRegistry();
    if (m_pNode) m_pNode->SetModified();
    return 1;
}

int vmEthernet::LeftClick(UINT id, DWORD item) {
    switch (id) {
    case kProduced:
    case kConsumed:
        (id == kConsumed ? m_nPickedConsumed : m_nPickedProduced) = item;
        (id == kConsumed ? m_bDeleteConsumed : m_bDeleteProduced) = item != 0;
        break;
    case kVariablesTree: {
        TqlNode<>* node = CoSvcTreeCtrl::FindNode(item);
        auto* leaf = dynamic_cast<DragDataNode*>(node);
        // Only a leaf of drag type 1 counts as a variable. Clicking anything else in the tree
        // clears the pick, and with it the add buttons.
        m_nPickedHandle = leaf && leaf->GetDragType() == 1 ? leaf->GetVarHandle() : 0;
        break;
    }
    case kSheet: {
        // Sheet clicks carry an instance number, or -1 to add an object and -2 to delete the
        // current one. The cast to int turns the DWORD 0xFFFFFFFF back into -1.
        const int reference = static_cast<int>(item);
        if (reference == -1) {
            const int n = ethernet::AddInstance(GetpUApp(), ethernet::kExplicit, ethernet::kExplicitInstance, "Explicit");
            if (n < 0) return 1;
            // Set before FillSheet, which keeps a current number it finds in the registry, so the
            // new object's page is the one selected.
            m_nCurrentExplicit = n;
            FillSheet();
            ShowDetails(TRUE);
        } else if (reference == -2) {
            int pages = 0;
            if (!m_pSheet || FAILED(m_pSheet->GetPageCount(&pages)) || pages == 0) return 1;
            // The controls are released from the object before it is deleted. If the deletion does
            // not take place, they are bound to it again and the sheet stays as it is.
            UnbindDetails();
            if (!ethernet::DeleteInstance(GetpUApp(), ethernet::kExplicit, ethernet::kExplicitInstance,
                                          m_nCurrentExplicit, "Explicit")) {
                BindDetails();
                return 1;
            }
            // The first object left becomes current (the numbers are not
            // renumbered, so object 0 may be the one just deleted).
            m_nCurrentExplicit = 0;
            // Picks the successor: of objects 0, 1 and 2, deleting 1 leads to object 0, and
            // deleting 0 leads to object 1, because 0 is no longer listed.
            FillSheet();
            m_pSheet->GetPageCount(&pages);
            ShowDetails(pages > 0 ? TRUE : FALSE);
        } else {
            m_nCurrentExplicit = reference;
        }
        BindDetails();
        break;
    }
    default: break;
    }
    // Clicks in the block controls and the variables tree change what is picked, so the flags are
    // worked out before _UpdateControls applies them to the buttons.
    UpdateAddFlags();
    _UpdateControls();
    return 1;
}

// ---- the explicit parameter drop ----

bool vmEthernet::DropParameter(int handle) {
    // Copies the class and attribute numbers of a dropped variable into the current explicit
    // object. It returns true only if both were written.
    IRegistry* reg = _GetRegistryInterface();
    int pages = 0;
    if (!reg || !handle || !m_pSheet || FAILED(m_pSheet->GetPageCount(&pages)) || pages == 0) return false;
    IKor3Variables* vars = nullptr;
    if (FAILED(reg->GetZentarVariables(&vars)) || !vars) return false;
    TqlVariant cls, attr;
    const bool known = SUCCEEDED(vars->GetVarHandleAttribute(handle, ATTR_DnClass, cls)) &&
                       SUCCEEDED(vars->GetVarHandleAttribute(handle, ATTR_DnAttr, attr));
    // Released before the first return that follows, so that no path out of the function leaks the
    // interface.
    vars->Release();
    if (!known) return false;
    // Both parameters must exist at the current object, and at least one must differ.
    RegistryIdType classAt[5], attrAt[5];
    ethernet::InstanceAddress(ethernet::kExplicit, ethernet::kExplicitInstance, m_nCurrentExplicit, ethernet::kClass,
                              classAt);
    ethernet::InstanceAddress(ethernet::kExplicit, ethernet::kExplicitInstance, m_nCurrentExplicit,
                              ethernet::kAttribute, attrAt);
    TqlVariant oldClass, oldAttr;
    if (FAILED(reg->GetAttribute(classAt, ATTR_cvxValue, oldClass)) ||
        FAILED(reg->GetAttribute(attrAt, ATTR_cvxValue, oldAttr)))
        return false;
    // A drop that changes nothing is turned down and does not mark the node modified: class 1,
    // attribute 3 onto 1 and 3 is refused, onto 1 and 4 it is taken.
    if (fieldbus::IntOf(oldClass) == fieldbus::IntOf(cls) && fieldbus::IntOf(oldAttr) == fieldbus::IntOf(attr)) return false;
    if (FAILED(reg->SetAttribute(classAt, ATTR_cvxValue, cls)) || FAILED(reg->SetAttribute(attrAt, ATTR_cvxValue, attr)))
        return false;
    if (m_pNode) m_pNode->SetModified();
    // The two numbers were written straight to the registry, so their controls are told to read
    // them again.
    for (UINT c : {kClassCtl, kAttributeCtl}) RefreshControl(c);
    return true;
}

int vmEthernet::TestDrag(DWORD, UINT id, const QMimeData* data) {
    // The parameter control is the only drop target this page handles itself.
    if (id != kParameterCtl) return 0;
    const int handle = static_cast<int>(GetDragHandle(data));
    IRegistry* reg = _GetRegistryInterface();
    IKor3Variables* vars = nullptr;
    if (!handle || !reg || FAILED(reg->GetZentarVariables(&vars)) || !vars) return 0;
    // One variant serves both queries, because what counts is whether the variable has the
    // attributes and not their values.
    TqlVariant probe;
    const bool known = SUCCEEDED(vars->GetVarHandleAttribute(handle, ATTR_DnClass, probe)) &&
                       SUCCEEDED(vars->GetVarHandleAttribute(handle, ATTR_DnAttr, probe));
    vars->Release();
    // Refused when the variable has no class and attribute or the object cannot take them.
    RegistryIdType at[5];
    ethernet::InstanceAddress(ethernet::kExplicit, ethernet::kExplicitInstance, m_nCurrentExplicit, ethernet::kClass, at);
    // With no explicit object the class address should not exist, and the drag is refused.
    // DropParameter also compares the values, so a drag accepted here may still change nothing.
    return known && DoesAddressExist(at) ? 1 : 0;
}

int vmEthernet::DropDrag(DWORD, UINT id, const QMimeData* data) {
    if (id != kParameterCtl) return 0;
    return DropParameter(static_cast<int>(GetDragHandle(data))) ? 1 : 0;
}
