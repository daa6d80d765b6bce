/*
 * Takes configurations through the whole build: LoadConfigurationFile reads the ini file and its
 * inputs into an image in memory, CreateFwimage writes that image, LoadFshFile reads it back, and
 * Extract turns it into a configuration and binaries again. The central check is that building
 * from the extracted configuration gives the same bytes as the first build. The fixture writes the
 * shared inputs, while tests for defaults, failures and format 4 write small configurations of
 * their own. The do-not-care value is static in CSignature, so it carries over from one image to
 * the next.
 */
#include "TestHelpers.h"

#include "drivelink/ZLibUtility.h"
#include "fwimage/Fwimage.h"
#include "fwimage/FwimageFmt4.h"
#include "fwimage/FwimageFmt5.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using fwtest::TempDirTest;

namespace {

// Fills a buffer with a repeatable pattern, so that a failure can be reproduced: with seed 3, byte
// 7 is 7 × 3 + 7 / 7 = 22.
std::vector<BYTE> Bytes(size_t n, int seed) {
    std::vector<BYTE> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>((i * seed + i / 7) & 0xFF);
    return b;
}

// Mirrors the padding done on input files: 10 bytes grow to 12, and a length already divisible by
// 4 stays as it is.
std::vector<BYTE> Padded(std::vector<BYTE> b) {
    while (b.size() % 4) b.push_back(0);
    return b;
}

// Lets tests compare objects through their serialized record, which takes in the fields as well as
// the data and needs no equality operator.
std::vector<BYTE> Archive(CBaseObject& o) {
    CArchive ar;
    o.Serialize(ar);
    return ar.Buffer();
}

// Gives the tests a temporary folder with three inputs, two chapter files and a configuration that
// uses them all.
class BuilderTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        app0 = Bytes(10, 3);
        // A long run of one value with a few changed bytes shrinks well, which suits the
        // application that has Compress=1.
        app1 = std::vector<BYTE>(600, 0x5A);
        for (size_t i = 0; i < app1.size(); i += 50) app1[i] = static_cast<BYTE>(i);
        app2 = Bytes(64, 11);
        fwtest::WriteFile(Path("app0.bin"), app0);
        fwtest::WriteFile(Path("app1.bin"), app1);
        fwtest::WriteFile(Path("app2.bin"), app2);
        fwtest::WriteText(Path("main.html"), "<H2>Upgrade</H2>\r\n<P>Line</P>\n");
        fwtest::WriteText(Path("note.txt"), "first\nsecond\n");
        cfg = Path("build.ini");
        // Several edge cases are packed in here: Revision has six characters where four are kept,
        // FileID=300 does not fit the one byte stored, ChapterCount is 3 but Chapter_2 has no key,
        // and the script's signature names no ProductSubgroup. Changing a value here means
        // changing the checks in the tests that load cfg.
        fwtest::WriteText(cfg, "[Output]\nFilename=" + Path("out.fsh") +
                                   "\nRevision=A12345\nFormat=5\nSIG_DoNotCare_Value=-1\n"
                                   "[Applications]\nAppCount=3\n"
                                   "[APPLICATION_0]\nInput=" + Path("app0.bin") +
                                   "\nFormat=2\nType=1\nFileID=300\nSignatureCount=1\n"
                                   "[APPLICATION_0_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=1\nOption1ID=7\n"
                                   "Action=YES\nRevisionCount=1\nModbusCount=1\nSerialCount=1\n"
                                   "[APPLICATION_0_SIGNATURE_0_SERIAL_0]\nLower=1281\nUpper=1332\nAction=INFO\n"
                                   "[APPLICATION_0_SIGNATURE_0_REVISION_0]\nLower=A6\nUpper=ZZZZ\nAction=NO\nChapter=1\n"
                                   "[APPLICATION_0_SIGNATURE_0_MODBUS_0]\nAddress=40010\nExpression=GE\nValue=3\n"
                                   "Action=INFO\nChapter=1\n"
                                   "[APPLICATION_1]\nInput=" + Path("app1.bin") +
                                   "\nCompress=1\nType=3\nFileID=2\n"
                                   "[APPLICATION_2]\nInput=" + Path("app2.bin") +
                                   "\nType=5\nSignatureCount=1\n"
                                   "[APPLICATION_2_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=1\nOption1ID=5\nAction=YES\n"
                                   "[CHAPTERS]\nChapterCount=3\nChapter_0=" + Path("main.html") +
                                   "\nChapter_1=" + Path("note.txt") +
                                   "\n"
                                   "[SCRIPTS]\nScriptCount=2\n"
                                   "[Script_0]\nL0=M Upgrading the drive\nL1=DPF\nL2=LB 0\nL3=LM 2\nL4=CCF\nL5=R\n"
                                   "SignatureCount=1\n"
                                   "[Script_0_SIGNATURE_0]\nProductGroup=1\nOption1ID=7\nAction=INFO\nChapter=0\n"
                                   "[Script_1]\nL0=Q Ready?\nL1=G 0\n");
    }

    std::vector<BYTE> app0, app1, app2;
    std::string cfg;
};

TEST_F(BuilderTest, ConfigurationBuildsTheImage) {
    CFwimage img;
    img.LoadConfigurationFile(cfg);
    auto* f5 = dynamic_cast<CFwimageFmt5*>(img.GetConfig());
    ASSERT_NE(f5, nullptr);
    EXPECT_EQ(f5->GetRevisionName(), "A123");
    EXPECT_EQ(f5->GetOutputFile(), Path("out.fsh"));
    ASSERT_EQ(img.GetApplicationCount(), 3u);

    // Application 0: the input padded to 4 bytes, as the device receives it.
    EXPECT_EQ(std::vector<BYTE>(img.GetApplication(0).GetBlob().begin(), img.GetApplication(0).GetBlob().end()),
              Padded(app0));
    // Application 1 is compressed: the zlib stream of the input.
    const CBlob& z = img.GetApplication(1).GetBlob();
    EXPECT_TRUE(z.IsCompressed());
    // The blob is inflated straight from memory order, so it holds the plain zlib stream here; the
    // exchange of word bytes belongs to the file.
    std::vector<BYTE> inflated;
    ASSERT_EQ(ZLibUtility::DecompressBuffer(std::vector<BYTE>(z.begin(), z.end()), inflated), 0);
    EXPECT_EQ(inflated, app1);
    // Application 2 is a module application: its integrity word is set when
    // the configuration is read (big-endian words in the file's order).
    CBlob fileOrder = img.GetApplication(2).GetBlob();
    // Working on a copy keeps the image itself in memory order. The swap brings back the order
    // over which the integrity word was computed.
    fileOrder.SwapWords16();
    DWORD sum = 0;
    for (size_t i = 0; i + 4 <= fileOrder.size(); i += 4)
        sum += DWORD(fileOrder[i]) << 24 | DWORD(fileOrder[i + 1]) << 16 | DWORD(fileOrder[i + 2]) << 8 | fileOrder[i + 3];
    EXPECT_TRUE(img.GetApplication(2).IsModuleApp());
    EXPECT_EQ(sum, kFwimageIntegrityConstant);

    ASSERT_EQ(f5->GetChapters().size(), 3u);
    // An HTML file keeps its text with CR LF reduced to LF, a text file gets a break tag for each
    // line end, and a chapter without a key stays as an empty entry, so the count remains 3.
    EXPECT_EQ(f5->GetChapters()[0], "<H2>Upgrade</H2>\n<P>Line</P>\n");
    EXPECT_EQ(f5->GetChapters()[1], "first<BR>second<BR>");
    EXPECT_EQ(f5->GetChapters()[2], "");
    ASSERT_EQ(f5->GetScripts().size(), 2u);
    EXPECT_EQ(f5->GetScripts()[0].GetLineCount(), 7u);
    EXPECT_EQ(f5->GetScripts()[0].GetLoadCount(), 2u);
    // Subgroup 4 matches because the script's signature names none, which leaves that field at the
    // do-not-care value. 0x0300 is INFO (3) with chapter 0.
    EXPECT_EQ(f5->GetScripts()[0].TestSignature(1, 4, 7, 0, 0), 0x0300);

    const auto& report = img.GetReport();
    EXPECT_NE(std::find(report.begin(), report.end(), "  Revision = A123"), report.end());
    EXPECT_NE(std::find(report.begin(), report.end(), "  Indicated number of applications = 3"), report.end());
}

TEST_F(BuilderTest, BuildLoadExtractRebuildGivesTheSameImage) {
    CFwimage built;
    built.LoadConfigurationFile(cfg);
    built.CreateFwimage(0);
    std::vector<BYTE> first = fwtest::ReadFile(Path("out.fsh"));
    ASSERT_FALSE(first.empty());

    // Changing the static value first proves that the -1 found after loading came from the file
    // and not from the build above.
    CSignature::SetDoNotCare(0);
    CFwimage loaded;
    loaded.LoadFshFile(Path("out.fsh"));
    ASSERT_TRUE(loaded.IsLoaded()) << loaded.GetLoadError();
    EXPECT_EQ(CSignature::GetDoNotCare(), -1);
    ASSERT_EQ(loaded.GetApplicationCount(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        // The record and the blob are compared separately, as the record holds the data in file
        // order and the blob in memory order.
        EXPECT_EQ(Archive(loaded.GetApplication(i)), Archive(built.GetApplication(i))) << "application " << i;
        EXPECT_EQ(loaded.GetApplication(i).GetBlob(), built.GetApplication(i).GetBlob()) << "application " << i;
    }
    EXPECT_EQ(dynamic_cast<CApplicationFmt5&>(loaded.GetApplication(0)).GetFileId(), 44);
    ASSERT_EQ(loaded.GetScriptCount(), 2u);
    for (UINT i = 0; i < 2; ++i) EXPECT_EQ(Archive(loaded.GetScript(i)), Archive(built.GetScript(i)));

    // The extracted configuration takes over this name as its output, so the rebuild goes to
    // again.fsh and not over out.fsh.
    loaded.SetFshFilename(Path("again.fsh"));
    std::string extracted = Path("extract/cfg.ini");
    // Extract does not create folders, so the target must exist first.
    std::filesystem::create_directories(Path("extract"));
    loaded.Extract(extracted);
    // The binaries are the inputs again (padded to 4 bytes), the compressed one inflated.
    EXPECT_EQ(fwtest::ReadFile(extracted + "-0.bin"), Padded(app0));
    EXPECT_EQ(fwtest::ReadFile(extracted + "-1.bin"), app1);
    // Extract writes the data inflated, so the flag has to be kept in the configuration; otherwise
    // the rebuild would store application 1 uncompressed and the files would differ.
    EXPECT_EQ(plat::ProfileString("APPLICATION_1", "Compress", "", extracted), "1");
    EXPECT_EQ(plat::ProfileString("APPLICATION_0", "Compress", "", extracted), "0");

    CFwimage rebuilt;
    rebuilt.LoadConfigurationFile(extracted);
    rebuilt.CreateFwimage(0);
    EXPECT_EQ(fwtest::ReadFile(Path("again.fsh")), first);
    ASSERT_EQ(rebuilt.GetScriptCount(), 2u);
    for (UINT i = 0; i < 2; ++i) EXPECT_EQ(Archive(rebuilt.GetScript(i)), Archive(built.GetScript(i)));
}

TEST_F(BuilderTest, OutputKeysAndDefaults) {
    struct Case {
        const char* output;
        const char* revision;
        WORD format;
    } cases[] = {
        {"Revision=B1\n", "B1  ", 5},
        {"Revision=A12345\nFormat=2\n", "A123", 5},
        {"Format=3\n", "x???", 5},
        {"Format=4\n", "x???", 4},
    };
    for (const Case& c : cases) {
        std::string ini = Path("o.ini");
        fwtest::WriteText(ini, std::string("[Output]\n") + c.output);
        CFwimage img;
        img.LoadConfigurationFile(ini);
        ASSERT_NE(img.GetConfig(), nullptr);
        EXPECT_EQ(img.GetConfig()->GetRevisionName(), c.revision) << c.output;
        EXPECT_EQ(img.GetConfig()->GetFormatNumber(), c.format) << c.output;
        EXPECT_EQ(img.GetConfig()->GetOutputFile(), "mkflash.fsh");
        EXPECT_EQ(img.GetApplicationCount(), 0u);
    }
}

// Every failure of building, writing or extracting is reported, and a
// failed write leaves the previous file as it was.
TEST_F(BuilderTest, FailuresAreReportedAndLoseNothing) {
    CFwimage none;
    EXPECT_FALSE(none.LoadConfigurationFile(Path("none.ini")));  // no default image
    EXPECT_NE(none.GetError(), "");
    EXPECT_FALSE(none.CreateFwimage(0));
    EXPECT_FALSE(none.Extract(Path("x.ini")));

    // An application whose input cannot be read fails the build, with a line.
    std::string ini = Path("gap.ini");
    fwtest::WriteText(ini, "[Output]\nFilename=" + Path("gap.fsh") + "\n[Applications]\nAppCount=1\n"
                           "[APPLICATION_0]\nInput=" + Path("absent.bin") + "\nType=3\n");
    CFwimage gap;
    EXPECT_FALSE(gap.LoadConfigurationFile(ini));
    const auto& report = gap.GetReport();
    EXPECT_TRUE(std::any_of(report.begin(), report.end(), [](const std::string& l) {
        return l.find("ERROR: cannot read the input file") != std::string::npos;
    }));

    CFwimage img;
    ASSERT_TRUE(img.LoadConfigurationFile(cfg)) << img.GetError();
    ASSERT_TRUE(img.CreateFwimage(0));
    const std::vector<BYTE> good = fwtest::ReadFile(Path("out.fsh"));
    // Where the new file cannot be made, the old one stays whole.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    const bool readOnly = ::access(dir.c_str(), W_OK) != 0;  // not so for root
    if (readOnly) {
        // The extra byte makes the new image differ from the old file, so a write that went
        // through would show up in the comparison.
        img.GetApplication(0).GetBlob().push_back(1);
        EXPECT_FALSE(img.CreateFwimage(0));
        EXPECT_NE(img.GetError(), "");
        EXPECT_EQ(fwtest::ReadFile(Path("out.fsh")), good);
    }
    // Write permission has to come back before the later steps, which create files in the same
    // folder.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    img.SetFshFilename(Path("no/such/folder/out.fsh"));
    EXPECT_FALSE(img.CreateFwimage(0));

    // Extraction needs a name (not the current folder) and a place to write.
    CFwimage loaded;
    loaded.LoadFshFile(Path("out.fsh"));
    ASSERT_TRUE(loaded.IsLoaded());
    EXPECT_FALSE(loaded.Extract(""));
    EXPECT_NE(loaded.GetError(), "");
    EXPECT_FALSE(loaded.Extract(Path("no/such/folder/x.ini")));
    EXPECT_TRUE(loaded.Extract(Path("x.ini"))) << loaded.GetError();
}

TEST_F(BuilderTest, MissingChapterFileIsReported) {
    std::string ini = Path("c.ini");
    fwtest::WriteText(ini, "[CHAPTERS]\nChapterCount=2\nChapter_0=" + Path("nowhere.htm") + "\n");
    CFwimage img;
    img.LoadConfigurationFile(ini);
    auto* f5 = dynamic_cast<CFwimageFmt5*>(img.GetConfig());
    ASSERT_EQ(f5->GetChapters().size(), 2u);
    // The entry stays in place though its file is missing, so the numbers of the chapters after
    // it, which signatures refer to, do not shift.
    EXPECT_EQ(f5->GetChapters()[0], "");
    const auto& report = img.GetReport();
    std::string warning = "*** WARNING *** Cannot find the file (" + Path("nowhere.htm") + ") for chapter 0";
    EXPECT_NE(std::find(report.begin(), report.end(), warning), report.end());
}

TEST_F(BuilderTest, Format4BuildAndExtract) {
    std::string ini = Path("f4.ini");
    fwtest::WriteText(ini, "[Output]\nFilename=" + Path("f4.fsh") +
                               "\nRevision=A5\nFormat=4\nDeviceSubgroup=1\ndeviceOptionID=10\n"
                               "InterfaceRevBase=12\nInterfaceRevOption=3\n"
                               "[Applications]\nAppCount=1\n[APPLICATION_0]\nInput=" + Path("app0.bin") +
                               "\nType=2\nFormat=4\n");
    CFwimage img;
    img.LoadConfigurationFile(ini);
    img.CreateFwimage(0);
    std::vector<BYTE> file = fwtest::ReadFile(Path("f4.fsh"));
    DWORD sum = 0;
    // The integrity word of format 4 lies on a 4-byte boundary, so the plain sum over the finished
    // file equals the constant.
    for (size_t i = 0; i + 4 <= file.size(); i += 4)
        sum += DWORD(file[i]) | DWORD(file[i + 1]) << 8 | DWORD(file[i + 2]) << 16 | DWORD(file[i + 3]) << 24;
    EXPECT_EQ(sum, kFwimageIntegrityConstant);

    CFwimage loaded;
    loaded.LoadFshFile(Path("f4.fsh"));
    ASSERT_TRUE(loaded.IsLoaded()) << loaded.GetLoadError();
    auto* f4 = dynamic_cast<CFwimageFmt4*>(loaded.GetConfig());
    ASSERT_NE(f4, nullptr);
    EXPECT_EQ(f4->GetDeviceOption1(), 10);
    EXPECT_EQ(loaded.GetApplication(0).GetInterfaceRevBase(), 12);
    // A5 firmware for a Kor module: the downgrade guard is there.
    const CSignature& sig = loaded.GetApplication(0).GetSignaturesArray()[0];
    ASSERT_EQ(sig.GetRevisionArray().size(), 3u);
    // The rule at index 1 answers with action 2 and chapter 2 for B7, so the guard reaches beyond
    // the letter of the A5 firmware.
    EXPECT_EQ(sig.GetRevisionArray()[1].TestRevision("B7"), 0x0202);

    // Extracting writes the input's bytes unchanged (rounded up to 4 bytes).
    loaded.Extract(Path("x4.ini"));
    EXPECT_EQ(fwtest::ReadFile(Path("x4.ini-0.bin")), Padded(app0));
    EXPECT_EQ(plat::ProfileString("Output", "deviceOptionID", "", Path("x4.ini")), "10");
}

// A module application carries its own identity at the front of its image:
// the builder refuses one too short for it instead of writing an image the
// loader refuses.
TEST_F(BuilderTest, Format4ModuleApplicationTooShortForItsIdentityIsRefused) {
    const struct {
        size_t bytes;  // the input file (read padded to 4 bytes)
        bool builds;
    } cases[] = {
        {13, false},
        {CApplicationFmt4::kModuleIdentitySize - 4, false},
        {CApplicationFmt4::kModuleIdentitySize - 3, true},  // padded to the full identity
        {CApplicationFmt4::kModuleIdentitySize, true},
        {64, true},
    };
    // The sizes probe both sides of the limit: kModuleIdentitySize - 3 is padded up to the full
    // size and passes, while kModuleIdentitySize - 4 is already a multiple of 4, gets no padding
    // and stays four bytes short.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        fwtest::WriteFile(Path("mod.bin"), Bytes(c.bytes, 5));
        // Removing the file of the previous pass makes sure that the image loaded below was
        // written in this one.
        std::remove(Path("m4.fsh").c_str());
        std::string ini = Path("m4.ini");
        fwtest::WriteText(ini, "[Output]\nFilename=" + Path("m4.fsh") +
                                   "\nRevision=B1\nFormat=4\n[Applications]\nAppCount=1\n[APPLICATION_0]\nInput=" +
                                   Path("mod.bin") + "\nType=5\nFormat=4\n");
        CFwimage img;
        // The refusal comes while the configuration is read, before CreateFwimage is called. BOOL
        // is turned into bool so that it can be compared with the table.
        EXPECT_EQ(img.LoadConfigurationFile(ini) != FALSE, c.builds);
        const auto& report = img.GetReport();
        const bool reported = std::any_of(report.begin(), report.end(), [](const std::string& l) {
            return l.find("ERROR: the module application") != std::string::npos &&
                   l.find("too short to hold its identity") != std::string::npos;
        });
        EXPECT_EQ(reported, !c.builds);
        if (!c.builds) continue;
        ASSERT_TRUE(img.CreateFwimage(0)) << img.GetError();
        CFwimage loaded;
        loaded.LoadFshFile(Path("m4.fsh"));
        EXPECT_TRUE(loaded.IsLoaded()) << loaded.GetLoadError();
    }
}

}  // namespace
