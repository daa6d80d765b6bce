// Preferences, Motor DDF: the standard and user motor-definition files of
// each drive family (file names; the user files default to the shared
// user folder).
#pragma once
#include "caldx/CIniPreferencesPage.h"

class CPreferencePageMotorDDF : public CIniPreferencesPage {
public:
    CPreferencePageMotorDDF();
};
