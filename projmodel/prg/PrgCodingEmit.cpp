// Statement emitters of the code generator: commands, wiring, the "@="
// assignment, texts, labels and the graph trigger.
#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgOpcodes.h"
#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgWords.h"

namespace {
// Opcodes that EmitCommand sends as a PushI of the variable's instance followed by the opcode
// itself. The run 77 to 86 is caught in the default branch. No opcode here is also in Alone, so
// the order of those two tests does not matter.
bool InstancePushed(int op) {
    switch (op) {
    case 36: case 38: case 40: case 44: case 45: case 52: case 53: case 58: case 91: case 95: case 96:
    case 99: case 100: case 101: case 102: case 108: case 110: case 111: case 130: case 131: case 132:
    case 134: case 136: case 137: case 138: case 139: case 141: case 147:
        return true;
    default:
        return op >= 77 && op <= 86;
    }
}
// Opcodes that go out as a single word, with neither an address nor an instance in front.
bool Alone(int op) {
    return op == 17 || op == 43 || op == 54 || (op >= 123 && op <= 128) || op == 133 || op == 148 || op == 149;
}
}  // namespace

// Looks up the opcode for the handle and use, then lays out the words that its group needs.
// Returns the position of the first word, or 0 on failure. An opcode in none of the groups emits
// nothing and still returns the current position.
int PrgCoding::EmitCommand(int handle, int use) {
    const int at = m_wordCounter;
    unsigned short op = 0;
    if (InValidVarHandle(handle)) return 0;
    if (!m_variables->GetVarHandleOpCode(handle, use, op)) {
        DictionaryError();
        return 0;
    }
    if (op == prgop::RegCreate) {
        EmitAddress(0, handle);
        EmitOpWord(prgop::RegCreate, 0);
    } else if (op == prgop::RegDelete) {
        EmitAddress(0, handle);
        EmitOp(prgop::RegDelete);
    } else if (Alone(op)) {
        EmitOp(op);
    } else if (InstancePushed(op) || op == prgop::InitiateProgram) {
        unsigned short instance = 0;
        if (!m_variables->GetVarHandleInstance(handle, instance)) DictionaryError();
        // InitiateProgram keeps bit 11 besides the low byte: instance 0x0903 is pushed as 0x0803
        // there, but as 0x03 for the other opcodes.
        const int mask = op == prgop::InitiateProgram ? 0x8FF : 0xFF;
        EmitOpNumber(prgop::PushI, instance & mask, 0);
        EmitOp(op);
        // This runs after the words are out, so a task number clash returns 0 with the code
        // already emitted. Cyclic programs skip the check.
        if (op == prgop::InitiateProgram && m_node && !m_node->IsCyclicProgram() &&
            !m_variables->IsValidProgramInitiate(handle, m_node->GetTaskNumber())) {
            Error("Error: Task numbers must be different.");
            return 0;
        }
    }
    return at;
}

// The returned position is taken before the NoOp, so from revision 21 on it points at the NoOp and
// not at the source address.
int PrgCoding::WireFromTo(int source, int destination) {
    const int at = m_wordCounter;
    if (Revision() >= 21) EmitOp(prgop::NoOp);
    EmitAddress(0, source);
    EmitOpWord(prgop::WireOutput, 14);
    EmitAddress(0, destination);
    EmitOp(prgop::WireInput);
    return at;
}

int PrgCoding::BreakWireFromTo(int source, int destination) {
    const int at = m_wordCounter;
    if (Revision() >= 21) EmitOp(prgop::NoOp);
    EmitAddress(0, source);
    EmitOp(prgop::BreakWireOutput);
    EmitAddress(0, destination);
    EmitOp(prgop::BreakWireInput);
    return at;
}

int PrgCoding::AssignAddress(int source, int destination) {
    const int at = m_wordCounter;
    if (source == -1) return at;
    CByteArray scratch;
    // The size operand goes out ahead of the source address, so the address is first encoded into
    // scratch just to measure it.
    if (m_variables && m_variables->CodeAddress(source, scratch)) {
        EmitOp(prgop::NoOp);
        EmitAddress(0, destination);
        EmitOpWord(prgop::RegWrite, static_cast<int>(scratch.size()));
        EmitAddress(0, source);
    }
    if (!CheckRevision(21)) return 0;
    // A type that cannot be had fails the line: its words are already out.
    int destType = 0, sourceType = 0;
    if (InValidVarHandle(destination)) return 0;
    if (!m_variables->GetVarHandleDtaTypeEnum(destination, destType)) {
        DictionaryError();
        return 0;
    }
    // A wrong destination type does not return at once, so one line can report both type errors.
    bool right = true;
    if (destType != 20) {
        Error("Error: The destination variable must accept ADDRESS. ");
        right = false;
    }
    if (InValidVarHandle(source)) return 0;
    if (!m_variables->GetVarHandleDtaTypeEnum(source, sourceType)) {
        DictionaryError();
        return 0;
    }
    switch (sourceType) {
    case 1: case 2: case 3: case 4: case 16: case 17: break;
    default:
        Error("Error: Only Numeric types are accepted as Addresses. ");
        right = false;
    }
    return right ? at : 0;
}

int PrgCoding::EmitText12(int length) {
    const int at = m_wordCounter;
    const std::string text = TokenText(length);
    CByteArray words;
    prgwords::AppendText12(words, text);
    AppendEncoded(words);
    ResetTokenText();
    return at;
}

int PrgCoding::EmitCountedText(int length) {
    const int at = m_wordCounter;
    const std::string text = TokenText(length);
    CByteArray words;
    prgwords::AppendCountedText(words, text);
    AppendEncoded(words);
    ResetTokenText();
    return at;
}

int PrgCoding::EmitLabel(int number) { return EmitOpWord(prgop::Label, number); }

int PrgCoding::EmitGraphTrigger() {
    // A fixed run of 23 words, appended as it stands. The last two form one signed long, high word
    // first: 0xFFFF, 0xFFF5 is -11.
    static const uint16_t kWords[] = {10, 0, 0, 0, 12, 0x508E, 0x22D5, 10, 0, 3, 0, 61,
                                      11, 0x508E, 0x22D6, 10, 0, 0, 0, 23, 55, 0xFFFF, 0xFFF5};
    const int at = m_wordCounter;
    CByteArray words;
    for (uint16_t w : kWords) prgwords::Append(words, w);
    AppendEncoded(words);
    return at;
}
