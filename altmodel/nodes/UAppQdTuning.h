// The tuning node: inertia, friction, response, feed-forwards, filter and integral settings.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdTuning : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19009;
    UAppQdTuning(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdTuning() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
