// The code generator's statement emitters, its error path and its use of
// the variable dictionary.
#include "PrgFixture.h"
#include "projmodel/prg/PrgOpcodes.h"

using W = std::vector<uint16_t>;

namespace {
// A bench with Index instance 2 whose Initiate command and Dist and Name
// variables programs may use.
struct IndexBench : PrgBench {
    // Handles from dict.Allow; the tests pass these to the generator in place of names.
    int initiate, dist, name, powerUps;
    // A test passes a lower revision, such as 20, to reach the generator's revision checks.
    explicit IndexBench(int rev = 36) : PrgBench(REG_KOR3, rev) {
        dict.Instance(0x5007, 0x80FF, 2);
        initiate = dict.Allow("Index.2.Initiate");
        dist = dict.Allow("Index.2.Dist");
        name = dict.Allow("Index.2.Name");
        powerUps = dict.Allow("AxisStatus.ModulePowerUpCount");
    }
};
}  // namespace

TEST(PrgCoding, CommandsByTheirOpcode) {
    struct Case {
        int opcode;
        W words;
    };
    // Opcodes 38 and 147 push the instance number as 10, high word, low word, 0 and then follow
    // it, while 2 and 3 come after the command's full three-word address.
    const Case cases[] = {
        {38, {10, 0, 2, 0, 38}},                           // instance pushed, then the opcode
        {147, {10, 0, 2, 0, 147}},
        {43, {43}},                                        // the opcode alone
        {2, {0x5007, 0x8002, 0x200A, 2, 0}},               // REGCREATE: address, 2, length 0
        {3, {0x5007, 0x8002, 0x200A, 3}},                  // REGDELETE
        {5, {}},                                           // outside every group: nothing
    };
    for (const Case& c : cases) {
        IndexBench b;
        ASSERT_GT(b.initiate, 0);
        b.dict.SetAttribute(b.initiate, ATTR_CmdOpcode, c.opcode);
        // The leading NoOp moves the start of the command to 1. EmitCommand returns that start
        // position, so a good result can be told from the 0 it returns on failure. Opcode 5 also
        // returns 1, although it writes nothing.
        b.coding.EmitOp(prgop::NoOp);
        EXPECT_EQ(b.coding.EmitCommand(b.initiate, 0), 1) << c.opcode;
        W expected{prgop::NoOp};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(b.Words(), expected) << c.opcode;
        EXPECT_TRUE(b.node.compiledWithoutError) << c.opcode;
    }
}

TEST(PrgCoding, CommandWithoutOpcodeIsAnErrorOnItsLine) {
    IndexBench b;
    b.coding.EmitOp(prgop::NoOp);
    // The word counter stands at 1 here, so the 0 is the failure result and not a start position.
    EXPECT_EQ(b.coding.EmitCommand(b.dist, 0), 0);  // a variable, no command
    EXPECT_EQ(b.Words(), W{prgop::NoOp});
    EXPECT_FALSE(b.node.compiledWithoutError);
    EXPECT_EQ(b.node.Message(1), "Error: This command is not valid. ");
    // An invalid handle never reaches the dictionary.
    IndexBench c;
    EXPECT_EQ(c.coding.EmitCommand(-1, 0), 0);
    EXPECT_EQ(c.node.Message(1), "Internal Error: varHandle is not valid");
}

TEST(PrgCoding, InitiateProgramMasksTheInstanceAndChecksTheTask) {
    // Index 2's instance id 0x8002 AND 0x8FF is 2.
    for (bool cyclic : {false, true}) {
        IndexBench b;
        b.node.cyclic = cyclic;
        b.dict.SetAttribute(b.initiate, ATTR_CmdOpcode, prgop::InitiateProgram);
        // The code is still empty, so 0 is the start position here. Only the words and the error
        // flag checked below tell it from a failure.
        EXPECT_EQ(b.coding.EmitCommand(b.initiate, 0), 0);
        EXPECT_EQ(b.Words(), (W{10, 0, 2, 0, 92}));
        EXPECT_TRUE(b.node.compiledWithoutError) << "no such program: no task to clash with";
    }
}

TEST(PrgCoding, AddressFirstWritesNoOpFromRevision21) {
    for (int rev : {20, 21}) {
        IndexBench b(rev);
        // The opcode follows the address here, whereas EmitAddress puts it in front. Revision 20
        // gives 0x5007, 0x8002, 0x2006, 2, and from 21 on 116 stands before these words.
        b.coding.EmitAddressFirst(prgop::RegCreate, b.dist);
        W expected = rev >= 21 ? W{116} : W{};
        for (uint16_t w : {0x5007, 0x8002, 0x2006, 2}) expected.push_back(w);
        EXPECT_EQ(b.Words(), expected) << rev;
        EXPECT_EQ(b.coding.GetWordCounter(), static_cast<int>(expected.size()));
    }
    IndexBench b;
    EXPECT_EQ(b.coding.EmitAddress(prgop::PushR, -1), 0);
    EXPECT_TRUE(b.code.empty()) << "handle -1 writes nothing";
}

TEST(PrgCoding, WiringStatements) {
    IndexBench b;
    b.coding.WireFromTo(b.initiate, b.dist);
    b.coding.BreakWireFromTo(b.initiate, b.dist);
    // The source address comes first in both statements, and 116 is written once, before the
    // source only. Wiring takes ten words and breaking the wire nine, as it has no counterpart to
    // the 14.
    EXPECT_EQ(b.Words(), (W{116, 0x5007, 0x8002, 0x200A, 6, 14, 0x5007, 0x8002, 0x2006, 8,  //
                            116, 0x5007, 0x8002, 0x200A, 7, 0x5007, 0x8002, 0x2006, 9}));
}

TEST(PrgCoding, AddressAssignmentRequiresAnAddressDestinationAndANumericSource) {
    IndexBench b;
    // The destination is the first argument, yet the source's address is written first. The type
    // error does not hold the words back: both addresses are emitted and the result is still the
    // start position 0.
    EXPECT_EQ(b.coding.AssignAddress(b.dist, b.powerUps), 0);
    EXPECT_EQ(b.Words(), (W{116, 0x509B, 0x2300, 5, 6, 0x5007, 0x8002, 0x2006}));
    EXPECT_EQ(b.node.Message(1), "Error: The destination variable must accept ADDRESS. ");

    IndexBench text;
    text.coding.AssignAddress(text.name, text.powerUps);
    ASSERT_EQ(text.node.records.size(), 1u);
    EXPECT_EQ(text.node.Message(1), "Error: The destination variable must accept ADDRESS. ");

    // The same operands as in the first case give the revision message here, so the type message
    // does not take the line first.
    IndexBench old(20);
    EXPECT_EQ(old.coding.AssignAddress(old.dist, old.powerUps), 0);
    EXPECT_EQ(old.node.Message(1), "Error: The Kor revision does not support this instruction.\n");
}

TEST(PrgCoding, FailedTypeQueryIsAnErrorOnItsLine) {
    // An instance has no data type: the "@=" words are out, and the line
    // says why they are wrong.
    IndexBench b;
    IKor3Variables* vars = nullptr;
    ASSERT_EQ(b.dict.registry->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
    int instance = 0;
    // 7 is the length of "Index.2". The call fills in the handle of the instance itself, not of
    // one of its variables.
    ASSERT_EQ(vars->GetVarHandle("Index.2", 7, instance), S_OK);
    // The interface pointer is a counted reference, so it is given back once the handle has been
    // read.
    vars->Release();
    EXPECT_EQ(b.coding.AssignAddress(b.dist, instance), 0);
    EXPECT_FALSE(b.node.compiledWithoutError);
    EXPECT_NE(b.node.Message(1), "");
    // The source address has only two words, 0x5007 and 0x8002, because an instance has no
    // parameter word such as Dist's 0x2006.
    EXPECT_EQ(b.Words(), (W{116, 0x5007, 0x8002, 5, 6, 0x5007, 0x8002, 0x2006}));

    b.node.Line(2, b.coding.GetWordCounter());
    EXPECT_FALSE(b.coding.CheckConstForVar(instance, -5, 0));
    EXPECT_NE(b.node.Message(2), "") << "an unchecked constant fails its line";
}

TEST(PrgCoding, GraphTriggerSequence) {
    IndexBench b;
    EXPECT_EQ(b.coding.EmitGraphTrigger(), 0);
    // By the jump rule P + 3 + k, the 55 at position 20 with offset 0xFFFFFFF5 (-11) leads to 12,
    // where 0x22D6 is read again. The write to 0x22D5 and the 61 come before that point and are
    // not repeated.
    EXPECT_EQ(b.Words(), (W{10, 0, 0, 0, 12, 0x508E, 0x22D5, 10, 0, 3, 0, 61, 11, 0x508E, 0x22D6, 10, 0, 0, 0, 23,
                            55, 0xFFFF, 0xFFF5}));
    EXPECT_EQ(b.coding.GetWordCounter(), 23);
}

TEST(PrgCoding, UnknownNameReportsItQuoted) {
    IndexBench b;
    b.Token("Index.2.Dost");
    // 12 is the length of "Index.2.Dost". A count that does not match the token would look up
    // another name.
    EXPECT_EQ(b.coding.GetVarHandleAtomic(12), -1);
    EXPECT_EQ(b.node.Message(1), "\"Index.2.Dost\" Error: Parameter name is not valid.  Check spelling.");
    b.Token("Index.2.Dist");
    EXPECT_EQ(b.coding.GetVarHandleAtomic(12), b.dist);
}

TEST(PrgCoding, FirstMessageOfALineWinsAndEveryErrorFailsTheCompile) {
    IndexBench b;
    b.coding.ReportError("Error: first. ");
    b.coding.ReportError("Error: second. ");
    ASSERT_EQ(b.node.records.size(), 1u);
    EXPECT_EQ(b.node.records[0].message, "Error: first. ");
    EXPECT_EQ(b.node.records[0].redDot, 1);
    EXPECT_FALSE(b.node.compiledWithoutError);
}

TEST(PrgCoding, InsertionMovesLaterCodeAndLineRecords) {
    IndexBench b;
    b.coding.EmitOp(46);
    b.node.Line(2, b.coding.GetWordCounter());
    b.coding.EmitOp(47);
    b.node.Line(3, b.coding.GetWordCounter());
    b.coding.EmitOp(49);
    b.coding.InsertOpLong(prgop::Goto, -2, 1);
    EXPECT_EQ(b.Words(), (W{46, 34, 0xFFFF, 0xFFFE, 47, 49}));
    EXPECT_EQ(b.coding.GetWordCounter(), 6);
    EXPECT_EQ(b.node.records[0].position, 0);
    EXPECT_EQ(b.node.records[1].position, 4);
    EXPECT_EQ(b.node.records[2].position, 5);
    // Six words are held, so 5 is the last position that can be read.
    EXPECT_THROW(b.coding.GetWord(6), std::invalid_argument);
    EXPECT_THROW(b.coding.InsertWords(7, 1), std::invalid_argument);
}

TEST(PrgCoding, SelectionsAndBooleansFromTheDictionary) {
    IndexBench b;
    const int driveType = b.dict.Allow("MotorAxis.DriveType");
    ASSERT_GT(driveType, 0);
    EXPECT_TRUE(b.coding.IsSelector(driveType));
    EXPECT_FALSE(b.coding.IsSelector(b.dist));
    b.Token("NoSuchWord");
    // An unknown word gives -1 without a message, unlike GetVarHandleAtomic, so a caller can try
    // one meaning after another.
    EXPECT_EQ(b.coding.GetSelection(10), -1);
    EXPECT_EQ(b.coding.GetBoolean(10), -1);
    EXPECT_TRUE(b.node.compiledWithoutError) << "asking is no error";
}
