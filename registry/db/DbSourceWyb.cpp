/*
 * Gets its database through DbSourceWyx and changes just the type.
 */
#include "registry/db/DbSourceWyb.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceWyb, DbSourceWyx)

DbSourceWyb::DbSourceWyb() = default;

RegTypeEnum DbSourceWyb::GetRegistryType() {
    return REG_KORWYB;
}
