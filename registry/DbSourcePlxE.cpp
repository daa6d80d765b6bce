#include "registry/DbSourcePlxE.h"

DbSourcePlxE::DbSourcePlxE() = default;

RegTypeEnum DbSourcePlxE::GetRegistryType() {
    return REG_XOL4_PELLOR_VRZ;  // answers for both Pellor types
}
