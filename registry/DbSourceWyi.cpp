/*
 * Reports REG_KORWYIDN if m_familyMask has the DeviceNet bit, else REG_KORWYI.
 */
#include "registry/DbSourceWyi.h"

DbSourceWyi::DbSourceWyi() = default;

RegTypeEnum DbSourceWyi::GetRegistryType() {
    if (m_familyMask & OPTION_DEVICENET) return REG_KORWYIDN;
    return REG_KORWYI;
}
