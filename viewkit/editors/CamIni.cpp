#include "viewkit/editors/CamIni.h"

#include "platform/profile.h"
#include "trace/Utils.h"

namespace camini {
int Get(const char* section, const char* key, int defaultValue) {
    const std::string file = GetINIFileName();
    return file.empty() ? defaultValue
                        : static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, file.c_str()));
}

void Put(const char* section, const char* key, int value) {
    const std::string file = GetINIFileName();
    if (!file.empty()) WritePrivateProfileInt(section, key, value, file.c_str());
}
}  // namespace camini
