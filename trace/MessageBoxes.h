// The program's standard message boxes: every error and warning has the same
// shape (problem, blank line, "Possible Solution:", solution) and the same
// help-id convention. Texts given by number come from the shared message
// table. Each box returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
// All of them go through plat::MessageBox, so tests and batch runs answer them.
#pragma once
#include "platform/wintypes.h"

#include <string>

// A text of the shared message table (empty when the id has none).
std::string LoadMessageString(UINT id);

int OkBox(const char* text, UINT helpId);
int OkBox(UINT textId);
int InfoBox(const char* text, UINT helpId);
int InfoBox(UINT textId);
int OkCancelInfoBox(const char* text, UINT helpId);
int OkCancelInfoBox(UINT textId);
int YesNoBox(const char* text, UINT helpId);
int YesNoBox(UINT textId);
int YesNoCancelBox(UINT textId);
int WarningBox(const char* text, UINT helpId, const char* solution);
int WarningBox(const char* text, UINT helpId, UINT solutionId);
int WarningBox(UINT problemId, UINT solutionId);
int ErrorBox(const char* text, UINT helpId, const char* solution);
int ErrorBox(const char* text, UINT helpId, UINT solutionId);
int ErrorBox(UINT problemId, UINT solutionId);
int AppErrorBox(const char* text, UINT helpId);
int AppErrorBox(UINT problemId);
