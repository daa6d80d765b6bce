/*
 * Gets the second database through DbSourceVyxx; the DeviceNet option bit selects between two
 * types.
 */
#include "registry/db/DbSourceVyxI.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceVyxI, DbSourceVyxx)

DbSourceVyxI::DbSourceVyxI() = default;

RegTypeEnum DbSourceVyxI::GetRegistryType() {
    if (m_familyMask & OPTION_DEVICENET) return REG_VYXIDN;
    return REG_VYXI;
}
