/*
 * Reads and writes single numbers in the INI file, asking for the file's name at every call;
 * without a name the reads fall back on the default and Put does nothing.
 */
#include "viewkit/editors/CamIni.h"

#include "platform/profile.h"
#include "trace/Utils.h"

namespace camini {
int Get(const char* section, const char* key, int defaultValue, int lowest, int highest) {
    const std::string file = GetINIFileName();
    const int value = file.empty() ? defaultValue
                                   : plat::ProfileIntIn(section, key, defaultValue, lowest, highest, file.c_str());
    // The clamp covers the default too: with limits 1 and 10, a default of 20 comes back as 10
    // when there is no INI file.
    return value < lowest ? lowest : value > highest ? highest : value;
}

int Flag(const char* section, const char* key, int defaultValue) {
    const std::string file = GetINIFileName();
    const int value =
        file.empty() ? defaultValue : static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, file.c_str()));
    return value != 0 ? 1 : 0;
}

int Color(const char* section, const char* key, int defaultValue) {
    return Get(section, key, defaultValue, 0, 0xFFFFFF);
}

void Put(const char* section, const char* key, int value) {
    const std::string file = GetINIFileName();
    if (!file.empty()) WritePrivateProfileInt(section, key, value, file.c_str());
}
}  // namespace camini
