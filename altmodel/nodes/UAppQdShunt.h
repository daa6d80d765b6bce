// The shunt node: the shunt resistor's energy, power and resistance.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdShunt : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19349;
    UAppQdShunt(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdShunt() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
