// Number literals, expression types and the semantic checks, each with its
// exact message on the current line.
#include "PrgFixture.h"
#include "projmodel/prg/PrgTypes.h"

namespace {
// Calls the generator's checks directly with hand-made values and compares the message left on the
// node's current line record. A record keeps its first message, FirstMessage returns the earliest
// one in the node, and compiledWithoutError stays false once an error clears it. Most cases
// therefore build a fresh PrgBench, and tests that share one put their passing checks first or
// open a new record with Line. Literal stands in for a scanner: it feeds a number's characters to
// the generator one by one, as hex after 0x and as decimal otherwise.
Kor3FLOAT Literal(PrgCoding& coding, const std::string& text) {
    Kor3FLOAT n{0, 0};
    bool after = false;
    if (text.rfind("0x", 0) == 0) {
        for (char c : text.substr(2)) n = coding.AddHexDigit(n, c);
        return n;
    }
    for (char c : text) {
        n = coding.AddDecimalDigit(n, c, after);
        // The flag is raised only after the point itself has been handed over, so just the digits
        // behind it count as decimals. For 12.5 the result is mantissa 125 with 1 decimal.
        if (c == '.') after = true;
    }
    return n;
}
}  // namespace

TEST(PrgChecks, NumberLiterals) {
    struct Case {
        std::string text;
        int32_t mantissa;
        int decimals;
        std::string message;
    };
    const std::string resolution = "Error: A Kor3 number's decimal Point resolution can not be greater than ten.";
    const std::string mantissa = "Error: A Kor3 number's mantissa must be between -2147483647 and 2147483647.";
    // A number is its mantissa divided by ten to the power of its decimals. In the row with 70000
    // zeros the decimals stop at 11, one past the ten allowed, so the count stays bounded while
    // still showing that the limit was passed.
    const Case cases[] = {
        {"1.2345678901", 0, 10, mantissa},  // ten decimals, but 12345678901 has no 32-bit mantissa
        {"12.5", 125, 1, ""},
        {"2147483647", 2147483647, 0, ""},
        {"2147483648", INT32_MIN, 0, mantissa},
        {"0.12345678901", 0, 11, resolution},
        {"0xFFFFFFFF", -1, 0, ""},
        {"0x7fA", 0x7FA, 0, ""},
        {"0x100000000", 0, 0, "Error: Maximum Hex value is 0xffffffff."},
        // However long, a literal stays within its bounds.
        {"0." + std::string(70000, '0') + "1", 0, 11, resolution},
        {std::string(70000, '9'), 0, 0, mantissa},
    };
    for (const Case& c : cases) {
        PrgBench b;
        const Kor3FLOAT n = Literal(b.coding, c.text);
        // The mantissa counts only for accepted literals, so the mantissa column of a row with a
        // message is not an expectation. The decimals are compared in every row.
        if (c.message.empty()) {
            EXPECT_EQ(n.mantissa, c.mantissa) << c.text;
        }
        EXPECT_EQ(n.decimals, c.decimals) << c.text;
        EXPECT_EQ(b.FirstMessage(), c.message) << c.text;
    }
    // Ten decimals are accepted when the mantissa fits.
    PrgBench ok;
    // The trailing zero counts as a decimal and as a mantissa digit: 1234567890 is below
    // 2147483647, so all ten decimals fit.
    const Kor3FLOAT n = Literal(ok.coding, "0.1234567890");
    EXPECT_EQ(n.decimals, 10);
    EXPECT_EQ(n.mantissa, 1234567890);
    EXPECT_TRUE(ok.node.compiledWithoutError);
    // The sign is applied after the digits.
    PrgBench neg;
    EXPECT_EQ(neg.coding.Negate(Literal(neg.coding, "12").mantissa, 0).mantissa, -12);
}

TEST(PrgChecks, CountRangeIsInclusiveEitherWay) {
    PrgBench b;
    // Both ends are counted, so 1 to 3 covers 1, 2 and 3. Equal ends give 1, not 0.
    EXPECT_EQ(b.coding.CountRange({1, 0}, {3, 0}).mantissa, 3);
    EXPECT_EQ(b.coding.CountRange({3, 0}, {1, 0}).mantissa, 3);
    EXPECT_EQ(b.coding.CountRange({5, 0}, {5, 0}).mantissa, 1);
}

TEST(PrgChecks, ExpressionTypes) {
    using namespace prgtype;
    struct Case {
        const char* op;
        int left, right;
        int resultType;
        std::string message;
    };
    const std::string mul = "Error: The mix of variable or expression types can not be multiplied or divided. ";
    const std::string add = "Error: The mix of variable or expressions types can not be added or subtracted. ";
    const std::string cmp = "Error: Can only compare(>,<,etc) numeric results. ";
    const std::string eq = "Error: The mix of variable or expressions types can not be compared(=). ";
    const std::string andor = "Error: Can only AND/OR boolean results. ";
    const std::string pow = "Error: The Power function only accepts numeric expressions. ";
    // Types are bit flags. Arithmetic and AND/OR return both operands' flags joined, even when the
    // mix is refused. Comparisons return BooleanResult, except that a Boolean set equal to an
    // OutputEvent yields OutputEvent. Operand order matters for some mixes, so keep left and right
    // as they stand when adding rows.
    const Case cases[] = {
        {"*", Int32, NumericConst, Int32 | NumericConst, ""},
        {"*", Int16, Boolean, Int16 | Boolean, mul},
        {"+", Int8, Int16, Int8 | Int16, ""},
        {"+", Text, Int16, Text | Int16, add},
        {"<", Int32, NumericConst, BooleanResult, ""},
        {"<", Selection, NumericConst, BooleanResult, cmp},
        {"=", Boolean, OutputEvent, OutputEvent, ""},
        {"=", Int32, NumericConst, BooleanResult, ""},
        {"=", Boolean, InputEvent, BooleanResult, ""},
        {"=", NumericConst, Boolean, BooleanResult, eq},
        {"&", BooleanResult, InputEvent, BooleanResult | InputEvent, ""},
        {"&", BooleanResult, Int32, BooleanResult | Int32, andor},
        {"^", Int32, NumericConst, Int32 | NumericConst, ""},
        {"^", Int32, Unknown, Int32 | Unknown, pow},
    };
    for (const Case& c : cases) {
        PrgBench b;
        // The positions 4 and 9 differ so that the check below can tell which operand the result
        // took its position from.
        PrgExprValue l = b.coding.MakeValue(c.left, 4);
        PrgExprValue r = b.coding.MakeValue(c.right, 9);
        const std::string op = c.op;
        // Any operator not named here falls through to CheckPower, so a row with a new operator
        // needs its own branch.
        PrgExprValue v = op == "*" ? b.coding.CheckMulDiv(l, r)
                         : op == "+" ? b.coding.CheckAddSub(l, r)
                         : op == "<" ? b.coding.CheckCompare(l, r)
                         : op == "=" ? b.coding.CheckEqual(l, r)
                         : op == "&" ? b.coding.CheckAndOr(l, r)
                                     : b.coding.CheckPower(l, r);
        EXPECT_EQ(v.type, c.resultType) << op << " " << c.left << " " << c.right;
        // The result counts both operands. CheckSingleValue relies on this count to tell a lone
        // value from an expression.
        EXPECT_EQ(v.count, 2);
        EXPECT_EQ(v.position, 4) << "the left operand's position";
        EXPECT_EQ(b.FirstMessage(), c.message) << op << " " << c.left << " " << c.right;
    }
}

TEST(PrgChecks, SingleValueConditions) {
    using namespace prgtype;
    const std::string message =
        "Error: Single value expressions can only be Boolean constants, Events or Boolean variables. ";
    struct Case {
        int type, count;
        bool refused;
    };
    // The type matters only for a lone value: Int32 is refused with a count of 1, but a numeric
    // mix with a count of 2 passes.
    for (const Case& c : {Case{Int32, 1, true}, Case{Boolean, 1, false}, Case{OutputEvent, 1, false},
                          Case{Int32 | NumericConst, 2, false}, Case{NumericConst, 2, false}}) {
        PrgBench b;
        PrgExprValue v = b.coding.MakeValue(c.type, 0);
        v.count = c.count;
        b.coding.CheckSingleValue(v);
        EXPECT_EQ(b.FirstMessage(), c.refused ? message : "") << c.type;
    }
    // A function of one constant is no single operand.
    PrgBench b;
    // AddOperand raises the count, so the numeric constant is no longer judged as a lone value.
    b.coding.CheckSingleValue(b.coding.AddOperand(b.coding.MakeNumericValue(0)));
    EXPECT_TRUE(b.node.compiledWithoutError);
}

TEST(PrgChecks, WaitForByRevision) {
    using namespace prgtype;
    struct Case {
        int rev, type;
        std::string message;
    };
    // One unsuitable flag is enough to refuse: Text joined with OutputEvent fails although an
    // event is present. Between revisions 11 and 12 the rule for InputEvent changes, while
    // OutputEvent is accepted at 11 already.
    const Case cases[] = {
        {36, Text | OutputEvent, "Error: One of the variables in this expresssion is not valid in a \"Wait For\". "},
        {36, Int32 | BooleanResult, ""},
        {11, OutputEvent, ""},
        {11, InputEvent, "Error: Can only use \"Source Events\" in a \"Wait For\". "},
        {12, InputEvent, ""},
    };
    for (const Case& c : cases) {
        PrgBench b(REG_KOR3, c.rev);
        b.coding.CheckWaitFor(b.coding.MakeValue(c.type, 0));
        EXPECT_EQ(b.FirstMessage(), c.message) << c.rev << " " << c.type;
    }
}

TEST(PrgChecks, RevisionAndDeviceChecks) {
    PrgBench b(REG_KOR3, 30);
    // The bounds are inclusive: at revision 30 a range of 30 to 30 passes and 12 to 29 fails. The
    // failing call comes last because it clears compiledWithoutError, which the earlier
    // expectations need to be still set.
    EXPECT_TRUE(b.coding.CheckRevision(12));
    EXPECT_TRUE(b.coding.CheckRevision(30, 30));
    EXPECT_TRUE(b.node.compiledWithoutError);
    EXPECT_FALSE(b.coding.IsRevision(31));
    EXPECT_TRUE(b.node.compiledWithoutError) << "IsRevision only asks";
    EXPECT_FALSE(b.coding.CheckRevision(12, 29));
    EXPECT_EQ(b.FirstMessage(), "Error: The Kor revision does not support this instruction.\n");

    PrgBench cam(REG_KOR3, 30);  // Cam exists, but revision 30 is too old
    cam.coding.CheckCam();
    EXPECT_EQ(cam.FirstMessage(), "Error: Cam is not supported.\n");
    PrgBench camOk(REG_KOR3, 36);
    camOk.coding.CheckCam();
    EXPECT_EQ(camOk.FirstMessage(), "");

    PrgBench vireo(REG_KOR3, 36);
    vireo.coding.CheckXol4();
    EXPECT_EQ(vireo.FirstMessage(), "Error: Instruction is only valid for Vireo.");

    PrgBench level(REG_KOR3, 36);
    EXPECT_FALSE(level.coding.CheckSystemLevel());
    EXPECT_EQ(level.FirstMessage(), "Error: Instruction is not available in user programs.");
    PrgBench system(REG_KOR3, 36);
    // This mode is the only difference from the refused bench above, so it alone decides whether
    // system instructions are allowed.
    system.coding.SetXolAdvSysMode(15);
    EXPECT_TRUE(system.coding.CheckSystemLevel());

    const char* kinds[] = {"Error: Not supported in Real Time Programs. ", "Error: Not supported in Cyclic Programs. ",
                           "Error: Not supported. "};
    // The loop index is both the argument and the position of the expected text, so the array must
    // stay in the order of the kind numbers.
    for (int kind = 0; kind < 3; ++kind) {
        PrgBench n;
        EXPECT_EQ(n.coding.NotSupported(kind), 0);
        EXPECT_EQ(n.FirstMessage(), kinds[kind]);
    }
}

TEST(PrgChecks, CommandOptions) {
    PrgBench b(REG_KOR3, 36);
    // The instance is made before Allow looks up a name inside it. The low byte 0xFF of the
    // placeholder gives way to the number, so 0x80FF with 2 becomes 0x8002.
    b.dict.Instance(0x5007, 0x80FF, 2);
    const int initiate = b.dict.Allow("Index.2.Initiate");
    b.coding.IsValidCMDForBlend(initiate, 5);
    ASSERT_GE(b.node.records.size(), 1u);
    EXPECT_EQ(b.FirstMessage(), "Error: Blend Indexes is only supported by Kor3E, Kor4E, Vireo or VyxP. ");

    // This registry type gets past the device check that stopped the bench above, so the refusal
    // comes from a later step and carries another message.
    PrgBench e(REG_KOR3EIP, 36);
    e.dict.Instance(0x5007, 0x80FF, 2);
    const int eInitiate = e.dict.Allow("Index.2.Initiate");
    EXPECT_FALSE(e.coding.IsValidCMDForBlend(eInitiate, 5));
    EXPECT_EQ(e.FirstMessage(), "Internal Error: [PrgCoding::IsValidCMDForCapture]. ");

    PrgBench capture(REG_KOR3, 36);
    capture.dict.Instance(0x5007, 0x80FF, 2);
    const int cInitiate = capture.dict.Allow("Index.2.StopTracking");  // a command without options
    EXPECT_FALSE(capture.coding.IsValidCMDForCapture(cInitiate, 1));
    EXPECT_EQ(capture.FirstMessage(), "Error: Using Last is not supported with this command. ");
    // The same command is accepted once it has an opcode for its first option, so Using Last
    // depends on this attribute and not on the command's name.
    capture.dict.SetAttribute(cInitiate, ATTR_CmdOpcodeOption1, 78);
    capture.node.Line(2, 0);
    EXPECT_TRUE(capture.coding.IsValidCMDForCapture(cInitiate, 1));
    EXPECT_EQ(capture.node.Message(2), "");
}

TEST(PrgChecks, DriveMenuNumbers) {
    struct Case {
        int32_t mantissa;
        int decimals;
        std::string message;
    };
    // The whole part is the menu, and the digits after the point are read as one whole number for
    // the parameter. Leading zeros therefore vanish, which makes 1.5 and 1.05 the same parameter,
    // while 1.101 asks for parameter 101.
    const Case cases[] = {
        {15, 1, ""},                                  // 1.5: menu 1, parameter 5
        {105, 2, ""},                                 // 1.05: menu 1, parameter 5
        {1011, 1, "Error: MenuId does not exist. "},  // 101.1
        {1101, 3, "Error: ParamId does not exist. "}, // 1.101
        {-11, 1, "Error: MenuId does not exist. "},   // -1.1
        // More decimals than a 32-bit mantissa has digits: no menu, and a
        // scale that would pass 64 bits is never reached.
        {INT32_MAX, 19, "Error: ParamId does not exist. "},
        {1, 40, ""},  // 0.000…1: menu 0, parameter 1
    };
    for (const Case& c : cases) {
        PrgBench b;
        b.coding.CheckDriveMenuParameter(c.mantissa, c.decimals);
        EXPECT_EQ(b.FirstMessage(), c.message) << c.mantissa << "/" << c.decimals;
    }
    PrgBench v;
    // The value written is checked apart from the menu number, and text is refused whatever the
    // parameter.
    v.coding.CheckDriveMenuValue(v.coding.MakeValue(prgtype::Text, 0));
    EXPECT_EQ(v.FirstMessage(), "Error: The Drive Menu only accepts a numeric, Boolean, or Event value. ");
}

TEST(PrgChecks, AssignmentsByDestinationType) {
    using namespace prgtype;
    struct Case {
        const char* destination;
        int valueType;
        int32_t mantissa;
        int decimals;
        std::string message;
    };
    // The destination decides what is accepted. A numeric variable takes joined Int32 and Boolean
    // flags but no text, a command takes a Boolean result but no selection, and text and selection
    // variables both refuse a plain number.
    const Case cases[] = {
        {"Index.2.Dist", Int32 | Boolean, 0, 0, ""},
        {"Index.2.Dist", Text, 0, 0,
         "Error: The destination variable only accepts a numeric, Boolean, Event or Selection value. "},
        {"Index.2.Name", NumericConst, 1, 0, "Error: The destination variable only accepts quoted \"text\". "},
        {"Index.2.Initiate", Selection, 0, 0,
         "Error: The destination variable only accepts a numeric, Boolean or Event value. "},
        {"Index.2.Initiate", BooleanResult, 0, 0, ""},
        {"MotorAxis.DriveType", NumericConst, 1, 0, "Error: The destination variable only accepts selection text. "},
        // Unsigned 16-bit: a negative constant is not refused for its sign;
        // the range decides.
        {"AxisStatus.ModulePowerUpCount", NumericConst, -5, 0,
         "Error: The number is outside the range of the destination variable. "},
        {"AxisStatus.ModulePowerUpCount", NumericConst, 15, 1, ""},
    };
    for (const Case& c : cases) {
        PrgBench b;
        b.dict.Instance(0x5007, 0x80FF, 2);
        const int handle = b.dict.Allow(c.destination);
        // Stops on a name the dictionary does not know. A handle of 0 would otherwise bring the
        // invalid handle message tested at the end, hiding the type rule under test.
        ASSERT_GT(handle, 0) << c.destination;
        // The value carries its mantissa and decimals as well as its type, so the range and
        // resolution of the destination can be checked too.
        b.coding.CheckAssignment(handle, b.coding.MakeConstValue(c.mantissa, c.decimals, c.valueType, 0));
        std::string got = b.FirstMessage();
        // The empty message in this row is not what is expected. The branch asks for the opposite,
        // that something was reported, and then skips the comparison below.
        if (std::string(c.destination) == "AxisStatus.ModulePowerUpCount" && c.decimals == 1) {
            // 1.5 into a variable whose resolution has no decimals: the
            // dictionary's own resolution message.
            EXPECT_NE(got, "") << "1.5 into an integer without decimals";
            continue;
        }
        EXPECT_EQ(got, c.message) << c.destination << " " << c.valueType;
    }
    PrgBench compound;
    compound.dict.Instance(0x5007, 0x80FF, 2);
    // The value is numeric, so the refusal is due to the destination: a command can be assigned
    // to, but not with a compound operator.
    compound.coding.CheckCompoundAssignment(compound.dict.Allow("Index.2.Initiate"),
                                            compound.coding.MakeNumericValue(0));
    EXPECT_EQ(compound.FirstMessage(), "Error: The Assignement operator only takes Numerics. ");
    PrgBench invalid;
    invalid.coding.CheckAssignment(0, invalid.coding.MakeNumericValue(0));
    EXPECT_EQ(invalid.FirstMessage(), "Internal Error: varHandle is not valid");
}

TEST(PrgChecks, InstancesOfCapturesAndPrograms) {
    PrgBench b;
    // Only instance 1 of each object is made, so the 2 and 3 asked for below do not exist.
    b.dict.Instance(0x5031, 0xCCFF, 1);
    b.dict.Instance(0x500A, 0x84FF, 1);
    EXPECT_TRUE(b.coding.IsValidCapture({1, 0}));
    EXPECT_TRUE(b.node.compiledWithoutError);
    EXPECT_FALSE(b.coding.IsValidCapture({2, 0}));
    EXPECT_EQ(b.FirstMessage(), "Error: Capture Instance does not Exist. ");
    b.node.Line(2, 0);
    EXPECT_FALSE(b.coding.IsValidCapture({10, 1})) << "1.0 names no instance";

    // The description data give programs no task number: the task check
    // has nothing to refuse.
    b.node.task = 2;
    b.node.Line(3, 0);
    EXPECT_TRUE(b.coding.IsValidProgram({1, 0}));
    EXPECT_EQ(b.node.Message(3), "");
    b.node.Line(5, 0);
    EXPECT_FALSE(b.coding.IsValidProgram({3, 0}));
    EXPECT_EQ(b.node.Message(5), "Error: Program Instance does not Exist. ");
}
