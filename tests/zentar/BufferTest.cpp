// The stream's byte buffers: the fixed packet capacity of the out buffer and
// the queue of the in buffer.
#include "zentar/InBuffer.h"
#include "zentar/OutBuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Each case drives its own fresh buffer through the public calls and checks the size or free space
// it reports, so the cases share no state and can run in any order.
TEST(OutBufferTest, CapacityIsEnforcedAndTakeAllEmpties) {
    OutBuffer out;
    EXPECT_EQ(out.GetFree(), 240);
    EXPECT_TRUE(out.IsEmpty());
    std::vector<BYTE> block(240, 0x5A);
    out.Append(block.data(), 240);
    EXPECT_EQ(out.GetFree(), 0);
    EXPECT_FALSE(out.IsEmpty());
    // One byte more does not fit: refused whole, nothing written past the block.
    BYTE extra = 1;
    EXPECT_THROW(out.Append(&extra, 1), std::length_error);
    EXPECT_THROW(out.Append(&extra, -1), std::length_error);
    EXPECT_EQ(out.GetCount(), 240);

    // The buffer still holds 240 bytes here, so without the reset the ten-byte append would throw.
    out.Reset();
    std::vector<BYTE> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    out.Append(ten.data(), 10);
    EXPECT_EQ(out.TakeAll(), ten);
    EXPECT_EQ(out.GetFree(), 240);
    EXPECT_TRUE(out.TakeAll().empty());
}

TEST(InBufferTest, ReadArrayReplacesOnAllAndAppendsOnCount) {
    InBuffer in;
    in.AppendArray({1, 2, 3});
    std::vector<BYTE> target = {9, 9};
    // A count of -1 takes the whole queue and replaces the target, so both 9s go.
    in.ReadArray(&target, -1);
    EXPECT_EQ(target, (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(in.GetSize(), 0);

    in.AppendArray({1, 2, 3});
    target = {9};
    // Asking for 5 with 3 queued takes those 3 without throwing, and keeps the 9 in front.
    in.ReadArray(&target, 5);
    EXPECT_EQ(target, (std::vector<BYTE>{9, 1, 2, 3}));
    EXPECT_EQ(in.GetSize(), 0);
}

TEST(InBufferTest, ReadBeyondTheQueueThrowsAndKeepsIt) {
    InBuffer in;
    in.AppendByte(7);
    in.AppendByte(8);
    BYTE target[4] = {};
    EXPECT_THROW(in.Read(target, 4), std::invalid_argument);
    EXPECT_THROW(in.Peek(target, 3), std::invalid_argument);
    // Unlike in ReadArray, -1 does not mean everything here; it is refused.
    EXPECT_THROW(in.Read(target, -1), std::invalid_argument);
    EXPECT_EQ(in.GetSize(), 2);
    in.Peek(target, 2);
    EXPECT_EQ(in.GetSize(), 2);
    in.Read(target, 2);
    EXPECT_EQ(target[0], 7);
    EXPECT_EQ(target[1], 8);
    EXPECT_EQ(in.GetSize(), 0);
}

TEST(InBufferTest, AppendWordArrayStopsAtTheArray) {
    InBuffer in;
    std::vector<WORD> words = {0x0102, 0x0304};
    // The count is cut to the two words present: 2 * 2 = 4 bytes.
    in.AppendWordArray(&words, 5);
    EXPECT_EQ(in.GetSize(), 4);
    in.AppendWordArray(&words, 1);
    EXPECT_EQ(in.GetSize(), 6);
}
