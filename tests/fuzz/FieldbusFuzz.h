// What the fieldbus fuzz targets share: a check that stops the run with its
// line, a small set of variables to assign, and the check that a map which
// dropped entries on loading wrote itself back so that it loads again clean.
#pragma once
#include "tests/projmodel/fieldbus/FieldbusFakes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fieldbusfuzz {

inline void CheckAt(bool ok, int line) {
    if (!ok) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}

// Variables 1 to 8, "V1" … "V8", read-write, of the boolean, 16-bit and 32-bit types in turn.
inline void AddMixedVariables(FieldbusRegistry& reg) {
    const int types[] = {fieldbustest::kBool, fieldbustest::kInt16, fieldbustest::kInt32};
    for (int h = 1; h <= 8; ++h) reg.Variable(h, "V" + std::to_string(h), types[h % 3], fieldbustest::kRW);
}

}  // namespace fieldbusfuzz

#define Check(x) fieldbusfuzz::CheckAt(x, __LINE__)

namespace fieldbusfuzz {

// A map that dropped entries on loading has written itself back, and loads
// again without dropping any.
template <typename Map>
void CheckReloadsClean(Map& map) {
    if (map.GetLoadReport().dropped.empty()) return;
    Check(map.GetLoadReport().rewritten);
    int ok = 1;
    std::string error;
    map.Initialize(ok, error, 0);
    Check(map.GetLoadReport().dropped.empty());
}

}  // namespace fieldbusfuzz
