// The cam tables of a project: the collection node "Cams" (UApp3Cams) with
// its instance list page (vmCams), and one node per cam table
// (UApp3Camming), whose page is vmCamming. Tables are added and deleted
// offline only; a delete goes to the registry first, so a refused delete
// leaves the tree as it was.
//
// The object's configuration block (Cam.ConfigBlock: 0 and the table type
// per table, in instance order) and Cam.TableSize follow the tables: they are
// rebuilt whenever a table is added, deleted or uploaded, or its type or
// points change, never by looking or validating. Validation before a
// download or an added table reports a table that holds no table type yet;
// a page change and a save are not held up by it.
#pragma once
#include "corelib/CCmdUI.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/UAppCommonInstance.h"
#include "projmodel/vmCommonInstances.h"

#include <string>
#include <vector>

class UApp3Camming;

namespace cams {

constexpr UINT kCmdNew = 19351, kCmdDelete = 19350, kCmdNewAny = 19250, kCmdDeleteAny = 19251;

// The configuration block of a list of table blobs: 0 and byte 1 of each
// blob; a blob shorter than two bytes gives 0 and its index in `short`.
std::vector<uint8_t> ConfigBlockOf(const std::vector<std::vector<uint8_t>>& blobs, std::vector<size_t>* shortOnes);

}  // namespace cams

class vmCams : public vmCommonInstances {
public:
    vmCams(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    // Clears the collection's current table and shows the instance list.
    int DisplayDialog(UINT instance) override;
};

class UApp3Cams : public UApp3CommonInstances {
public:
    static constexpr UINT kCaption = 19061, kDialog = 4065;
    static constexpr int kImage = 63;

    UApp3Cams(CUApp* uapp, CSoftView* view, HINSTANCE resources);

    int OnCommand(UINT id, LONG data) override;
    int OnUpdateCommand(CCmdUI* ui, int flag) override;
    void Print(PrintJob* job) override;
    void PrgGetRIDInfo(short* registryId, int type, std::vector<std::string>& texts, int& found) override;
    int _Initialize() override;
    UAppCommonInstance* CreateInstanceNode(int number) override;
    RegistryIdType GetRegistryObjectId() const override;
    RegistryIdType GetInstanceParameterId() const override;

    // Adds a table (after validating the tables there are); 1 when added.
    int AddNewCam();
    // Deletes the current table (offline only); 1 when deleted.
    int DeleteCam();
    // Writes the configuration block and Cam.TableSize from the tables the
    // registry holds; false when the registry refused them.
    bool RebuildConfigBlock();
};

class UApp3Camming : public UAppCommonInstance {
public:
    static constexpr UINT kDialog = 4214;

    UApp3Camming(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Camming() override;

    int OnCommand(UINT id, LONG data) override;
    int OnUpdateCommand(CCmdUI* ui, int flag) override;
    void Print(PrintJob* job) override;
    void AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) override;
    void LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void SendToRegistry(int&, std::string&, int) override {}
    void CreateUappFromRegistry(int&, std::string&, int) override {}
    int _Initialize() override;
    int SetDefaultName(int) override { return 1; }
    int SetName(const std::string& name) override;
    std::string GetKeyDataText() override;

    UApp3Cams* Cams() const;
    // The address of one of the table's parameters; false when the registry does not know the table.
    bool Address(RegistryIdType parameter, RegistryIdType out[5]) const;
};
