// The program branch of a project: the cyclic programs (when the registry
// has them), the motion programs, and the real-time programs (when the
// registry has them), in that order.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UApp3AllPrograms : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19071;
    static constexpr int kImage = 16;

    UApp3AllPrograms(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    int _Initialize() override;
};
