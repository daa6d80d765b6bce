/*
 * Binds the controls of one preferences page to file-name and switch keys of the INI section
 * "Motor".
 */
#include "caldx/CPreferencePageMotorDDF.h"

#include "trace/Utils.h"

CPreferencePageMotorDDF::CPreferencePageMotorDDF() : CIniPreferencesPage(2822, 2815, WriteRule::EveryKey) {
    std::string home;
    GetUserHomeDir_DefaultToExe(home);
    // File names are appended directly; an empty folder gets no slash, so the default stays a bare
    // "motor.ddf".
    if (!home.empty() && home.back() != '/') home += '/';
    Add(Check(37072, "Motor", "UseStdMotorDDF", 1));
    Add(Text(37073, "Motor", "StandardDDFfile", "stdmotor.ddf"));
    Add(Text(37074, "Motor", "UserDDFfile", home + "motor.ddf"));
    Add(Check(37075, "Motor", "UseRkStdMotorDDF", 1));
    Add(Text(37076, "Motor", "RkStandardDDFfile", home + "rkstdmotor.ddf"));
    Add(Text(37077, "Motor", "RkUserDDFfile", home + "rkmotor.ddf"));
    Add(Text(37095, "Motor", "VyxStandardDDFfile", home + "vyxstdmotor.ddf"));
}
