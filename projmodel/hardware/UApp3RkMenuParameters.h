// The "Drive Menu Watch" node of the option module's hardware branch: its
// page lists the host drive's menu parameters and reads their values.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UApp3RkMenuParameters : public UAppNodeBase {
public:
    static constexpr UINT kDialog = 4155;
    static constexpr int kImage = 30;
    static constexpr DWORD kHelpId = kHelpIdBase + kDialog;

    UApp3RkMenuParameters(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    int _Initialize() override;
};
