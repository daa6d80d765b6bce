/*
 * Supplies the constructor and the registry type, which is fixed at REG_XOL4.
 */
#include "registry/DbSourceXol4.h"

DbSourceXol4::DbSourceXol4() = default;

RegTypeEnum DbSourceXol4::GetRegistryType() {
    return REG_XOL4;
}
