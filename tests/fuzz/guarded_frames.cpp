// The guard-key scanner of frame dumps fed a fuzzed line of bytes cut into
// frames: wherever the cuts fall and whatever the address between the
// object and the parameter, the frame in which a guarded value begins is
// masked from that byte on, as a dump of the whole line would mask it.
// Input: a count of cuts (at most 15), the length of each frame before the
// last, then the line.
#include "trace/GuardedParameters.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t cuts = std::min<size_t>(data[0] & 0x0F, size - 1);
    std::vector<size_t> lengths(data + 1, data + 1 + cuts);
    const uint8_t* line = data + 1 + cuts;
    const size_t count = size - 1 - cuts;
    const size_t value = GuardedParameters::GuardedDataStart(line, count);
    GuardedParameters::FrameScanner scanner;
    size_t at = 0;
    for (size_t i = 0; i <= cuts && at <= count; ++i) {
        const size_t length = i < cuts ? std::min(lengths[i], count - at) : count - at;
        const size_t from = scanner.Scan(line + at, length);
        // The first guarded value of the line begins in this frame: it is
        // masked from there on (or from the frame's start).
        if (value != std::string::npos && value >= at && value < at + length && from > value - at) std::abort();
        // What a frame masks is the value of a guarded write.
        if (from != std::string::npos && from > length) std::abort();
        at += length;
    }
    return 0;
}
