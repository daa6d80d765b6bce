#include "netbus/MbDeviceIds.h"

namespace {
// The product table of the architecture family, as id ranges.
constexpr int kProductIdRanges[][2] = {{0, 5},    {11, 15},   {21, 24},   {31, 36},   {41, 43},
                                       {51, 54},  {61, 62},   {71, 73},   {81, 87},   {101, 103},
                                       {111, 113}, {121, 126}, {131, 132}, {141, 142}};
}  // namespace

bool MbIsValidUnitId(int id) { return id >= 1 && id <= 247; }

namespace MbCatalog {

bool IsKnownProductGroup(int group) { return group >= 1 && group <= 5; }
bool IsKnownProductSubGroup(int subgroup) { return subgroup >= 1 && subgroup <= 5; }

bool IsKnownProductId(int productId) {
    for (const auto& r : kProductIdRanges)
        if (productId >= r[0] && productId <= r[1]) return true;
    return false;
}

bool IsRkDriveType(unsigned word) { return (word & 0xC038) == 0x0018; }

int ProductIdForMotionSlot(int productId, int motionSlot) {
    if (motionSlot == 3 && productId >= 1 && productId <= 9) return productId + 9;
    return productId;
}

}  // namespace MbCatalog
