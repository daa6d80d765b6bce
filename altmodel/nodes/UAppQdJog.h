// The jog node: jog velocities and ramps.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdJog : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19021;
    UAppQdJog(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdJog() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
