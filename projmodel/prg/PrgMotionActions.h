// The reduction actions of the motion language (motion, real-time and
// cyclic programs): what each statement and operator checks and which words
// it makes the code generator append. The three kinds share the actions;
// where they differ the parse context's kind decides (statements a kind
// cannot run are compiled and reported, variables are checked for the kind).
#pragma once
#include "projmodel/prg/Kor3FLOAT.h"
#include "projmodel/prg/PrgExprValue.h"

class PrgCoding;
class PrgParseContext;

namespace prgmotion {
// What the dictionary makes of a complete name.
enum class NameKind { Unknown, Variable, Boolean, Selection, Selector, Command };
enum InitiateKind { kIndex, kCompound, kCam };
// An option or a constant that is not there (count 0, number 0).
PrgExprValue NoOption();
}  // namespace prgmotion

class PrgMotionActions {
public:
    explicit PrgMotionActions(PrgParseContext& context);

    PrgCoding& G() { return m_coding; }
    int Here() const;
    int Op(int opcode);
    // The line hook at the current word position.
    void Hook();
    // Reports the statement in a real-time program (it still compiles).
    void NotRealTime();

    // ---- names and constants ----
    prgmotion::NameKind Classify(PrgExprValue& value);
    PrgExprValue Digit(const PrgExprValue& number, int c, int afterPoint);
    PrgExprValue Hex(const PrgExprValue& number, int c);
    PrgExprValue Negate(const PrgExprValue& number);
    PrgExprValue Pi();

    // ---- statements ----
    int Dwell(bool masterDist, const PrgExprValue& expr, const PrgExprValue& use, const PrgExprValue& profile);
    int WaitLoop();
    int WaitTime(const PrgExprValue& expr);
    PrgExprValue WaitFor(const PrgExprValue& condition);
    int Wire(bool breakWire, int source, int destination);
    int Call(int opcode, const PrgExprValue& number);
    int DefineLabel();
    int GoTo();
    int Print();
    int GraphRun();
    int Assign(int handle, int opcode, const PrgExprValue& expr);
    int AssignText(int handle);
    int AssignSelector(int handle, int selector);
    int AssignSelection(int selector, int selection);
    int Command(int handle, const PrgExprValue& use, const PrgExprValue& profile);
    int Blend(int handle, const PrgExprValue& expr, const PrgExprValue& use, const PrgExprValue& profile);
    int PrePrint(const PrgExprValue& factor);
    // System programs: a variable of the dictionary is reported (the menu
    // parameters are all they may use); the current position.
    int MenuOnly();
    // System programs: PrePrint without the motion language's real-time
    // check; its position is its factor's, so that a condition skips the
    // factor's code with it.
    int SystemPrePrint(const PrgExprValue& factor);
    int Push(const PrgExprValue& expr);
    int Initiate(prgmotion::InitiateKind kind, const PrgExprValue& expr, const PrgExprValue& use,
                 const PrgExprValue& profile);
    int MenuWrite(const PrgExprValue& number, const PrgExprValue& expr);
    int AssignAddress(int destination, int source);
    PrgExprValue CamField(const PrgExprValue& table, int field);
    int CamWrite(const PrgExprValue& field);
    int CamOffset(bool master, const PrgExprValue& first);
    int Modbus(int opcode, const PrgExprValue& first);

    // ---- blocks ----
    PrgExprValue WhileHead(const PrgExprValue& condition);
    void EndDoWhile(const PrgExprValue& head, int bodyStart);
    int LoopWhile(int start);
    int ForCount(const PrgExprValue& first, const PrgExprValue& last);
    PrgExprValue ForVarHead(int handle, const PrgExprValue& start);

    // ---- expressions ----
    PrgExprValue Logical(int opcode, const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue Equal(int opcode, const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue SelectorEqual(int opcode, int selector, int selection);
    PrgExprValue Compare(int opcode, const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue AddSub(int opcode, const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue Bitwise(int opcode, const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue MulDiv(int opcode, const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue Power(const PrgExprValue& base, const PrgExprValue& exponent);
    PrgExprValue Function(int opcode, const PrgExprValue& first);
    PrgExprValue CamRead(const PrgExprValue& table, int field);
    PrgExprValue Constant(const PrgExprValue& number);
    PrgExprValue MenuRead(const PrgExprValue& number);
    PrgExprValue ReadVariable(int handle);
    PrgExprValue BooleanConstant(int value);

private:
    bool RealTime() const;
    bool Cyclic() const;
    bool System() const;
    // The kind's check of a variable (real-time and cyclic programs).
    void CheckVariable(int handle, int use);
    int PushI(const PrgExprValue& number);
    int PushI(int value);
    // The optional Using Last / Using Capture.n and On Profile.m around op.
    void EmitWithOptions(int op, int opLast, int opCapt, const PrgExprValue& use, const PrgExprValue& profile);

    PrgParseContext& m_context;
    PrgCoding& m_coding;
};
