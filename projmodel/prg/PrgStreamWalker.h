// Walks a binary program instruction by instruction, as the label pass and
// the listings do: from word 0 to the end of the array or the TERM word.
// An instruction that starts with a word whose top nibble is set carries an
// encoded address before its opcode (the address-prefixed form).
#pragma once
#include <functional>
#include <initializer_list>
#include <vector>

#include "projmodel/prg/PrgWords.h"

struct PrgInstr {
    int start = 0;         // first word (the prefix's, when there is one)
    int prefixWords = 0;   // words of the prefixing address
    RegistryIdType prefix[prgwords::kMaxAddressWords] = {};
    int prefixType = 0;    // data type of the prefixing address's variable; 0 when unknown
    int opPosition = -1;   // position of the opcode; -1 when the array ended after the prefix
    uint16_t opcode = 0;
    bool instruction = false;  // the opcode is one of the instruction set
    int operand = 0;       // first word after the opcode
    int next = 0;          // first word after the instruction
};

class PrgStreamWalker {
public:
    // dataTypeOf answers the data type of the variable an address names (0
    // when unknown). extraAddressOps: opcodes whose reader also takes an
    // encoded address after them (none when the next word's top nibble is 0).
    PrgStreamWalker(const CByteArray& code, std::function<int(const RegistryIdType*)> dataTypeOf,
                    std::initializer_list<uint16_t> extraAddressOps = {});

    // The next instruction; false at the end of the array or at TERM.
    bool Next(PrgInstr& out);
    // Position of the word that ended the walk (the TERM word, or the end).
    int Position() const { return m_position; }
    bool AtTerm() const;

private:
    int AddressWords(int position) const;

    const CByteArray& m_code;
    std::function<int(const RegistryIdType*)> m_dataTypeOf;
    std::vector<uint16_t> m_extra;
    int m_position = 0;
};
