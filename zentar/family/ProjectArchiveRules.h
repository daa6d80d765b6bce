// How one registry-protocol family names, checks and lays out the typed
// header of its binary projects. The header, in file order: family name
// (string), file revision (WORD, 1007 written), program version (string),
// device type code (DWORD), drive and module interface revisions and
// registry type (WORDs), the fieldbus flags (DWORDs, by module revision,
// module families only), the three option-slot types (WORDs, option module
// only), the first device address (DWORD), then the registry's own archive.
#pragma once
#include "platform/wintypes.h"

struct ProjectArchiveRules {
    // How the fieldbus flags are kept.
    enum FlagRule {
        kFlagFieldsKept,       // written; read, with the revision-8 DeviceNet rule
        kFlagFieldsDiscarded,  // written; read and dropped: the registry type decides
        kNoFlagFields,         // neither written nor read
    };

    const char* familyName;       // written normally
    const char* importName;       // written while an import runs (null: familyName)
    const char* securedName;      // written in the secured copy
    const char* securedNames[2];  // names read as a secured copy (null-ended)
    bool upperCaseName;           // names are compared in upper case
    const char* refusal;          // shown when a secured copy is opened outside secure mode
    WORD oldestRevision;          // 1006 or 1007
    FlagRule flags;
    bool slotTypes;               // three option-slot types after the flags
    bool addressAlways;           // the address is in revision 1006 files too
    bool xol4Types;               // only registry types 7, 21 and 22 are accepted
    const char* className;        // in traces
};
