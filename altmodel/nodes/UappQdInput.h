// The digital-input node: the input lines and the input functions mapped onto them.
#pragma once
#include "altmodel/nodes/QdIoNode.h"

class UappQdInput : public QdIoNode {
public:
    static constexpr UINT kCaption = 19013;
    UappQdInput(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UappQdInput() override;
    int _Initialize() override;
};
