/*
 * Gets the second database through DbSourceVyxx and changes just the type.
 */
#include "registry/db/DbSourceOvm.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceOvm, DbSourceVyxx)

DbSourceOvm::DbSourceOvm() = default;

RegTypeEnum DbSourceOvm::GetRegistryType() {
    return REG_OVM;
}
