// ZentarBaseDoc: the interface revisions of new projects ("tql_irevs.ini")
// and the pairs of architecture and registry interface revisions.
#include "platform/profile.h"
#include "trace/Utils.h"
#include "zentar/ZentarBaseDoc.h"

namespace {

// The two defaults are the last pair of kRevPairs, {34, 36}: change them together with that table,
// or a project made without the INI keys gets revisions that GetRegRev and GetIRev do not match.
constexpr int kDefaultRegRev = 36;
constexpr int kDefaultBaseRev = 34;

// Key suffix per registry type 0..22 (type 0 reads the Kor-3 keys).
const char* const kRevKeySuffix[23] = {
    "KOR3",  "KOR3",   "KOR3DN", "KOR4",   "KOR4DN",  "KOR3PB", "KOR4PB", "XOL4",
    "KOR3E", "KOR4E",  "WYB",    "WYI",    "WYIDN",   "VYXB",   "VYXI",   "VYXIDN",
    "VYXP",  "VYXPDN", "OVD",    "KOR2OVD", "VYXPPB", "XOL4_PELLOR_B", "XOL4_PELLOR_VRZ",
};

// Architecture interface revision -> registry interface revision; ends at -1, -1.
const int16_t kRevPairs[][2] = {{26, 28}, {27, 29}, {28, 30}, {29, 31}, {30, 32},
                                {31, 33}, {32, 34}, {33, 35}, {34, 36}, {-1, -1}};

std::string IrevsFile() {
    std::string path;
    GetIRevsINIFileName(path);
    return path;
}

}  // namespace

int ZentarBaseDoc::_GetRegistryInterfaceRev(int regType) { return _GetRegistryInterfaceRev(regType, IrevsFile()); }

WORD ZentarBaseDoc::_GetQuadrelInterfaceRev(int regType) { return _GetQuadrelInterfaceRev(regType, IrevsFile()); }

int ZentarBaseDoc::_GetRegistryInterfaceRev(int regType, const std::string& file) {
    // The cast turns a negative type into a huge number, so one comparison refuses both -1 and 23
    // before the array is indexed. Such a type reads the general key of another section.
    if (static_cast<unsigned>(regType) > 22)
        return static_cast<int>(GetPrivateProfileInt("Application", "InterfaceRev", kDefaultRegRev, file.c_str()));
    const std::string key = std::string("RegInterfaceRev_") + kRevKeySuffix[regType];
    // Type 3, for example, reads RegInterfaceRev_KOR4, and 36 stands in when the key is absent.
    return static_cast<int>(GetPrivateProfileInt("NewApplication", key.c_str(), kDefaultRegRev, file.c_str()));
}

WORD ZentarBaseDoc::_GetQuadrelInterfaceRev(int regType, const std::string& file) {
    // Unlike the registry revision, an unlisted type has no general key here: the file is not
    // read.
    if (static_cast<unsigned>(regType) > 22) return kDefaultBaseRev;
    const std::string key = std::string("QuadrelInterfaceRev_") + kRevKeySuffix[regType];
    return static_cast<WORD>(GetPrivateProfileInt("NewApplication", key.c_str(), kDefaultBaseRev, file.c_str()));
}

// Walks the pairs until the revision or the closing row is met: 30 gives 32, while an unlisted 40
// stops at -1 and returns 65535, which callers must expect.
WORD ZentarBaseDoc::GetRegRev(WORD architectureRev) {
    size_t i = 0;
    while (kRevPairs[i][0] != -1 && kRevPairs[i][0] != static_cast<int16_t>(architectureRev)) ++i;
    return static_cast<WORD>(kRevPairs[i][1]);
}

// The inverse of GetRegRev over the same rows: 32 gives 30, and an unlisted revision again gives
// 65535.
WORD ZentarBaseDoc::GetIRev(WORD registryRev) {
    size_t i = 0;
    while (kRevPairs[i][1] != -1 && kRevPairs[i][1] != static_cast<int16_t>(registryRev)) ++i;
    return static_cast<WORD>(kRevPairs[i][0]);
}
