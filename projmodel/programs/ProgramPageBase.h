// What the three program pages (motion, cyclic, real-time) share: the
// "Edit" tab with its splitter over the program-function drag tree and the
// program editor, the editor bound to the program node's publisher, the
// text moved between node and editor, the caret kept between visits, the
// drag tree built for the program level, pasting from the drag tree, and
// the compile when the page is left. A page supplies its own dialog, its
// tabs and the controls of its own template.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "viewkit/IViewkit.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class IProgSubscriber;
class DragDataNode;
class DragTreeModel;
class ITreeList;
class WireNode;
class UApp3ProgramBase;

class ProgramPageBase : public BaseViewManager {
public:
    static constexpr UINT kTab = 44001;
    static constexpr UINT kEditDialog = 4055;
    static constexpr UINT kSplitter = 44088;
    static constexpr UINT kDragTreePane = 4069;
    static constexpr UINT kEditorPane = 4070;
    static constexpr UINT kVariablesPopUpDialog = 4072;
    static constexpr UINT kDragTree = 44007;
    static constexpr UINT kEditor = 44004;
    static constexpr UINT kPublisherAnchor = 44060;
    static constexpr UINT kVariablesPopUp = 44094;
    static constexpr UINT kPasteKey = 22;  // Ctrl+V
    static constexpr DWORD kPasteAttribute = 11;  // column 0: 2 when the item pastes into the editor

    // object, placeholder: the registry object of the program kind and its
    // instance placeholder; dragFilter: 0 motion, 1 real-time, 2 cyclic programs.
    ProgramPageBase(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                    RegistryIdType object, RegistryIdType placeholder, int dragFilter, std::string splitterSection);
    ~ProgramPageBase() override;

    // The node's side of the editor; each is FALSE without an editor.
    BOOL PutTextToEditor(BOOL refresh);
    BOOL GetTextFromEditor();
    BOOL ForwardEditCommand(UINT id);
    BOOL HasEditor() const { return m_pEditor != nullptr; }
    BOOL MoveEditorCaret(int row, int column);
    IProgSubscriber* GetEditor() const { return m_pEditor; }
    int GetDragFilter() const { return m_nDragFilter; }
    // Builds the program-function drag tree for the program's level (again
    // only when the level changed) and loads it into its control; the
    // result of the load, 0 when there is no tree or no control.
    int RebuildDragTree();
    // The drag tree's top node; null while none is built.
    DragDataNode* GetDragTreeTop() const;
    void GetSavedCaret(int& row, int& column) const {
        row = m_nSavedRow;
        column = m_nSavedColumn;
    }

    int LeftDblClk(UINT controlId, DWORD item) override;
    int KeyPressed(UINT controlId, DWORD item, UINT key, LONG flags) override;
    void RefreshView() override;

protected:
    UApp3ProgramBase* ProgramNode() const;
    // The program's address {object, instance, item}, converted to the page's program.
    bool ProgramAddress(RegistryIdType item, RegistryIdType out[5]) const;
    // The name was written: the node's caption and the program's entries
    // in the wiring's trees follow it.
    void ProgramRenamed(const std::string& name);
    int IsOnline() const;
    // Binds the controls of the "Edit" tab; -1 for a control that is not
    // one of them, else the binding result.
    int BindEditControl(UINT controlId, IViewkit* control);
    // Loads the tabs into the tab control 44001, hidden meanwhile.
    int LoadTabs(const std::vector<std::pair<UINT, std::string>>& tabs);
    // Sizes the control that fills a sub-dialog of the "Edit" tab; -1 for
    // another dialog.
    int SizeEditDialog(UINT dialogId, RECT& viewRect);
    // Sizes the control to the sub-dialog's client area.
    int FillDialog(UINT controlId, RECT& viewRect);
    // The page is left: the program is compiled, the caret kept and
    // everything the "Edit" tab opened let go.
    void CleanUpEditTab();
    // The "Edit" tab's dialog is loaded: the pop-ups the program had open
    // when its page was left come back beside it.
    void EditDialogLoaded(UINT dialogId);
    int RegistryType() const;
    // The program level the registry of user levels keeps.
    static int StoredProgLevel();
    void ReleaseDragTree();
    // The editor goes with the page's dialog; the program no longer reaches it.
    void ForgetEditor();
    // The program's branch of the wiring's destination or source tree; null without one.
    WireNode* ProgramBranch(bool destination) const;

    RegistryIdType m_object;
    RegistryIdType m_placeholder;
    int m_nDragFilter;
    std::string m_strSplitter;
    ITreeList* m_pDragTreeCtrl = nullptr;
    std::unique_ptr<DragTreeModel> m_pDragTree;
    int m_nDragTreeLevel = 8;
    IProgSubscriber* m_pEditor = nullptr;
    int m_nSavedRow = 0;
    int m_nSavedColumn = 0;
    int m_bRefreshing = 0;
};

