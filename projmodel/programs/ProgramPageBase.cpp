/*
 * Connects a program page's controls with its program node and moves text, caret and drag tree
 * between them. BindEditControl takes the controls one by one: the editor receives the node's
 * publisher, the language words, the text and the saved caret, and the tree control receives a
 * tree built for the program level. Page and node then share one editor pointer on which no
 * reference is held. CleanUpEditTab takes this apart again: compile, save the caret, close the
 * pop-ups, drop the tree, forget the editor. The destructor repeats the releases, which have
 * nothing left to do after a clean-up.
 */
#include "projmodel/programs/ProgramPageBase.h"

#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/prg/PrgLanguageParsers.h"
#include "projmodel/programs/DragTreeModel.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "projmodel/programs/UApp3ProgramBase.h"
#include "projmodel/wiring/WireNode.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/editors/IProgSubscriber.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

namespace {

// The program tools' failure sound.
void FailureBeep() { QApplication::beep(); }

// The wait cursor while a tab control loads its pages.
class ProgramPageWaitCursor {
public:
    ProgramPageWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ProgramPageWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so a copy would restore one more than was set.
    ProgramPageWaitCursor(const ProgramPageWaitCursor&) = delete;
    ProgramPageWaitCursor& operator=(const ProgramPageWaitCursor&) = delete;
};

}  // namespace

ProgramPageBase::ProgramPageBase(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                                 RegistryIdType object, RegistryIdType placeholder, int dragFilter,
                                 std::string splitterSection)
    : BaseViewManager(dialogId, node, view, resources), m_object(object), m_placeholder(placeholder),
      m_nDragFilter(dragFilter), m_strSplitter(std::move(splitterSection)) {}

ProgramPageBase::~ProgramPageBase() {
    ReleaseDragTree();
    // The pop-ups beside the page go with it (kept, to come back with it).
    if (UApp3ProgramBase* node = ProgramNode()) node->GetWndCtrl().CloseAll();
    ForgetEditor();
}

UApp3ProgramBase* ProgramPageBase::ProgramNode() const { return dynamic_cast<UApp3ProgramBase*>(m_pNode); }

bool ProgramPageBase::ProgramAddress(RegistryIdType item, RegistryIdType out[5]) const {
    IRegistry* reg = _GetRegistryInterface();
    // The template names the instance by its placeholder, and ConvertInstance puts the address for
    // the node's instance into out. Callers may use out only when the result is true.
    const RegistryIdType templ[5] = {m_object, m_placeholder, item, 0, 0};
    return reg && m_pNode && reg->ConvertInstance(templ, out, m_pNode->GetNodeInstance()) == S_OK;
}

int ProgramPageBase::IsOnline() const {
    CUApp* uapp = GetpUApp();
    return uapp && uapp->GetOnlineStatus() == 1 ? 1 : 0;
}

WireNode* ProgramPageBase::ProgramBranch(bool destination) const {
    CUApp* uapp = GetpUApp();
    auto* wiring = uapp ? dynamic_cast<ZentarWireing*>(uapp->GetWiring()) : nullptr;
    RegistryIdType at[5] = {};
    if (!wiring || !ProgramAddress(0, at)) return nullptr;
    // A destination is looked up among the output events, a source among the input events.
    WireNode* head = destination ? wiring->GetOutputEvents() : wiring->GetInputEvents();
    return head ? head->FindByAddress(at, 1) : nullptr;
}

void ProgramPageBase::ProgramRenamed(const std::string& name) {
    if (!m_pNode) return;
    m_pNode->SetCaption(name);
    if (CUApp* uapp = GetpUApp()) uapp->UpdateNode(m_pNode);
    // Both trees are tried on their own: a program without a branch in one of them is still
    // renamed in the other.
    for (bool destination : {true, false})
        if (WireNode* branch = ProgramBranch(destination); branch && branch->GetSize() > 0)
            branch->ElementAt(0).SetValue(name);
}

BOOL ProgramPageBase::PutTextToEditor(BOOL refresh) {
    UApp3ProgramBase* node = ProgramNode();
    if (!m_pEditor || !node) return FALSE;
    return SUCCEEDED(m_pEditor->SetText(node->GetText(), refresh)) ? TRUE : FALSE;
}

BOOL ProgramPageBase::GetTextFromEditor() {
    UApp3ProgramBase* node = ProgramNode();
    std::string text;
    // The node is written only after the editor has delivered its text, so a failure leaves the
    // stored program as it was.
    if (!m_pEditor || !node || FAILED(m_pEditor->GetText(text))) return FALSE;
    node->SetText(text);
    return TRUE;
}

BOOL ProgramPageBase::ForwardEditCommand(UINT id) {
    if (!m_pEditor) return FALSE;
    return m_pEditor->DoEditCommand(id) >= 0 ? TRUE : FALSE;
}

BOOL ProgramPageBase::MoveEditorCaret(int row, int column) {
    if (!m_pEditor) return FALSE;
    return SUCCEEDED(m_pEditor->SetRowCol(row, column)) ? TRUE : FALSE;
}

int ProgramPageBase::RebuildDragTree() {
    UApp3ProgramBase* node = ProgramNode();
    auto* uapp = dynamic_cast<CUAppKor3*>(GetpUApp());
    if (!node || !uapp) return 0;
    const int level = node->GetProgLevel();
    // A tree already built for this level is reused; a change from level 8 to 5, say, builds it
    // anew. The null test is needed besides the level, because ReleaseDragTree drops the tree but
    // leaves m_nDragTreeLevel unchanged.
    if (!m_pDragTree || m_nDragTreeLevel != level) {
        // The control lets go of the old tree's nodes before they go.
        if (m_pDragTreeCtrl) m_pDragTreeCtrl->RemoveAllData();
        m_pDragTree = std::make_unique<DragTreeModel>();
        if (!m_pDragTree->BuildProgramTree(&uapp->GetVariables(), static_cast<EnumUserLevel>(level),
                                           static_cast<EnumFilterDragDataNode>(m_nDragFilter), RegistryType())) {
            m_pDragTree.reset();
            return 0;
        }
        m_nDragTreeLevel = level;
    }
    if (!m_pDragTreeCtrl || !m_pDragTree->Top()) return 0;
    m_pDragTreeCtrl->SetProgressBar(uapp->GetProgressBar());
    // Also reached when the same tree is loaded once more, so the control is emptied first and
    // does not take the nodes on top of those it shows.
    if (FAILED(m_pDragTreeCtrl->RemoveAllData())) return 0;
    return SUCCEEDED(m_pDragTreeCtrl->LoadTree(*m_pDragTree->Top())) ? 1 : 0;
}

DragDataNode* ProgramPageBase::GetDragTreeTop() const { return m_pDragTree ? m_pDragTree->Top() : nullptr; }

// The control is emptied before the tree is deleted, since it points into the tree's nodes. Both
// pointers end up null, so a second call does nothing.
void ProgramPageBase::ReleaseDragTree() {
    if (m_pDragTreeCtrl) {
        m_pDragTreeCtrl->RemoveAllData();
        m_pDragTreeCtrl->Release();
    }
    m_pDragTreeCtrl = nullptr;
    m_pDragTree.reset();
}

int ProgramPageBase::RegistryType() const {
    IRegistry* reg = _GetRegistryInterface();
    RegTypeEnum type{};
    if (!reg || FAILED(reg->GetCurrentRegistryType(type))) return 0;
    return static_cast<int>(type);
}

int ProgramPageBase::StoredProgLevel() { return static_cast<int>(TqlWinRegistry().GetUserLevel("ProgLevel")); }

void ProgramPageBase::RefreshView() {
    // Setting the program's level refreshes the program's page again.
    if (m_bRefreshing) return;
    m_bRefreshing = 1;
    if (UApp3ProgramBase* node = ProgramNode()) node->SetProgLevel(StoredProgLevel());
    // Comes after SetProgLevel, because RebuildDragTree takes the level from the node and not from
    // the registry.
    RebuildDragTree();
    m_bRefreshing = 0;
}

int ProgramPageBase::LoadTabs(const std::vector<std::pair<UINT, std::string>>& tabs) {
    IViewkit* control = GetControl(kTab);
    auto* tab = QueryControl<ITab>(control, IID_ITab);
    if (!tab) return 0;
    ProgramPageWaitCursor wait;
    control->ShowWindow(FALSE);
    if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
    for (const auto& [dialog, caption] : tabs) tab->LoadDialog(dialog, caption, m_nInstance);
    control->ShowWindow(TRUE);
    tab->Release();
    return 1;
}

int ProgramPageBase::BindEditControl(UINT controlId, IViewkit* control) {
    CUApp* uapp = GetpUApp();
    UApp3ProgramBase* node = ProgramNode();
    switch (controlId) {
    case kEditor: {
        m_pEditor = QueryControl<IProgSubscriber>(control, IID_IProgSubscriber);
        if (!m_pEditor || !node) return 0;
        // The editor counts no references: the page only forgets it.
        m_pEditor->Release();
        if (FAILED(m_pEditor->SetPublisher(node->GetProgPublisher()))) {
            // The node has not been given this editor yet, so clearing the page's pointer is
            // enough to undo the binding.
            m_pEditor = nullptr;
            return 0;
        }
        node->SetEditor(m_pEditor);
        // Motion, real-time and cyclic programs are all of the motion language.
        m_pEditor->SetLanguageWords(PrgLanguageKeywords(false), PrgLanguageWholeStatements());
        // The saved caret is a position in this text, so the text goes in first. On the first
        // visit the caret is row 0, column 0.
        PutTextToEditor(TRUE);
        m_pEditor->SetRowCol(m_nSavedRow, m_nSavedColumn);
        int toolBar = 0;
        node->GetToolBarId(&toolBar);
        m_pEditor->SetToolBarResourceId(static_cast<UINT>(toolBar));
        return 1;
    }
    case kDragTree: {
        SetPublisherToCUApp(control);
        // A control bound earlier is let go before its pointer is overwritten, or its reference
        // would be lost. Unlike the editor's, this reference is held until ReleaseDragTree.
        ReleaseDragTree();
        m_pDragTreeCtrl = QueryControl<ITreeList>(control, IID_ITreeList);
        if (!m_pDragTreeCtrl || !node) return 0;
        m_pDragTreeCtrl->SetMenu(node->GetLevelMenu());
        if (FAILED(control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources))) return 0;
        if (uapp) m_pDragTreeCtrl->SetImageList(&uapp->GetProgramImageList());
        // RefreshView rather than RebuildDragTree alone: the node first takes over the stored
        // level, and the tree is then built for it and loaded into the control just bound.
        RefreshView();
        return 1;
    }
    case kPublisherAnchor:
    case kVariablesPopUp:
        SetPublisherToCUApp(control);
        return 1;
    case kSplitter: {
        auto* splitter = QueryControl<ISplitter>(control, IID_ISplitter);
        if (!splitter) return 0;
        if (uapp) splitter->SetContainer(uapp);
        splitter->CreateLeftPane(kDragTreePane);
        splitter->CreateRightPane(kEditorPane);
        splitter->SetPersistence(m_strSplitter);
        // The splitter is needed only for this set-up, so its reference is given back at once.
        splitter->Release();
        return 1;
    }
    default:
        return -1;
    }
}

int ProgramPageBase::FillDialog(UINT controlId, RECT& viewRect) {
    // Only the size comes from viewRect, the position is the pane's own origin: a view from x 10
    // to 210 gives a width of 200. A control that does not exist yet is skipped and still counts
    // as handled.
    if (IViewkit* control = GetControl(controlId))
        control->SetWindowPos(0, 0, viewRect.right - viewRect.left, viewRect.bottom - viewRect.top);
    return 1;
}

int ProgramPageBase::SizeEditDialog(UINT dialogId, RECT& viewRect) {
    switch (dialogId) {
    case kEditDialog:
        return FillDialog(kSplitter, viewRect);
    case kDragTreePane:
        return FillDialog(kDragTree, viewRect);
    case kEditorPane:
        return FillDialog(kEditor, viewRect);
    case kVariablesPopUpDialog:
        return FillDialog(kVariablesPopUp, viewRect);
    default:
        return -1;
    }
}

void ProgramPageBase::CleanUpEditTab() {
    m_bDialogLoaded = 0;
    // A failed compile marks its lines; it never keeps the page.
    if (UApp3ProgramBase* node = ProgramNode()) node->ParseProgram(0, 0, 1);
    if (m_pEditor) {
        int row = 0;
        int column = 0;
        // When the editor cannot tell its position, the one saved earlier stays.
        if (SUCCEEDED(m_pEditor->GetRowCol(&row, &column))) {
            m_nSavedRow = row;
            m_nSavedColumn = column;
        }
    }
    // The pop-ups close with the page and keep their objects to come back.
    if (UApp3ProgramBase* node = ProgramNode()) node->GetWndCtrl().CloseAll();
    // Needs the editor pointer, so it stands before ForgetEditor.
    if (m_pEditor) m_pEditor->ClosePopUp();
    ReleaseDragTree();
    ForgetEditor();
}

void ProgramPageBase::EditDialogLoaded(UINT dialogId) {
    if (dialogId != kEditDialog) return;
    // CloseAll kept the pop-up objects, so their windows are made again here. A pop-up closed
    // through its proxy's WM_CLOSE was deleted and does not come back.
    if (UApp3ProgramBase* node = ProgramNode()) node->GetWndCtrl().DisplayAll();
}

void ProgramPageBase::ForgetEditor() {
    // The node's pointer is cleared only while it is still this page's editor; one set by another
    // page stays.
    if (UApp3ProgramBase* node = ProgramNode(); node && node->GetEditor() == m_pEditor) node->SetEditor(nullptr);
    m_pEditor = nullptr;
}

int ProgramPageBase::LeftDblClk(UINT controlId, DWORD item) {
    if (controlId == kDragTree || controlId == kVariablesPopUp) {
        TqlNode<>* node = CoSvcTreeCtrl::FindNode(item);
        // Only an item whose column 0 holds 2 under kPasteAttribute is pasted. Other items, and
        // other controls, fall through to the beep.
        if (node && node->GetSize() > 0 && node->ElementAt(0).GetAttribute(kPasteAttribute) == 2) {
            if (!m_pEditor) return 0;
            // The editor pastes the item's program text from the clipboard.
            std::string text;
            // The text travels over the clipboard, so it replaces whatever the user had copied
            // before.
            if (auto* drag = dynamic_cast<DragDataNode*>(node); drag && drag->GetDragData(text))
                QGuiApplication::clipboard()->setText(QString::fromStdString(text));
            return SUCCEEDED(m_pEditor->Paste()) ? 1 : 0;
        }
    }
    FailureBeep();
    return 1;
}

int ProgramPageBase::KeyPressed(UINT controlId, DWORD item, UINT key, LONG) {
    // The paste key acts like a double click, but only in the drag tree; other keys and controls
    // are answered with 1 and no action.
    if (controlId == kDragTree && key == kPasteKey) return LeftDblClk(controlId, item);
    return 1;
}
