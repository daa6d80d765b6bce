/*
 * Builds a cyclic program's tree node and its page, and sends most work back to UApp3ProgramBase.
 * The constructor sets the node id and page, while _InitializeInstance fills the row later, after
 * the collection has called SetInstance.
 */
#include "projmodel/programs/UApp3ProgramCyclic.h"

#include "projmodel/programs/ProgramPages.h"

#include <new>

UApp3ProgramCyclic::UApp3ProgramCyclic(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3ProgramBase(uapp, view, resources) {
    SetNodeID(idProgramCyclic);
    SetViewManager(MakeProgramPage(kDialog, this, view, resources));
}

// The nothrow new returns null when memory runs out, which CreateInstanceNode tests for before it
// touches the node.
UApp3ProgramCyclic* UApp3ProgramCyclic::Create(CUApp* uapp, CSoftView* view, HINSTANCE resources) {
    return new (std::nothrow) UApp3ProgramCyclic(uapp, view, resources);
}

int UApp3ProgramCyclic::_InitializeInstance() { return InitializeInstanceRow(kCaptionOfFirst, kImage, kHelpId); }

// Of the tool bar's codes, only these four stop here with 1; the rest still reach the base.
int UApp3ProgramCyclic::OnEditorNotify(UINT id, UINT code) {
    if (id == kToolBarNotify && (code == kCmdRun || code == kCmdStop || code == kCmdIoPicker || code == kCmdOperatorPicker))
        return 1;
    return UApp3ProgramBase::OnEditorNotify(id, code);
}

int UApp3ProgramCyclic::GetToolBarId(int* id) {
    if (id) *id = 4260;
    return 1;
}

void UApp3ProgramCyclic::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    InstanceLoadFromRegistry(ok, messages, continueOnFailure);
}

void UApp3ProgramCyclic::Print(PrintJob* job) {
    PrintKindHeader(job, "Cyclic Program Settings:", 8642);
    UApp3ProgramBase::Print(job);
}
