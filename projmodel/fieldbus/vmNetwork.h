// The page of the Network branch: the blank branch dialog, no controls.
#pragma once
#include "projmodel/BaseViewManager.h"

class vmNetwork : public BaseViewManager {
public:
    vmNetwork(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmNetwork() override;
};
