// Preferences, Commhub Settings (shown while the trace window is enabled):
// the communications server's timing overrides. Only the keys the user
// changed are written; the server keeps its own defaults for the others.
#pragma once
#include "caldx/CIniPreferencesPage.h"

class CPreferencesPageCommhub : public CIniPreferencesPage {
public:
    CPreferencesPageCommhub();
};
