/*
 * Cuts a program's word array into instructions by working out how long each one is. Each call of
 * Next starts at the saved position, takes an optional address prefix, then the opcode, and lets
 * the opcode table's operand kind decide how many words follow. The position moves only when an
 * instruction is delivered, so at the end AtTerm can tell a TERM word from an exhausted array.
 */
#include "projmodel/prg/PrgStreamWalker.h"

#include <algorithm>

#include "projmodel/prg/PrgOpcodes.h"

// The array is held by reference and must outlive the walker. An empty dataTypeOf is allowed;
// prefix types are then 0.
PrgStreamWalker::PrgStreamWalker(const CByteArray& code, std::function<int(const RegistryIdType*)> dataTypeOf,
                                 std::initializer_list<uint16_t> extraAddressOps)
    : m_code(code), m_dataTypeOf(std::move(dataTypeOf)), m_extra(extraAddressOps) {}

bool PrgStreamWalker::AtTerm() const {
    return m_position < prgwords::WordCount(m_code) && prgwords::Get(m_code, m_position) == prgwords::kTerm;
}

int PrgStreamWalker::AddressWords(int position) const {
    RegistryIdType ids[prgwords::kMaxAddressWords];
    return prgwords::ReadAddress(m_code, position, ids);
}

bool PrgStreamWalker::Next(PrgInstr& out) {
    const int words = prgwords::WordCount(m_code);
    if (m_position >= words || prgwords::Get(m_code, m_position) == prgwords::kTerm) return false;
    out = PrgInstr{};
    out.start = m_position;
    int at = m_position;
    if (prgwords::Get(m_code, at) & 0xF000) {
        out.prefixWords = prgwords::ReadAddress(m_code, at, out.prefix);
        out.prefixType = m_dataTypeOf ? m_dataTypeOf(out.prefix) : 0;
        at += out.prefixWords;
        // The prefix is still delivered, with opPosition at -1 and opcode 0; the following call
        // returns false.
        if (at >= words) {  // the array ends inside the instruction
            out.next = m_position = at;
            return true;
        }
    }
    out.opPosition = at;
    out.opcode = prgwords::Get(m_code, at);
    const PrgOpcodeInfo& info = PrgOpcodeOf(out.opcode);
    out.instruction = info.mnemonic != nullptr;
    out.operand = ++at;
    switch (info.operand) {
    case PrgOperand::None:
        if (std::find(m_extra.begin(), m_extra.end(), out.opcode) != m_extra.end()) at += AddressWords(at);
        break;
    case PrgOperand::Word:
    case PrgOperand::LabelNumber: at += 1; break;
    case PrgOperand::Number: at += 3; break;
    case PrgOperand::Offset: at += 2; break;
    case PrgOperand::Address: at += AddressWords(at); break;
    case PrgOperand::CountedText:
        // The count is in characters, two to a word and rounded up: 5 characters take 1 + (5 + 1)
        // / 2 = 4 words.
        if (at < words) at += 1 + (prgwords::Get(m_code, at) + 1) / 2;
        else at += 1;
        break;
    case PrgOperand::RegWrite:
        // The length depends on the prefix variable's type: six words of fixed text, or for type
        // 20 a byte count and its words, so a count of 4 gives 1 + 2 = 3. Other types add nothing.
        if (out.prefixType == 8 || out.prefixType == 18) at += 6;
        else if (out.prefixType == 20) at += 1 + (at < words ? prgwords::Get(m_code, at) / 2 : 0);
        break;
    }
    // May lie past the array's end when an operand is cut off, so check against WordCount before
    // reading operand words.
    out.next = m_position = at;
    return true;
}
