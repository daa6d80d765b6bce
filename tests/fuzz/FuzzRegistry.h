// A registry for the fuzz targets that read parameters: built once per
// process, with every parameter open to programs and scripts (one decimal
// place where the description gives none), so that every conversion of the
// readers is reached.
#pragma once
#include "registry/CoRegistry.h"

#include <cstdlib>

namespace fuzz {

inline void OpenAll(DescNode* node) {
    if (IsAtomicId(node->GetId())) {
        node->SetAttribute(ATTR_UserLevelPgm, TqlVariant(0xF));
        if (RegNode* data = dynamic_cast<RegNode*>(node); data && data->GetDesc()) {
            TqlVariant digits;
            if (!data->GetAttribute(ATTR_LSBDigits, digits)) data->GetDesc()->SetAttribute(ATTR_LSBDigits, TqlVariant(1));
        }
    }
    for (const auto& c : node->Children()) OpenAll(c.get());
}

// A new registry of the type and revision, created and opened; the process
// ends when it cannot be made.
inline CoRegistry* OpenRegistry(RegTypeEnum type, int revision) {
    auto* r = new CoRegistry;
    if (FAILED(r->Create(type, static_cast<RevEnum>(revision)))) std::abort();
    r->_SetCreated();
    OpenAll(r->GetDataRoot());
    return r;
}

}  // namespace fuzz
