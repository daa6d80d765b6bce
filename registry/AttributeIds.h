// Attribute ids of registry nodes, their name texts and value types.
//
// A node stores an attribute in slot (id & 0x7FF); ids 0x3000 to 0x3063 fit.
// The value type is a data-type code (DtaTypeEnum) that says how the
// description tables hold the value; an id not listed has value type 7.
#pragma once
#include <cstddef>
#include <cstdint>

#include "corelib/RegistryEnums.h"
#include "platform/wintypes.h"

constexpr uint32_t ATTR_FIRST = 0x3000;
constexpr uint32_t ATTR_LAST = 0x305A;
constexpr unsigned ATTR_SLOT_COUNT = 0x64;  // storable slots 0x3000-0x3063
inline constexpr unsigned AttributeSlot(uint32_t id) { return id & 0x7FF; }

// Data types: the value of ATTR_AtomicDataType of a parameter, and the
// value-type code of each attribute id.
enum DtaTypeEnum : int {
    DTA_INT16 = 1,        // 16-bit signed integer
    DTA_INT32 = 2,        // 32-bit signed integer
    DTA_UINT16 = 3,       // 16-bit unsigned integer
    DTA_UINT32 = 4,       // 32-bit unsigned integer
    DTA_INPUT_EVENT = 5,  // input event (Boolean)
    DTA_OUTPUT_EVENT = 6, // output event (Boolean)
    DTA_BOOL = 7,         // Boolean
    DTA_STRING = 8,       // text string
    DTA_BLOB = 9,         // byte array
    DTA_SELECTION = 10,   // a selection id (16-bit unsigned)
    DTA_UNKNOWN = 11,     // no value in the tables
    DTA_REGID = 12,       // a registry id held as a 32-bit integer (attributes only)
    DTA_NODATA = 14,      // no data
    DTA_INTERFACE = 15,   // an interface reference (attributes only)
    DTA_INT8 = 16,        // 8-bit signed integer
    DTA_UINT8 = 17,       // 8-bit unsigned integer
    DTA_TEXT = 18,        // text
    DTA_BLOB2 = 19,       // byte array with a 16-bit count in streams
    DTA_REGADDR = 20,     // registry address: byte array of big-endian ids
    DTA_BLOB4 = 21,       // byte array, fourth kind
};

struct AttributeInfo {
    uint32_t id;
    const char* name;
    int valueType;
};

// Every listed attribute id, ascending.
inline constexpr AttributeInfo kAttributeInfo[] = {
    {0x0000, "NULL", 14},
    {0x3000, "AtomicDataType", 1},
    {0x3001, "UnitsSelection", 1},
    {0x3002, "Min", 2},
    {0x3003, "FnCreate", 7},
    {0x3004, "FnRead", 7},
    {0x3005, "FnWrite", 7},
    {0x3006, "Max", 2},
    {0x3007, "DefaultNum", 2},
    {0x3008, "UnitString", 8},
    {0x3009, "QuadrelParmId", 8},
    {0x300A, "DataAccess", 1},
    {0x300B, "cvxSelections", 9},
    {0x300C, "UserLevelPgm", 1},
    {0x300D, "ModbusSource", 1},
    {0x300E, "Title", 8},
    {0x300F, "KeypadAcc", 1},
    {0x3010, "HelpString", 8},
    {0x3011, "korValue", 11},
    {0x3012, "NVMAllowed", 7},
    {0x3013, "ModbusAccess", 7},
    {0x3014, "DefaultString", 8},
    {0x3015, "LSBDigits", 3},
    {0x3016, "cvxRegId", 11},
    {0x3017, "cvxValue", 11},
    {0x3018, "UserVisible", 7},
    {0x3019, "cvxDirty", 11},
    {0x301A, "DefaultAtomic", 12},
    {0x301B, "CmdOpcode", 12},
    {0x301C, "ProgAcc", 7},
    {0x301D, "UserGroup", 10},
    {0x301E, "EncodeGroup", 3},
    {0x301F, "cvxUserName", 8},
    {0x3020, "cvxUserAddr", 8},
    {0x3021, "KorString", 8},
    {0x3022, "cvxRegName", 8},
    {0x3023, "cvxInstanceId", 12},
    {0x3024, "cvxFunctionalId", 12},
    {0x3025, "HelpId", 2},
    {0x3026, "SupportClass", 10},
    {0x3027, "ParentOptional", 7},
    {0x3028, "cvxUnitsObject", 15},
    {0x3029, "TreeLabel", 8},
    {0x302A, "KorParameter", 7},
    {0x302B, "DragString", 8},
    {0x302C, "cvxKeyData", 8},
    {0x302D, "DnClass", 1},
    {0x302E, "DnAttr", 17},
    {0x302F, "DefaultInstance", 12},
    {0x3030, "UserLevelAssn", 1},
    {0x3031, "cvxValueString", 8},
    {0x3032, "UserLevelMb", 1},
    {0x3033, "UserLevelNVM", 1},
    {0x3034, "UserLevelKbd", 1},
    {0x3035, "SaveInNVM", 7},
    {0x3036, "UserLevelWatch", 1},
    {0x3037, "cvxKorValueString", 8},
    {0x3038, "cvxUpdateRequiresReboot", 7},
    {0x3039, "CmdOpcodeOption1", 12},
    {0x303A, "CmdOpcodeOption2", 12},
    {0x303B, "cvxFunctionValidInVariable", 7},
    {0x303C, "cvxNameRequired", 7},
    {0x303D, "cvxWarning", 3},
    {0x303E, "cvxWarningMsg", 8},
    {0x303F, "CmdOpcodeOptionProfiler", 12},
    {0x3040, "WireIgnoreParent", 7},
    {0x3041, "cvxZeroNotAllowed", 7},
    {0x3042, "InstanceOffset", 3},
    {0x3043, "EditFieldMask", 8},
    {0x3044, "CmdOpcodeOptionSetOffset1", 12},
    {0x3045, "CmdOpcodeOptionSetOffset2", 12},
    {0x3046, "CmdOpcodeOptionSetOffset3", 12},
    {0x3047, "CmdOpBlendInit", 12},
    {0x3048, "CmdOpBlendInitUsingLst", 12},
    {0x3049, "ATTR_CmdOpBlendInitUsingCpt", 12},
    {0x304A, "ModbusAddrStart", 3},
    {0x304B, "ModbusAddrEnd", 3},
    {0x304C, "ModbusAddrIncrement", 1},
    {0x304D, "cvxQuadrelName", 8},
    {0x304E, "cvxUserApplication", 7},
    {0x304F, "cvxEncodePriority", 1},
    {0x3050, "cvxAbbrevName", 8},
    {0x3051, "ATTR_cvxKorValueStringNoUnits", 8},
    {0x3052, "NoServo", 7},
    {0x3053, "ServoDragString", 8},
    {0x3054, "NoCyclic", 7},
    {0x3055, "LevelSensitive", 7},
    {0x3056, "Interlocked", 7},
    {0x3057, "ATTR_PowerUpDefined", 7},
    {0x3058, "SelfClears", 7},
    {0x3059, "DoNotUpdateSequenceID", 7},
    {0x305A, "NyrParamPollType", 1},
};
inline constexpr size_t kAttributeInfoCount = sizeof(kAttributeInfo) / sizeof(kAttributeInfo[0]);

inline constexpr const AttributeInfo* FindAttributeInfo(uint32_t id) {
    size_t lo = 0, hi = kAttributeInfoCount;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (kAttributeInfo[mid].id == id) return &kAttributeInfo[mid];
        if (kAttributeInfo[mid].id < id) lo = mid + 1; else hi = mid;
    }
    return nullptr;
}

// Name text of an attribute id; "Unknown" for an id not listed.
inline constexpr const char* AttributeIdName(uint32_t id) {
    const AttributeInfo* info = FindAttributeInfo(id);
    return info ? info->name : "Unknown";
}

// Value type of an attribute id; 7 (Boolean) for an id not listed.
inline constexpr int AttributeIdValueType(uint32_t id) {
    const AttributeInfo* info = FindAttributeInfo(id);
    return info ? info->valueType : DTA_BOOL;
}
