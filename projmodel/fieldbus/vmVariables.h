// The page of the Modbus map: the tree of variables a Modbus master may
// reach beside the list of the variables mapped with their registers; Assign
// (one variable or a branch, by button or by a drop on the list), Delete,
// Delete all, and Load and Save of the map's CSV file. Every successful
// change marks the node modified, so the project asks to be saved.
#pragma once
#include "projmodel/fieldbus/ModbusMapPageBase.h"
#include "projmodel/fieldbus/ZentarModBus.h"

#include <functional>
#include <vector>

class ITreeList;
class ModbusAddressDlg;
class UApp3Variables;

class vmVariables : public ModbusMapPageBase {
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
    // Assigns the variables of a branch, one dialog per area group.
    void AssignMany(TqlNode<>* branch);
    // Assigns one variable through the address dialog; true when it was assigned.
    bool AssignOne(int handle);

    // The handle of each row of the assignment list, in order.
    std::vector<int> ListHandles() const;
    int SelectedHandle() const { return m_nSelected; }

protected:
    ZentarVariables* TreeDictionary() override;
    UINT AssignButton() const override { return kAssign; }
    bool CanAssign(int handle, bool branch) override;

private:
    ZentarModBus* Map() const;
    UApp3Variables* VariablesNode() const;
    void SetButtonsByMap();
    // The buttons once a variable has been assigned.
    void SetButtonsAssigned(BOOL any);
    void ReloadList(int selectHandle);
    void ClearList();

    ITreeList* m_pList = nullptr;
    ITreeList* m_pSecondList = nullptr;
    TqlNode<>* m_pListHead = nullptr;
    int m_nSelected = 0;
};
