// The page of the project tree's root: the main page (dialog 4044), with no
// behaviour of its own.
#pragma once
#include "projmodel/BaseViewManager.h"

class vmMain : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4044;
    vmMain(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmMain() override;
};
