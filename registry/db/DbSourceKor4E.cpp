/*
 * Reads as DbSourceKor3 does, under a fixed type that ignores option bits.
 */
#include "registry/db/DbSourceKor4E.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceKor4E, DbSourceKor3)

DbSourceKor4E::DbSourceKor4E() = default;

RegTypeEnum DbSourceKor4E::GetRegistryType() {
    return REG_KOR4EIP;
}
