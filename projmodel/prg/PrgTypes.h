// Expression type bits (carried in PrgExprValue::type) and the masks the
// semantic checks test against. A variable's data type maps to one bit; the
// last two bits belong to expression results only.
#pragma once

namespace prgtype {
inline constexpr int Unknown = 2;
inline constexpr int Int32 = 4;
inline constexpr int Int16 = 8;
inline constexpr int Text = 16;
inline constexpr int Boolean = 32;
inline constexpr int Selection = 128;
inline constexpr int InputEvent = 256;
inline constexpr int OutputEvent = 512;
inline constexpr int Int8 = 1024;
inline constexpr int NumericConst = 2048;
inline constexpr int BooleanResult = 4096;
inline constexpr int RegAddress = 0x8000;

// A value passes a mask when its type has no bit outside it.
inline constexpr int Numeric = 0xC0C;
inline constexpr int BooleanLike = 0x1320;
inline constexpr int Assignable = 0x1FAC;       // numeric, Boolean, event or selection
inline constexpr int NumericOrBoolean = 0x1F2C; // numeric, Boolean or event
inline constexpr int NotInWaitFor = 0x2C052;    // fails when any of these is set

inline bool Within(int type, int mask) { return (type & ~mask) == 0; }
}  // namespace prgtype
