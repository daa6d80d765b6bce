// Expression values, number literals and the semantic checks of the code
// generator. Every failure is reported on the current line and the
// generation goes on.
#include <cmath>

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgTypes.h"

using namespace prgtype;

// ---- values ----

PrgExprValue PrgCoding::MakeValue(int type, int position) {
    PrgExprValue v;
    v.position = position;
    v.type = type;
    // A count of 1 marks a lone operand, which CheckSingleValue and CheckAssignment treat
    // specially; combining values raises it.
    v.count = 1;
    return v;
}

PrgExprValue PrgCoding::MakeConstValue(int32_t mantissa, int decimals, int type, int position) {
    PrgExprValue v = MakeValue(type, position);
    // The constant is kept as a scaled integer, 12.5 as mantissa 125 with decimals 1, so that
    // CheckAssignment can later test it against its destination.
    v.mantissa = mantissa;
    v.decimals = decimals;
    return v;
}

PrgExprValue PrgCoding::MakeTypedConst(int32_t value, int type, int position) {
    return MakeConstValue(value, 0, type, position);
}

PrgExprValue PrgCoding::MakeNumericValue(int position) { return MakeValue(NumericConst, position); }
PrgExprValue PrgCoding::MakeBooleanValue(int position) { return MakeValue(BooleanResult, position); }

int PrgCoding::TypeBitOf(int handle) {
    // A bad handle is reported by InValidVarHandle; a failed type lookup just yields Unknown, and
    // the caller decides what that means.
    if (InValidVarHandle(handle)) return Unknown;
    int dataType = 0, bit = Unknown;
    if (!m_variables->GetVarHandleDtaTypeEnum(handle, dataType)) return Unknown;
    PrgConvertDtaTypeToAtomic(dataType, bit);
    return bit;
}

PrgExprValue PrgCoding::MakeVarValue(int position, int handle) {
    PrgExprValue v = MakeValue(TypeBitOf(handle), position);
    int limit = 0, made = 0;
    // Type OutputEvent can only come from a successful lookup, so m_variables is set here. An
    // event whose assignments are used up is merely remembered; CheckWaitFor reports it if the
    // condition ends up there.
    if (v.type == OutputEvent && m_variables->GetVarHandleAssignmentLimit(handle, limit) &&
        m_variables->GetVarHandleAssignmentCount(handle, made) && made >= limit)
        v.limitedEvent = handle;
    return v;
}

PrgExprValue PrgCoding::CombineValues(const PrgExprValue& left, const PrgExprValue& right) {
    // Position and constant come from the left operand, so they no longer describe the whole
    // expression. The raised count shows this: 5 + 3 has count 2, and its mantissa 5 is not taken
    // for the result.
    PrgExprValue v = left;
    v.type = left.type | right.type;
    v.count = left.count + right.count;
    // The first exhausted event from the left survives, so a long condition names one event in its
    // message.
    v.limitedEvent = left.limitedEvent ? left.limitedEvent : right.limitedEvent;
    return v;
}

PrgExprValue PrgCoding::AddOperand(PrgExprValue value) {
    // Raises only the count: type and position stay, but the value no longer passes for a lone
    // operand.
    ++value.count;
    return value;
}

PrgExprValue PrgCoding::MakeForVarValue(int position, int handle) {
    PrgExprValue v = MakeValue(Unknown, position);
    // The loop variable's handle rides along with the position, and MakeForTestValue copies both
    // on to the value that also holds the constant.
    v.handle = handle;
    return v;
}

PrgExprValue PrgCoding::MakeForTestValue(const PrgExprValue& head, int32_t mantissa, int decimals) {
    PrgExprValue v = MakeValue(Unknown, head.position);
    v.handle = head.handle;
    v.mantissa = mantissa;
    v.decimals = decimals;
    return v;
}

// ---- numbers ----

Kor3FLOAT PrgCoding::Negate(int32_t mantissa, int decimals) {
    // -(-2^31) has no 32-bit value; the mantissa check refuses it anyway.
    const int32_t m = mantissa == INT32_MIN ? mantissa : -mantissa;
    return {m, static_cast<uint16_t>(decimals)};
}

// Counts both ends and accepts them in either order: 3 to 7 and 7 to 3 both give 5. The
// subtraction is done in 64 bits because the difference of two 32-bit values may not fit in 32.
Kor3FLOAT PrgCoding::CountRange(Kor3FLOAT first, Kor3FLOAT second) {
    if (second.mantissa < first.mantissa)
        return {static_cast<int32_t>(static_cast<int64_t>(first.mantissa) - second.mantissa + 1), first.decimals};
    return {static_cast<int32_t>(static_cast<int64_t>(second.mantissa) - first.mantissa + 1), second.decimals};
}

Kor3FLOAT PrgCoding::AddDecimalDigit(Kor3FLOAT number, char c, BOOL afterPoint) {
    // The point itself changes nothing; the digits after it arrive with afterPoint set and raise
    // decimals. For 1.25 the number goes from 1 with 0 decimals to 12 with 1 and 125 with 2.
    if (c == '.') return number;
    // A number past its bounds is reported once and grows no further.
    if (afterPoint) {
        // The count stops at 11, which serves as the mark that the error was already given; later
        // decimals are dropped silently.
        if (number.decimals > 10) return number;
        ++number.decimals;
        if (number.decimals > 10) {
            Error("Error: A Kor3 number's decimal Point resolution can not be greater than ten.");
            return number;
        }
    }
    const int digit = c - '0';
    // Computed in 64 bits so that overflow can be seen: 214748364 followed by 7 gives 2147483647
    // and is accepted, followed by 8 it is refused and the mantissa is held at the maximum.
    const int64_t next = static_cast<int64_t>(number.mantissa) * 10 + digit;
    if (next > INT32_MAX) {
        Error("Error: A Kor3 number's mantissa must be between -2147483647 and 2147483647.");
        number.mantissa = INT32_MAX;
        return number;
    }
    number.mantissa = static_cast<int32_t>(next);
    return number;
}

Kor3FLOAT PrgCoding::AddHexDigit(Kor3FLOAT value, char c) {
    int digit = 0;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    // From 0x10000000 on all eight hex digits are in use, and one more would push the top digit
    // out. The test is unsigned because a value such as 0xFFFFFFFF is held as mantissa -1.
    if (static_cast<uint32_t>(value.mantissa) >= 0x10000000u) Error("Error: Maximum Hex value is 0xffffffff.");
    // The arithmetic is unsigned so that filling the sign bit is no signed overflow. After the
    // error the value simply wraps and parsing goes on.
    return {static_cast<int32_t>(static_cast<uint32_t>(value.mantissa) * 16u + static_cast<uint32_t>(digit)), 0};
}

// ---- expression checks ----

PrgExprValue PrgCoding::CheckMulDiv(const PrgExprValue& left, const PrgExprValue& right) {
    PrgExprValue v = CombineValues(left, right);
    // One test covers both operands, since CombineValues has merged their type bits. The combined
    // value is returned even after an error, so the enclosing expression can still be checked.
    if (!Within(v.type, Numeric))
        Error("Error: The mix of variable or expression types can not be multiplied or divided. ");
    return v;
}

PrgExprValue PrgCoding::CheckAddSub(const PrgExprValue& left, const PrgExprValue& right) {
    PrgExprValue v = CombineValues(left, right);
    if (!Within(v.type, Numeric))
        Error("Error: The mix of variable or expressions types can not be added or subtracted. ");
    return v;
}

PrgExprValue PrgCoding::CheckCompare(const PrgExprValue& left, const PrgExprValue& right) {
    PrgExprValue v = CombineValues(left, right);
    if (!Within(v.type, Numeric)) Error("Error: Can only compare(>,<,etc) numeric results. ");
    // The operand types are replaced, not merged: whatever was compared, the enclosing expression
    // sees a Boolean, even after an error. The count of at least 2 keeps it from being judged as a
    // single value.
    v.type = BooleanResult;
    return v;
}

PrgExprValue PrgCoding::CheckEqual(const PrgExprValue& left, const PrgExprValue& right) {
    PrgExprValue v = CombineValues(left, right);
    // Both sides must belong to the same family; a numeric side against a Boolean one fails both
    // tests.
    const bool numeric = Within(left.type, Numeric) && Within(right.type, Numeric);
    const bool boolean = Within(left.type, BooleanLike) && Within(right.type, BooleanLike);
    if (!numeric && !boolean) Error("Error: The mix of variable or expressions types can not be compared(=). ");
    // An output event on either side makes the whole comparison count as an event, without the
    // type bits of the other side. CheckWaitFor relies on this before revision 12, where any bit
    // besides OutputEvent is refused.
    v.type = ((left.type | right.type) & OutputEvent) ? OutputEvent : BooleanResult;
    return v;
}

PrgExprValue PrgCoding::CheckAndOr(const PrgExprValue& left, const PrgExprValue& right) {
    PrgExprValue v = CombineValues(left, right);
    if (!Within(v.type, BooleanLike)) Error("Error: Can only AND/OR boolean results. ");
    // The merged type is kept rather than turned into BooleanResult, so CheckWaitFor can still
    // find an operand it does not allow deep inside an And/Or chain.
    return v;
}

PrgExprValue PrgCoding::CheckPower(const PrgExprValue& base, const PrgExprValue& exponent) {
    PrgExprValue v = CombineValues(base, exponent);
    if (!Within(v.type, Numeric)) Error("Error: The Power function only accepts numeric expressions. ");
    return v;
}

void PrgCoding::CheckSingleValue(const PrgExprValue& condition) {
    // Comparisons and other combined values have a count above 1 and pass here; their operands
    // were checked when they were combined.
    if (condition.count == 1 && !Within(condition.type, BooleanLike))
        Error("Error: Single value expressions can only be Boolean constants, Events or Boolean variables. ");
}

void PrgCoding::CheckWaitFor(const PrgExprValue& condition) {
    // This restriction holds for every revision, so it comes before the return that spares
    // revision 12 and later the older limits.
    if (condition.type & NotInWaitFor)
        Error("Error: One of the variables in this expresssion is not valid in a \"Wait For\". ");
    if (Revision() >= 12) return;
    if (condition.type & ~OutputEvent) Error("Error: Can only use \"Source Events\" in a \"Wait For\". ");
    // Set by MakeVarValue only after the dictionary answered, so m_variables is valid here. The
    // limit is asked for again because the value carries just the handle.
    if (condition.limitedEvent) {
        std::string label;
        int limit = 0;
        m_variables->GetTreeLabel(condition.limitedEvent, label);
        m_variables->GetVarHandleAssignmentLimit(condition.limitedEvent, limit);
        Error("Error: The Output Event- " + label + " can only be assigned " + std::to_string(limit) + " times. ");
    }
}

// ---- device checks ----

BOOL PrgCoding::IsRevision(int minimum, int maximum) {
    const int rev = Revision();
    // Both bounds are inclusive and a maximum of -1 means none. Without a dictionary the revision
    // is 0, so any minimum above 0 fails. This only answers; CheckRevision also reports.
    return !(rev < minimum || (maximum != -1 && rev > maximum));
}

BOOL PrgCoding::CheckRevision(int minimum, int maximum) {
    if (IsRevision(minimum, maximum)) return TRUE;
    Error("Error: The Kor revision does not support this instruction.\n");
    return FALSE;
}

void PrgCoding::CheckCam() {
    const RegistryIdType at[6] = {0x508F, 0x2304, 0, 0, 0, 0};
    // Two conditions must hold: the dictionary knows the variable at this path, and the revision
    // is at least 31.
    if (!m_variables || m_variables->GetVarHandle(at) == -1 || Revision() <= 30) Error("Error: Cam is not supported.\n");
}

void PrgCoding::CheckModbusMaster() {
    // Same scheme as CheckCam, with revision 33 as the first accepted.
    const RegistryIdType at[6] = {0x51F4, 0x2015, 0, 0, 0, 0};
    if (!m_variables || m_variables->GetVarHandle(at) == -1 || Revision() <= 32)
        Error("Error: Modbus Master is not supported.\n");
}

void PrgCoding::CheckXol4() {
    if (!m_variables || !m_variables->IsValidXol4()) Error("Error: Instruction is only valid for Vireo.");
}

BOOL PrgCoding::CheckSystemLevel() {
    // Level 15 exactly is needed; PrgCoding::SetXolAdvSysMode passes the level to the dictionary
    // that is asked here.
    if (m_variables && m_variables->GetXolAdvSysMode() == 15) return TRUE;
    Error("Error: Instruction is not available in user programs.");
    return FALSE;
}

int PrgCoding::NotSupported(int kind) {
    if (kind == 0) Error("Error: Not supported in Real Time Programs. ");
    else if (kind == 1) Error("Error: Not supported in Cyclic Programs. ");
    else Error("Error: Not supported. ");
    // The result is 0 for every kind and carries no verdict; the error on the line is what makes
    // the statement fail.
    return 0;
}

int PrgCoding::IsValidServo(int handle, int use) {
    // The result is 0 whether or not the variable passes, as in IsValidCyclic, so a caller cannot
    // branch on it. A missing dictionary counts as a refusal.
    if (!m_variables || !m_variables->IsValidServo(handle, use))
        Error("Error: This Variable is not supported in Real Time Programs. ");
    return 0;
}

int PrgCoding::IsValidCyclic(int handle, int use) {
    if (!m_variables || !m_variables->IsValidCyclic(handle, use))
        Error("Error: This Variable is not supported in Cyclic Programs. ");
    return 0;
}

BOOL PrgCoding::IsValidCMD(int handle) {
    if (m_variables && m_variables->IsValidCMD(handle)) return TRUE;
    Error("Error: This command is not valid. ");
    return FALSE;
}

BOOL PrgCoding::IsValidCMDForCapture(int handle, int option) {
    if (!m_variables) return FALSE;
    // Option 1, the Last form, needs no particular device. For the others a wrong device is
    // reported, but the command is still tested, and that test alone decides the result.
    if (option != 1 && !m_variables->IsValidKor4() && !m_variables->IsValidXol4())
        Error("Error: Using Capture.# is only supported by Kor4 or Vireo. ");
    const BOOL ok = m_variables->IsValidCMDForCapture(handle, option);
    if (!ok) {
        if (option == 1) Error("Error: Using Last is not supported with this command. ");
        else if (option == 2) Error("Error: Using Capture.# is not supported with this command. ");
        else Error("Internal Error: [PrgCoding::IsValidCMDForCapture]. ");
    }
    return ok;
}

BOOL PrgCoding::IsValidCMDForBlend(int handle, int option) {
    if (!m_variables) return FALSE;
    // Any one of the four devices is enough. As with Capture, a device error does not end the
    // check.
    if (!m_variables->IsValidXol4() && !m_variables->IsValidVyxP() && !m_variables->IsValidKor3E() &&
        !m_variables->IsValidKor4E())
        Error("Error: Blend Indexes is only supported by Kor3E, Kor4E, Vireo or VyxP. ");
    // Options 1 to 3 are the ones a statement can be blamed for; a refusal with any other number
    // is reported as an internal error.
    const BOOL ok = m_variables->IsValidCMDForBlend(handle, option);
    if (!ok) {
        if (option >= 1 && option <= 3) Error("Error: Blend is not supported with this command. ");
        else Error("Internal Error: [PrgCoding::IsValidCMDForCapture]. ");
    }
    return ok;
}

BOOL PrgCoding::IsValidCMDForProfile(int handle, int option) {
    if (!m_variables) return FALSE;
    if (!m_variables->IsValidKor4() && !m_variables->IsValidXol4())
        Error("Error: On Profile.# is only supported by Kor4 or Vireo. ");
    const BOOL ok = m_variables->IsValidCMDForProfile(handle, option);
    if (!ok) {
        if (option == 1 || option == 2) Error("Error: On Profile.# is not supported with this command. ");
        else Error("Internal Error: [PrgCoding::IsValidCMDForCapture]. ");
    }
    return ok;
}

BOOL PrgCoding::IsValidCapture(Kor3FLOAT instance) {
    if (m_variables && m_variables->IsValidCapture(instance)) return TRUE;
    Error("Error: Capture Instance does not Exist. ");
    return FALSE;
}

BOOL PrgCoding::IsValidProfile(Kor3FLOAT instance) {
    if (m_variables && m_variables->IsValidProfile(instance)) return TRUE;
    Error("Error: Profile Instance does not Exist. ");
    return FALSE;
}

BOOL PrgCoding::IsValidProgram(Kor3FLOAT instance) {
    // Existence is settled first, because the task comparison makes sense only for a program that
    // exists.
    if (!m_variables || !m_variables->IsValidProgram(instance)) {
        Error("Error: Program Instance does not Exist. ");
        return FALSE;
    }
    // The called program is compared with the task of the program being compiled; without a node,
    // task 0 is assumed.
    const BOOL ok = m_variables->IsValidProgramThread(m_node ? m_node->GetTaskNumber() : 0, instance);
    if (!ok) Error("Error: The called program must use the same Task number.");
    return ok;
}

BOOL PrgCoding::IsValidSysProgram(Kor3FLOAT instance) {
    if (m_variables && m_variables->IsValidSysProgram(instance)) return TRUE;
    Error("Error: System Program Instance does not Exist. ");
    return FALSE;
}

BOOL PrgCoding::IsValidSpecialProgram(Kor3FLOAT instance) {
    if (m_variables && m_variables->IsValidSpecialProgram(instance)) return TRUE;
    Error("Error: Special Program Instance does not Exist. ");
    return FALSE;
}

// ---- variable checks ----

BOOL PrgCoding::IsType(int handle, int dataType) {
    if (InValidVarHandle(handle)) return FALSE;
    // Tests one exact data type and names it in the message. IsValidType takes a type bit instead
    // and passes on the dictionary's own message.
    if (m_variables->IsType(handle, dataType)) return TRUE;
    std::string text;
    PrgConvertDtaTypeToText(dataType, text);
    Error("Error: Variable must be of type - " + text);
    return FALSE;
}

BOOL PrgCoding::IsValidType(int handle, int typeBit) {
    if (InValidVarHandle(handle)) return FALSE;
    if (m_variables->IsValidType(handle, typeBit)) return TRUE;
    DictionaryError();
    return FALSE;
}

BOOL PrgCoding::IsWriteable(int handle) {
    if (InValidVarHandle(handle)) return FALSE;
    if (m_variables->IsWriteable(handle)) return TRUE;
    DictionaryError();
    return FALSE;
}

BOOL PrgCoding::IsValidText(int handle) {
    // The handle is not screened by InValidVarHandle, so the dictionary judges 0 and -1 itself;
    // with no dictionary, DictionaryError supplies its fixed text.
    if (m_variables && m_variables->IsValidText(handle)) return TRUE;
    DictionaryError();
    return FALSE;
}

void PrgCoding::CheckDriveMenuParameter(int32_t mantissa, int decimals) {
    // Splits menu.parameter at the decimal point: 5.12 arrives as 512 with 2 decimals, giving menu
    // 5, scale 100 and parameter 12. Leading zeros of the parameter do not count, so 5.5 and 5.05
    // both mean parameter 5.
    int64_t menu = mantissa;
    int64_t scale = 1;
    // Once the menu is 0 the parameter is the whole mantissa, so the scale
    // stops there (below 10^11) however many decimals the number has.
    for (int i = 0; i < decimals && menu != 0; ++i) {
        menu /= 10;
        scale *= 10;
    }
    const int64_t parameter = mantissa - menu * scale;
    // Both parts may run from 0 to 100. Division truncates toward zero, so a negative number gives
    // a negative menu or parameter and is caught: -0.5 has menu 0 but parameter -5.
    if (menu < 0 || menu > 100) Error("Error: MenuId does not exist. ");
    if (parameter < 0 || parameter > 100) Error("Error: ParamId does not exist. ");
}

void PrgCoding::CheckDriveMenuValue(const PrgExprValue& value) {
    if (!Within(value.type, Assignable))
        Error("Error: The Drive Menu only accepts a numeric, Boolean, or Event value. ");
}

BOOL PrgCoding::CheckConstForVar(int handle, int32_t mantissa, int decimals) {
    if (InValidVarHandle(handle)) return FALSE;
    // Only a negative constant needs the type lookup; zero and positive ones go straight to the
    // digit and range tests.
    if (mantissa < 0) {
        int type = 0;
        if (!m_variables->GetVarHandleDtaTypeEnum(handle, type)) {
            DictionaryError();  // the constant was not checked: the line fails
            return FALSE;
        }
        switch (type) {
        // These data types take negative constants; every other one refuses them.
        case 1: case 2: case 3: case 4: case 16: case 17: break;
        default:
            Error("Error: The destination variable does not accept negative numbers. ");
            return FALSE;
        }
    }
    // The number of decimals is tested before the range, and the first failure ends the check, so
    // a constant gets one message from here.
    if (!m_variables->IsValidKor3FLOATDigits(handle, static_cast<short>(decimals))) {
        DictionaryError();
        return FALSE;
    }
    if (!m_variables->IsValidRange(handle, Kor3FLOAT{mantissa, static_cast<uint16_t>(decimals)})) {
        Error("Error: The number is outside the range of the destination variable. ");
        return FALSE;
    }
    return TRUE;
}

void PrgCoding::CheckAssignment(int destination, const PrgExprValue& value) {
    // The destination's type chooses which value types are allowed. A type without a case of its
    // own is accepted unchecked.
    const int bit = TypeBitOf(destination);
    switch (bit) {
    case Unknown: Error("Internal Error: The destination variable is of an unknown type. "); break;
    case Int32:
    case Int16:
    case Int8:
        if (!Within(value.type, Assignable))
            Error("Error: The destination variable only accepts a numeric, Boolean, Event or Selection value. ");
        break;
    // Text, Selection and RegAddress destinations fail here whatever the value is, since an
    // expression value never suits them.
    case Text: Error("Error: The destination variable only accepts quoted \"text\". "); break;
    case Boolean:
    case InputEvent:
    case OutputEvent:
        if (!Within(value.type, NumericOrBoolean))
            Error("Error: The destination variable only accepts a numeric, Boolean or Event value. ");
        break;
    case Selection: Error("Error: The destination variable only accepts selection text. "); break;
    case RegAddress: Error("Error: The destination variable requires @= operator to set indirect address. "); break;
    default: break;
    }
    // Only a lone constant can be tested against the destination's digits and range: x = 5 is, x =
    // 5 + 3 is not, because its mantissa holds just the left operand.
    if ((bit == Int32 || bit == Int16 || bit == Int8) && value.count == 1 && value.type == NumericConst)
        CheckConstForVar(destination, value.mantissa, value.decimals);
}

void PrgCoding::CheckCompoundAssignment(int destination, const PrgExprValue& value) {
    const int bit = TypeBitOf(destination);
    // Returns at once so that a destination that is not an integer gets this message alone,
    // without a second one from CheckAssignment.
    if (bit != Int32 && bit != Int16 && bit != Int8) {
        Error("Error: The Assignement operator only takes Numerics. ");
        return;
    }
    // From here the rules of plain assignment apply. For x += 5 it is the constant 5 that must fit
    // the range of x, not the sum.
    CheckAssignment(destination, value);
}
