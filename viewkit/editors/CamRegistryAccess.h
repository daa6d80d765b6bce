// Reads and addresses of one cam instance's parameters: the address is made
// for the cam's number at each call, and a value is read afresh each time.
// Nothing is read while no registry is set or the cam number is "none".
#pragma once
#include "corelib/RegistryEnums.h"
#include "platform/wintypes.h"
#include "viewkit/editors/CamRegistryIds.h"

class IRegistry;

struct CamRegistryAccess {
    static constexpr WORD kNoCam = 999;
    IRegistry* registry = nullptr;
    WORD cam = kNoCam;

    bool HasCam() const { return registry && cam != kNoCam; }
    // {Cam, instance of the cam, parameter}; false without a cam.
    bool CamAddress(camrid::Id parameter, RegistryIdType* out) const;
    // An attribute as a finite number; false when it cannot be read.
    bool ReadNumber(const RegistryIdType* address, AttributeIdEnum attribute, double& value) const;
};
