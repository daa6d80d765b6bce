// The motion programs of a project: the only program collection whose
// programs the user adds and deletes (offline only). A program is added
// only while every existing one compiles.
#pragma once
#include "projmodel/programs/UApp3ProgramBaseCollection.h"

class UApp3Programs : public UApp3ProgramBaseCollection {
public:
    static constexpr UINT kCmdNewProgram = 19272;
    static constexpr UINT kCmdDeleteProgram = 19283;
    static constexpr UINT kCaption = 19023;
    static constexpr int kImage = 16;

    UApp3Programs(CUApp* uapp, CSoftView* view, HINSTANCE resources);

    UAppCommonInstance* CreateInstanceNode(int number) override;
    RegistryIdType GetRegistryObjectId() const override { return 20490; }
    RegistryIdType GetInstanceParameterId() const override { return 34047; }
    int OnCommand(UINT id, LONG code) override;
    int OnUpdateCommand(CCmdUI* ui, int flag) override;
    int _Initialize() override;

    // Adds a motion program after checking the existing ones; FALSE (after
    // a message) when one has errors or the registry takes no more.
    BOOL AddProgram();
};
