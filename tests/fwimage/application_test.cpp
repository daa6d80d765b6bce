/*
 * Checks single blobs and single applications at byte level, without building a whole image. Two
 * byte orders run through the checks: a blob in memory holds each 16-bit word with its bytes
 * exchanged against the file, and integrity sums are taken over big-endian 32-bit words. Signature
 * tests answer with the action in the high byte and the chapter in the low byte, or 0xFFFF when no
 * signature matches.
 */
#include "TestHelpers.h"

#include "fwimage/ApplicationFmt4.h"
#include "fwimage/ApplicationFmt5.h"
#include "fwimage/Blob.h"

#include <gtest/gtest.h>

using fwtest::TempDirTest;

namespace {

// The sum wraps modulo 2^32, as the integrity constant expects, and one to three bytes left over
// at the end are not counted.
DWORD SumBigEndianWords(const std::vector<BYTE>& b) {
    DWORD sum = 0;
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
        sum += DWORD(b[i]) << 24 | DWORD(b[i + 1]) << 16 | DWORD(b[i + 2]) << 8 | b[i + 3];
    return sum;
}

class BlobTest : public TempDirTest {};

TEST_F(BlobTest, LoadFromFilePadsToFourAndExchangesWordBytes) {
    std::string path = Path("in.bin");
    fwtest::WriteFile(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    CBlob b;
    b.LoadFromFile(path, TRUE);
    EXPECT_EQ(std::vector<BYTE>(b.begin(), b.end()), (std::vector<BYTE>{2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 0, 0}));
    // The blob still holds twelve bytes here, so this shows that a failed load empties it instead
    // of keeping the old data.
    b.LoadFromFile(Path("missing.bin"), TRUE);
    EXPECT_TRUE(b.empty());
}

TEST(BlobIntegrityTest, ModuleImageWordsSumToTheConstant) {
    CBlob b;
    for (int i = 0; i < 64; ++i) b.push_back(static_cast<BYTE>(i * 7 + 3));
    b.SetIntegrityWord();
    EXPECT_EQ(SumBigEndianWords(b), kFwimageIntegrityConstant);
    std::vector<BYTE> before(b.begin(), b.end());
    b.SetIntegrityWord();  // computing it again changes nothing
    EXPECT_EQ(std::vector<BYTE>(b.begin(), b.end()), before);

    CBlob c(before.begin(), before.end());
    c.ToBigEndianWithIntegrityWord();
    // Every word but the integrity word is now little-endian.
    EXPECT_EQ(c[0], before[3]);
    EXPECT_EQ(c[3], before[0]);
    std::vector<BYTE> check(c.begin(), c.end());
    // Turning back each word except the one at byte 16, where the integrity word sits, must give
    // the constant again.
    for (size_t i = 0; i + 4 <= check.size(); i += 4)
        if (i != 16) std::reverse(check.begin() + i, check.begin() + i + 4);
    EXPECT_EQ(SumBigEndianWords(check), kFwimageIntegrityConstant);

    CBlob tiny = {1, 2, 3};
    tiny.SetIntegrityWord();  // too short to hold the word: left alone
    EXPECT_EQ(tiny.size(), 3u);
}

TEST(BlobCompressionTest, DecompressKeepsTheBytesOnFailure) {
    CBlob b;
    for (int i = 0; i < 400; ++i) b.push_back(static_cast<BYTE>(i % 13));
    CBlob original = b;
    b.Compress();
    EXPECT_TRUE(b.IsCompressed());
    EXPECT_LT(b.size(), original.size());
    // Decompress expects the file's word order.
    b.SwapWords16();
    EXPECT_EQ(b.Decompress(), 0);
    EXPECT_FALSE(b.IsCompressed());
    EXPECT_EQ(b, original);

    CBlob plain = {1, 2, 3, 4, 5, 6};
    EXPECT_NE(plain.Decompress(), 0);
    EXPECT_EQ(plain, (CBlob{1, 2, 3, 4, 5, 6}));
}

TEST(ApplicationTest, SectorPaddingAndRefusedSectorSizes) {
    CApplicationFmt5 app;
    app.GetBlob().assign(1000, 0);
    // Padding fills the blob to a multiple of twice the sector size: 1000 bytes grow to 1024,
    // which is 4 × 256, so 24 are missing. With 0x7FFF the target is 65534.
    app.SetSectorSize(128);
    EXPECT_EQ(app.GetSectorSize(), 128);
    EXPECT_EQ(app.GetNumberOfPaddingBytes(), 24);
    app.GetBlob().assign(1024, 0);
    app.SetSectorSize(128);
    EXPECT_EQ(app.GetNumberOfPaddingBytes(), 0);
    app.SetSectorSize(0x7FFF);
    EXPECT_EQ(app.GetNumberOfPaddingBytes(), 0xFFFE - 1024);

    for (WORD bad : {WORD(0), WORD(0x8000), WORD(0xFFFF)}) {
        EXPECT_THROW(app.SetSectorSize(bad), std::invalid_argument) << bad;
        EXPECT_EQ(app.GetSectorSize(), 0x7FFF) << "a refused size changes nothing";
    }
    CApplicationBase base;
    EXPECT_THROW(base.SetSectorSize(0), std::invalid_argument);
}

TEST(ApplicationTest, ModuleApplicationAndShortSignature) {
    struct Case {
        WORD type;
        BYTE subgroup, option1;
        bool module;
    } cases[] = {{5, 1, 5, true}, {5, 2, 5, false}, {5, 1, 4, true}, {5, 1, 7, false}, {1, 1, 5, false}};
    // In this table a module needs type 5, subgroup 1 and option 4 or 5. The short signature puts
    // the subgroup in the high byte, so 2 and 5 give 0x0205.
    for (const Case& c : cases) {
        CApplicationFmt4 app;
        app.SetAppType(c.type);
        CSignature s;
        s.SetSignature(1, c.subgroup, 0, c.option1, 0, 0);
        app.GetSignaturesArray().push_back(s);
        EXPECT_EQ(app.IsModuleApp() != 0, c.module) << c.type << "/" << int(c.subgroup) << "/" << int(c.option1);
        EXPECT_EQ(app.GetAppShortSignature(), WORD(c.subgroup << 8 | c.option1));
    }
    CApplicationFmt4 none;
    none.SetAppType(5);
    EXPECT_FALSE(none.IsModuleApp());
    EXPECT_EQ(none.GetAppShortSignature(), 0);
    // Without a signature the device type supplies the short signature.
    none.SetDeviceType(0x0105);
    EXPECT_EQ(none.GetAppShortSignature(), 0x0105);
}

TEST(ApplicationTest, MatchingSignatureIgnoresTheProductId) {
    CApplicationFmt5 app;
    CSignature a, b;
    a.SetSignature(1, 1, 42, 5, 0xFFFF, 0xFFFF);
    a.SetAction(CAction::NO);
    b.SetSignature(1, 1, 0, 0xFF, 0xFFFF, 0xFFFF);
    b.SetAction(CAction::INFO);
    b.SetChapter(3);
    app.GetSignaturesArray() = {a, b};
    // Option 5 fits both signatures, since 0xFF in b is a wildcard, and the first in the array
    // wins. Option 6 leaves b, whose INFO (3) and chapter 3 give 0x0303.
    EXPECT_EQ(app.GetMatchingSignature(1, 1, 5, 0, 0), &app.GetSignaturesArray()[0]);
    EXPECT_EQ(app.TestSignature(1, 1, 6, 0, 0), 0x0303);
    EXPECT_EQ(app.TestSignature(2, 1, 6, 0, 0), 0xFFFF);
}

TEST(ApplicationTest, Format5RecordKeepsTheLowByteOfTheFileId) {
    CApplicationFmt5 app;
    // 300 is 0x12C, so just 0x2C, or 44, survives the round trip.
    app.SetFileId(300);
    app.SetAppType(5);
    app.SetFormat(9);
    app.GetBlob() = {0x11, 0x22, 0x33};
    CArchive ar;
    app.Serialize(ar);
    // 44 × 256 + 5, format 9, no signature, three bytes with each word's bytes exchanged.
    const std::vector<BYTE> expected = {5, 44, 9, 0, 0, 0, 3, 0, 0x22, 0x11, 0x33};
    EXPECT_EQ(ar.Buffer(), expected);
    CArchive in(expected);
    CApplicationFmt5 back;
    back.Serialize(in);
    EXPECT_EQ(back.GetFileId(), 44);
    EXPECT_EQ(back.GetAppType(), 5);
    EXPECT_EQ(back.GetBlob(), (CBlob{0x11, 0x22, 0x33}));
}

}  // namespace
