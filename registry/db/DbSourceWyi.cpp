/*
 * Gets its database through DbSourceWyx; the DeviceNet option bit selects between two types.
 */
#include "registry/db/DbSourceWyi.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceWyi, DbSourceWyx)

DbSourceWyi::DbSourceWyi() = default;

RegTypeEnum DbSourceWyi::GetRegistryType() {
    if (m_familyMask & OPTION_DEVICENET) return REG_KORWYIDN;
    return REG_KORWYI;
}
