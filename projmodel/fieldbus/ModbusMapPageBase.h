// What the pages of the Modbus maps share: the project's variables as a drag
// tree at the Modbus user level, the buttons (one may sit on the page and on
// a pane at once), the word-order switch locked while online, the tab kept
// below that switch, the column of buttons beside an assignment list, the
// rows of an assignment list, and the CSV file dialog.
#pragma once
#include "projmodel/BaseViewManager.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DragDataNode;
class DragTreeModel;
class ITreeList;
class IViewkit;
class ZentarVariables;

class ModbusMapPageBase : public BaseViewManager {
public:
    // Asks for a file: the path, or empty when the user cancelled. The save
    // dialog asks before it replaces a file.
    using FileChooser = std::function<std::string(bool save)>;

    ~ModbusMapPageBase() override;

    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;

    // Selects a node of the variables tree as a click does: Assign is
    // enabled for a branch that holds variables, or for a variable the page
    // can assign.
    void SelectTreeNode(TqlNode<>* node);
    BOOL IsButtonEnabled(UINT id) const;
    DragDataNode* GetTreeTop() const;

protected:
    ModbusMapPageBase(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, UINT wordSwap);

    // The dictionary the tree shows; null: no tree.
    virtual ZentarVariables* TreeDictionary() = 0;
    // The title of the tree's top; null keeps the dictionary's.
    virtual const char* TreeTitle() const { return nullptr; }
    // The Assign button of what the page shows now.
    virtual UINT AssignButton() const = 0;
    // Whether Assign can take the variable, or (branch) any variable of a branch.
    virtual bool CanAssign(int handle, bool branch) = 0;

    // Binds a tree-list control: its publisher, resources and (images) the
    // program images. False when the control is no tree list.
    bool MapTreeList(IViewkit* control, ITreeList*& list, HINSTANCE resources, bool images);
    // Binds the variables tree and builds it.
    void MapTree(IViewkit* control, HINSTANCE resources);
    // Keeps a button; it starts disabled.
    void MapButton(UINT id, IViewkit* control);
    void EnableButton(UINT id, BOOL enable);
    void BuildTree();
    // Lets go of the tree and the buttons as the page's controls go.
    void ReleaseTreeAndButtons();
    void Modified();

    // Places the tab below the word-order switch, to the page's right and
    // bottom less the margin.
    void PlaceTabBelowSwap(UINT tab, int width, int height);
    // Places the buttons in a column at the pane's right edge and the list
    // from the pane's corner to the margin left of them. A control given as
    // above (the word-order switch of a pane that holds it) stands in the
    // pane's top left corner, and the list and the buttons start below it.
    void PlaceButtonColumn(std::initializer_list<UINT> buttons, UINT list, int width, int height, UINT above = 0);

    // The variable of a leaf the tree lets be dragged; false for anything else.
    static bool LeafHandle(TqlNode<>* node, int& handle);
    // The handle of each row of an assignment list (column 0, attribute 1).
    static std::vector<int> RowHandles(TqlNode<>* head);
    // Shows the row of the handle selected in the list; false when no row has it.
    static bool SelectRow(ITreeList* list, TqlNode<>* head, int handle);
    // The row shown after the selected one is deleted: the one above it, else
    // the one below, else none.
    static int NeighbourOf(const std::vector<int>& rows, int selected);
    static bool ConfirmDeleteAll();
    // The seam's answer, or the standard file dialog's.
    static std::string ChooseCsvFile(const FileChooser& seam, bool save);
    // A button's type, help and value; false for the other attributes.
    static bool ButtonAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value, const char* help);

    ITreeList* m_pTree = nullptr;
    std::unique_ptr<DragTreeModel> m_pDragTree;
    int m_nTreeLevel = -1;
    TqlNode<>* m_pClicked = nullptr;
    std::map<UINT, std::vector<IViewkit*>> m_buttons;

private:
    UINT m_nWordSwap;
};
