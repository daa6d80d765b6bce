/*
 * Implements both kinds of control-loop program with one set of methods that read their
 * differences (ids, page, caption, image, printed header) from the Kind row. A new difference
 * between the kinds therefore belongs in the row.
 */
#include "projmodel/programs/UApp3ProgramLoop.h"

#include "projmodel/programs/ProgramPages.h"

// The node keeps a reference to the row, not a copy, so the row must outlive it; both derived
// classes pass a static constexpr kKind.
UApp3ProgramLoop::UApp3ProgramLoop(CUApp* uapp, CSoftView* view, HINSTANCE resources, const Kind& kind)
    : UApp3ProgramBase(uapp, view, resources), m_kind(kind) {
    SetNodeID(kind.nodeType);
    SetViewManager(MakeProgramPage(kind.dialog, this, view, resources));
}

int UApp3ProgramLoop::_InitializeInstance() {
    return InitializeInstanceRow(m_kind.captionOfFirst, m_kind.image, m_kind.helpId);
}

int UApp3ProgramLoop::OnEditorNotify(UINT id, UINT code) {
    if (id == kToolBarNotify && (code == kCmdRun || code == kCmdStop || code == kCmdIoPicker || code == kCmdOperatorPicker))
        return 1;
    return UApp3ProgramBase::OnEditorNotify(id, code);
}

int UApp3ProgramLoop::GetToolBarId(int* id) {
    if (id) *id = kToolBar;
    return 1;
}

void UApp3ProgramLoop::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    InstanceLoadFromRegistry(ok, messages, continueOnFailure);
}

void UApp3ProgramLoop::Print(PrintJob* job) {
    // The cyclic program shows its update rate; both print their header
    // whatever the report's sections are.
    PrintKindHeader(job, m_kind.cyclic ? "Cyclic Program Settings:" : nullptr, m_kind.cyclic ? 8642 : 0);
    UApp3ProgramBase::Print(job);
}
