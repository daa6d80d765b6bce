// The graph node: the data-capture page of the drive. It prints nothing of its own.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdGraph : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19060;
    UAppQdGraph(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdGraph() override;
    int _Initialize() override;
};
