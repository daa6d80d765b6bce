// The variables tree beside a program's page (and beside the analog and
// graph pages that pick a source): the device's variables at the program
// level, dragged into the program editor as text. Its context menu switches
// the program level; every showing builds the tree anew from the registry.
#pragma once
#include "corelib/TqlOnCmdItem.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/PrgPopUps.h"

class ITreeList;

class PrgTreeMenu : public PrgPopUp {
public:
    static constexpr UINT kDialog = 4072;
    static constexpr UINT kTreeControl = 44094;
    static constexpr UINT kImages = 4007;

    explicit PrgTreeMenu(unsigned registryType, QWidget* parent = nullptr);
    ~PrgTreeMenu() override;

    void SetDragFilter(EnumFilterDragDataNode filter) { m_filter = filter; }
    EnumFilterDragDataNode GetDragFilter() const { return m_filter; }
    // A program's picker: its words go into the program text, so it offers
    // only the variables a program can use (a page picking a source takes
    // any variable).
    void SetProgramText(bool programText) { m_programText = programText; }

    // Binds the tree list: the level menu, the images, then the tree.
    int SubRoutineFirstChangeMapping(IViewkit* control) override;
    // Rechecks the level menu and builds the tree again.
    BOOL Display() override;
    // Builds the tree at the stored program level and loads it into the tree
    // list. The list lets go of the old tree before it is deleted; when it
    // cannot, the old tree stays shown and kept.
    void Rebuild();

    TqlOnCmdItem& GetLevelMenu() { return m_levelMenu; }
    DragDataNode* GetRoot() const { return m_pRoot; }
    EnumUserLevel GetTreeLevel() const { return m_treeLevel; }
    // The tree list while the window shows it.
    ITreeList* GetTreeList() const { return View() ? m_pTreeList : nullptr; }

protected:
    void BeforeLoadingPage() override;

private:
    void SetLevelMenu();
    void CheckLevel(EnumUserLevel level);
    void DeleteTree();

    ITreeList* m_pTreeList = nullptr;  // the tree control's own interface, not counted
    TqlOnCmdItem m_levelMenu;
    DragDataNode* m_pRoot = nullptr;  // head of the top-level chain, owned
    EnumUserLevel m_treeLevel = static_cast<EnumUserLevel>(8);
    bool m_programText = false;
    unsigned m_registryType;
    EnumFilterDragDataNode m_filter = DRAGFILTER_NORMAL;
};
