// One static record of the control-lookup tables: the dialog control id of a
// page, how it binds, which attribute it shows and the registry address of
// the parameter (zero-terminated; an instance placeholder 0x8000 | kind << 8
// | 0xFF stands where the page fills in its instance number).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"
#include "corelib/RegistryEnums.h"

struct SvcDbItemStruct {
    uint32_t controlId;
    int32_t kind;  // 1: bound to the live value; any other kind is read once
    AttributeIdEnum attribute;
    RegistryIdType address[5];
};
static_assert(sizeof(SvcDbItemStruct) == 32, "records keep their 32-bit fields");
