// The home node: the home move of the indexer types.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdHome : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19018;
    UAppQdHome(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdHome() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
