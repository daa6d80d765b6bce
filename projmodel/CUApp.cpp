// The container's lifecycle, page switching and online status. The choice
// tree and the commands are in CUAppTree.cpp, the nested interfaces in
// CUAppInterfaces.cpp.
#include "projmodel/CUApp.h"

#include "appframe/MainFrame.h"
#include "corelib/CProgressBar.h"
#include "drivelink/DisconnectException.h"
#include "corelib/IRegistry.h"
#include "corelib/KorBaseCalculationObject.h"
#include "corelib/LockedBoxes.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/ImageStrip.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/winmsg.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CProjmodelApp.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/calcOnline.h"
#include "projmodel/IUAppWiring.h"
#include "projmodel/ZentarNvm.h"
#include "projmodel/RefusedCommand.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITreeList.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace {
// Shows the wait cursor while it lives (only where a GUI application runs).
class WaitCursor {
public:
    WaitCursor() : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (m_on) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on;
};

std::string IniFile() {
    std::string path;
    GetINIFileName(path);
    return path;
}
}  // namespace

CUApp::CUApp() {
    const UINT show = GetPrivateProfileInt("General", "DISPLAY_ASSIGNMENTS", 99, IniFile().c_str());
    m_bShowAssignments = show == 99 || show == 0 ? 0 : 1;
    m_nStatusMsg = ::RegisterWindowMessage("CUApp::OnlineStatus");
    m_nCommandMsg = ::RegisterWindowMessage("CUApp::Command");
    m_nNvmMsg = ::RegisterWindowMessage("CUApp::NvmUpdate");
    m_pStatusWnd = std::make_unique<plat::FunctionWindow>([this](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == m_nStatusMsg) ApplyOnlineStatus(static_cast<UINT>(w));
        if (msg == m_nCommandMsg) OnCmdMsg(static_cast<UINT>(w), 0);
        if (msg == m_nNvmMsg) RunPendingNvmUpdate();
        return 0;
    });
}

CUApp::~CUApp() {
    m_pStatusWnd.reset();  // statuses still queued are dropped with the window
    _ShutdownCom();
    delete m_pCalcOnline;
    delete m_pUnitsAssistant;
    m_pCalcOnline = nullptr;
    m_pUnitsAssistant = nullptr;
}

UAppNodeBase* CUApp::_CreateRootNode() { return nullptr; }
void CUApp::_PostInitializeRootTree() {}
void CUApp::_PreDeleteRootTree() {}

int CUApp::SetMotionStopped(int stopped) {
    m_bMotionStopped = stopped;
    return 1;
}

int CUApp::InitializeDerived() { return 0; }

void ReportRefusedCommand(const char* container, const char* what, HRESULT result, bool batchTest) {
    tqlTraceDlg::PostMsg("[%s] %s failed (0x%08x)", container, what, static_cast<unsigned>(result));
    if (batchTest) return;
    char text[256];
    std::snprintf(text, sizeof text, "The drive did not take the command \"%s\" (error 0x%08X).", what,
                  static_cast<unsigned>(result));
    ErrorBox(text, 0, "Check that the drive is connected and online, then give the command again.");
}

HRESULT CUApp::GetStatusBarProfilerString(std::string& text, UINT) {
    text.clear();
    return S_OK;
}

int CUApp::UpdateStatusBarWithProgramControllerAndMotionProfile() { return 1; }
int CUApp::_DoTick(UINT) { return 1; }

int CUApp::Initialize(IRegistry* registry, CoSvcTreeCtrl* tree, CSoftView* view, HINSTANCE resources) {
    if (!m_bInitialized) {
        if (registry) registry->SuspendPolling(1, "CUApp::Initialize");
        const std::string ini = IniFile();
        m_bAllowAdvancedViews =
            static_cast<int>(GetPrivateProfileInt("PreferencesCaldrOperation", "ShowAdvancedViews", 0, ini.c_str()));
        m_bDisplayOnlineViews = static_cast<int>(GetPrivateProfileInt("General", "DISPLAY_ONLINE", 0, ini.c_str()));
        m_pMainWindow = view;
        m_pRegistry = registry;
        if (m_pRegistry) m_pRegistry->AddRef();
        m_hResources = resources;
        CProjmodelApp::Get().SetResourceModule(resources);
        InitializeDerived();
        // The tree images of the family, unless the family chose its own:
        // bitmaps 4006 and 4007 of its module.
        if (m_StandardImages.empty()) m_StandardImages = plat::ImageStrip(resources, kStandardImagesBitmap, 16);
        if (m_ProgramImages.empty()) m_ProgramImages = plat::ImageStrip(resources, kProgramImagesBitmap, 16);
        if (m_pWiring) m_pWiring->SetRegistryPointer(m_pRegistry);
        if (m_pNvm) m_pNvm->SetRegistryPointer(m_pRegistry);
        m_pSoftView = view;
        if (view) {
            view->SetModuleInstance(resources);
            view->SetUApp(this);
        }
        m_pTreeCtrl = tree;
        m_pTreeInterface = tree ? tree->GetViewkitInterface() : nullptr;
        InitializeMainTree();
        ChangeView(m_pRoot);
        for (KorBaseCalculationObject* calc : {m_pCalcOnline, m_pUnitsAssistant})
            if (calc) {
                calc->SetRegistry(registry);
                calc->Invoke();
            }
        if (view) view->CreateTimer(kTimerId, kTimerPeriodMs);
        m_bInitialized = 1;
        ShowAdvanceTab(m_bAllowAdvancedViews);
        if (registry) registry->SuspendPolling(0, "CUApp::Initialize");
    }
    if (CWinApp* app = CWinApp::Get())
        if (auto* frame = dynamic_cast<MainFrame*>(app->GetMainWidget())) frame->OnChangeFileMenu();
    if (m_pRegistry) m_pRegistry->SetTargetModified(0);
    return 1;
}

HRESULT CUApp::SetProgressBar(CProgressBar* bar) {
    m_pProgressBar = bar;
    return S_OK;
}

HRESULT CUApp::SetSize(UINT dialogId, RECT& viewRect) {
    if (m_pBvmCurrent) m_pBvmCurrent->SetSize(dialogId, viewRect);
    return S_OK;
}

HRESULT CUApp::SupportControl(IViewkit* control) {
    if (m_pBvmCurrent) m_pBvmCurrent->SupportControl(control);
    return S_OK;
}

HRESULT CUApp::UnsupportControl(IViewkit* control) {
    if (m_pBvmCurrent) m_pBvmCurrent->UnsupportControl(control);
    return S_OK;
}

void CUApp::_SayWhatIsUnder() {
    if (!m_pCurrent || m_pCurrent == m_pRoot || !m_pSoftView) return;
    QWidget* page = m_pSoftView->GetWindow();
    if (!page) return;
    // A page with controls of its own is the node's own page.
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->property("ctrlId").isValid() && w->property("ctrlId").toInt() > 0) return;
    std::vector<std::string> under;
    for (TqlNode<>* c = m_pCurrent->GetChild() ? m_pCurrent->GetChild()->FindHead() : nullptr; c; c = c->GetNext())
        if (auto* child = dynamic_cast<UAppNodeBase*>(c); child && (!m_pTreeCtrl || m_pTreeCtrl->ItemOf(child)))
            under.push_back(child->GetCaption());
    std::string text = m_pCurrent->GetCaption();
    if (under.empty()) {
        text += " has no setup page of its own.";
    } else {
        text += " holds ";
        for (size_t i = 0; i < under.size(); ++i)
            text += (i == 0 ? "" : i + 1 == under.size() ? " and " : ", ") + under[i];
        text += ".\nChoose one of them in the project tree to show its setup page.";
    }
    // The template's own text (the family's folder page) gives way to it.
    QLabel* label = page->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(page);
        label->move(15, 15);
    }
    label->setObjectName(QStringLiteral("whatIsUnder"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(QString::fromStdString(text));
    // As wide as the page leaves it, as high as its lines need.
    const int width = std::max({label->width(), page->width() - 2 * label->x(), 200});
    label->resize(width, label->heightForWidth(width));
    label->show();
}

HRESULT CUApp::DialogLoaded(UINT dialogId) {
    _SayWhatIsUnder();
    if (!m_pBvmCurrent) return E_NOTIMPL;
    m_pBvmCurrent->DialogLoaded(dialogId);
    return S_OK;
}

HRESULT CUApp::GetResourceDllName(std::string&) { return E_FAIL; }

HRESULT CUApp::GetStatusBarRangeString(std::string& text) {
    if (m_bPollingStopped) {
        text = "Polling Stopped (<cntrl><Alt>P)";
        return S_OK;
    }
    // The position and velocity texts come from the family's online
    // calculation; without one the text stays empty.
    text.clear();
    if (auto* online = dynamic_cast<calcOnline*>(m_pCalcOnline))
        text = online->GetPosString() + " @ " + online->GetVelString();
    return S_OK;
}

HRESULT CUApp::F1Help() {
    if (!m_bInitialized) return E_FAIL;
    if (m_pCurrent && m_pCurrent->F1Help()) return S_OK;
    CProjmodelApp::Get().WinHelp(kBlankHelpContext, CProjmodelApp::kHelpContext);
    return E_NOTIMPL;
}

HRESULT CUApp::RefreshView() {
    if (!m_bInitialized) return E_FAIL;
    WaitCursor wait;
    // A change of the assignment level rebuilds the wiring's trees: the poller lets go of them first.
    AssignmentsCalcObject* poller = m_pWiring ? m_pWiring->GetAssignmentsCalcObject() : nullptr;
    if (poller) poller->SuspendOnline(1);
    if (m_pWiring) m_pWiring->UserLevelChanged();
    if (m_pBvmCurrent) m_pBvmCurrent->RefreshView();
    if (poller) poller->SuspendOnline(0);
    return S_OK;
}

HRESULT CUApp::GetPageName(std::string& name) {
    if (!m_pCurrent) return E_FAIL;
    name = m_pCurrent->GetCaption();
    return S_OK;
}

HRESULT CUApp::DoTick(UINT timerId) {
    // A line lost or a device gone offline changes no subscribed value, so
    // the online calculation is asked on every tick: it compares the
    // registry's own state and reports a change to the container.
    if (auto* online = dynamic_cast<calcOnline*>(m_pCalcOnline)) online->GetOnlineStatus();
    return _DoTick(timerId) ? S_OK : E_FAIL;
}

void CUApp::ChangeView(UAppNodeBase* node) {
    m_pPendingNode = node;
    m_bChangePending = 1;
}

void CUApp::_ChangeView(UAppNodeBase* node) {
    // A change made or dropped no longer waits: the node it named may go
    // with a rebuilt tree and must not be looked at again.
    if (node == m_pCurrent) {
        m_bChangePending = 0;
        m_pPendingNode = nullptr;
        return;
    }
    // The page being loaded is not left half built: the change waits.
    if (m_pBvmCurrent && !m_pBvmCurrent->IsDialogLoaded()) return;
    WaitCursor wait;
    const std::string caption = node ? node->GetCaption() : std::string();
    tqlTraceDlg::PostMsg("[CUApp::_ChangeView] - Changing to %s...", caption.c_str());
    m_bChangePending = 0;
    m_pPendingNode = nullptr;

    int valid = 1;
    const std::string preset = "MUST_CHANGE_ME\n!!!Cannot change view!!!";
    std::string message = preset;
    // Only what the page being left shows is checked: a program with errors
    // below it never keeps the user from the page where it is mended.
    if (m_pCurrent)
        m_pCurrent->AmIValid(valid, UAppNodeBase::kValidSave | UAppNodeBase::kValidLeavingPage, message, 0);
    if (!valid) {
        tqlTraceDlg::PostMsg("[CUApp::_ChangeView] - AmIValid failed %s", message.substr(0, 200).c_str());
        AppErrorBox(("Unable to change view - " + message).c_str(), 0);
        return;
    }
    // The assignments poller lets go of the old page's points while it changes.
    AssignmentsCalcObject* poller = m_pWiring ? m_pWiring->GetAssignmentsCalcObject() : nullptr;
    if (poller) poller->SuspendOnline(1);
    if (m_pBvmCurrent && !m_pBvmCurrent->CleanUp()) {
        if (poller) poller->SuspendOnline(0);
        return;
    }
    if (m_pCurrent) m_pCurrent->CleanUp();
    // The control that had the keyboard (the project tree the user walks)
    // keeps it: the new page does not take it away.
    QPointer<QWidget> focused = QApplication::focusWidget();
    m_pCurrent = node;
    m_pBvmCurrent = node ? node->GetViewManager() : nullptr;
    // A node without a page of its own shows the blank page, which then says
    // what is under it: the page of the node before never stays on screen.
    if (node && !m_pBvmCurrent && m_pSoftView) m_pSoftView->ChangeDialog(UAppNodeBase::kBlankPage, 0, 1);
    if (node) {
        node->RenderNode();
        const UINT status = GetOnlineStatus();
        if (m_pBvmCurrent) m_pBvmCurrent->ChangeOnlineStatus(status);
        node->ChangeOnlineStatus(status);
    }
    if (focused && focused->isVisible() && QApplication::focusWidget() != focused) focused->setFocus(Qt::OtherFocusReason);
    tqlTraceDlg::PostMsg("[CUApp::_ChangeView] - Changing to %s - Done", caption.c_str());
    if (poller) poller->SuspendOnline(0);
    // What the page left still holds wrong (a program's lines with errors,
    // kept as typed) is told once the new page shows.
    if (!m_bLeavingForDelete && message.size() > preset.size() && message.compare(0, preset.size(), preset) == 0)
        plat::MessageBox(message.substr(preset.size()) +
                             "\nThe text is kept as typed; it is not downloaded until the errors are mended.",
                         "Program Errors", MB_OK | MB_ICONEXCLAMATION);
}

void CUApp::_SelUpdate(ULONG item) {
    if (!m_bInitialized) return;
    if (UAppNodeBase* node = NodeOfItem(item)) ChangeView(node);
}

UAppNodeBase* CUApp::NodeOfItem(ULONG item) { return dynamic_cast<UAppNodeBase*>(CoSvcTreeCtrl::FindNode(item)); }

UINT CUApp::GetOnlineStatus() const {
    if (m_bSimulateOnline) return 1;
    // With the online views shown while offline, the online calculation
    // answers online whatever the line does: after a lost line the container
    // answers as the calculation does, and the pages opened then show online.
    if (m_pRegistry)
        if (auto* online = dynamic_cast<calcOnline*>(m_pCalcOnline))
            if (online->GetDisplayOnline() == 1) return 1;
    return m_fLastOnlineStatus;
}

void CUApp::PostCommand(UINT id) {
    if (m_pStatusWnd) ::PostMessage(m_pStatusWnd->Handle(), m_nCommandMsg, id, 0);
}

void CUApp::ChangeOnlineStatus(UINT status) {
    if (m_pStatusWnd && plat::CurrentThreadId() != m_pStatusWnd->OwnerThreadId()) {
        ::PostMessage(m_pStatusWnd->Handle(), m_nStatusMsg, status, 0);
        return;
    }
    ApplyOnlineStatus(status);
}

void CUApp::ApplyOnlineStatus(UINT status) {
    if (status != 1 && m_pProgressBar) m_pProgressBar->Clear();
    m_fLastOnlineStatus = status;
    if (AssignmentsCalcObject* poller = m_pWiring ? m_pWiring->GetAssignmentsCalcObject() : nullptr)
        poller->SetOnlineStatus(status == 1 ? 1 : 0);
    if (m_pNvm) {
        // An update asked for while offline runs now; a device that fails
        // it is reported in the trace, the status still goes on. Going
        // online is told while the registry holds its lock (a download or a
        // reconnection sets the online flag): the update waits on the
        // registry thread, which needs that lock, so it runs once the lock
        // is let go.
        const bool held = lockedboxes::HeldByThisThread() > 0;
        try {
            m_pNvm->SetOnlineStatus(status == 1 ? 1 : 0, !held);
        } catch (const CDisconnectExceptionBase& e) {
            tqlTraceDlg::PostMsg("[CUApp::ChangeOnlineStatus] NVM update failed: %s", e.what());
        }
        if (held && m_pNvm->IsOnline() && m_pNvm->IsRefreshPending() && m_pStatusWnd)
            ::PostMessage(m_pStatusWnd->Handle(), m_nNvmMsg, 0, 0);
    }
    if (m_pBvmCurrent) m_pBvmCurrent->ChangeOnlineStatus(status);
    if (m_pRoot) m_pRoot->ChangeOnlineStatus(status);
}

void CUApp::RunPendingNvmUpdate() {
    if (!m_pNvm || !m_pNvm->IsOnline() || !m_pNvm->IsRefreshPending() || !m_pNvm->GetRegistry()) return;
    // Only an event loop run under the lock (itself a fault) delivers the
    // request here while it is held: the update stays pending for the next
    // time the project goes online.
    if (lockedboxes::HeldByThisThread() > 0) {
        tqlTraceDlg::PostMsg("[CUApp::RunPendingNvmUpdate] the registry lock is held: the NVM update stays pending");
        return;
    }
    try {
        UpdateFromNvm();
    } catch (const CDisconnectExceptionBase& e) {
        tqlTraceDlg::PostMsg("[CUApp::ChangeOnlineStatus] NVM update failed: %s", e.what());
    }
}

void CUApp::SimulateOnline(int simulate) {
    m_bSimulateOnline = simulate;
    ChangeOnlineStatus(static_cast<UINT>(simulate));
}

int CUApp::Is90MHz() const {
    if (GetOnlineStatus() == 1) return m_nOptionId1 & 1;
    return 1;
}

int CUApp::DoesAddressExist(const RegistryIdType* address) const { return RegistryHasAddress(m_pRegistry, address) ? 1 : 0; }

int CUApp::RegistryRev(IRegistry* registry) {
    if (!registry) return 0x7FFF;
    RevEnum rev{};
    unsigned short base = 0;
    registry->GetInterfaceRev(rev, base);
    return static_cast<int>(rev);
}

bool CUApp::RegistryHasAddress(IRegistry* registry, const RegistryIdType* address) {
    if (!registry || !address) return false;
    IDataPublisher* publisher = nullptr;
    return SUCCEEDED(registry->GetPublisher(address, publisher)) && publisher;
}

QWidget* CUApp::GetDocumentFrameWnd() const {
    QWidget* view = m_pSoftView ? m_pSoftView->GetWindow() : nullptr;
    QWidget* parent = view ? view->parentWidget() : nullptr;
    return parent ? parent->parentWidget() : nullptr;
}

HRESULT CUApp::ShutDown() {
    _ShutdownCom();
    return S_OK;
}

void CUApp::_ShutdownCom() {
    for (KorBaseCalculationObject* calc : {m_pCalcOnline, m_pUnitsAssistant})
        if (calc) calc->ReleaseRegistry();
    if (m_pSoftView) {
        if (m_pBvmCurrent) m_pBvmCurrent->CleanUp();
        if (m_pCurrent) m_pCurrent->CleanUp();
        m_pSoftView->ChangeDialog(CSoftView::kBlankPage, 0, 1);
        // The view outlives the container: it must not tick it any more.
        m_pSoftView->DestroyTimer(kTimerId);
        m_pSoftView->SetUApp(nullptr);
    }
    if (m_pWiring) m_pWiring->DisconnectFromRegistry();
    if (m_pTreeInterface) {
        if (ITreeList* list = TreeList()) {
            list->RemoveAllData();
            list->Release();
        }
        // The tree outlives the container too: it lets go of the container's
        // publisher while that still exists.
        m_pTreeInterface->SetDataSource(nullptr, 0);
        m_pTreeCtrl = nullptr;
        m_pTreeInterface = nullptr;
    }
    if (m_pSubscriber) m_pSubscriber->Release();
    m_pSubscriber = nullptr;
    _DeleteNodeTree();
    // The snapshot forgets the registry with the container: a hook called
    // after the shutdown finds none and does nothing.
    if (m_pNvm) m_pNvm->SetRegistryPointer(nullptr);
    // A transfer hold the container still has goes with it.
    for (IRegistry** held : {&m_pDownloadHold, &m_pUploadHold}) {
        if (*held) (*held)->SuspendPolling(0, "ShutDown");
        *held = nullptr;
    }
    if (m_pRegistry) m_pRegistry->Release();
    m_pRegistry = nullptr;
    m_bInitialized = 0;
    m_pSoftView = nullptr;
    m_pMainWindow = nullptr;
    m_pCurrent = nullptr;
    m_pBvmCurrent = nullptr;
    m_pPendingNode = nullptr;
    m_bChangePending = 0;
    m_pProgressBar = nullptr;
    m_bRegistryDisabled = 0;
}

void CUApp::_DeleteNodeTree() {
    _PreDeleteRootTree();
    // A kept drive program goes with the tree: the tree deletes it when it
    // hangs there, else it is deleted here.
    for (UAppNodeBase** kept : {&m_pDriveInitNode, &m_pDriveModeNode}) {
        if (*kept && !(*kept)->GetParent()) delete *kept;
        *kept = nullptr;
    }
    delete m_pRoot;
    m_pRoot = nullptr;
}
