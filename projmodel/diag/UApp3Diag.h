// The fault, error and status nodes of the module family's tree: each owns
// its page and writes its sections of the printed project report.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UApp3Faults : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19010;
    UApp3Faults(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Faults() override;
    void Print(PrintJob* job) override;
    int _Initialize() override;
};

class UApp3Errors : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19053;
    UApp3Errors(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Errors() override;
    void Print(PrintJob* job) override;
    int _Initialize() override;
};

class UApp3Status : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19056;
    UApp3Status(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Status() override;
    void Print(PrintJob* job) override;
    int _Initialize() override;
};
