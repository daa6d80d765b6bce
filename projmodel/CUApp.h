// The user-application container of one open project: owns the node tree
// that mirrors the project's registry, knows the current node and page,
// switches pages on the view's tick, forwards the soft controls' and the
// choice tree's events to the current page, and relays the online status to
// the page and the nodes. The soft view serves it as its owner. A device
// family derives its own container (its root, its control table, its online
// calculation and units assistant).
//
// Threads: the container lives on the GUI thread. An online status computed
// on another thread (the registry's) is posted to the GUI thread and applied
// there, so pages, nodes and controls only ever see it on the GUI thread.
#pragma once
#include "corelib/IDataPublisher.h"
#include "corelib/TqlOnCmdItem.h"
#include "projmodel/ZentarViewkitLookup.h"
#include "viewkit/CBaseUAppContainer.h"
#include "viewkit/INotification.h"

#include <QIcon>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BaseViewManager;
class CCmdUI;
class CoSvcTreeCtrl;
class CProgressBar;
class CSoftView;
class ICmp;
class IRegistry;
class ITreeList;
class IUAppWiring;
class PrintJob;
class ZentarNvm;
class KorBaseCalculationObject;
class QMimeData;
class QWidget;
class UAppNodeBase;
namespace plat {
class Window;
}

class CUApp : public CBaseUAppContainer {
public:
    static constexpr UINT kTreeControlId = 101;
    static constexpr UINT kTimerId = 100;
    static constexpr UINT kTimerPeriodMs = 100;
    static constexpr UINT kStandardImagesBitmap = 4006;
    static constexpr UINT kProgramImagesBitmap = 4007;
    // Context-menu commands of the choice tree, handled by the family.
    static constexpr UINT kCmdNew = 19250;
    static constexpr UINT kCmdDelete = 19251;
    // Menu commands the container handles itself.
    static constexpr UINT kCmdPageFirst = 19256;
    static constexpr UINT kCmdPageLast = 19260;
    static constexpr UINT kCmdTogglePoll = 19266;
    static constexpr UINT kCmdStopMotion = 19341;
    // Ctrl+Break and Pause (through the main window): the page shown stops at once.
    static constexpr UINT kCmdStopImmediate = 19343;
    static constexpr UINT kCmdAdvancedViews = 19344;
    static constexpr UINT kCmdOnlineViews = 19345;
    static constexpr UINT kCmdPrint = 57607;
    static constexpr UINT kCmdPrintPreview = 57609;
    static constexpr UINT kBlankHelpContext = 0x20000 + 4012;

    CUApp();
    ~CUApp() override;
    CUApp(const CUApp&) = delete;
    CUApp& operator=(const CUApp&) = delete;

    // The container's own virtual operations.
    virtual UAppNodeBase* _CreateRootNode();
    virtual void _PostInitializeRootTree();
    virtual void _PreDeleteRootTree();
    virtual int SetMotionStopped(int stopped);
    virtual int InitializeDerived();
    virtual HRESULT GetStatusBarProfilerString(std::string& text, UINT index);
    virtual int UpdateStatusBarWithProgramControllerAndMotionProfile();
    virtual int _DoTick(UINT timerId);

    // Binds the container to the project view; the module is the one that
    // GetResourceDllName names. Returns 1.
    int Initialize(IRegistry* registry, CoSvcTreeCtrl* tree, CSoftView* view, HINSTANCE resources);
    void SetICmp(ICmp* cmp) { m_pICmp = cmp; }
    HRESULT SetProgressBar(CProgressBar* bar);
    void SetFilename(const std::string& name) { m_strFilename = name; }
    const std::string& GetFilename() const { return m_strFilename; }
    void SetModified(int modified) { m_bModified = modified; }
    // 0 without a root; 1 when the container, the wiring or a node of the
    // tree holds a change.
    int IsModified() const;
    // Clears the container's, the wiring's and the node tree's marks.
    void ClearModified();
    // The fieldbus options of the document's template; each sets only its
    // own flag (the documents set all three, one after the other).
    void SetDeviceNetAvailable(int available) { m_bDeviceNetAvailable = available; }
    void SetProfibusAvailable(int available) { m_bProfibusAvailable = available; }
    void SetEthernetAvailable(int available) { m_bEthernetAvailable = available; }
    int GetDeviceNetFlag() const { return m_bDeviceNetAvailable; }
    int GetProfibusFlag() const { return m_bProfibusAvailable; }
    int GetEthernetFlag() const { return m_bEthernetAvailable; }
    // Whether the registry has the fieldbus module's object; 0 without a registry.
    int IsDeviceNetAvailable() const;
    int IsEthernetAvailable() const;
    int IsProfibusAvailable() const;

    // Document hooks around transfers and file operations.
    static constexpr RegistryIdType kSerialEETimeStamp[2] = {20523, 8310};
    int PreDownload();
    int PostDownload();
    int PreUpload();
    int PostUpload(IRegistry* uploaded);
    int UpdateFromNvm();
    void DeviceRestarted();
    int NotifyNewRegistry();
    void SetSerialEETimeStamp();
    void LoadFromRegistry(int& ok, std::string& errors, int continueOnFailure);
    void SendToRegistry(int& ok, std::string& errors, int continueOnFailure);
    void CreateUappFromRegistry(int& ok, std::string& errors, int continueOnFailure);
    // The registry is about to be built anew (a project file read into a
    // live document): the calculations forget the items they hold, and
    // find the new ones at their next run.
    void LetGoOfRegistryItems();
    void AmIValid(int& ok, int flags, std::string& message, int continueOnFailure);
    // The non-volatile-memory snapshot, owned by the container (the family
    // container makes it); null where the family has none.
    ZentarNvm* GetNvm() const { return m_pNvm.get(); }

    // The status-bar progress control; each does nothing without one.
    void SetupProgressBar(const std::string& text, int low, int high);
    void SetProgressBarText(const std::string& text);
    void StepProgressBar();
    void HideProgressBar();
    void SetProgressBarSmooth(int smooth);

    // The project report: asks which sections to print (the print options,
    // bits 0-5), then the title page and every node's sections into the
    // job. 0 when the user cancelled: nothing is printed and the options
    // stay as they were.
    int Print(PrintJob* job);
    void SetPrintOptions(DWORD options) { m_nPrintOptions = options; }
    // The device's name in the report, by registry type ("Kor-?" for a type
    // without one).
    static std::string DeviceNameOfType(int registryType);

    // Container interface (the soft view calls these).
    HRESULT SetSize(UINT dialogId, RECT& viewRect) override;
    HRESULT SupportControl(IViewkit* control) override;
    HRESULT ShutDown() override;
    HRESULT GetResourceDllName(std::string& name) override;
    HRESULT UnsupportControl(IViewkit* control) override;
    HRESULT DialogLoaded(UINT dialogId) override;
    HRESULT GetStatusBarRangeString(std::string& text) override;
    HRESULT F1Help() override;
    HRESULT RefreshView() override;
    HRESULT DoTick(UINT timerId) override;
    HRESULT GetPageName(std::string& name) override;
    // The view offers commands (code 0) and update requests (code 1).
    HRESULT OnCmdMsg(UINT id, int code) override;
    // Code -1: update request with a CCmdUI in extra; code 0: command.
    HRESULT OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);

    // Page switching.
    void ChangeView(UAppNodeBase* node);  // made at the next tick
    void _ChangeView(UAppNodeBase* node);  // made now
    // On a page without controls of its own (a group of the tree, a node
    // with no page), a text naming the node and what is under it.
    void _SayWhatIsUnder();
    void _SelUpdate(ULONG item);           // a click in the choice tree
    int IsChangePending() const { return m_bChangePending; }
    UAppNodeBase* GetPendingNode() const { return m_bChangePending ? m_pPendingNode : nullptr; }

    // Choice tree, advanced views and commands.
    int InitializeMainTree();
    int _InitializeNodeTree();
    int RefreshChoiceTreeView();
    int UpdateNode(UAppNodeBase* node);
    int RequestNodePage(UAppNodeBase* node);
    // Before a node goes: when it or a node below it is shown, the
    // fallback's page is shown first, and a pending change to it is
    // dropped. 0 when the shown page refused to be left (the node must stay).
    int LeaveSubtree(UAppNodeBase* node, UAppNodeBase* fallback);
    // Right before a node is deleted: the container forgets it and every
    // node below it as the current node, page or pending change (a page
    // refreshed meanwhile may have asked for the node again), so that
    // nothing, the toolbar's update above all, reaches it afterwards.
    void ForgetSubtree(const UAppNodeBase* node);
    void SetModuleName(const std::string& name);
    const std::string& GetModuleName() const { return m_strModuleName; }
    void SetModeSecure(int secure);
    HRESULT RegistryEnabled(int enabled);
    int _RegistryEnabled(int enabled);
    int IsRegistryDisabled() const { return m_bRegistryDisabled; }
    void ShowAdvanceTab(int show);
    // The family containers add their own commands and rules.
    virtual int OnCommand(UINT id);
    virtual int OnUpdateCommand(CCmdUI* ui);
    TqlOnCmdItem& GetTreeMenu() { return m_TreeMenu; }

    // Online state.
    UINT GetOnlineStatus() const;
    // Distributes a status: at once on the GUI thread, posted there from
    // any other thread.
    void ChangeOnlineStatus(UINT status);
    // Hands a command to the container's own thread: it arrives there as
    // OnCmdMsg(id, 0) when that thread takes its messages.
    void PostCommand(UINT id);
    void SimulateOnline(int simulate);
    int Is90MHz() const;
    void SetDriveEnableStatus(int enabled) { m_bDriveEnabled.store(enabled); }  // any thread
    int IsDriveEnabled() const { return m_bDriveEnabled.load(); }
    void SetOptionIDs(unsigned short option1, unsigned short option2) {
        m_nOptionId1 = option1;
        m_nOptionId2 = option2;
    }

    // The project's wiring, handed over by the family container, which owns it.
    void SetWiring(IUAppWiring* wiring) { m_pWiring = wiring; }
    IUAppWiring* GetWiring() const { return m_pWiring; }

    // Registry questions the nodes and pages ask.
    int DoesAddressExist(const RegistryIdType* address) const;
    // Whether registry has a node at address (its publisher answers).
    static bool RegistryHasAddress(IRegistry* registry, const RegistryIdType* address);
    // The registry's module interface revision; 0x7FFF without a registry.
    static int RegistryRev(IRegistry* registry);

    // Accessors.
    IRegistry* GetIRegistry() const { return m_pRegistry; }
    ICmp* GetICmp() const { return m_pICmp; }
    CSoftView* GetMainWindow() const { return m_pMainWindow; }
    CSoftView* GetSoftView() const { return m_pSoftView; }
    HINSTANCE GetResourceModule() const { return m_hResources; }
    CProgressBar* GetProgressBar() const { return m_pProgressBar; }
    UAppNodeBase* GetUappRoot() const { return m_pRoot; }
    UAppNodeBase* GetUappCurrent() const { return m_pCurrent; }
    BaseViewManager* GetBvmCurrent() const { return m_pBvmCurrent; }
    std::vector<QIcon>& GetStandardImageList() { return m_StandardImages; }
    std::vector<QIcon>& GetProgramImageList() { return m_ProgramImages; }
    KorBaseCalculationObject* GetpCalcOnline() const { return m_pCalcOnline; }
    UINT GetfLastOnlineStatus() const { return m_fLastOnlineStatus; }
    int GetShowAssignments() const { return m_bShowAssignments; }
    DWORD GetPrintOptions() const { return m_nPrintOptions; }
    int IsMotionStopped() const { return m_bMotionStopped; }
    int IsModeSecure() const { return m_bModeSecure; }
    void SetBatchTestMode(int mode) { m_bBatchTestMode = mode; }
    int GetBatchTestMode() const { return m_bBatchTestMode; }
    int AllowAdvancedViews() const { return m_bAllowAdvancedViews; }
    int GetDisplayOnlineViews() const { return m_bDisplayOnlineViews; }
    int IsPollingStopped() const { return m_bPollingStopped; }
    int IsInitialized() const { return m_bInitialized; }
    IDataPublisher* GetIDataPublisher() { return &m_xDataPublisher; }
    INotification* GetINotification() { return &m_xNotification; }
    IDataSubscriber* GetIDataSubscriber() const { return m_pSubscriber; }
    const ZentarViewkitLookup& GetControlTable() const { return m_ControlTable; }
    // The window around the project view (the soft view's parent's parent).
    QWidget* GetDocumentFrameWnd() const;

protected:
    // The family container fills these in its constructor; the container
    // owns them.
    ZentarViewkitLookup m_ControlTable;
    KorBaseCalculationObject* m_pCalcOnline = nullptr;
    KorBaseCalculationObject* m_pUnitsAssistant = nullptr;
    UAppNodeBase* m_pDriveInitNode = nullptr;  // kept by the family container
    UAppNodeBase* m_pDriveModeNode = nullptr;
    std::vector<QIcon> m_StandardImages;
    std::vector<QIcon> m_ProgramImages;
    IDataSubscriber* m_pSubscriber = nullptr;  // released at shutdown
    std::unique_ptr<ZentarNvm> m_pNvm;

    void _DeleteNodeTree();
    void _ShutdownCom();
    // The choice tree's list interface (one reference), or null.
    ITreeList* TreeList() const;

private:
    class XDataPublisherCls : public IDataPublisher {
    public:
        explicit XDataPublisherCls(CUApp& outer) : m(outer) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT GetAttribute(HWND requester, AttributeIdEnum attribute, TqlVariant& value) override;
        HRESULT GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute, TqlVariant& value) override;
        HRESULT SetAttribute(HWND originator, AttributeIdEnum attribute, TqlVariant& value) override;
        HRESULT SetAttribute(IDataSubscriber* originator, AttributeIdEnum attribute, TqlVariant& value) override;
        HRESULT Subscribe(HWND window, AttributeIdEnum attribute, int poll, ULONG cookie) override;
        HRESULT Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG cookie) override;
        HRESULT Unsubscribe(HWND window, AttributeIdEnum attribute) override;
        HRESULT Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) override;
        HRESULT Reserved(void*& out) override;

    private:
        CUApp& m;
    };
    class XNotificationCls : public INotification {
    public:
        explicit XNotificationCls(CUApp& outer) : m(outer) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT Expand(UINT ctrl, ULONG item) override;
        HRESULT Collapse(UINT ctrl, ULONG item) override;
        HRESULT BeginDrag(UINT ctrl, ULONG item) override;
        HRESULT LeftClick(UINT ctrl, ULONG item) override;
        HRESULT LeftDblClk(UINT ctrl, ULONG item) override;
        HRESULT LeftButtonDown(UINT ctrl, ULONG item) override;
        HRESULT LeftButtonUp(UINT ctrl, ULONG item) override;
        HRESULT RightClick(UINT ctrl, ULONG item) override;
        HRESULT RightDblClk(UINT ctrl, ULONG item) override;
        HRESULT KeyPressed(UINT ctrl, ULONG item, UINT key, LONG flags) override;
        HRESULT IsVectorMode() override;
        HRESULT GetDragData(UINT ctrl, ULONG item, int& handle) override;
        HRESULT GetDragData(UINT ctrl, ULONG item, std::string& text) override;
        HRESULT GetDragDataSize(UINT ctrl, ULONG item, int& size) override;
        HRESULT GetDragDataType(UINT ctrl, ULONG item, int& type) override;
        HRESULT TestDrag(ULONG item, UINT ctrl, const QMimeData* data) override;
        HRESULT DropDrag(ULONG item, UINT ctrl, const QMimeData* data) override;
        HRESULT TreeChanged(UINT ctrl, ULONG item) override;
        HRESULT NodeChanged(UINT ctrl, ULONG item, UINT column, std::string& text) override;

    private:
        CUApp& m;
    };
    HRESULT QueryOwnInterface(const GUID& iid, void** out);
    void ApplyOnlineStatus(UINT status);
    // Runs the update from the device's non-volatile memory that was asked
    // for while offline, once online and this thread holds no registry lock.
    void RunPendingNvmUpdate();
    // The node a choice-tree item value names, or null.
    static UAppNodeBase* NodeOfItem(ULONG item);
    void ReloadTree();

    UAppNodeBase* m_pRoot = nullptr;
    IUAppWiring* m_pWiring = nullptr;
    XDataPublisherCls m_xDataPublisher{*this};
    XNotificationCls m_xNotification{*this};
    HINSTANCE m_hResources = nullptr;
    std::string m_strFilename;
    CoSvcTreeCtrl* m_pTreeCtrl = nullptr;
    IViewkit* m_pTreeInterface = nullptr;
    int m_bDeviceNetAvailable = 1;
    int m_bProfibusAvailable = 1;
    int m_bEthernetAvailable = 1;
    int m_bModified = 0;
    int m_bModeSecure = 0;
    // The registries whose polling PreDownload and PreUpload suspended: the
    // matching Post hook gives back exactly that hold, and only once.
    IRegistry* m_pDownloadHold = nullptr;
    IRegistry* m_pUploadHold = nullptr;
    int m_bBatchTestMode = 0;
    UAppNodeBase* m_pCurrent = nullptr;
    BaseViewManager* m_pBvmCurrent = nullptr;
    int m_bShowAssignments = 0;
    DWORD m_nPrintOptions = 255;
    int m_bMotionStopped = 0;
    int m_bChangePending = 0;
    UAppNodeBase* m_pPendingNode = nullptr;
    bool m_bLeavingForDelete = false;  // LeaveSubtree: the page left is deleted next
    int m_bRegistryDisabled = 0;
    int m_bInitialized = 0;
    std::string m_strModuleName;
    CProgressBar* m_pProgressBar = nullptr;
    IRegistry* m_pRegistry = nullptr;
    ICmp* m_pICmp = nullptr;
    CSoftView* m_pMainWindow = nullptr;
    UINT m_fLastOnlineStatus = 0;
    unsigned short m_nOptionId1 = 0;
    unsigned short m_nOptionId2 = 0;
    TqlOnCmdItem m_TreeMenu;
    int m_bAllowAdvancedViews = 0;
    int m_bDisplayOnlineViews = 0;
    int m_bPollingStopped = 0;
    std::atomic<int> m_bDriveEnabled{0};
    int m_bSimulateOnline = 0;
    CSoftView* m_pSoftView = nullptr;
    // Receives the statuses posted from other threads, on the GUI thread.
    std::unique_ptr<plat::Window> m_pStatusWnd;
    UINT m_nStatusMsg = 0;
    UINT m_nCommandMsg = 0;
    UINT m_nNvmMsg = 0;
};

// Whether there is a container and it is online with its device (status 1).
inline bool UAppIsOnline(const CUApp* uapp) { return uapp && uapp->GetOnlineStatus() == 1; }
