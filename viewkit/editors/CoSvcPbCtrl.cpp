/*
 * Hosts the module tree in a control's window and passes the page's calls on to it. Calls through
 * IPbModule reach the control by way of a small forwarding object, and the control hands them to
 * the tree. List, context and prefix are also remembered here, because the registry and the list
 * arrive in separate calls and the tree is attached with what is known by then. The page's setters
 * and assignment calls fail with E_FAIL until the window is attached. Calls that change an
 * assignment work on the tree's current item and then notify the page.
 */
#include "viewkit/editors/CoSvcPbCtrl.h"

#include "viewkit/editors/SvcPbTreeContainer.h"
#include "viewkit/editors/SvcPbTreeHelper.h"

#include <QResizeEvent>

// Gives the control an IPbModule face without deriving from it. It holds a plain reference to the
// control, which owns it, so a pointer to it is good only as long as the control lives.
class CoSvcPbCtrl::XPbModuleCls final : public IPbModule {
public:
    explicit XPbModuleCls(CoSvcPbCtrl& o) : m(o) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    // References are not counted: the count is fixed at 1, and Release never frees the object.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetRegistry(IRegistry* r) override { return m.SetRegistry(r); }
    HRESULT SetModuleList(ModuleList& l, int d) override { return m.SetModuleList(l, d); }
    // This call and the next two do no work; they just report whether the window is attached.
    HRESULT Reserved5() override { return m.IsAttached() ? S_OK : E_FAIL; }
    HRESULT Reserved6() override { return m.IsAttached() ? S_OK : E_FAIL; }
    HRESULT MakeWidthsEven() override { return m.IsAttached() ? S_OK : E_FAIL; }
    HRESULT SetName(const std::string& n) override { return m.SetName(n); }
    HRESULT SetTreeContext(int c) override { return m.SetTreeContext(c); }
    HRESULT TestHandle(int h) override { return m.TestHandle(h); }
    HRESULT AddHandle(int h) override { return m.AddHandle(h); }
    HRESULT AddMenuParm(int r) override { return m.AddMenuParm(r); }
    HRESULT DeleteAssignment() override { return m.DeleteAssignment(); }
    HRESULT SetPersistence(const std::string& p) override { return m.SetPersistence(p); }

private:
    CoSvcPbCtrl& m;
};

CoSvcPbCtrl::CoSvcPbCtrl() : m_xPbModule(std::make_unique<XPbModuleCls>(*this)) {}

CoSvcPbCtrl::~CoSvcPbCtrl() {
    // This must run while the members still exist, as the cleanup uses the tree, the container and
    // the list.
    if (m_attached) UnattachWindow();
}

IPbModule* CoSvcPbCtrl::GetPbModuleInterface() { return m_xPbModule.get(); }

HRESULT CoSvcPbCtrl::QueryInterface(const GUID& iid, void** out) {
    // No AddRef is needed on this path because the object's count is fixed. A null out pointer
    // falls through to the base class.
    if (out && iid == IID_IPbModule) {
        *out = static_cast<IPbModule*>(m_xPbModule.get());
        return S_OK;
    }
    return SvcSoftControl::QueryInterface(iid, out);
}

HRESULT CoSvcPbCtrl::_Initialize() {
    QWidget* w = GetWindow();
    if (!w) return E_FAIL;
    // The tree is in turn a child of the container. Both are held in QPointers, which turn null if
    // Qt deletes the widgets first, so later calls must test them.
    m_container = new SvcPbTreeContainer(w);  // owned by the item widget
    m_container->setProperty("ctrlId", 1001);
    m_container->setGeometry(0, 0, 20, 20);
    m_tree = new SvcPbTreeHelper(m_container);
    m_tree->setProperty("ctrlId", 1023);
    m_container->SetTree(m_tree);
    m_tree->setGeometry(m_container->rect());
    m_container->setGeometry(w->rect());
    m_container->show();
    m_tree->show();
    return S_OK;
}

// The tree is detached before it is deleted, and it goes before its parent container and the
// variables. The list belongs to the page, so just the pointer is dropped.
void CoSvcPbCtrl::_CleanUp() {
    if (m_tree) {
        m_tree->Detach();
        delete m_tree.data();
    }
    delete m_container.data();
    ReleaseVariables();
    m_list = nullptr;
}

HRESULT CoSvcPbCtrl::UnattachWindow() {
    if (!m_attached) return E_FAIL;
    _CleanUp();
    return SvcSoftControl::UnattachWindow();
}

bool CoSvcPbCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    // The container follows the new size of the control's window. The result is false in every
    // case, so the event goes on to its normal handling.
    if (watched == GetWindow() && event->type() == QEvent::Resize && m_container)
        m_container->setGeometry(QRect(QPoint(0, 0), static_cast<QResizeEvent*>(event)->size()));
    return false;
}

HRESULT CoSvcPbCtrl::GetWindowText(std::string& text) {
    if (!m_attached) return E_FAIL;
    text = GetWindow() ? GetWindow()->windowTitle().toStdString() : std::string();
    return E_NOTIMPL;
}

HRESULT CoSvcPbCtrl::SetResourceInstance(HINSTANCE module) {
    m_resource = module;
    return E_NOTIMPL;
}

HRESULT CoSvcPbCtrl::SetRegistry(IRegistry* registry) {
    if (!m_attached) return E_FAIL;
    KeepRegistry(registry);
    if (m_tree) {
        m_tree->SetVariables(Variables());
        // Attaching needs both the list and the variables. When the registry comes first there is
        // no list yet, and SetModuleList attaches the tree later.
        if (m_list && Variables()) m_tree->Attach(this, m_list, Variables(), m_context);
    }
    return S_OK;
}

// Keeps the address of the list, not a copy, so the page must keep it alive until another list is
// set or the window is unattached. Prefix and list are handed over before Rebuild, so the rebuild
// can use the new ones.
HRESULT CoSvcPbCtrl::SetModuleList(ModuleList& list, int direction) {
    if (!m_attached) return E_FAIL;
    m_list = &list;
    m_direction = direction;
    if (m_tree) {
        if (!m_tree->IsAttachedToList()) m_tree->Attach(this, m_list, Variables(), m_context);
        m_tree->SetPrefix(m_prefix);
        m_tree->SetList(m_list, direction);
        m_tree->Rebuild();
    }
    return S_OK;
}

HRESULT CoSvcPbCtrl::SetName(const std::string& name) {
    if (!m_attached) return E_FAIL;
    m_name = name;
    return S_OK;
}

HRESULT CoSvcPbCtrl::SetTreeContext(int context) {
    if (!m_attached) return E_FAIL;
    m_context = context;
    if (m_tree) m_tree->SetTreeContext(context);
    return S_OK;
}

// Asks whether the parameter would fit the current item and assigns nothing. No current item
// counts as a failure.
HRESULT CoSvcPbCtrl::TestHandle(int handle) {
    if (!m_attached) return E_FAIL;
    if (!m_tree || m_tree->CurrentItem() == kPbNoItem) return E_FAIL;
    return m_tree->CanAssignHandle(handle, m_tree->CurrentItem()) ? S_OK : E_FAIL;
}

HRESULT CoSvcPbCtrl::AddHandle(int handle) {
    if (!m_attached) return E_FAIL;
    if (m_tree) m_tree->AssignHandle(m_tree->CurrentItem(), handle);
    // The page is told after the tree call, so it finds the change already made.
    NotifyParent();
    return S_OK;
}

HRESULT CoSvcPbCtrl::AddMenuParm(int row) {
    if (!m_attached) return E_FAIL;
    if (m_tree) m_tree->AssignMenuParm(m_tree->CurrentItem(), row);
    NotifyParent();
    return S_OK;
}

HRESULT CoSvcPbCtrl::DeleteAssignment() {
    if (!m_attached) return E_FAIL;
    if (m_tree) {
        m_tree->ClearItem(m_tree->CurrentItem());
        m_tree->Rebuild();
    }
    NotifyParent();
    return S_OK;
}

HRESULT CoSvcPbCtrl::SetPersistence(const std::string& prefix) {
    if (!m_attached) return E_FAIL;
    m_prefix = prefix;
    // The prefix is stored as well, since SetModuleList passes it on again with each list.
    if (m_tree) m_tree->SetPrefix(prefix);
    return S_OK;
}

void CoSvcPbCtrl::NotifyParent() {
    if (INotification* n = Notification()) n->TreeChanged(ControlId(), 0);
}

void CoSvcPbCtrl::LeftClickNotify(ULONG item) {
    if (INotification* n = Notification()) n->LeftClick(ControlId(), item);
}

int CoSvcPbCtrl::GetDragSize(ULONG item) {
    // Stays 0 when no page is listening.
    int size = 0;
    if (INotification* n = Notification()) n->GetDragDataSize(ControlId(), item, size);
    return size;
}
