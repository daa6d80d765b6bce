/*
 * Inherits all reading from DbSourceVyxx and reports REG_VYXB as type.
 */
#include "registry/DbSourceVyxB.h"

DbSourceVyxB::DbSourceVyxB() = default;

RegTypeEnum DbSourceVyxB::GetRegistryType() {
    return REG_VYXB;
}
