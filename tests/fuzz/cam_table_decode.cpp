// The cam table blob as a device or a project file hands it over, decoded
// at fuzzed decimals. Never more points are read than a blob of the kind can
// take back; a blob read whole encodes again to the same points, and one
// that holds more is told apart (its stored count is larger).
#include "viewkit/editors/CamTableArray.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int masterDecimals = data[0] & 7, followerDecimals = (data[0] >> 3) & 7;
    const std::vector<uint8_t> blob(data + 1, data + size);
    CamTable table;
    int unknown = -1, stored = -1;
    const auto result = CamTableArray::Decode(blob, masterDecimals, followerDecimals, table, &unknown, &stored);
    using R = CamTableArray::DecodeResult;
    if (result == R::UnknownKind) {
        if (unknown <= CamTable::kTimedIndex) std::abort();
        return 0;
    }
    if (result == R::Empty) return 0;
    const int kind = table.GetType();
    if (kind != CamTable::kTimedIndex && table.Count() > CamTableArray::MaxPoints(kind)) std::abort();
    if (result == R::TooLarge && (stored <= CamTableArray::MaxPoints(kind) || table.Count() != CamTableArray::MaxPoints(kind)))
        std::abort();
    // A kind word alone stands for the kind's default table: an empty one does not come back as itself.
    if (result != R::Loaded || kind == CamTable::kTimedIndex || table.Count() == 0) return 0;
    // Read whole: written back, it reads as the same points.
    std::vector<uint8_t> again;
    std::string error;
    if (!CamTableArray::Encode(table, masterDecimals, followerDecimals, again, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    CamTable back;
    if (CamTableArray::Decode(again, masterDecimals, followerDecimals, back) != R::Loaded || back.Count() != table.Count())
        std::abort();
    for (int i = 0; i < table.Count(); ++i)
        if (back.GetMaster(i) != table.GetMaster(i) || back.GetFollower(i) != table.GetFollower(i))
            std::abort();
    return 0;
}
