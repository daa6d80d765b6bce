// The setup node of the indexer types: the drive's axis name, drive and motor type, switching frequency, Modbus id, direction and scale; its axis name is the project's module name.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdSetup : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19000;
    UAppQdSetup(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdSetup() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
