// The assembly listing, the hex listing and the line map, compared line by
// line with the texts written out from the listing formats.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "PrgFixture.h"
#include "projmodel/prg/PrgOpcodes.h"

namespace {
// Takes a listing through a real file: the constructor reserves a name in /tmp, Listing() has the
// coding object write there and reads the result back, and the destructor removes the file.
struct ListingBench : PrgBench {
    std::string path;
    ListingBench() {
        // mkstemp writes the final name over the X's, so it needs a writable array and not a
        // string literal.
        char name[] = "/tmp/prg_listing_XXXXXX";
        const int fd = mkstemp(name);
        // Only the name is wanted; the coding object opens the path itself.
        if (fd >= 0) close(fd);
        path = name;
        dict.Instance(0x5007, 0x80FF, 2);
    }
    ~ListingBench() { std::remove(path.c_str()); }
    template <class F>
    std::string Listing(F dump) {
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        // The file is read after CloseTextFile(), since the listing takes its place under the path
        // only then.
        EXPECT_TRUE(coding.OpenTextFile(path));
        dump();
        EXPECT_TRUE(coding.CloseTextFile());
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// DumpHex writes this block before the code, the same for each program tested here. The compare is
// exact, so blanks and commas count.
const std::string kHexHeader =
    "0x500A, 0x84FF,                           // Registry Address[RID_Program,RID_ProgramInstance]\n"
    "0x0002,                                   // Command[fixed RID_Create]\n"
    "0x5550,0x726f,0x6732,0x0000,0x0000,0x0000,// UINT8 Name[12][fixed 0x5550,0x726f,0x6732,0x0000,0x0000,0x0000]\n"
    "0x0000,                                  // UINT32 IPStartOffset[Fixed 0]\n"
    "0x0000,                                  // UINT32 CompressionType[ENUM Fixed 0]\n"
    "0x0000,                                  // UINT32 TreadNumber[Fixed 0]\n";
}  // namespace

TEST(PrgListing, StreamOfOnlyTerm) {
    ListingBench b;
    b.coding.EmitOp(prgop::Term);
    EXPECT_EQ(b.Listing([&] { b.coding.DumpAssembly(); }), "0000  TERM\n");
    // The closing TERM has one blank before its word and no line feed after it, unlike the lines
    // of other instructions.
    EXPECT_EQ(b.Listing([&] { b.coding.DumpHex(); }), kHexHeader + "/* Line(0000): */ 0x0038,");
}

TEST(PrgListing, EveryOperandFormInBothListings) {
    ListingBench b;
    const int dist = b.dict.Allow("Index.2.Dist");
    const int name = b.dict.Allow("Index.2.Name");
    b.coding.EmitOpNumber(prgop::PushI, 15, 1);
    b.coding.EmitOpNumber(prgop::PushI, 7, 0);
    b.coding.EmitAddress(prgop::PopR, dist);
    // The jump stands at word 12 and is three words long, so -11 leads to 12 + 3 - 11 = 4, the
    // second PUSHI.
    b.coding.EmitOpLong(prgop::Goto, -11);
    b.coding.EmitLabel(3);
    // EmitOp writes the bare opcode; EmitCountedText must follow at once to supply its operand,
    // the count and the characters.
    b.coding.EmitOp(prgop::Print);
    b.Token("abc");
    b.coding.EmitCountedText(3);
    b.coding.EmitOp(prgop::NoOp);
    // This call puts a NoOp of its own in front of the address, hence the two NoOps at 21 and 22.
    // The six text words must come next: the address starts at 23, the opcode is at 26, the text
    // fills 27 to 32 and TERM lands on 33.
    b.coding.EmitAddressFirst(prgop::RegWrite, name);  // NoOp, address, REGWRITE
    b.Token("Hi");
    b.coding.EmitText12(2);
    b.coding.EmitOp(prgop::Term);

    // Dotted names are the dictionary's.
    EXPECT_EQ(b.Listing([&] { b.coding.DumpAssembly(); }),
              "0000  PUSHI 1.5\n"
              "0004  PUSHI 7\n"
              "0008  POPR Index.IndexInstance[2].Dist\n"
              "0012  GOTO -11\n"
              "0015  Label: 3\n"
              "0017  Print [size=3] \"abc\"\n"
              "0021  NoOp\n"
              "0022  NoOp\n"
              "0023  Index.IndexInstance[2].Name  REGWRITE  \"Hi\"\n"
              "0033  TERM\n");
    // The line numbers are word positions in decimal, the same as in the assembly listing, while
    // the words themselves are in hex.
    EXPECT_EQ(b.Listing([&] { b.coding.DumpHex(); }),
              kHexHeader +
                  "/* Line(0000): */  0x000A, 0x0000, 0x000F, 0x0001, \n"
                  "/* Line(0004): */  0x000A, 0x0000, 0x0007, 0x0000, \n"
                  "/* Line(0008): */  0x000C, 0x5007, 0x8002, 0x2006\n"
                  "/* Line(0012): */  0x0022, 0xFFFF, 0xFFF5,\n"
                  "/* Line(0015): */  0x005D, 0x0003,\n"
                  "/* Line(0017): */  0x0067,0x0003,0x6162,0x6300,\n"
                  "/* Line(0021): */  0x0074,\n"
                  "/* Line(0022): */  0x0074,\n"
                  "/* Line(0023): */  0x5007, 0x8002, 0x2001, 0x0005, 0x4869, 0x0000, 0x0000, 0x0000, 0x0000, "
                  "0x0000,\n"
                  "/* Line(0033): */ 0x0038,");
}

TEST(PrgListing, NoInstructionIsListedAsAnInternalError) {
    ListingBench b;
    // Opcode 0 has a name in the instruction table and 142 has none, so the two texts differ. Both
    // count as one word, and the listing goes on to the TERM.
    b.coding.EmitOp(0);
    b.coding.EmitOp(142);
    b.coding.EmitOp(prgop::Term);
    EXPECT_EQ(b.Listing([&] { b.coding.DumpAssembly(); }),
              "0000  NULL Instr - Internal error.\n0001  Unknown Instr - Internal error.\n0002  TERM\n");
}

TEST(PrgListing, LineMapPairsRecordsWithTheirText) {
    ListingBench b;
    b.node.text = "Label start\nGoTo x\nEnd\n";
    // Records and current index are reset together, so that the map holds only the three lines
    // added below.
    b.node.records.clear();
    b.node.current = -1;
    b.node.Line(1, 0);
    b.node.Line(2, 2);
    // The error flag, the message and the Else flag go to the record that Line() added last, so
    // each must be set before the next Line() call.
    b.node.SetLineError(TRUE);
    b.node.SetLineMessage("Error: Duplicate Label. ");
    b.node.Line(3, 5);
    b.node.SetElseInstr(TRUE);
    EXPECT_EQ(b.Listing([&] { b.coding.DumpInstrList(b.node); }),
              "Dump of m_instrList\n"
              "This is a map of User instruction line numbers to the Puesdo code line number.\n"
              "This map supports the WhereAmI Function.\n"
              "format <Line number>(<Puesdo Line number>) <instruction line> .\n"
              "   [<RedDot>,<-Else instr->, <red dot error message>].\n\n"
              "   1(   0) Label start\n"
              "   2(   2) GoTo x\n"
              "           [,RedDot ,Error: Duplicate Label. ]\n"
              "   3(   5) End\n"
              "           [, -ELSE instr- ]\n");
}

TEST(PrgListing, NumberOperands) {
    struct Case {
        int32_t mantissa;
        int16_t count;
        const char* text;
    };
    // The value is the mantissa divided by ten to the count: 15 with 1 gives 1.5. A negative count
    // multiplies, so 12 with -2 gives 1200, printed with six decimals.
    for (const Case& c : {Case{15, 1, "1.5"}, Case{7, 0, "7"}, Case{-15, 1, "-1.5"}, Case{12, -2, "1200.000000"}}) {
        PrgBench b;
        // The count travels as an unsigned word, -2 as 0xFFFE, and has to be read back as signed.
        b.coding.EmitOpNumber(prgop::PushI, c.mantissa, static_cast<uint16_t>(c.count));
        // The position starts on the first operand word, after the opcode, and is moved past all
        // three, from 1 to 4.
        int at = 1;
        EXPECT_EQ(b.coding.FormatNumberOperand(at), c.text);
        EXPECT_EQ(at, 4);
    }
}

TEST(PrgListing, UnopenableFileIsSkipped) {
    PrgBench b;
    EXPECT_FALSE(b.coding.OpenTextFile("/nonexistent-folder/Kor3Assy.Txt"));
    // With no file open, writing does nothing and closing returns false.
    b.coding.WriteText("nothing happens");
    EXPECT_FALSE(b.coding.CloseTextFile());
}

// A listing replaces its file when it closes: a link planted at its name is
// replaced, never written through, and a private listing stays private.
TEST(PrgListing, ListingFollowsNoPlantedLinkAndKeepsItsMode) {
    ListingBench b;
    const std::string victim = b.path + ".victim";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the listing runs.
    std::ofstream(victim) << "precious";
    // The constructor already created a file under this name, and symlink fails on a name that
    // exists.
    std::remove(b.path.c_str());
    ASSERT_EQ(::symlink(victim.c_str(), b.path.c_str()), 0);
    b.coding.EmitOp(prgop::Term);
    EXPECT_EQ(b.Listing([&] { b.coding.DumpAssembly(); }), "0000  TERM\n");
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    struct stat st {};
    // lstat looks at the name itself. stat would follow a link to the victim, a regular file, and
    // the check would pass even with the link still there.
    ASSERT_EQ(::lstat(b.path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_EQ(::chmod(b.path.c_str(), 0600), 0);
    EXPECT_EQ(b.Listing([&] { b.coding.DumpAssembly(); }), "0000  TERM\n");
    ASSERT_EQ(::lstat(b.path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, which the new file must take
    // over from the one it replaces.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The destructor removes only the listing's path.
    std::remove(victim.c_str());
}
