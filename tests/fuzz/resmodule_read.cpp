// Resource modules: a ".res" image is parsed, then every string of its string
// tables, every dialog template (classic and extended), every menu and the
// values of its version block are read. The input is also decoded as a bare
// dialog template and a bare menu, the forms in which they reach the
// builders.
#include "platform/resmodule.h"

#include <utility>
#include <vector>

namespace {

WORD Word(const uint8_t* d, size_t at) { return static_cast<WORD>(d[at] | (d[at + 1] << 8)); }
DWORD Dword(const uint8_t* d, size_t at) { return Word(d, at) | (static_cast<DWORD>(Word(d, at + 2)) << 16); }

// The type and id of each resource named by ordinals in the image, walked
// independently of the reader so that whatever it accepted is also read.
std::vector<std::pair<WORD, WORD>> Entries(const uint8_t* d, size_t size) {
    std::vector<std::pair<WORD, WORD>> out;
    size_t p = 0;
    while (p + 16 <= size) {
        const DWORD dataSize = Dword(d, p), headerSize = Dword(d, p + 4);
        if (headerSize < 16 || headerSize > size - p || dataSize > size - p - headerSize) break;
        if (Word(d, p + 8) == 0xFFFF && Word(d, p + 12) == 0xFFFF)
            out.emplace_back(Word(d, p + 10), Word(d, p + 14));
        p = (p + headerSize + dataSize + 3) & ~size_t(3);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::DecodeDialogTemplate(data, size);
    plat::DecodeMenuTemplate(data, size);
    auto module = plat::ResModule::FromBytes(std::vector<BYTE>(data, data + size), "Fuzz");
    if (!module) return 0;
    for (const auto& [type, id] : Entries(data, size)) {
        if (!module->Find(type, id)) continue;
        if (type == plat::RT_STRING && id > 0) {
            for (UINT i = 0; i < 16; ++i) {
                char text[64];
                plat::LoadString(module.get(), ((static_cast<UINT>(id) - 1) << 4) + i, text, sizeof text);
            }
        } else if (type == plat::RT_DIALOG) {
            module->LoadDialog(id);
        } else if (type == plat::RT_MENU) {
            module->LoadMenu(id);
        }
    }
    for (const char* key : {"FileVersion", "ProductVersion", "CompanyName", "FileDescription", ""})
        module->VersionValue(key);
    return 0;
}
