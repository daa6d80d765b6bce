/*
 * Picks the registry type by the DeviceNet bit in m_familyMask.
 */
#include "registry/DbSourceVyxI.h"

DbSourceVyxI::DbSourceVyxI() = default;

RegTypeEnum DbSourceVyxI::GetRegistryType() {
    if (m_familyMask & OPTION_DEVICENET) return REG_VYXIDN;
    return REG_VYXI;
}
