// Preferences, PopUps: the questions asked (or answered in advance) on a
// revision conversion, a download, an upload of the non-volatile memory,
// and the drive check.
#pragma once
#include "caldx/CIniPreferencesPage.h"

class CPreferencesPagePopUps : public CIniPreferencesPage {
public:
    CPreferencesPagePopUps();
};
