// A command the drive did not take (a direct write that failed): traced and,
// unless a batch test runs, told to the user in an error box. Called on the
// GUI thread with no lock held.
#pragma once
#include "platform/wintypes.h"

void ReportRefusedCommand(const char* container, const char* what, HRESULT result, bool batchTest);
