// The parser engine and the parse dispatcher, through a small statement
// language whose actions drive the code generator: whole programs compile
// to words written out by hand, and syntax errors give their diagnosis.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../registry/PrivateHome.h"
#include "PrgFixture.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/prg/PrgOpcodes.h"
#include "projmodel/prg/PrgParserEngine.h"

namespace {
// Compiles short program texts through ParseBench and checks results that can differ from each
// other: whether the parse reached its end, which code words it left, and which messages the node
// holds for each source line. Compile returns true when the parse succeeds even if a name or label
// was refused; node.compiledWithoutError tells about those. Positions and jump distances count
// 16-bit words. The listing test also switches a user setting and writes to the shared folder of
// this private home, so it resets the one and empties the other of its files.
PrivateHome g_home("prg_parse_home");

using W = std::vector<uint16_t>;
// A variable is named by three words after the read (11) or write (12) opcode. Index.2.Dist gives
// object 0x5007, instance 0x8002 with the number 2 in its low byte, and item 0x2006.
constexpr uint16_t IDX = 0x5007, I2 = 0x8002, INIT = 0x200A, DIST = 0x2006;

}  // namespace

// Operators are applied from left to right: in 1 + 2 * 3 the add (13) stands before the 3 is
// pushed, so the multiply (15) works on the sum.
TEST(PrgParse, ProgramOfStatementsCompilesToItsWords) {
    struct Case {
        const char* text;
        W words;
    };
    // A jump's distance counts from the word after the jump. In the first If the jump fills words
    // 9 to 11, and 12 + 8 = 20 is the closing 56. In the Do loop 0xFFE4 is -28, which leads from
    // word 28 back to word 0. Wait For goes back 19 words to test its condition again, and its And
    // (21) skips the right side, from word 7 to the 55 at word 16.
    const Case cases[] = {
        {"Index.2.Dist = 1 + 2 * 3\n",
         {10, 0, 1, 0, 10, 0, 2, 0, 13, 10, 0, 3, 0, 15, 12, IDX, I2, DIST, 56}},
        {"If Index.2.Dist < 5 Then\nIndex.2.Dist = 3\nEndIf\n",
         {11, IDX, I2, DIST, 10, 0, 5, 0, 25, 31, 0, 8, 10, 0, 3, 0, 12, IDX, I2, DIST, 56}},
        {"If Index.2.Initiate Then\n  Stop\nElse\n  Stop\nEndIf\n",
         {11, IDX, I2, INIT, 31, 0, 4, 43, 34, 0, 1, 43, 56}},
        {"Do While Index.2.Dist < 2\nIndex.2.Dist = Index.2.Dist + 1\nLoop\n",
         {11, IDX, I2, DIST, 10, 0, 2, 0, 25, 31, 0, 18, 11, IDX, I2, DIST, 10, 0, 1, 0, 13, 12, IDX, I2, DIST, 34,
          0xFFFF, 0xFFE4, 93, 1, 56}},
        {"Wait For Index.2.Initiate And Index.2.Dist < 1\n",
         {11, IDX, I2, INIT, 21, 0, 9, 11, IDX, I2, DIST, 10, 0, 1, 0, 25, 55, 0xFFFF, 0xFFED, 56}},
        {"GoTo top\nLabel Top\nStop\n", {94, 0, 0, 93, 1, 43, 56}},
        {"", {56}},
    };
    for (const Case& c : cases) {
        ParseBench b;
        EXPECT_TRUE(b.Compile(c.text)) << c.text;
        EXPECT_EQ(b.Words(), c.words) << c.text;
        EXPECT_TRUE(b.node.compiledWithoutError) << c.text << b.node.Message(1);
    }
}

TEST(PrgParse, ProductionChoosesItsTokenBySemantics) {
    // A name alone on a line reduces to a command when the dictionary says
    // it is one; the same name in an expression stays a variable, because
    // the state there takes no command.
    ParseBench b;
    const int initiate = b.dict.Allow("Index.2.Initiate");
    // With this attribute the statement pushes the instance number 2 as a constant and then emits
    // opcode 38, instead of reading the variable with 11.
    b.dict.SetAttribute(initiate, ATTR_CmdOpcode, 38);
    EXPECT_TRUE(b.Compile("Index.2.Initiate\nIf Index.2.Initiate Then\nEndIf\n"));
    // The If has an empty body, so its jump distance is 0.
    EXPECT_EQ(b.Words(), (W{10, 0, 2, 0, 38, 11, IDX, I2, INIT, 31, 0, 0, 56}));
    EXPECT_TRUE(b.node.compiledWithoutError) << b.node.Message(1);
    // Without the command attribute the default candidate, a variable, stays
    // and the line lacks its assignment.
    ParseBench v;
    EXPECT_FALSE(v.Compile("Index.2.Dist\n"));
    EXPECT_EQ(v.node.Message(1), "Unexpected eol");
}

TEST(PrgParse, LineRecordsMapEachStatementToItsCode) {
    ParseBench b;
    ASSERT_TRUE(b.Compile("Index.2.Dist = 1 + 2\nIf Index.2.Dist < 5 Then\nIndex.2.Dist = 3\nEndIf\n"));
    std::vector<std::pair<int, int>> lines;
    for (const PrgInstrMsg& r : b.node.records) lines.emplace_back(r.line, r.position);
    // The EndIf's jump was inserted at 22, moving the later lines by 3.
    EXPECT_EQ(lines, (std::vector<std::pair<int, int>>{{1, 0}, {2, 13}, {3, 25}, {4, 33}, {5, 33}}));
}

TEST(PrgParse, KeywordsIgnoreCaseAndNeedANonLetterAfterThem) {
    ParseBench b;
    EXPECT_TRUE(b.Compile("iF Index.2.Initiate tHEN\nSTOP\nendif\n"));
    EXPECT_EQ(b.Words(), (W{11, IDX, I2, INIT, 31, 0, 1, 43, 56}));
    // Wait For Time exists only with a blank after it.
    ParseBench t;
    EXPECT_TRUE(t.Compile("wait for time 1.5\n"));
    // 1.5 is stored as mantissa 15 with one decimal.
    EXPECT_EQ(t.Words(), (W{10, 0, 15, 1, 61, 56}));
    ParseBench x;
    EXPECT_TRUE(x.Compile("WAIT FOR TIMEx\n"));
    // Searching backwards from position 0 can match only at the start, so this tests the message's
    // prefix.
    EXPECT_EQ(x.node.Message(1).rfind("\"TIMEx\" ", 0), 0u) << "Wait For, then the name TIMEx";
    // A letter right after a keyword makes it a name.
    ParseBench n;
    // The parse accepts Ifx as a variable name; it is the unknown name that gets reported, so only
    // compiledWithoutError turns false.
    EXPECT_TRUE(n.Compile("Ifx = 1\n"));
    EXPECT_FALSE(n.node.compiledWithoutError);
    EXPECT_EQ(n.node.Message(1).rfind("\"Ifx\" ", 0), 0u) << n.node.Message(1);
}

TEST(PrgParse, SyntaxErrorsAreDiagnosedOnTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"Stop\n#\n", 2, "Unexpected '#'"},
        {"\\\n", 1, "Unexpected input"},
        {"\x01\n", 1, "Unexpected input"},
        {"5 = 1\n", 1, "Unexpected digit"},
        {"Index.2.Dist = 1A\n", 1, "Unexpected Hexletter"},
        {"Stop 5\n", 1, "Missing eol"},
        {"If Index.2.Initiate Then\nStop\n", 3, "Unexpected eof"},
        {"Index.2.Dist = (1 + 2\n", 1, "Unexpected eol"},
    };
    for (const Case& c : cases) {
        ParseBench b;
        EXPECT_FALSE(b.Compile(c.text)) << c.text;
        EXPECT_EQ(b.node.Message(c.line), c.message) << c.text;
        EXPECT_FALSE(b.node.compiledWithoutError);
        // Guards the next check, whose index would wrap below zero for empty code.
        ASSERT_FALSE(b.code.empty());
        EXPECT_EQ(prgwords::Get(b.code, prgwords::WordCount(b.code) - 1), prgop::Term) << "TERM also after a failure";
    }
}

TEST(PrgParse, FirstSyntaxErrorEndsTheParse) {
    ParseBench b;
    EXPECT_FALSE(b.Compile("#\n#\n"));
    EXPECT_EQ(b.node.Message(1), "Unexpected '#'");
    EXPECT_EQ(b.node.records.size(), 1u) << "later lines are not examined";
}

TEST(PrgParse, LineAndColumnCountTabsAndIgnoreCarriageReturns) {
    TestProgramNode node;
    CByteArray code;
    PrgCoding coding;
    coding.SetOutput(&code);
    coding.SetNode(&node);
    PrgParseContext context(&coding, &node, 0);
    coding.SetParseContext(&context);
    PrgParserEngine engine(GetTestPrgTables());
    // Tab stops lie 8 columns apart. The carriage return leaves column 1 as it is, the tab leads
    // to 9, and reading '#' ends at 10. With two tabs the columns run 1, 9, 17, and then 18.
    engine.Parse(context, "Stop\n\r\t#");  // the tab moves column 1 to 9
    EXPECT_EQ(context.exitCode, PRG_SYNTAX_ERROR);
    EXPECT_EQ(context.line, 2);
    EXPECT_EQ(context.column, 10) << "one past the refused character";
    engine.Parse(context, "Stop\n\t\t#");
    EXPECT_EQ(context.column, 18);
}

TEST(PrgParse, StackLimitIsCheckedBeforeAPush) {
    ParseBench b;
    // The parentheses balance, so only the nesting depth can make this fail; the four levels
    // further down still fit.
    const std::string deep = "Index.2.Dist = " + std::string(30, '(') + "1" + std::string(30, ')') + "\n";
    EXPECT_FALSE(b.Compile(deep));
    EXPECT_EQ(b.node.Message(1), "Internal Error: Parser Stack overflowed.");
    ParseBench ok;
    EXPECT_TRUE(ok.Compile("Index.2.Dist = ((((1))))\n"));
}

TEST(PrgParse, OverlongNameEndsTheParseAsASemanticError) {
    ParseBench b;
    // Unlike an unknown name, which is reported while the parse goes on, a name too long for the
    // character stack stops it, and Compile returns false.
    EXPECT_FALSE(b.Compile("Index.2.Dist = " + std::string(1001, 'x') + "\nStop\n"));
    EXPECT_EQ(b.node.Message(1), "Internal Error: Parser Character Stack Overflow");
}

TEST(PrgParse, ProgramPastTheSizeLimitEndsAsASemanticError) {
    // 5000 lines of 13 words overflow the 32000 words on line 2462.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "Index.2.Dist = 1 + 2\n";
    ParseBench b;
    // 2461 lines make 31993 words; the next 13 would reach 32006. The limit in the message is in
    // bytes, two for each word.
    EXPECT_FALSE(b.Compile(text));
    EXPECT_LE(b.code.size(), 64000u);
    const std::string overflow = "Internal Error: Exceeded Binary Program Space. Max is 64000. \n";
    EXPECT_EQ(b.node.Message(2462), overflow);
    EXPECT_EQ(b.node.Message(2461), "");
}

TEST(PrgParse, KindsSelectTheirParser) {
    for (int kind : {1, 2}) {
        ParseBench b;
        EXPECT_TRUE(b.Compile("Stop\n", kind));
        EXPECT_EQ(b.systemRuns, 1) << kind;
    }
    // Kind 5 has no parser: Compile returns false with no message, so a caller that looks only at
    // compiledWithoutError would miss it. The code still ends with its 56.
    ParseBench none;
    EXPECT_FALSE(none.Compile("Stop\n", 5));
    EXPECT_EQ(none.Words(), W{56});
    EXPECT_TRUE(none.node.compiledWithoutError) << "an unknown kind gives no message";
    EXPECT_EQ(none.systemRuns, 0);
    EXPECT_EQ(std::string(PrgExitCodeMessage(PRG_SYNTAX_ERROR)), "Error: Syntax error encountered.");
    EXPECT_EQ(std::string(PrgExitCodeMessage(PRG_REDUCTION_ERROR)), "Internal Error: Bad reduction token encountered.");
    EXPECT_EQ(std::string(PrgExitCodeMessage(PRG_SEMANTIC_ERROR)), "Error: Semantic error, user defined.");
}

TEST(PrgParse, UndefinedLabelFailsTheCompile) {
    ParseBench b;
    // A missing label does not stop the parse; the message goes to the line of the GoTo.
    EXPECT_TRUE(b.Compile("Stop\nGoTo nowhere\n")) << "the parse itself succeeds";
    EXPECT_FALSE(b.node.compiledWithoutError);
    EXPECT_EQ(b.node.Message(2), "Error: No Label found for this GoTo");
}

TEST(PrgParse, ListingsAreWrittenWhenEnabled) {
    const std::string folder = g_home.shared;
    // A file that is missing reads as an empty string, so the comparisons below fail instead of
    // throwing.
    auto read = [&](const char* name) {
        std::ifstream in(folder + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    for (int kind : {0, 2}) {
        {
            TqlWinRegistry settings;
            ASSERT_TRUE(settings.Open("UserLevel", FALSE));
            ASSERT_TRUE(settings.Write("EnPrgTextFiles", 1));
        }
        ParseBench b;
        ASSERT_TRUE(b.Compile("Stop\n", kind));
        EXPECT_EQ(read("Kor3Assy.Txt"), "0000  END\n0001  TERM\n");
        // The same two words in hex: 43 is 0x2B and 56 is 0x38.
        EXPECT_NE(read("Kor3Hex.Txt").find("/* Line(0000): */  0x002B,\n/* Line(0001): */ 0x0038,"), std::string::npos);
        // Only kind 0 writes the listing that pairs source lines with code positions.
        EXPECT_EQ(std::filesystem::exists(folder + "Kor3Instr.Txt"), kind == 0) << kind;
        if (kind == 0) {
            EXPECT_NE(read("Kor3Instr.Txt").find("   1(   0) Stop\n"), std::string::npos);
        }
        // Without this the Kor3Instr.Txt of kind 0 would still be there when kind 2 checks that
        // none was written.
        for (const char* f : {"Kor3Assy.Txt", "Kor3Hex.Txt", "Kor3Instr.Txt"}) std::filesystem::remove(folder + f);
        TqlWinRegistry settings;
        ASSERT_TRUE(settings.Open("UserLevel", FALSE));
        ASSERT_TRUE(settings.Write("EnPrgTextFiles", 0));
    }
    // A compiled If block, listed with its inserted jump.
    {
        TqlWinRegistry settings;
        ASSERT_TRUE(settings.Open("UserLevel", FALSE));
        ASSERT_TRUE(settings.Write("EnPrgTextFiles", 1));
    }
    ParseBench b;
    ASSERT_TRUE(b.Compile("If Index.2.Dist < 5 Then\nIndex.2.Dist = 3\nEndIf\n"));
    // The left column is the word position, while the jump shows its distance: 12 + 8 leads to
    // TERM at 20.
    EXPECT_EQ(read("Kor3Assy.Txt"),
              "0000  PUSHR Index.IndexInstance[2].Dist\n"
              "0004  PUSHI 5\n"
              "0008  LT\n"
              "0009  GOTOIFFALSE 8\n"
              "0012  PUSHI 3\n"
              "0016  POPR Index.IndexInstance[2].Dist\n"
              "0020  TERM\n");
    EXPECT_NE(read("Kor3Instr.Txt").find("   1(   0) If Index.2.Dist < 5 Then\n"
                                         "   2(  12) Index.2.Dist = 3\n"
                                         "   3(  20) EndIf\n"
                                         "   4(  20) "),
              std::string::npos)
        << read("Kor3Instr.Txt");
    for (const char* f : {"Kor3Assy.Txt", "Kor3Hex.Txt", "Kor3Instr.Txt"}) std::filesystem::remove(folder + f);
    {
        TqlWinRegistry settings;
        ASSERT_TRUE(settings.Open("UserLevel", FALSE));
        ASSERT_TRUE(settings.Write("EnPrgTextFiles", 0));
    }

    // The switch is 0 again and the earlier files are gone, so a listing found here could come
    // only from this compile.
    ParseBench off;
    ASSERT_TRUE(off.Compile("Stop\n"));
    EXPECT_FALSE(std::filesystem::exists(folder + "Kor3Assy.Txt"));
}
