/*
 * Hands its arguments to BaseViewManager and adds no state.
 */
#include "projmodel/vmMain.h"

vmMain::vmMain(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources) {}

vmMain::~vmMain() = default;
