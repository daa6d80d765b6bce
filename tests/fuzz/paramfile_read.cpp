// XML parameter files merged into an open registry: every input either
// merges or fails with a reason, and nothing it holds reaches outside files
// or runs away with memory.
#include "FuzzFiles.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"

#include <cstdlib>
#include <memory>

namespace {

// Every parameter becomes a program variable with whole-number values, so
// that each conversion of the reader is reached.
void OpenAll(DescNode* node) {
    if (IsAtomicId(node->GetId())) {
        node->SetAttribute(ATTR_UserLevelPgm, TqlVariant(0xF));
        if (RegNode* data = dynamic_cast<RegNode*>(node); data && data->GetDesc()) {
            TqlVariant digits;
            if (!data->GetAttribute(ATTR_LSBDigits, digits)) data->GetDesc()->SetAttribute(ATTR_LSBDigits, TqlVariant(1));
        }
    }
    for (const auto& c : node->Children()) OpenAll(c.get());
}

CoRegistry& Registry() {
    static CoRegistry* reg = [] {
        auto* r = new CoRegistry;
        if (FAILED(r->Create(REG_KOR3, static_cast<RevEnum>(28)))) std::abort();
        r->_SetCreated();
        OpenAll(r->GetDataRoot());
        return r;
    }();
    return *reg;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Folder();
    // Every box is answered with its first button.
    plat::SetMessageBoxAnswerer([](const plat::MessageBoxRequest& r) { return plat::DefaultAnswer(r.type); });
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
