/*
 * Inherits its reading from DbSourceWyx and reports REG_KORWYB as type.
 */
#include "registry/DbSourceWyb.h"

DbSourceWyb::DbSourceWyb() = default;

RegTypeEnum DbSourceWyb::GetRegistryType() {
    return REG_KORWYB;
}
