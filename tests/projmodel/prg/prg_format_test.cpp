// The binary program: word layout, operand encodings, the instruction set
// and the walk over a stream.
#include <stdexcept>

#include "PrgFixture.h"
#include "projmodel/prg/PrgOpcodes.h"
#include "projmodel/prg/PrgStreamWalker.h"

using W = std::vector<uint16_t>;

// Each word takes two bytes, high byte first whatever the host's byte order, so TERM (56, 0x0038)
// is stored as 0x00, 0x38.
TEST(PrgFormat, WordsAreStoredHighByteFirst) {
    CByteArray code;
    prgwords::Append(code, prgwords::kTerm);
    EXPECT_EQ(code, (CByteArray{0x00, 0x38}));
    prgwords::Append(code, 0x1234);
    // Set and Get count in words, not bytes. Index 0 covers bytes 0 and 1, so the TERM is
    // overwritten and 0x1234 stays where it is.
    prgwords::Set(code, 0, 0xABCD);
    EXPECT_EQ(code, (CByteArray{0xAB, 0xCD, 0x12, 0x34}));
    EXPECT_EQ(prgwords::Get(code, 1), 0x1234);
    // Two words are stored, so index 2 is the first one past the end. Reading and writing there
    // both throw instead of growing the array.
    EXPECT_THROW(prgwords::Get(code, 2), std::invalid_argument);
    EXPECT_THROW(prgwords::Get(code, -1), std::invalid_argument);
    EXPECT_THROW(prgwords::Set(code, 2, 0), std::invalid_argument);
}

TEST(PrgFormat, OperandEncodings) {
    PrgBench b;
    // The mantissa -15 is 0xFFFFFFF1 in 32 bits, stored as 0xFFFF and 0xFFF1. The decimal count 1
    // follows in a word of its own.
    b.coding.EmitOpNumber(prgop::PushI, -15, 1);  // -1.5
    // The argument counts from the jump's own opcode, the stored offset from the word after its
    // three words: 3 - 3 = 0.
    b.coding.EmitJump(prgop::Goto, 3);            // to the word after it: offset 0
    EXPECT_EQ(b.Words(), (W{10, 0xFFFF, 0xFFF1, 0x0001, 34, 0, 0}));

    struct TextCase {
        std::string text;
        bool counted;
        W words;
    };
    // The uncounted form always fills six words: short text is padded with zeros, and the 13th
    // character, "m", is cut. The counted form stores the length and then two characters to a
    // word, so "hello" takes 1 + 3 words with a zero last byte, and empty text is just the count
    // 0.
    const TextCase cases[] = {
        {"abc", false, {0x6162, 0x6300, 0, 0, 0, 0}},
        {"abcdefghijklm", false, {0x6162, 0x6364, 0x6566, 0x6768, 0x696A, 0x6B6C}},
        {"", false, {0, 0, 0, 0, 0, 0}},
        {"hello", true, {5, 0x6865, 0x6C6C, 0x6F00}},
        {"hi", true, {2, 0x6869}},
        {"", true, {0}},
    };
    for (const TextCase& c : cases) {
        PrgBench t;
        t.Token(c.text);
        // Both calls take only a length; the characters come from the token text that Token() set
        // before.
        const int at = c.counted ? t.coding.EmitCountedText(static_cast<int>(c.text.size()))
                                 : t.coding.EmitText12(static_cast<int>(c.text.size()));
        EXPECT_EQ(at, 0);
        EXPECT_EQ(t.Words(), c.words) << c.text;
        EXPECT_EQ(t.coding.GetWordCounter(), static_cast<int>(c.words.size())) << c.text;
        EXPECT_EQ(t.context.TokenLength(), 0) << "the token text is used up";
    }
}

TEST(PrgFormat, InstructionSet) {
    // The opcode numbers have gaps, so a range check is not enough to tell an instruction. 0 is
    // not in this list because it has an entry of its own, tested below.
    const int noInstruction[] = {1, 4, 17, 20, 29, 32, 33, 37, 39, 41, 42, 60, 63, 70, 76, 105, 142, 152, 0x1000};
    for (int op : noInstruction) EXPECT_FALSE(PrgIsInstruction(op)) << op;
    struct Case {
        int op;
        const char* mnemonic;
        PrgOperand operand;
    };
    // The operand kind tells how many words follow an opcode: one for Word and LabelNumber, two
    // for Offset, three for Number and Address. A wrong kind would make a walk take operand words
    // for opcodes.
    const Case cases[] = {
        {0, "NULL Instr", PrgOperand::None},     {2, "REGCREATE", PrgOperand::Word},
        {5, "REGWRITE", PrgOperand::RegWrite},   {10, "PUSHI", PrgOperand::Number},
        {12, "POPR", PrgOperand::Address},       {55, "WAITFOR", PrgOperand::Offset},
        {56, "TERM", PrgOperand::None},          {93, "Label:", PrgOperand::LabelNumber},
        {94, "GOTOLABEL", PrgOperand::Offset},   {103, "Print", PrgOperand::CountedText},
        {116, "NoOp", PrgOperand::None},         {151, "Abs", PrgOperand::None},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(PrgOpcodeOf(c.op).mnemonic, c.mnemonic);
        EXPECT_EQ(PrgOpcodeOf(c.op).operand, c.operand) << c.op;
    }
}

TEST(PrgFormat, WalkerSkipsEveryOperandForm) {
    // Address 0x5007 0x8002 0x2001 names a text variable; 0x5032 0x2050 a
    // registry-address variable (as far as this walk's type answer goes).
    const W words = {
        10, 0, 7, 0,                                 // 0 PUSHI 7
        11, 0x5007, 0x8002, 0x2006,                  // 4 PUSHR
        34, 0xFFFF, 0xFFF5,                          // 8 GOTO -11
        93, 4,                                       // 11 Label: 4
        103, 3, 0x6162, 0x6300,                      // 13 Print "abc"
        0x5007, 0x8002, 0x2001, 5, 0x4142, 0, 0, 0, 0, 0,  // 17 REGWRITE text of 12
        0x5032, 0x2050, 5, 4, 0x5007, 0x2006,        // 27 REGWRITE address data (4 bytes)
        2, 0,                                        // 33 REGCREATE
        17,                                          // 35 no instruction
        56, 99};
    CByteArray code;
    for (uint16_t w : words) prgwords::Append(code, w);
    // The address 0x5032 0x2050 has no instance word, so its parameter is at index 1; a full
    // address has it at index 2.
    auto typeOf = [](const RegistryIdType* ids) { return ids[1] == 0x2050 ? 20 : ids[2] == 0x2001 ? 8 : 0; };
    PrgStreamWalker walker(code, typeOf);
    // A word that is no instruction is recorded with its opcode negated, so 17 appears as -17.
    std::vector<std::pair<int, int>> seen;  // start, opcode
    PrgInstr in;
    while (walker.Next(in)) seen.emplace_back(in.start, in.instruction ? in.opcode : -in.opcode);
    // Each start is the one before plus that instruction's length: Print at 13 has an opcode, a
    // count and two text words, so the next is at 17. The unknown word at 35 is passed as a single
    // word.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                        {0, 10}, {4, 11}, {8, 34}, {11, 93}, {13, 103}, {17, 5}, {27, 5}, {33, 2}, {35, -17}}));
    EXPECT_TRUE(walker.AtTerm());
    // The walk stops on the TERM at word 36 without passing it, so the 99 behind it is never
    // reported.
    EXPECT_EQ(walker.Position(), 36);
}

TEST(PrgFormat, WalkEndsAtTheArrayEndWithoutTerm) {
    CByteArray code;
    for (uint16_t w : {46, 0x5007, 0x8002}) prgwords::Append(code, w);  // POP, then a cut-off address
    PrgStreamWalker walker(code, nullptr);
    PrgInstr in;
    ASSERT_TRUE(walker.Next(in));
    EXPECT_EQ(in.opcode, 46);
    ASSERT_TRUE(walker.Next(in));
    // The cut-off address is still returned once, with -1 in place of an opcode position. Only the
    // call after it ends the walk, and AtTerm() tells this end from a proper one.
    EXPECT_EQ(in.opPosition, -1);
    EXPECT_FALSE(walker.Next(in));
    EXPECT_FALSE(walker.AtTerm());
}

TEST(PrgFormat, ProgramOfExactly64000BytesIsAcceptedAndNoWordGoesPast) {
    PrgBench b;
    // 31999 one-word instructions and the TERM make 32000 words, which is exactly 64000 bytes.
    for (int i = 0; i < 31999; ++i) b.coding.EmitOp(prgop::NoOp);
    b.coding.EmitOp(prgop::Term);
    EXPECT_EQ(b.code.size(), 64000u);
    EXPECT_TRUE(b.node.compiledWithoutError);
    EXPECT_EQ(b.context.exitCode, PRG_RUNNING);

    b.node.Line(2, b.coding.GetWordCounter());
    // A jump needs three words. It is refused whole, so neither the array nor the word counter
    // moves.
    b.coding.EmitOpLong(prgop::Goto, 0);
    EXPECT_EQ(b.code.size(), 64000u) << "the size is checked before the write";
    EXPECT_EQ(b.coding.GetWordCounter(), 32000);
    EXPECT_FALSE(b.node.compiledWithoutError);
    EXPECT_EQ(b.node.Message(2), "Internal Error: Exceeded Binary Program Space. Max is 64000. \n");
    EXPECT_EQ(b.context.exitCode, PRG_SEMANTIC_ERROR);

    // Later writes report again on their own lines, inserts included.
    b.node.Line(3, b.coding.GetWordCounter());
    b.coding.InsertOpLong(prgop::GotoIfFalse, 0, 10);
    b.Token("abc");
    b.coding.EmitCountedText(3);
    EXPECT_EQ(b.code.size(), 64000u);
    EXPECT_EQ(b.node.Message(3), "Internal Error: Exceeded Binary Program Space. Max is 64000. \n");
}
