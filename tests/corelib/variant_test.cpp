#include "corelib/COleException.h"
#include "corelib/TqlVariant.h"
#include "corelib/TqlVariantNumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Put appends, so the array starts empty to hold just this value. A failing Put is recorded
// against the calling test, which still goes on.
CByteArray Bytes(const TqlVariant& v) {
    CByteArray out;
    EXPECT_TRUE(v.Put(out));
    return out;
}

TEST(TqlVariant, KindPreservingAssignments) {
    TqlVariant b;
    b = true;
    ASSERT_EQ(b.vt, VT_BOOL);
    // A boolean keeps its kind when a number is assigned, and any nonzero number is stored as 1: 5
    // becomes 1, not 5.
    b = static_cast<unsigned short>(5);
    EXPECT_EQ(b.vt, VT_BOOL);
    EXPECT_EQ(b.boolVal, 1);
    b = static_cast<unsigned long>(0);
    EXPECT_EQ(b.vt, VT_BOOL);
    EXPECT_EQ(b.boolVal, 0);

    TqlVariant u(static_cast<unsigned short>(7));
    // It works the other way round too: an unsigned short keeps its kind and takes true as 1.
    u = true;
    EXPECT_EQ(u.vt, VT_UI2);
    EXPECT_EQ(u.uiVal, 1);

    TqlVariant e;
    e.vt = VT_ERROR;
    // An error value also keeps its kind and takes the number as its code. The comparison is made
    // unsigned because the top bit is set.
    e = static_cast<unsigned long>(0x80004005u);
    EXPECT_EQ(e.vt, VT_ERROR);
    EXPECT_EQ(static_cast<uint32_t>(e.scode), 0x80004005u);

    TqlVariant t("text");
    // Text does not keep its kind when a number arrives; the variant becomes VT_UI4.
    t = static_cast<unsigned long>(0x90000000u);
    EXPECT_EQ(t.vt, VT_UI4);
    EXPECT_EQ(t.ulVal, 0x90000000u);
    t = 3u;  // unsigned int assigns a signed 32-bit value
    EXPECT_EQ(t.vt, VT_I4);
    t = static_cast<const char*>(nullptr);
    EXPECT_EQ(t.vt, VT_BSTR);
    EXPECT_EQ(t.bstrVal, "");
}

TEST(TqlVariant, PutAndGetSizeByKind) {
    struct Case {
        TqlVariant v;
        CByteArray bytes;
    };
    TqlVariant boolTrue;
    boolTrue = true;
    // A boolean takes two bytes, with true as 1. A double and an empty variant produce no bytes,
    // yet Put still reports success, as the helper Bytes expects.
    const Case cases[] = {
        {boolTrue, {0x00, 0x01}},
        {TqlVariant(static_cast<unsigned short>(0x1234)), {0x12, 0x34}},
        {TqlVariant(static_cast<short>(-2)), {0xFF, 0xFE}},
        {TqlVariant(0x01020304), {0x01, 0x02, 0x03, 0x04}},
        {TqlVariant(0xA1B2C3D4u), {0xA1, 0xB2, 0xC3, 0xD4}},
        {TqlVariant("AB"), {0x41, 0x42}},
        {TqlVariant(2.5), {}},
        {TqlVariant(), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bytes(c.v), c.bytes) << "kind " << c.v.vt;
        EXPECT_EQ(c.v.GetSize(), static_cast<int>(c.bytes.size())) << "kind " << c.v.vt;
    }
    TqlVariant byteVal;
    byteVal = static_cast<unsigned char>(0x7F);
    EXPECT_EQ(Bytes(byteVal), CByteArray({0x7F}));
    CByteArray borrowed = {1, 2, 3};
    TqlVariant blob;
    // Assigning the address borrows the array, so size and bytes come straight from the caller's
    // data.
    blob = &borrowed;
    EXPECT_EQ(blob.GetSize(), 3);
    EXPECT_EQ(Bytes(blob), borrowed);
    // Appending a borrowed array to itself doubles it.
    EXPECT_TRUE(blob.Put(borrowed));
    EXPECT_EQ(borrowed, CByteArray({1, 2, 3, 1, 2, 3}));
}

TEST(TqlVariant, ConversionRules) {
    EXPECT_FLOAT_EQ(static_cast<float>(TqlVariant("1.5")), 1.5f);
    // Conversion to a double reads the leading number and ignores the rest, so "12abc" gives 12
    // and a text with no leading number gives 0.
    TqlVariant t("12abc");
    t.ChangeType(VT_R8);
    EXPECT_EQ(t.vt, VT_R8);
    EXPECT_DOUBLE_EQ(t.dblVal, 12.0);
    TqlVariant none("abc");
    none.ChangeType(VT_R8);
    EXPECT_DOUBLE_EQ(none.dblVal, 0.0);

    // The value is rounded to the nearest whole number, ties going to the even one, and then
    // wrapped to the target's width. So 2.5 gives 2 and 3.5 gives 4, while -2.5 rounds to -2 and
    // becomes 65536 - 2 = 65534.
    struct Case {
        double value;
        VARTYPE type;
        uint32_t expected;
    } cases[] = {
        {-1.0, VT_UI4, 4294967295u}, {3.7, VT_UI4, 4},   {-2.5, VT_UI2, 65534},
        {-1.0, VT_UI2, 0xFFFF},      {2.5, VT_UI2, 2},   {3.5, VT_UI2, 4},
    };
    for (const Case& c : cases) {
        TqlVariant v(c.value);
        v.ChangeType(c.type);
        EXPECT_EQ(v.vt, c.type);
        EXPECT_EQ(c.type == VT_UI2 ? v.uiVal : v.ulVal, c.expected) << c.value;
    }
    // The same rule holds through the conversion operators.
    EXPECT_EQ(static_cast<unsigned short>(TqlVariant(-1.0)), 0xFFFF);

    EXPECT_EQ(static_cast<int>(TqlVariant("42")), 42);
    // Conversion to an integer is stricter than to a double: the whole text must be a number, or
    // it throws. An empty variant counts as 0.
    EXPECT_THROW(static_cast<void>(static_cast<int>(TqlVariant("4x2"))), COleException);
    EXPECT_EQ(static_cast<int>(TqlVariant()), 0);
    EXPECT_EQ(TqlVariant(17).GetText(), "17");
    EXPECT_EQ(TqlVariant(2.5).GetText(), "2.5");
    // Text bytes are read as code page 1252, where 0x80 is the euro sign U+20AC. Merely widening
    // each byte would give U+0080 instead.
    TqlVariant cp1252(std::string("\x80 \xE9"));
    const wchar_t* w = static_cast<const wchar_t*>(cp1252);
    EXPECT_EQ(std::wstring(w), std::wstring(L"\u20AC \u00E9"));

    TqlVariant b;
    b = true;
    EXPECT_EQ(static_cast<int>(b), 1);
    TqlVariant platformBool;
    // With a second argument, ChangeType converts that value into this variant. The result holds
    // -1 for true, yet still converts to the integer 1, like the variant's own form.
    platformBool.ChangeType(VT_BOOL, &b);
    EXPECT_EQ(platformBool.boolVal, -1);  // the platform's true
    EXPECT_TRUE(static_cast<bool>(platformBool));
    EXPECT_EQ(static_cast<int>(platformBool), 1);

    try {
        // 70000 is above 32767, the largest short, so the conversion must throw and not cut the
        // value down. FAIL is reached only when nothing was thrown.
        static_cast<void>(static_cast<short>(TqlVariant(70000)));
        FAIL() << "no overflow";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_OVERFLOW);
    }
}

TEST(TqlVariant, NumbersOrTheFallbackWhereNothingConverts) {
    CByteArray bytes{1, 2};
    TqlVariant array;
    array = bytes;
    // The fallback -7 matches no real result, so it shows where a conversion failed. "4x2" fails
    // as a long but reads as 4 for a double, and 1e30 fits a double but no long; the byte array
    // fails both ways.
    struct Case {
        const char* what;
        TqlVariant value;
        long asLong;
        double asDouble;
    } cases[] = {
        {"whole number", TqlVariant(42L), 42, 42.0},
        {"number text", TqlVariant("17"), 17, 17.0},
        {"fraction", TqlVariant(2.5), 2, 2.5},
        {"empty", TqlVariant(), 0, 0.0},
        {"text that is no number", TqlVariant("4x2"), -7, 4.0},
        {"beyond a long", TqlVariant(1e30), -7, 1e30},
        {"byte array", array, -7, -7.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tqlv::ToLong(c.value, -7), c.asLong) << c.what;
        EXPECT_DOUBLE_EQ(tqlv::ToDouble(c.value, -7.0), c.asDouble) << c.what;
    }
}

TEST(TqlVariant, UnsignedAbove0x7FFFFFFFDoesNotOverflow) {
    // Values with the top bit set must not pass through a signed 32-bit step, which would
    // overflow. In the other direction, -1 gives the 32-bit pattern 0xFFFFFFFF even where unsigned
    // long is wider.
    TqlVariant big(0xFFFFFFF0u);  // VT_UI4
    EXPECT_EQ(static_cast<unsigned long>(big), 0xFFFFFFF0ul);
    EXPECT_EQ(static_cast<unsigned int>(big), 0xFFFFFFF0u);
    EXPECT_EQ(static_cast<unsigned long>(TqlVariant(3000000000.0)), 3000000000ul);
    EXPECT_EQ(static_cast<unsigned long>(TqlVariant("4000000000")), 4000000000ul);
    EXPECT_EQ(static_cast<unsigned long>(TqlVariant(-1)), 0xFFFFFFFFul);
}

TEST(TqlVariant, ByteArrayToTextConvertsACopy) {
    CByteArray owner = {0x41, 0x42};
    TqlVariant v;
    v = &owner;
    // The variant turns into text of its own, while the array it borrowed keeps its two bytes.
    v.ChangeType(VT_BSTR);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.bstrVal, "AB");
    EXPECT_EQ(owner, CByteArray({0x41, 0x42}));  // never grown

    CByteArray zero = {0x43, 0x00, 0x44};
    TqlVariant z;
    z = &zero;
    // The text ends at the first zero byte, so 0x44 is left out although the array still has three
    // bytes.
    EXPECT_EQ(z.GetText(), "C");
    EXPECT_EQ(zero.size(), 3u);
    // Other kinds leave a borrowed array as it is.
    z.ChangeType(VT_I4);
    EXPECT_EQ(z.vt, VT_TQLBYTEARRAY);
    EXPECT_EQ(static_cast<CByteArray*>(z), &zero);
}

TEST(TqlVariant, BorrowedArrayIsNeverFreedOrCopied) {
    CByteArray owner = {1, 2, 3};
    {
        // All three variants share one pointer and are destroyed before the owner is checked, so a
        // variant that freed the array would show up there.
        TqlVariant a;
        a = &owner;
        TqlVariant b;
        b = a;
        TqlVariant c(a);
        EXPECT_EQ(static_cast<CByteArray*>(b), &owner);
        EXPECT_EQ(static_cast<CByteArray*>(c), &owner);
        EXPECT_FALSE(a == b);  // two borrowed arrays never compare equal
        static_cast<CByteArray*>(b)->push_back(4);  // writes reach the owner
    }
    EXPECT_EQ(owner, CByteArray({1, 2, 3, 4}));
    // An empty variant yields a null array pointer and does not throw.
    EXPECT_EQ(static_cast<CByteArray*>(TqlVariant()), nullptr);
}

TEST(TqlVariant, Equality) {
    EXPECT_TRUE(TqlVariant(5) == TqlVariant(5));
    EXPECT_FALSE(TqlVariant(5) == TqlVariant(6));
    EXPECT_FALSE(TqlVariant(5) == TqlVariant(static_cast<short>(5)));  // kinds differ
    EXPECT_TRUE(TqlVariant("ab") == TqlVariant("ab"));
    EXPECT_FALSE(TqlVariant("ab") == TqlVariant("abc"));
    EXPECT_TRUE(TqlVariant() == TqlVariant());
    EXPECT_TRUE(TqlVariant(1.25) == TqlVariant(1.25));
    // True in this kind's own form (1) and in the platform's (-1) is one value.
    TqlVariant own, platform, no;
    own = true;
    platform.ChangeType(VT_BOOL, &own);
    no = false;
    EXPECT_TRUE(own == platform);
    EXPECT_FALSE(own != platform);
    EXPECT_FALSE(no == platform);
}

class CountedUnknown : public IUnknown {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    // The count starts at one for the test's own reference. Release only counts and deletes
    // nothing, because the object lives on the stack.
    ULONG refs = 1;
};

TEST(TqlVariant, InterfaceReferences) {
    CountedUnknown unk;
    {
        TqlVariant v;
        // The assignment takes a reference, giving 2. Converting to IUnknown* takes another that
        // the caller must release, and the copy then brings the count back to 3. When the scope
        // ends both variants let go, leaving 1.
        v = &unk;
        EXPECT_EQ(unk.refs, 2u);
        IUnknown* p = static_cast<IUnknown*>(v);
        EXPECT_EQ(p, &unk);
        EXPECT_EQ(unk.refs, 3u);
        p->Release();
        TqlVariant copy(v);
        EXPECT_EQ(unk.refs, 3u);
        TqlVariant& same = v;
        v = same;  // self-assignment keeps the reference
        EXPECT_EQ(unk.refs, 3u);
    }
    EXPECT_EQ(unk.refs, 1u);
    // Unlike the array pointer, an interface asked of a number throws.
    EXPECT_THROW(static_cast<void>(static_cast<IUnknown*>(TqlVariant(3))), COleException);
}

TEST(TqlVariant, AssignmentBetweenAnyTwoKindsCopiesTheValue) {
    CountedUnknown unk;
    const std::string longText(300, 'x');
    std::vector<TqlVariant> kinds;
    kinds.emplace_back();
    kinds.emplace_back(7);
    kinds.emplace_back(2.5);
    kinds.emplace_back("short");
    kinds.emplace_back(longText);
    kinds.emplace_back();
    kinds.back() = CByteArray{1, 2, 3};
    kinds.emplace_back();
    kinds.back() = static_cast<IUnknown*>(&unk);
    // All 49 ordered pairs are tried, so every kind replaces every other and also itself. The old
    // contents have to be given up each time, whatever the new kind is.
    for (size_t from = 0; from < kinds.size(); ++from)
        for (size_t to = 0; to < kinds.size(); ++to) {
            TqlVariant v(kinds[to]);
            v = kinds[from];
            EXPECT_EQ(v.vt, kinds[from].vt) << from << " over " << to;
            // Array kinds are left out of the equality test and are covered by comparing parray
            // below. The text is compared for all kinds, so old text left behind under a new kind
            // is caught.
            if (!(v.vt & VT_ARRAY)) {
                EXPECT_TRUE(v == kinds[from]) << from << " over " << to;
            }
            EXPECT_EQ(v.bstrVal, kinds[from].bstrVal) << from << " over " << to;
            EXPECT_EQ(v.parray, kinds[from].parray) << from << " over " << to;
        }
    // The table's entry and the test's own reference make two; more would mean that one of the
    // temporary variants kept its reference.
    EXPECT_EQ(unk.refs, 2u);  // the one in the table
    // A cleared value keeps no text memory.
    TqlVariant text(longText);
    text.Clear();
    EXPECT_EQ(text.vt, VT_EMPTY);
    // Capacity is checked because an emptied string may still hold its 300-character buffer.
    EXPECT_LT(text.bstrVal.capacity(), longText.size());
    kinds.clear();
    EXPECT_EQ(unk.refs, 1u);
}

TEST(TqlVariant, ByteSafeArrayCopiesTheBytes) {
    CByteArray src = {9, 8};
    TqlVariant v;
    // Assigned by value, the bytes are copied, so changing src afterwards does not reach the
    // variant. GetSize reports 0 for this kind, whereas a borrowed array reports its length.
    v = src;
    src[0] = 0;
    CByteArray out;
    v.Get(out);
    EXPECT_EQ(out, CByteArray({9, 8}));
    EXPECT_EQ(v.GetSize(), 0);
}

}  // namespace
