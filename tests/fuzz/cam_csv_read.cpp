// The cam table's CSV file as the cam editor imports it: a fuzzed file read
// for each table kind. A file is read whole or refused with a message; what
// is read never holds more points than a blob of the kind can take, and
// every value read is finite.
#include "FuzzFiles.h"
#include "viewkit/editors/CamCsv.h"
#include "viewkit/editors/CamTableArray.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::Path("cam.csv");
    fuzz::WriteFile(path, data, size);
    for (int kind = 0; kind <= 4; ++kind) {
        std::vector<tagSegment> points;
        std::string error;
        bool opened = false;
        if (!CamCsv::Read(path, kind, points, error, &opened)) {
            if (error.empty()) std::abort();
            continue;
        }
        if (!opened || points.size() > static_cast<size_t>(CamTableArray::MaxPoints(kind))) std::abort();
        for (const tagSegment& p : points)
            if (!std::isfinite(p.master) || !std::isfinite(p.follower)) std::abort();
    }
    return 0;
}
