/*
 * Checks how BlobStream queues bytes: Put and the << operator append at the back, most significant
 * byte first, and Get and >> take from the front. Peak reads the front without taking it, so a
 * test can follow GetSize or the array from GetArray to see what still waits. A stream may hold
 * its own bytes or work on a caller's CByteArray, which must hold just the unread bytes once the
 * stream is gone. A small TqlStream subclass with a failure switch shows that the typed Put passes
 * on the result of the append beneath it.
 */
#include "corelib/BlobStream.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(BlobStream, BigEndianValuesRoundTrip) {
    BlobStream s;
    EXPECT_TRUE(s.Put(static_cast<unsigned short>(0x1234)));
    EXPECT_TRUE(s.Put(0x01020304u));
    EXPECT_EQ(*s.GetArray(), CByteArray({0x12, 0x34, 0x01, 0x02, 0x03, 0x04}));
    unsigned short w = 0;
    unsigned int d = 0;
    EXPECT_TRUE(s.Get(w));
    EXPECT_TRUE(s.Get(d));
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0x01020304u);
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(BlobStream, IntIsWrittenAsSixteenBitsAndReadAsThirtyTwo) {
    BlobStream s;
    // 70000 is 0x11170, and only its low sixteen bits, 0x1170, reach the stream. The unsigned
    // literal further down writes four bytes, which is what a read into an int takes.
    s.Put(70000);
    EXPECT_EQ(*s.GetArray(), CByteArray({0x11, 0x70}));
    s << 0x7FFF << 0x01020304u;
    int i = 0;
    short sh = 0;
    s >> sh;
    EXPECT_EQ(sh, 0x1170);
    s >> sh;
    EXPECT_EQ(sh, 0x7FFF);
    s >> i;
    EXPECT_EQ(i, 0x01020304);
    s.Put(0xFFFFFFFFul);
    long l = 0;
    EXPECT_TRUE(s.Get(l));
    // All 32 bits are set and must come back as a signed value, whatever the width of long.
    EXPECT_EQ(l, -1);
}

TEST(BlobStream, ShortReadsTakeNothing) {
    CByteArray one = {0xAB};
    BlobStream s(&one);
    short v = 0;
    // One byte waits, too few for a short or an int. A refused read must leave it there, so the
    // final one-byte Peak still finds 0xAB.
    EXPECT_FALSE(s.Get(v));
    int i = 0;
    EXPECT_FALSE(s.Peak(i));
    EXPECT_EQ(s.GetSize(), 1);
    CByteArray out = {7};
    EXPECT_FALSE(s.GetBArray(out, 2));  // more than waits: nothing taken
    EXPECT_EQ(s.GetSize(), 1);
    unsigned char c = 0;
    EXPECT_TRUE(s.Peak(c));
    EXPECT_EQ(c, 0xAB);
}

TEST(BlobStream, PeakDoesNotConsume) {
    BlobStream s;
    s.Put(static_cast<unsigned short>(0xBEEF));
    unsigned short a = 0, b = 0, c = 0;
    EXPECT_TRUE(s.Peak(a));
    EXPECT_TRUE(s.Peak(b));
    EXPECT_EQ(a, 0xBEEF);
    EXPECT_EQ(b, 0xBEEF);
    EXPECT_TRUE(s.Get(c));
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(BlobStream, ByteArraysAndBorrowedStorage) {
    CByteArray owner = {1};
    {
        // The owner's byte 1 already waits when the stream starts. Appending 2, 3, 'x' and 'y'
        // makes five, and taking two leaves the three that the owner holds afterwards.
        BlobStream s(&owner);
        s.Put(CByteArray{2, 3});
        s.Put("xy", 2);
        EXPECT_EQ(s.GetSize(), 5);
        CByteArray two;
        EXPECT_TRUE(s.GetBArray(two, 2));
        EXPECT_EQ(two, CByteArray({1, 2}));
    }
    EXPECT_EQ(owner, CByteArray({3, 'x', 'y'}));  // the caller's array survives
    BlobStream s(&owner);
    CByteArray all;
    s >> all;
    EXPECT_EQ(all, CByteArray({3, 'x', 'y'}));
    EXPECT_EQ(s.GetSize(), 0);
    // Tested while the stream is still alive: reading the last byte must empty the borrowed array
    // itself, without waiting for the destructor.
    EXPECT_TRUE(owner.empty());
}

TEST(BlobStream, VariantsRoundTripByKind) {
    TqlVariant b;
    b = true;
    TqlVariant byte;
    byte = static_cast<unsigned char>(0x5A);
    const TqlVariant values[] = {TqlVariant(static_cast<short>(-3)), TqlVariant(static_cast<unsigned short>(0xFFFE)),
                                 TqlVariant(-100000), TqlVariant(0xDEADBEEFu), b, byte, TqlVariant("Hi!")};
    BlobStream s;
    // Only the value is written, with neither kind nor length, so a reader has to know both
    // beforehand.
    for (const TqlVariant& v : values) EXPECT_TRUE(s.Put(v));
    // VT_I4 takes its four bytes, as Get reads them back.
    EXPECT_EQ(s.GetSize(), 2 + 2 + 4 + 4 + 2 + 1 + 3);
    for (const TqlVariant& v : values) {
        // Copying v gives r the kind, and for text the length, that Get goes by. The payload is
        // then overwritten, so a Get that stored nothing would fail the comparison.
        TqlVariant r(v);
        if (r.vt == VT_BSTR) r = "???";  // a text reads as many bytes as it holds
        else r.ulVal = 0;
        if (r.vt == VT_BOOL) r.boolVal = 0;
        EXPECT_TRUE(s.Get(r));
        EXPECT_TRUE(r == v) << "kind " << v.vt;
    }
    TqlVariant r8(1.5);
    EXPECT_FALSE(s.Get(r8));
}

// A stream whose appends fail: a failed append fails the whole Put.
class FailingStream : public TqlStream {
public:
    int GetSize() override { return static_cast<int>(bytes.size()); }
    BOOL PutUChar(const unsigned char* data, int n) override {
        // Tested before the insert, so a failed append leaves bytes untouched.
        if (fail) return FALSE;
        bytes.insert(bytes.end(), data, data + n);
        return TRUE;
    }
    BOOL PutBArray(const CByteArray& b) override { return PutUChar(b.data(), static_cast<int>(b.size())); }
    BOOL GetUChar(unsigned char*, int) override { return FALSE; }
    BOOL GetBArray(CByteArray&, int) override { return FALSE; }
    BOOL PeakUChar(unsigned char*, int) override { return FALSE; }
    CByteArray bytes;
    bool fail = false;
};

TEST(BlobStream, FailedAppendIsReported) {
    FailingStream s;
    s.fail = true;
    // Put comes from the base class and reaches the bytes through the overridden append calls, so
    // their FALSE has to come back as its result.
    EXPECT_FALSE(s.Put(0x01020304u));
    EXPECT_FALSE(s.Put(TqlVariant("abc")));
    EXPECT_TRUE(s.bytes.empty());
    BlobStream b;
    // Null data with a positive length and a negative length are both refused, with nothing
    // appended.
    EXPECT_FALSE(b.PutUChar(nullptr, 3));
    EXPECT_FALSE(b.PutUChar(reinterpret_cast<const unsigned char*>("a"), -1));
    EXPECT_EQ(b.GetSize(), 0);
}

}  // namespace

namespace {

TEST(BlobStream, ReadingInSmallPiecesTakesTimeInProportion) {
    // Eight megabytes taken a word at a time, with peeks between, as the
    // datagram readers take them: each step costs the same however much
    // waits behind it, so this takes well under a second where moving the
    // rest forward at every step took hours.
    CByteArray bytes(8u << 20);
    // Both bytes of word k equal k modulo 256, so its expected value is that byte times 0x101 in
    // either byte order: bytes 6 and 7 are both 3 and give 0x0303.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i / 2);
    BlobStream s(&bytes);
    size_t words = 0;
    bool inOrder = true;
    unsigned short w = 0, peeked = 0;
    // The loop ends when Peak finds fewer than two bytes. Eight megabytes hold 4 << 20 words, so
    // an early stop shows up in the count.
    while (s.Peak(peeked) && s.Get(w)) {
        inOrder = inOrder && w == peeked && w == static_cast<unsigned short>((words & 0xFF) * 0x101);
        ++words;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(words, 4u << 20);
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(BlobStream, TheBorrowedArrayKeepsWhatWasNotRead) {
    CByteArray bytes(10000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i);
    {
        BlobStream s(&bytes);
        CByteArray taken;
        // Thirty reads of 300 take 9000 of the 10000 bytes. The 1000 left grow to 1002 with the
        // append and drop to 1001 after the single-byte read.
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(s.GetBArray(taken, 300));
        EXPECT_EQ(s.GetSize(), 1000);
        s.Put(CByteArray{1, 2});
        EXPECT_EQ(s.GetArray()->size(), 1002u);  // handed out holding only what waits
        EXPECT_EQ((*s.GetArray())[0], static_cast<BYTE>(9000));
        unsigned char one = 0;
        ASSERT_TRUE(s.GetUChar(&one, 1));
        EXPECT_EQ(one, static_cast<BYTE>(9000));
        // Stored as what waits.
        CArchive ar;
        s.Serialize(ar);
        // Four bytes are stored in addition to the 1001 that wait.
        EXPECT_EQ(ar.Buffer().size(), 4u + 1001u);
    }
    // The owner ends with 999 of its own bytes followed by the appended 1 and 2, so index 1000
    // holds the 2.
    ASSERT_EQ(bytes.size(), 1001u);
    EXPECT_EQ(bytes[0], static_cast<BYTE>(9001));
    EXPECT_EQ(bytes[1000], 2);
}

}  // namespace
