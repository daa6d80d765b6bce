/*
 * Leaves reading to DbSourceKor3 and picks the registry type from option bits.
 */
#include "registry/db/DbSourceKor4.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceKor4, DbSourceKor3)

DbSourceKor4::DbSourceKor4() = default;

RegTypeEnum DbSourceKor4::GetRegistryType() {
    // The first match wins: with both EtherNet/IP and DeviceNet set, the answer is REG_KOR4EIP.
    if (m_familyMask & OPTION_ETHERNETIP) return REG_KOR4EIP;
    if (m_familyMask & OPTION_PROFIBUS) return REG_KOR4PB;
    if (m_familyMask & OPTION_DEVICENET) return REG_KOR4DN;
    return REG_KOR4;
}
