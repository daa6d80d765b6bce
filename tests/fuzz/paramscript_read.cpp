// Parameter scripts ("name = value" lines) applied to a registry of the
// option-module family, and the same bytes as the user's RkInitialize.ini,
// the program text a new project of that family takes. Every line is set or
// refused with its error line; the program text is stored as it was read.
#include "FuzzFiles.h"
#include "FuzzSetup.h"
#include "FuzzRegistry.h"
#include "registry/CoRegistry.h"
#include "trace/Utils.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

CoRegistry& Registry() {
    static CoRegistry* reg = fuzz::OpenRegistry(REG_XOL4, 30);
    return *reg;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::AnswerEveryBox();
    Registry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CoRegistry& reg = Registry();
    const std::string text(reinterpret_cast<const char*>(data), size);
    int line = 0;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string errors;
        const HRESULT hr = reg._SetVariable(++line, text.substr(at, end - at), errors);
        if (hr != S_OK && errors.empty()) std::abort();  // a refused line says why
        at = end + 1;
    }
    std::string home;
    GetUserHomeDir_DefaultToExe(home);
    const std::string ini = home + "RkInitialize.ini";
    fuzz::WriteFile(ini, data, size);
    ::chmod(ini.c_str(), 0600);
    reg._SetNewFileRkInitialize();
    return 0;
}
