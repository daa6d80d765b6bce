// The module assignment control: a tree of the page's module list (blocks of
// 16-bit words, for the Profibus modules, EtherNet/IP assemblies, packed
// control and status words and the option module's comms words), with each
// word's or bit's assignment. Parameters are assigned by the page's calls
// (IPbModule::AddHandle, AddMenuParm) or by dropping them on the tree;
// assignments are moved or removed by dragging inside the tree. The list is
// the page's; the tree changes it in place and tells the page after every
// change (INotification::TreeChanged).
#pragma once
#include "viewkit/editors/IPbModule.h"
#include "viewkit/editors/SvcFieldbusMapCtrl.h"
#include "viewkit/editors/SvcPbTreeContainer.h"
#include "viewkit/editors/SvcPbTreeHelper.h"

#include <QPointer>

#include <memory>

class CoSvcPbCtrl : public SvcFieldbusMapCtrl {
    Q_OBJECT
public:
    CoSvcPbCtrl();
    ~CoSvcPbCtrl() override;

    static SvcSoftControl* CreateObject() { return new CoSvcPbCtrl; }
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    IPbModule* GetPbModuleInterface();

    // IPbModule.
    HRESULT SetRegistry(IRegistry* registry);
    HRESULT SetModuleList(ModuleList& list, int direction);
    HRESULT SetName(const std::string& name);
    HRESULT SetTreeContext(int context);
    HRESULT TestHandle(int handle);
    HRESULT AddHandle(int handle);
    HRESULT AddMenuParm(int row);
    HRESULT DeleteAssignment();
    HRESULT SetPersistence(const std::string& prefix);

    HRESULT UnattachWindow() override;
    HRESULT GetWindowText(std::string& text) override;
    HRESULT SetResourceInstance(HINSTANCE module) override;

    // What the tree tells the page.
    void NotifyParent();
    void LeftClickNotify(ULONG item);
    int GetDragSize(ULONG item);
    INotification* PageNotification() const { return Notification(); }

    // The tree, while attached (null otherwise).
    SvcPbTreeHelper* Tree() const { return m_tree.data(); }
    const std::string& Name() const { return m_name; }

protected:
    HRESULT _Initialize() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;

private:
    class XPbModuleCls;
    void _CleanUp();

    std::unique_ptr<XPbModuleCls> m_xPbModule;
    QPointer<SvcPbTreeContainer> m_container;
    QPointer<SvcPbTreeHelper> m_tree;
    ModuleList* m_list = nullptr;
    int m_direction = 0;
    int m_context = 0;
    std::string m_name;
    std::string m_prefix = "Module";
    HINSTANCE m_resource{};
};
