/*
 * Reads through DbSourceKor3 and picks the type from option bits.
 */
#include "registry/db/DbSourceVyxP.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceVyxP, DbSourceKor3)

DbSourceVyxP::DbSourceVyxP() = default;

RegTypeEnum DbSourceVyxP::GetRegistryType() {
    // PROFIBUS is tested first, so it wins if both bits are set.
    if (m_familyMask & OPTION_PROFIBUS) return REG_VYXPPB;
    if (m_familyMask & OPTION_DEVICENET) return REG_VYXPDN;
    return REG_VYXP;
}
