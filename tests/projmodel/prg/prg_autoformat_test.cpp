// The auto-formatter: the level of each line, the line's markers, its
// errors, and the re-indenting a program node does with the levels, which
// must leave the compiled words as they were.
#include <sstream>

#include "PrgMotionFixture.h"
#include "projmodel/prg/PrgAutoFormatter.h"

namespace {
// Feeds program text to the formatter one line at a time and checks what it reports about each
// line. PrgAutoFormatInit must come first, since it ties the formatter to a generator and node and
// starts a run. After each PrgAutoFormat call the level, command handle and statement kind
// describe the line just taken. Run collects the levels of the lines that format, while Indent
// applies them to the text. The bench extends MotionBench, so the formatter and the compiler
// resolve names against the same kind of dictionary, and their results can be compared.
struct FormatBench : MotionBench {
    PrgAutoFormatter formatter;
    std::vector<int> levels;
    std::string message;

    // Formats the lines of text; the levels of the lines that formatted.
    bool Run(const std::string& text) {
        formatter.PrgAutoFormatInit(&coding, &node);
        levels.clear();
        message.clear();
        std::istringstream in(text);
        std::string line, output;
        bool ok = true;
        while (std::getline(in, line)) {
            // getline strips the line end, so it is put back here. A line that fails adds no
            // level, so levels can be shorter than the text, and message is left as the last
            // failing call set it.
            if (!formatter.PrgAutoFormat(line + "\n", output, message)) {
                ok = false;
                continue;
            }
            levels.push_back(formatter.PrgAutoFormatLineLevel());
        }
        return ok;
    }
    // Re-indents as the program node does: four blanks a level.
    std::string Indent(const std::string& text) {
        formatter.PrgAutoFormatInit(&coding, &node);
        std::istringstream in(text);
        std::string line, output, out, ignored;
        while (std::getline(in, line)) {
            // Old indentation is dropped before formatting, so the result depends on the levels
            // alone. A line of blanks only gives npos and becomes an empty body.
            const size_t first = line.find_first_not_of(" \t");
            const std::string body = first == std::string::npos ? "" : line.substr(first);
            formatter.PrgAutoFormat(body + "\n", output, ignored);
            const int level = formatter.PrgAutoFormatLineLevel();
            // The level is clamped before the cast, because a negative int turned into size_t
            // would ask for a huge string. Level 2 gives eight blanks.
            out += std::string(static_cast<size_t>(level > 0 ? 4 * level : 0), ' ') + body + "\n";
        }
        return out;
    }
};
}  // namespace

TEST(PrgAutoFormat, LinesGetTheLevelsOfTheirBlocks) {
    struct Case {
        const char* text;
        std::vector<int> levels;
    };
    // A block's opening and closing lines share a level, and its body is one deeper. Switch adds
    // two steps: Case at 1, its statements at 2, then the next Case back at 1. An Endif with no
    // open block stays at 0 instead of going below it.
    const Case cases[] = {
        {"Do While Index.2.Dist > 1\nIndex.2.Dist = 1\nLoop\n", {0, 1, 0}},
        {"If Index.2.Dist > 1 Then\nIndex.2.Dist = 1\nElse\nIndex.2.Dist = 2\nEndif\n", {0, 1, 0, 1, 0}},
        {"Switch Index.2.Dist\nCase 1:\nIndex.2.Dist = 1\nCase 2:\nEndSwitch\n", {0, 1, 2, 1, 0}},
        {"Switch Index.2.Dist\n\nCase 1:\nDefault:\nIndex.2.Dist = 1\nEndSwitch\n", {0, 1, 1, 1, 2, 0}},
        {"If Index.2.Dist > 1 Then Index.2.Dist = 1\nEndif\n", {0, 0}},
        {"Endif\n", {0}},
        {"Do\nFor Count = 1 To 2\nEnd\nNext\nLoop While Index.2.Dist > 1\n", {0, 1, 2, 1, 0}},
        {"For Index.2.Dist = 1 To 5 Step 1\nEnd\nNext\n{\nEnd\n}\n", {0, 1, 0, 0, 1, 0}},
        // An empty block on one line stays at its block's level.
        {"{}\nDo\n{}\nEnd\nLoop While Index.2.Dist > 1\n", {0, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        FormatBench b;
        EXPECT_TRUE(b.Run(c.text)) << c.text << b.message;
        EXPECT_EQ(b.levels, c.levels) << c.text;
    }
}

TEST(PrgAutoFormat, LinesMarkTheirCommandAndSpecialStatement) {
    FormatBench b;
    b.formatter.PrgAutoFormatInit(&b.coding, &b.node);
    std::string out, message;
    struct Case {
        const char* line;
        int command;  // 1: Index.2.Initiate
        int kind;
    };
    const Case cases[] = {
        {"Index.2.Initiate Using Last\n", 1, 0}, {"Index.2.Initiate (5)\n", 1, 0}, {"Dwell For MasterDist 5\n", 0, 1},
        {"ReadBit(1, 2, 3, 4)\n", 0, 2},         {"WriteValue(1, 2, 3, 4)\n", 0, 6}, {"Index.2.Dist = 1\n", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(b.formatter.PrgAutoFormat(c.line, out, message)) << c.line << message;
        // All cases run on one formatter without a new Init, so an expected 0 also shows that the
        // previous line's command handle does not linger.
        EXPECT_EQ(b.formatter.GetCommandHandle(), c.command ? b.initiate : 0) << c.line;
        EXPECT_EQ(b.formatter.GetStatementKind(), c.kind) << c.line;
    }
    // The plain-bracket form formats, but no compiler takes it.
    MotionBench compile;
    EXPECT_FALSE(compile.Compile("Index.2.Initiate (5)\n"));
}

TEST(PrgAutoFormat, TheFirstSyntaxErrorFailsEveryLaterLine) {
    FormatBench b;
    b.formatter.PrgAutoFormatInit(&b.coding, &b.node);
    std::string out, message;
    EXPECT_TRUE(b.formatter.PrgAutoFormat("Index.2.Dist = 1\n", out, message));
    EXPECT_FALSE(b.formatter.PrgAutoFormat("Index.2.Dist = = 2\n", out, message));
    // The line number counts calls since Init. The second equals sign is the 16th character, so
    // column 17 is just past it.
    EXPECT_EQ(message, "Error: AutoFormat Syntax error encountered.\nAt Line: 2, Column: 17");
    std::string later;
    EXPECT_FALSE(b.formatter.PrgAutoFormat("End\n", out, later));
    EXPECT_EQ(later, message);
    // A new run starts afresh.
    b.formatter.PrgAutoFormatInit(&b.coding, &b.node);
    EXPECT_TRUE(b.formatter.PrgAutoFormat("End\n", out, message));
}

TEST(PrgAutoFormat, ReindentingIsStableAndKeepsTheCompiledWords) {
    const char* corpus[] = {
        "If Index.2.Dist > 1 Then\nIndex.2.Dist = 1\nElse\n  Index.2.Dist = 2\nEndif\n",
        "Do While Index.2.Dist > 1\n\t\tBreak\nLoop\nDo\nIndex.2.Dist += 1\nLoop While Index.2.Dist < 5\n",
        "For Count = 1 To 3\nFor Index.2.Dist = 1 To 10 Step 1\nIndex.2.Dist = 5 ' five\nNext\nNext\n",
        "Switch Index.2.Dist\n\nCase 1:\nIndex.2.Dist = 7\nDefault:\nIndex.2.Dist = 9\nEndSwitch\n",
        "{\nIf Index.2.Dist > 1 Then CamInitiate 5 On Profile.1\nEndif\n}\nLabel1:\nGoTo Label1:\n",
        "/* a block\n   comment */ Dwell For Time 100 Using Last\nPrint \"Hi 1\"\nEnd\n",
    };
    for (const char* text : corpus) {
        FormatBench b;
        const std::string once = b.Indent(text);
        // Indent starts a new run each time, so the second pass cannot inherit open blocks from
        // the first.
        EXPECT_EQ(b.Indent(once), once) << text;
        // Each text gets its own bench, and with it its own output array, so the two word lists
        // stay separate.
        MotionBench original, formatted;
        original.Compile(text);
        formatted.Compile(once);
        EXPECT_EQ(formatted.Words(), original.Words()) << once;
    }
}
