// The cyclic programs of a project, as many as the registry defines.
// They are neither added nor deleted from the tree.
#pragma once
#include "projmodel/programs/UApp3ProgramBaseCollection.h"

class UApp3ProgramCyclicCollection : public UApp3ProgramBaseCollection {
public:
    static constexpr UINT kCaption = 19072;
    static constexpr int kImage = 66;

    UApp3ProgramCyclicCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources);

    UAppCommonInstance* CreateInstanceNode(int number) override;
    RegistryIdType GetRegistryObjectId() const override { return 20666; }
    RegistryIdType GetInstanceParameterId() const override { return 42751; }
    int OnUpdateCommand(CCmdUI*, int) override { return 0; }
    int _Initialize() override;
};
