// The one-character-per-call parser: keywords decided only when enough
// characters have arrived, the end of text by code 0 or 256 and above, and
// line and column, on a small line language.
#include "PrgFixture.h"
#include "projmodel/prg/PrgFormatParser.h"

const PrgParseTables& GetTestFmtTables();

namespace {
struct Feed {
    TestProgramNode node;
    PrgCoding coding;
    PrgParseContext context{&coding, &node, 0};
    PrgFormatParser parser{GetTestFmtTables()};

    // Feeds text and then end; the marks of the keywords and words read.
    std::string Run(const std::string& text, int end = 0) {
        parser.Start(context);
        context.ResetToken();
        for (char c : text) {
            if (context.exitCode != PRG_RUNNING) break;
            parser.Feed(static_cast<unsigned char>(c));
        }
        if (context.exitCode == PRG_RUNNING) parser.Feed(end);
        return std::string(context.TokenStart(), static_cast<size_t>(context.TokenLength()));
    }
};
}  // namespace

TEST(PrgFeed, KeywordsAreDecidedWhenTheirCharactersHaveArrived) {
    struct Case {
        const char* text;
        const char* marks;
    };
    const Case cases[] = {
        {"If x", "In"},
        {"IF1", "I"},            // a digit after a checked keyword keeps it
        {"Ifx", "n"},            // a letter makes it a name
        {"WAIT FOR TIMEx", "Wn"},  // Wait For Time needs a blank after it
        {"wait for time x", "Tn"},
        {"Wait For", "W"},       // decided by the end of the text
        {"If\nIf", "II"},
    };
    for (const Case& c : cases) {
        Feed f;
        EXPECT_EQ(f.Run(c.text), c.marks) << c.text;
        EXPECT_EQ(f.context.exitCode, PRG_SUCCESS) << c.text;
    }
}

TEST(PrgFeed, CodeOf256OrMoreEndsTheText) {
    Feed f;
    EXPECT_EQ(f.Run("If", 256), "I");
    EXPECT_EQ(f.context.exitCode, PRG_SUCCESS);
}

TEST(PrgFeed, LineAndColumnFollowTheConsumedCharacters) {
    Feed f;
    f.Run("ab\n\tc");
    EXPECT_EQ(f.context.line, 2);
    EXPECT_EQ(f.context.column, 10);
}
