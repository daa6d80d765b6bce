/*
 * Loads finished image files of formats 2, 4 and 5 and checks what the loader makes of them, how
 * it refuses damaged ones, and that an untouched image is written back unchanged. Several tests
 * alter a copy of a fixture: they patch or cut its bytes, call Reseal so that the integrity word
 * fits again, and load the result from the temporary folder, which leaves the content checks to
 * decide. The integrity word sits at byte 2 in format 5 and at byte 8 in formats 2 and 4. The last
 * part checks the built-in pages and pictures.
 */
#include "TestHelpers.h"

#include "fwimage/Fwimage.h"
#include "fwimage/FwimageFmt2.h"
#include "fwimage/FwimageFmt4.h"
#include "fwimage/FwimageFmt5.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

using fwtest::Fixture;
using fwtest::TempDirTest;

namespace {

// Adds modulo 2^32 and leaves out an incomplete word at the end, which a padded image does not
// have.
DWORD SumLittleEndianWords(const std::vector<BYTE>& b) {
    DWORD sum = 0;
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
        sum += DWORD(b[i]) | DWORD(b[i + 1]) << 8 | DWORD(b[i + 2]) << 16 | DWORD(b[i + 3]) << 24;
    return sum;
}

// Builds the value byte by byte, so the position need not be aligned, as with offset 2 in format
// 5. The caller must make sure that four bytes are there.
DWORD StoredWord(const std::vector<BYTE>& b, size_t at) {
    return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

class FwimageTest : public TempDirTest {};

TEST_F(FwimageTest, Format5FixtureLoadsEveryObject) {
    // Starting from a value other than -1 shows that loading replaces the static do-not-care value
    // with the one in the file.
    CSignature::SetDoNotCare(7);
    CFwimage img;
    img.LoadFshFile(Fixture("fmt5_two_apps.fsh"));
    ASSERT_TRUE(img.IsLoaded()) << img.GetLoadError();
    EXPECT_EQ(img.GetFlashName(), "fmt5_two_apps.fsh");
    EXPECT_EQ(CSignature::GetDoNotCare(), -1);
    EXPECT_EQ(img.GetConfig()->GetRevisionName(), "B2");
    ASSERT_EQ(img.GetChapterCount(), 2u);
    EXPECT_EQ(img.GetChapter(0), "<H2>Main</H2>");
    // An index past the last chapter gives an empty string and not an exception, unlike
    // GetApplication and GetScript.
    EXPECT_EQ(img.GetChapter(2), "");

    ASSERT_EQ(img.GetApplicationCount(), 2u);
    auto& app0 = dynamic_cast<CApplicationFmt5&>(img.GetApplication(0));
    EXPECT_EQ(app0.GetFileId(), 3);
    EXPECT_EQ(app0.GetAppType(), 1);
    EXPECT_EQ(app0.GetFormat(), 7);
    EXPECT_EQ(app0.GetAppId(), 0);
    // The file holds each word with its bytes exchanged; the model holds the device's order.
    EXPECT_EQ(app0.GetBlob(), (CBlob{0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x88, 0x77}));
    ASSERT_EQ(app0.GetSignaturesArray().size(), 1u);
    CSignature& sig = app0.GetSignaturesArray()[0];
    // Results hold the action in the high byte and the chapter in the low byte: 0x0301 is INFO (3)
    // with chapter 1, and 0x0201 is action 2 with the same chapter.
    EXPECT_EQ(sig.GetSerialArray()[0].TestSerial("0512"), 0x0301);
    EXPECT_EQ(sig.GetRevisionArray()[0].TestRevision("A5"), 0x0201);
    EXPECT_EQ(sig.GetModbusArray()[0].TestValue(0x0019), 0x0100);
    EXPECT_EQ(app0.TestSignature(1, 3, 5, 0, 0), 0x0100);
    EXPECT_EQ(img.GetApplication(1).GetAppId(), 1);

    ASSERT_TRUE(img.HasScripts());
    ASSERT_EQ(img.GetScriptCount(), 1u);
    CScript& script = img.GetScript(0);
    EXPECT_EQ(script.GetLineCount(), 4u);
    EXPECT_EQ(script.GetLoadCount(), 2u);
    // The script is walked like an iterator: GetFirstAction sets the start, GetNextAction moves
    // on, and GetActionProtocol and GetActionMessage describe the action just returned, so they
    // must be called before the next step.
    script.GetFirstAction();
    EXPECT_EQ(script.GetNextAction(), CScript::LOAD_BINARY_PROTOCOL);
    EXPECT_EQ(script.GetActionProtocol(), 3u);
    EXPECT_EQ(script.GetNextAction(), CScript::MESSAGE);
    EXPECT_EQ(script.GetActionMessage(), "Hello");

    std::vector<std::string> dump;
    img.DumpFile(dump);
    ASSERT_GE(dump.size(), 4u);
    EXPECT_EQ(dump[0], "[Flash File Format - 5]");
    EXPECT_EQ(dump[2], "  Application count = 2");
    const auto& report = img.GetReport();
    EXPECT_EQ(report.front(), "---");
    EXPECT_NE(std::find(report.begin(), report.end(), "*** Application 2 ***"), report.end());
}

TEST_F(FwimageTest, LoadedImagesAreWrittenBackByteForByte) {
    for (const char* name : {"fmt5_two_apps.fsh", "fmt4_kor3_A4.fsh", "fmt4_kor3_B1.fsh", "fmt2_one_app.fsh"}) {
        CFwimage img;
        img.LoadFshFile(Fixture(name));
        ASSERT_TRUE(img.IsLoaded()) << name << ": " << img.GetLoadError();
        img.SetFshFilename(Path(name));
        EXPECT_TRUE(img.CreateFwimage(0));
        // The match includes the integrity word and the padding, so writing must reproduce both
        // from the loaded image.
        EXPECT_EQ(fwtest::ReadFile(Path(name)), fwtest::ReadFile(Fixture(name))) << name;
    }
}

TEST_F(FwimageTest, Format4KorImageGetsTheBuiltInGuidance) {
    CFwimage img;
    img.LoadFshFile(Fixture("fmt4_kor3_A4.fsh"));
    ASSERT_TRUE(img.IsLoaded()) << img.GetLoadError();
    EXPECT_EQ(img.GetChapterCount(), 0u);  // only format 5 counts its chapters
    // Chapters 0 to 3 can be read although the count is 0, so the count is no limit for them. The
    // end shows as an empty string, here at index 4.
    EXPECT_NE(img.GetChapter(0).find("Firmware upgrade"), std::string::npos);
    EXPECT_NE(img.GetChapter(1).find("19200"), std::string::npos);
    EXPECT_NE(img.GetChapter(2).find("A6"), std::string::npos);
    EXPECT_NE(img.GetChapter(3).find("B1"), std::string::npos);
    EXPECT_EQ(img.GetChapter(4), "");

    CApplicationBase& app = img.GetApplication(0);
    EXPECT_EQ(app.GetAppShortSignature(), 0x0105);
    EXPECT_EQ(app.GetInterfaceRevBase(), 11);
    EXPECT_EQ(app.GetInterfaceRevOption(), 2);
    ASSERT_EQ(app.GetSignaturesArray().size(), 1u);
    const CSignature& sig = app.GetSignaturesArray()[0];
    ASSERT_EQ(sig.GetRevisionArray().size(), 3u);
    // The low byte leads to the guidance above: A3 gets chapter 1, the text with 19200, and A6
    // gets chapter 2, the text with A6. 0xFFFF for A5 means that the rule does not apply, so the
    // guard begins after A5.
    EXPECT_EQ(sig.GetRevisionArray()[0].TestRevision("A3"), 0x0301);
    EXPECT_EQ(sig.GetRevisionArray()[1].TestRevision("A6"), 0x0202);
    EXPECT_EQ(sig.GetRevisionArray()[1].TestRevision("B1"), 0x0202) << "the downgrade guard covers later letters";
    EXPECT_EQ(sig.GetRevisionArray()[1].TestRevision("A5"), 0xFFFF);
    EXPECT_EQ(sig.GetRevisionArray()[2].TestRevision("A0"), 0x0303);

    // The module application names its own device and revision.
    CApplicationBase& module = img.GetApplication(1);
    EXPECT_TRUE(module.IsModuleApp());
    EXPECT_EQ(module.GetRevision(), "B3  ");
    const CSignature& ms = module.GetSignaturesArray()[0];
    EXPECT_EQ(ms.GetProductSubGroup(), 3);
    EXPECT_EQ(ms.GetOption1ID(), 6);
    EXPECT_EQ(ms.GetOption3ID(), 1);
    EXPECT_TRUE(ms.GetRevisionArray().empty());
}

TEST_F(FwimageTest, Format4FirmwareFromBHasNoDowngradeGuard) {
    CFwimage img;
    img.LoadFshFile(Fixture("fmt4_kor3_B1.fsh"));
    ASSERT_TRUE(img.IsLoaded());
    const CSignature& sig = img.GetApplication(0).GetSignaturesArray()[0];
    // The A4 image has three rules with the guard in the middle. Here the guard is missing, an
    // INFO rule stands at index 1, and the page for chapter 3 is gone as well.
    ASSERT_EQ(sig.GetRevisionArray().size(), 2u);
    EXPECT_EQ(sig.GetRevisionArray()[1].GetAction(), CAction::INFO);
    EXPECT_EQ(img.GetChapter(3), "");
}

TEST_F(FwimageTest, Format2FixtureLoads) {
    CFwimage img;
    img.LoadFshFile(Fixture("fmt2_one_app.fsh"));
    ASSERT_TRUE(img.IsLoaded());
    auto* f2 = dynamic_cast<CFwimageFmt2*>(img.GetConfig());
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->GetDeviceSubgroup(), 3);
    EXPECT_EQ(f2->GetDeviceOption1(), 9);
    CApplicationBase& app = img.GetApplication(0);
    EXPECT_EQ(app.GetRevision(), "A7  ");
    EXPECT_EQ(app.GetAppShortSignature(), 0x0309);
    EXPECT_EQ(app.GetBlob(), (CBlob{0x20, 0x10, 0x40, 0x30, 0x60, 0x50, 0x80, 0x70}));
    EXPECT_EQ(app.TestSignature(1, 3, 9, 0, 0), 0x0100);
    EXPECT_NE(img.GetChapter(0).find("Firmware upgrade"), std::string::npos);
    EXPECT_THROW(img.GetApplication(1), std::out_of_range);
    // A loaded image without scripts answers false here, whereas the same call throws logic_error
    // when no image is loaded.
    EXPECT_FALSE(img.HasScripts());
    EXPECT_EQ(img.GetScriptCount(), 0u);
    EXPECT_THROW(img.GetScript(0), std::out_of_range);
}

TEST_F(FwimageTest, Format2ExtractsItsApplicationAndNeedsOne) {
    CFwimage img;
    img.LoadFshFile(Fixture("fmt2_one_app.fsh"));
    ASSERT_TRUE(img.IsLoaded());
    img.Extract(Path("f2.ini"));
    EXPECT_EQ(fwtest::ReadFile(Path("f2.ini-0.bin")),
              (std::vector<BYTE>{0x20, 0x10, 0x40, 0x30, 0x60, 0x50, 0x80, 0x70}));
    EXPECT_EQ(plat::ProfileString("Output", "DeviceSubgroup", "", Path("f2.ini")), "3");
    EXPECT_EQ(plat::ProfileString("Output", "Revision", "", Path("f2.ini")), "A7  ");

    auto* f2 = dynamic_cast<CFwimageFmt2*>(img.GetConfig());
    // This format needs an application. With the list emptied, CreateFwimage throws instead of
    // returning false, and no output file is left behind.
    f2->GetApplications().clear();
    img.SetFshFilename(Path("empty.fsh"));
    EXPECT_THROW(img.CreateFwimage(0), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(Path("empty.fsh")));
}

TEST_F(FwimageTest, IntegrityWordAndPadding) {
    // Chapters sized so that the archive is 1000 and 1001 bytes long.
    for (size_t archive : {size_t(1000), size_t(1001), size_t(1002), size_t(1003)}) {
        CFwimageFmt5* f5 = nullptr;
        CFwimage img;
        std::string cfg = Path("c.ini");
        fwtest::WriteText(cfg, "[Output]\nFilename=" + Path("p.fsh") + "\nRevision=A1\n");
        img.LoadConfigurationFile(cfg);
        f5 = dynamic_cast<CFwimageFmt5*>(img.GetConfig());
        ASSERT_NE(f5, nullptr);
        // 2 + 4 + 5 ("A1  ") + 2 (chapters) + 3 (length prefix) + text + 2 + 2 + 2
        size_t fixed = 2 + 4 + 5 + 2 + 3 + 2 + 2 + 2;
        // The text fills up what the fixed parts leave: for 1000 bytes that is 1000 - 22 = 978
        // characters. The three-byte length prefix counted above belongs to strings of 255
        // characters or more, so a much shorter archive would not fit this sum.
        f5->GetChapters() = {std::string(archive - fixed, 'x')};
        img.CreateFwimage(0);
        std::vector<BYTE> file = fwtest::ReadFile(Path("p.fsh"));
        ASSERT_EQ(file.size() % 4, 0u);
        size_t padding = file.size() - archive;
        // Padding is never zero: an archive of 1000 bytes gets 4 bytes and one of 1003 gets 1.
        EXPECT_EQ(padding, 4 - archive % 4) << archive;
        for (size_t i = archive; i < file.size(); ++i) EXPECT_EQ(file[i], 0);
        std::vector<BYTE> zeroed = file;
        // The word is computed as if its own four bytes were zero. At byte 2 it lies across two of
        // the summed words, so the finished file does not simply add up to the constant as in
        // format 4.
        std::fill(zeroed.begin() + 2, zeroed.begin() + 6, 0);
        EXPECT_EQ(StoredWord(file, 2), kFwimageIntegrityConstant - SumLittleEndianWords(zeroed));
    }
    // For format 4 the words of the whole file sum to the constant.
    std::vector<BYTE> f4 = fwtest::ReadFile(Fixture("fmt4_kor3_A4.fsh"));
    EXPECT_EQ(SumLittleEndianWords(f4), kFwimageIntegrityConstant);
}

TEST_F(FwimageTest, UnknownFormatAndMissingFileAreNotLoaded) {
    std::vector<BYTE> f = fwtest::ReadFile(Fixture("fmt2_one_app.fsh"));
    // The first byte holds the format. The integrity word is not renewed, yet the error names the
    // format, so the format is looked at first.
    f[0] = 3;
    fwtest::WriteFile(Path("three.fsh"), f);
    CFwimage img;
    img.LoadFshFile(Path("three.fsh"));
    EXPECT_FALSE(img.IsLoaded());
    EXPECT_EQ(img.GetApplicationCount(), 0u);
    EXPECT_NE(img.GetLoadError().find("format type 3 is not supported"), std::string::npos);
    EXPECT_THROW(img.HasScripts(), std::logic_error);
    EXPECT_THROW(img.GetApplication(0), std::out_of_range);

    img.LoadFshFile(Path("nothing.fsh"));
    EXPECT_FALSE(img.IsLoaded());
    img.LoadFshFile(dir);  // a folder is not a file
    EXPECT_FALSE(img.IsLoaded());
    EXPECT_NE(img.GetLoadError().find("Cannot open"), std::string::npos);
}

TEST_F(FwimageTest, DamagedImagesAreRefusedWithAClearError) {
    std::vector<BYTE> good = fwtest::ReadFile(Fixture("fmt5_two_apps.fsh"));
    // A flipped byte anywhere breaks the integrity word.
    for (size_t at : {size_t(0) + 7, good.size() / 2, good.size() - 6}) {
        std::vector<BYTE> bad = good;
        bad[at] ^= 0x40;
        fwtest::WriteFile(Path("bad.fsh"), bad);
        CFwimage img;
        try {
            img.LoadFshFile(Path("bad.fsh"));
            ADD_FAILURE() << "byte " << at << " accepted";
        } catch (const CFshFileException& e) {
            EXPECT_NE(e.GetText().find("integrity"), std::string::npos);
        }
        EXPECT_FALSE(img.IsLoaded());
        EXPECT_EQ(img.GetConfig(), nullptr);
        EXPECT_NE(img.GetLoadError().find("integrity"), std::string::npos);
    }
}

// Length of a fixture's archive, without its padding.
size_t ArchiveLength(const std::string& fixture) {
    CFwimage img;
    img.LoadFshFile(fixture);
    CArchive ar;
    img.GetConfig()->Serialize(ar);
    return ar.Buffer().size();
}

// Rewrites the integrity word so that only the content decides.
void Reseal(std::vector<BYTE>& f, size_t offset) {
    // Files too short to hold the word are left alone, which happens with the shortest cuts of the
    // truncation test.
    if (f.size() < offset + 4) return;
    DWORD w = CFwimage::ComputeIntegrityWord(f, offset);
    for (int b = 0; b < 4; ++b) f[offset + b] = static_cast<BYTE>(w >> (8 * b));
}

TEST_F(FwimageTest, TruncatedImagesNeverReadPastTheirEnd) {
    for (const auto& [name, offset] : {std::pair<const char*, size_t>{"fmt5_two_apps.fsh", 2},
                                       {"fmt4_kor3_A4.fsh", 8},
                                       {"fmt2_one_app.fsh", 8}}) {
        std::vector<BYTE> good = fwtest::ReadFile(Fixture(name));
        size_t withoutDoNotCare = ArchiveLength(Fixture(name)) - 2;
        // With at most four bytes of padding, stopping at size - 5 means that each cut loses at
        // least one byte of the archive. Cuts within the padding alone are not tried.
        for (size_t len = 0; len + 4 < good.size(); ++len) {
            std::vector<BYTE> cut(good.begin(), good.begin() + len);
            Reseal(cut, offset);
            fwtest::WriteFile(Path("cut.fsh"), cut);
            CFwimage img;
            bool refused = false;
            try {
                // Another exception type would escape the catch and fail the test, so
                // CArchiveException is the one accepted form of refusal, even for an empty file.
                img.LoadFshFile(Path("cut.fsh"));
            } catch (const CArchiveException&) {
                refused = true;
            }
            // Only a format-5 file cut right after its scripts (no do-not-care word) may load.
            EXPECT_TRUE(refused || (img.IsLoaded() && std::string(name) == "fmt5_two_apps.fsh" &&
                                    len >= withoutDoNotCare))
                << name << " cut to " << len;
        }
    }
}

TEST_F(FwimageTest, Format5WithoutDoNotCareKeepsTheValue) {
    std::vector<BYTE> good = fwtest::ReadFile(Fixture("fmt5_two_apps.fsh"));
    // The archive ends with the do-not-care word; cut the file right before it.
    std::vector<BYTE> old(good.begin(), good.begin() + ArchiveLength(Fixture("fmt5_two_apps.fsh")) - 2);
    Reseal(old, 2);
    fwtest::WriteFile(Path("old.fsh"), old);
    // 0x55 plays the part of a value set earlier. The cut file has no word to replace it with, so
    // it must survive the load.
    CSignature::SetDoNotCare(0x55);
    CFwimage img;
    try {
        img.LoadFshFile(Path("old.fsh"));
    } catch (const CFshFileException& e) {
        ADD_FAILURE() << e.GetText();
    } catch (const CArchiveException& e) {
        ADD_FAILURE() << e.What();
    }
    EXPECT_TRUE(img.IsLoaded());
    EXPECT_EQ(CSignature::GetDoNotCare(), 0x55);
}

TEST_F(FwimageTest, HostileCountsAreRefused) {
    struct Case {
        const char* name;
        const char* fixture;
        size_t at;
        // The chapter count uses the long form of CArchive counts, a WORD of 0xFFFF followed by a
        // DWORD, here 0x7FFFFFFF. 0xFFFE is the largest count the short form can hold.
        std::vector<BYTE> bytes;
        size_t offset;
    };
    // Offsets in the format-5 fixture: chapters count at 9, application count at 30.
    const Case cases[] = {
        {"chapter count", "fmt5_two_apps.fsh", 9, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 2},
        {"application count", "fmt5_two_apps.fsh", 30, {0xFE, 0xFF}, 2},
        {"format-4 application count", "fmt4_kor3_A4.fsh", 20, {0xFF, 0xFF}, 8},
        {"format-4 byte count", "fmt4_kor3_A4.fsh", 24, {0xFF, 0xFF, 0xFF, 0xFF}, 8},
        {"format-2 word count", "fmt2_one_app.fsh", 16, {0xFF, 0xFF, 0xFF, 0xFF}, 8},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> f = fwtest::ReadFile(Fixture(c.fixture));
        ASSERT_LE(c.at + c.bytes.size(), f.size()) << c.name;
        std::copy(c.bytes.begin(), c.bytes.end(), f.begin() + c.at);
        // Without this the load would stop at the integrity word and never reach the count under
        // test.
        Reseal(f, c.offset);
        fwtest::WriteFile(Path("hostile.fsh"), f);
        CFwimage img;
        EXPECT_THROW(img.LoadFshFile(Path("hostile.fsh")), CArchiveException) << c.name;
        EXPECT_FALSE(img.IsLoaded()) << c.name;
    }
}

TEST_F(FwimageTest, ScriptAndChapterAccessorsAtTheirLimits) {
    CFwimage empty;
    EXPECT_EQ(empty.GetChapter(0), "");
    EXPECT_EQ(empty.GetApplicationCount(), 0u);
    EXPECT_THROW(empty.HasScripts(), std::logic_error);

    CFwimage img;
    img.LoadFshFile(Fixture("fmt5_two_apps.fsh"));
    ASSERT_TRUE(img.IsLoaded());
    // With one script, index 1 equals the count and throws invalid_argument, while index 2 throws
    // out_of_range. Both derive from logic_error, so a caller can catch them together.
    EXPECT_THROW(img.GetScript(1), std::invalid_argument);
    EXPECT_THROW(img.GetScript(2), std::out_of_range);
    EXPECT_THROW(img.GetApplication(2), std::out_of_range);
}

TEST_F(FwimageTest, LoadWithoutArgumentReadsFlashIni) {
    std::string ini = CFwimage::GetFlashIniFileName();
    // WritePrivateProfileString creates the file but not its folder.
    std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
    std::string folder = Fixture("");
    WritePrivateProfileString("FLASH", "path", folder.c_str(), ini.c_str());
    WritePrivateProfileString("FLASH", "file", "fmt2_one_app.fsh", ini.c_str());
    CFwimage img;
    // Without a name the loader takes the folder and the file name from the FLASH section written
    // above.
    img.LoadFshFile();
    EXPECT_TRUE(img.IsLoaded()) << img.GetLoadError();
    EXPECT_EQ(img.GetFlashName(), "fmt2_one_app.fsh");
}

}  // namespace

#include "fwimage/BuiltinPages.h"

namespace {

TEST(BuiltinPagesTest, PagesAndPicturesByIdAndName) {
    EXPECT_EQ(FwimageGetHtmlPage(IDR_HTML_MAIN_FMT2), FwimageGetHtmlPage(IDR_HTML_MAIN_FMT4));
    EXPECT_NE(FwimageGetHtmlPage(IDR_HTML_BAUDRATE).find("9600"), std::string::npos);
    EXPECT_EQ(FwimageGetHtmlPage(136), "");
    for (const char* name : {"Kw.GIF", "go.gif", "INFO.GIF", "STOP.GIF"}) {
        const std::vector<BYTE>* gif = FwimageGetPicture(name);
        ASSERT_NE(gif, nullptr) << name;
        // A GIF starts with this signature and ends with a semicolon as its trailer, so both ends
        // of the picture are covered.
        EXPECT_EQ(std::string(gif->begin(), gif->begin() + 6), "GIF89a") << name;
        EXPECT_EQ(gif->back(), ';') << name;
    }
    EXPECT_EQ(FwimageGetPicture("LOGO.GIF"), nullptr);
}

}  // namespace
