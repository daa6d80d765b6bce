/*
 * Differs from DbSourceVyxx only in its registry type and class name.
 */
#include "registry/DbSourceKor2.h"

DbSourceKor2::DbSourceKor2() = default;

RegTypeEnum DbSourceKor2::GetRegistryType() {
    return REG_KOR2OVD;
}
