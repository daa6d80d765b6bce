// Description readers: the factory, child and attribute walks, validity,
// and the name and text look-ups, over the built-in tables and over small
// tables written record by record.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "registry/db/DbSource.h"
#include "registry/db/DbSourceKor3.h"
#include "registry/db/DbSourceVyxx.h"
#include "registry/db/DbSourceWyb.h"
#include "registry/db/DbSourceWyx.h"
#include "registry/DescTables.h"
#include "tests/registry/VariantNum.h"

namespace {

// Passes ownership of the factory's reader to the caller, cast to the Kor3 class. The tests
// dereference the result without a null check, so ask only for types whose reader derives from
// DbSourceKor3.
std::unique_ptr<DbSourceKor3> Reader(RegTypeEnum type, int rev) {
    DbSource* src = CreateDbSource(type, static_cast<RevEnum>(rev));
    return std::unique_ptr<DbSourceKor3>(dynamic_cast<DbSourceKor3*>(src));
}

// Every valid child of a parent with its order key.
std::vector<std::pair<RegistryIdType, uint16_t>> Children(DbSource& src, RegistryIdType parent) {
    std::vector<std::pair<RegistryIdType, uint16_t>> out;
    RegistryIdType child = 0;
    // The walk calls return 0 while there is a child and write its id through the reference. The
    // order key belongs to the current child, so it has to be read before the next step moves on.
    for (int r = src.FindFirstChild(parent, child); r == 0; r = src.FindNextChild(child))
        out.emplace_back(child, src.GetChildOrderKey());
    return out;
}

// Positions the reader's walk on one child; false when it is not valid.
bool SeekChild(DbSource& src, RegistryIdType parent, RegistryIdType id) {
    RegistryIdType child = 0;
    // Returning from inside the loop is what leaves the reader standing on the child.
    // FirstAttribute reads from that position, so the attribute tests call this first. The first
    // variant with the id wins.
    for (int r = src.FindFirstChild(parent, child); r == 0; r = src.FindNextChild(child))
        if (child == id) return true;
    return false;
}

}  // namespace

// Each row is built at revision 9 and checked for class name, family mask, echoed revision and
// answered type. After that come the class chain and the values that have no reader.
TEST(DbSourceFactory, ClassMaskAndAnsweredTypePerRegistryType) {
    // The mask joins a family bit in the low half with network bits in the high half. REG_VYXP
    // gives 0x40080, its DN type adds 0x10000 to make 0x50080, and its PB type adds 0x20000 to
    // make 0x60080. The last field is the type the reader reports, which differs from the
    // requested one for REG_XOL4_PELLOR_B.
    struct Case { RegTypeEnum type; const char* cls; uint32_t mask; RegTypeEnum answers; };
    const Case cases[] = {
        {REG_KOR3, "DbSourceKor3", 0x1, REG_KOR3},           {REG_KOR3DN, "DbSourceKor3", 0x10001, REG_KOR3DN},
        {REG_KOR4, "DbSourceKor4", 0x2, REG_KOR4},           {REG_KOR4DN, "DbSourceKor4", 0x10002, REG_KOR4DN},
        {REG_KOR3PB, "DbSourceKor3", 0x20001, REG_KOR3PB},   {REG_KOR4PB, "DbSourceKor4", 0x20002, REG_KOR4PB},
        {REG_XOL4, "DbSourceXol4", 0x4, REG_XOL4},           {REG_KOR3EIP, "DbSourceKor3E", 0x40800, REG_KOR3EIP},
        {REG_KOR4EIP, "DbSourceKor4E", 0x41000, REG_KOR4EIP}, {REG_KORWYB, "DbSourceWyb", 0x8, REG_KORWYB},
        {REG_KORWYI, "DbSourceWyi", 0x10, REG_KORWYI},       {REG_KORWYIDN, "DbSourceWyi", 0x10010, REG_KORWYIDN},
        {REG_VYXB, "DbSourceVyxB", 0x20, REG_VYXB},          {REG_VYXI, "DbSourceVyxI", 0x40, REG_VYXI},
        {REG_VYXIDN, "DbSourceVyxI", 0x10040, REG_VYXIDN},   {REG_VYXP, "DbSourceVyxP", 0x40080, REG_VYXP},
        {REG_VYXPDN, "DbSourceVyxP", 0x50080, REG_VYXPDN},   {REG_OVM, "DbSourceOvm", 0x100, REG_OVM},
        {REG_KOR2OVD, "DbSourceKor2", 0x200, REG_KOR2OVD},   {REG_VYXPPB, "DbSourceVyxP", 0x60080, REG_VYXPPB},
        {REG_XOL4_PELLOR_B, "DbSourcePlxE", 0x400, REG_XOL4_PELLOR_VRZ},
        {REG_XOL4_PELLOR_VRZ, "DbSourcePlxE", 0x400, REG_XOL4_PELLOR_VRZ},
    };
    for (const Case& c : cases) {
        // The factory returns a bare pointer that the caller must delete, hence the unique_ptr
        // around it.
        std::unique_ptr<DbSource> src(CreateDbSource(c.type, static_cast<RevEnum>(9)));
        ASSERT_NE(src, nullptr) << c.type;
        EXPECT_STREQ(src->GetClassName(), c.cls);
        EXPECT_EQ(src->GetFamilyMask(), c.mask) << c.type;
        EXPECT_EQ(src->GetInterfaceRev(), 9);
        EXPECT_EQ(src->GetRegistryType(), c.answers) << c.type;
        // a reader of the answered type reads the same variants
        std::unique_ptr<DbSource> again(CreateDbSource(src->GetRegistryType(), static_cast<RevEnum>(9)));
        ASSERT_NE(again, nullptr);
        // Compares ids, order keys and their sequence, but only for the direct children of the
        // root.
        EXPECT_EQ(Children(*again, RID_Root), Children(*src, RID_Root));
    }
    // IsKindOf follows the base classes, so a Wyb reader is also a Wyx, a Kor3 and a CObject,
    // while the Vyxx branch is no ancestor of it.
    std::unique_ptr<DbSource> wyb(CreateDbSource(REG_KORWYB, REV_2));
    EXPECT_TRUE(wyb->IsKindOf(RUNTIME_CLASS(DbSourceWyx)));
    EXPECT_TRUE(wyb->IsKindOf(RUNTIME_CLASS(DbSourceKor3)));
    EXPECT_TRUE(wyb->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(wyb->IsKindOf(RUNTIME_CLASS(DbSourceVyxx)));
    // A value without a reader gives null, not some default reader, and that holds for a negative
    // number too.
    EXPECT_EQ(CreateDbSource(REG_INVALID, REV_2), nullptr);
    EXPECT_EQ(CreateDbSource(static_cast<RegTypeEnum>(23), REV_2), nullptr);
    EXPECT_EQ(CreateDbSource(static_cast<RegTypeEnum>(-1), REV_2), nullptr);
}

// Several variants of the drive type share one id, and the order key tells which of them the
// reader chose. A Kor3 reader moves from key 12 to key 13 between revisions 1 and 2, and a Xol4
// reader first sees the child at revision 18.
TEST(DbSourceWalk, DriveTypeVariantByRevisionAndFamily) {
    struct Case { RegTypeEnum type; int rev; int orderKey; };  // -1: not visible
    const Case cases[] = {
        {REG_KOR3, 0, 12}, {REG_KOR3, 1, 12}, {REG_KOR3, 2, 13}, {REG_KOR4DN, 1, 12}, {REG_KOR4, 40, 13},
        {REG_KOR3EIP, 1, 12}, {REG_KOR4EIP, 5, 13}, {REG_XOL4, 17, -1}, {REG_XOL4, 18, 30},
        {REG_XOL4_PELLOR_B, 18, 30}, {REG_VYXP, 27, -1}, {REG_VYXP, 28, 31}, {REG_VYXPPB, 30, 31},
        {REG_VYXB, 30, -1}, {REG_KORWYB, 30, -1},
    };
    for (const Case& c : cases) {
        auto src = Reader(c.type, c.rev);
        // Order keys are unsigned 16-bit numbers, so -1 cannot be mistaken for one and can stand
        // for a child that was not met.
        int seen = -1, count = 0;
        for (auto& [id, key] : Children(*src, RID_MotorAxis))
            if (id == RID_DriveType) {
                seen = key;
                ++count;
            }
        EXPECT_EQ(seen, c.orderKey) << "type " << c.type << " rev " << c.rev;
        // The bound is at most one, not exactly one, because the rows that expect -1 meet the id
        // zero times.
        EXPECT_LE(count, 1) << "two variants of one id for type " << c.type << " rev " << c.rev;
    }
}

TEST(DbSourceWalk, DriveTypeAttributes) {
    // Collects all attributes of the drive type into a vector. The reader is destroyed when the
    // lambda returns, so the collected variants are examined after it is gone and must not depend
    // on it.
    auto read = [](RegTypeEnum type, int rev) {
        auto src = Reader(type, rev);
        std::vector<std::pair<AttributeIdEnum, TqlVariant>> attrs;
        EXPECT_TRUE(SeekChild(*src, RID_MotorAxis, RID_DriveType));
        AttributeIdEnum id;
        TqlVariant v;
        for (int r = src->FirstAttribute(id, v); r == 0; r = src->NextAttribute(id, v)) attrs.emplace_back(id, v);
        // after the last attribute the walk stays ended
        EXPECT_EQ(src->NextAttribute(id, v), 1);
        return attrs;
    };
    // The returned pointer points into the caller's vector and is good only while that vector
    // lives unchanged. Null means the attribute is absent.
    auto find = [](const auto& attrs, AttributeIdEnum id) -> const TqlVariant* {
        for (auto& [a, v] : attrs)
            if (a == id) return &v;
        return nullptr;
    };
    auto oldest = read(REG_KOR3, 1);
    auto newer = read(REG_KOR3, 2);
    // What both variants have in common is checked here in one loop; the differences between them
    // follow after it.
    for (const auto* attrs : {&oldest, &newer}) {
        const TqlVariant* title = find(*attrs, ATTR_Title);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetText(), "Drive Type");
        ASSERT_NE(find(*attrs, ATTR_HelpString), nullptr);
        EXPECT_EQ(find(*attrs, ATTR_HelpString)->GetText(), "Select drive model");
        ASSERT_NE(find(*attrs, ATTR_AtomicDataType), nullptr);
        EXPECT_EQ(find(*attrs, ATTR_AtomicDataType)->vt, VT_I2);
        EXPECT_EQ(Num(*find(*attrs, ATTR_AtomicDataType)), DTA_SELECTION);
        EXPECT_EQ(Num(*find(*attrs, ATTR_DataAccess)), 3);
        EXPECT_EQ(find(*attrs, ATTR_UserGroup)->vt, VT_UI2);
        EXPECT_EQ(Num(*find(*attrs, ATTR_UserGroup)), 19);
        EXPECT_EQ(find(*attrs, ATTR_HelpId)->vt, VT_I4);
        EXPECT_EQ(Num(*find(*attrs, ATTR_HelpId)), 168);
        EXPECT_EQ(Num(*find(*attrs, ATTR_UserVisible)), 1);
        // attributes come in ascending id order
        for (size_t i = 1; i < attrs->size(); ++i) EXPECT_LT((*attrs)[i - 1].first, (*attrs)[i].first);
    }
    // These two attributes are on the revision 1 variant and not on the revision 2 one, which
    // proves that the two reads reached different records and not the same one twice.
    EXPECT_NE(find(oldest, ATTR_FnRead), nullptr);
    EXPECT_NE(find(oldest, ATTR_DnClass), nullptr);
    EXPECT_EQ(find(newer, ATTR_FnRead), nullptr);
    EXPECT_EQ(find(newer, ATTR_DnClass), nullptr);
}

// Title and data type of one child as a Kor3 reader of revision 30 sees it.
struct TitleAndType {
    std::string title;
    // Stays -1 when the walk meets no data type attribute, so a missing type cannot pass for a
    // real one.
    int64_t type = -1;
};
// Opens a fresh reader for each call, so one look-up leaves no walk position behind for the next.
// The expectation does not stop the function; a child that is not found is reported with both ids
// in hex.
TitleAndType TitleAndTypeOf(RegistryIdType parent, RegistryIdType id) {
    TitleAndType out;
    auto src = Reader(REG_KOR3, 30);
    EXPECT_TRUE(SeekChild(*src, parent, id)) << std::hex << parent << "." << id;
    AttributeIdEnum a;
    TqlVariant v;
    for (int r = src->FirstAttribute(a, v); r == 0; r = src->NextAttribute(a, v)) {
        if (a == ATTR_Title) out.title = v.GetText();
        if (a == ATTR_AtomicDataType) out.type = Num(v);
    }
    return out;
}

// The unit objects build their display texts with these titles as formats:
// each carries the format the calculations fill in, and holds text.
TEST(DbSourceWalk, UnitDisplayTitlesAreFormats) {
    struct Case { RegistryIdType parent, id; const char* title; };
    // A title depends on the parent as well as on the child id: 0x209B reads "1 Rev %s = %s" under
    // 0x5001 but "1000 RPM = %s" under 0x5002. The match is exact, so the placeholders must come
    // back unfilled.
    const Case cases[] = {
        {0x5001, 0x209B, "1 Rev %s = %s"},        {0x5001, 0x2508, "One Encoder Count = %s"},
        {0x5001, 0x2501, "Range +/- %s"},         {0x5002, 0x209B, "1000 RPM = %s"},
        {0x5002, 0x2501, "Range +/- %s"},         {0x5003, 0x209B, "100 revs/min/ms = %s"},
        {0x5003, 0x2501, "Range %s"},
    };
    for (const Case& c : cases) {
        TitleAndType got = TitleAndTypeOf(c.parent, c.id);
        EXPECT_EQ(got.title, c.title);
        EXPECT_EQ(got.type, DTA_STRING) << c.title;
    }
}

// Data types that the calculations and pages rely on when they read a value.
TEST(DbSourceWalk, StatedDataTypes) {
    EXPECT_EQ(TitleAndTypeOf(0x8FFF, 0x2512).type, DTA_BLOB);    // e-mail message: a byte array
    EXPECT_EQ(TitleAndTypeOf(0x5022, 0x22E2).type, DTA_UINT32);  // sequence stamp: 32 bits
}

TEST(DbSourceWalk, CategoryDriveTypeParentsPerDatabase) {
    // categories 3 to 5 keep the drive type under Setup in the second database
    for (RegTypeEnum t : {REG_KORWYB, REG_KORWYI, REG_VYXB, REG_VYXIDN, REG_OVM, REG_KOR2OVD}) {
        auto src = Reader(t, 30);
        EXPECT_TRUE(SeekChild(*src, RID_Setup, RID_DriveType)) << t;
        // The second search starts a new walk on the same reader. Together with the line before
        // it, this shows that the child has moved to another parent in these databases, where
        // looking under the axis alone would suggest it is missing.
        EXPECT_FALSE(SeekChild(*src, RID_MotorAxis, RID_DriveType)) << t;
    }
}

TEST(DbSourceWalk, NoChildrenAndNoWalk) {
    auto src = Reader(REG_KOR3, 5);
    // A recognisable start value shows that a failed search leaves the caller's id untouched.
    RegistryIdType child = 0x1234;
    EXPECT_EQ(src->FindFirstChild(0x4321, child), 1);  // no such parent
    EXPECT_EQ(child, 0x1234u);
    // Stepping on after a failed search reports the end again and does not resume some earlier
    // walk.
    EXPECT_EQ(src->FindNextChild(child), 1);
    AttributeIdEnum id;
    TqlVariant v;
    EXPECT_EQ(src->FirstAttribute(id, v), 1);  // no current child
    EXPECT_EQ(src->FindFirstChild(RID_DriveType, child), 1);  // a leaf has no children
}

// Covers names of several kinds of record, then the failures: an unknown name, an empty one, and a
// display text given in place of a name.
TEST(DbSourceNames, NameToRidAnyCase) {
    auto src = Reader(REG_KOR3, 5);
    for (const char* name : {"Accel", "ACCEL", "accel", "aCcEl"}) {
        RegistryIdType rid = 0;
        EXPECT_EQ(src->NameToRid(name, rid), S_OK) << name;
        EXPECT_EQ(rid, 0x2003u);
    }
    RegistryIdType rid = 0;
    EXPECT_EQ(src->NameToRid("MotorAxis", rid), S_OK);
    EXPECT_EQ(rid, 0x5006u);
    EXPECT_EQ(src->NameToRid("setup", rid), S_OK);
    EXPECT_EQ(rid, 0x50A9u);
    EXPECT_EQ(src->NameToRid("Yes", rid), S_OK);
    EXPECT_EQ(rid, 0x6002u);
    EXPECT_EQ(src->NameToRid("Var", rid), S_OK);
    EXPECT_EQ(rid, 0x5032u);
    // The 7 must survive all three failing look-ups, since a failure may not write to the output.
    rid = 7;
    EXPECT_EQ(src->NameToRid("NoSuchName", rid), E_FAIL);
    EXPECT_EQ(src->NameToRid("", rid), E_FAIL);
    // "Axis" is the text of 0x5006, whose name is "MotorAxis", so the two kinds of string must not
    // be mixed in the search.
    EXPECT_EQ(src->NameToRid("Axis", rid), E_FAIL);  // a text, not a name
    EXPECT_EQ(rid, 7u);
}

TEST(DbSourceNames, EveryNameOfTheTableFindsItsRecordInAnyCase) {
    auto src = Reader(REG_KOR3, 5);
    // Without this floor, an empty or truncated table would let the loop below pass while checking
    // little or nothing.
    ASSERT_GT(desc::NameCount(), 100u);
    for (uint32_t i = 0; i < desc::NameCount(); ++i) {
        const std::string name = desc::Text(desc::Name(i).name);
        std::string lower = name;
        // The cast matters because std::tolower is undefined for negative values other than EOF,
        // and a plain char may be negative.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& asked : {name, lower}) {
            RegistryIdType rid = 0;
            ASSERT_EQ(src->NameToRid(asked, rid), S_OK) << asked;
            // This also requires the names to be unique without regard to case: two records with
            // different ids and the same name would fail for one of them.
            EXPECT_EQ(rid, desc::Name(i).id) << asked;
        }
        RegistryIdType rid = 7;
        // The name with one extra low character is a near miss, which a search that compares only
        // the leading part would wrongly accept.
        EXPECT_EQ(src->NameToRid(name + "\x01", rid), E_FAIL) << name;
        EXPECT_EQ(rid, 7u);
    }
}

TEST(DbSourceNames, TextsAndNames) {
    auto src = Reader(REG_VYXB, 5);  // the look-ups are shared by every reader
    EXPECT_STREQ(src->RidToText(RID_Root), "Root");
    EXPECT_STREQ(src->RidToText(0x0000), "NULL");
    EXPECT_STREQ(src->RidToText(0x5006), "Axis");
    EXPECT_STREQ(src->RidToText(0x2005), "Velocity");
    EXPECT_STREQ(src->RidToText(0x5032), "UserVariables");
    // An id without a text gives null, unlike RidToName, which makes up a name for an id that has
    // none.
    EXPECT_EQ(src->RidToText(0x4444), nullptr);
    EXPECT_STREQ(src->RidToName(0x2005), "Vel");
    EXPECT_STREQ(src->RidToName(0x0011), "ClearXX");
    EXPECT_STREQ(src->RidToName(0x5006), "MotorAxis");
    EXPECT_STREQ(src->RidToName(0x80FF), "IndexInstance");
    // Having a text does not imply having a name: the root has the text "Root" but gets a
    // generated name. Generated names use lower-case hex without padding, so zero becomes 0x0.
    EXPECT_STREQ(src->RidToName(RID_Root), "{[0xffff]}");
    EXPECT_STREQ(src->RidToName(0x4ABC), "{[0x4abc]}");
    EXPECT_STREQ(src->RidToName(0x0000), "{[0x0]}");
}

TEST(DbSourceNames, GeneratedNameIsPerThread) {
    auto src = Reader(REG_KOR3, 5);
    // The pointer is kept while another thread generates a name of its own. With one buffer for
    // all threads, it would read 0x4002 afterwards.
    const char* mine = src->RidToName(0x4001);
    std::string other;
    // The result is copied into a string inside the thread, because storage that belongs to a
    // thread does not outlive it.
    std::thread t([&] { other = src->RidToName(0x4002); });
    t.join();
    EXPECT_STREQ(mine, "{[0x4001]}");
    EXPECT_EQ(other, "{[0x4002]}");
}

TEST(DbSourceAttributes, ValueTypes) {
    auto src = Reader(REG_KOR3, 5);
    EXPECT_EQ(src->GetAttributeValueType(ATTR_korValue), DTA_UNKNOWN);
    EXPECT_EQ(src->GetAttributeValueType(static_cast<AttributeIdEnum>(0x3100)), DTA_BOOL);
    EXPECT_EQ(src->GetAttributeValueType(ATTR_NULL), DTA_NODATA);
    // Runs over the whole attribute table, so an id listed twice with two different types would
    // fail for one of its entries.
    for (size_t i = 0; i < kAttributeInfoCount; ++i)
        EXPECT_EQ(src->GetAttributeValueType(static_cast<AttributeIdEnum>(kAttributeInfo[i].id)),
                  kAttributeInfo[i].valueType);
}

// Small tables written record by record, to reach the cases that the
// built-in data does not show.
namespace {

// Builds table bytes with the low byte first, whatever the host's own byte order. 0x11FFF is
// written as FF 1F 01 00.
struct Bytes {
    std::vector<unsigned char> b;
    void u16(uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
};

// Reads the given tables in place of the built-in ones and takes the family mask directly, so a
// test can use combinations that no row of the factory test has, such as 0x50001.
class FixtureReader : public DbSourceKor3 {
public:
    FixtureReader(const desc::Database& db, int rev, uint32_t mask) : DbSourceKor3(db) {
        SetInterfaceRev(rev);
        SetFamilyMask(mask);
    }
};

// Writes the three record tables that a reader walks. Field order and widths must match what the
// reader expects: a node takes 12 bytes, an attribute or validity record 16. The index ties a node
// to its attribute and validity records.
struct Fixture {
    Bytes nodes, attrs, valid;
    // Counts are in records, not bytes: seven nodes make a count of 7 over 84 bytes.
    uint32_t nodeCount = 0, attrCount = 0, validCount = 0;
    desc::Database db{};
    void Node(uint32_t idx, uint32_t parent, uint32_t id) {
        nodes.u32(idx); nodes.u32(parent); nodes.u32(id); ++nodeCount;
    }
    void Attr(uint16_t idx, uint32_t attr, uint32_t value) {
        attrs.u16(idx); attrs.u16(0); attrs.u32(attr); attrs.u32(value); attrs.u32(0); ++attrCount;
    }
    // Both revision bounds are inclusive. The order value is what CheckValidity returns when the
    // record fits the reader.
    void Valid(uint16_t idx, uint16_t order, int32_t lo, int32_t hi, uint32_t mask) {
        valid.u16(idx); valid.u16(order); valid.u32(static_cast<uint32_t>(lo)); valid.u32(static_cast<uint32_t>(hi));
        valid.u32(mask); ++validCount;
    }
    const desc::Database& Db() {
        // The database holds raw pointers into the byte vectors, and adding a record may
        // reallocate them. Call this after the last record is written, and keep the fixture alive
        // as long as a reader uses it.
        db = {nodes.b.data(), nodeCount, attrs.b.data(), attrCount, valid.b.data(), validCount};
        return db;
    }
};

}  // namespace

TEST(DbSourceFixture, ValidityRules) {
    Fixture f;
    f.Node(1, 0x5000, 0x2001);  // all families, revisions 3-9
    f.Node(2, 0x5000, 0x2002);  // Kor4 only
    f.Node(3, 0x5000, 0x2003);  // needs DeviceNet
    f.Node(4, 0x5000, 0x2004);  // order key with bit 15: never used
    f.Node(5, 0x5000, 0x2005);  // never used (lowest revision 31000)
    f.Node(6, 0x5000, 0x2006);  // no validity record at all
    f.Node(7, 0x5001, 0x2007);  // only invalid children under 0x5001
    f.Valid(1, 10, 3, 9, 0x1FFF);
    f.Valid(2, 11, 0, 32000, 0x0002);
    // The low mask bits need one match with the reader, but the high bit is a demand: a reader
    // with mask 0x1 shares bit 0 with this record and is still refused, while one with 0x10001 is
    // accepted.
    f.Valid(3, 12, 0, 32000, 0x11FFF);
    f.Valid(4, 0x8001, 0, 32000, 0x1FFF);
    f.Valid(5, 14, 31000, 32000, 0x1FFF);
    f.Valid(7, 15, 0, 32000, 0x0400);
    const desc::Database& db = f.Db();
    // Makes a new reader for each revision and mask over the same tables. The set drops the walk
    // order, since only visibility matters here.
    auto ids = [&](int rev, uint32_t mask) {
        FixtureReader r(db, rev, mask);
        std::set<RegistryIdType> out;
        for (auto& c : Children(r, 0x5000)) out.insert(c.first);
        return out;
    };
    EXPECT_EQ(ids(3, 0x1), (std::set<RegistryIdType>{0x2001}));
    EXPECT_EQ(ids(9, 0x2), (std::set<RegistryIdType>{0x2001, 0x2002}));
    // Revision 10 is one past the upper bound of the first record, so 0x2001 drops out while the
    // Kor4 child stays.
    EXPECT_EQ(ids(10, 0x2), (std::set<RegistryIdType>{0x2002}));
    // Revision 2 is one below the lower bound of 3, which hides 0x2001 and leaves the child that
    // needs the 0x10000 bit.
    EXPECT_EQ(ids(2, 0x10001), (std::set<RegistryIdType>{0x2003}));
    EXPECT_EQ(ids(5, 0x50001), (std::set<RegistryIdType>{0x2001, 0x2003}));
    EXPECT_EQ(ids(40, 0x1), (std::set<RegistryIdType>{}));
    // a lowest revision of 31000 is above every real revision
    EXPECT_EQ(ids(31000, 0x1), (std::set<RegistryIdType>{0x2005}));
    FixtureReader r(db, 5, 0x1);
    RegistryIdType child = 0;
    // The parent does have a node, but its only child belongs to family 0x400. The result is the
    // same as for a parent that does not exist.
    EXPECT_EQ(r.FindFirstChild(0x5001, child), 1);
    EXPECT_EQ(r.FindNextChild(child), 1);
    // The argument is the node index, not the registry id. Index 1 gives its order key 10; 0xFFFF
    // marks a node with no validity record or with one that does not fit the reader.
    EXPECT_EQ(r.CheckValidity(1), 10);
    EXPECT_EQ(r.CheckValidity(6), 0xFFFF);
    EXPECT_EQ(r.CheckValidity(7), 0xFFFF);
    ASSERT_EQ(r.FindFirstChild(0x5000, child), 0);
    EXPECT_EQ(child, 0x2001u);
    EXPECT_EQ(r.GetChildOrderKey(), 10);
}

TEST(DbSourceFixture, AttributeConversions) {
    Fixture f;
    f.Node(1, 0xFFFF, 0x2001);
    f.Node(2, 0xFFFF, 0x2002);
    f.Valid(1, 1, 0, 32000, 0x1FFF);
    f.Valid(2, 2, 0, 32000, 0x1FFF);
    f.Attr(1, ATTR_AtomicDataType, 0x1FFFF);  // type 1: low 16 bits, signed
    f.Attr(1, ATTR_Min, 0xFFFFFFFE);          // type 2: signed 32
    f.Attr(1, ATTR_FnCreate, 1);              // type 7: signed 32
    f.Attr(1, ATTR_LSBDigits, 0x18001);       // type 3: low 16 bits, unsigned
    f.Attr(1, ATTR_korValue, 99);             // type 11: no value in the tables
    f.Attr(1, ATTR_UserGroup, 0xFFFF);        // type 10: unsigned 16
    f.Attr(1, ATTR_HelpId, 0x80000000);       // type 2
    f.Attr(1, ATTR_DnAttr, 0x1F0);            // type 17: low byte, unsigned
    f.Attr(1, ATTR_cvxKeyData, 0);            // type 8 with a null text: empty text
    f.Attr(1, 0x3200, 5);                     // an id not listed: type 7
    f.Attr(2, ATTR_Title, 0);
    const desc::Database& db = f.Db();
    FixtureReader r(db, 0, 0x1);
    RegistryIdType child = 0;
    ASSERT_EQ(r.FindFirstChild(0xFFFF, child), 0);
    ASSERT_EQ(child, 0x2001u);
    std::vector<std::pair<uint32_t, TqlVariant>> got;
    AttributeIdEnum id;
    TqlVariant v;
    // One variant serves the whole loop, and the check of the type 11 record relies on that: a
    // fresh variant for each step would have no earlier value to keep.
    for (int rc = r.FirstAttribute(id, v); rc == 0; rc = r.NextAttribute(id, v)) got.emplace_back(id, v);
    ASSERT_EQ(got.size(), 10u);  // the walk stops at the next variant's records
    EXPECT_EQ(got[0].second.vt, VT_I2);
    // 0x1FFFF is cut to 0xFFFF, which is -1 when read as signed 16 bits.
    EXPECT_EQ(Num(got[0].second), -1);
    EXPECT_EQ(got[1].second.vt, VT_I4);
    EXPECT_EQ(Num(got[1].second), -2);
    EXPECT_EQ(Num(got[2].second), 1);
    EXPECT_EQ(got[3].second.vt, VT_UI2);
    // 0x18001 is cut to 0x8001 and stays positive, 32769, because this type is unsigned.
    EXPECT_EQ(Num(got[3].second), 0x8001);
    // type 11 leaves the value as the previous record made it
    EXPECT_EQ(got[4].first, ATTR_korValue);
    EXPECT_EQ(got[4].second, got[3].second);
    EXPECT_EQ(got[5].second.vt, VT_UI2);
    EXPECT_EQ(Num(got[5].second), 0xFFFF);
    EXPECT_EQ(Num(got[6].second), INT32_MIN);
    EXPECT_EQ(got[7].second.vt, VT_UI1);
    // 0x1F0 loses its upper part and leaves 0xF0, which is 240 and not -16.
    EXPECT_EQ(Num(got[7].second), 0xF0);
    EXPECT_EQ(got[8].second.vt, VT_BSTR);
    EXPECT_EQ(got[8].second.GetText(), "");
    EXPECT_EQ(got[9].first, 0x3200u);
    EXPECT_EQ(got[9].second.vt, VT_I4);
    // Asked twice to show that the end is stable and that the walk does not slip into the next
    // variant's records on a later call.
    EXPECT_EQ(r.NextAttribute(id, v), 1);
    EXPECT_EQ(r.NextAttribute(id, v), 1);
    // the second child's one attribute
    ASSERT_EQ(r.FindNextChild(child), 0);
    ASSERT_EQ(r.FirstAttribute(id, v), 0);
    EXPECT_EQ(id, ATTR_Title);
    EXPECT_EQ(r.NextAttribute(id, v), 1);
    EXPECT_EQ(r.FindNextChild(child), 1);
}

TEST(DbSourceFixture, EmptyTables) {
    Fixture f;
    // With counts of zero the reader must not touch the data pointers, which may be null for empty
    // vectors.
    FixtureReader r(f.Db(), 0, 0x1);
    RegistryIdType child = 0;
    EXPECT_EQ(r.FindFirstChild(0xFFFF, child), 1);
    EXPECT_EQ(r.CheckValidity(0), 0xFFFF);
    // With no current child the order key is 0xFFFF, the same mark that CheckValidity gives for a
    // node that is not valid.
    EXPECT_EQ(r.GetChildOrderKey(), 0xFFFF);
}
