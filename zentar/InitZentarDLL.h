// The document deliverable's registration: one document template per device
// kind not hidden by its INI switch, and the supported devices of every
// family with a kind left visible. Called once at start-up, before the main
// frame exists; the list's owner deletes the records.
#pragma once
#include "zentar/ZentarFamilies.h"

#include <cstddef>

void InitZentarDLL(DevInfoList* supportedDevices);

// The file test of the n-th row of the template table; null past its end.
int (*ZentarTemplateFileTest(size_t row))(const char*);
