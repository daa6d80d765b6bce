/*
 * Binds two check boxes and two radio groups to INI keys of one section.
 */
#include "caldx/CPreferencesPagePopUps.h"

namespace {
constexpr const char* kSection = "PreferencesCaldrOperation";
}

CPreferencesPagePopUps::CPreferencesPagePopUps() : CIniPreferencesPage(2810, 2807, WriteRule::EveryKey) {
    Add(Check(37005, kSection, "IgnoreFileSaveOnConversion", 0));
    Add(Radio({37006, 37007, 37008, 37009}, {0, 1, 2, 3}, kSection, "DownloadOptions", 0, 0));
    Add(Radio({37013, 37014, 37015}, {0, 1, 2}, kSection, "UploadNVMOptions", 2, 2));
    Add(Check(37098, kSection, "IgnoreDriveType", 0));
    // Has no control id, unlike the entries above: the page carries this key without showing it.
    Add(Kept(kSection, "UploadOptions", 2));
}
