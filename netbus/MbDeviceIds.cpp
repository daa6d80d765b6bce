#include "netbus/MbDeviceIds.h"

int MbProductIdForMotionSlot(int productId, int motionSlot) {
    if (motionSlot == 3 && productId >= 1 && productId <= 9) return productId + 9;
    return productId;
}

bool MbIsValidUnitId(int id) { return id >= 1 && id <= 247; }
