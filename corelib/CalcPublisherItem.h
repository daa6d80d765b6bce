// One row of a calculation object's static publisher table: eleven 32-bit
// words. The table ends with a row whose index is -1.
#pragma once
#include "corelib/RegistryEnums.h"

struct CalcPublisherItem {
    int32_t index;        // position in the publisher array; -1 ends the table
    int32_t subscribe;    // non-zero: subscribe to the publisher
    int32_t poll;         // passed as the poll argument of Subscribe
    int32_t minRev;       // lowest interface revision at which the item exists
    int32_t maxRev;       // highest; 32000 means no upper limit
    uint32_t deviceMask;  // registry types for which the item exists
    RegistryIdType address[5];  // with an instance placeholder; 0 first: no item
};
static_assert(sizeof(CalcPublisherItem) == 11 * 4);

// Device-mask bits of the registry types.
enum : uint32_t {
    CALC_DEV_KOR3 = 0x1,     // REG_KOR3, REG_KOR3DN, REG_KOR3PB, REG_KOR3EIP
    CALC_DEV_KOR4 = 0x2,     // REG_KOR4, REG_KOR4DN, REG_KOR4PB, REG_KOR4EIP
    CALC_DEV_XOL4 = 0x4,     // REG_XOL4, REG_XOL4_PELLOR_B, REG_XOL4_PELLOR_VRZ
    CALC_DEV_WYI = 0x8,      // REG_KORWYI, REG_KORWYIDN
    CALC_DEV_WYB = 0x10,     // REG_KORWYB
    CALC_DEV_VYXB = 0x20,    // REG_VYXB
    CALC_DEV_VYXI = 0x40,    // REG_VYXI, REG_VYXIDN
    CALC_DEV_VYXP = 0x80,    // REG_VYXP, REG_VYXPDN, REG_VYXPPB
    CALC_DEV_OVM = 0x100,    // REG_OVM
    CALC_DEV_KOR2OVD = 0x200,  // REG_KOR2OVD
};

// The device-mask bit of a registry type; 0 for a type that supports no item.
uint32_t CalcDeviceMaskBit(int registryType);
