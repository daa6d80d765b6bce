// Preferences, Secret INI File Settings (shown while the trace window is
// enabled): expert switches and the time-outs of flashing, polling, the
// serial lines and the scanner. Only the keys the user changed are written.
#pragma once
#include "caldx/CIniPreferencesPage.h"

class CPreferencesPageIniSettings : public CIniPreferencesPage {
public:
    CPreferencesPageIniSettings();
};
