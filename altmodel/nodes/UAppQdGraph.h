// The graph node: the data-capture page of the drive, and the graph window
// its Plot opens. It prints nothing of its own.
#pragma once
#include "projmodel/diag/UApp3GraphBase.h"

class UAppQdGraph : public UApp3GraphBase {
public:
    static constexpr UINT kCaption = 19060;
    UAppQdGraph(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdGraph() override;
    int _Initialize() override;
};
