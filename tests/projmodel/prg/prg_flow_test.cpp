// Control statements, blocks, labels and the label pass. Each case drives
// the generator the way a parser's actions do and compares the words with
// the sequence written out by hand from the jump rule (a jump at P with
// offset k goes to P + 3 + k).
#include "PrgFixture.h"
#include "projmodel/prg/PrgOpcodes.h"

using W = std::vector<uint16_t>;

namespace {
// An operand address is IDX, I2 and then INIT or DIST. I2 is the instance id of Index 2.
constexpr uint16_t IDX = 0x5007, I2 = 0x8002, INIT = 0x200A, DIST = 0x2006;

struct FlowBench : PrgBench {
    int initiate, dist;
    explicit FlowBench(int rev = 36) : PrgBench(REG_KOR3, rev) {
        dict.Instance(0x5007, 0x80FF, 2);
        initiate = dict.Allow("Index.2.Initiate");
        dist = dict.Allow("Index.2.Dist");
    }
    // The position the next word will get. Values taken before an insertion in front of them go
    // stale.
    int Here() const { return coding.GetWordCounter(); }
    // Writes four words: 10, the high word, the low word and 0.
    void Push(int n) { coding.EmitOpNumber(prgop::PushI, n, 0); }
    // Writes four words that read Initiate, standing in for whatever boolean expression a program
    // would test.
    void Condition() { coding.EmitAddress(prgop::PushR, initiate); }
    // Opens a line record at the current position, so that later errors land on this line.
    void Line(int line) { node.Line(line, Here()); }
};
}  // namespace

TEST(PrgFlow, IfWithoutAndWithElse) {
    FlowBench b;
    b.Condition();
    const int c = b.Here();
    b.Push(1);
    b.coding.EmitAddress(prgop::PopR, b.dist);
    // The test is known only by its position c, so EndIf inserts the jump there afterwards. 31 at
    // 4 with offset 8 goes to 4 + 3 + 8 = 15, the end of the code.
    b.coding.EndIf(b.coding.MakeBooleanValue(0), c);
    EXPECT_EQ(b.Words(), (W{11, IDX, I2, INIT, 31, 0, 8, 10, 0, 1, 0, 12, IDX, I2, DIST}));

    FlowBench e;
    e.Condition();
    const int ce = e.Here();
    e.Push(1);
    e.Line(2);
    const int elseAt = e.Here();
    // The flag goes to the current line's record, so Line(2) has to come first.
    e.coding.SetElseInstr(TRUE);
    e.Push(2);
    e.coding.EndIfElse(e.coding.MakeBooleanValue(0), ce, elseAt);
    EXPECT_EQ(e.Words(), (W{11, IDX, I2, INIT, 31, 0, 7, 10, 0, 1, 0, 34, 0, 4, 10, 0, 2, 0}));
    EXPECT_EQ(e.node.records[1].elseFlag, 1);
    EXPECT_EQ(e.node.records[1].position, 14) << "the Else line's record moved with both insertions";
}

TEST(PrgFlow, DoWhileEndsWithItsLabelFromRevision12) {
    for (int rev : {36, 11}) {
        FlowBench b(rev);
        const int s = b.Here();
        b.Condition();
        b.coding.DoWhile();
        const int c = b.Here();
        b.Push(1);
        EXPECT_EQ(b.coding.EndDoWhile(s, c), s);
        if (rev >= 12) {
            // 34 at 11 has offset 0xFFFFFFF2 (-14) and returns to 0, where the condition is
            // evaluated anew. 31 at 4 goes to 4 + 3 + 9 = 16, past the label, and its offset is 7
            // where no label is written.
            EXPECT_EQ(b.Words(), (W{11, IDX, I2, INIT, 31, 0, 9, 10, 0, 1, 0, 34, 0xFFFF, 0xFFF2, 93, 1}));
        } else {
            EXPECT_EQ(b.Words(), (W{11, IDX, I2, INIT, 31, 0, 7, 10, 0, 1, 0, 34, 0xFFFF, 0xFFF2}));
        }
        EXPECT_TRUE(b.node.compiledWithoutError) << rev;
    }
}

TEST(PrgFlow, DoLoopWhileJumpsBackOnTrue) {
    FlowBench b;
    const int s = b.Here();
    b.Push(1);
    b.Condition();
    b.coding.LoopWhile(s);
    // The test stands at the end, so nothing is inserted: 30 at 8 with offset -11 goes back to 0.
    EXPECT_EQ(b.Words(), (W{10, 0, 1, 0, 11, IDX, I2, INIT, 30, 0xFFFF, 0xFFF5}));
}

TEST(PrgFlow, ForCountKeepsItsCounterOnTheStack) {
    FlowBench b;
    // Counting from 1 to 3 includes both ends and gives 3 passes.
    b.coding.EmitOpNumberKeep(prgop::PushI, b.coding.CountRange({1, 0}, {3, 0}).mantissa, 0);
    b.coding.EmitOp(prgop::PushDup);
    const int s = b.coding.ForCount();
    EXPECT_EQ(s, 5);
    b.Push(1);
    b.coding.NextCount(s);
    // 34 at 13 with offset -12 returns to 4, the PushDup, so each pass tests a fresh copy of the
    // counter. 31 at 5 goes to 16, the label, and the 46 after it is reached on leaving the loop.
    EXPECT_EQ(b.Words(), (W{10, 0, 3, 0, 18, 31, 0, 8, 10, 0, 1, 0, 19, 34, 0xFFFF, 0xFFF4, 93, 1, 46}));
}

TEST(PrgFlow, ForVariableStepsAndStepsBackOnExit) {
    for (int step : {1, -1}) {
        FlowBench b;
        b.Push(1);
        PrgExprValue head = b.coding.ForVar(b.dist, 0);
        // The limit is evaluated from here, and the loop returns to this position, so a limit
        // expression is evaluated again on each pass.
        const int p = b.Here();
        b.Push(10);
        PrgExprValue test = b.coding.ForVarTest(head, step, 0, p);
        EXPECT_EQ(test.testEnd, 17);
        b.Push(5);
        EXPECT_EQ(b.coding.NextVar(test), 24);
        const uint16_t hi = step < 0 ? 0xFFFF : 0, lo = step < 0 ? 0xFFFF : 1;
        // The sign of the step selects 24 or 26 as the comparison. 34 at 32 with offset -27
        // returns to 8. 31 at 17 goes to 35, where the step is taken off again: with step 1 and
        // limit 10 the loop ends at 11 and leaves 10 in the variable.
        EXPECT_EQ(b.Words(), (W{10, 0, 1, 0, 12, IDX, I2, DIST, 10, 0, 10, 0, 11, IDX, I2, DIST,
                                static_cast<uint16_t>(step < 0 ? 26 : 24), 31, 0, 15, 10, 0, 5, 0, 10, hi, lo, 0,
                                48, IDX, I2, DIST, 34, 0xFFFF, 0xFFE5, 10, hi, lo, 0, 59, IDX, I2, DIST, 93, 1}))
            << step;
        EXPECT_TRUE(b.node.compiledWithoutError);
    }
}

TEST(PrgFlow, SwitchWithTwoCasesAndADefault) {
    FlowBench b;
    b.coding.EmitAddress(prgop::PushR, b.dist);
    b.coding.Switch();
    const int t1 = b.coding.Case(1, 0);
    EXPECT_EQ(t1, 4);
    b.Push(7);
    // A case test is six words, so t1 + 6 is the position just after it, where the jump for a
    // failed match goes in.
    b.coding.EndFirstCaseGroup(b.coding.MakeBooleanValue(0), t1 + 6);
    const int t2 = b.coding.Case(2, 0);
    // The jump that ends the first case is not in place yet; once it is inserted, this test starts
    // at 20.
    EXPECT_EQ(t2, 17);
    b.Push(8);
    b.coding.EndCaseGroup(t2, t2 + 6);
    b.coding.Default();
    b.Push(9);
    b.coding.EndSwitch();
    // Bodies fall through. 34 at 17 goes to 17 + 3 + 9 = 29, the body of case 2 behind its test,
    // and 34 at 33 goes to 36, the default. A failed first test takes 31 at 10 to 20, the second
    // test.
    EXPECT_EQ(b.Words(), (W{11, IDX, I2, DIST, 18, 10, 0, 1, 0, 27, 31, 0, 7, 10, 0, 7, 0, 34, 0, 9, 18, 10, 0, 2, 0,
                            27, 31, 0, 7, 10, 0, 8, 0, 34, 0, 0, 10, 0, 9, 0, 34, 0, 0, 93, 1, 46}));
    EXPECT_TRUE(b.node.compiledWithoutError);
}

TEST(PrgFlow, BreakInADoLoopWhileEndsTheEnclosingForCount) {
    FlowBench b;
    b.Push(2);
    b.coding.EmitOp(prgop::PushDup);
    const int s = b.coding.ForCount();
    const int doStart = b.Here();
    // A Do Loop While opens no block, so the innermost one is the ForCount.
    b.coding.Break();
    b.Condition();
    b.coding.LoopWhile(doStart);
    b.coding.NextCount(s);
    b.coding.EmitOp(prgop::Term);
    EXPECT_TRUE(b.coding.ScanLabels(0));
    EXPECT_TRUE(b.coding.ScanLabels(1));
    // Break's 94 at 8 goes to 8 + 3 + 11 = 22, the label, and so still reaches the closing 46. 30
    // keeps its offset -10 although NextCount inserted three words earlier, because both ends of
    // that jump moved together.
    EXPECT_EQ(b.Words(), (W{10, 0, 2, 0, 18, 31, 0, 14, 94, 0, 11, 11, IDX, I2, INIT, 30, 0xFFFF, 0xFFF6, 19, 34,
                            0xFFFF, 0xFFEE, 93, 1, 46, 56}));
}

TEST(PrgFlow, LabelsAreCaseInsensitiveAndResolvedByTheLabelPass) {
    FlowBench b;
    b.Token("START");
    b.coding.GoTo(5);
    b.Line(2);
    b.Token("Start");
    b.coding.Label(5);
    b.Line(3);
    b.Token("start");
    b.coding.GoTo(5);
    b.Line(4);
    b.Token("nowhere");
    b.coding.GoTo(7);
    b.coding.EmitOp(prgop::Term);
    b.coding.CheckGotoLabels();
    b.coding.ScanLabels(0);
    b.coding.ScanLabels(1);
    // The label lies at 3: 94 at 0 reaches it with offset 0, and 94 at 5 with offset -5. The
    // unresolved GoTo at 8 keeps its label number 2 in place of an offset.
    EXPECT_EQ(b.Words(), (W{94, 0, 0, 93, 1, 94, 0xFFFF, 0xFFFB, 94, 2, 0, 56}));
    EXPECT_EQ(b.node.Message(1), "") << "defined later: resolved";
    EXPECT_EQ(b.node.Message(4), "Error: No Label found for this GoTo");
    EXPECT_FALSE(b.node.compiledWithoutError);
    EXPECT_EQ(b.coding.GetLabel(1)->GetPosition(), 3);
    EXPECT_EQ(b.context.TokenLength(), 0);

    FlowBench d;
    d.Token("start");
    d.coding.Label(5);
    d.Line(2);
    d.Token("START");
    d.coding.Label(5);
    EXPECT_EQ(d.Words(), (W{93, 1, 93, 1})) << "a duplicate still emits its label";
    EXPECT_EQ(d.node.Message(2), "Error: Duplicate Label. ");
}

TEST(PrgFlow, NestingMessages) {
    struct Case {
        const char* what;
        int block;
        std::string message;
    };
    // ForCount and Switch keep a value on the stack until their closing 46, which a jump out would
    // pass by. DoWhile keeps none, so a GoTo is accepted there.
    const Case cases[] = {
        {"label", PrgBreak::ForCount, "Error: Can not have a Label in a For Count."},
        {"label", PrgBreak::Switch, "Error: Can not have a Label in a Switch."},
        {"goto", PrgBreak::ForCount, "Error: Can not have a GoTo in a For Count."},
        {"goto", PrgBreak::Switch, "Error: Can not have a GoTo in a Switch."},
        {"goto", PrgBreak::DoWhile, ""},
    };
    for (const Case& c : cases) {
        FlowBench b;
        b.coding.PushBlock(c.block, 7);
        b.coding.PushBlock(PrgBreak::DoWhile, 8);  // at any depth
        b.Token("x");
        if (std::string(c.what) == "label") b.coding.Label(1);
        else b.coding.GoTo(1);
        EXPECT_EQ(b.FirstMessage(), c.message) << c.what << " " << c.block;
        EXPECT_FALSE(b.Words().empty()) << "the instruction is still emitted";
    }
}

TEST(PrgFlow, BlockEndsOutsideTheirBlocks) {
    FlowBench b;
    b.coding.Break();
    EXPECT_TRUE(b.Words().empty());
    EXPECT_EQ(b.FirstMessage(), "Error: Break needs to be inside a Switch, ForCount, or DoWhile Instruction.");

    FlowBench d;
    d.coding.EndDoWhile(0, 0);
    EXPECT_EQ(d.FirstMessage(), "Error: Need to end the none inside of the Do While Loop.");
    // The jumps are still complete: 31 at 0 goes to 8, the end, and 34 at 3 returns to 0.
    EXPECT_EQ(d.Words(), (W{31, 0, 5, 34, 0xFFFF, 0xFFFA, 93, 0xFFFF})) << "label -1 is written as 0xFFFF";

    FlowBench w;
    w.coding.Switch();
    w.coding.ForCount();
    w.coding.EndSwitch();
    EXPECT_EQ(w.FirstMessage(), "Error: Need to end the ForCount inside of the Switch.");
    const char* name = nullptr;
    // EndSwitch took the ForCount off although it did not match, which leaves the Switch as the
    // innermost block.
    EXPECT_TRUE(w.coding.GetBlockType(PrgBreak::Switch, name)) << "the innermost block was popped";

    FlowBench c;
    c.coding.Case(1, 0);
    EXPECT_EQ(c.FirstMessage(), "Error: Case Statement must be inside a Switch/EndSwitch. ");
}

TEST(PrgFlow, DuplicateCaseValuesAndOldRevisions) {
    FlowBench b;
    b.coding.Switch();
    b.coding.Case(1, 0);
    b.Line(2);
    // 10 with one decimal equals 1 with none, so duplicates are found by value and not by
    // mantissa.
    b.coding.Case(10, 1);  // 1.0
    EXPECT_EQ(b.node.Message(2), "Error: Case Statement has a duplicate case value. ");
    EXPECT_EQ(b.coding.GetWordCounter(), 12) << "the test is still emitted";

    FlowBench old(32);
    old.coding.Switch();
    // Each statement needs its own line, as a line keeps only its first message.
    old.Line(2);
    old.coding.Case(1, 0);
    old.Line(3);
    old.coding.EndSwitch();
    const std::string rev = "Error: The Kor revision does not support this instruction.\n";
    EXPECT_EQ(old.node.Message(1), rev);
    EXPECT_EQ(old.node.Message(2), rev);
    EXPECT_EQ(old.node.Message(3), rev);

    FlowBench eleven(11);
    eleven.coding.ForVar(eleven.dist, 0);
    EXPECT_EQ(eleven.FirstMessage(), rev);
}

TEST(PrgFlow, LabelPassStopsAtAValueThatIsNoInstruction) {
    FlowBench b;
    b.Token("a");
    b.coding.Label(1);
    // Instructions differ in length, so the pass cannot tell where the next one starts after an
    // unknown value.
    b.coding.EmitOp(17);
    b.Token("a");
    b.coding.GoTo(1);
    b.coding.EmitOp(prgop::Term);
    EXPECT_FALSE(b.coding.ScanLabels(0));
    EXPECT_FALSE(b.coding.ScanLabels(1));
    EXPECT_EQ(b.Words(), (W{93, 1, 17, 94, 1, 0, 56})) << "the GoTo after it keeps its label number";
    EXPECT_EQ(b.node.Message(1), "Internal Error: Unexpected instruction 17 in the binary program. ");
    EXPECT_FALSE(b.node.compiledWithoutError) << "a stopped label pass fails the compile";
}
