// INI profile files: every section and key of a fuzzed file is listed and
// read (also into buffers too small for the lists), then one key is added
// and one removed. Each write must do just that: the value written reads
// back, the key removed is gone, and every other value stays as it was.
#include "FuzzFiles.h"
#include "platform/profile.h"

#include <cstdlib>
#include <map>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> List(const char* section, const std::string& file) {
    std::vector<char> buf(8192);
    for (DWORD small : {1u, 2u, 5u}) GetPrivateProfileString(section, nullptr, "", buf.data(), small, file.c_str());
    GetPrivateProfileString(section, nullptr, "", buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    std::vector<std::string> names;
    for (const char* p = buf.data(); *p; p += names.back().size() + 1) names.emplace_back(p);
    return names;
}

using Values = std::map<std::pair<std::string, std::string>, std::string>;

Values ReadAll(const std::string& file) {
    Values values;
    for (const std::string& section : List(nullptr, file)) {
        for (const std::string& key : List(section.c_str(), file)) {
            char buf[300];
            GetPrivateProfileString(section.c_str(), key.c_str(), "default", buf, sizeof buf, file.c_str());
            GetPrivateProfileInt(section.c_str(), key.c_str(), -1, file.c_str());
            values[{section, key}] = plat::ProfileString(section, key, "\x01", file);
        }
    }
    return values;
}

bool Same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Every value of before, except the one of section/key, is the same in after.
void CheckKept(const Values& before, const std::string& file, const std::string& section, const std::string& key) {
    for (const auto& [where, value] : before) {
        if (Same(where.first, section) && Same(where.second, key)) continue;
        if (plat::ProfileString(where.first, where.second, "\x01", file) != value) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = fuzz::Path("profile.ini");
    fuzz::WriteFile(file, data, size);
    const Values before = ReadAll(file);

    if (!WritePrivateProfileString("FuzzSection", "FuzzKey", "fuzz value", file.c_str())) std::abort();
    if (plat::ProfileString("FuzzSection", "FuzzKey", "", file) != "fuzz value") std::abort();
    CheckKept(before, file, "FuzzSection", "FuzzKey");

    if (!before.empty()) {
        const auto& [section, key] = before.begin()->first;
        const Values written = ReadAll(file);
        if (!WritePrivateProfileString(section.c_str(), key.c_str(), nullptr, file.c_str())) std::abort();
        if (plat::ProfileHasKey(section, key, file)) std::abort();
        CheckKept(written, file, section, key);
    }
    return 0;
}
