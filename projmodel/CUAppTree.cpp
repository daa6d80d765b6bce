// The container's side of the choice tree, the advanced views and the menu
// commands.
#include "corelib/CCmdUI.h"
#include "corelib/IRegistry.h"
#include "corelib/KorBaseCalculationObject.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/UAppNodeFactory.h"
#include "trace/Utils.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITreeList.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {
std::string TreeIniFile() {
    std::string path;
    GetINIFileName(path);
    return path;
}

// Compares as plain integers, so the type lists can be written as numbers.
bool OneOf(RegTypeEnum t, std::initializer_list<int> types) {
    return std::find(types.begin(), types.end(), static_cast<int>(t)) != types.end();
}

constexpr DWORD kTreeAttrExpanded = UAppNodeBase::kAttrExpanded;
constexpr DWORD kAttrRedraw = UAppNodeBase::kAttrRedraw;

// Whether n is node or lies under it in the tree.
bool IsInSubtree(const UAppNodeBase* n, const UAppNodeBase* node) {
    // Walks up through the parents, so the cost is the depth of n. The node itself counts as
    // inside; a null n gives false.
    for (const TqlNode<>* p = n; p; p = p->GetParent())
        if (p == node) return true;
    return false;
}

}  // namespace

// QueryInterface hands out a counted reference: the caller must call Release once on a result that
// is not null. Null means there is no tree control or it has no such interface.
ITreeList* CUApp::TreeList() const {
    if (!m_pTreeInterface) return nullptr;
    void* found = nullptr;
    if (FAILED(m_pTreeInterface->QueryInterface(IID_ITreeList, &found))) return nullptr;
    return static_cast<ITreeList*>(found);
}

int CUApp::InitializeMainTree() {
    if (!m_pTreeInterface) return 0;
    m_pTreeInterface->SetDataSource(&m_xDataPublisher, 0);
    ITreeList* list = TreeList();
    if (!list) return 0;
    m_pTreeInterface->SetControlId(static_cast<int>(kTreeControlId));
    m_pTreeInterface->SetResourceInstance(m_hResources);
    list->SetImageList(&m_StandardImages);
    list->Release();
    _InitializeNodeTree();
    return 1;
}

// May run again: an existing root is kept and only its rows are loaded anew. Without a list the
// root is deleted and its pointer cleared, so a later call creates a fresh one.
int CUApp::_InitializeNodeTree() {
    if (!m_pRoot) m_pRoot = _CreateRootNode();
    ITreeList* list = TreeList();
    if (!list) {
        delete m_pRoot;
        m_pRoot = nullptr;
        return 0;
    }
    // The root shows the axis name; an axis without a name keeps the
    // caption the root gave itself.
    if (m_pRoot && !m_strModuleName.empty()) m_pRoot->SetCaption(m_strModuleName);
    // The option module's drive programs are kept aside: the drive-mode
    // program is owned but never shown, the drive-initialise program joins
    // the hardware branch while the advanced views are shown.
    if (m_pRoot && !m_pDriveInitNode && !m_pDriveModeNode) {
        // The comparison with m_pRoot keeps the root itself from being set aside. Once one of the
        // two nodes is held, this block is skipped, so a later run does not pull the initialise
        // node out of the hardware branch again.
        if (UAppNodeBase* init = m_pRoot->FindNode(UAppNodeBase::idRkInitialize); init && init != m_pRoot) {
            init->Detach();
            m_pDriveInitNode = init;
        }
        if (UAppNodeBase* mode = m_pRoot->FindNode(UAppNodeBase::idRkDriveMode); mode && mode != m_pRoot) {
            mode->Detach();
            m_pDriveModeNode = mode;
        }
    }
    // Old rows go first, or a repeated call would load the nodes on top of them. The same order is
    // kept wherever the tree is reloaded.
    list->RemoveAllData();
    if (m_pRoot) list->LoadTree(*m_pRoot);
    list->SetTreeOption(1);
    m_TreeMenu.RemoveAll();
    m_TreeMenu.SetItem(0, kCmdNew, "&New", 0, 1);
    m_TreeMenu.SetItem(1, kCmdDelete, "&Delete", 1, 1);
    list->SetMenu(&m_TreeMenu);
    list->Release();
    _PostInitializeRootTree();
    return 1;
}

void CUApp::ReloadTree() {
    ITreeList* list = TreeList();
    if (!list) return;
    list->RemoveAllData();
    if (m_pRoot) list->LoadTree(*m_pRoot);
    list->Release();
}

// The same rebuild as ReloadTree, but a result of 0 tells the caller that there was no list.
int CUApp::RefreshChoiceTreeView() {
    ITreeList* list = TreeList();
    if (!list) return 0;
    list->RemoveAllData();
    if (m_pRoot) list->LoadTree(*m_pRoot);
    list->Release();
    return 1;
}

int CUApp::UpdateNode(UAppNodeBase* node) {
    ITreeList* list = TreeList();
    if (!list) return 0;
    list->UpdateNode(node);
    list->Release();
    return 1;
}

// Only selects the node in the tree; m_pCurrent is not set here. A result of 1 means that a tree
// control exists, not that the page was changed: a null node gives 1 too.
int CUApp::RequestNodePage(UAppNodeBase* node) {
    if (!m_pTreeCtrl) return 0;
    if (ITreeList* list = TreeList()) {
        if (node) list->SelectNode(*node);
        list->Release();
    }
    return 1;
}

// To be called before a node is deleted or detached. 1 means that neither the current node nor a
// pending change points into its subtree any more; on 0 the page was not left and the node must
// stay.
int CUApp::LeaveSubtree(UAppNodeBase* node, UAppNodeBase* fallback) {
    if (!node) return 1;
    if (IsInSubtree(m_pCurrent, node)) {
        // What the page being deleted still holds wrong goes with it.
        m_bLeavingForDelete = true;
        _ChangeView(fallback);
        m_bLeavingForDelete = false;
    }
    // The outcome is read from m_pCurrent, because the change of view may have been refused.
    if (IsInSubtree(m_pCurrent, node)) return 0;
    // A later tick would carry out the pending change and go to a node that is gone by then, so it
    // is dropped.
    if (m_bChangePending && IsInSubtree(m_pPendingNode, node)) {
        m_pPendingNode = nullptr;
        m_bChangePending = 0;
    }
    return 1;
}

// Unlike LeaveSubtree this changes no view and cannot be refused; it just clears the pointers. The
// page manager pointer goes together with the current node it belongs to.
void CUApp::ForgetSubtree(const UAppNodeBase* node) {
    if (!node) return;
    if (IsInSubtree(m_pCurrent, node)) {
        m_pCurrent = nullptr;
        m_pBvmCurrent = nullptr;
    }
    if (m_bChangePending && IsInSubtree(m_pPendingNode, node)) {
        m_pPendingNode = nullptr;
        m_bChangePending = 0;
    }
}

void CUApp::SetModuleName(const std::string& name) {
    m_strModuleName = name;
    if (m_pRoot) {
        // An empty name must not leave a blank caption: the root initializes itself again and so
        // gets its own caption back.
        if (name.empty()) m_pRoot->_Initialize();
        else m_pRoot->SetCaption(name);
        UpdateNode(m_pRoot);
    }
}

// Secure mode empties only the list. The node objects stay, so leaving the mode loads the same
// tree again.
void CUApp::SetModeSecure(int secure) {
    m_bModeSecure = secure;
    ITreeList* list = TreeList();
    if (!list) return;
    list->RemoveAllData();
    if (secure == 1) {
        list->SetTreeOption(0);
    } else {
        if (m_pRoot) list->LoadTree(*m_pRoot);
        list->SetTreeOption(1);
    }
    list->Release();
}

HRESULT CUApp::RegistryEnabled(int enabled) {
    _RegistryEnabled(enabled);
    return S_OK;
}

// Any value other than 1 disables. The root's attributes are set before the refresh, so that the
// reloaded list is built from them.
int CUApp::_RegistryEnabled(int enabled) {
    if (enabled == 1) {
        if (m_pRoot) {
            m_pRoot->SetColumnAttribute(kTreeAttrExpanded, 1);
            m_pRoot->SetColumnAttribute(kAttrRedraw, 1);
        }
        RefreshChoiceTreeView();
        m_bRegistryDisabled = 0;
    } else {
        // The root's page is shown before the tree is collapsed, so that no page below it stays
        // open.
        ChangeView(m_pRoot);
        if (m_pRoot) {
            m_pRoot->SetColumnAttribute(kTreeAttrExpanded, 0);
            m_pRoot->SetColumnAttribute(kAttrRedraw, 1);
        }
        RefreshChoiceTreeView();
        m_bRegistryDisabled = 1;
    }
    return 1;
}

// Adds or removes the nodes that depend on the registry type. Type 3 gets the advanced node under
// the setup branch, type 7 the menu parameters under the hardware branch. Without a registry the
// type stays 0, which is in neither list, so neither is added. Hiding does not look at the type.
void CUApp::ShowAdvanceTab(int show) {
    RegTypeEnum type{};
    if (m_pRegistry) m_pRegistry->GetCurrentRegistryType(type);
    bool changed = false;
    // A node that is shown is left first; it goes only when its page was
    // really left (a page or node may refuse), never while it is current.
    auto leave = [this](UAppNodeBase* node) { return LeaveSubtree(node, m_pRoot) == 1; };
    struct Optional {
        UAppNodeBase::enumTypeID id;
        const char* className;
        UAppNodeBase::enumTypeID parent;
        std::initializer_list<int> types;
    };
    const Optional nodes[] = {
        {UAppNodeBase::idAdvance, "UApp3Advance", UAppNodeBase::idSetup, {1, 2, 3, 4, 5, 6, 8, 9, 16, 17, 20}},
        {UAppNodeBase::idRkMenuParameters, "UApp3RkMenuParameters", UAppNodeBase::idHardware, {7, 21, 22}},
    };
    for (const Optional& o : nodes) {
        // The search tells whether the node is already there, so showing twice adds no second one
        // and hiding twice deletes nothing.
        UAppNodeBase* node = m_pRoot ? m_pRoot->FindNode(o.id) : nullptr;
        if (!show && node) {
            if (leave(node)) {
                delete node;
                changed = true;
            }
        } else if (show && !node && m_pRoot && OneOf(type, o.types)) {
            // The branch is looked up before the node is created; without it, no node is made that
            // would have no parent to go to.
            UAppNodeBase* parent = m_pRoot->FindNode(o.parent);
            UAppNodeBase* added = parent ? UAppNodeFactory::Create(o.className, this, m_pSoftView, m_hResources)
                                         : nullptr;
            if (added) {
                parent->AddChild(added);
                changed = true;
            }
        }
    }
    // This node is only detached, not deleted like the two above, because the same object is added
    // again when the views are next shown.
    if (m_pDriveInitNode) {
        if (!show) {
            if (leave(m_pDriveInitNode)) m_pDriveInitNode->Detach();
        } else if (m_pRoot && !m_pRoot->FindNode(UAppNodeBase::idRkInitialize)) {
            if (UAppNodeBase* hardware = m_pRoot->FindNode(UAppNodeBase::idHardware))
                hardware->AddChild(m_pDriveInitNode);
        }
        // Attaching or detaching the node is not recorded in changed, so the tree is reloaded in
        // any case here.
        ReloadTree();
    } else if (changed) {
        ReloadTree();
    }
}

// Code 1 asks for the state of a command and is turned into the -1 form, which carries the CCmdUI.
// Other codes go on unchanged.
HRESULT CUApp::OnCmdMsg(UINT id, int code) {
    if (code == 1) {
        CCmdUI ui(id);
        return OnCmdMsg(id, -1, &ui, nullptr);
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

// Code -1 updates the state and needs extra to be a CCmdUI, code 0 runs the command. A command
// that nobody handled comes back as E_NOTIMPL.
HRESULT CUApp::OnCmdMsg(UINT id, int code, void* extra, void*) {
    if (code == -1) return extra && OnUpdateCommand(static_cast<CCmdUI*>(extra)) == 1 ? S_OK : E_NOTIMPL;
    if (code == 0) return OnCommand(id) == 1 ? S_OK : E_NOTIMPL;
    return E_NOTIMPL;
}

// A command goes to the page manager if it is in the page range, then to the container's own
// cases, then to the current node and last to the root. The first one that handles it ends the
// search.
int CUApp::OnCommand(UINT id) {
    if (!m_pCurrent && !m_pRoot) return 0;
    // In secure mode the project is not shown: nothing in it is changed.
    if (m_bModeSecure) return 0;
    // An edit being typed in commits its text when it loses the focus.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Losing the focus can run handlers that delete the widget. The QPointer then turns null,
        // and the focus is not given back to a dead object.
        QPointer<QWidget> had = app->focusWidget();
        if (had) {
            had->clearFocus();
            if (had) had->setFocus();
        }
    }
    if (id >= kCmdPageFirst && id <= kCmdPageLast && m_pBvmCurrent && m_pBvmCurrent->HandleCommand(id) == 1) return 1;
    switch (id) {
    case kCmdTogglePoll:
        if (m_pRegistry) {
            m_pRegistry->DbgTogglePoll();
            // The flag is read back from the registry instead of being flipped here, so the two
            // cannot drift apart.
            m_bPollingStopped = m_pRegistry->IsDbgPollStopped() == S_OK ? 1 : 0;
        }
        return 1;
    case kCmdStopMotion:
        // The call is virtual: the motion-module container first writes the flag to the device and
        // keeps the old state if the write is refused.
        SetMotionStopped(!m_bMotionStopped);
        return 1;
    case kCmdStopImmediate:
        return m_pBvmCurrent && m_pBvmCurrent->StopImmediateCommand() ? 1 : 0;
    case kCmdAdvancedViews:
        m_bAllowAdvancedViews = !m_bAllowAdvancedViews;
        WritePrivateProfileInt("PreferencesCaldrOperation", "ShowAdvancedViews", m_bAllowAdvancedViews,
                               TreeIniFile().c_str());
        ShowAdvanceTab(m_bAllowAdvancedViews);
        return 1;
    case kCmdOnlineViews:
        m_bDisplayOnlineViews = !m_bDisplayOnlineViews;
        WritePrivateProfileInt("General", "DISPLAY_ONLINE", m_bDisplayOnlineViews, TreeIniFile().c_str());
        if (m_pCalcOnline) m_pCalcOnline->Invoke();
        return 1;
    default:
        break;
    }
    if (!m_pCurrent) return 0;
    // The root is asked only when the current node returned 0.
    if (m_pCurrent->OnCommand(id, 0)) return 1;
    return m_pRoot ? m_pRoot->OnCommand(id, 0) : 0;
}

int CUApp::OnUpdateCommand(CCmdUI* ui) {
    if (!ui || !m_pCurrent || !m_pRoot) return 0;
    const UINT id = ui->m_nID;
    // Secure mode: the project's commands and its printing are unavailable.
    if (m_bModeSecure && ((id >= kCmdNew && id <= 20200) || id == kCmdPrint || id == kCmdPrintPreview)) {
        ui->Enable(FALSE);
        return 1;
    }
    // The current node is asked first and only its 1 counts as an answer, while any nonzero result
    // of the root is passed on. If neither answers, the cases below still get their turn.
    if (id >= kCmdNew && id <= 20200) {
        if (m_pCurrent->OnUpdateCommand(ui, 1) == 1) return 1;
        if (int r = m_pRoot->OnUpdateCommand(ui, 0)) return r;
    }
    switch (id) {
    case kCmdStopMotion: {
        const bool online = GetOnlineStatus() == 1;
        ui->Enable(online);
        // Offline the button is shown unchecked, even if the stored state still says stopped.
        ui->SetCheck(online && m_bMotionStopped == 1 ? 1 : 0);
        return 1;
    }
    case kCmdStopImmediate:
        ui->Enable(GetOnlineStatus() == 1);
        return 1;
    case kCmdAdvancedViews:
        ui->Enable(TRUE);
        ui->SetCheck(m_bAllowAdvancedViews);
        return 1;
    case kCmdOnlineViews:
        ui->Enable(TRUE);
        ui->SetCheck(m_bDisplayOnlineViews);
        return 1;
    case kCmdPrint:
    case kCmdPrintPreview:
        ui->Enable(TRUE);
        return 1;
    default:
        return 0;
    }
}
