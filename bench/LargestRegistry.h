// The largest registry the description data holds: the registry type with
// the most parameters at the highest interface revision, among the types a
// benchmark accepts.
#pragma once
#include <functional>

#include "registry/CoRegistry.h"

inline int CountParameters(DescNode* node) {
    int n = IsAtomicId(node->GetId()) ? 1 : 0;
    for (const auto& c : node->Children()) n += CountParameters(c.get());
    return n;
}

// REG_INVALID when no type is accepted; parameters gets the count.
inline RegTypeEnum LargestRegistryType(const std::function<bool(CoRegistry&)>& accept, int& parameters) {
    const RevEnum rev = static_cast<RevEnum>(CoRegistry::kHighestInterfaceRev);
    RegTypeEnum largest = REG_INVALID;
    parameters = -1;
    for (int t = REG_FIRST; t <= REG_LAST; ++t) {
        CoRegistry reg;
        if (FAILED(reg.Create(static_cast<RegTypeEnum>(t), rev)) || !accept(reg)) continue;
        const int n = CountParameters(reg.GetDataRoot());
        if (n > parameters) {
            parameters = n;
            largest = static_cast<RegTypeEnum>(t);
        }
    }
    return largest;
}
