/*
 * Leaves all reading to DbSourceKor3 and replaces just the registry type.
 */
#include "registry/db/DbSourceKor3E.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceKor3E, DbSourceKor3)

DbSourceKor3E::DbSourceKor3E() = default;

RegTypeEnum DbSourceKor3E::GetRegistryType() {
    return REG_KOR3EIP;
}
