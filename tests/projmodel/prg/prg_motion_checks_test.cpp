// The motion language's checks and kinds: syntax errors on their line,
// the reports of real-time and cyclic programs, the profile and cam checks
// of the motion statements and the positions that blocks rely on.
#include "PrgMotionFixture.h"

using W = std::vector<uint16_t>;
using namespace prgtest;

TEST(PrgMotionChecks, TextsThatParseAndTextsThatDoNot) {
    struct Case {
        const char* text;
        bool parses;
    };
    const Case cases[] = {
        {"", true},
        {" \n\n  \n", true},
        {"Index.2.Dist = 1;\n", true},
        {"Index.2.Dist = 1; Index.2.Dist = 2\n", false},  // the semicolon is white space
        {"Index.2.Dist = 1", false},                       // the last line needs its line feed
        {"Index.2.Dist = 1a\n", false},
        {"Index.2.Dist = 12 ab\n", false},
        {"Label1 :\n", false},
        {"Label1:\n", true},
        {"GoTo Label1\nLabel1:\n", false},
        {"Print \"a,b\"\n", false},
        {"Print \"a b 1\"\n", true},
        {"DwellForTime 5\n", false},
        {"/* a */ b */ Index.2.Dist = 1\n", false},
        {"/* never closed\n", false},
        {"For Count = 1.5 To 3\nNext\n", false},
        {"For Index.2.Dist = 1 To 10\nIndex.2.Dist = 1\nNext\n", false},  // no Step
        {"If Index.2.Dist > 1 Then\nIndex.2.Dist = 1\nElse\nEndif\n", false},
        {"If Index.2.Dist > 1 Then\nIndex.2.Dist = 1\nElse\n\nEndif\n", true},
        {"If Index.2.Dist > 1 Then Index.2.Dist = 1\n", false},
        {"Index.2.Dist = -Cos(1)\n", false},
        {"Index.2.Dist = NOT 1\n", false},
        {"Index.2.Dist = -(Cos(1))\n", true},
        {"Index.2.Dist = +1\n", false},
        {"PrePrint Index.2.Dist + 1\n", false},
        {"Switch Index.2.Dist\nDefault:\nEndSwitch\n", false},  // a Case comes first
        {"Endif\n", true},                                      // a name outside an If
        {"Index.2.Dist = Motor\n", true},                       // OR inside a name is no keyword
    };
    for (const Case& c : cases) {
        MotionBench b;
        EXPECT_EQ(b.Compile(c.text), c.parses ? TRUE : FALSE) << c.text;
    }
}

TEST(PrgMotionChecks, ASyntaxErrorMarksItsOwnLine) {
    MotionBench b;
    EXPECT_FALSE(b.Compile("Index.2.Dist = 1\n\nIndex.2.Dist = = 2\n"));
    EXPECT_EQ(b.node.Message(1), "");
    EXPECT_EQ(b.node.Message(3), "Unexpected '='");
}

TEST(PrgMotionChecks, KindsReportWhatTheyCannotRun) {
    const char* rt = "Error: Not supported in Real Time Programs. ";
    const char* cyclic = "Error: Not supported in Cyclic Programs. ";
    {
        MotionBench b;
        b.Compile("Call Program.1\n", 4);
        EXPECT_EQ(b.node.Message(1), cyclic);
        EXPECT_EQ(b.Words(), (W{10, 0, 1, 0, 44, 56}));
    }
    {
        MotionBench b;
        b.Compile("Do While Index.2.Dist > 1\nLoop\n", 3);
        EXPECT_EQ(b.node.Message(1), rt);
        EXPECT_EQ(b.node.Message(2), rt);
    }
    {
        MotionBench b;
        b.Compile("If Index.2.Dist > 1 Then\nEndif\n", 3);
        EXPECT_NE(b.node.Message(1), rt);
    }
    {
        // Old interface revision: a motion program reports it, a cyclic
        // program reports only that it cannot run a graph trigger.
        MotionBench b(20);
        b.Compile("GraphRun\n", 4);
        EXPECT_EQ(b.node.Message(1), cyclic);
        b.Compile("GraphRun\n", 0);
        EXPECT_NE(b.node.Message(1), cyclic);
        EXPECT_NE(b.node.Message(1), "");
    }
}

TEST(PrgMotionChecks, EveryOnProfileFormChecksTheProfileInstance) {
    const char* missing = "Error: Profile Instance does not Exist. ";
    struct Case {
        const char* text;
        RegTypeEnum type;  // a family that runs the statement's other options
    };
    const Case cases[] = {
        {"Dwell For Time 1 Using Last On Profile.9\n", REG_KOR4},
        {"IndexInitiate 1 Using Last On Profile.9\n", REG_KOR4},
        {"CamInitiate 1 Using Last On Profile.9\n", REG_KOR4},
        {"Index.2.Initiate Using Last On Profile.9\n", REG_KOR4},
        {"Index.2.Initiate On Profile.9\n", REG_KOR4},
        {"CompoundIndexInitiate 1 On Profile.9\n", REG_KOR4},
        {"Index.2.Initiate Into (1) Using Last On Profile.9\n", REG_KOR4EIP},
    };
    for (const Case& c : cases) {
        MotionBench b(36, c.type);
        b.Compile(c.text);
        EXPECT_EQ(b.node.Message(1), missing) << c.text;
    }
}

TEST(PrgMotionChecks, ACamInitiateChecksTheCamInEveryKindAndForm) {
    for (int kind : {0, 3, 4})
        for (const char* text : {"CamInitiate 1\n", "CamInitiate 1 Using Capture.1\n", "CamInitiate 1 Using Last\n"}) {
            MotionBench b(30);
            b.Compile(text, kind);
            bool reported = false;
            for (const PrgInstrMsg& r : b.node.records) reported |= r.message == "Error: Cam is not supported.\n";
            // A real-time program reports that it cannot run the statement
            // first; the cam check still runs.
            if (kind != 3) { EXPECT_TRUE(reported) << kind << " " << text; }
            EXPECT_FALSE(b.node.compiledWithoutError) << kind << " " << text;
        }
}

TEST(PrgMotionChecks, ABlockThatOpensWithAProfiledStatementJumpsToItsStart) {
    // The If part begins with the statement's first word (the expression's
    // PUSHI), so the skipped code is the whole statement, in every kind.
    for (int kind : {0, 3, 4}) {
        MotionBench b;
        b.Compile("If Index.2.Dist > 1 Then CamInitiate 5 On Profile.1\nEndif\n", kind);
        EXPECT_EQ(b.Words(), (W{11, IDX, I2, DIST, 10, 0, 1, 0, 23, 31, 0, 11, 10, 0, 5, 0, 10, 0, 1, 0, 97, 130, 98, 56}))
            << kind;
        MotionBench c;
        c.Compile("If Index.2.Dist > 1 Then Index.2.Initiate Using Capture.1\nEndif\n", kind);
        EXPECT_EQ(c.Words(), (W{11, IDX, I2, DIST, 10, 0, 1, 0, 23, 31, 0, 9, 10, 0, 1, 0, 10, 0, 2, 0, 141, 56}))
            << kind;
        MotionBench p;
        p.Compile("If Index.2.Dist > 1 Then Print \"A\"\nEndif\n", kind);
        EXPECT_EQ(p.Words(), (W{11, IDX, I2, DIST, 10, 0, 1, 0, 23, 31, 0, 3, 103, 1, 0x4100, 56})) << kind;
    }
}
