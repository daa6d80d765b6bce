// The user-units node: the names and decimal places of the distance, velocity and acceleration units and the time scale.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdUserUnits : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19001;
    UAppQdUserUnits(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdUserUnits() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
