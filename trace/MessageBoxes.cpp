/*
 * Each box is a message text, a set of button and icon flags and a help id, and all of them end in
 * Show, which adds the title and calls plat::MessageBox. Texts come either from the caller or by
 * number through LoadMessageString; in the number forms the id of the problem text doubles as the
 * help id. Warnings and errors first pass through Compose, which joins problem and solution. Both
 * Show and LoadMessageString make sure the message table is in the resource chain, so callers need
 * no set-up call.
 */
#include "trace/MessageBoxes.h"

#include "platform/gui/msgbox.h"
#include "platform/resmodule.h"

#include <mutex>

namespace {

constexpr UINT kPossibleSolution = 14336;
constexpr UINT kTryAgain = 14220;
constexpr UINT kAppTitle = 57344;

// The shared message table is the drive-link module's; it joins the
// resource chain the first time a box needs a text.
void EnsureMessageTable() {
    // Threads that arrive while the first one is still adding the modules wait here, so none looks
    // up a text in a half-built chain.
    static std::once_flag once;
    std::call_once(once, [] {
        plat::AddModuleToChain("Trace");
        plat::AddModuleToChain("Drivelink");
    });
}

int Show(const std::string& text, UINT type, UINT helpId) {
    EnsureMessageTable();
    return plat::MessageBox(text, LoadMessageString(kAppTitle), type, helpId);
}

// A box whose solution is empty (none given, or a text the table lacks)
// shows the problem alone rather than a "Possible Solution:" heading with
// nothing under it.
std::string Compose(const std::string& problem, const std::string& solution) {
    // Blanks and line ends alone count as no solution, so "\r\n" also returns just the problem.
    if (solution.find_first_not_of(" \t\r\n") == std::string::npos) return problem;
    // The solution follows the heading directly, so any space or line break between them has to be
    // part of the heading's table text.
    return problem + "\n\n" + LoadMessageString(kPossibleSolution) + solution;
}

// Building a std::string from a null pointer is undefined, so a null text or solution becomes an
// empty one here.
const char* Safe(const char* s) { return s ? s : ""; }

}  // namespace

std::string LoadMessageString(UINT id) {
    EnsureMessageTable();
    return plat::LoadChainString(id);
}

int OkBox(const char* text, UINT helpId) { return Show(Safe(text), MB_OK, helpId); }
int OkBox(UINT textId) { return Show(LoadMessageString(textId), MB_OK, textId); }
int InfoBox(const char* text, UINT helpId) { return Show(Safe(text), MB_OK | MB_ICONINFORMATION, helpId); }
int InfoBox(UINT textId) { return Show(LoadMessageString(textId), MB_OK | MB_ICONINFORMATION, textId); }
int OkCancelInfoBox(const char* text, UINT helpId) {
    return Show(Safe(text), MB_OKCANCEL | MB_ICONINFORMATION, helpId);
}
int OkCancelInfoBox(UINT textId) { return Show(LoadMessageString(textId), MB_OKCANCEL | MB_ICONINFORMATION, textId); }
int YesNoBox(const char* text, UINT helpId) { return Show(Safe(text), MB_YESNO | MB_ICONQUESTION, helpId); }
int YesNoBox(UINT textId) { return Show(LoadMessageString(textId), MB_YESNO | MB_ICONQUESTION, textId); }
int YesNoCancelBox(UINT textId) { return Show(LoadMessageString(textId), MB_YESNOCANCEL | MB_ICONQUESTION, textId); }

int WarningBox(const char* text, UINT helpId, const char* solution) {
    return Show(Compose(Safe(text), Safe(solution)), MB_OK | MB_ICONEXCLAMATION, helpId);
}
int WarningBox(const char* text, UINT helpId, UINT solutionId) {
    return Show(Compose(Safe(text), LoadMessageString(solutionId)), MB_OK | MB_ICONEXCLAMATION, helpId);
}
int WarningBox(UINT problemId, UINT solutionId) {
    return Show(Compose(LoadMessageString(problemId), LoadMessageString(solutionId)), MB_OK | MB_ICONEXCLAMATION,
                problemId);
}
int ErrorBox(const char* text, UINT helpId, const char* solution) {
    return Show(Compose(Safe(text), Safe(solution)), MB_OK | MB_ICONSTOP, helpId);
}
int ErrorBox(const char* text, UINT helpId, UINT solutionId) {
    return Show(Compose(Safe(text), LoadMessageString(solutionId)), MB_OK | MB_ICONSTOP, helpId);
}
int ErrorBox(UINT problemId, UINT solutionId) {
    return Show(Compose(LoadMessageString(problemId), LoadMessageString(solutionId)), MB_OK | MB_ICONSTOP, problemId);
}
// The solution is fixed to the kTryAgain text; callers supply the problem only.
int AppErrorBox(const char* text, UINT helpId) {
    return Show(Compose(Safe(text), LoadMessageString(kTryAgain)), MB_OK | MB_ICONSTOP, helpId);
}
int AppErrorBox(UINT problemId) {
    return Show(Compose(LoadMessageString(problemId), LoadMessageString(kTryAgain)), MB_OK | MB_ICONSTOP, problemId);
}
