// The digital-output node: the output lines and the output functions mapped onto them.
#pragma once
#include "altmodel/nodes/QdIoNode.h"

class UAppQdOutput : public QdIoNode {
public:
    static constexpr UINT kCaption = 19014;
    UAppQdOutput(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdOutput() override;
    int _Initialize() override;
};
