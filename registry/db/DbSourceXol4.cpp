/*
 * Leaves all reading to DbSourceKor3 and replaces just the registry type.
 */
#include "registry/db/DbSourceXol4.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceXol4, DbSourceKor3)

DbSourceXol4::DbSourceXol4() = default;

RegTypeEnum DbSourceXol4::GetRegistryType() {
    return REG_XOL4;
}
