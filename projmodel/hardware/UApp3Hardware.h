// The hardware branch of an option-module project (registry types 7, 21 and
// 22): the host drive's encoder and motor, one node per option slot (slot 3
// only on the Rk drive, type 7), the drive menu parameters and the two drive
// programs. Its own page is the plain hardware page.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/UAppNodeBase.h"

class vmHardware : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4012;
    using BaseViewManager::BaseViewManager;
    ~vmHardware() override;
};

class UApp3Hardware : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19037;
    static constexpr int kImage = 50;

    // Appends, in order: the drive encoder node, slots 1 and 2, slot 3 (type
    // 7 only), the drive menu parameters, the drive-initialise and the
    // drive-mode programs. Children of classes the build lacks are left out.
    UApp3Hardware(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Hardware() override;
    int _Initialize() override;
};
