// The container's two nested interfaces. Both stand for the current page:
// every call goes to the page's operation of the same name (nonzero S_OK,
// 0 E_FAIL; E_FAIL without a page), with the deliverable's resources made
// current for its duration. Events of the choice tree (control 101) concern
// the node tree and never reach the page.
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CProjmodelApp.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/UAppNodeBase.h"
#include "viewkit/CoSvcTreeCtrl.h"

namespace {
HRESULT Result(int answer) { return answer ? S_OK : E_FAIL; }
}  // namespace

HRESULT CUApp::QueryOwnInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IDataPublisher) *out = &m_xDataPublisher;
    else if (iid == IID_INotification) *out = &m_xNotification;
    else *out = nullptr;
    return *out ? S_OK : E_FAIL;
}

// ---- IDataPublisher ----

HRESULT CUApp::XDataPublisherCls::QueryInterface(const GUID& iid, void** out) { return m.QueryOwnInterface(iid, out); }

#define CUAPP_PAGE_CALL(call)                                  \
    CProjmodelApp::ModuleState state;                          \
    BaseViewManager* page = m.m_pBvmCurrent;                   \
    return page ? Result(page->call) : E_FAIL

HRESULT CUApp::XDataPublisherCls::GetAttribute(HWND requester, AttributeIdEnum attribute, TqlVariant& value) {
    CUAPP_PAGE_CALL(GetAttribute(requester, attribute, value));
}
HRESULT CUApp::XDataPublisherCls::GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute,
                                               TqlVariant& value) {
    CUAPP_PAGE_CALL(GetAttribute(requester, attribute, value));
}
HRESULT CUApp::XDataPublisherCls::SetAttribute(HWND originator, AttributeIdEnum attribute, TqlVariant& value) {
    CUAPP_PAGE_CALL(SetAttribute(originator, attribute, value));
}
HRESULT CUApp::XDataPublisherCls::SetAttribute(IDataSubscriber* originator, AttributeIdEnum attribute,
                                               TqlVariant& value) {
    CUAPP_PAGE_CALL(SetAttribute(originator, attribute, value));
}
HRESULT CUApp::XDataPublisherCls::Subscribe(HWND window, AttributeIdEnum attribute, int poll, ULONG cookie) {
    CUAPP_PAGE_CALL(Subscribe(window, attribute, poll, cookie));
}
// The page's subscription by interface takes no attribute.
HRESULT CUApp::XDataPublisherCls::Subscribe(IDataSubscriber* subscriber, AttributeIdEnum, int poll, ULONG cookie) {
    CUAPP_PAGE_CALL(Subscribe(subscriber, poll, cookie));
}
HRESULT CUApp::XDataPublisherCls::Unsubscribe(HWND window, AttributeIdEnum attribute) {
    CUAPP_PAGE_CALL(Unsubscribe(window, attribute));
}
HRESULT CUApp::XDataPublisherCls::Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) {
    CUAPP_PAGE_CALL(Unsubscribe(subscriber, attribute));
}
HRESULT CUApp::XDataPublisherCls::Reserved(void*& out) {
    out = nullptr;
    return E_FAIL;
}

// ---- INotification ----

HRESULT CUApp::XNotificationCls::QueryInterface(const GUID& iid, void** out) { return m.QueryOwnInterface(iid, out); }

// Control 101 is the choice tree: its clicks request the node's page, its
// other events are answered and dropped.
#define CUAPP_TREE_IGNORED(ctrl)             \
    if ((ctrl) == CUApp::kTreeControlId) return S_OK
#define CUAPP_TREE_CLICK(ctrl, item)         \
    if ((ctrl) == CUApp::kTreeControlId) {   \
        CProjmodelApp::ModuleState state;    \
        m._SelUpdate(item);                  \
        return S_OK;                         \
    }

HRESULT CUApp::XNotificationCls::Expand(UINT ctrl, ULONG item) {
    CUAPP_TREE_IGNORED(ctrl);
    CUAPP_PAGE_CALL(Expand(ctrl, item));
}
HRESULT CUApp::XNotificationCls::Collapse(UINT ctrl, ULONG item) {
    CUAPP_TREE_IGNORED(ctrl);
    CUAPP_PAGE_CALL(Collapse(ctrl, item));
}
HRESULT CUApp::XNotificationCls::BeginDrag(UINT ctrl, ULONG item) {
    CUAPP_TREE_IGNORED(ctrl);
    CUAPP_PAGE_CALL(BeginDrag(ctrl, item));
}
HRESULT CUApp::XNotificationCls::LeftClick(UINT ctrl, ULONG item) {
    CUAPP_TREE_CLICK(ctrl, item);
    CUAPP_PAGE_CALL(LeftClick(ctrl, item));
}
HRESULT CUApp::XNotificationCls::LeftDblClk(UINT ctrl, ULONG item) {
    CUAPP_TREE_IGNORED(ctrl);
    CUAPP_PAGE_CALL(LeftDblClk(ctrl, item));
}
HRESULT CUApp::XNotificationCls::LeftButtonDown(UINT ctrl, ULONG item) {
    CUAPP_TREE_CLICK(ctrl, item);
    CUAPP_PAGE_CALL(LeftButtonDown(ctrl, item));
}
HRESULT CUApp::XNotificationCls::LeftButtonUp(UINT ctrl, ULONG item) {
    CUAPP_TREE_CLICK(ctrl, item);
    CUAPP_PAGE_CALL(LeftButtonUp(ctrl, item));
}
HRESULT CUApp::XNotificationCls::RightClick(UINT ctrl, ULONG item) {
    if (ctrl == CUApp::kTreeControlId) {
        // The pop-up menu that follows offers the pressed node's commands:
        // its page is shown now rather than at the next tick, so that the
        // node is the current one when the menu asks what may run.
        CProjmodelApp::ModuleState state;
        if (UAppNodeBase* node = m.NodeOfItem(item); node && node != m.m_pCurrent) m._ChangeView(node);
        return S_OK;
    }
    CUAPP_PAGE_CALL(RightClick(ctrl, item));
}
HRESULT CUApp::XNotificationCls::RightDblClk(UINT ctrl, ULONG item) {
    CUAPP_TREE_IGNORED(ctrl);
    CUAPP_PAGE_CALL(RightDblClk(ctrl, item));
}
HRESULT CUApp::XNotificationCls::KeyPressed(UINT ctrl, ULONG item, UINT key, LONG flags) {
    CUAPP_TREE_IGNORED(ctrl);
    CUAPP_PAGE_CALL(KeyPressed(ctrl, item, key, flags));
}

// A plain boolean: 1 for the vector (induction-motor) mode.
HRESULT CUApp::XNotificationCls::IsVectorMode() {
    CProjmodelApp::ModuleState state;
    return m.m_pRegistry && m.m_pRegistry->IsVectorMode() == S_OK ? 1 : 0;
}

// The drag answers concern nodes of the variables drag tree, whatever the
// control or page; nodes of other trees carry no drag data.
HRESULT CUApp::XNotificationCls::GetDragData(UINT, ULONG item, int& handle) {
    handle = 0;
    auto* node = dynamic_cast<DragDataNode*>(CoSvcTreeCtrl::FindNode(item));
    return node && node->GetDragData(handle) ? S_OK : E_FAIL;
}
HRESULT CUApp::XNotificationCls::GetDragData(UINT, ULONG item, std::string& text) {
    // A drag tree's node gives its program text; anything else has none.
    auto* node = dynamic_cast<DragDataNode*>(CoSvcTreeCtrl::FindNode(item));
    if (node && node->GetDragData(text)) return S_OK;
    text = "Internal Error, in DragDataNode";
    return E_FAIL;
}
HRESULT CUApp::XNotificationCls::GetDragDataSize(UINT, ULONG item, int& size) {
    TqlNode<>* node = CoSvcTreeCtrl::FindNode(item);
    size = node ? node->GetSize() : 0;
    return S_OK;
}
HRESULT CUApp::XNotificationCls::GetDragDataType(UINT, ULONG, int& type) {
    type = 0;
    return S_OK;
}

HRESULT CUApp::XNotificationCls::TestDrag(ULONG item, UINT ctrl, const QMimeData* data) {
    CUAPP_PAGE_CALL(TestDrag(item, ctrl, data));
}
HRESULT CUApp::XNotificationCls::DropDrag(ULONG item, UINT ctrl, const QMimeData* data) {
    CUAPP_PAGE_CALL(DropDrag(item, ctrl, data));
}
HRESULT CUApp::XNotificationCls::TreeChanged(UINT ctrl, ULONG item) { CUAPP_PAGE_CALL(TreeChanged(ctrl, item)); }
HRESULT CUApp::XNotificationCls::NodeChanged(UINT ctrl, ULONG item, UINT column, std::string& text) {
    text.clear();
    CUAPP_PAGE_CALL(NodeChanged(ctrl, item, column, text));
}
