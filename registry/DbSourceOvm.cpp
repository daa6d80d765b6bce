/*
 * Reads as DbSourceVyxx does, but reports REG_OVM as its type.
 */
#include "registry/DbSourceOvm.h"

DbSourceOvm::DbSourceOvm() = default;

RegTypeEnum DbSourceOvm::GetRegistryType() {
    return REG_OVM;
}
