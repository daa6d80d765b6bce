// The digital-output node: the output lines and the output functions mapped onto them.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdOutput : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19014;
    UAppQdOutput(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdOutput() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;

    // The report's lines table, and its functions table without or with
    // the DeviceNet column.
    virtual void PrintLines(PrintJob* job);
    virtual void PrintFunctions(PrintJob* job);
    virtual void PrintFunctionsWithDeviceNet(PrintJob* job);
};
