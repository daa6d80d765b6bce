// Registry ids that the calculation objects address by name.
#pragma once
#include "corelib/RegistryEnums.h"

namespace calc_rid {
// The enums are unscoped with a fixed underlying type, so their names go into addresses without a
// cast. All of them share the namespace calc_rid, so a name may be used only once across the
// groups, and general names such as Type or Source can collide where a function uses the whole
// namespace.
enum : RegistryIdType {
    // atomic parameters
    Name = 0x2001,
    Type = 0x2002,
    TimeBase = 0x2014,
    TableSize = 0x2015,
    cvxOutputLines = 0x2031,
    cvxTableSize = 0x20AE,
    Source = 0x20B7,
    TimerTimebase = 0x23EB,
    LinesUsed = 0x2546,
    // objects and collections
    Selector = 0x500C,
    UserProgramThread = 0x5015,
    MotionProfiler = 0x502C,
    Capture = 0x5031,
    UserVariables = 0x5032,
    Queue = 0x5033,
    Bit = 0x503F,
    BitRegister = 0x5040,
    Cam = 0x508F,
    Timer = 0x50B7,
    cvxUnits = 0x5100,
    PLS = 0x511D,
    PackedBits = 0x5201,
    ControlWord = 0x5202,
    StatusWord = 0x5203,
    // instance placeholders
    SelectInstance = 0x98FF,
    // Placeholders end in 0xFF and stand for the instance in a table row; a calculation puts the
    // real instance in their place before it addresses a single object.
    TimerInstance = 0xA3FF,
    StatusWordInstance = 0xAAFF,
    ControlWordInstance = 0xABFF,
    SelectionInstance = 0xB0FF,
    PLSInstance = 0xB8FF,
    UserPrgThreadInstance = 0xC4FF,
    MotionProfilerInstance = 0xC8FF,
    CaptureInstance = 0xCCFF,
    UserVariablesInstance = 0xD0FF,
    // CalcQueueInstance overwrites this with its own m_RegAddr[1] in row 0.
    QueueInstance = 0xD4FF,
    BitRegisterInstance = 0xD8FF,
    BitInstance = 0xDCFF,
    // units items under cvxUnits
    UMasterAcceleration = 0x206C,
    UDistance = 0x5101,
    UVelocity = 0x5102,
    UAccel = 0x5103,
    Seconds = 0x5106,
    UMasterDistance = 0x5117,
    UMasterVelocity = 0x512B,
    SecondsD6 = 0x5171,
};
}  // namespace calc_rid

namespace calc_rid {
enum : RegistryIdType {
    Acceleration = 0x2003,
    Deceleration = 0x2004,
    Velocity = 0x2005,
    Distance = 0x2006,
    Initiate = 0x200A,
    CharacteristicLength = 0x2017,
    // Read beneath DistanceUnits or MasterDistUnits to get the decimals of that unit.
    Decimal = 0x2018,
    TimeScale = 0x2019,
    EnableScaling = 0x2064,
    DistanceVelocityScale = 0x2095,
    Counts = 0x20A2,
    RotaryRolloverEnable = 0x20EE,
    cvxStartPosn = 0x211D,
    cvxAccelDist = 0x211F,
    cvxAtVelDist = 0x2120,
    cvxDecelDist = 0x2121,
    cvxPeakVel = 0x2122,
    cvxIdxTime = 0x2123,
    cvxAccelTime = 0x2124,
    cvxAtVelTime = 0x2125,
    cvxDecelTime = 0x2126,
    CharacteristicDistance = 0x212F,
    RegistrationOffset = 0x214B,
    AnalogLimitType = 0x215F,
    AnalogLimitValue = 0x2160,
    TimedIndexTime = 0x21D8,
    TimedIndexEnable = 0x21D9,
    cvxMasterEncoderCounts = 0x226E,
    InvertAcceleration = 0x2500,
    RotaryRolloverPosition = 0x2535,
    cvxIdxDist = 0x2F00,
    InitiateCompoundIndex = 0x2F01,
    InitiateBlendIndex = 0x2F02,
    InitiateJogPlus = 0x2F03,
    InitiateJogMinus = 0x2F04,
    // Not interchangeable with UDistance (0x5101): this object holds the Decimal that is read,
    // while UDistance is the units item a selector returns. MasterDistUnits and UMasterDistance
    // differ in the same way.
    DistanceUnits = 0x5001,
    VelocityUnits = 0x5002,
    AccelerationUnits = 0x5003,
    Axis = 0x5006,
    Index = 0x5007,
    Jog = 0x501D,
    MasterDistUnits = 0x5026,
    MasterVelUnits = 0x5029,
    MasterAccelUnits = 0x502A,
    MasterEncoder = 0x5200,
    IndexInstance = 0x80FF,
    JogInstance = 0xACFF,
    UTorque = 0x510F,
    Volts = 0x510C,
    UnitsPercent = 0x5178,
};
}  // namespace calc_rid

namespace calc_rid {
enum : RegistryIdType {
    Scale = 0x2045,
    VelDecimal = 0x206E,
    AccelDecimal = 0x206D,
    // A different parameter from CalculatedOffset (0x2565), in spite of the similar name.
    cvxCalculatedOffset = 0x22C3,
    DistDecimal = 0x2355,
    Home = 0x5013,
    PositionGroup = 0x50A5,
    UserUnit = 0x50AD,
    HomeInstance = 0x88FF,
};
}  // namespace calc_rid

namespace calc_rid {
enum : RegistryIdType {
    Reference = 0x203F,
    SpecifiedOffset = 0x2101,
    CalculatedOffset = 0x2565,
    SysProgramId = 0x2568,
};
}  // namespace calc_rid
