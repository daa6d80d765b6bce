// XML parameter files merged into an open registry: every input either
// merges or fails with a reason, and nothing it holds reaches outside files
// or runs away with memory.
#include "FuzzFiles.h"
#include "FuzzSetup.h"
#include "FuzzRegistry.h"
#include "registry/CoRegistry.h"

#include <cstdlib>
#include <memory>

namespace {

CoRegistry& Registry() {
    static CoRegistry* reg = fuzz::OpenRegistry(REG_KOR3, 28);
    return *reg;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::AnswerEveryBox();
    Registry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::Path("parms.xml");
    fuzz::WriteFile(path, data, size);
    std::string errors;
    if (!Registry()._XMLMergeFile(path.c_str(), errors) && errors.empty()) std::abort();  // a failure says why
    return 0;
}
