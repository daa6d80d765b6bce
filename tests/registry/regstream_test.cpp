// The registry's datagram stream over a device stream held in memory.
#include "registry/RegStream.h"

#include <gtest/gtest.h>

#include "tests/registry/MemoryStreamIO.h"

#include <algorithm>
#include <deque>
#include <functional>

namespace {

TEST(RegStream, WithoutStreamReadsFailAndWritesAreDropped) {
    RegStream s;
    unsigned char b[2] = {};
    CByteArray arr{1, 2};
    // With no stream attached the size is -1, which a caller can tell apart from the 0 of an
    // attached stream that has been read empty.
    EXPECT_EQ(s.GetSize(), -1);
    EXPECT_FALSE(s.PutUChar(b, 2));
    EXPECT_FALSE(s.PutBArray(arr));
    EXPECT_FALSE(s.GetUChar(b, 1));
    // A length of -1 asks for everything that waits; without a stream even this open-ended request
    // fails instead of returning an empty array.
    EXPECT_FALSE(s.GetBArray(arr, -1));
    EXPECT_FALSE(s.PeakUChar(b, 1));
    EXPECT_FALSE(s.Flush());
    unsigned short w = 7;
    EXPECT_FALSE(s.Get(w));
}

TEST(RegStream, WritesBigEndianFieldsAndFlushesOnePacket) {
    MemoryStreamIO io;
    RegStream s;
    s.SetStreamIO(&io);
    EXPECT_TRUE(s.Put(static_cast<unsigned short>(0x1234)));
    EXPECT_TRUE(s.Put(0x89ABCDEFu));
    CByteArray tail{0x55};
    EXPECT_TRUE(s.Put(tail));
    // The three puts must leave as one datagram of 2 + 4 + 1 = 7 bytes, high byte first, with the
    // array added raw and without a length prefix.
    EXPECT_TRUE(s.Flush());
    ASSERT_EQ(io.Sent().size(), 1u);
    EXPECT_EQ(io.Sent()[0], (std::vector<BYTE>{0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x55}));
}

TEST(RegStream, TransportFailuresReachTheCallerAsFailure) {
    MemoryStreamIO io;
    io.FailWrites();
    RegStream s;
    s.SetStreamIO(&io);
    // The put itself must already report the failure, not only the flush after it.
    EXPECT_FALSE(s.Put(static_cast<unsigned short>(1)));
    EXPECT_FALSE(s.Flush());
}

TEST(RegStream, ShortDataIsLeftInPlace) {
    struct Case {
        const char* what;
        std::vector<BYTE> waiting;
        std::function<BOOL(RegStream&)> op;
    };
    const std::vector<Case> cases = {
        {"16-bit get, one byte waits", {0x01}, [](RegStream& s) { unsigned short v = 0; return s.Get(v); }},
        {"32-bit get, three bytes wait", {1, 2, 3}, [](RegStream& s) { unsigned int v = 0; return s.Get(v); }},
        {"peek 4 of 3", {1, 2, 3}, [](RegStream& s) { unsigned char b[4]; return s.PeakUChar(b, 4); }},
        {"array of 4 of 3", {1, 2, 3}, [](RegStream& s) { CByteArray a; return s.GetBArray(a, 4); }},
    };
    for (const auto& c : cases) {
        MemoryStreamIO io;
        io.Receive(c.waiting);
        RegStream s;
        s.SetStreamIO(&io);
        EXPECT_FALSE(c.op(s)) << c.what;
        // A read that fails must consume nothing: with three of four bytes waiting the size stays
        // 3, so the same read can be repeated once the rest arrives.
        EXPECT_EQ(s.GetSize(), static_cast<int>(c.waiting.size())) << c.what;
    }
}

TEST(RegStream, ReadsAndPeeksTheMostRecentStream) {
    MemoryStreamIO first, second;
    first.Receive({0xFF, 0xFF});
    second.Receive({0x12, 0x34, 0x00, 0x00, 0x00, 0x2A, 9, 8});
    RegStream s;
    s.SetStreamIO(&first);
    // The second call replaces the first stream, so from here on only the bytes of the second may
    // be read.
    s.SetStreamIO(&second);
    unsigned short peeked = 0, w = 0;
    EXPECT_TRUE(s.Peak(peeked));
    EXPECT_EQ(peeked, 0x1234);
    // Peeking took nothing, so all 8 bytes still wait and the next get returns the same 0x1234.
    EXPECT_EQ(s.GetSize(), 8);
    EXPECT_TRUE(s.Get(w));
    EXPECT_EQ(w, 0x1234);
    unsigned int dw = 0;
    EXPECT_TRUE(s.Get(dw));
    EXPECT_EQ(dw, 42u);
    CByteArray rest;
    // After 2 and 4 bytes are read, -1 takes the remaining 8 - 6 = 2.
    EXPECT_TRUE(s.GetBArray(rest, -1));
    EXPECT_EQ(rest, (CByteArray{9, 8}));
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(first.Waiting(), 2u);
}

}  // namespace
