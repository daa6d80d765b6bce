/*
 * Shows an instance collection in a tree list and passes clicks on it to the collection.
 * _FirstChangeMapping has to run first: it obtains the list, sets it up and fills it through
 * RefreshView, which can be called again later to reload. Clicks arrive with an item id, which is
 * resolved to an instance before the collection sees it. The list reference is held until
 * _CleanUpNode or the destructor lets it go.
 */
#include "projmodel/vmCommonInstances.h"

#include "projmodel/CUApp.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/UAppCommonInstance.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

vmCommonInstances::vmCommonInstances(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                                     std::string persistenceName)
    : BaseViewManager(dialogId, node, view, resources), m_strPersistence(std::move(persistenceName) + "_Window") {}

vmCommonInstances::~vmCommonInstances() {
    if (m_pTreeList) m_pTreeList->Release();
}

UApp3CommonInstances* vmCommonInstances::Collection() const { return dynamic_cast<UApp3CommonInstances*>(m_pNode); }

// Null when the item's node is of another class, so callers must allow for no instance.
UAppCommonInstance* vmCommonInstances::InstanceOfItem(DWORD item) {
    return dynamic_cast<UAppCommonInstance*>(CoSvcTreeCtrl::FindNode(item));
}

int vmCommonInstances::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    if (controlId != kTreeControl) return 1;
    SetPublisherToCUApp(control);
    void* found = nullptr;
    if (FAILED(control->QueryInterface(IID_ITreeList, &found)) || !found) return 0;
    // QueryInterface handed over a reference that this page now owns, so one kept from an earlier
    // mapping is released before it is replaced.
    if (m_pTreeList) m_pTreeList->Release();
    m_pTreeList = static_cast<ITreeList*>(found);
    m_pTreeList->RemoveAll();
    UApp3CommonInstances* collection = Collection();
    m_pTreeList->SetMenu(collection ? collection->GetCommandItems() : nullptr);
    CUApp* uapp = GetpUApp();
    control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources);
    if (uapp) m_pTreeList->SetImageList(&uapp->GetStandardImageList());
    m_pTreeList->SetDragType(0);
    // A factor is a multiple of the heading's text width; the header's own
    // margins need more than 1 for "Number" to show whole.
    m_pTreeList->SetColumns({"Name", "Number", "Key Data"}, {-150.0f, 1.6f, 6.0f});
    m_pTreeList->SetPersistence(m_strPersistence);
    // Must follow the assignment of m_pTreeList, as RefreshView does nothing while it is null.
    RefreshView();
    return 1;
}

int vmCommonInstances::SetSize(UINT, RECT& viewRect) {
    // A rectangle without width or height is refused and the list keeps its size. Otherwise only
    // the extent counts: 10,20 to 110,70 gives a list of 100 by 50 at 0,0.
    if (viewRect.right == viewRect.left || viewRect.bottom == viewRect.top) return 0;
    if (IViewkit* control = GetControl(kTreeControl))
        control->SetWindowPos(0, 0, viewRect.right - viewRect.left, viewRect.bottom - viewRect.top);
    return 1;
}

void vmCommonInstances::RefreshView() {
    UApp3CommonInstances* collection = Collection();
    if (!m_pTreeList || !collection) return;
    int ok = 1;
    std::string messages;
    collection->LoadFromRegistry(ok, messages, 0);
    if (TqlNode<>* first = collection->GetChild()) {
        m_pTreeList->LoadTree(*first->FindHead());
    } else {
        // RemoveAll takes the headings too: an empty collection keeps them.
        m_pTreeList->RemoveAllData();
    }
}

int vmCommonInstances::LeftClick(UINT controlId, DWORD item) {
    if (controlId != kTreeControl) return 0;
    // An item that is no instance is passed on as null, not ignored.
    if (UApp3CommonInstances* collection = Collection()) collection->SetCurrentInstance(InstanceOfItem(item));
    return 1;
}

int vmCommonInstances::LeftDblClk(UINT controlId, DWORD item) {
    if (controlId != kTreeControl) return 0;
    UApp3CommonInstances* collection = Collection();
    UAppCommonInstance* instance = InstanceOfItem(item);
    if (collection && collection->GetUApp()) {
        collection->SetCurrentInstance(instance);
        if (instance) collection->GetUApp()->RequestNodePage(instance);
    }
    return 1;
}

int vmCommonInstances::_CleanUpNode() {
    m_bDialogLoaded = 0;
    if (m_pTreeList) m_pTreeList->Release();
    // Keeps the destructor from releasing the same reference again and makes a later RefreshView
    // return early.
    m_pTreeList = nullptr;
    return 1;
}
