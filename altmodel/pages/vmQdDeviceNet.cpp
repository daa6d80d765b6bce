/*
 * Connects a DeviceNet settings page to a live connection object that drives its lamps and
 * assembly tree. Controls are mapped first: the network and module lamps go to the connection at
 * once, while the allocation lamps and the tree wait until DialogLoaded. The receive and send type
 * selectors act as radio buttons over two registry rows, and a new choice loads the tree again.
 * Settings can be edited only offline, and the first tab page is shown only online. The tree
 * pointer is shared with the connection, so it is always detached there before it is released.
 */
#include "altmodel/pages/vmQdDeviceNet.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "altmodel/pages/QdPageSupport.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "viewkit/ILed.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace {

using qd::PageControl;

constexpr RegistryIdType kDevicenet = 20526;
constexpr RegistryIdType kReceiveType = 9050;
constexpr RegistryIdType kSendType = 9052;
constexpr UINT kReceiveRow = 47192;
constexpr UINT kSendRow = 47198;
// The counts must match the id layout: receive selectors are 46121 to 46124 and send selectors
// 46125 to 46129.
constexpr UINT kReceiveTypes = 4, kSendTypes = 5;

// The pointer returned carries the reference that QueryInterface added. A null control or one
// without a lamp interface gives null.
ILed* LedOf(IViewkit* control) {
    void* found = nullptr;
    if (!control || FAILED(control->QueryInterface(IID_ILed, &found))) return nullptr;
    return static_cast<ILed*>(found);
}

// One range test works because the send ids follow directly on the receive ids; the tree's id,
// 46130, is the first one past the end.
bool IsTypeSelector(UINT id) { return id >= vmQdDeviceNet::kReceiveType0 && id < vmQdDeviceNet::kSendType0 + kSendTypes; }

}  // namespace

vmQdDeviceNet::vmQdDeviceNet(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {
    // The registry is set before Invoke, and the connection then starts offline until
    // ChangeOnlineStatus reports otherwise on a loaded page.
    if (CUApp* uapp = GetpUApp()) m_connection.SetRegistry(uapp->GetIRegistry());
    m_connection.Invoke();
    m_connection.SetOnline(0);
}

// The tree is let go in the body, while m_connection still exists; members are destroyed after it.
vmQdDeviceNet::~vmQdDeviceNet() { _ReleaseTree(); }

// Each selector is tied to the type number it stands for, which is its distance from the first id
// of its group.
const std::vector<qd::PageControl>& vmQdDeviceNet::Controls() const {
    static const std::vector<PageControl> controls = [] {
        std::vector<PageControl> c;
        for (UINT n = 0; n < kReceiveTypes; ++n) c.push_back(qd::SelectorControl(kReceiveType0 + n, kDevicenet, kReceiveType, static_cast<int>(n)));
        for (UINT n = 0; n < kSendTypes; ++n) c.push_back(qd::SelectorControl(kSendType0 + n, kDevicenet, kSendType, static_cast<int>(n)));
        c.push_back({kHostMode, PageControl::EnableBox});
        c.push_back(qd::CaptionControl(44672, "Explicit", "LED turns ON when when a Explicit Connection is established."));
        c.push_back(qd::CaptionControl(44673, "Poll", "LED turns ON when a Poll Connection is established."));
        return c;
    }();
    return controls;
}

const std::vector<qd::PageTab>& vmQdDeviceNet::Tabs() const {
    static const std::vector<qd::PageTab> tabs = {{kOnlineTab, "Online"}, {kSetupTab, "Setup/Status"}};
    return tabs;
}

int vmQdDeviceNet::DisplayDialog(UINT instance) {
    if (GetUappNode() && qd::IsDeviceNetType(qd::RegistryType(*GetUappNode()))) m_uiDialog = kDialog;
    return vmQdPage::DisplayDialog(instance);
}

int vmQdDeviceNet::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    switch (controlId) {
    case kPollLed:
    case kExplicitLed: return 1;  // handed to the connection object once the page is loaded
    case kNetworkLed:
    case kModuleLed: {
        ILed* led = LedOf(control);
        if (!led) return 0;
        if (controlId == kNetworkLed) m_connection.SetNetworkStatusLed(led);
        else m_connection.SetModuleStatusLed(led);
        return 1;
    }
    // A control may be mapped again, so the earlier tree is released before the new pointer is
    // stored. The pointer is kept before the resource call, so _ReleaseTree still frees it if that
    // call fails and 0 is returned.
    case kAssemblyTree: {
        if (!control) return 0;
        SetPublisherToCUApp(control);
        ITreeList* list = qd::TreeListOf(control);
        if (!list) return 0;
        _ReleaseTree();
        m_pTreeList = list;
        CUApp* uapp = GetpUApp();
        if (control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources) != S_OK) return 0;
        list->SetImageList(qd::StateImages());
        list->SetPersistence("DeviceNet_AssemblyBlock_Window");
        list->SetDragType(0);
        list->SetColumns({"Polled DeviceNet Assembly Blocks"});
        return 1;
    }
    default: return vmQdPage::_FirstChangeMapping(controlId);
    }
}

// The base class sees every dialog, but the set-up below runs just for the page's own dialog, not
// for its tabs. The loaded flag must be set before the two calls that follow, as both do nothing
// without it.
int vmQdDeviceNet::DialogLoaded(UINT dialogId) {
    vmQdPage::DialogLoaded(dialogId);
    if (dialogId != m_uiDialog) return 1;
    m_bDialogLoaded = 1;
    m_connection.SetAllocationLeds(GetControl(kPollLed), GetControl(kExplicitLed));
    _UpdateControls();
    _LoadAssemblyTrees();
    return 1;
}

// Does nothing until both the dialog and the tree control are there, so it can be called at any
// stage.
void vmQdDeviceNet::_LoadAssemblyTrees() {
    if (m_bDialogLoaded == 1 && m_pTreeList) m_connection.SetTreeControl(m_pTreeList);
}

// The connection object keeps no tree once the control is gone.
void vmQdDeviceNet::_ReleaseTree() {
    // The connection must drop the pointer before Release, or it could paint into a freed tree.
    // Clearing the member makes a second call harmless, as when the destructor follows
    // _CleanUpNode.
    m_connection.SetTreeControl(nullptr);
    if (m_pTreeList) m_pTreeList->Release();
    m_pTreeList = nullptr;
}

// The row holds the chosen type number: with 2 stored, 46121 + 2 = 46123 is the one receive
// selector that reads as checked.
BOOL vmQdDeviceNet::_IsReceiveTypeChecked(UINT controlId) {
    return static_cast<int>(_GetAttribute(kReceiveRow, ATTR_cvxValue)) == static_cast<int>(controlId - kReceiveType0);
}

BOOL vmQdDeviceNet::_IsSendTypeChecked(UINT controlId) {
    return static_cast<int>(_GetAttribute(kSendRow, ATTR_cvxValue)) == static_cast<int>(controlId - kSendType0);
}

// A selector presents itself as a boolean although its row holds a number, so data type and value
// are answered here; other attributes come from the row.
int vmQdDeviceNet::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId == kAssemblyTree) return 1;
    if (!IsTypeSelector(controlId)) return vmQdPage::GetAttribute(controlId, attribute, value);
    const bool receive = controlId < kSendType0;
    switch (attribute) {
    case ATTR_AtomicDataType: value = qd::kBooleanDataType; break;
    case ATTR_cvxValue:
        value = (receive ? _IsReceiveTypeChecked(controlId) : _IsSendTypeChecked(controlId)) ? 1 : 0;
        break;
    default: value = _GetAttribute(receive ? kReceiveRow : kSendRow, attribute); break;
    }
    return 1;
}

// The incoming value is replaced by the selector's own number, so a click on 46127 writes 46127 -
// 46125 = 2 to the send row. The caller's variant is changed too, since it is passed by reference.
int vmQdDeviceNet::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId == kAssemblyTree) {
        _UpdateControls();
        return 1;
    }
    if (!IsTypeSelector(controlId)) return vmQdPage::SetAttribute(controlId, attribute, value);
    const bool receive = controlId < kSendType0;
    value = static_cast<int>(controlId - (receive ? kReceiveType0 : kSendType0));
    _SetAttribute(receive ? kReceiveRow : kSendRow, attribute, value);
    // The assembly blocks depend on the chosen types, so the tree is handed to the connection
    // again after the write.
    _LoadAssemblyTrees();
    _UpdateControls();
    return 1;
}

// The selectors and the other settings are enabled just while offline. Returns 0 if the tab
// control isn't there yet, though the settings have been switched by then.
int vmQdDeviceNet::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    const BOOL offline = IsOnline() ? FALSE : TRUE;
    EnableRange(kReceiveType0, kSendType0 + kSendTypes - 1, offline);
    for (UINT id : {kHostMode, 47188u, 47201u, 47203u, 47171u, 47173u}) EnableControl(id, offline);
    ITab* tab = GetControl(kTabControl) ? Tab() : nullptr;
    if (!tab) return 0;
    // Logical page 0 matches the Online tab, the first entry in Tabs(), so the order there
    // matters.
    tab->ShowLogicalPage(0, offline ? FALSE : TRUE);
    tab->Release();
    return 1;
}

// Until the page is loaded the connection is held offline, whatever state is reported, because its
// lamps and tree aren't all attached yet.
int vmQdDeviceNet::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) {
        m_connection.SetOnline(0);
        return 0;
    }
    m_connection.SetOnline(online ? 1 : 0);
    _UpdateControls();
    return vmQdPage::ChangeOnlineStatus(online);
}

// The connection goes offline first and then gives up the tree and all lamps, so it holds no
// control pointers when the base class cleans up.
int vmQdDeviceNet::_CleanUpNode() {
    m_connection.SetOnline(0);
    _ReleaseTree();
    m_connection.SetNetworkStatusLed(nullptr);
    m_connection.SetModuleStatusLed(nullptr);
    m_connection.SetAllocationLeds(nullptr, nullptr);
    return vmQdPage::_CleanUpNode();
}

// The main dialog stretches the tab control and the setup tab stretches the tree; other dialogs
// need nothing. An empty rectangle or an unloaded page returns 0.
int vmQdDeviceNet::SetSize(UINT dialogId, RECT& rect) {
    if (rect.right == rect.left || rect.bottom == rect.top || !m_bDialogLoaded) return 0;
    UINT target = 0;
    if (dialogId == m_uiDialog) target = kTabControl;
    else if (dialogId == kSetupTab) target = kAssemblyTree;
    else return 1;
    IViewkit* control = GetControl(target);
    if (!control) return 0;
    RECT r{};
    if (FAILED(control->GetWindowRect(&r))) return 1;
    // The top left corner stays put and the control grows to 5 short of the far edges: a right
    // edge of 400 and a left of 10 give a width of 385.
    control->SetSize(static_cast<int>(rect.right - r.left - 5), static_cast<int>(rect.bottom - r.top - 5));
    return 1;
}

int vmQdDeviceNet::Expand(UINT controlId, DWORD) {
    if (controlId == kAssemblyTree) m_connection.OnTreeExpand();
    return 1;
}
