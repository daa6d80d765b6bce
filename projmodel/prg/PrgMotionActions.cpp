/*
 * Turns recognised statements and expressions into checks and code words on the context's code
 * generator. Operand code is written before the operator that uses it, so an action that takes an
 * expression value expects that expression's code to be in the output already. The values passed
 * around carry the word position where their code begins, and statement actions return the first
 * word of the whole statement, often an operand's position. The context's program kind decides
 * which restrictions apply, and the shared word counter makes the order of emitting calls part of
 * the result.
 */
#include "projmodel/prg/PrgMotionActions.h"

#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgOpcodes.h"
#include "projmodel/prg/PrgParseContext.h"

namespace {
Kor3FLOAT Num(const PrgExprValue& v) { return {v.mantissa, static_cast<uint16_t>(v.decimals)}; }
// The count stays 0 here, so a number made this way reads as an absent option in the tests on
// use.count and profile.count until its count is set.
PrgExprValue FromNum(const Kor3FLOAT& n) {
    PrgExprValue v = prgmotion::NoOption();
    v.mantissa = n.mantissa;
    v.decimals = n.decimals;
    return v;
}
// Real-time programs report statements they cannot run with selector 0,
// cyclic programs with selector 1.
constexpr int kRealTimeSelector = 0;
constexpr int kCyclicSelector = 1;
constexpr int kRealTimeKind = 3;
constexpr int kCyclicKind = 4;
}  // namespace

PrgExprValue prgmotion::NoOption() { return PrgExprValue{}; }

PrgMotionActions::PrgMotionActions(PrgParseContext& context)
    : m_context(context), m_coding(*context.GetCoding()) {}

int PrgMotionActions::Here() const { return m_coding.GetWordCounter(); }
int PrgMotionActions::Op(int opcode) { return m_coding.EmitOp(opcode); }
// Passes on the word counter as it stands now, so the While and Loop actions call it after their
// own block code has been generated.
void PrgMotionActions::Hook() { m_context.LineHook(Here()); }
bool PrgMotionActions::RealTime() const { return m_context.GetKind() == kRealTimeKind; }
bool PrgMotionActions::Cyclic() const { return m_context.GetKind() == kCyclicKind; }
bool PrgMotionActions::System() const { return m_context.GetKind() == 1 || m_context.GetKind() == 2; }

// There is no verdict to return: the callers have no branch for a refused statement and go on to
// their checks and code.
void PrgMotionActions::NotRealTime() {
    if (RealTime()) m_coding.NotSupported(kRealTimeSelector);
}

// Kinds other than real-time and cyclic pass without a check. The use argument is 1 where the name
// is read or assigned and 0 where it is run as a command.
void PrgMotionActions::CheckVariable(int handle, int use) {
    if (RealTime()) m_coding.IsValidServo(handle, use);
    else if (Cyclic()) m_coding.IsValidCyclic(handle, use);
}

int PrgMotionActions::PushI(const PrgExprValue& number) {
    return m_coding.EmitOpNumberKeep(prgop::PushI, number.mantissa, number.decimals);
}
int PrgMotionActions::PushI(int value) { return m_coding.EmitOpNumberKeep(prgop::PushI, value, 0); }

// ---- names and constants ----

prgmotion::NameKind PrgMotionActions::Classify(PrgExprValue& value) {
    using prgmotion::NameKind;
    const int length = m_context.TokenLength();
    NameKind kind;
    // The order settles names that would fit more than one group: Boolean first, then selection,
    // then variable handle. Each lookup answers -1 for no match, so an unknown name leaves -1 in
    // value.handle.
    int result = m_coding.GetBoolean(length);
    if (result != -1) {
        kind = NameKind::Boolean;
    } else if ((result = m_coding.GetSelection(length)) != -1) {
        kind = NameKind::Selection;
    } else {
        result = m_coding.GetVarHandleAtomic(length);
        // System programs skip the selector test, so there a selector's handle is sorted as a
        // command or a variable. The command test itself depends on the program kind.
        if (result == -1) kind = NameKind::Unknown;
        else if (!System() && m_coding.IsSelector(result)) kind = NameKind::Selector;
        else if (RealTime() ? m_coding.IsServoVariableCommand(result)
                 : Cyclic() ? m_coding.IsCyclicVariableCommand(result)
                            : m_coding.IsVariableCommand(result))
            kind = NameKind::Command;
        else kind = NameKind::Variable;
    }
    value.handle = result;
    // All the lookups above take the same token length, so the token is reset only when they are
    // done.
    m_context.ResetToken();
    return kind;
}

PrgExprValue PrgMotionActions::Digit(const PrgExprValue& number, int c, int afterPoint) {
    return FromNum(m_coding.AddDecimalDigit(Num(number), static_cast<char>(c), afterPoint));
}

PrgExprValue PrgMotionActions::Hex(const PrgExprValue& number, int c) {
    return FromNum(m_coding.AddHexDigit(Num(number), static_cast<char>(c)));
}

PrgExprValue PrgMotionActions::Negate(const PrgExprValue& number) {
    return FromNum(m_coding.Negate(number.mantissa, number.decimals));
}

// 314159265 with 8 decimals is 3.14159265.
PrgExprValue PrgMotionActions::Pi() { return FromNum(m_coding.MakeNumber(314159265, 8)); }

// ---- statements ----

void PrgMotionActions::EmitWithOptions(int op, int opLast, int opCapt, const PrgExprValue& use,
                                       const PrgExprValue& profile) {
    // use.count picks the form: 0 is plain, 1 is Using Last, and 2 is Using Capture, whose number
    // is pushed just before the opcode. A profile brackets the instruction. With use.count 2 and a
    // profile the order is: push profile, OnProfile, push capture, opCapt, OffProfile.
    if (profile.count) {
        PushI(profile);
        Op(prgop::OnProfile);
    }
    if (use.count == 2) PushI(use);
    Op(use.count == 1 ? opLast : use.count == 2 ? opCapt : op);
    if (profile.count) Op(prgop::OffProfile);
}

int PrgMotionActions::Dwell(bool masterDist, const PrgExprValue& expr, const PrgExprValue& use,
                            const PrgExprValue& profile) {
    NotRealTime();
    // The profile form asks for revision 13 with or without Using. Using alone asks for 9, and the
    // plain dwell asks for none.
    if (profile.count) {
        m_coding.CheckRevision(13);
        if (use.count == 2) m_coding.IsValidCapture(Num(use));
        m_coding.IsValidProfile(Num(profile));
    } else if (use.count) {
        m_coding.CheckRevision(9);
        if (use.count == 2) m_coding.IsValidCapture(Num(use));
    }
    if (masterDist)
        EmitWithOptions(prgop::DwellForMasterDist, prgop::DwellForMasterDistUsingLast,
                        prgop::DwellForMasterDistUsingCapt, use, profile);
    else
        EmitWithOptions(prgop::DwellForTime, prgop::DwellForTimeUsingLast, prgop::DwellForTimeUsingCapt, use,
                        profile);
    // The expression's code was written before the profile and capture pushes, so the statement
    // begins there.
    return expr.position;
}

int PrgMotionActions::WaitLoop() {
    NotRealTime();
    // The condition is the constant 1, and the jump offset leads back to its push. If the push is
    // at word 10 and the counter has reached 12, the offset is -2.
    const int p = m_coding.EmitOpNumber(prgop::PushI, 1, 0);
    m_coding.EmitJump(prgop::WaitFor, p - Here());
    return p;
}

int PrgMotionActions::WaitTime(const PrgExprValue& expr) {
    NotRealTime();
    Op(prgop::WaitForTime);
    return expr.position;
}

PrgExprValue PrgMotionActions::WaitFor(const PrgExprValue& condition) {
    m_coding.CheckWaitFor(condition);
    // The offset is negative and leads to the condition's first word, so the whole condition lies
    // inside the loop. It has to be computed before the jump is emitted, while the counter still
    // marks the jump's own position.
    m_coding.EmitJump(prgop::WaitFor, condition.position - Here());
    return condition;
}

int PrgMotionActions::Wire(bool breakWire, int source, int destination) {
    NotRealTime();
    m_coding.CheckSystemLevel();
    m_coding.IsType(source, 6);
    m_coding.IsType(destination, 5);
    return breakWire ? m_coding.BreakWireFromTo(source, destination) : m_coding.WireFromTo(source, destination);
}

// The program number is pushed ahead of the opcode, and the opcode then decides which rule the
// number is checked against. The system level check applies to every opcode except Call.
int PrgMotionActions::Call(int opcode, const PrgExprValue& number) {
    if (RealTime()) m_coding.NotSupported(kRealTimeSelector);
    else if (Cyclic()) m_coding.NotSupported(kCyclicSelector);
    const int p = PushI(number);
    Op(opcode);
    if (opcode == prgop::Call) {
        m_coding.IsValidProgram(Num(number));
    } else {
        if (opcode == prgop::SysCall) m_coding.IsValidSysProgram(Num(number));
        else m_coding.IsValidSpecialProgram(Num(number));
        m_coding.CheckSystemLevel();
    }
    return p;
}

int PrgMotionActions::DefineLabel() {
    m_coding.CheckRevision(12);
    return m_coding.Label(m_context.TokenLength());
}

int PrgMotionActions::GoTo() {
    m_coding.CheckRevision(12);
    return m_coding.GoTo(m_context.TokenLength());
}

int PrgMotionActions::Print() {
    NotRealTime();
    m_coding.CheckSystemLevel();
    m_coding.CheckRevision(17);
    // The statement's code begins with the Print word: a block that opens
    // with a Print jumps to it, not into its text.
    const int p = Op(prgop::Print);
    m_coding.EmitCountedText(m_context.TokenLength());
    return p;
}

// The revision is checked only for kinds that may run the statement, so a real-time or cyclic
// program gets the one report. The trigger is emitted in either case.
int PrgMotionActions::GraphRun() {
    if (RealTime()) m_coding.NotSupported(kRealTimeSelector);
    else if (Cyclic()) m_coding.NotSupported(kCyclicSelector);
    else m_coding.CheckRevision(25);
    return m_coding.EmitGraphTrigger();
}

int PrgMotionActions::Assign(int handle, int opcode, const PrgExprValue& expr) {
    CheckVariable(handle, 1);
    m_coding.IsWriteable(handle);
    // PopR is the plain store. Any other opcode combines the old value with the new one and goes
    // through the compound check instead.
    if (opcode == prgop::PopR) m_coding.CheckAssignment(handle, expr);
    else m_coding.CheckCompoundAssignment(handle, expr);
    m_coding.EmitAddress(opcode, handle);
    return expr.position;
}

int PrgMotionActions::AssignText(int handle) {
    CheckVariable(handle, 1);
    m_coding.IsWriteable(handle);
    m_coding.IsValidType(handle, 16);
    m_coding.IsValidText(handle);
    // No expression comes before this statement: the RegWrite instruction is written first and the
    // text after it, so p is where the statement begins.
    const int p = m_coding.EmitAddressFirst(prgop::RegWrite, handle);
    m_coding.EmitText12(m_context.TokenLength());
    return p;
}

int PrgMotionActions::AssignSelector(int handle, int selector) {
    CheckVariable(handle, 1);
    m_coding.IsWriteable(handle);
    // The copy goes over the stack: the selector is pushed and then popped into the target, and
    // the push is the statement's first word.
    const int p = m_coding.EmitAddress(prgop::PushR, selector);
    m_coding.EmitAddress(prgop::PopR, handle);
    return p;
}

int PrgMotionActions::AssignSelection(int selector, int selection) {
    CheckVariable(selector, 1);
    m_coding.IsWriteable(selector);
    m_coding.IsValidType(selector, 128);
    // The selection is turned into its number for this particular selector at compile time, so the
    // generated code is just a constant push and a store.
    const int x = m_coding.GetSelectionValue(selector, selection);
    const int p = m_coding.EmitOpNumber(prgop::PushI, x, 0);
    m_coding.EmitAddress(prgop::PopR, selector);
    return p;
}

int PrgMotionActions::Command(int handle, const PrgExprValue& use, const PrgExprValue& profile) {
    const int start = Here();
    // Without options, a real-time program may still run the command if the handle passes its
    // check. With Using or On Profile the statement is refused for that kind whatever the handle.
    if (!use.count && !profile.count) {
        CheckVariable(handle, 0);
        m_coding.IsValidCMD(handle);
        return m_coding.EmitCommand(handle, 0);
    }
    if (RealTime()) m_coding.NotSupported(kRealTimeSelector);
    else if (Cyclic()) m_coding.IsValidCyclic(handle, 0);
    if (use.count) m_coding.IsValidCMDForCapture(handle, use.count);
    if (use.count == 2) m_coding.IsValidCapture(Num(use));
    if (profile.count) {
        m_coding.IsValidCMDForProfile(handle, 1);
        // Every form with On Profile checks the profile instance, Using
        // Last included.
        m_coding.IsValidProfile(Num(profile));
        PushI(profile);
        Op(prgop::OnProfile);
    }
    if (use.count == 2) PushI(use);
    // The count doubles as the form number: 0 plain, 1 Using Last, 2 Using Capture. The capture
    // number must already be pushed at this point.
    m_coding.EmitCommand(handle, use.count);
    if (profile.count) Op(prgop::OffProfile);
    // The statement's code begins with its first pushed number.
    return start;
}

int PrgMotionActions::Blend(int handle, const PrgExprValue& expr, const PrgExprValue& use,
                            const PrgExprValue& profile) {
    if (RealTime()) m_coding.NotSupported(kRealTimeSelector);
    else if (Cyclic()) m_coding.IsValidCyclic(handle, 0);
    // The form is numbered from 1 here, so use.count 0, 1 and 2 are checked as 1, 2 and 3.
    m_coding.IsValidCMDForBlend(handle, use.count + 1);
    if (use.count == 2) m_coding.IsValidCapture(Num(use));
    if (profile.count) {
        m_coding.IsValidProfile(Num(profile));
        PushI(profile);
        Op(prgop::OnProfile);
    }
    if (use.count == 2) PushI(use);
    // Adding 10 keeps the blend forms apart from those of Command: 10 is plain, 11 Using Last and
    // 12 Using Capture.
    m_coding.EmitCommand(handle, 10 + use.count);
    if (profile.count) Op(prgop::OffProfile);
    return expr.position;
}

int PrgMotionActions::PrePrint(const PrgExprValue& factor) {
    NotRealTime();
    m_coding.CheckSystemLevel();
    m_coding.CheckRevision(17);
    Op(prgop::PrePrint);
    return factor.position;
}

// Emits no code, so the position returned is the one the next instruction will get.
int PrgMotionActions::MenuOnly() {
    m_coding.ReportError("Only Menu items can be acessed in this file");
    return Here();
}

int PrgMotionActions::SystemPrePrint(const PrgExprValue& factor) {
    m_coding.CheckSystemLevel();
    m_coding.CheckRevision(17);
    Op(prgop::PrePrint);
    return factor.position;
}

// No opcode is added, because the expression's own code already leaves the value on the stack.
// What remains is to check that the statement is allowed.
int PrgMotionActions::Push(const PrgExprValue& expr) {
    m_coding.CheckSystemLevel();
    m_coding.CheckRevision(17);
    return expr.position;
}

int PrgMotionActions::Initiate(prgmotion::InitiateKind kind, const PrgExprValue& expr, const PrgExprValue& use,
                               const PrgExprValue& profile) {
    NotRealTime();
    // A cam initiate checks the cam in every form.
    if (kind == prgmotion::kCam) m_coding.CheckCam();
    if (profile.count) m_coding.IsValidProfile(Num(profile));
    // This revision check concerns the index form with Using Last alone; the cam and compound
    // forms are not held to it here.
    if (use.count == 1 && kind == prgmotion::kIndex) m_coding.CheckRevision(17);
    if (use.count == 2) m_coding.IsValidCapture(Num(use));
    switch (kind) {
    case prgmotion::kIndex:
        EmitWithOptions(prgop::InitiateIndex, prgop::InitiateIndexUsingLast, prgop::InitiateIndexUsingCapt2, use,
                        profile);
        break;
    // The compound index has no Using forms. One opcode fills all three places and NoOption
    // replaces the caller's use value, so neither a capture push nor another opcode can appear.
    case prgmotion::kCompound:
        EmitWithOptions(prgop::InitiateCompoundIndex, prgop::InitiateCompoundIndex, prgop::InitiateCompoundIndex,
                        prgmotion::NoOption(), profile);
        break;
    case prgmotion::kCam:
        EmitWithOptions(prgop::CamTableInitiate, prgop::CamTableInitiateUsingLast,
                        prgop::CamTableInitiateUsingCapt2, use, profile);
        break;
    }
    // Every kind keeps the position of the expression's code.
    return expr.position;
}

int PrgMotionActions::MenuWrite(const PrgExprValue& number, const PrgExprValue& expr) {
    m_coding.CheckXol4();
    m_coding.CheckDriveMenuParameter(number.mantissa, number.decimals);
    m_coding.CheckDriveMenuValue(expr);
    // The value's code is already in the output, so the menu number is pushed second, right before
    // the write. The statement therefore begins at the value's position.
    PushI(number);
    Op(prgop::WriteRkMenu);
    return expr.position;
}

int PrgMotionActions::AssignAddress(int destination, int source) {
    if (RealTime()) m_coding.IsValidServo(destination, 1);
    m_coding.IsWriteable(destination);
    // Read before the call, which moves the word counter on.
    const int start = Here();
    m_coding.AssignAddress(source, destination);
    return start;
}

// Adds the field number behind the table's code and hands back the table value unchanged, so its
// position still marks the first word of the pair.
PrgExprValue PrgMotionActions::CamField(const PrgExprValue& table, int field) {
    const Kor3FLOAT k = m_coding.MakeInteger(field);
    m_coding.EmitOpNumberKeep(prgop::PushI, k.mantissa, k.decimals);
    return table;
}

int PrgMotionActions::CamWrite(const PrgExprValue& field) {
    m_coding.CheckCam();
    Op(prgop::CamWriteTable);
    return field.position;
}

int PrgMotionActions::CamOffset(bool master, const PrgExprValue& first) {
    NotRealTime();
    m_coding.CheckCam();
    Op(master ? prgop::SetCamMasterOffset : prgop::SetCamFollowerOffset);
    return first.position;
}

int PrgMotionActions::Modbus(int opcode, const PrgExprValue& first) {
    if (RealTime()) m_coding.NotSupported(kRealTimeSelector);
    else m_coding.CheckModbusMaster();
    Op(opcode);
    return first.position;
}

// ---- blocks ----

PrgExprValue PrgMotionActions::WhileHead(const PrgExprValue& condition) {
    // The condition's code is already written when this runs. The value is returned as it came
    // because EndDoWhile later needs its position, the place where the test begins.
    NotRealTime();
    m_coding.CheckSingleValue(condition);
    m_coding.DoWhile();
    Hook();
    return condition;
}

void PrgMotionActions::EndDoWhile(const PrgExprValue& head, int bodyStart) {
    m_coding.EndDoWhile(head.position, bodyStart);
    Hook();
}

int PrgMotionActions::LoopWhile(int start) {
    const int result = m_coding.LoopWhile(start);
    Hook();
    return result;
}

int PrgMotionActions::ForCount(const PrgExprValue& first, const PrgExprValue& last) {
    NotRealTime();
    // Both limits are constants, so the range becomes a single number at compile time and the loop
    // needs no variable. The push and its duplicate have to precede the code that ForCount
    // generates.
    const Kor3FLOAT c = m_coding.CountRange(Num(first), Num(last));
    const int p = m_coding.EmitOpNumberKeep(prgop::PushI, c.mantissa, c.decimals);
    Op(prgop::PushDup);
    m_coding.ForCount();
    return p;
}

PrgExprValue PrgMotionActions::ForVarHead(int handle, const PrgExprValue& start) {
    NotRealTime();
    m_coding.IsWriteable(handle);
    m_coding.CheckAssignment(handle, start);
    // The start value's code is in the output by now, and its position goes along. The result
    // carries what the end of the loop needs: the variable's handle and the bounds of the loop
    // test.
    return m_coding.ForVar(handle, start.position);
}

// ---- expressions ----

PrgExprValue PrgMotionActions::Logical(int opcode, const PrgExprValue& left, const PrgExprValue& right) {
    // The right operand is already written, so the operator is inserted in front of it together
    // with its length. If the right operand starts at word 20 and the counter is at 26, an
    // operator with length 6 goes in at 20. The length is taken before the insertion and leaves
    // out the operator's own words. Word positions from 20 on that were noted earlier no longer
    // match afterwards.
    m_coding.InsertOpLong(opcode, Here() - right.position, right.position);
    return m_coding.CheckAndOr(left, right);
}

// The code of both operands precedes the operator, so left and right serve only to check the types
// and to form the combined value.
PrgExprValue PrgMotionActions::Equal(int opcode, const PrgExprValue& left, const PrgExprValue& right) {
    Op(opcode);
    return m_coding.CheckEqual(left, right);
}

PrgExprValue PrgMotionActions::SelectorEqual(int opcode, int selector, int selection) {
    m_coding.IsValidType(selector, 128);
    const int x = m_coding.GetSelectionValue(selector, selection);
    // The selection's number is pushed before the selector, so p is the first word of the
    // comparison and becomes the position of the Boolean result.
    const int p = m_coding.EmitOpNumber(prgop::PushI, x, 0);
    m_coding.EmitAddress(prgop::PushR, selector);
    Op(opcode);
    return m_coding.MakeBooleanValue(p);
}

PrgExprValue PrgMotionActions::Compare(int opcode, const PrgExprValue& left, const PrgExprValue& right) {
    Op(opcode);
    return m_coding.CheckCompare(left, right);
}

PrgExprValue PrgMotionActions::AddSub(int opcode, const PrgExprValue& left, const PrgExprValue& right) {
    Op(opcode);
    return m_coding.CheckAddSub(left, right);
}

// Follows the operand rules of addition and subtraction, with a revision requirement on top.
PrgExprValue PrgMotionActions::Bitwise(int opcode, const PrgExprValue& left, const PrgExprValue& right) {
    m_coding.CheckRevision(21);
    Op(opcode);
    return m_coding.CheckAddSub(left, right);
}

PrgExprValue PrgMotionActions::MulDiv(int opcode, const PrgExprValue& left, const PrgExprValue& right) {
    Op(opcode);
    return m_coding.CheckMulDiv(left, right);
}

PrgExprValue PrgMotionActions::Power(const PrgExprValue& base, const PrgExprValue& exponent) {
    m_coding.CheckRevision(18);
    Op(prgop::Pow);
    return m_coding.CheckPower(base, exponent);
}

PrgExprValue PrgMotionActions::Function(int opcode, const PrgExprValue& first) {
    // Abs needs revision 36, while the other functions that come through here need 25.
    m_coding.CheckRevision(opcode == prgop::Abs ? 36 : 25);
    Op(opcode);
    return m_coding.AddOperand(first);
}

// The table's code comes first and the field number is pushed on top of it. The result is built
// from the table value, whose position is the start of the whole read.
PrgExprValue PrgMotionActions::CamRead(const PrgExprValue& table, int field) {
    m_coding.CheckCam();
    PushI(field);
    Op(prgop::CamReadTable);
    return m_coding.AddOperand(table);
}

// The digits go into the returned value as well as into the code, so later checks can still see
// which constant it was.
PrgExprValue PrgMotionActions::Constant(const PrgExprValue& number) {
    const int p = PushI(number);
    return m_coding.MakeConstValue(number.mantissa, number.decimals, 2048, p);
}

// The menu number is checked at compile time, but what it reads is known only at run time, so the
// result is a plain numeric value and not a constant.
PrgExprValue PrgMotionActions::MenuRead(const PrgExprValue& number) {
    m_coding.CheckXol4();
    m_coding.CheckDriveMenuParameter(number.mantissa, number.decimals);
    const int p = PushI(number);
    Op(prgop::ReadRkMenu);
    return m_coding.MakeNumericValue(p);
}

// The returned value keeps the handle's information along with the position, so an operator
// applied later can check the variable's type.
PrgExprValue PrgMotionActions::ReadVariable(int handle) {
    CheckVariable(handle, 1);
    const int p = m_coding.EmitAddress(prgop::PushR, handle);
    return m_coding.MakeVarValue(p, handle);
}

// As with numeric constants, the value goes both into the code and into the result.
PrgExprValue PrgMotionActions::BooleanConstant(int value) {
    const int p = m_coding.EmitOpNumber(prgop::PushI, value, 0);
    return m_coding.MakeTypedConst(value, 4096, p);
}
