// The page of the option module's menu Modbus map: the project's variables
// as a drag tree beside one assignment list per drive menu (menus 18, 19,
// 20 in its 16-bit and 32-bit part, and 70; menu 70 alone before interface
// revision 31), each with Assign, Delete, Delete all, and Load and Save of
// the CSV file of all five menus. The page works on the node's managers and
// keeps no assignment of its own; every change marks the node modified.
#pragma once
#include "projmodel/fieldbus/ModbusMapPageBase.h"
#include "projmodel/hardware/UApp3Xol4MenuSetup.h"

#include <functional>
#include <vector>

class ITreeList;
class MenuAssignDlg;

class vmXol4MenuSetup : public ModbusMapPageBase {
public:
    static constexpr UINT kSplitter = 44729;
    static constexpr UINT kSplitterOlder = 44061;
    static constexpr UINT kTab = 44730;
    static constexpr UINT kTabOlder = 44001;
    static constexpr UINT kTreePane = 4067;
    static constexpr UINT kMenusPane = 4270;
    static constexpr UINT kAssignmentsTab = 4073;
    static constexpr UINT kTree = 44062;
    static constexpr UINT kSecondList = 44134;
    static constexpr UINT kWordSwap = 42440;

    // The controls of one menu's group: the dialog that holds them, the
    // list and the five buttons.
    struct Group {
        UApp3Xol4MenuSetup::Menu menu;
        UINT dialog, list, assign, remove, removeAll, load, save;
    };
    static const Group kGroups[UApp3Xol4MenuSetup::kMenuCount];

    // Shows the parameter dialog: IDOK (with the dialog's parameter) or IDCANCEL.
    using ParameterAsker = std::function<int(MenuAssignDlg& dialog)>;
    // Seams for tests and batch runs; empty: the standard dialogs.
    static void SetFileChooser(FileChooser chooser);
    static void SetParameterAsker(ParameterAsker asker);

    vmXol4MenuSetup(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmXol4MenuSetup() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int TestDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int DropDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int _FirstChangeMapping(UINT controlId) override;

    // The group shown (the menu tab chosen; menu 70 on the older layout).
    const Group& CurrentGroup() const;
    static const Group* GroupOfControl(UINT controlId);

    // The page's actions, as its buttons run them on a group.
    void Assign(const Group& group);
    void Delete(const Group& group);
    void DeleteAll(const Group& group);
    void Load();
    void Save();
    // Selects a row of a group's list as a click does.
    void SelectListRow(const Group& group, int handle);

    // The handle of each row of a group's list, in order.
    std::vector<int> ListHandles(const Group& group) const;

protected:
    ZentarVariables* TreeDictionary() override;
    const char* TreeTitle() const override { return "Vireo Parameters"; }
    UINT AssignButton() const override { return CurrentGroup().assign; }
    bool CanAssign(int handle, bool branch) override;

private:
    UApp3Xol4MenuSetup* MenuNode() const;
    Xol4MenuMgr* Manager(const Group& group) const;
    void LoadMenuTabs();
    void UpdateCsvButtons();
    void ReloadList(const Group& group, int selectHandle);
    void ReloadAllLists();
    // Assigns one variable through the parameter dialog; true when it was assigned.
    bool AssignOne(const Group& group, int handle);
    // Assigns the variables of a branch that the menu does not hold yet.
    void AssignBranch(const Group& group, TqlNode<>* branch);

    ITreeList* m_pSecondList = nullptr;
    ITreeList* m_pLists[UApp3Xol4MenuSetup::kMenuCount] = {};
    TqlNode<>* m_pHeads[UApp3Xol4MenuSetup::kMenuCount] = {};
    int m_nSelected[UApp3Xol4MenuSetup::kMenuCount] = {};
    int m_bTabsLoaded = 0;
    int m_bSplitPlaced = 0;  // the splitter's first placement is done
};
