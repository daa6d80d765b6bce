/*
 * Runs a page from display to clean-up: DisplayDialog empties the control map and asks the soft
 * view for the dialog, SupportControl records and binds a control, and DialogLoaded starts the
 * page's own update. Registry access follows one path, from control id to table record, to the
 * address converted for an instance, to the registry or its publisher; a missing link ends it with
 * 0 or null. Changes made in a control pass through SetFromControl, which guards against re-entry
 * before it calls the virtual SetAttribute. The container is reached through m_pNode, so a page
 * without a node finds neither table nor registry.
 */
#include "projmodel/BaseViewManager.h"

#include <algorithm>

#include "corelib/COleException.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/programs/DragDataNode.h"
#include "registry/VariantInt.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcSplitterCtrl.h"
#include "viewkit/CoSvcTabCtrl.h"
#include "viewkit/IControlData.h"
#include "viewkit/IViewkit.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/SvcDragFormats.h"

#include <QMimeData>

#include <functional>

BaseViewManager::BaseViewManager(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : m_uiDialog(dialogId), m_pSoftView(view), m_pNode(node), m_hResources(resources) {}

// Destroying m_life here is what expires the weak pointers taken from it, including the local one
// in SetFromControl.
BaseViewManager::~BaseViewManager() = default;

// The answer 1 lets CleanUp empty the control map; an override that answers anything else keeps
// the map.
int BaseViewManager::_CleanUpNode() {
    m_bDialogLoaded = 0;
    return 1;
}

// The control goes into the map before anything can fail, so even one that ends up disabled can be
// found with GetControl. The derived page is asked next, and a nonzero answer skips the table
// lookup and the binding below.
int BaseViewManager::SupportControl(IViewkit* control) {
    if (!control) return 0;
    int id = 0;
    control->GetControlId(&id);
    AddControl(static_cast<UINT>(id), control);
    if (_FirstChangeMapping(static_cast<UINT>(id))) return 1;
    // An id without a record is no error: the control is disabled and the answer is still 1. The
    // answer 0 is kept for a null control, a kind 1 record without a publisher, and a control that
    // offers no IControlData.
    const SvcDbItemStruct* record = _LookupControl(static_cast<UINT>(id));
    if (!record) {
        control->EnableWindow(FALSE);
        return 1;
    }
    RegistryIdType address[5] = {};
    // ConvertedAddress fails without a registry, so PublisherOf is asked only with an address that
    // was really filled in.
    IDataPublisher* publisher = ConvertedAddress(*record, m_nInstance, address) ? PublisherOf(address) : nullptr;
    if (record->kind == 1) {
        if (publisher) {
            control->SetDataSource(publisher, record->attribute);
            return 1;
        }
        control->EnableWindow(FALSE);
        return 0;
    }
    // Any other kind is read once: the value is set, the control is made
    // read-only and bound without an attribute.
    void* found = nullptr;
    if (FAILED(control->QueryInterface(IID_IControlData, &found)) || !found) {
        control->EnableWindow(FALSE);
        return 0;
    }
    auto* data = static_cast<IControlData*>(found);
    TqlVariant value;
    // Without a registry the variant stays as constructed, and that is what SetValue receives.
    if (IRegistry* reg = _GetRegistryInterface()) reg->GetAttribute(address, record->attribute, value);
    data->SetValue(&value);
    // Gives back the reference that QueryInterface added; the map keeps using its own plain
    // pointer.
    data->Release();
    control->SetReadOnly(TRUE);
    control->SetDataSource(publisher, 0);
    return 1;
}

int BaseViewManager::DialogLoaded(UINT dialogId) {
    // Notices for other dialogs are answered with 1 but change nothing. The loaded flag is set
    // before _UpdateControls, so an override that asks IsDialogLoaded already gets 1.
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        _UpdateControls();
    }
    return 1;
}

int BaseViewManager::DisplayDialog(UINT instance) {
    if (!m_pNode || !m_pSoftView) return 0;
    // Pointers from an earlier display must not survive the change of dialog, because the view
    // owns the controls. The instance is stored before the view is called, since SupportControl
    // converts addresses with m_nInstance.
    m_controls.clear();
    m_nInstance = static_cast<unsigned short>(instance);
    return m_pSoftView->ChangeDialog(m_uiDialog, instance, 1) >= 0 ? 1 : 0;
}

// Only replaces the three pointers; the dialog id, the instance and the control map stay as they
// are.
int BaseViewManager::Initialize(UAppNodeBase* node, CSoftView* view, HINSTANCE resources) {
    m_pNode = node;
    m_pSoftView = view;
    m_hResources = resources;
    return 1;
}

int BaseViewManager::SetSize(UINT dialogId, RECT& viewRect) {
    // An empty rectangle is refused before the dialog id is compared, so it gives 0 even for a
    // dialog that is not this page's.
    if (viewRect.right == viewRect.left || viewRect.bottom == viewRect.top) return 0;
    if (dialogId != m_uiDialog) return 1;
    IViewkit* control = GetControl(kSizedControl);
    if (!control) return 0;
    RECT r{};
    control->GetWindowRect(&r);
    // The top left corner stays and the size is chosen to leave 5 units at the right and bottom
    // edges: with a view right of 400 and a control left of 10 the width is 385, which ends at
    // 395.
    control->SetSize(viewRect.right - 5 - r.left, viewRect.bottom - 5 - r.top);
    return 1;
}

// Base answers for pages that do not take part in a call. The arguments are ignored, and a
// GetValue that answers 0 leaves the caller's output untouched.
int BaseViewManager::ChangeOnlineStatus(UINT) { return 0; }
int BaseViewManager::StopImmediateCommand() { return 0; }
int BaseViewManager::HandleCommand(UINT) { return 0; }
void BaseViewManager::RefreshView() {}
int BaseViewManager::GetValue(UINT, std::string&) { return 0; }
int BaseViewManager::GetValue(UINT, int&) { return 0; }
int BaseViewManager::SetValue(UINT, UINT, DWORD) { return 0; }
int BaseViewManager::SetValue(UINT, DWORD) { return 0; }
int BaseViewManager::SetValue(UINT, std::string) { return 0; }
int BaseViewManager::SetValue(UINT, int) { return 0; }

// The output is set to a numeric 0 even though the answer is 0, so a caller that ignores the
// result still reads a defined value.
int BaseViewManager::GetAttribute(UINT, AttributeIdEnum, TqlVariant& value) {
    value = TqlVariant(0);
    return 0;
}
// This overload and the next only turn the requester into a control id and call the virtual UINT
// overload, so a page that overrides that one serves all three kinds of caller.
int BaseViewManager::GetAttribute(HWND requester, AttributeIdEnum attribute, TqlVariant& value) {
    return GetAttribute(_GetControlID(requester), attribute, value);
}
int BaseViewManager::GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute, TqlVariant& value) {
    return GetAttribute(_GetControlID(requester), attribute, value);
}
int BaseViewManager::SetAttribute(UINT, AttributeIdEnum, TqlVariant&) { return 0; }
// Both originator forms go through SetFromControl and are subject to its re-entry check; a direct
// call of the UINT overload is not.
int BaseViewManager::SetAttribute(HWND originator, AttributeIdEnum attribute, TqlVariant& value) {
    return SetFromControl(_GetControlID(originator), attribute, value);
}
int BaseViewManager::SetAttribute(IDataSubscriber* originator, AttributeIdEnum attribute, TqlVariant& value) {
    return SetFromControl(_GetControlID(originator), attribute, value);
}
// Lets one change per control id run at a time. If control 7 waits in SetAttribute and changes
// again, the inner call finds 7 in m_changing and returns 1 without calling SetAttribute; a change
// of control 9 in the meantime is let through.
int BaseViewManager::SetFromControl(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (std::find(m_changing.begin(), m_changing.end(), id) != m_changing.end()) {
        tqlTraceDlg::PostMsg("[BaseViewManager::SetAttribute] control %u refused: its last command is still waiting "
                             "for the device",
                             id);
        return 1;
    }
    m_changing.push_back(id);
    // The weak pointer has to be a local copy, because m_life itself is gone once the page has
    // been deleted during the call.
    const std::weak_ptr<const int> life = m_life;
    const int result = SetAttribute(id, attribute, value);
    // The page went while its command waited for the device.
    if (life.expired()) return result;
    // The id is searched for afresh because changes of other controls during the call may have
    // grown the vector and moved its storage.
    m_changing.erase(std::find(m_changing.begin(), m_changing.end(), id));
    return result;
}
// Subscribing answers 1 although the base records nothing; Unsubscribe answers 0.
int BaseViewManager::Subscribe(HWND, AttributeIdEnum, int, DWORD) { return 1; }
int BaseViewManager::Subscribe(IDataSubscriber*, int, DWORD) { return 1; }
int BaseViewManager::Unsubscribe(HWND, AttributeIdEnum) { return 0; }
int BaseViewManager::Unsubscribe(IDataSubscriber*, AttributeIdEnum) { return 0; }
int BaseViewManager::OnAttributeChange(AttributeIdEnum, DWORD) { return 0; }
int BaseViewManager::OnClose() { return 0; }
int BaseViewManager::TreeChanged(UINT, DWORD) { return 0; }
int BaseViewManager::NodeChanged(UINT, DWORD, UINT, std::string&) { return 0; }
int BaseViewManager::Expand(UINT, DWORD) { return 0; }
int BaseViewManager::Collapse(UINT, DWORD) { return 0; }
int BaseViewManager::BeginDrag(UINT, DWORD) { return 0; }
int BaseViewManager::LeftClick(UINT, DWORD) { return 0; }
int BaseViewManager::LeftButtonDown(UINT, DWORD) { return 0; }
int BaseViewManager::LeftButtonUp(UINT, DWORD) { return 0; }
int BaseViewManager::LeftDblClk(UINT, DWORD) { return 0; }
int BaseViewManager::RightClick(UINT, DWORD) { return 0; }
int BaseViewManager::RightDblClk(UINT, DWORD) { return 0; }
int BaseViewManager::KeyPressed(UINT, DWORD, UINT, LONG) { return 0; }
int BaseViewManager::TestDrag(DWORD, UINT, const QMimeData*) { return 0; }
int BaseViewManager::DropDrag(DWORD, UINT, const QMimeData*) { return 0; }
// 0 means the page makes no claim on the control, so SupportControl goes on with the binding from
// the table.
int BaseViewManager::_FirstChangeMapping(UINT) { return 0; }
int BaseViewManager::_UpdateControls() { return 0; }

int BaseViewManager::CleanUp() {
    const int answer = _CleanUpNode();
    if (answer == 1) m_controls.clear();
    return answer;
}

// Later lookups use the new node's container at once, but controls that are already bound keep
// their data source.
int BaseViewManager::SetUappNode(UAppNodeBase* node) {
    m_pNode = node;
    return 1;
}

// The lookups of table, registry, publisher and subscriber all start here, which is why their
// callers must expect null.
CUApp* BaseViewManager::GetpUApp() const { return m_pNode ? m_pNode->GetUApp() : nullptr; }

IViewkit* BaseViewManager::GetControl(UINT id) const {
    // find is used instead of operator[] because the latter would insert a null entry for an
    // unknown id.
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

int BaseViewManager::AddControl(UINT id, IViewkit* control) {
    // A second control with the same id replaces the first in the map; nothing is released, since
    // the map does not own its controls.
    m_controls[id] = control;
    return 1;
}

int BaseViewManager::AddControl(IViewkit* control) {
    int id = 0;
    // Unlike SupportControl, this refuses a control that cannot tell its id.
    if (!control || FAILED(control->GetControlId(&id))) return 0;
    return AddControl(static_cast<UINT>(id), control);
}

int BaseViewManager::RemoveControl(UINT id) { return m_controls.erase(id) ? 1 : 0; }

int BaseViewManager::UnsupportControl(IViewkit* control) {
    // Searches by pointer, which is only compared and never followed. Returning straight after the
    // erase matters, because the iterator is no longer valid for the loop's increment.
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it)
        if (it->second == control) {
            m_controls.erase(it);
            return 1;
        }
    return 0;
}

// This and the three methods after it answer 0 only when the id is not in the map; the outcome of
// the control's own call is not reported.
int BaseViewManager::EnableControl(UINT id, BOOL enable) {
    IViewkit* c = GetControl(id);
    if (!c) return 0;
    c->EnableWindow(enable);
    return 1;
}

int BaseViewManager::ShowControl(UINT id, BOOL show) {
    IViewkit* c = GetControl(id);
    if (!c) return 0;
    c->ShowWindow(show);
    return 1;
}

int BaseViewManager::SetChecked(UINT id, BOOL check) {
    IViewkit* c = GetControl(id);
    if (!c) return 0;
    c->SetCheck(check);
    return 1;
}

int BaseViewManager::RefreshControl(UINT id) {
    IViewkit* c = GetControl(id);
    if (!c) return 0;
    c->Update();
    return 1;
}

int BaseViewManager::SetPublisherToCUApp(IViewkit* control) {
    return SetPublisherToCUApp(control, static_cast<AttributeIdEnum>(0));
}

int BaseViewManager::SetPublisherToCUApp(IViewkit* control, AttributeIdEnum attribute) {
    if (!control) return 0;
    // Only S_OK counts as bound; another success code such as S_FALSE also gives 0. Without a
    // container the publisher passed on is null.
    return control->SetDataSource(_GetUAppDataPublisher(), attribute) == S_OK ? 1 : 0;
}

// An unknown id gives a null control, which SetPublisherToCUApp answers with 0.
int BaseViewManager::_UpdateControl(UINT id) { return SetPublisherToCUApp(GetControl(id), ATTR_cvxValue); }

IRegistry* BaseViewManager::_GetRegistryInterface() const {
    CUApp* uapp = GetpUApp();
    return uapp ? uapp->GetIRegistry() : nullptr;
}

IDataPublisher* BaseViewManager::_GetUAppDataPublisher() const {
    CUApp* uapp = GetpUApp();
    return uapp ? uapp->GetIDataPublisher() : nullptr;
}

const SvcDbItemStruct* BaseViewManager::_LookupControl(UINT id) const {
    CUApp* uapp = GetpUApp();
    return uapp ? uapp->GetControlTable().GetItem(id) : nullptr;
}

// A window names a control by its message window; the soft view knows
// which control each is.
namespace {

// The id of the control of that window in the view or in the pages of its
// tab controls, whose controls the page binds as its own; 0 when none.
UINT ControlIdIn(const CSoftView* view, HWND window) {
    if (!view) return 0;
    for (size_t i = 0; i < view->GetControlCount(); ++i) {
        SvcSoftControl* c = view->GetControlObject(i);
        if (!c) continue;
        if (c->GetSafeHwnd() == window) {
            int id = 0;
            c->GetViewkitInterface()->GetControlId(&id);
            return static_cast<UINT>(id);
        }
        // A null page or pane view is harmless here, since the recursive call returns 0 for it at
        // once.
        if (const auto* tab = dynamic_cast<const CoSvcTabCtrl*>(c))
            for (size_t page = 0; page < tab->PageCount(); ++page)
                if (UINT id = ControlIdIn(tab->PageView(page), window)) return id;
        // The panes of a splitter hold the page's controls too.
        if (const auto* splitter = dynamic_cast<const CoSvcSplitterCtrl*>(c))
            for (int pane = 0; pane < 2; ++pane)
                if (UINT id = ControlIdIn(splitter->Pane(pane), window)) return id;
    }
    return 0;
}

}  // namespace

UINT BaseViewManager::_GetControlID(HWND window) const {
    if (!m_pSoftView || !window) return 0;
    return ControlIdIn(m_pSoftView, window);
}

UINT BaseViewManager::_GetControlID(IDataSubscriber* subscriber) const {
    if (!subscriber) return 0;
    void* found = nullptr;
    // A subscriber that is not a viewkit control has no control id and is reported as 0.
    if (FAILED(subscriber->QueryInterface(IID_IViewkit, &found)) || !found) return 0;
    auto* control = static_cast<IViewkit*>(found);
    int id = 0;
    control->GetControlId(&id);
    // Balances the reference from QueryInterface once the id has been read.
    control->Release();
    return static_cast<UINT>(id);
}

int BaseViewManager::DoesAddressExist(const RegistryIdType* address) const {
    CUApp* uapp = GetpUApp();
    return uapp ? uapp->DoesAddressExist(address) : 0;
}

int BaseViewManager::GetRegistryRev() const { return CUApp::RegistryRev(_GetRegistryInterface()); }

bool BaseViewManager::ConvertedAddress(const SvcDbItemStruct& record, UINT instance, RegistryIdType out[5]) const {
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return false;
    // Clearing the output first makes the final test meaningful: the conversion's own result is
    // ignored, and a nonzero first element is the only sign that an address was written.
    for (int i = 0; i < 5; ++i) out[i] = 0;
    // An address without an instance placeholder is copied as it stands
    // (the registry answers that conversion with a failure code).
    reg->ConvertInstance(record.address, out, static_cast<unsigned short>(instance));
    return out[0] != 0;
}

IDataPublisher* BaseViewManager::PublisherOf(const RegistryIdType* address) const {
    IRegistry* reg = _GetRegistryInterface();
    IDataPublisher* publisher = nullptr;
    // On failure null is returned whatever GetPublisher may have left in the variable.
    if (!reg || FAILED(reg->GetPublisher(address, publisher))) return nullptr;
    return publisher;
}

void BaseViewManager::DisableAndHide(UINT id) {
    if (IViewkit* c = GetControl(id)) {
        c->EnableWindow(FALSE);
        c->ShowWindow(FALSE);
    }
}

// Reads the registry item for the page's current instance. A numeric 0 comes back without a
// record, an address or a registry, so the caller cannot tell that from a stored 0.
TqlVariant BaseViewManager::_GetAttribute(UINT id, AttributeIdEnum attribute) {
    TqlVariant value(0);
    const SvcDbItemStruct* record = _LookupControl(id);
    RegistryIdType address[5] = {};
    if (!record || !ConvertedAddress(*record, m_nInstance, address)) return value;
    // The registry needs no null check here, because ConvertedAddress has already answered false
    // without one.
    _GetRegistryInterface()->GetAttribute(address, attribute, value);
    return value;
}

// The fallback is used only when the conversion to a number throws. A missing record gives the 0
// from _GetAttribute, not the fallback.
long BaseViewManager::ValueOf(UINT id, long fallback) {
    try {
        return static_cast<long>(_GetAttribute(id, ATTR_cvxValue));
    } catch (const COleException&) {
        return fallback;
    }
}

// Writes without checking the range; a caller that needs the check calls _IsValueValid first.
int BaseViewManager::_SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const SvcDbItemStruct* record = _LookupControl(id);
    RegistryIdType address[5] = {};
    if (!record || !ConvertedAddress(*record, m_nInstance, address)) return 0;
    return SUCCEEDED(_GetRegistryInterface()->SetAttribute(address, attribute, value)) ? 1 : 0;
}

// Answers 1 only when the limits could be read and the value lies within them, so 0 means either
// out of range or impossible to check.
int BaseViewManager::_IsValueValid(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (attribute != ATTR_cvxValue) return 0;
    const SvcDbItemStruct* record = _LookupControl(id);
    RegistryIdType address[5] = {};
    if (!record || !ConvertedAddress(*record, m_nInstance, address)) return 0;
    IRegistry* reg = _GetRegistryInterface();
    TqlVariant type, limit;
    int64_t t = 0;
    if (FAILED(reg->GetAttribute(address, ATTR_AtomicDataType, type)) || !VariantToInt64(type, t)) return 0;
    switch (t) {
    // These types are compared as numbers with both limits included: with a minimum of 0 and a
    // maximum of 10, 10 passes and 10.5 does not.
    case 1: case 2: case 3: case 4: case 7: case 16: case 17: {
        TqlVariant lo, hi;
        if (FAILED(reg->GetAttribute(address, ATTR_Min, lo)) || FAILED(reg->GetAttribute(address, ATTR_Max, hi)))
            return 0;
        const double v = static_cast<double>(value);
        return static_cast<double>(lo) <= v && v <= static_cast<double>(hi) ? 1 : 0;
    }
    // For these types the maximum limits the length of the text, not its value: with a maximum of
    // 8, a text of size 8 passes and one of size 9 fails.
    case 8: case 18: {
        if (FAILED(reg->GetAttribute(address, ATTR_Max, limit))) return 0;
        return static_cast<double>(value.GetText().size()) <= static_cast<double>(limit) ? 1 : 0;
    }
    default:
        return 0;
    }
}

// Compares with what the registry holds now. 0 also covers another attribute, a missing record and
// a failed read, so it does not prove that the values are equal.
int BaseViewManager::_HasValueChanged(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (attribute != ATTR_cvxValue) return 0;
    const SvcDbItemStruct* record = _LookupControl(id);
    RegistryIdType address[5] = {};
    if (!record || !ConvertedAddress(*record, m_nInstance, address)) return 0;
    TqlVariant current;
    if (FAILED(_GetRegistryInterface()->GetAttribute(address, ATTR_cvxValue, current))) return 0;
    return current != value ? 1 : 0;
}

// Binds the control to the parameter of another control id, using the instance the caller gives
// and not the page's m_nInstance. If that parameter has no publisher, the control is disabled and
// hidden.
IDataPublisher* BaseViewManager::_SupportPhantomControl(UINT id, UINT sourceId, UINT instance) {
    const SvcDbItemStruct* source = _LookupControl(sourceId);
    RegistryIdType address[5] = {};
    IDataPublisher* publisher =
        source && ConvertedAddress(*source, instance, address) ? PublisherOf(address) : nullptr;
    IViewkit* control = GetControl(id);
    if (!publisher) {
        DisableAndHide(id);
        return nullptr;
    }
    if (control) control->SetDataSource(publisher, source->attribute);
    return nullptr;
}

// The container's subscriber learns of changes of the borrowed parameter
// with the control id as the cookie; it is not polled for it.
IDataPublisher* BaseViewManager::_SubscribeForUpdateNotification(UINT id, UINT sourceId, UINT instance,
                                                                 AttributeIdEnum attribute) {
    const SvcDbItemStruct* source = _LookupControl(sourceId);
    RegistryIdType address[5] = {};
    IDataPublisher* publisher =
        source && ConvertedAddress(*source, instance, address) ? PublisherOf(address) : nullptr;
    if (!publisher) {
        DisableAndHide(id);
        return nullptr;
    }
    CUApp* uapp = GetpUApp();
    // Without a container subscriber no subscription is made, and the control stays as it is.
    if (IDataSubscriber* subscriber = uapp ? uapp->GetIDataSubscriber() : nullptr)
        publisher->Subscribe(subscriber, attribute, 0, id);
    return nullptr;
}

int BaseViewManager::_RedirectControl(UINT id, UINT sourceId, AttributeIdEnum attribute) {
    const SvcDbItemStruct* source = _LookupControl(sourceId);
    IViewkit* control = GetControl(id);
    if (!source || !control) return 0;
    // The record's address is used as it stands, with no instance conversion. Failure is only
    // reported by 0; the control is not hidden as in the two methods above.
    IDataPublisher* publisher = PublisherOf(source->address);
    if (!publisher) return 0;
    return control->SetDataSource(publisher, attribute) == S_OK ? 1 : 0;
}

DWORD BaseViewManager::GetDragHandle(const QMimeData* data) {
    if (!data) return 0;
    // A drop without the format and one that carries the value 0 both give 0.
    return SvcDragValue(*data, kSvcFormatHandle).value_or(0);
}

std::vector<int> BaseViewManager::CollectDragHandles(TqlNode<>* branch) {
    std::vector<int> out;
    // The lambda is held in a std::function so that it can call itself by name. It loops over
    // siblings and recurses only into children, so the depth of the calls follows the depth of the
    // tree and not the length of a level.
    std::function<void(TqlNode<>*)> walk = [&](TqlNode<>* n) {
        for (; n; n = n->GetNext()) {
            int handle = 0;
            if (auto* d = dynamic_cast<DragDataNode*>(n); d && d->GetDragType() == DRAG_HANDLE && d->GetDragData(handle))
                out.push_back(handle);
            // The node's own handle is stored before its children are visited: a node with 5, its
            // child with 7 and its next sibling with 9 give 5, 7, 9. The loop only moves forward,
            // so each level starts at FindHead.
            if (n->GetChild()) walk(n->GetChild()->FindHead());
        }
    };
    // The walk starts with the children, so a handle on the branch node itself is not collected.
    if (branch && branch->GetChild()) walk(branch->GetChild()->FindHead());
    return out;
}
