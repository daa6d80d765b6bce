// Registry ids, their kinds, instance ids and registry addresses.
//
// A registry id is a 16-bit value whose top nibble tells its kind. In memory
// and in arrays each id occupies a 32-bit slot, so the type is 32 bits wide
// while only the low 16 bits are ever used.
#pragma once
#include <cstddef>
#include <cstdint>

#include "corelib/RegistryEnums.h"
#include "platform/wintypes.h"

// Ids used by name throughout the registry and its users.
enum : RegistryIdType {
    RID_NULL = 0x0000,
    RID_Register = 0x0001,
    RID_Create = 0x0002,
    RID_Delete = 0x0003,
    RID_Read = 0x0004,
    RID_Write = 0x0005,
    RID_Term = 0x0038,
    RID_Error = 0x003C,
    RID_NullAtomic = 0x1FCE,

    RID_Name = 0x2001,
    RID_TableSize = 0x2015,
    RID_DriveType = 0x20F0,
    RID_cvxUserAppRegRev = 0x20F4,
    RID_Value = 0x219B,
    RID_RegistryRevision = 0x21C3,
    RID_PreventUpload = 0x2192,
    RID_Slot1ModuleType = 0x2216,
    RID_Slot2ModuleType = 0x2217,
    RID_Slot3ModuleType = 0x2218,
    RID_UserAppRegRev = 0x2274,
    RID_cvxDoneSwapingSlots = 0x2400,

    RID_MotorAxis = 0x5006,
    RID_Program = 0x500A,
    RID_ProductRevInfo = 0x5022,
    RID_cvxData = 0x5023,
    RID_Var = 0x5032,
    RID_Hardware = 0x5042,
    RID_Setup = 0x50A9,
    RID_cvxUnits = 0x5100,
    RID_EnumBool = 0x510B,

    RID_IndexInstance = 0x80FF,
    RID_ProgramInstance = 0x84FF,
    RID_HomeInstance = 0x88FF,
    RID_ProfileInstance = 0xC8FF,
    RID_UserVariablesInstance = 0xD0FF,

    RID_Root = 0xFFFF,
};

// Kind of a registry id, by its value range.
enum RegistryIdKind : int {
    RIDKIND_UNUSED = 0,     // a value of no listed range
    RIDKIND_COMMAND,        // 0x0000-0x0FFF (0 is the null id)
    RIDKIND_NULLATOMIC,     // 0x1FCE
    RIDKIND_ATOMIC,         // 0x2000-0x2FFF
    RIDKIND_ATTRIBUTE,      // 0x3000-0x3FFF: attribute ids, never node ids
    RIDKIND_OBJECT,         // 0x5000-0x5FFF
    RIDKIND_SELECTION,      // 0x6000-0x6FFF
    RIDKIND_INSTANCE,       // 0x8000-0xFEFF
    RIDKIND_ROOT,           // 0xFFFF
};

// Description-node kind flags that a description node takes from its id.
enum : DWORD {
    DESCKIND_NONE = 0,
    DESCKIND_COMMAND = 0x20000,
    DESCKIND_OBJECT = 0x40000,
    DESCKIND_INSTANCE = 0x80000,
    DESCKIND_ATOMIC = 0x100000,
    DESCKIND_SELECTION = 0x200000,
};

inline constexpr RegistryIdKind GetRegistryIdKind(RegistryIdType rid) {
    rid &= 0xFFFF;
    if (rid <= 0x0FFF) return RIDKIND_COMMAND;
    if (rid == RID_NullAtomic) return RIDKIND_NULLATOMIC;
    if (rid >= 0x2000 && rid <= 0x2FFF) return RIDKIND_ATOMIC;
    if (rid >= 0x3000 && rid <= 0x3FFF) return RIDKIND_ATTRIBUTE;
    if (rid >= 0x5000 && rid <= 0x5FFF) return RIDKIND_OBJECT;
    if (rid >= 0x6000 && rid <= 0x6FFF) return RIDKIND_SELECTION;
    if (rid >= 0x8000 && rid <= 0xFEFF) return RIDKIND_INSTANCE;
    if (rid == RID_Root) return RIDKIND_ROOT;
    return RIDKIND_UNUSED;
}

inline constexpr DWORD GetDescKindFlag(RegistryIdType rid) {
    switch (GetRegistryIdKind(rid)) {
    case RIDKIND_COMMAND: return DESCKIND_COMMAND;
    case RIDKIND_ATOMIC: return DESCKIND_ATOMIC;
    case RIDKIND_OBJECT: return DESCKIND_OBJECT;
    case RIDKIND_SELECTION: return DESCKIND_SELECTION;
    case RIDKIND_INSTANCE:
    case RIDKIND_ROOT: return DESCKIND_INSTANCE;
    default: return DESCKIND_NONE;
    }
}

inline constexpr bool IsCommandId(RegistryIdType rid) { return (rid & 0xFFFF) <= 0x0FFF; }
inline constexpr bool IsAtomicId(RegistryIdType rid) { return GetRegistryIdKind(rid) == RIDKIND_ATOMIC; }
inline constexpr bool IsObjectId(RegistryIdType rid) { return GetRegistryIdKind(rid) == RIDKIND_OBJECT; }
inline constexpr bool IsSelectionId(RegistryIdType rid) { return GetRegistryIdKind(rid) == RIDKIND_SELECTION; }
inline constexpr bool IsInstanceId(RegistryIdType rid) { return GetRegistryIdKind(rid) == RIDKIND_INSTANCE; }

// Instance ids: 0x8000 | (kind << 8) | number; number 0xFF is the placeholder
// that describes every instance of the kind.
constexpr unsigned INSTANCE_PLACEHOLDER = 0xFF;
inline constexpr unsigned InstanceKindOf(RegistryIdType rid) { return (rid >> 8) & 0x7F; }
inline constexpr unsigned InstanceNumberOf(RegistryIdType rid) { return rid & 0xFF; }
inline constexpr bool IsInstancePlaceholder(RegistryIdType rid) {
    return IsInstanceId(rid) && InstanceNumberOf(rid) == INSTANCE_PLACEHOLDER;
}
// A real instance id from its placeholder (or any id of the same kind).
inline constexpr RegistryIdType MakeInstanceId(RegistryIdType placeholder, unsigned number) {
    return (placeholder & 0xFF00) + (number & 0xFF);
}
// The placeholder of an instance id.
inline constexpr RegistryIdType InstancePlaceholderOf(RegistryIdType rid) {
    return (rid & 0xFF00) | INSTANCE_PLACEHOLDER;
}

// Registry address: a zero-terminated array of ids from a child of Root down
// to the addressed node. The array length is the registry depth: 5 (four ids
// and the terminator) from interface revision 8 and at revision 0, 4 for
// revisions 1 to 7.
constexpr unsigned MAX_REGISTRY_DEPTH = 5;
using RegistryAddress = RegistryIdType[MAX_REGISTRY_DEPTH];

inline constexpr unsigned RegistryDepthForRevision(int interfaceRev) {
    return (interfaceRev >= 1 && interfaceRev <= 7) ? 4u : 5u;
}

// Number of ids before the terminator, looking at no more than depth slots.
inline constexpr unsigned RegistryAddressLength(const RegistryIdType* addr, unsigned depth = MAX_REGISTRY_DEPTH) {
    unsigned n = 0;
    while (n < depth && addr[n] != RID_NULL) ++n;
    return n;
}
