// The motion language compiled whole: every statement form against words
// written out by hand from the instruction encodings (PUSHI: opcode,
// mantissa high, mantissa low, decimal count; an address: opcode, object,
// instance, parameter; a jump at P with offset k goes to P + 3 + k).
#include "PrgMotionFixture.h"

using W = std::vector<uint16_t>;
using namespace prgtest;

namespace {
// Joins the parts in the order given; an empty part adds nothing.
W Cat(std::initializer_list<W> parts) {
    W out;
    for (const W& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The words of a PUSHI. The value is made unsigned before the shift, so a negative one splits into
// its two's complement halves: P(-5) is 10, 0xFFFF, 0xFFFB, 0, and P(15, 1) stands for 1.5.
W P(int32_t n, uint16_t decimals = 0) {
    const uint32_t u = static_cast<uint32_t>(n);
    return {10, static_cast<uint16_t>(u >> 16), static_cast<uint16_t>(u & 0xFFFF), decimals};
}
// This instruction, Pop and each P() are four words long, an Op() is one and a Long() three. The
// jump offsets in the table below are sums of these lengths.
const W R = {11, IDX, I2, DIST};   // PUSHR Index.2.Dist
const W Pop = {12, IDX, I2, DIST};  // POPR Index.2.Dist
W Op(uint16_t op) { return {op}; }
// An opcode with a signed 32-bit offset, high word first. The offset counts from the word after
// these three, so a jump back must include its own length: Long(34, -23) is 34, 0xFFFF, 0xFFE9.
W Long(uint16_t op, int32_t offset) {
    const uint32_t u = static_cast<uint32_t>(offset);
    return {op, static_cast<uint16_t>(u >> 16), static_cast<uint16_t>(u & 0xFFFF)};
}
// The instance is pushed as a plain number, so this gives the same words as IndexInitiate with 2.
const W Cmd = Cat({P(2), {38}});  // Index.2.Initiate: its instance, then its opcode

// One program text and the exact words it must give. The text needs its closing line feed to
// parse.
struct Golden {
    const char* text;
    W words;  // without the closing TERM
};
}  // namespace

// Operands are pushed before their operator, so the order of the words shows the grouping. 7 - 2 *
// 3 multiplies first, and 2 ^ 3 ** 2 has both powers at the end, which makes it 2 ^ 9. A minus
// before a constant goes into the constant, while before a variable it becomes opcode 49. For On
// Profile, the profile number and opcode 97 come before the motion opcode and 98 after it; a
// capture number is pushed between 97 and that opcode.
TEST(PrgMotion, StatementFormsCompileToTheirWords) {
    // To check an offset, add up the words. In the If with Else the condition fills words 0 to 8
    // and the jump 9 to 11; the first part takes eight words and its closing Goto three, so 11
    // leads to 23, where Else starts. Do While ends with a jump at 20, and 20 + 3 - 23 = 0 tests
    // the condition again. Its failed condition leads to 12 + 13 = 25, past the label, while a
    // Break lands on the label. The Or jumps nine words, the length of its right operand.
    const Golden cases[] = {
        // assignments and constants
        {"Index.2.Dist = 5\n", Cat({P(5), Pop})},
        {"Index.2.Dist += 1\n", Cat({P(1), {48, IDX, I2, DIST}})},
        {"Index.2.Dist -= 1\n", Cat({P(1), {59, IDX, I2, DIST}})},
        {"Index.2.Dist *= 2\n", Cat({P(2), {50, IDX, I2, DIST}})},
        {"Index.2.Dist /= 2\n", Cat({P(2), {51, IDX, I2, DIST}})},
        {"Index.2.Dist = 1 2\n", Cat({P(12), Pop})},
        {"Index.2.Dist = 1 . 5\n", Cat({P(15, 1), Pop})},
        {"Index.2.Dist = .25\n", Cat({P(25, 2), Pop})},
        {"Index.2.Dist = 0x 1F\n", Cat({P(31), Pop})},
        {"Index.2.Dist = -5\n", Cat({P(-5), Pop})},
        {"Index.2.Dist = PI\n", Cat({P(314159265, 8), Pop})},
        {"index.2.dist=5;\n", Cat({P(5), Pop})},
        // operators: precedence, associativity, unary forms
        {"Index.2.Dist = 7 - 2 * 3\n", Cat({P(7), P(2), P(3), Op(15), Op(14), Pop})},
        {"Index.2.Dist = 8 / 2 + 1\n", Cat({P(8), P(2), Op(16), P(1), Op(13), Pop})},
        {"Index.2.Dist = 2 ^ 3 ** 2\n", Cat({P(2), P(3), P(2), Op(109), Op(109), Pop})},
        {"Index.2.Dist = 6 BitAnd 3 & 1\n", Cat({P(6), P(3), Op(115), P(1), Op(115), Pop})},
        {"Index.2.Dist = 6 BitOr 3 | 1\n", Cat({P(6), P(3), Op(114), P(1), Op(114), Pop})},
        {"Index.2.Dist = -(Index.2.Dist)\n", Cat({R, Op(49), Pop})},
        {"Index.2.Dist = 2 * -Index.2.Dist\n", Cat({P(2), R, Op(49), Op(15), Pop})},
        {"Index.2.Dist = +Index.2.Dist\n", Cat({R, Pop})},
        {"Index.2.Dist = NOT (1)\n", Cat({P(1), Op(28), Pop})},
        {"Index.2.Dist = !(1)\n", Cat({P(1), Op(28), Pop})},
        {"Index.2.Dist = 1 < 2 LT 3\n", Cat({P(1), P(2), Op(25), P(3), Op(25), Pop})},
        {"Index.2.Dist = 1 <= 2 LE 3\n", Cat({P(1), P(2), Op(26), P(3), Op(26), Pop})},
        {"Index.2.Dist = 1 > 2 GT 3\n", Cat({P(1), P(2), Op(23), P(3), Op(23), Pop})},
        {"Index.2.Dist = 1 >= 2 GE 3\n", Cat({P(1), P(2), Op(24), P(3), Op(24), Pop})},
        {"Index.2.Dist = 1 = 2 == 3 EQ 4\n", Cat({P(1), P(2), Op(27), P(3), Op(27), P(4), Op(27), Pop})},
        {"Index.2.Dist = 1 != 2 <> 3 NE 4\n", Cat({P(1), P(2), Op(47), P(3), Op(47), P(4), Op(47), Pop})},
        // Or and And insert their opcode before the right operand's code
        {"Index.2.Dist = Index.2.Dist > 1 Or Index.2.Dist < 2\n",
         Cat({R, P(1), Op(23), Long(22, 9), R, P(2), Op(25), Pop})},
        {"Index.2.Dist = Index.2.Dist > 1 && Index.2.Dist < 2\n",
         Cat({R, P(1), Op(23), Long(21, 9), R, P(2), Op(25), Pop})},
        {"Index.2.Dist = Index.2.Dist > 1 ? 5 : 6\n",
         Cat({R, P(1), Op(23), Long(31, 7), P(5), Long(34, 4), P(6), Pop})},
        // functions and the cam table
        {"Index.2.Dist = Cos(1) + Sin(2) + Tan(3)\n", Cat({P(1), Op(118), P(2), Op(117), Op(13), P(3), Op(119), Op(13), Pop})},
        {"Index.2.Dist = ArcCos(1) + ArcSin(2) + ArcTan(3)\n",
         Cat({P(1), Op(121), P(2), Op(120), Op(13), P(3), Op(122), Op(13), Pop})},
        {"Index.2.Dist = Modulus(5, 3) + Abs(-2)\n", Cat({P(5), P(3), Op(129), P(-2), Op(151), Op(13), Pop})},
        {"Index.2.Dist = Cam[1, 2].Master\n", Cat({P(1), P(2), P(0), Op(140), Pop})},
        {"Index.2.Dist = Cam[1, 2].Interpolation\n", Cat({P(1), P(2), P(2), Op(140), Pop})},
        {"Cam[1, 2].Follower = 5\n", Cat({P(1), P(2), P(1), P(5), Op(135)})},
        {"Index.2.Dist = Menu.1.2\n", Cat({P(12, 1), Op(107), Pop})},
        {"Menu.1.2 = 5\n", Cat({P(5), P(12, 1), Op(106)})},
        // motion statements and their options
        {"Dwell For Time 100\n", Cat({P(100), Op(35)})},
        {"Dwell For Time 100 Using Last\n", Cat({P(100), Op(89)})},
        {"Dwell For MasterDist 7 Using Capture.1\n", Cat({P(7), P(1), Op(88)})},
        {"Dwell For MasterDist 7\n", Cat({P(7), Op(57)})},
        {"Dwell For Time 100 Using Capture.2 On Profile.1\n", Cat({P(100), P(1), Op(97), P(2), Op(90), Op(98)})},
        {"Dwell For MasterDist 7 Using Last OnProfile.1\n", Cat({P(7), P(1), Op(97), Op(87), Op(98)})},
        {"IndexInitiate 5\n", Cat({P(5), Op(38)})},
        {"IndexInitiate 5 Using Last\n", Cat({P(5), Op(78)})},
        {"IndexInitiate 5 Using Capture.1\n", Cat({P(5), P(1), Op(141)})},
        {"IndexInitiate 5 On Profile.1\n", Cat({P(5), P(1), Op(97), Op(38), Op(98)})},
        {"CompoundIndexInitiate 5 On Profile.1\n", Cat({P(5), P(1), Op(97), Op(40), Op(98)})},
        {"CamInitiate 5\n", Cat({P(5), Op(130)})},
        {"CamInitiate 5 Using Last\n", Cat({P(5), Op(131)})},
        {"CamInitiate 5 Using Capture.1 On Profile.2\n", Cat({P(5), P(2), Op(97), P(1), Op(134), Op(98)})},
        {"SetCamMasterOffset(1, 2)\n", Cat({P(1), P(2), Op(126)})},
        {"SetCamFollowerOffset(1, 2)\n", Cat({P(1), P(2), Op(127)})},
        {"ReadBit(1, 2, 3, 4)\n", Cat({P(1), P(2), P(3), P(4), Op(143)})},
        {"ReadVar(1, 2, 3, 4)\n", Cat({P(1), P(2), P(3), P(4), Op(144)})},
        {"WriteBit(1, 2, 3, 4)\n", Cat({P(1), P(2), P(3), P(4), Op(145)})},
        {"WriteVar(1, 2, 3, 4)\n", Cat({P(1), P(2), P(3), P(4), Op(146)})},
        {"WriteValue(1, 2, 3, 4)\n", Cat({P(1), P(2), P(3), P(4), Op(150)})},
        // commands
        {"Index.2.Initiate\n", Cmd},
        {"Index.2.Initiate Using Last\n", Cat({P(2), {78}})},
        {"Index.2.Initiate Using Capture.1\n", Cat({P(1), P(2), {141}})},
        {"Index.2.Initiate On Profile.1\n", Cat({P(1), Op(97), Cmd, Op(98)})},
        {"Index.2.Initiate Using Capture.1 On Profile.3\n", Cat({P(3), Op(97), P(1), P(2), {141}, Op(98)})},
        {"Index.2.Initiate Into (5)\n", Cat({P(5), P(2), {136}})},
        {"Index.2.Initiate Into (5) Using Last\n", Cat({P(5), P(2), {137}})},
        {"Index.2.Initiate Into (5) Using Capture.1 On Profile.3\n",
         Cat({P(5), P(3), Op(97), P(1), P(2), {138}, Op(98)})},
        // other statements
        {"End\n", Op(43)},
        {"Wait For Time 5\n", Cat({P(5), Op(61)})},
        {"Wait For Time\t5\n", Cat({P(5), Op(61)})},
        {"Wait For Control Loop\n", Cat({P(1), Long(55, -7)})},
        {"Wait For Index.2.Dist > 1\n", Cat({R, P(1), Op(23), Long(55, -12)})},
        {"Call Program.1\n", Cat({P(1), Op(44)})},
        {"Call SysProgram.1\n", Cat({P(1), Op(58)})},
        {"Call SpecialProgram.1\n", Cat({P(1), Op(108)})},
        {"Print \"Hi 1\"\n", {103, 4, 0x4869, 0x2031}},
        {"PrePrint 5\n", Cat({P(5), Op(104)})},
        {"PrePrint (1 + 2)\n", Cat({P(1), P(2), Op(13), Op(104)})},
        {"Push 5\n", P(5)},
        {"Label1:\nGoTo Label1:\n", Cat({{93, 1}, Long(94, -5)})},
        {"{\nIndex.2.Dist = 1\n}\n", Cat({P(1), Pop})},
        {"{}\n", {}},
        {"' a comment\n/* and\nanother */ End ' here\n", Op(43)},
        // blocks
        {"If Index.2.Dist > 1 Then\nIndex.2.Dist = 1\nElse\nIndex.2.Dist = 2\nEndif\n",
         Cat({R, P(1), Op(23), Long(31, 11), P(1), Pop, Long(34, 8), P(2), Pop})},
        {"If Index.2.Dist > 1 Then Index.2.Dist = 1\nEndif\n", Cat({R, P(1), Op(23), Long(31, 8), P(1), Pop})},
        {"Do While Index.2.Dist > 1\nIndex.2.Dist -= 1\nLoop\n",
         Cat({R, P(1), Op(23), Long(31, 13), P(1), {59, IDX, I2, DIST}, Long(34, -23), {93, 1}})},
        {"Do While Index.2.Dist > 1\nBreak\nLoop\n",
         Cat({R, P(1), Op(23), Long(31, 8), Long(94, 3), Long(34, -18), {93, 1}})},
        {"Do\nIndex.2.Dist += 1\nLoop While Index.2.Dist < 5\n",
         Cat({P(1), {48, IDX, I2, DIST}, R, P(5), Op(25), Long(30, -20)})},
        {"For Count = 1 To 3\nIndex.2.Dist += 1\nNext\n",
         Cat({P(3), Op(18), Long(31, 12), P(1), {48, IDX, I2, DIST}, Op(19), Long(34, -16), {93, 1}, Op(46)})},
        {"For Index.2.Dist = 1 To 10 Step 1\nIndex.2.Dist = 5\nNext\n",
         Cat({P(1), Pop, P(10), R, Op(24), Long(31, 19), P(5), Pop, P(1), {48, IDX, I2, DIST}, Long(34, -31), P(1),
              {59, IDX, I2, DIST}, {93, 1}})},
        {"Switch Index.2.Dist\n\nCase 1:\nIndex.2.Dist = 7\nDefault:\nIndex.2.Dist = 9\nEndSwitch\n",
         Cat({R, Op(18), P(1), Op(27), Long(31, 11), P(7), Pop, Long(34, 0), P(9), Pop, Long(34, 0), {93, 1},
              Op(46)})},
    };
    // Two more traces from the table. For with Step jumps back from word 36 to 36 + 3 - 31 = 8,
    // where the limit is pushed again, so the start value is not stored twice. Its exit at 39
    // takes one step back off the variable, undoing the last addition. In the Switch, the Case has
    // no Break, and the Goto that closes it has offset 0, so it runs on into Default at word 24.
    // Both Switch and For Count end with a POP for the value they keep on the stack.
    for (const Golden& c : cases) {
        // A new bench for each text, because the expected words count from position 0 and the
        // first label of each program is number 1.
        MotionBench b;
        EXPECT_TRUE(b.Compile(c.text)) << c.text << b.node.Message(1);
        // Compile closes the program with TERM (56), which the table leaves out. The empty block
        // "{}" therefore gives that one word.
        EXPECT_EQ(b.Words(), Cat({c.words, {56}})) << c.text;
    }
}
