// The position node: in-position window and time, rotary rollover and the following-error limit.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdPosition : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19003;
    UAppQdPosition(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdPosition() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
