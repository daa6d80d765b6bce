#include "projmodel/programs/ProgramPages.h"

#include "projmodel/BaseViewManager.h"
#include "projmodel/UAppNodeBase.h"

BaseViewManager* MakeProgramPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources) {
    // Until a page of its own exists, a program shows the blank page.
    (void)dialogId;
    return new BaseViewManager(UAppNodeBase::kBlankPage, node, view, resources);
}
