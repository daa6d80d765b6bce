// The device kinds the document deliverable registers, in the order of
// File > New and of the file tests during File > Open: each kind's resource
// id, document strings, family document class, the values its file test
// checks and the INI switch that hides it.
#pragma once
#include "platform/wintypes.h"

#include <cstddef>

struct ZentarTemplateRow {
    UINT resourceId;
    const char* docName;
    const char* fileNewName;
    const char* filterName;
    const char* filterExt;
    const char* docClass;   // runtime-class name of the family document
    WORD moduleId;          // option-1 id a binary project must carry
    WORD altModuleId;       // a second accepted id (0: none)
    WORD regType;           // RegTypeEnum the file must name
    const char* switchKey;  // key in [General] of the INI file; non-zero hides the kind
    int switchDefault;
};

// A family's supported-device list function and the switches that enable it.
struct ZentarFamilyDevicesRow {
    const char* function;        // the family's list function, by name
    const char* switchKeys[4];   // null-terminated when fewer than four
    int switchDefaults[4];
};

inline constexpr size_t kZentarTemplateCount = 22;
extern const ZentarTemplateRow kZentarTemplates[kZentarTemplateCount];

inline constexpr size_t kZentarFamilyDevicesCount = 10;
extern const ZentarFamilyDevicesRow kZentarFamilyDevices[kZentarFamilyDevicesCount];
