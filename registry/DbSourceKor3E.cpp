/*
 * Differs from DbSourceKor3 only in its registry type and class name.
 */
#include "registry/DbSourceKor3E.h"

DbSourceKor3E::DbSourceKor3E() = default;

RegTypeEnum DbSourceKor3E::GetRegistryType() {
    return REG_KOR3EIP;
}
