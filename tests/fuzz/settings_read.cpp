// The per-user settings store read from a fuzzed file: a value named in the
// file is read, then a value is written and must read back, and writing it
// again must give the very same file (what the store writes, it reads back
// as it was).
#include "FuzzFiles.h"
#include "platform/settings.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The first key and value name the file gives, as a reader would ask them.
void ReadNamed(const std::string& text) {
    const size_t open = text.find('[');
    const size_t close = open == std::string::npos ? open : text.find(']', open);
    if (close == std::string::npos) return;
    const std::string key = text.substr(open + 1, close - open - 1);
    const size_t q1 = text.find('"', close);
    const size_t q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
    const std::string name = q2 == std::string::npos ? std::string() : text.substr(q1 + 1, q2 - q1 - 1);
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(k, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size < (1u << 20)) {
        std::string data(size, '\0');
        RegQueryValueEx(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        BYTE small[2];
        DWORD two = sizeof small;
        RegQueryValueEx(k, name.c_str(), nullptr, &type, small, &two);
    }
    RegCloseKey(k);
}

bool SetText(const char* value) {
    HKEY k = nullptr;
    if (RegCreateKey(HKEY_CURRENT_USER, "Software\\Fuzz \"Key\"\\Sub", &k) != ERROR_SUCCESS) return false;
    const std::string text = value;
    const LONG r = RegSetValueEx(k, "Name \"with\" \\quotes\\", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1));
    char back[64] = {};
    DWORD size = sizeof back, type = 0;
    const bool same = r == ERROR_SUCCESS &&
                      RegQueryValueEx(k, "Name \"with\" \\quotes\\", nullptr, &type, reinterpret_cast<BYTE*>(back), &size) ==
                          ERROR_SUCCESS &&
                      type == REG_SZ && text == back;
    RegCloseKey(k);
    return same;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = plat::SettingsFilePath();
    std::filesystem::create_directories(file.substr(0, file.rfind('/')));
    fuzz::WriteFile(file, data, size);
    ReadNamed(std::string(reinterpret_cast<const char*>(data), size));
    if (!SetText("a \"quoted\" \\ value")) std::abort();
    const std::vector<uint8_t> first = fuzz::ReadFile(file);
    if (!SetText("a \"quoted\" \\ value")) std::abort();
    if (fuzz::ReadFile(file) != first) std::abort();
    return 0;
}
