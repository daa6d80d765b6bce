#include "registry/calc/CalcExplicitMessage.h"

namespace {
namespace calc_explicit_message {
const CalcExplicitMessage kMessages[] = {
#include "CalcExplicitMap.inc"
};
constexpr size_t kCount = sizeof(kMessages) / sizeof(kMessages[0]);
}  // namespace calc_explicit_message
}  // namespace

const CalcExplicitMessage* CalcExplicitMessages(size_t& count) {
    using namespace calc_explicit_message;
    count = kCount;
    return kMessages;
}

const CalcExplicitMessage* CalcFindExplicitMessage(uint16_t cipClass, uint16_t cipAttribute) {
    using namespace calc_explicit_message;
    // Bisection to a row of the class, back to its first row, then forward
    // through the rows of the class.
    size_t lo = 0, hi = kCount;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (kMessages[mid].cipClass < cipClass) lo = mid + 1;
        else hi = mid;
    }
    for (size_t i = lo; i < kCount && kMessages[i].cipClass == cipClass; ++i)
        if (kMessages[i].cipAttribute == cipAttribute) return &kMessages[i];
    return nullptr;
}
