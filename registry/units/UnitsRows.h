// Shorthands for the publisher tables of the units classes: device masks of
// the registry-type groups that the tables name, and one row.
#pragma once
#include "corelib/CalcPublisherItem.h"

namespace units_rows {

constexpr uint32_t kAll = 0x3FF;
// Types 1-6, 8, 9: the module family.
constexpr uint32_t kModule = CALC_DEV_KOR3 | CALC_DEV_KOR4;
// Types 16, 17, 20: the Vyx-P drives.
constexpr uint32_t kVyxP = CALC_DEV_VYXP;
// Types 7, 21, 22: the Xol4 family.
constexpr uint32_t kXol4 = CALC_DEV_XOL4;
// Types 10-15, 18, 19: the register-mapped families.
constexpr uint32_t kQd = CALC_DEV_WYB | CALC_DEV_WYI | CALC_DEV_VYXB | CALC_DEV_VYXI | CALC_DEV_OVM | CALC_DEV_KOR2OVD;
// Types 11, 12, 14, 15, 19: those of them with user units.
constexpr uint32_t kQdUser = CALC_DEV_WYI | CALC_DEV_VYXI | CALC_DEV_KOR2OVD;

constexpr CalcPublisherItem Row(int index, bool subscribed, RegistryIdType object, RegistryIdType item,
                                uint32_t mask = kAll, int minRev = 0) {
    return CalcPublisherItem{index, subscribed ? 1 : 0, 0, minRev, 32000, mask, {object, item, 0, 0, 0}};
}
constexpr CalcPublisherItem End() { return CalcPublisherItem{-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}}; }

}  // namespace units_rows
