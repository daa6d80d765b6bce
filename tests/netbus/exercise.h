// Every function code and typed form against a server that holds the test
// peers' common data.
#pragma once
#include "netbus/MbModbus.h"

#include <gtest/gtest.h>

// The whole register and coil vocabulary against a server holding the
// peers' common data (holding i = i, input i = 1000 + i, coil i on when
// i % 3 == 0, input bit i on when i is odd).
inline void ExerciseEveryFunction(MbModbus& m) {
    // A failed ASSERT returns from this function only, not from the calling test. The writes below
    // change the server's data, so a second run needs fresh data: coil 0, for one, starts on and
    // is left off. 125 is the most registers one read may ask for.
    std::vector<WORD> regs(125);
    ASSERT_EQ(m.ReadOutputRegisters(1, 10, 125, regs), 0);
    for (int i = 0; i < 125; ++i) ASSERT_EQ(regs[i], 10 + i);
    ASSERT_EQ(m.ReadInputRegisters(1, 5, 3, regs), 0);
    EXPECT_EQ(regs[0], 1005);
    EXPECT_EQ(regs[2], 1007);
    // One byte per coil, 0 or 1; 2000 is the protocol's limit for one read.
    std::vector<BYTE> bits(2000);
    ASSERT_EQ(m.ReadOutputStatus(1, 0, 2000, bits), 0);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(bits[i], i % 3 == 0 ? 1 : 0) << i;
    ASSERT_EQ(m.ReadInputStatus(1, 3, 10, bits), 0);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(bits[i], (3 + i) % 2) << i;

    // The casts pick the unsigned and the signed overload. Both registers are then read as short,
    // so 0xBEEF must keep its bits and -5 its sign.
    ASSERT_EQ(m.PresetSingleRegister(1, 900, static_cast<WORD>(0xBEEF)), 0);
    ASSERT_EQ(m.PresetSingleRegister(1, 901, static_cast<short>(-5)), 0);
    std::vector<short> s(2);
    ASSERT_EQ(m.ReadOutputRegisters(1, 900, 2, s), 0);
    EXPECT_EQ(static_cast<WORD>(s[0]), 0xBEEF);
    EXPECT_EQ(s[1], -5);
    // A multiple write carries at most 123 registers, two fewer than a read.
    std::vector<WORD> many(123);
    for (int i = 0; i < 123; ++i) many[i] = static_cast<WORD>(0x1000 + i);
    ASSERT_EQ(m.PresetMultipleRegisters(1, 700, 123, many), 0);
    ASSERT_EQ(m.ReadOutputRegisters(1, 700, 123, regs), 0);
    for (int i = 0; i < 123; ++i) ASSERT_EQ(regs[i], 0x1000 + i);

    // Order 1 puts the high word first, order 0 the low word. Counts are in values, not registers:
    // three floats fill 600 to 605, two doubles 620 to 627.
    for (WORD order : {0, 1}) {
        std::vector<float> f{1.5f, -2.25f, 3e10f};
        ASSERT_EQ(m.PresetMultipleRegisters(1, 600, 3, f, order), 0);
        std::vector<WORD> raw(2);
        ASSERT_EQ(m.ReadOutputRegisters(1, 600, 2, raw), 0);
        EXPECT_EQ(order ? raw[0] : raw[1], 0x3FC0) << order;  // 1.5f = 0x3FC00000
        std::vector<float> back(3);
        ASSERT_EQ(m.ReadOutputRegisters(1, 600, 3, back, order), 0);
        EXPECT_EQ(back, f);
        std::vector<double> d{1.0 / 3, -8.5e-200};
        ASSERT_EQ(m.PresetMultipleRegisters(1, 620, 2, d, order), 0);
        ASSERT_EQ(m.ReadOutputRegisters(1, 620, 1, raw), 0);
        // 1.0 / 3 is 0x3FD5555555555555, so the first register holds 0x3FD5 with the high word
        // first and 0x5555 otherwise.
        EXPECT_EQ(raw[0], order ? 0x3FD5 : 0x5555);
        std::vector<double> dback(2);
        ASSERT_EQ(m.ReadOutputRegisters(1, 620, 2, dback, order), 0);
        EXPECT_EQ(dback, d);
        ASSERT_EQ(m.PresetSingleRegister(1, 640, 2.5f, order), 0);
        ASSERT_EQ(m.PresetSingleRegister(1, 650, -0.125, order), 0);
        std::vector<float> one(1);
        std::vector<double> oned(1);
        ASSERT_EQ(m.ReadOutputRegisters(1, 640, 1, one, order), 0);
        ASSERT_EQ(m.ReadOutputRegisters(1, 650, 1, oned, order), 0);
        EXPECT_EQ(one[0], 2.5f);
        EXPECT_EQ(oned[0], -0.125);
    }

    ASSERT_EQ(m.ForceSingleCoil(1, 1, 7), 0);  // non-zero: on
    ASSERT_EQ(m.ForceSingleCoil(1, 0, FALSE), 0);
    std::vector<BYTE> pattern(1968);
    // Any non-zero byte means on, so a 3 must read back as 1. The 1968 coils are the limit for one
    // write.
    for (int i = 0; i < 1968; ++i) pattern[i] = (i % 5 == 0) ? 3 : 0;
    ASSERT_EQ(m.ReadOutputStatus(1, 0, 2, bits), 0);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 1);
    ASSERT_EQ(m.ForceMultipleCoils(1, 10, 1968, pattern), 0);
    ASSERT_EQ(m.ReadOutputStatus(1, 10, 1968, bits), 0);
    for (int i = 0; i < 1968; ++i) ASSERT_EQ(bits[i], i % 5 == 0 ? 1 : 0) << i;

    // Illegal data address from the server.
    EXPECT_EQ(m.ReadOutputRegisters(1, 1000, 1, regs), 0x8002);
    // The result is 0x8000 plus the device's exception code, here 2.
    EXPECT_EQ(m.ErrorMessage(0x8002), "exception code [Illegal data address]");
}

