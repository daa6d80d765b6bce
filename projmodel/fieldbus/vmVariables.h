// The page of the Modbus map: the tree of variables a Modbus master may
// reach beside the list of the variables mapped with their registers; Assign
// (one variable or a branch, by button or by a drop on the list), Delete,
// Delete all, and Load and Save of the map's CSV file. Every successful
// change marks the node modified, so the project asks to be saved.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/fieldbus/ZentarModBus.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DragDataNode;
class DragTreeModel;
class ITreeList;
class IViewkit;
class ModbusAddressDlg;
class UApp3Variables;

class vmVariables : public BaseViewManager {
public:
    static constexpr UINT kTab = 44001;
    static constexpr UINT kAssignmentsTab = 4073;
    static constexpr UINT kSplitter = 44061;
    static constexpr UINT kTreePane = 4067;
    static constexpr UINT kListPane = 4022;
    static constexpr UINT kTree = 44062;
    static constexpr UINT kList = 44133;
    static constexpr UINT kSecondList = 44134;
    static constexpr UINT kAssign = 44139;
    static constexpr UINT kDelete = 44140;
    static constexpr UINT kDeleteAll = 44141;
    static constexpr UINT kLoad = 44676;
    static constexpr UINT kLoad2 = 44876;
    static constexpr UINT kSave = 44677;
    static constexpr UINT kSave2 = 44877;
    static constexpr UINT kWordSwap = 41724;
    static constexpr UINT kMenuWordSwap = 42440;  // the option module's, on the shared list pane
    static constexpr UINT kButtons[] = {kAssign, kDelete, kDeleteAll, kLoad, kSave, kLoad2, kSave2};

    // Asks for a file: the path, or empty when the user cancelled.
    using FileChooser = std::function<std::string(bool save)>;
    // Shows the address dialog: IDOK (with the dialog's address) or IDCANCEL.
    using AddressAsker = std::function<int(ModbusAddressDlg& dialog)>;
    // Seams for tests and batch runs; empty: the standard dialogs.
    static void SetFileChooser(FileChooser chooser);
    static void SetAddressAsker(AddressAsker asker);

    vmVariables(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmVariables() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int TestDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int DropDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int _FirstChangeMapping(UINT controlId) override;

    // The page's actions, as its buttons run them.
    void Assign();
    void Delete();
    void DeleteAll();
    void Load();
    void Save();
    // Selects a node of the variables tree as a click does.
    void SelectTreeNode(TqlNode<>* node);
    // Assigns the variables of a branch, one dialog per area group.
    void AssignMany(TqlNode<>* branch);
    // Assigns one variable through the address dialog; true when it was assigned.
    bool AssignOne(int handle);

    BOOL IsButtonEnabled(UINT id) const;
    DragDataNode* GetTreeTop() const;
    // The handle of each row of the assignment list, in order.
    std::vector<int> ListHandles() const;
    int SelectedHandle() const { return m_nSelected; }

private:
    ZentarModBus* Map() const;
    UApp3Variables* VariablesNode() const;
    void EnableButton(UINT id, BOOL enable);
    void SetButtonsByMap();
    void ReloadList(int selectHandle);
    void ClearList();
    void BuildTree();
    void Modified();
    static std::vector<int> HandlesOf(TqlNode<>* branch);

    ITreeList* m_pTree = nullptr;
    ITreeList* m_pList = nullptr;
    ITreeList* m_pSecondList = nullptr;
    std::unique_ptr<DragTreeModel> m_pDragTree;
    int m_nTreeLevel = -1;
    TqlNode<>* m_pClicked = nullptr;
    TqlNode<>* m_pListHead = nullptr;
    int m_nSelected = 0;
    std::map<UINT, std::vector<IViewkit*>> m_buttons;  // a button may sit on the page and on a pane
};
