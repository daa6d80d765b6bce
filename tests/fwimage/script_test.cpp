/*
 * Tests a script of upgrade steps in its three forms: lines read from an INI section, lines added
 * in memory and the bytes of an archive. GetFirstAction and GetNextAction move a cursor through
 * the lines, and the getters for link, protocol and message answer for the line it stands on, so
 * the order of the checks matters. Two round trips, through an archive and through an INI file,
 * tie the forms together.
 */
#include "TestHelpers.h"

#include "fwimage/Script.h"

#include <gtest/gtest.h>

using fwtest::TempDirTest;

namespace {

class ScriptIniTest : public TempDirTest {
protected:
    CScript Read(const std::string& body) {
        std::string ini = Path("s.ini");
        fwtest::WriteText(ini, "[S]\n" + body);
        CScript s;
        s.ReadIni(ini, "S");
        return s;
    }
};

TEST_F(ScriptIniTest, SectionWithoutLinesGivesOneEndLine) {
    CScript s = Read("");
    ASSERT_EQ(s.GetLineCount(), 1u);
    EXPECT_EQ(s.GetFirstAction(), CScript::END);
    EXPECT_TRUE(s.GetSignaturesArray().empty());
    EXPECT_EQ(s.TestSignature(1, 1, 5, 0, 0), 0xFFFF);
    EXPECT_FALSE(s.IsModuleApp());
}

// Shows how a value is cut up. Keywords such as lb and ccf match in lower case too, a number is
// read from the fourth character on and a text from the third, whatever stands before it. In
// "Mounting in progress" the M is the keyword, the o falls where the blank would be, and the rest
// is the message.
TEST_F(ScriptIniTest, KeywordsBecomeLines) {
    struct Case {
        const char* value;
        DWORD action, link, protocol;
        const char* message;
    } cases[] = {
        {"LB 2", CScript::LOAD_BINARY, 2, 0, ""},
        {"lb:2", CScript::LOAD_BINARY, 2, 0, ""},
        {"LB=2", CScript::LOAD_BINARY, 2, 0, ""},
        {"LB2", CScript::LOAD_BINARY, 0, 0, ""},  // the number starts at the fourth character
        {"LM 1", CScript::LOAD_BINARY_PROTOCOL, 1, 1, ""},
        {"LR 1", CScript::LOAD_BINARY_PROTOCOL, 1, 1, ""},
        {"LC 1", CScript::LOAD_BINARY_PROTOCOL, 1, 1, ""},
        {"Mounting in progress", CScript::MESSAGE, 0, 0, "unting in progress"},
        {"M Hello World", CScript::MESSAGE, 0, 0, "Hello World"},
        {"M", CScript::MESSAGE, 0, 0, ""},
        {"RESET", CScript::REBOOT, 0, 0, ""},
        {"CUP", CScript::CLEAR_USER_PRGM, 0, 0, ""},
        {"ccf", CScript::COMMIT_CURR_FLASH, 0, 0, ""},
        {"DPF", CScript::DISCARD_PREV_FLASH, 0, 0, ""},
        {"P DPF", CScript::COMMAND, 0, 0, "DPF"},
        {"Q Continue?", CScript::PROMPT, 0, 0, "Continue?"},
        {"S", CScript::STOP, 0, 0, ""},
        {"G 3", CScript::GOTO, 3, 0, ""},
    };
    for (const Case& c : cases) {
        CScript s = Read(std::string("L0=") + c.value + "\n");
        // Two lines, because reading adds an END after the single line given.
        ASSERT_EQ(s.GetLineCount(), 2u) << c.value;
        EXPECT_EQ(s.GetFirstAction(), c.action) << c.value;
        EXPECT_EQ(s.GetActionLink(), c.link) << c.value;
        EXPECT_EQ(s.GetActionProtocol(), c.protocol) << c.value;
        EXPECT_EQ(s.GetActionMessage(), c.message) << c.value;
        EXPECT_EQ(s.GetNextAction(), CScript::END) << c.value;
    }
}

TEST_F(ScriptIniTest, LowerCaseEndAndUnknownValuesAreSkipped) {
    // L4=END stops the reading, so the load in L5 is not seen and the load count stays 1. Before
    // it, the lower-case end and XYZ drop out, which leaves LB, R and END.
    CScript s = Read("L0=LB 1\nL1=end\nL2=XYZ\nL3=R\nL4=END\nL5=LB 4\nSignatureCount=1\n"
                     "[S_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=1\nOption1ID=10\nAction=INFO\nChapter=2\n");
    ASSERT_EQ(s.GetLineCount(), 3u);
    EXPECT_EQ(s.GetFirstAction(), CScript::LOAD_BINARY);
    EXPECT_EQ(s.GetNextAction(), CScript::REBOOT);
    EXPECT_EQ(s.GetNextAction(), CScript::END);
    EXPECT_EQ(s.GetNextAction(), CScript::END);  // stays at the last line
    EXPECT_EQ(s.GetLoadCount(), 1u);
    // The result packs the signature's action into the high byte and its chapter into the low one:
    // INFO is 3 and the chapter is 2, hence 0x0302. 0xFFFF means that no signature matched.
    EXPECT_EQ(s.TestSignature(1, 1, 10, 0, 0), 0x0302);
    EXPECT_EQ(s.TestSignature(1, 1, 11, 0, 0), 0xFFFF);
    EXPECT_TRUE(s.IsModuleApp());
}

TEST(ScriptTest, CursorOutsideTheLinesIsAnInvalidArgument) {
    CScript s;
    // A new script holds no lines, yet its first action is END rather than an error; the getters
    // for a line's content throw.
    EXPECT_EQ(s.GetFirstAction(), CScript::END);
    EXPECT_THROW(s.GetActionLink(), std::invalid_argument);
    EXPECT_THROW(s.GetActionMessage(), std::invalid_argument);
}

TEST(ScriptTest, ModuleScriptDependsOnTheFirstSignature) {
    struct Case {
        BYTE subgroup, option1;
        bool module;
    } cases[] = {{1, 5, true}, {3, 11, true}, {1, 3, true}, {2, 5, false}, {1, 7, false}};
    // Both ids count: option 5 passes with subgroup 1 and fails with 2, and subgroup 1 fails with
    // option 7.
    for (const Case& c : cases) {
        CScript s;
        CSignature sig;
        sig.SetSignature(1, c.subgroup, 0, c.option1, 0, 0);
        s.GetSignaturesArray().push_back(sig);
        EXPECT_EQ(s.IsModuleApp() != 0, c.module) << int(c.subgroup) << "/" << int(c.option1);
    }
}

TEST(ScriptTest, ArchiveStoresTheProtocolOnlyForProtocolLoads) {
    CScript s;
    s.AddScriptLine(CScript::LOAD_BINARY, 2);
    s.AddScriptLine(CScript::LOAD_BINARY_PROTOCOL, 1, CScript::PROTOCOL_REGISTRY);
    s.AddScriptLine(CScript::MESSAGE, std::string("Hi"));
    CArchive ar;
    s.Serialize(ar);
    // Numbers are stored low byte first: a 16-bit line count, then per line a 32-bit action, a
    // 32-bit link and a text led by its length byte. The protocol follows only for action 8, so a
    // reader must look at the action to know where the next line starts.
    const std::vector<BYTE> expected = {
        3, 0,                                   // three lines
        5, 0, 0, 0, 2, 0, 0, 0, 0,              // load 2, empty text
        8, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0,  // load 1 with protocol 3
        6, 0, 0, 0, 0, 0, 0, 0, 2, 'H', 'i',    // message
        0, 0,                                   // no signature
    };
    EXPECT_EQ(ar.Buffer(), expected);
    CArchive in(expected);
    CScript back;
    back.Serialize(in);
    EXPECT_EQ(back.GetFirstAction(), CScript::LOAD_BINARY);
    EXPECT_EQ(back.GetActionProtocol(), 0u);
    EXPECT_EQ(back.GetNextAction(), CScript::LOAD_BINARY_PROTOCOL);
    EXPECT_EQ(back.GetActionProtocol(), 3u);
    EXPECT_EQ(back.GetNextAction(), CScript::MESSAGE);
    EXPECT_EQ(back.GetActionMessage(), "Hi");
}

TEST_F(ScriptIniTest, WrittenScriptReadsBackTheSameLines) {
    CScript s;
    s.AddScriptLine(CScript::MESSAGE, std::string("Loading the drive"));
    s.AddScriptLine(CScript::DISCARD_PREV_FLASH, 0);
    s.AddScriptLine(CScript::LOAD_BINARY, 1);
    s.AddScriptLine(CScript::LOAD_BINARY_PROTOCOL, 0, CScript::PROTOCOL_MODBUS);
    s.AddScriptLine(CScript::COMMAND, std::string("CCF"));
    s.AddScriptLine(CScript::PROMPT, std::string("Power cycle the drive"));
    s.AddScriptLine(CScript::COMMIT_CURR_FLASH, 0);
    s.AddScriptLine(CScript::CLEAR_USER_PRGM, 0);
    s.AddScriptLine(CScript::REBOOT, 0);
    s.AddScriptLine(CScript::STOP, 0);
    s.AddScriptLine(CScript::GOTO, 1);
    // Reading closes a script with END by itself, so this one needs its own; otherwise the copy
    // would hold 12 lines against 11 and the archives would differ.
    s.AddScriptLine(CScript::END, 0);
    CSignature sig;
    sig.SetSignature(1, 1, 0xFF, 6, 0xFFFF, 0xFFFF);
    s.GetSignaturesArray().push_back(sig);
    std::string ini = Path("w.ini");
    s.WriteIni(ini, "Script_0");
    CScript back;
    back.ReadIni(ini, "Script_0");
    CArchive a, b;
    s.Serialize(a);
    back.Serialize(b);
    EXPECT_EQ(a.Buffer(), b.Buffer());
}

}  // namespace
