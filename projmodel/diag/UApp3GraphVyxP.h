// The graph node of the programmable drives: a page only for registry types
// 16, 17 and 20.
#pragma once
#include "projmodel/diag/UApp3Graph.h"

class UApp3GraphVyxP : public UApp3Graph {
public:
    UApp3GraphVyxP(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3GraphVyxP() override;
};
