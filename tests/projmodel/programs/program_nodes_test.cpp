// The program nodes over the real parameter registry of a module: the text
// stored into and read back from the program's text value, the compile into
// its code value, the checksum, the editor's answers, the device commands
// offline, the validity walk and the program collections with their level.
#include "appframe/PrintJob.h"
#include "corelib/CCmdUI.h"
#include "platform/gui/CDC.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/UApp3AllPrograms.h"
#include "projmodel/programs/UApp3Program.h"
#include "projmodel/programs/UApp3ProgramCyclic.h"
#include "projmodel/programs/UApp3ProgramCyclicCollection.h"
#include "projmodel/programs/UApp3ProgramServoCollection.h"
#include "projmodel/programs/UApp3Programs.h"
#include "registry/CoRegistry.h"
#include "tests/appframe/PrintedText.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/viewkit/ViewkitFakes.h"
#include "viewkit/IProgPublisher.h"
#include "viewkit/editors/IProgSubscriber.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

// The tests read these two registry items back through Value(): kCabinet holds the program's text
// and kCode the bytes compiled from it.
constexpr RegistryIdType kCabinet = UApp3ProgramBase::kItemCabinet, kCode = UApp3ProgramBase::kItemCode;

// The editor side of a program page: the text as lines, the lines the node
// rewrote and where it put the caret.
class Editor : public IProgSubscriber {
public:
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    // The editor is a local of the test, so AddRef and Release count nothing and nothing here
    // deletes it. Its lifetime ends with the test body, before the fixture's nodes go, which is
    // why tests detach it with SetEditor(nullptr).
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetPublisher(IProgPublisher*) override { return S_OK; }
    HRESULT SetText(const std::string& t, BOOL) override {
        text = t;
        return S_OK;
    }
    // With unreadable set the call fails and leaves the caller's string as it was. That lets a
    // test tell an editor that cannot be read from one whose text is empty.
    HRESULT GetText(std::string& t) override {
        if (unreadable) return E_FAIL;
        t = text;
        return S_OK;
    }
    HRESULT Paste() override { return E_NOTIMPL; }
    // The text is split afresh here and only here. GetNextLine and SetTextIntoLine work on that
    // split, so a text set in between is not seen until a walk starts again from the first line.
    HRESULT GetFirstLine(std::string& line) override {
        lines = Split(text);
        at = 0;
        return Line(line);
    }
    // The index moves on before the range check, so it can stand past the last line. Line() then
    // answers E_FAIL, which ends the caller's walk.
    HRESULT GetNextLine(std::string& line) override {
        ++at;
        return Line(line);
    }
    // Replaces the line last read and joins all lines into text again. The lines keep their own
    // line ends, so the caller must supply one, or the line runs into the next. The index stays,
    // so the following GetNextLine goes on with the line after this one.
    HRESULT SetTextIntoLine(std::string& line) override {
        if (at >= lines.size()) return E_FAIL;
        lines[at] = line;
        text.clear();
        for (const std::string& l : lines) text += l;
        return S_OK;
    }
    HRESULT GetRowCol(int*, int*) override { return E_NOTIMPL; }
    HRESULT SetRowCol(int line, int column) override {
        caret = {line, column};
        return S_OK;
    }
    // Every command is recorded, but only 57634 is accepted, so a test can check both that a
    // command arrived and that a refusal travels back to the caller.
    HRESULT DoEditCommand(UINT id) override {
        commands.push_back(id);
        return id == 57634 ? S_OK : E_FAIL;
    }
    HRESULT ReloadSettings() override { return S_OK; }
    HRESULT ClosePopUp() override { return S_OK; }
    HRESULT SetToolBarResourceId(UINT) override { return S_OK; }

    std::string text;
    bool unreadable = false;
    // A caret of -1, -1 means that SetRowCol has not been called yet.
    std::pair<int, int> caret{-1, -1};
    std::vector<UINT> commands;

private:
    // Each piece keeps its line feed, so joining the pieces gives the same text again. "a\nb"
    // gives "a\n" and "b", "a\n" gives one piece, and an empty text gives none.
    static std::vector<std::string> Split(const std::string& t) {
        std::vector<std::string> out;
        size_t from = 0;
        while (from < t.size()) {
            size_t end = t.find('\n', from);
            end = end == std::string::npos ? t.size() : end + 1;
            out.push_back(t.substr(from, end - from));
            from = end;
        }
        return out;
    }
    // The output is cleared before the range check, so a failed call hands back an empty line and
    // not the previous one.
    HRESULT Line(std::string& line) {
        line.clear();
        if (at >= lines.size()) return E_FAIL;
        line = lines[at];
        return S_OK;
    }
    std::vector<std::string> lines;
    size_t at = 0;
};

// Gives each test its own registry, application node and collection of motion programs. Value()
// and Name() go to the registry past the node, so a test can compare what a node says with what is
// really stored.
class ProgramNodes : public ::testing::Test {
protected:
    // The order counts: the user levels are written before the collection is built, and uapp has
    // its registry before the collection is handed a pointer to uapp. The high maximum leaves room
    // for a test to raise the level from the easy one.
    void SetUp() override {
        vkt::TestHome();
        TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
        TqlWinRegistry().SetUserLevel("ProgLevel", USER_LEVEL_EASY);
        reg = MakeRegistry(REG_KOR3, 28);
        uapp.Initialize(reg->GetRegistryInterface(), nullptr, nullptr, nullptr);
        programs = std::make_unique<UApp3Programs>(&uapp, nullptr, nullptr);
    }
    // The collection was built on a pointer to uapp, so it goes before uapp is shut down. The
    // registry is a member declared ahead of uapp and is therefore destroyed after it.
    void TearDown() override {
        programs.reset();
        uapp.ShutDown();
    }
    IRegistry* Reg() { return reg->GetRegistryInterface(); }
    // Returns the program just added, taken from the end of the collection. The result is null if
    // AddProgram refuses, if the collection did not grow by exactly one, or if the last node is of
    // another type, so callers assert on it first.
    UApp3Program* Add() {
        const size_t before = programs->Instances().size();
        if (!programs->AddProgram() || programs->Instances().size() != before + 1) return nullptr;
        return dynamic_cast<UApp3Program*>(programs->Instances().back());
    }
    // The template names object, parameter and item. ConvertInstance turns it into the address of
    // this node's own instance, which is then read. A failed call or a value of another type gives
    // an empty array, the same as a stored empty value.
    CByteArray Value(UApp3ProgramBase& node, RegistryIdType item) {
        RegistryIdType templ[5] = {node.GetRegistryObjectId(), node.GetInstanceParameterId(), item, 0, 0}, at[5] = {};
        TqlVariant v;
        if (Reg()->ConvertInstance(templ, at, static_cast<unsigned short>(node.GetInstance())) != S_OK ||
            FAILED(Reg()->GetAttribute(at, ATTR_cvxValue, v)) || v.vt != VT_TQLBYTEARRAY)
            return {};
        return *v.pTqlBytes;
    }
    // Writes the name straight into the registry item of this instance. A failing ASSERT here
    // leaves only this helper; the calling test records the failure but runs on.
    void Name(UApp3ProgramBase& node, const std::string& name) {
        RegistryIdType templ[5] = {node.GetRegistryObjectId(), node.GetInstanceParameterId(),
                                   UApp3ProgramBase::kItemName, 0, 0},
                       at[5] = {};
        ASSERT_EQ(Reg()->ConvertInstance(templ, at, static_cast<unsigned short>(node.GetInstance())), S_OK);
        TqlVariant v(name.c_str());
        ASSERT_EQ(Reg()->SetAttribute(at, ATTR_cvxValue, v), S_OK);
    }
    // Copies byte for byte, so carriage returns and line feeds count when a stored text is
    // compared.
    static std::string Text(const CByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }

    vkt::AppInit init;
    // Message boxes are answered with IDYES without a user, and Shown() keeps them so that tests
    // can count them and read their texts.
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    std::unique_ptr<CoRegistry> reg;
    CUApp uapp;
    std::unique_ptr<UApp3Programs> programs;
};

TEST_F(ProgramNodes, CompileStoresTheTextAndWritesTheCodeIntoTheRegistry) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    p->SetText("Wait For Time 5\r\nEnd");
    ASSERT_EQ(p->Compile(), 1);
    // A text that does not end its last line gets CR LF in the registry,
    // and the node reads back what the registry holds.
    EXPECT_EQ(Text(Value(*p, kCabinet)), "Wait For Time 5\r\nEnd\r\n");
    EXPECT_EQ(p->GetText(), "Wait For Time 5\r\nEnd\r\n");
    EXPECT_EQ(p->GetKeyDataText(), "Wait For Time 5");
    const CByteArray code = Value(*p, kCode);
    // The size is asserted first because size() - 2 is unsigned and would wrap round to a huge
    // index on a shorter array.
    ASSERT_GE(code.size(), 2u);
    EXPECT_EQ(code[code.size() - 2], 0x00);
    EXPECT_EQ(code.back(), 0x38);  // the end word
    EXPECT_EQ(p->GetCodeChecksum(), ProgramCodeChecksum(code));
    EXPECT_EQ(p->Lines().Records().front().line, 1);
    EXPECT_FALSE(p->Lines().Records().front().redDot);
}

TEST_F(ProgramNodes, OnlyChangedCodeAfterTheFirstCompileMarksTheDeviceCopyOld) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    // Adding the program may itself have touched the flag. It is cleared here so that the answers
    // below come from the compiles alone.
    Reg()->SetTargetModified(0);
    p->SetText("Wait For Time 5\n");
    ASSERT_EQ(p->Compile(), 1);
    EXPECT_EQ(Reg()->IsTargetModified(), S_FALSE) << "the first compile only learns the checksum";
    ASSERT_EQ(p->Compile(), 1);
    EXPECT_EQ(Reg()->IsTargetModified(), S_FALSE) << "the same code again";
    // Another time value gives other code and so another checksum than the one remembered from the
    // compiles before. Only this step may set the flag.
    p->SetText("Wait For Time 6\n");
    ASSERT_EQ(p->Compile(), 1);
    EXPECT_EQ(Reg()->IsTargetModified(), S_OK);
}

TEST_F(ProgramNodes, EmptyingAProgramLeavesOnlyTheEndWordAsItsCode) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    p->SetText("Wait For Time 5\n");
    ASSERT_EQ(p->Compile(), 1);
    // Makes sure there was more than the end word to lose; otherwise the check after emptying
    // would prove nothing.
    ASSERT_GT(Value(*p, kCode).size(), 2u);
    p->SetText("");
    EXPECT_EQ(p->Compile(), 1);
    EXPECT_EQ(Value(*p, kCode), (CByteArray{0x00, 0x38}));
    EXPECT_TRUE(Value(*p, kCabinet).empty());
    EXPECT_TRUE(p->Lines().Empty());
}

TEST_F(ProgramNodes, ATooLongTextIsRefusedAndTheStoredProgramStays) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    p->SetText("Wait For Time 5\n");
    ASSERT_EQ(p->Compile(), 1);
    const CByteArray code = Value(*p, kCode);
    // While the refusal is shown, a compile asked for from the message box
    // must not pass for a good one.
    int nested = -1;
    // The answerer runs inside the outer Compile() while its box is up, so this call enters
    // Compile() a second time. nested starts at -1, so the 0 expected below also shows that the
    // box really appeared.
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest&) {
        nested = p->Compile();
        return IDOK;
    });
    // One good statement padded with blanks to 65536 characters, one more than the store takes.
    // The statement itself compiles, as the shorter text below shows, so its length is what gets
    // it refused.
    std::string big(65536, ' ');
    big.replace(0, 15, "Wait For Time 7");
    p->SetText(big);
    EXPECT_EQ(p->Compile(), 0);
    plat::SetMessageBoxAnswerer(nullptr);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(Text(Value(*p, kCabinet)), "Wait For Time 5\n");
    EXPECT_EQ(Value(*p, kCode), code);
    BOOL error = 0;
    EXPECT_EQ(p->GetProgPublisher()->GetLineError(1, &error), S_OK);
    EXPECT_EQ(error, 1);
    // Exactly the limit is taken, with the line end the store adds.
    big.resize(65533);
    p->SetText(big);
    EXPECT_EQ(p->Compile(), 1);
    // The text has 65533 characters and no line end, so the store adds CR LF: 65533 + 2 = 65535.
    EXPECT_EQ(Value(*p, kCabinet).size(), 65535u);
}

TEST_F(ProgramNodes, ErrorsMarkTheirLineForTheEditor) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    p->SetText("Wait For Time 5\nBogus Bogus\n");
    EXPECT_EQ(p->Compile(), 0);
    EXPECT_EQ(p->IsValid(), 0);
    IProgPublisher* pub = p->GetProgPublisher();
    // Starting from 9, a value the call would not give, proves that the 0 for the good line was
    // really written.
    BOOL error = 9;
    EXPECT_EQ(pub->GetLineError(1, &error), S_OK);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(pub->GetLineError(2, &error), S_OK);
    EXPECT_EQ(error, 1);
    std::string message;
    EXPECT_EQ(pub->GetLineErrorText(2, message), S_OK);
    EXPECT_FALSE(message.empty());
    // A line without a record is an error of its own and is not reported as a line free of errors.
    EXPECT_EQ(pub->GetLineError(40, &error), E_PROG_NO_LINE);
    int number = -1;
    EXPECT_EQ(pub->GetParseState(&number), S_OK);
    EXPECT_EQ(number, p->GetInstance());
}

TEST_F(ProgramNodes, TheParserSwitchOnlyClearsTheMarksUntilTheNextValidityCheck) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    Editor editor;
    editor.text = "Bogus\n";
    p->SetEditor(&editor);
    IProgPublisher* pub = p->GetProgPublisher();
    // The text was given only to the editor, so records after this call show that ParseProgram
    // fetched it from there. It answers S_OK even though the text has errors; those are kept in
    // the line records.
    EXPECT_EQ(pub->ParseProgram(0, 0), S_OK);
    EXPECT_FALSE(p->Lines().Empty());
    EXPECT_EQ(pub->Notify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdParserSwitch), S_OK);
    BOOL off = 0;
    pub->IsParserDisabled(&off);
    EXPECT_EQ(off, 1);
    // With the parser off the call still succeeds, but it drops the records, and the error marks
    // with them.
    EXPECT_EQ(pub->ParseProgram(0, 0), S_OK);
    EXPECT_TRUE(p->Lines().Empty());
    int ok = 1;
    std::string messages;
    // Even with flags 0 the validity check switches the parser on again, so a program cannot stay
    // unchecked because the switch was left off.
    p->AmIValid(ok, 0, messages, 0);
    pub->IsParserDisabled(&off);
    EXPECT_EQ(off, 0);
    p->SetEditor(nullptr);
}

TEST_F(ProgramNodes, TheValidityWalkCompilesAndNamesTheFailingProgram) {
    UApp3Program* good = Add();
    UApp3Program* bad = Add();
    ASSERT_TRUE(good && bad);
    good->SetText("Wait For Time 5\n");
    bad->SetText("Bogus\n");
    Name(*good, "Homing");
    Name(*bad, "Cutting");
    // The test itself never calls Compile(): the texts are only stored, and the error has to come
    // to light through the walk below.
    good->_StoreProgramToRegistry();
    bad->_StoreProgramToRegistry();
    struct Case {
        int flags;
        int ok;
    };
    // With flags 1 or 2 the faulty program turns ok to 0 and adds its message, while the good one
    // adds nothing. With flags 0 the same faulty program leaves ok at 1 and the messages empty.
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{0, 1}}) {
        int ok = 1;
        std::string messages;
        programs->AmIValid(ok, c.flags, messages, 1);
        EXPECT_EQ(ok, c.ok) << c.flags;
        EXPECT_EQ(messages, c.ok ? "" : "Cutting has marked Errors.\n") << c.flags;
    }
    // A program with errors does not stop another from being added: it is
    // kept as typed to be mended, and the download check still refuses it.
    const size_t shown = boxes.Shown().size();
    EXPECT_TRUE(programs->AddProgram());
    EXPECT_EQ(boxes.Shown().size(), shown);
    EXPECT_EQ(programs->Instances().size(), 3u);
    int ok = 1;
    std::string messages;
    programs->AmIValid(ok, UAppNodeBase::kValidDownload, messages, 1);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(messages, "Cutting has marked Errors.\n");
}

TEST_F(ProgramNodes, AnUnreadableEditorTextMakesTheDownloadCheckFail) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    // The node holds a good, compiled program, so the failure below can only come from the
    // editor's text that cannot be read.
    p->SetText("Wait For Time 5\n");
    ASSERT_EQ(p->Compile(), 1);
    Editor editor;
    editor.unreadable = true;
    p->SetEditor(&editor);
    // The page must be the one shown for the editor's text to count.
    ASSERT_NE(p->GetViewManager(), nullptr);
    uapp._ChangeView(p);
    ASSERT_EQ(uapp.GetBvmCurrent(), p->GetViewManager());
    int ok = 1;
    std::string messages;
    p->AmIValid(ok, 2, messages, 0);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(messages.find("could not be read"), std::string::npos) << messages;
    p->SetEditor(nullptr);
}

TEST_F(ProgramNodes, DeviceCommandsOfflineFailAndSaySo) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    // Stop cannot reach a device that is not connected: the user hears of it.
    EXPECT_EQ(p->StopProgram(), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("Stop failed"), std::string::npos);
    // A where-am-I asked for while a run reads from the device reports
    // failure and leaves the caller's address alone.
    int address = 1234;
    // Starts as TRUE so that FALSE afterwards shows both that RunProgram put up a box and that the
    // nested read was turned down.
    BOOL nested = TRUE;
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest&) {
        nested = p->ReadWhereAmI(&address);
        return IDOK;
    });
    EXPECT_EQ(p->RunProgram(), 0);
    plat::SetMessageBoxAnswerer(nullptr);
    EXPECT_EQ(nested, FALSE);
    EXPECT_EQ(address, 1234);
    EXPECT_EQ(p->ShowWhereAmI(), 0);
    // No address was read, so no line is marked; -1 stands for none.
    EXPECT_EQ(p->GetWhereAmILine(), -1);
}

TEST_F(ProgramNodes, WhereAmIFindsTheStatementOfAnAddress) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    p->SetText("Wait For Time 5\nWait For Time 6\nWait For Time 7\n");
    ASSERT_EQ(p->Compile(), 1);
    const std::vector<PrgInstrMsg> records = p->Lines().Records();
    ASSERT_GE(records.size(), 3u);
    Editor editor;
    p->SetEditor(&editor);
    struct Case {
        int address;
        int line;
    };
    const int last = records.back().position;
    for (const Case& c : {Case{0, 1}, Case{records[1].position, 2}, Case{last + 50, records.back().line}}) {
        p->ExecuteWhereAmI(c.address);
        EXPECT_EQ(p->GetWhereAmILine(), c.line) << c.address;
        EXPECT_EQ(editor.caret, std::make_pair(c.line, 0)) << c.address;
        int marks = 0;
        EXPECT_EQ(p->GetProgPublisher()->GetWhereAmILine(c.line, &marks), S_OK);
        EXPECT_EQ(marks, 1);
    }
    p->SetEditor(nullptr);
}

TEST_F(ProgramNodes, GoingOnlineLocksAndGoingOfflineRestoresTheLock) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    IProgPublisher* pub = p->GetProgPublisher();
    BOOL locked = 9;
    // Asks the node anew on each call, so every check below sees the state after the step just
    // before it.
    auto isLocked = [&] {
        pub->IsPrgLocked(&locked);
        return locked;
    };
    p->ChangeOnlineStatus(1);
    EXPECT_EQ(isLocked(), 1);
    p->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdLock);
    EXPECT_EQ(isLocked(), 0);
    p->ChangeOnlineStatus(1);  // the same status again changes nothing
    EXPECT_EQ(isLocked(), 0);
    p->ChangeOnlineStatus(0);
    EXPECT_EQ(isLocked(), 0) << "a toggle by hand outlives going offline";
    // This second toggle locks the program by hand while offline, 0 to 1. Going online and offline
    // again must then bring back that 1, where the first round ended at 0.
    p->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdLock);
    p->ChangeOnlineStatus(1);
    p->ChangeOnlineStatus(0);
    EXPECT_EQ(isLocked(), 1);
    int mask = 0;
    EXPECT_EQ(pub->GetToolBarEnableMask(&mask), S_OK);
    EXPECT_EQ(mask & UApp3ProgramBase::kMaskWhereAmI, UApp3ProgramBase::kMaskWhereAmI);
}

TEST_F(ProgramNodes, AutoFormatIndentsBlocksAndKeepsComments) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    Editor editor;
    editor.text = "Do While 1 > 2 ' wait\n  Wait For Time 5\nLoop\n" + std::string(600, 'x') + "\n";
    p->SetEditor(&editor);
    // The first argument asks for indenting. The body of the loop moves from two blanks to four,
    // the comment behind the condition stays, and the line of 600 characters comes through
    // unchanged.
    EXPECT_EQ(p->ParseProgram(1, 0, 1), 1);
    // No x occurs before the long line, so the first one found splits the text exactly where that
    // line begins.
    EXPECT_EQ(editor.text.substr(0, editor.text.find('x')), "Do While 1 > 2 ' wait\n    Wait For Time 5\nLoop\n");
    EXPECT_EQ(editor.text.substr(editor.text.find('x')), std::string(600, 'x') + "\n");

    // Comments: a statement the formatter knows gets its explanation in
    // place of the comment the line had; a line that would grow past 500
    // characters stays as it is.
    const std::string longLine = std::string(450, ' ') + "ReadBit(1, 2, 3, 4)\n";
    // The long line has 450 blanks and a statement of 19 characters, 469 in all. The explanation
    // with its tab and quote would add 68 and make 537, past the limit of 500, so that line must
    // come back untouched.
    editor.text = "ReadBit(1, 2, 3, 4) ' old\n" + longLine;
    EXPECT_EQ(p->ParseProgram(0, 1, 1), 1);
    // The rewritten line ends in CR LF although it was typed with a line feed alone; the line left
    // alone keeps its own ending.
    EXPECT_EQ(editor.text, "ReadBit(1, 2, 3, 4)\t'Read from slave to Bit (SlaveInstance#,ModbusAddr,Qty,BitInstance)\r\n" +
                               longLine);
    p->SetEditor(nullptr);
}

TEST_F(ProgramNodes, EditCommandsGoToTheEditorAndLevelCommandsToTheCollection) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    Editor editor;
    p->SetEditor(&editor);
    EXPECT_EQ(p->OnCommand(57634, 0), 1);  // copy: the editor takes it
    // The editor answers E_FAIL and the node passes that on as 0. The command still has to reach
    // the editor, as the recorded list shows.
    EXPECT_EQ(p->OnCommand(57637, 0), 0);  // paste refused by the editor
    EXPECT_EQ(editor.commands, (std::vector<UINT>{57634, 57637}));
    // The level command is sent to the program but handled by its collection. It raises the level
    // from the easy one to 12 and stores the new level under ProgLevel.
    EXPECT_EQ(p->OnCommand(19292, 0), 1);
    EXPECT_EQ(p->GetProgLevel(), 12);
    EXPECT_EQ(TqlWinRegistry().GetUserLevel("ProgLevel"), USER_LEVEL_DETAILED);
    CCmdUI ui(19292);
    EXPECT_EQ(p->OnUpdateCommand(&ui, 0), 1);
    EXPECT_TRUE(ui.m_bEnabled);
    p->SetEditor(nullptr);
}

TEST(ProgramLevel, TheLevelNeverPassesTheMaximumAndTheMenuFollowsIt) {
    vkt::TestHome();
    struct Case {
        EnumUserLevel max, stored;
        int items, level;
    };
    // A stored level above the maximum is lowered to it: with the detailed maximum the level
    // becomes 12 and the menu has two items, with the easy one it becomes 8 with a single item.
    for (const Case& c : {Case{USER_LEVEL_DETAILED, USER_LEVEL_TOO_MUCH, 2, 12},
                          Case{USER_LEVEL_SYSTEM, USER_LEVEL_TOO_MUCH, 4, 14},
                          Case{USER_LEVEL_EASY, USER_LEVEL_SYSTEM, 1, 8}}) {
        TqlWinRegistry().SetUserLevel("MaxLevel", c.max);
        TqlWinRegistry().SetUserLevel("ProgLevel", c.stored);
        UApp3Programs programs(nullptr, nullptr, nullptr);
        int items = 0;
        programs.GetLevelMenu().GetNumberOfItems(items);
        EXPECT_EQ(items, c.items) << c.max;
        EXPECT_EQ(programs.GetLevel(), c.level) << c.max;
        for (int i = 0; i < items; ++i) {
            DWORD style = 0;
            programs.GetLevelMenu().GetStyle(i, style);
            // Exactly the item of the current level carries style 8, so the menu's mark must
            // follow the lowered level and not the stored one.
            EXPECT_EQ(style, UApp3ProgramBaseCollection::kLevelItems[i].level == c.level ? 8u : 0u) << i;
        }
        // 15 is above every level in the table, so each round tries to pass its maximum through
        // the setter as well.
        programs.SetLevel(15);
        EXPECT_LE(programs.GetLevel(), static_cast<int>(c.max));
    }
}

TEST_F(ProgramNodes, TheProgramBranchHoldsTheCollectionsTheRegistryHas) {
    UApp3AllPrograms branch(&uapp, nullptr, nullptr);
    std::vector<int> types;
    // Walks the children from the head of their sibling list. A branch without children gives an
    // empty list and not a crash.
    for (TqlNode<>* n = branch.GetChild() ? branch.GetChild()->FindHead() : nullptr; n; n = n->GetNext())
        types.push_back(static_cast<UAppNodeBase*>(n)->GetNodeID());
    std::vector<int> expected;
    const RegistryIdType cyclic[5] = {20666, 0, 0, 0, 0}, realTime[5] = {20664, 0, 0, 0, 0};
    // The expected order is cyclic, motion, real-time. The motion collection is there in any case;
    // the other two depend on whether the registry has their object.
    if (branch.DoesAddressExist(cyclic) == 1) expected.push_back(UAppNodeBase::idProgramCyclicCollection);
    expected.push_back(UAppNodeBase::idPrograms);
    if (branch.DoesAddressExist(realTime) == 1) expected.push_back(UAppNodeBase::idProgramServoCollection);
    EXPECT_EQ(types, expected);
    // The new and delete commands of the motion programs wait for offline.
    uapp.ChangeOnlineStatus(1);
    auto* motion = dynamic_cast<UApp3Programs*>(branch.FindNode(UAppNodeBase::idPrograms));
    ASSERT_NE(motion, nullptr);
    CCmdUI add(UApp3Programs::kCmdNewProgram);
    EXPECT_EQ(motion->OnUpdateCommand(&add, 0), 1);
    EXPECT_FALSE(add.m_bEnabled);
    // The command counts as handled, hence the 1, although it only shows the message and adds no
    // program.
    EXPECT_EQ(motion->OnCommand(UApp3Programs::kCmdNewProgram, 0), 1);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().text, "Add New Program is only available when you are offline.");
    EXPECT_TRUE(motion->Instances().empty());
    uapp.ChangeOnlineStatus(0);
}

}  // namespace

namespace {

// The cyclic and real-time programs: built from the registry's instances,
// compiled with their own kind and limited in what the tool bar does.
TEST_F(ProgramNodes, CyclicAndRealTimeProgramsCompileWithTheirKindAndCannotRun) {
    struct Case {
        RegistryIdType object, placeholder;
        UAppNodeBase::enumTypeID type;
        bool cyclic;
        const char* message;
    };
    const Case cases[] = {{20666, 42751, UAppNodeBase::idProgramCyclic, true, "Cyclic Program has marked Errors.\n"},
                          {20664, 42495, UAppNodeBase::idProgramServo, false,
                           "Real time Program has marked Errors.\n"}};
    for (const Case& c : cases) {
        RegistryIdType collection[5] = {c.object, 0, 0, 0, 0};
        // These programs are not added through the collection. The instance is created in the
        // registry first, and CreateUappFromRegistry then builds the one node for it.
        ASSERT_EQ(Reg()->CreateSpecificInstance(collection, c.placeholder, 0), S_OK);
        std::unique_ptr<UApp3ProgramBaseCollection> programs;
        if (c.cyclic) programs = std::make_unique<UApp3ProgramCyclicCollection>(&uapp, nullptr, nullptr);
        else programs = std::make_unique<UApp3ProgramServoCollection>(&uapp, nullptr, nullptr);
        int ok = 1;
        std::string messages;
        programs->CreateUappFromRegistry(ok, messages, 0);
        ASSERT_EQ(programs->Instances().size(), 1u) << c.object;
        auto* p = dynamic_cast<UApp3ProgramBase*>(programs->Instances()[0]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetNodeID(), c.type);
        EXPECT_EQ(p->IsCyclicProgram(), c.cyclic);
        int toolbar = 0;
        p->GetToolBarId(&toolbar);
        EXPECT_EQ(toolbar, 4260);

        p->SetText("Wait For Time 5\n");
        const int compiled = p->Compile();
        EXPECT_EQ(Text(Value(*p, kCabinet)), "Wait For Time 5\n");
        const CByteArray code = Value(*p, kCode);
        // The text must be stored whether or not the compile succeeds; the code is looked at only
        // when it did.
        if (compiled) {
            ASSERT_GE(code.size(), 2u);
            EXPECT_EQ(code.back(), 0x38);
        }
        p->SetText("Bogus\n");
        messages.clear();
        ok = 1;
        // Compile() is not called for the faulty text, so the check has to find the error. These
        // programs were given no name, and the message names their kind instead.
        programs->AmIValid(ok, 2, messages, 0);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(messages, c.message);

        // Run, stop and the pickers do nothing and say they are done; the
        // tree's new and delete are greyed.
        const size_t shown = boxes.Shown().size();
        for (UINT command : {UApp3ProgramBase::kCmdRun, UApp3ProgramBase::kCmdStop, UApp3ProgramBase::kCmdIoPicker,
                             UApp3ProgramBase::kCmdOperatorPicker})
            EXPECT_EQ(p->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, command), 1) << command;
        EXPECT_EQ(boxes.Shown().size(), shown);
        for (UINT command : {19250u, 19251u, 19283u}) {
            CCmdUI ui(command);
            // Enabled beforehand, so that FALSE afterwards shows that the node itself greyed the
            // entry.
            ui.m_bEnabled = TRUE;
            EXPECT_EQ(p->OnUpdateCommand(&ui, 0), 1);
            EXPECT_FALSE(ui.m_bEnabled) << command;
        }
    }
}

TEST_F(ProgramNodes, DeleteIsOfferedOnlyOfflineAndForAMotionProgram) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    struct Case {
        UINT online;
        bool selected;
        bool enabled;
    };
    // The program's own menu entry depends on the online status alone. The collection also needs a
    // selected program: offline with one selected is enabled, while online, or offline without a
    // selection, is not.
    for (const Case& c : {Case{0, true, true}, Case{1, true, false}, Case{0, false, false}}) {
        uapp.ChangeOnlineStatus(c.online);
        programs->SetCurrentInstance(c.selected ? p : nullptr);
        CCmdUI onProgram(UApp3Programs::kCmdDeleteProgram);
        p->OnUpdateCommand(&onProgram, 0);
        EXPECT_EQ(onProgram.m_bEnabled, c.online == 0) << c.online;
        uapp._ChangeView(programs.get());
        CCmdUI onCollection(UApp3Programs::kCmdDeleteProgram);
        EXPECT_EQ(programs->OnUpdateCommand(&onCollection, 0), 1);
        EXPECT_EQ(onCollection.m_bEnabled, c.enabled) << c.online << c.selected;
    }
    uapp.ChangeOnlineStatus(0);
}

TEST_F(ProgramNodes, TheStoreWalkNamesAProgramWithErrorsAndTheLineMapListsItsLines) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    Name(*p, "Cutting");
    p->SetText("Wait For Time 5\nBogus\n");
    int ok = 1;
    std::string messages;
    // Storing does not wait for a good program: the faulty text reaches the registry as typed,
    // while ok and the message report the errors.
    p->SendToRegistry(ok, messages, 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(messages, "Cutting has marked Errors.\n");
    EXPECT_EQ(Text(Value(*p, kCabinet)), "Wait For Time 5\nBogus\n");

    char* text = nullptr;
    size_t size = 0;
    // The stream writes into memory it allocates itself. text and size can be relied on only after
    // fclose, so the copy is made after it, and the buffer is then released with free.
    FILE* file = open_memstream(&text, &size);
    ASSERT_NE(file, nullptr);
    int written = 1;
    EXPECT_EQ(p->WriteLineMap(file, &written), 1);
    std::fclose(file);
    const std::string map(text, size);
    std::free(text);
    EXPECT_EQ(map.rfind("   1(   0) Wait For Time 5\n", 0), 0u) << map;
    EXPECT_NE(map.find("   2("), std::string::npos) << map;
    EXPECT_NE(map.find("[,RedDot ,"), std::string::npos) << map;
}

}  // namespace

namespace {

TEST_F(ProgramNodes, PrintingAProgramGivesItsSettingsAndItsTextWhenProgramsAreChosen) {
    UApp3Program* p = Add();
    ASSERT_NE(p, nullptr);
    Name(*p, "Cutting");
    p->SetText("Wait For Time 5\r\n\tEnd\r\n");
    ASSERT_EQ(p->Compile(), 1);
    // With 0x10 the program's text is printed along with its settings; with 0x08 further down the
    // text must be left out.
    uapp.SetPrintOptions(0x10);
    const std::string text = PrintedText([&](PrintJob& job) { p->Print(&job); });
    for (const char* expected : {"Cutting", "Program Settings:", "Wait For Time 5", "End"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The program's own lines come after its settings.
    EXPECT_LT(text.find("Program Settings:"), text.find("Wait For Time 5")) << text;
    uapp.SetPrintOptions(0x08);
    const std::string without = PrintedText([&](PrintJob& job) { p->Print(&job); });
    EXPECT_EQ(without.find("Wait For Time 5"), std::string::npos) << without;
}

}  // namespace
