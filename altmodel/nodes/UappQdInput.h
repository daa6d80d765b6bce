// The digital-input node: the input lines and the input functions mapped onto them.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UappQdInput : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19013;
    UappQdInput(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UappQdInput() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;

    // The report's lines table, and its functions table without or with
    // the DeviceNet column.
    virtual void PrintLines(PrintJob* job);
    virtual void PrintFunctions(PrintJob* job);
    virtual void PrintFunctionsWithDeviceNet(PrintJob* job);
};
