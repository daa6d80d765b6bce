// A collection of numbered registry instances (homes, indexes, jogs, cam
// tables, programs) as a node whose children are the instance nodes, one
// per instance the registry holds, in number order. It creates instances in
// the registry (which enforces the maximum), deletes them after asking
// about their wired assignments, renumbers the ones that follow a deleted
// one, rebuilds its children from the registry and prints its instance
// table. A derived collection supplies the registry object, the instance
// id template (0xFF in place of the number), its instance node class and
// its page's commands.
//
// A delete changes the registry first: when the registry refuses, the tree
// and the wiring stay as they were.
#pragma once
#include "corelib/TqlOnCmdItem.h"
#include "projmodel/UAppNodeBase.h"

#include <string>
#include <vector>

class UAppCommonInstance;

class UApp3CommonInstances : public UAppNodeBase {
public:
    // Item 1 of the command table is the delete command.
    static constexpr int kDeleteItem = 1;
    static constexpr RegistryIdType kCountParameter = 0x2015;
    static constexpr RegistryIdType kCountExponentParameter = 0x20B4;
    static constexpr RegistryIdType kUserPrograms = 20490;
    static constexpr DWORD kPrintMotionObjects = 0x08;
    static constexpr DWORD kPrintPrograms = 0x10;

    UApp3CommonInstances(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3CommonInstances() override;

    // Creates the instance node of the derived class for number n, sets its
    // number and inserts it (InsertInstance); answers the node.
    virtual UAppCommonInstance* CreateInstanceNode(int number) = 0;
    // Creates the registry instance and names the node after it; 1, or 0
    // after a message box.
    virtual int CreateRegistryInstance(UAppCommonInstance* node);
    virtual RegistryIdType GetRegistryObjectId() const = 0;
    virtual RegistryIdType GetInstanceParameterId() const = 0;
    // GetInfoText(type) of every child, in order.
    virtual void GetInstanceInfoList(int type, std::vector<std::string>& texts);

    void Print(PrintJob* job) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    int PostEditInstance(RegistryIdType* address) override;
    UAppNodeBase* GetUAppNodeBaseFromInstance(RegistryIdType* address) override;
    void PrgGetRIDInfo(short* registryId, int type, std::vector<std::string>& texts, int& found) override;

    int SetCurrentInstance(UAppCommonInstance* node);
    UAppCommonInstance* GetCurrentInstance() const { return m_pCurrentInstance; }
    // Greys the delete command while no instance is current.
    int UpdateDeleteCommand();
    // Null while the table is empty.
    TqlOnCmdItem* GetCommandItems();
    int GetInstanceCount() const;
    int RenumberChildren();
    int InsertInstance(UAppCommonInstance* node);
    // Creates the node's registry instance and inserts the node; a node
    // that is not in the tree is taken over (deleted when the registry
    // refuses, with nothing created).
    int AddNewInstance(UAppCommonInstance* node);
    int DeleteCurrentInstance();
    int DeleteAndRenumberInstance(UAppCommonInstance* node);
    int DeleteCurrentAndRenumber() { return DeleteAndRenumberInstance(m_pCurrentInstance); }
    // One column per child: the name (or the number) as text and the
    // instance number as attribute 1 (a node pointer does not fit in a
    // column attribute; GetUAppNodeBaseFromInstance finds the node).
    void GetInstanceNameList(std::vector<TqlRes<std::string>>& list);
    void GetInstanceNumberList(std::vector<TqlRes<std::string>>& list);
    // The instance children in order.
    std::vector<UAppCommonInstance*> Instances();

protected:
    TqlOnCmdItem m_CommandItems;

private:
    // The instance's address {object, instance id, 0}; false (after the
    // "Internal Error" box) when the registry does not know the number.
    bool InstanceAddress(int number, RegistryIdType out[5], bool reportFailure);
    // Asks whether to delete a wired instance; true to go on.
    bool ConfirmWiredDelete(const RegistryIdType* address, const std::string& question, const std::string& caption);
    // Takes the node out of the page, the registry and the wiring; false
    // when any step refused, with everything as it was.
    bool RemoveInstanceNode(UAppCommonInstance* node, RegistryIdType* address);
    void AfterChange();

    UAppCommonInstance* m_pCurrentInstance = nullptr;
};
