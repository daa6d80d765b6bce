/*
 * Builds a real-time program's tree node and its page, and sends most work back to
 * UApp3ProgramBase. Construction sets only the id and page; the row waits for _InitializeInstance,
 * which the collection calls once the number is known.
 */
#include "projmodel/programs/UApp3ProgramServo.h"

#include "projmodel/programs/ProgramPages.h"

#include <new>

UApp3ProgramServo::UApp3ProgramServo(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3ProgramBase(uapp, view, resources) {
    SetNodeID(idProgramServo);
    SetViewManager(MakeProgramPage(kDialog, this, view, resources));
}

// Returns null instead of throwing when there is no memory for the node, so the caller must test
// the result.
UApp3ProgramServo* UApp3ProgramServo::Create(CUApp* uapp, CSoftView* view, HINSTANCE resources) {
    return new (std::nothrow) UApp3ProgramServo(uapp, view, resources);
}

int UApp3ProgramServo::_InitializeInstance() { return InitializeInstanceRow(kCaptionOfFirst, kImage, kHelpId); }

// Run, stop and the two pickers end here as handled; every other notification goes on to the base.
int UApp3ProgramServo::OnEditorNotify(UINT id, UINT code) {
    if (id == kToolBarNotify && (code == kCmdRun || code == kCmdStop || code == kCmdIoPicker || code == kCmdOperatorPicker))
        return 1;
    return UApp3ProgramBase::OnEditorNotify(id, code);
}

int UApp3ProgramServo::GetToolBarId(int* id) {
    if (id) *id = 4260;
    return 1;
}

void UApp3ProgramServo::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    InstanceLoadFromRegistry(ok, messages, continueOnFailure);
}

void UApp3ProgramServo::Print(PrintJob* job) {
    PrintKindHeader(job, nullptr, 0);
    UApp3ProgramBase::Print(job);
}
