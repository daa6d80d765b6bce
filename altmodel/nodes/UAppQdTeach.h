// The teach node: which teach actions set the minimum and the maximum of the analog range.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdTeach : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19407;
    UAppQdTeach(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdTeach() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
