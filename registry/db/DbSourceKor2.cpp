/*
 * Reports REG_KOR2OVD as the reader's type; the reading is inherited from DbSourceVyxx.
 */
#include "registry/db/DbSourceKor2.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceKor2, DbSourceVyxx)

DbSourceKor2::DbSourceKor2() = default;

RegTypeEnum DbSourceKor2::GetRegistryType() {
    return REG_KOR2OVD;
}
