/*
 * Reads as DbSourceKor3 does, but reports REG_KOR4EIP as its type.
 */
#include "registry/DbSourceKor4E.h"

DbSourceKor4E::DbSourceKor4E() = default;

RegTypeEnum DbSourceKor4E::GetRegistryType() {
    return REG_KOR4EIP;
}
