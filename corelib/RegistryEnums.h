// The registry's id, attribute, type and revision enumerations. They live
// here, below the registry, because the foundation's interfaces and its
// calculation-object base name them; the registry's own tables (attribute
// names and value types, id kinds, type texts) build on them. The few
// enumerations the interfaces only pass through are declared with their
// fixed underlying type and defined by their owners.
#pragma once
#include <cstdint>

// A registry id is a 16-bit value whose top nibble tells its kind. In memory
// and in arrays each id occupies a 32-bit slot, so the type is 32 bits wide
// while only the low 16 bits are ever used.
using RegistryIdType = uint32_t;

enum AttributeIdEnum : uint32_t {
    ATTR_NULL = 0x0000,
    ATTR_AtomicDataType = 0x3000,
    ATTR_UnitsSelection = 0x3001,
    ATTR_Min = 0x3002,
    ATTR_FnCreate = 0x3003,
    ATTR_FnRead = 0x3004,
    ATTR_FnWrite = 0x3005,
    ATTR_Max = 0x3006,
    ATTR_DefaultNum = 0x3007,
    ATTR_UnitString = 0x3008,
    ATTR_QuadrelParmId = 0x3009,
    ATTR_DataAccess = 0x300A,
    ATTR_cvxSelections = 0x300B,
    ATTR_UserLevelPgm = 0x300C,
    ATTR_ModbusSource = 0x300D,
    ATTR_Title = 0x300E,
    ATTR_KeypadAcc = 0x300F,
    ATTR_HelpString = 0x3010,
    ATTR_korValue = 0x3011,
    ATTR_NVMAllowed = 0x3012,
    ATTR_ModbusAccess = 0x3013,
    ATTR_DefaultString = 0x3014,
    ATTR_LSBDigits = 0x3015,
    ATTR_cvxRegId = 0x3016,
    ATTR_cvxValue = 0x3017,
    ATTR_UserVisible = 0x3018,
    ATTR_cvxDirty = 0x3019,
    ATTR_DefaultAtomic = 0x301A,
    ATTR_CmdOpcode = 0x301B,
    ATTR_ProgAcc = 0x301C,
    ATTR_UserGroup = 0x301D,
    ATTR_EncodeGroup = 0x301E,
    ATTR_cvxUserName = 0x301F,
    ATTR_cvxUserAddr = 0x3020,
    ATTR_KorString = 0x3021,
    ATTR_cvxRegName = 0x3022,
    ATTR_cvxInstanceId = 0x3023,
    ATTR_cvxFunctionalId = 0x3024,
    ATTR_HelpId = 0x3025,
    ATTR_SupportClass = 0x3026,
    ATTR_ParentOptional = 0x3027,
    ATTR_cvxUnitsObject = 0x3028,
    ATTR_TreeLabel = 0x3029,
    ATTR_KorParameter = 0x302A,
    ATTR_DragString = 0x302B,
    ATTR_cvxKeyData = 0x302C,
    ATTR_DnClass = 0x302D,
    ATTR_DnAttr = 0x302E,
    ATTR_DefaultInstance = 0x302F,
    ATTR_UserLevelAssn = 0x3030,
    ATTR_cvxValueString = 0x3031,
    ATTR_UserLevelMb = 0x3032,
    ATTR_UserLevelNVM = 0x3033,
    ATTR_UserLevelKbd = 0x3034,
    ATTR_SaveInNVM = 0x3035,
    ATTR_UserLevelWatch = 0x3036,
    ATTR_cvxKorValueString = 0x3037,
    ATTR_cvxUpdateRequiresReboot = 0x3038,
    ATTR_CmdOpcodeOption1 = 0x3039,
    ATTR_CmdOpcodeOption2 = 0x303A,
    ATTR_cvxFunctionValidInVariable = 0x303B,
    ATTR_cvxNameRequired = 0x303C,
    ATTR_cvxWarning = 0x303D,
    ATTR_cvxWarningMsg = 0x303E,
    ATTR_CmdOpcodeOptionProfiler = 0x303F,
    ATTR_WireIgnoreParent = 0x3040,
    ATTR_cvxZeroNotAllowed = 0x3041,
    ATTR_InstanceOffset = 0x3042,
    ATTR_EditFieldMask = 0x3043,
    ATTR_CmdOpcodeOptionSetOffset1 = 0x3044,
    ATTR_CmdOpcodeOptionSetOffset2 = 0x3045,
    ATTR_CmdOpcodeOptionSetOffset3 = 0x3046,
    ATTR_CmdOpBlendInit = 0x3047,
    ATTR_CmdOpBlendInitUsingLst = 0x3048,
    ATTR_CmdOpBlendInitUsingCpt = 0x3049,
    ATTR_ModbusAddrStart = 0x304A,
    ATTR_ModbusAddrEnd = 0x304B,
    ATTR_ModbusAddrIncrement = 0x304C,
    ATTR_cvxQuadrelName = 0x304D,
    ATTR_cvxUserApplication = 0x304E,
    ATTR_cvxEncodePriority = 0x304F,
    ATTR_cvxAbbrevName = 0x3050,
    ATTR_cvxKorValueStringNoUnits = 0x3051,
    ATTR_NoServo = 0x3052,
    ATTR_ServoDragString = 0x3053,
    ATTR_NoCyclic = 0x3054,
    ATTR_LevelSensitive = 0x3055,
    ATTR_Interlocked = 0x3056,
    ATTR_PowerUpDefined = 0x3057,
    ATTR_SelfClears = 0x3058,
    ATTR_DoNotUpdateSequenceID = 0x3059,
    ATTR_NyrParamPollType = 0x305A,
};

enum RegTypeEnum : int {
    REG_INVALID = 0,
    REG_KOR3 = 1,
    REG_KOR3DN = 2,
    REG_KOR4 = 3,
    REG_KOR4DN = 4,
    REG_KOR3PB = 5,
    REG_KOR4PB = 6,
    REG_XOL4 = 7,
    REG_KOR3EIP = 8,
    REG_KOR4EIP = 9,
    REG_KORWYB = 10,
    REG_KORWYI = 11,
    REG_KORWYIDN = 12,
    REG_VYXB = 13,
    REG_VYXI = 14,
    REG_VYXIDN = 15,
    REG_VYXP = 16,
    REG_VYXPDN = 17,
    REG_OVM = 18,
    REG_KOR2OVD = 19,
    REG_VYXPPB = 20,
    REG_XOL4_PELLOR_B = 21,
    REG_XOL4_PELLOR_VRZ = 22,
};
constexpr int REG_FIRST = 1;
constexpr int REG_LAST = 22;

// A module interface revision (a small integer). 0x7FFF marks a reader whose
// revision is not set yet; 32000 is the open upper end of a validity range.
enum RevEnum : int32_t {
    REV_0 = 0,
    REV_1 = 1,
    REV_2 = 2,
    REV_5 = 5,
    REV_7 = 7,
    REV_8 = 8,
    REV_UNSET = 0x7FFF,
};
constexpr int32_t REV_OPEN_END = 32000;
constexpr int32_t REV_NEVER = 31000;

enum OnlineValueStorageEnum : int;
enum EnumXol4SlotType : int;
enum AtomicTypeEnum : int;
enum RegistryTypeEnum : int;
enum EnumUserLevelGroup : int;
