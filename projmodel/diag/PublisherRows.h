// Rows of the publisher tables of this folder's calculation objects.
#pragma once
#include "corelib/CalcPublisherItem.h"

namespace diag {

inline constexpr CalcPublisherItem kEndRow = {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}};

// A row that subscribes with polling, open upwards in interface revision.
constexpr CalcPublisherItem PolledRow(int index, int minRev, uint32_t mask, RegistryIdType a, RegistryIdType b,
                                      RegistryIdType c = 0) {
    return {index, 1, 1, minRev, 32000, mask, {a, b, c, 0, 0}};
}

}  // namespace diag
