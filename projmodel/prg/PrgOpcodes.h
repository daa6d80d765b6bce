// The instruction set of the binary program: per opcode (0 to 151) its
// mnemonic as the assembly listing prints it and the operands that follow
// the opcode word. Values that are no instruction have no mnemonic.
#pragma once
#include <cstdint>

enum class PrgOperand : uint8_t {
    None,         // one-word instruction
    Word,         // one data word (REGCREATE's length, WIREOUTPUT's command)
    Number,       // three words: mantissa high, mantissa low, decimal count
    Offset,       // two words: signed 32-bit offset, high word first
    LabelNumber,  // one word
    Address,      // an encoded address
    CountedText,  // a byte count, then the characters two per word
    RegWrite,     // by the data type of the prefixing address
};

struct PrgOpcodeInfo {
    const char* mnemonic;  // null for a value that is no instruction
    PrgOperand operand;
};

namespace prgop {
inline constexpr uint16_t NullInstr = 0, RegCreate = 2, RegDelete = 3, RegWrite = 5, WireOutput = 6,
                          BreakWireOutput = 7, WireInput = 8, BreakWireInput = 9, PushI = 10, PushR = 11,
                          PopR = 12, Add = 13, Sub = 14, Mul = 15, Div = 16, PushDup = 18, Dec = 19, And = 21,
                          Or = 22, Gt = 23, Ge = 24, Lt = 25, Le = 26, Eq = 27, Not = 28, GotoIfTrue = 30,
                          GotoIfFalse = 31, Goto = 34, InitiateHome = 36, End = 43, HomeBackoff = 45, Pop = 46,
                          Ne = 47, AddPopR = 48, MulPopR = 50, DivPopR = 51, WaitFor = 55, Term = 56,
                          SubPopR = 59, WaitForTime = 61, Label = 93, GotoLabel = 94, InitiateProgram = 92,
                          Print = 103, ExplicitInitiate = 110, EmailInitiate = 111, NoOp = 116;
// The instructions of the motion language's statements and operators.
inline constexpr uint16_t DwellForTime = 35, InitiateIndex = 38, InitiateCompoundIndex = 40, Call = 44, Neg = 49,
                          DwellForMasterDist = 57, SysCall = 58, InitiateIndexUsingLast = 78,
                          DwellForMasterDistUsingLast = 87, DwellForMasterDistUsingCapt = 88,
                          DwellForTimeUsingLast = 89, DwellForTimeUsingCapt = 90, OnProfile = 97, OffProfile = 98,
                          PrePrint = 104, WriteRkMenu = 106, ReadRkMenu = 107, SpecialCall = 108, Pow = 109,
                          BitOr = 114, BitAnd = 115, Sine = 117, Cosine = 118, Tangent = 119, ArcSine = 120,
                          ArcCosine = 121, ArcTangent = 122, SetCamMasterOffset = 126, SetCamFollowerOffset = 127,
                          Modulus = 129, CamTableInitiate = 130, CamTableInitiateUsingLast = 131,
                          CamTableInitiateUsingCapt2 = 134, CamWriteTable = 135, CamReadTable = 140,
                          InitiateIndexUsingCapt2 = 141, MbReadBit = 143, MbReadVar = 144, MbWriteBit = 145,
                          MbWriteVar = 146, MbWriteValue = 150, Abs = 151;
inline constexpr int kLast = 151;
}  // namespace prgop

// The entry of an opcode; a value above 151 gives the no-instruction entry.
const PrgOpcodeInfo& PrgOpcodeOf(unsigned opcode);
inline bool PrgIsInstruction(unsigned opcode) { return PrgOpcodeOf(opcode).mnemonic != nullptr; }
