// The Modbus master node of the Network branch: the serial settings of the
// port used as master and the table of slaves (one registry instance each),
// on the page vmMbSlaves. The report prints the slaves.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UApp3MbSlaves : public UAppNodeBase {
public:
    static constexpr UINT kDialog = 4265;
    static constexpr int kImage = 24;
    static constexpr DWORD kPrintBit = 0x01;

    UApp3MbSlaves(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    void Print(PrintJob* job) override;
    int _Initialize() override;
};
