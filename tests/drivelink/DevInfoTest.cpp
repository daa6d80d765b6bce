/*
 * Checks the identity record of a scanned drive, then the free functions that read the same kind
 * of identity from a packed DWORD. The record tests cover unset values, equality against sameness
 * of kind, the module predicates, the interface revision shared by base and option, and the texts.
 * The record's text getters append to the caller's string, whereas the packed-code functions
 * replace what it held. Much of the coverage is in tables, where a row gives the identity and the
 * results expected for it.
 */
#include "drivelink/DevInfo.h"

#include <gtest/gtest.h>

namespace {

// The constructor arguments start with group, subgroup, product ID and option 1 ID. The firmware
// revisions are four ASCII characters with the first in the high byte, so 0x41312020 reads "A1  ".
DevInfo Scanned() {
    DevInfo d(1, 1, 2, 5, 0, 0x02);
    d.m_nAddress = 3;
    d.SetFirmwareRevBase(0x41312020);
    d.SetFirmwareRevOption(0x42322020);
    d.SetInterfaceRevBase(7);
    d.SetInterfaceRevOption(6);
    d.SetBrissenUniqueID(DevInfo::kBrissenVendorId);
    return d;
}

// Unset fields hold all ones in their own width. Two unset records still count as the same kind,
// so IsSameKind cannot tell that a device was identified.
TEST(DevInfo, DefaultRecordIsUnsetAndMatchesNothing) {
    DevInfo d;
    EXPECT_EQ(d.GetProductGroup(), 0xFFFF);
    EXPECT_EQ(d.GetFirmwareRevBase(), 0xFFFFFFFFu);
    EXPECT_EQ(d.m_nAddress, 0xFFFFFFFFu);
    EXPECT_FALSE(d == Scanned());
    EXPECT_TRUE(d.IsSameKind(DevInfo()));
    EXPECT_FALSE(d.IsKorModule() || d.IsKor3_Kor4Module() || d.IsVyxPModule() || d.IsKorPModule() ||
                 d.IsOptionId2Valid() || d.IsBrissen());
}

TEST(DevInfo, CopyComparesAllFieldsButKindIgnoresAddress) {
    DevInfo a = Scanned();
    DevInfo b(a);
    EXPECT_TRUE(a == b);
    b.m_nAddress = 9;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.IsSameKind(b));
    // Copying a again before each change makes sure that only the field under test differs.
    b = a;
    b.SetBrissenUniqueID(1);
    EXPECT_FALSE(a == b);
    b = a;
    b.m_nOption1Id = 6;
    EXPECT_FALSE(a.IsSameKind(b));
}

// The option number means nothing without the subgroup: option 4 is a Kor module in subgroup 3 but
// not in 5, and option 6 is one in 5 but not in 4.
TEST(DevInfo, PredicatesFollowGroupSubgroupAndOption) {
    struct Case {
        WORD sub, o1;
        int kor, kor34, vyxP, korP, opt2;
    } cases[] = {
        {1, 2, 1, 0, 0, 1, 0},  {1, 3, 1, 0, 0, 0, 0},  {1, 5, 1, 1, 0, 0, 1},  {1, 11, 1, 1, 0, 0, 1},
        {1, 7, 0, 0, 0, 0, 0},  {3, 3, 0, 0, 0, 0, 0},  {3, 4, 1, 0, 0, 0, 0},  {3, 10, 1, 1, 0, 0, 1},
        {5, 6, 1, 1, 1, 0, 1},  {5, 4, 0, 0, 0, 0, 1},  {5, 8, 0, 0, 0, 0, 1},  {4, 9, 1, 1, 0, 0, 0},
        {4, 6, 0, 0, 0, 0, 0},  {2, 4, 0, 0, 0, 0, 1},  {2, 8, 0, 0, 0, 0, 1},  {2, 3, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The trace names the table row, since the predicate checks below would otherwise report
        // only the two numbers.
        SCOPED_TRACE(testing::Message() << "sub " << c.sub << " o1 " << c.o1);
        DevInfo d(1, c.sub, 1, c.o1, 0, 0);
        EXPECT_EQ(d.IsKorModule(), c.kor);
        EXPECT_EQ(d.IsKor3_Kor4Module(), c.kor34);
        EXPECT_EQ(d.IsVyxPModule(), c.vyxP);
        EXPECT_EQ(d.IsKorPModule(), c.korP);
        EXPECT_EQ(d.IsOptionId2Valid(), c.opt2);
        DevInfo other(2, c.sub, 1, c.o1, 0, 0);  // another group: never
        EXPECT_FALSE(other.IsKorModule() || other.IsKor3_Kor4Module() || other.IsOptionId2Valid());
    }
}

TEST(DevInfo, SharedInterfaceRevision) {
    DevInfo korP(1, 1, 1, 2, 0, 0);
    korP.SetInterfaceRevBase(7);
    korP.SetInterfaceRevOption(4);
    // Base 7 with option 4 gives 5, so for this module the result is not simply the lower of the
    // two revisions. A base of 3 is returned as it is.
    EXPECT_EQ(korP.GetSharedInterfaceRev(), 5);
    EXPECT_EQ(korP.GetInterfaceRevOption(), 4);  // a getter leaves the record as read
    EXPECT_EQ(korP.GetSharedInterfaceRev(), 5);
    korP.SetInterfaceRevBase(3);
    EXPECT_EQ(korP.GetSharedInterfaceRev(), 3);

    DevInfo kor3(1, 1, 1, 5, 0, 0);
    // A zero revision does not pull the result down to zero: 0 and 6 give 6, and 8 and 0 give 8.
    kor3.SetInterfaceRevBase(0);
    kor3.SetInterfaceRevOption(6);
    EXPECT_EQ(kor3.GetSharedInterfaceRev(), 6);
    kor3.SetInterfaceRevBase(8);
    kor3.SetInterfaceRevOption(0);
    EXPECT_EQ(kor3.GetSharedInterfaceRev(), 8);

    // This option is no Kor module, so its revision 2 has no influence and the base revision 9 is
    // the answer.
    DevInfo plain(1, 2, 1, 1, 0, 0);
    plain.SetInterfaceRevBase(9);
    plain.SetInterfaceRevOption(2);
    EXPECT_EQ(plain.GetSharedInterfaceRev(), 9);
}

TEST(DevInfo, TextsAppendToTheCallersString) {
    DevInfo d = Scanned();
    std::string s = ">";
    d.GetAddress(&s);
    d.GetProductGroup(&s);
    d.GetProductSubGroup(&s);
    d.GetProductID(&s);
    d.GetOption1ID(&s);
    d.GetFirmwareRevBase(&s);
    // The pieces in call order are "3", "Quadrel", "Nyr", "208", "Kor-3" and "A1  ", all after the
    // ">" that was there before.
    EXPECT_EQ(s, ">3QuadrelNyr208Kor-3A1  ");

    DevInfo rev;
    rev.SetFirmwareRevBase(0);
    // Zero as a whole revision gives "N/A", while a zero byte inside one gives "?": the bytes 41
    // 00 31 20 read "A?1 ".
    rev.SetFirmwareRevOption(0x41003120);
    s.clear();
    rev.GetFirmwareRevBase(&s);
    rev.GetFirmwareRevOption(&s);
    EXPECT_EQ(s, "N/AA?1 ");
}

// An unlisted product in a listed subgroup gives "Unknown", but an unlisted subgroup of group 1,
// such as 9, gives no text at all. Option 1 likewise gives no text in subgroup 1 and "Unknown" in
// subgroup 4.
TEST(DevInfo, NamesByTable) {
    struct Case {
        WORD group, sub, pid, o1;
        const char* product;
        const char* option;
    } cases[] = {
        {1, 1, 3, 1, "214", ""},          {1, 2, 2, 8, "203", "iDn"},     {1, 3, 15, 11, "434", "Kor-4E"},
        {1, 3, 16, 8, "Unknown", "Unknown"}, {1, 4, 21, 9, "1201", "Vireo"}, {1, 4, 36, 1, "1406", "Unknown"},
        {1, 4, 87, 9, "3507", "Vireo"},   {1, 4, 184, 9, "7604", "Vireo"}, {1, 4, 25, 9, "Unknown", "Vireo"},
        {1, 4, 90, 9, "Unknown", "Vireo"}, {1, 5, 5, 6, "216", "Kor-4E"},  {1, 9, 1, 1, "", ""},
        {2, 0, 1, 1, "", "Unknown"},      {2, 1, 2, 1, "II", "Unknown"},  {2, 1, 3, 1, "4000", "Unknown"},
        {3, 1, 1, 1, "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        DevInfo d(c.group, c.sub, c.pid, c.o1, 0, 0);
        std::string p, o;
        d.GetProductID(&p);
        d.GetOption1ID(&o);
        EXPECT_EQ(p, c.product) << c.group << "/" << c.sub << "/" << c.pid;
        EXPECT_EQ(o, c.option) << c.group << "/" << c.sub << "/" << c.o1;
    }
    std::string g, sg;
    DevInfo(2, 0, 1, 1, 0, 0).GetProductSubGroup(&sg);
    // Both calls append to the same string, so "Yd" for group 5 and "Unknown" for group 6 end up
    // joined.
    DevInfo(5, 0, 1, 1, 0, 0).GetProductGroup(&g);
    DevInfo(6, 0, 1, 1, 0, 0).GetProductGroup(&g);
    EXPECT_EQ(g, "YdUnknown");
    EXPECT_EQ(sg, "Corvin");
}

TEST(DevInfo, RevisionTextTest) {
    DevInfo d;
    EXPECT_EQ(d.IsValidRevision(0x41312020), 1);  // "A1  "
    EXPECT_EQ(d.IsValidRevision(0x31412020), 0);  // "1A  "
    EXPECT_EQ(d.IsValidRevision(0x41314232), 1);  // "A1B2"
    // The last byte is a full stop, which is enough to reject the text although "A1B" before it is
    // well formed.
    EXPECT_EQ(d.IsValidRevision(0x4131422E), 0);
}

// Packs the subgroup into the high word, the product ID into the second-lowest byte and option 1
// into the lowest, so Code(1, 4, 11) is 0x0001040B.
DWORD Code(WORD sub, BYTE pid, BYTE o1) { return (DWORD(sub) << 16) | (DWORD(pid) << 8) | o1; }

TEST(PackedCodes, FieldsAndTexts) {
    EXPECT_EQ(GetSubgroup(0x01020304), 0x0102);
    EXPECT_EQ(GetProductID(0x01020304), 0x03);
    EXPECT_EQ(GetOption1ID(0x01020304), 0x04);

    struct Case {
        DWORD code;
        BYTE flags;
        const char* type;
        const char* option;
    } cases[] = {
        {0x010105, 0x02, "Kor3Dn,Nyr-204", "Kor-3"},
        {Code(1, 4, 11), 0x16, "Kor4DnPbE,Nyr-error", "Kor-4E"},
        {Code(1, 1, 8), 0, ",Nyr-204", "error"},
        {Code(2, 3, 4), 0x14, "WyiPbE-205", ""},
        {Code(2, 1, 9), 0x02, "Wyerror-202", ""},
        {Code(3, 12, 10), 0x10, "Kor3EE,Ovd-407", "Kor-3E"},
        {Code(3, 11, 2), 0, "Kor?,Ovd-404", "Kor-P"},
        {Code(3, 11, 12), 0, "Kor?,Ovd-404", "error"},
        {Code(4, 21, 9), 0, "Rk-1201", "Vireo"},
        {Code(4, 250, 9), 0, "Rk-error", "Vireo"},
        {Code(4, 200, 9), 0, "0401", "Vireo"},  // from the drive-model table
        {Code(4, 21, 1), 0, "Rk-1201", "error"},
        {Code(5, 3, 6), 0x12, "Vyx206-PDNE", "error"},
        {Code(5, 9, 4), 0x04, "Vyxerror-IPB", "error"},
        {Code(5, 1, 11), 0, "Vyx202-", "Kor-4E"},
        {Code(5, 1, 8), 0, "Vyx202-IDN", "error"},
        {Code(7, 1, 1), 0x02, "", ""},
    };
    for (const Case& c : cases) {
        // The strings start as "old" to show that these functions overwrite them, even where the
        // result is empty, as for subgroup 7.
        std::string type = "old", option = "old";
        // The overload called further down has no fourth argument and must give the same text, so
        // 0xDEAD must not show in the result.
        GetDeviceTypeString(c.code, &type, c.flags, 0xDEAD);
        GetOption1IDString(c.code, &option);
        EXPECT_EQ(type, c.type) << std::hex << c.code;
        EXPECT_EQ(option, c.option) << std::hex << c.code;
        std::string byRef = "old";
        GetDeviceTypeString(c.code, byRef, c.flags);
        EXPECT_EQ(byRef, type);
        std::string either, slash;
        GetOption1IDorDeviceTypeString(c.code, &either, c.flags);
        GetOption1IDslashDeviceTypeString(c.code, &slash, c.flags);
        // The text "error" counts as an option text: Code(1, 1, 8) gives "error" here and "error /
        // ,Nyr-204" in the joined form. Only an empty option falls back to the type, without a
        // stray separator.
        EXPECT_EQ(either, option.empty() ? type : option);
        EXPECT_EQ(slash, option.empty() ? type : option + " / " + type);
    }
}

}  // namespace
