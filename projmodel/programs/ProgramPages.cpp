/*
 * Creates the page object that belongs to a dialog id, looking at the node's id as well where one
 * dialog serves several collections.
 */
#include "projmodel/programs/ProgramPages.h"

#include "projmodel/UAppNodeBase.h"
#include "projmodel/programs/vmProgram.h"
#include "projmodel/programs/vmProgramCyclic.h"
#include "projmodel/programs/vmPrograms.h"

// The caller gets a newly allocated page, not null, even for a dialog id that is not listed.
BaseViewManager* MakeProgramPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources) {
    switch (dialogId) {
    case vmProgram::kDialog:
        return new vmProgram(node, view, resources);
    case vmProgramCyclic::kCyclicDialog:
        return new vmProgramCyclic(node, view, resources);
    case vmProgramCyclic::kServoDialog:
        return new vmProgramServo(node, view, resources);
    case vmCommonInstances::kDialog:
        // The three collections share the dialog; the node tells them apart.
        switch (node ? node->GetNodeID() : UAppNodeBase::idNone) {
        case UAppNodeBase::idProgramCyclicCollection:
            return new vmProgramCyclicCollection(node, view, resources);
        case UAppNodeBase::idProgramServoCollection:
            return new VmProgramServoCollection(node, view, resources);
        // A null node counts as idNone and ends here, like every id other than the two above.
        default:
            return new vmPrograms(node, view, resources);
        }
    // Ids without a case of their own get the page of all programs.
    default:
        return new vmAllPrograms(node, view, resources);
    }
}
