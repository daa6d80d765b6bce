// The status node: in the report a snapshot of the drive's live state, read from the drive, while it is online.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdStatus : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19056;
    UAppQdStatus(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdStatus() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
