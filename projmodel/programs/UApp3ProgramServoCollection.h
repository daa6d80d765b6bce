// The real-time programs of a project, as many as the registry defines.
// They are neither added nor deleted from the tree.
#pragma once
#include "projmodel/programs/UApp3ProgramBaseCollection.h"

class UApp3ProgramServoCollection : public UApp3ProgramBaseCollection {
public:
    static constexpr UINT kCaption = 19070;
    static constexpr int kImage = 64;

    UApp3ProgramServoCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources);

    UAppCommonInstance* CreateInstanceNode(int number) override;
    RegistryIdType GetRegistryObjectId() const override { return 20664; }
    RegistryIdType GetInstanceParameterId() const override { return 42495; }
    int OnUpdateCommand(CCmdUI*, int) override { return 0; }
    int _Initialize() override;
};
