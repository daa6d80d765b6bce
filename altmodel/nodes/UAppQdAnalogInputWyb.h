// The analog-input node with a user range: scale and offset, the user and voltage range and the analog position limits.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdAnalogInputWyb : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19032;
    UAppQdAnalogInputWyb(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdAnalogInputWyb() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
