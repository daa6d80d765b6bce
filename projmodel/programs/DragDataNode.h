// A node of a drag tree: program functions and device variables that the
// user drags into the program editor or onto a page. A whole tree is built
// in one call, CreateRoot, from a description table (DragTreeTables.h):
// plain rows become folders, rows with a start address become one node per
// matching registry item that the variable dictionary enumerates at the
// tree's program level. Branches without a draggable leaf are pruned.
//
// A drag carries text (the editor's CF_TEXT) or a variable handle; never a
// node pointer, which would dangle after a rebuild or in another process.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlNode.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/programs/DragTreeTables.h"

#include <string>

class BaseViewManager;
class CProgressBar;
class ZentarVariables;

enum EnumFilterDragDataNode : int {
    DRAGFILTER_NORMAL = 0,
    DRAGFILTER_SERVO = 1,   // real-time programs
    DRAGFILTER_CYCLIC = 2,  // cyclic programs
};

// Display attributes of column 0, read by the tree list.
enum DragNodeAttribute : DWORD {
    DRAGATTR_IMAGE = 2,
    DRAGATTR_ITEM_VALUE = 4,
    DRAGATTR_EXPANDED = 9,
    DRAGATTR_DRAGGABLE = 11,
    DRAGATTR_HELP_ID = 16,
};

class DragDataNode : public TqlNode<> {
public:
    static constexpr int kMaxDepth = 20;  // enumeration depths a registry row can reach

    // The program level stored under "UserLevel" ("ProgLevel"), group 0, normal filter.
    DragDataNode();
    DragDataNode(BaseViewManager* viewManager, EnumUserLevel level, EnumUserLevelGroup group,
                 EnumFilterDragDataNode filter);
    ~DragDataNode() override = default;
    // Copies the node's own data: neither display columns nor tree links.
    DragDataNode& operator=(const DragDataNode& other);
    DragDataNode(const DragDataNode&) = delete;

    // Builds the tree of a table below and beside this node: this node takes
    // row 0. Null for an empty table. The view manager's container gives the
    // variable dictionary; the second form takes the dictionary itself.
    DragDataNode* CreateRoot(BaseViewManager* viewManager, EnumUserLevel level, EnumUserLevelGroup group,
                             const tagTreeItem* table, EnumFilterDragDataNode filter);
    DragDataNode* CreateRoot(ZentarVariables* dictionary, EnumUserLevel level, EnumUserLevelGroup group,
                             const tagTreeItem* table, EnumFilterDragDataNode filter);
    void SetProgressBar(CProgressBar* bar) { m_pProgressBar = bar; }
    // The tree's drags insert program text (a program editor's picker): it
    // offers only variables a program can use, as the program trees do.
    void SetProgramText(bool programText) { m_bProgramText = programText; }

    // Sorts by column-0 text every sibling chain at tree level `level` or deeper.
    static void SortMeAndSiblings(int level, DragDataNode* node);
    static DragDataNode* Prune(DragDataNode* node);
    static DragDataNode* PruneMeAndSiblings(DragDataNode* node);
    // Clears the prune flag of this node and of its ancestors up to one already clear.
    BOOL ClearPruneMe();

    // Reloads a variable leaf from the dictionary; FALSE without handle or dictionary.
    BOOL RefreashLeafItemData();
    void SetTitle(const char* text, int value);
    void SetDragType(DRAGCODE type);

    // The text a drop into the program editor receives; FALSE (with the
    // error text) for a node without drag data.
    BOOL GetDragData(std::string& text);
    // The variable handle; FALSE when there is none.
    BOOL GetDragData(int& handle);
    // The first node, depth first from this node through its children and
    // following siblings, with this variable handle.
    DragDataNode* FindHandle(unsigned handle);

    int GetTreeLevel() const { return m_nTreeLevel; }
    DRAGCODE GetDragType() const { return m_DragType; }
    int GetStringIndex() const { return m_nStringIndex; }
    int GetVarHandle() const { return m_nVarHandle; }
    void SetVarHandle(int handle) { m_nVarHandle = handle; }
    void SetDragData(int handle) { SetVarHandle(handle); }
    int GetHelpId() const { return m_nHelpId; }
    void SetHelpId(int id) { m_nHelpId = id; }
    int GetParmSize() const { return m_nParmSize; }
    void SetParmSize(int size) { m_nParmSize = size; }
    BOOL GetPruneMe() const { return m_bPruneMe; }
    void SetViewManager(BaseViewManager* viewManager);
    EnumUserLevel GetUserLevel() const { return m_UserLevel; }
    EnumFilterDragDataNode GetFilter() const { return m_Filter; }
    const std::string& GetText() { return ElementAt(0).GetValue(); }
    DWORD GetDisplayAttribute(DragNodeAttribute key) { return GetSize() ? ElementAt(0).GetAttribute(key) : 0; }

    DragDataNode* Parent() const { return static_cast<DragDataNode*>(GetParent()); }
    DragDataNode* FirstChild() const {
        return GetChild() ? static_cast<DragDataNode*>(GetChild()->FindHead()) : nullptr;
    }
    DragDataNode* Next() const { return static_cast<DragDataNode*>(GetNext()); }

    // The dump: a text file of a tree for checking it.
    static void DumpInitialize(const std::string& file, EnumUserLevel level);
    static void DumpFormatedData(const std::string& file, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void DumpNode(const std::string& file, BOOL help);
    static void DumpMeAndSiblings(const std::string& file, DragDataNode* node, BOOL help);
    static const char* UserLevelText(int level);
    // The dump file's name: registry-type prefix, level, kind and window word
    // ("Popup" or "Prog").
    static std::string DumpFileName(int registryType, EnumUserLevel level, BOOL help, const char* window);

protected:
    void _LoadTreeItemData(const tagTreeItem* row);
    void _LoadLeafItemData(int handle, int treeLevel, const std::string& prefix);
    void _AddRegistryLeaves(const tagTreeItem* row, DragDataNode*& last, DragDataNode*& fresh);
    // Whether a program can use what the leaf's drag text names: a value
    // field "#" names an instance the project holds or can add; and a
    // variable (a value field as it stands) is one the dictionary finds by
    // that text and the language can assign or read, of its type and
    // access. A command, or text that is no name, passes the latter.
    bool _ProgramCanUse(bool variable);
    static void _InsertIntoDragTree(DragDataNode*& last, DragDataNode*& fresh);

private:
    DragDataNode* NewSibling() const;
    TqlRes<std::string>& Column0();
    void SetHelpAttribute();
    static int SizeOfDataType(int dataType);

    BaseViewManager* m_pViewManager = nullptr;
    ZentarVariables* m_pDictionary = nullptr;
    EnumUserLevel m_UserLevel;
    EnumUserLevelGroup m_UserLevelGroup{};
    EnumFilterDragDataNode m_Filter = DRAGFILTER_NORMAL;
    bool m_bProgramText = false;  // a root of a program tree: its drags insert program text
    int m_nTreeLevel = -1;
    DRAGCODE m_DragType = DRAG_NONE;
    int m_nStringIndex = -1;
    int m_nHelpId = -1;
    int m_nVarHandle = 0;
    BOOL m_bPruneMe = TRUE;
    int m_nParmSize = 0;
    CProgressBar* m_pProgressBar = nullptr;
};
