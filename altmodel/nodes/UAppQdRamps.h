// The ramps node: the stop, travel-limit and analog-input decelerations.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdRamps : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19005;
    UAppQdRamps(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdRamps() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
