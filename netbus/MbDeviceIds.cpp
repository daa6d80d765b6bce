#include "netbus/MbDeviceIds.h"

#include "netbus/MbProductNames.h"

#include <string>

bool MbIsValidUnitId(int id) { return id >= 1 && id <= 247; }

namespace MbCatalog {

bool IsKnownProductGroup(int group) { return group >= 1 && group <= 5; }
bool IsKnownProductSubGroup(int subgroup) { return subgroup >= 1 && subgroup <= 5; }

bool IsKnownProductId(int productId) {
    // 0 (a model not told), the Vyx models (ids 1 to 5, which hold the Nyr and
    // Wy models too), the Ovd models and the frames the scanners know.
    std::string model;
    return productId == 0 || ModelText(1, 5, productId, model) || ModelText(1, 3, productId, model) ||
           (productId <= kLastScannedRkProductId && RkFrameModelText(productId, model));
}

bool IsRkDriveType(unsigned word) { return (word & 0xC038) == 0x0018; }

int ProductIdForMotionSlot(int productId, int motionSlot) {
    if (motionSlot == 3 && productId >= 1 && productId <= 9) return productId + 9;
    return productId;
}

}  // namespace MbCatalog
