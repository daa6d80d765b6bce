// Drive-initialise and drive-mode programs: the system language reads and
// writes the drive's menu parameters only (words written out by hand from
// the instruction encodings).
#include "PrgMotionFixture.h"

using W = std::vector<uint16_t>;

TEST(PrgSystem, MenuParametersAndControlStatementsCompile) {
    struct Golden {
        const char* text;
        W words;
    };
    const Golden cases[] = {
        {"Menu.1.2 = 5\n", {10, 0, 5, 0, 10, 0, 12, 1, 106, 56}},
        {"Menu.1.2 = Menu.1.3 + 1\n", {10, 0, 13, 1, 107, 10, 0, 1, 0, 13, 10, 0, 12, 1, 106, 56}},
        {"Wait For Time5\n", {10, 0, 5, 0, 61, 56}},
        {"PrePrint 5\n", {10, 0, 5, 0, 104, 56}},
        {"Push 5\nEnd\n", {10, 0, 5, 0, 43, 56}},
        {"If Menu.1.2 > 1 Then\nMenu.1.2 = 1\nEndif\n",
         {10, 0, 12, 1, 107, 10, 0, 1, 0, 23, 31, 0, 9, 10, 0, 1, 0, 10, 0, 12, 1, 106, 56}},
        // A condition skips PrePrint's value with it: nothing is left on the stack.
        {"If Menu.1.2 > 1 Then\nPrePrint 5\nEndif\n",
         {10, 0, 12, 1, 107, 10, 0, 1, 0, 23, 31, 0, 5, 10, 0, 5, 0, 104, 56}},
    };
    for (int kind : {1, 2})
        for (const Golden& c : cases) {
            MotionBench b;
            EXPECT_TRUE(b.Compile(c.text, kind)) << c.text << b.node.Message(1);
            EXPECT_EQ(b.Words(), c.words) << c.text;
        }
}

TEST(PrgSystem, VariablesOfTheDictionaryAreReported) {
    const std::string menuOnly = "Only Menu items can be acessed in this file";
    MotionBench b;
    b.Compile("Index.2.Dist = 5\n", 1);
    EXPECT_EQ(b.node.Message(1), menuOnly);
    EXPECT_EQ(b.Words(), (W{10, 0, 5, 0, 56}));
    b.Compile("Menu.1.2 = Index.2.Dist\n", 2);
    EXPECT_EQ(b.node.Message(1), menuOnly);
    EXPECT_FALSE(b.node.compiledWithoutError);
}

TEST(PrgSystem, TheMotionLanguagesExtrasAreSyntaxErrors) {
    for (const char* text : {"Menu.1.2 = 1 & 2\n", "Menu.1.2 = 1 | 2\n", "Menu.1.2 = 2 ^ 2\n", "Menu.1.2 = Cos(1)\n",
                             "Dwell For Time 5\n", "Call Program.1\n", "Index.2.Initiate Using Last\n"}) {
        MotionBench b;
        EXPECT_FALSE(b.Compile(text, 1)) << text;
    }
    MotionBench b;
    EXPECT_FALSE(b.Compile("If 1 & 2 Then\nEndif\n", 1));
    EXPECT_EQ(b.node.Message(1), "Unexpected '&'");
    // In a motion program the same line is a Wait For on the name Time5.
    MotionBench m;
    m.Compile("Wait For Time5\n", 0);
    EXPECT_EQ(m.Words(), (W{55, 0xFFFF, 0xFFFD, 56}));
}

TEST(PrgSystem, AMenuNumberOfManyDigitsIsRefused) {
    // The parameter part has more digits than any number holds.
    for (int kind : {0, 1, 2}) {
        MotionBench b;
        b.Compile("Menu.1.0000000000000000001 = 5\n", kind);
        EXPECT_FALSE(b.node.compiledWithoutError) << kind;
        EXPECT_EQ(b.node.Message(1), "Error: A Kor3 number's mantissa must be between -2147483647 and 2147483647.")
            << kind;
    }
}
