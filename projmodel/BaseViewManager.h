// The controller of one setup page: shows one dialog template of the
// family's resource module in the container's soft view, keeps the soft
// controls the view creates for it, and binds each control to the registry
// parameter the container's control table names for its id, unless the
// derived page takes the control over (_FirstChangeMapping). The container
// forwards the view's calls, its publisher's calls and the tree events to
// the current page; every virtual below answers the base result given.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlNode.h"
#include "corelib/TqlVariant.h"
#include "platform/archive.h"
#include "projmodel/SvcDbItemStruct.h"
#include "viewkit/ViewkitTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CSoftView;
class CUApp;
class IDataPublisher;
class IDataSubscriber;
class IRegistry;
class IViewkit;
class QMimeData;
class UAppNodeBase;
class DragDataNode;

class BaseViewManager : public CObject {
public:
    static constexpr UINT kSizedControl = 44001;  // the control a page stretches to the view's edges

    BaseViewManager(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~BaseViewManager() override;  // frees only the control map
    BaseViewManager(const BaseViewManager&) = delete;
    BaseViewManager& operator=(const BaseViewManager&) = delete;

    virtual int _CleanUpNode();
    virtual int SupportControl(IViewkit* control);
    virtual int DialogLoaded(UINT dialogId);
    virtual int DisplayDialog(UINT instance);
    virtual int Initialize(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    virtual int SetSize(UINT dialogId, RECT& viewRect);
    virtual unsigned short GetInstance() { return m_nInstance; }
    virtual int ChangeOnlineStatus(UINT online);
    virtual int StopImmediateCommand();
    virtual int HandleCommand(UINT commandId);
    virtual void RefreshView();
    virtual int IsDialogLoaded() { return m_bDialogLoaded; }
    virtual int GetValue(UINT controlId, std::string& text);
    virtual int GetValue(UINT controlId, int& value);
    virtual int SetValue(UINT controlId, UINT value, DWORD data);
    virtual int SetValue(UINT controlId, DWORD value);
    virtual int SetValue(UINT controlId, std::string text);
    virtual int SetValue(UINT controlId, int value);
    virtual int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value);
    virtual int GetAttribute(HWND requester, AttributeIdEnum attribute, TqlVariant& value);
    virtual int GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute, TqlVariant& value);
    virtual int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value);
    // A control's change reaches the page once at a time: a device command
    // it starts runs the event loop while it waits, and a second change of
    // the same control meanwhile (a second click on a command button) is
    // refused, not queued behind the first.
    virtual int SetAttribute(HWND originator, AttributeIdEnum attribute, TqlVariant& value);
    virtual int SetAttribute(IDataSubscriber* originator, AttributeIdEnum attribute, TqlVariant& value);
    virtual int Subscribe(HWND window, AttributeIdEnum attribute, int poll, DWORD cookie);
    virtual int Subscribe(IDataSubscriber* subscriber, int poll, DWORD cookie);
    virtual int Unsubscribe(HWND window, AttributeIdEnum attribute);
    virtual int Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute);
    virtual int OnAttributeChange(AttributeIdEnum attribute, DWORD cookie);
    virtual int OnClose();
    virtual int TreeChanged(UINT controlId, DWORD item);
    virtual int NodeChanged(UINT controlId, DWORD item, UINT column, std::string& text);
    virtual int Expand(UINT controlId, DWORD item);
    virtual int Collapse(UINT controlId, DWORD item);
    virtual int BeginDrag(UINT controlId, DWORD item);
    virtual int LeftClick(UINT controlId, DWORD item);
    virtual int LeftButtonDown(UINT controlId, DWORD item);
    virtual int LeftButtonUp(UINT controlId, DWORD item);
    virtual int LeftDblClk(UINT controlId, DWORD item);
    virtual int RightClick(UINT controlId, DWORD item);
    virtual int RightDblClk(UINT controlId, DWORD item);
    virtual int KeyPressed(UINT controlId, DWORD item, UINT key, LONG flags);
    virtual int TestDrag(DWORD item, UINT controlId, const QMimeData* data);
    virtual int DropDrag(DWORD item, UINT controlId, const QMimeData* data);
    // Nonzero for a control the derived page binds itself.
    virtual int _FirstChangeMapping(UINT controlId);
    // Called once the page's dialog is loaded, for the page's own controls.
    virtual int _UpdateControls();

    int CleanUp();
    int SetUappNode(UAppNodeBase* node);
    UINT GetuiDialog() const { return m_uiDialog; }
    UAppNodeBase* GetUappNode() const { return m_pNode; }
    CUApp* GetpUApp() const;
    int SanityCheck() const { return m_pNode && m_pSoftView ? 1 : 0; }
    IViewkit* GetControl(UINT id) const;
    int AddControl(UINT id, IViewkit* control);
    int AddControl(IViewkit* control);
    int RemoveControl(UINT id);
    int UnsupportControl(IViewkit* control);
    size_t GetControlCount() const { return m_controls.size(); }
    int EnableControl(UINT id, BOOL enable);
    int ShowControl(UINT id, BOOL show);
    int SetChecked(UINT id, BOOL check);
    int RefreshControl(UINT id);
    int SetPublisherToCUApp(IViewkit* control);
    int SetPublisherToCUApp(IViewkit* control, AttributeIdEnum attribute);
    int _UpdateControl(UINT id);
    IRegistry* _GetRegistryInterface() const;
    IDataPublisher* _GetUAppDataPublisher() const;
    const SvcDbItemStruct* _LookupControl(UINT id) const;
    const SvcDbItemStruct* GetControlInfo(UINT id) const { return _LookupControl(id); }
    UINT _GetControlID(HWND window) const;
    UINT _GetControlID(IDataSubscriber* subscriber) const;
    int DoesAddressExist(const RegistryIdType* address) const;
    int GetRegistryRev() const;
    TqlVariant _GetAttribute(UINT id, AttributeIdEnum attribute);
    // The value of the control's registry item as a number; fallback when
    // it is not one.
    long ValueOf(UINT id, long fallback = 0);
    int _SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value);
    int _IsValueValid(UINT id, AttributeIdEnum attribute, TqlVariant& value);
    int _HasValueChanged(UINT id, AttributeIdEnum attribute, TqlVariant& value);
    // Borrowed bindings: the source id is looked up in the container's table.
    IDataPublisher* _SupportPhantomControl(UINT id, UINT sourceId, UINT instance);
    IDataPublisher* _SubscribeForUpdateNotification(UINT id, UINT sourceId, UINT instance,
                                                    AttributeIdEnum attribute);
    int _RedirectControl(UINT id, UINT sourceId, AttributeIdEnum attribute);
    // The variable handle a drop carries (format "tqlDragHandle"); 0 without.
    static DWORD GetDragHandle(const QMimeData* data);
    // The variable handles below a branch of a drag tree, depth first.
    static std::vector<int> CollectDragHandles(TqlNode<>* branch);

    // The view's last rectangle, kept by derived pages for their own sizing.
    RECT m_rectView{0, 0, 0, 0};

protected:
    // The control table's address of the id converted with an instance;
    // false without a record or a registry.
    bool ConvertedAddress(const SvcDbItemStruct& record, UINT instance, RegistryIdType out[5]) const;
    IDataPublisher* PublisherOf(const RegistryIdType* address) const;
    void DisableAndHide(UINT id);
    // Expires with the page: a command that waited with the window running
    // (its node may have been taken out of the tree meanwhile) looks at it
    // before it touches the page again.
    std::weak_ptr<const int> Life() const { return m_life; }

    std::map<UINT, IViewkit*> m_controls;  // the soft view owns the controls
    UINT m_uiDialog;
    CSoftView* m_pSoftView;
    UAppNodeBase* m_pNode;
    HINSTANCE m_hResources;
    unsigned short m_nInstance = 0;
    int m_bDialogLoaded = 0;

private:
    int SetFromControl(UINT id, AttributeIdEnum attribute, TqlVariant& value);
    std::vector<UINT> m_changing;  // controls whose change is being handled
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
};
