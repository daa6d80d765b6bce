// The setup node of the base types: the setup settings and those of the drive's operating mode; its axis name is the project's module name.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdSetupWyb : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19000;
    UAppQdSetupWyb(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdSetupWyb() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
