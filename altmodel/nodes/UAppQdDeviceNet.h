// The DeviceNet node: the MAC id, baud rate, host mode and assembly types of the DeviceNet models.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdDeviceNet : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19026;
    UAppQdDeviceNet(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdDeviceNet() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
