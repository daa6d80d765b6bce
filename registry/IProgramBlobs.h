// The system-program encoder as the download and upload of the module
// families see it: it turns the registry's values into the program objects'
// instances before a download and back into values after an upload. The
// registry does not own it.
#pragma once
#include "platform/wintypes.h"
#include "registry/RegistryIds.h"

class CoRegistry;

class IProgramBlobs {
public:
    virtual ~IProgramBlobs() = default;
    // Fills the system programs from the registry's values.
    virtual HRESULT Encode(CoRegistry& registry) = 0;
    // Decodes the uploaded system programs into the registry; negative on failure.
    virtual HRESULT Decode(CoRegistry& registry) = 0;
    // Makes count instances of a program object, ready to take uploaded data.
    virtual HRESULT CreateProgramInstances(CoRegistry& registry, RegistryIdType object, int count) = 0;
};
