/*
 * Builds the address of one parameter of the cam and reads attributes as numbers, turning each
 * failure into false.
 */
#include "viewkit/editors/CamRegistryAccess.h"

#include "corelib/IRegistry.h"

#include <cmath>

bool CamRegistryAccess::CamAddress(camrid::Id parameter, RegistryIdType* out) const {
    if (!HasCam()) return false;
    const RegistryIdType templ[camrid::kDepth] = {camrid::Cam, camrid::CamInstance, parameter, 0, 0};
    return SUCCEEDED(registry->ConvertInstance(templ, out, cam));
}

bool CamRegistryAccess::ReadNumber(const RegistryIdType* address, AttributeIdEnum attribute, double& value) const {
    TqlVariant v;
    if (!registry || FAILED(registry->GetAttribute(address, attribute, v))) return false;
    try {
        // The value is stored before the finite test, so after false the caller must not use it.
        value = static_cast<double>(v);
    } catch (...) {
        return false;
    }
    return std::isfinite(value);
}
