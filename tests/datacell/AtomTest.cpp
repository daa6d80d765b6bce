/*
 * Exercises the typed cell arrays through their common Atom interface: assignment, ranged reads
 * and writes, text and double conversion, byte swapping, archiving and creation by class name. A
 * typical test builds a small array from literal values, applies one operation, then reads back
 * elements and often the modified flag, which construction from data leaves clear. The archive
 * tests depend on a revision that SetSerializeRev keeps between calls, so each of them sets it
 * before serializing. The last test puts atoms into a CopyList and checks that copying the list
 * duplicates the items.
 */
#include "datacell/Bit.h"
#include "datacell/Bitmap16.h"
#include "datacell/Bitmap32.h"
#include "datacell/Int16.h"
#include "datacell/Int32.h"
#include "datacell/String.h"
#include "datacell/UInt16.h"
#include "datacell/UInt32.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Elements 0 and 1 are the same in both arrays, so comparing values alone would find no change.
// The flag has to come from the count going from 3 to 2.
TEST(Atom, AssigningADifferentCountTakesItAndMarksModifiedEvenWhenSharedElementsAreEqual) {
    const uint16_t a[] = {1, 2, 3};
    const uint16_t b[] = {1, 2};
    UInt16 target(3, a);
    UInt16 source(2, b);
    target.ClearModified();
    target = source;
    EXPECT_EQ(target.GetArraySize(), 2);
    EXPECT_TRUE(target.IsModified());
    EXPECT_EQ(target.GetData(1), 2);
    EXPECT_FALSE(source.IsModified());
}

// The flag follows changes in value, not calls: writing 7, -8 over themselves leaves it clear, and
// writing 9 over -8 sets it.
TEST(Atom, SetDataWithTheHeldValuesLeavesTheFlag) {
    const int32_t v[] = {7, -8};
    Int32 atom(2, v);
    EXPECT_FALSE(atom.IsModified());
    atom.SetData(v, 2, 0);
    EXPECT_FALSE(atom.IsModified());
    const int32_t other = 9;
    // The arguments are source, count and first element, so this replaces only element 1.
    atom.SetData(&other, 1, 1);
    EXPECT_TRUE(atom.IsModified());
    EXPECT_EQ(atom.GetData(1), 9);
    atom.ClearModified();
    EXPECT_FALSE(atom.IsModified());
}

TEST(Atom, WritesOutsideTheArrayAreCutAtItsEnd) {
    UInt16 atom(2, nullptr);
    const uint16_t v[] = {1, 2, 3, 4};
    atom.SetData(v, 4, 1);  // only element 1 exists of 1..4
    EXPECT_EQ(atom.GetData(1), 1);
    // The 9s are sentinels. Four elements are requested but two exist, so out[2] must keep its 9:
    // a read leaves the caller's buffer alone past the array's end.
    uint16_t out[4] = {9, 9, 9, 9};
    atom.GetData(out, 4, 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 9);
}

// The word 2 has its lowest bit clear, so the test for "on" must be non-zero rather than bit 0.
TEST(Atom, SetBitStoresAllOnesForAnyNonZeroWord) {
    Bit bits(3, nullptr);
    const uint16_t v[] = {2, 0, 1};
    bits.SetBit(v, 3, 0);
    EXPECT_EQ(bits.GetBit(0), 0xFFFF);
    EXPECT_EQ(bits.GetBit(1), 0);
    EXPECT_EQ(bits.GetDataByString(0, 0), "TRUE");
    EXPECT_EQ(bits.GetDataByString(1, 0), "FALSE");
    // The first two bytes form a non-zero word, so loading raw data has to normalise to 0xFFFF
    // just as SetBit does.
    const BYTE raw[] = {5, 0, 0, 0};
    bits.LoadData(raw, 2);
    EXPECT_EQ(bits.GetBit(0), 0xFFFF);
    EXPECT_EQ(bits.GetBit(1), 0);
}

// The value is 64 bits wide so that one table can hold both -2147483648 and 4294967295.
struct TextCase {
    int64_t value;
    int decimals;
    const char* kind;
    const char* text;
};

// Builds a one-element atom of the named class. A kind without a branch of its own falls through
// to Bitmap16, so a new kind in the table needs a new branch here.
std::unique_ptr<Atom> Single(const TextCase& c) {
    std::string k = c.kind;
    if (k == "Int16") { int16_t v = static_cast<int16_t>(c.value); return std::make_unique<Int16>(1, &v); }
    if (k == "UInt16") { uint16_t v = static_cast<uint16_t>(c.value); return std::make_unique<UInt16>(1, &v); }
    if (k == "Int32") { int32_t v = static_cast<int32_t>(c.value); return std::make_unique<Int32>(1, &v); }
    if (k == "UInt32") { uint32_t v = static_cast<uint32_t>(c.value); return std::make_unique<UInt32>(1, &v); }
    uint16_t v = static_cast<uint16_t>(c.value);
    return std::make_unique<Bitmap16>(1, &v);
}

// Trailing zeros of the fraction are dropped, and the point with them when nothing remains: with 2
// decimals 12030 gives "120.3" and 12300 gives "123". The sign must survive a zero integer part,
// as in -5 giving "-0.05", and the lowest value of a signed type must work although its negation
// does not fit that type.
TEST(Atom, FixedPointText) {
    const TextCase cases[] = {
        {12345, 2, "Int16", "123.45"},   {12300, 2, "Int16", "123"},      {12030, 2, "Int16", "120.3"},
        {5, 2, "Int16", "0.05"},         {0, 0, "Int16", "0"},            {-32768, 0, "Int16", "-32768"},
        {-5, 2, "Int16", "-0.05"},       {100, 3, "UInt16", "0.1"},       {65535, 0, "UInt16", "65535"},
        {-2147483648LL, 3, "Int32", "-2147483.648"},                      {4294967295LL, 2, "UInt32", "42949672.95"},
        {65535, 1, "Bitmap16", "6553.5"}, {0, 4, "UInt32", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Single(c)->GetDataByString(0, c.decimals), c.text) << c.kind << " " << c.value;
}

// The first argument is the byte where reading starts. From 4, beyond the zero, the text runs to
// the end of the array, and a start equal to the size gives an empty text.
TEST(Atom, StringTextStopsAtTheFirstZero) {
    const char bytes[] = {'A', 'B', 'C', 0, 'D', 'E'};
    String s(6, bytes);
    EXPECT_EQ(s.GetDataByString(0, 0), "ABC");
    EXPECT_EQ(s.GetDataByString(1, 0), "BC");
    EXPECT_EQ(s.GetDataByString(4, 0), "DE");
    EXPECT_EQ(s.GetDataByString(6, 0), "");
}

TEST(Atom, BitmapAndItsBaseCompareEqualInEitherOrder) {
    const uint16_t v[] = {3, 4};
    UInt16 plain(2, v);
    Bitmap16 map(2, v);
    EXPECT_TRUE(plain == map);
    EXPECT_TRUE(map == plain);
    EXPECT_TRUE(plain.IsSameKind(map));
    EXPECT_TRUE(map.IsSameKind(plain));
    // The same values 3 and 4 in a signed class are not equal, so comparison looks at the kind as
    // well as the elements.
    const int16_t s[] = {3, 4};
    Int16 other(2, s);
    EXPECT_FALSE(plain == other);
}

// Unlike direct construction from data, cloning leaves the flag set when an element is not zero,
// here the 5.
TEST(Atom, NewItemKeepsClassCountAndElementsAndIsModifiedWhenNotZero) {
    const int32_t v[] = {0, 5};
    Int32 atom(2, v);
    auto clone = CloneItem<Atom>(atom);
    ASSERT_TRUE(clone->IsKindOf(RUNTIME_CLASS(Int32)));
    EXPECT_TRUE(*clone == atom);
    EXPECT_TRUE(clone->IsModified());
    UInt16 zero(4, nullptr);
    auto zclone = CloneItem<Atom>(zero);
    EXPECT_FALSE(zclone->IsModified());
    // The clone must have storage of its own, or the two atoms would share elements.
    EXPECT_NE(zclone->RawData(), zero.RawData());
}

TEST(Atom, SwapReversesRegisterBytesButNeverBitsOrStrings) {
    const uint16_t v[] = {0x1234, 0xABCD, 0x0102};
    UInt16 words(3, v);
    // The arguments after the first are count and first element: elements 1 and 2 are reversed and
    // element 0 stays.
    words.Swap(0, 2, 1);
    EXPECT_EQ(words.GetData(0), 0x1234);
    EXPECT_EQ(words.GetData(1), 0xCDAB);
    EXPECT_EQ(words.GetData(2), 0x0201);
    // With 1 as first argument the bytes stay as they are, although element 0 is now in the range.
    words.Swap(1, 3, 0);
    EXPECT_EQ(words.GetData(0), 0x1234);
    // A 32-bit element is reversed across all four bytes, not within each 16-bit half.
    const uint32_t d = 0x11223344;
    UInt32 dword(1, &d);
    dword.Swap(0, 1, 0);
    EXPECT_EQ(dword.GetData(0), 0x44332211u);
    const uint16_t b = 0xFFFF;
    Bit bit(1, &b);
    bit.Swap(0, 1, 0);
    EXPECT_EQ(bit.GetBit(0), 0xFFFF);
    String s(2, "ab");
    s.Swap(0, 2, 0);
    EXPECT_EQ(s.GetDataByString(0, 0), "ab");
}

// 32767 + 1 wraps to -32768, and -2 from there wraps back to 32766. The flag stays clear even
// though the value changed, unlike with SetData.
TEST(Atom, IncDecWrapsAtTheTypeRangeWithoutMarkingModified) {
    const int16_t v = 32767;
    Int16 i(1, &v);
    i.IncDec(1, 0);
    EXPECT_EQ(i.GetData(0), -32768);
    i.IncDec(-2, 0);
    EXPECT_EQ(i.GetData(0), 32766);
    EXPECT_FALSE(i.IsModified());
    const uint16_t u = 0;
    UInt16 w(1, &u);
    w.IncDec(-1, 0);
    EXPECT_EQ(w.GetData(0), 65535);
    // A bitmap ignores the step, although it compares as the same kind as UInt16.
    Bitmap16 map(1, &u);
    map.IncDec(5, 0);
    EXPECT_EQ(map.GetData(0), 0);
}

TEST(Atom, CapabilitiesAndGroups) {
    Bit bit;
    Int16 i16;
    UInt32 u32;
    String str;
    Bitmap32 map;
    EXPECT_EQ(std::make_pair(bit.SupportsFloatingPoint(), bit.SupportsBool()), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(i16.SupportsFloatingPoint(), i16.SupportsBool()), std::make_pair(1, 0));
    EXPECT_EQ(std::make_pair(str.SupportsFloatingPoint(), str.SupportsBool()), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(map.SupportsFloatingPoint(), map.SupportsBool()), std::make_pair(0, 0));
    for (FUNCTION_GROUP g : {FG_COIL, FG_INPUT_STATUS}) {
        EXPECT_TRUE(bit.ValidateType(g));
        EXPECT_FALSE(u32.ValidateType(g));
        EXPECT_FALSE(str.ValidateType(g));
    }
    for (FUNCTION_GROUP g : {FG_HOLDING_REGISTER, FG_INPUT_REGISTER}) {
        EXPECT_FALSE(bit.ValidateType(g));
        EXPECT_TRUE(u32.ValidateType(g));
        EXPECT_TRUE(str.ValidateType(g));
    }
}

// 0xFFFE has the same bits as -2, so the class alone decides whether the result is negative or
// 65534.
TEST(Atom, GetDoublesScalesSignedAndUnsigned) {
    const int16_t s[] = {-2, 4};
    Int16 i(2, s);
    double out[2];
    i.GetDoubles(out, 0.5, 2, 0);
    EXPECT_DOUBLE_EQ(out[0], -1.0);
    EXPECT_DOUBLE_EQ(out[1], 2.0);
    const uint16_t u = 0xFFFE;
    UInt16 w(1, &u);
    w.GetDoubles(out, 1.0, 1, 0);
    EXPECT_DOUBLE_EQ(out[0], 65534.0);
}

TEST(Atom, MoveCopiesOnlyTheRange) {
    const uint16_t a[] = {1, 2, 3, 4};
    const uint16_t b[] = {9, 9, 9, 9};
    UInt16 target(4, a), source(4, b);
    target.Move(source, 2, 1);
    EXPECT_EQ(target.GetData(0), 1);
    EXPECT_EQ(target.GetData(1), 9);
    EXPECT_EQ(target.GetData(2), 9);
    EXPECT_EQ(target.GetData(3), 4);
    EXPECT_TRUE(target.IsModified());
}

TEST(Atom, SelfAssignmentKeepsTheElements) {
    const int32_t v[] = {1, 2};
    Int32 atom(2, v);
    // The base reference makes source and target one object. An assignment that dropped its
    // elements before copying would lose them here.
    Atom& alias = atom;
    atom = alias;
    EXPECT_EQ(atom.GetData(1), 2);
    EXPECT_FALSE(atom.IsModified());
}

TEST(Atom, ArchiveFormHasCountSizeAndElementsOfTheClassWidth) {
    SetSerializeRev(1002);
    const int32_t v[] = {0x01020304, -1};
    Int32 atom(2, v);
    CArchive out;
    atom.Serialize(out);
    // The count and the element size come first as little-endian words, 2 and 4, then each element
    // with its low byte first: 0x01020304 becomes 4, 3, 2, 1.
    const std::vector<BYTE> expected = {2, 0, 4, 0, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(out.Buffer(), expected);

    CArchive in(out.Buffer());
    // A default atom holds one element, so the count of 2 has to come from the archive.
    Int32 loaded;
    loaded.Serialize(in);
    EXPECT_TRUE(loaded == atom);

    String s(3, "xyz");
    CArchive sout;
    s.Serialize(sout);
    EXPECT_EQ(sout.Buffer(), (std::vector<BYTE>{3, 0, 1, 0, 'x', 'y', 'z'}));
}

TEST(Atom, OlderDocumentsCarryOneMoreWordThatIsSkipped) {
    // At revision 1001 a further word, here 0xEE 0xEE, stands between the element size and the
    // elements. Reading it as data would give 0xEEEE instead of 0x1234.
    const std::vector<BYTE> bytes = {1, 0, 2, 0, 0xEE, 0xEE, 0x34, 0x12};
    SetSerializeRev(1001);
    CArchive in(bytes);
    UInt16 loaded;
    loaded.Serialize(in);
    // The revision outlasts this test, so it is put back for those that follow.
    SetSerializeRev(1002);
    EXPECT_EQ(loaded.GetArraySize(), 1);
    EXPECT_EQ(loaded.GetData(0), 0x1234);
}

TEST(Atom, ATruncatedArchiveThrows) {
    SetSerializeRev(1002);
    // The header announces five elements of two bytes, but only one element follows.
    CArchive in(std::vector<BYTE>{5, 0, 2, 0, 1, 0});
    UInt16 loaded;
    EXPECT_THROW(loaded.Serialize(in), CArchiveException);
}

TEST(Atom, ClassesAreCreatedByName) {
    for (const char* name : {"Bit", "Int16", "UInt16", "Int32", "UInt32", "String", "Bitmap16", "Bitmap32"}) {
        const CRuntimeClass* cls = CRuntimeClass::FromName(name);
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(cls->m_wSchema, 1000u);
        // CreateObject hands over a raw pointer, which the unique_ptr takes so that it is freed
        // even when an assertion returns early.
        std::unique_ptr<CObject> obj(cls->CreateObject());
        auto* atom = dynamic_cast<Atom*>(obj.get());
        ASSERT_NE(atom, nullptr);
        EXPECT_EQ(atom->GetArraySize(), 1);
    }
}

}  // namespace

#include "platform/CopyList.h"

namespace {

TEST(CopyList, CopyingTheListClonesEveryItem) {
    const uint16_t v[] = {1, 2};
    CopyList list;
    list.AddTail(std::make_unique<UInt16>(2, v));
    list.AddTail(std::make_unique<String>(2, "ab"));
    CopyList copy(list);
    ASSERT_EQ(copy.GetCount(), 2u);
    // Removing the head from the copy leaves the original list's head in place, so the two items
    // can be compared for different addresses and equal content.
    auto first = copy.RemoveHead();
    EXPECT_NE(first.get(), list.GetItems().front().get());
    EXPECT_TRUE(*static_cast<Atom*>(first.get()) == *static_cast<Atom*>(list.GetItems().front().get()));
    EXPECT_TRUE(copy.GetItems().front()->IsKindOf(RUNTIME_CLASS(String)));
}

}  // namespace
