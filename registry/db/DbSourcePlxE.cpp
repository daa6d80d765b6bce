#include "registry/db/DbSourcePlxE.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourcePlxE, DbSourceKor3)

DbSourcePlxE::DbSourcePlxE() = default;

RegTypeEnum DbSourcePlxE::GetRegistryType() {
    return REG_XOL4_PELLOR_VRZ;  // answers for both Pellor types
}
