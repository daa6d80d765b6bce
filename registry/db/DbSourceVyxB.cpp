/*
 * Gets the second database through DbSourceVyxx and states its own type.
 */
#include "registry/db/DbSourceVyxB.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceVyxB, DbSourceVyxx)

DbSourceVyxB::DbSourceVyxB() = default;

RegTypeEnum DbSourceVyxB::GetRegistryType() {
    return REG_VYXB;
}
