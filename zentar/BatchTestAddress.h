// Registry addresses of the items a batch test reads and writes, found by
// their dotted names ("Var.0.Value", "DriveInput.1.Force") in the project's
// registry, so that each item is named once, as the device calls it.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"

class CoRegistry;

// The address of a data node of the project (an instance must exist);
// false when there is none. out holds MAX_REGISTRY_DEPTH + 1 ids.
bool BatchAddress(CoRegistry& reg, const char* dottedName, RegistryIdType* out);
// The same in the registry's description (instance templates included).
bool BatchDescAddress(CoRegistry& reg, const char* dottedName, RegistryIdType* out);
// An attribute of a description node by address.
bool BatchDescAttribute(CoRegistry& reg, const RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value);
