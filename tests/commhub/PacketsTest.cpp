/*
 * Checks the Modbus RTU frame layer: the CRC, the request frames an engine builds, the checking
 * and decoding of replies, and the masking of values in hex dumps. Expected results come from
 * libmodbus and pymodbus where they can be asked, and otherwise from bytes written out by hand.
 * Requests start in Item and pass through BuildRequestPacket. Replies start in Frame, get their
 * checksum from WithCRC and go to the engine's checks. The engines are not started here, as these
 * calls work on bytes alone.
 */
#include "CommhubEnv.h"
#include "commhub/CRC16.h"
#include "commhub/FlashProtocol.h"
#include "commhub/Packet.h"
#include "commhub/ModbusDataItem.h"
#include "datacell/Bit.h"
#include "datacell/UInt16.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <cstdio>
#include <memory>
#include <thread>

namespace {

// Takes ints so that call sites can list literals without a narrowing error; each is cut to its
// low byte.
std::vector<BYTE> Frame(std::initializer_list<int> bytes) {
    std::vector<BYTE> f;
    for (int b : bytes) f.push_back(static_cast<BYTE>(b));
    return f;
}

TEST(CRC16, KnownFrameAndPythonAgree) {
    const auto f = Frame({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
    // On the line this frame ends in 84 0A, so the high byte of the returned number is the one
    // sent first.
    EXPECT_EQ(CRC16(f.data(), 6), 0x840A);
    // pymodbus's CRC over a longer, varied frame: the byte it sends first is
    // the high byte of its number, as ours.
    std::vector<BYTE> data;
    // The cast wraps the sequence at 256: i = 6 gives 233, i = 7 gives 270, stored as 14.
    for (int i = 0; i < 200; ++i) data.push_back(static_cast<BYTE>(i * 37 + 11));
    std::string hex;
    // Two hex digits and the terminating zero need three bytes.
    char buf[4];
    for (BYTE b : data) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
    }
    std::string script =
        "from pymodbus.utilities import computeCRC\nprint(computeCRC(bytes.fromhex('" + hex + "')))\n";
    // The script holds only single quotes, so the double quotes around it carry it through the
    // shell whole, newline included.
    std::string cmd = "/usr/bin/python3 -c \"" + script + "\"";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    unsigned theirs = 0;
    // If Python or pymodbus fails, no number is printed and the test stops here instead of
    // comparing with 0.
    ASSERT_EQ(fscanf(p, "%u", &theirs), 1);
    pclose(p);
    EXPECT_EQ(CRC16(data.data(), static_cast<WORD>(data.size())), theirs);
}

// An item as a client builds it, in the engine's byte order.
ProtocolItem Item(COMMAND command, FUNCTION_GROUP group, int start, int count, std::vector<uint16_t> values = {}) {
    auto msg = std::make_unique<MsgItem>();
    msg->SetCommand(command);
    msg->SetPDI(std::make_unique<ModbusDataItem>("", start, count, group));
    // Without values the item carries no atom, which is how a write with no data is made below.
    // Coils take one 16-bit word each, not packed bits.
    if (!values.empty()) {
        if (group == FG_COIL) msg->SetAtom(std::make_unique<Bit>(static_cast<int>(values.size()), values.data()));
        else msg->SetAtom(std::make_unique<UInt16>(static_cast<int>(values.size()), values.data()));
    }
    return ProtocolItem(std::move(msg), {7}, 0);
}

// Pairs a libmodbus call with the item that must give the same bytes. Item addresses count from 1
// and libmodbus addresses from 0, so start 10 goes with address 9.
struct FrameCase {
    const char* name;
    std::function<void(modbus_t*)> call;
    ProtocolItem item;
};

// Every request frame is what libmodbus puts on the line for the same call.
TEST(Frames, MatchLibmodbusOnAPseudoTerminal) {
    auto& env = chtest::Home();
    env.Reset();
    nbtest::PtyPair pty;
    ASSERT_TRUE(pty.Start(env.Dir(), "frames"));
    plat::SerialPort line;
    ASSERT_TRUE(line.Open(pty.B()));
    ASSERT_TRUE(line.Configure(19200, 8, NOPARITY, TWOSTOPBITS, 0));
    modbus_t* ctx = modbus_new_rtu(pty.A().c_str(), 19200, 'N', 8, 2);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_connect(ctx), 0);
    modbus_set_slave(ctx, 7);
    // Nobody answers on this line, so each call ends by this time-out; 20 ms keeps the loop short.
    modbus_set_response_timeout(ctx, 0, 20000);

    std::vector<FrameCase> cases;
    cases.push_back({"read coils", [](modbus_t* c) { uint8_t b[16]; modbus_read_bits(c, 0, 12, b); },
                     Item(MSG_READ, FG_COIL, 1, 12)});
    cases.push_back({"read inputs", [](modbus_t* c) { uint8_t b[16]; modbus_read_input_bits(c, 99, 3, b); },
                     Item(MSG_READ, FG_INPUT_STATUS, 100, 3)});
    cases.push_back({"read holding", [](modbus_t* c) { uint16_t r[8]; modbus_read_registers(c, 9, 5, r); },
                     Item(MSG_READ, FG_HOLDING_REGISTER, 10, 5)});
    cases.push_back({"read input regs", [](modbus_t* c) { uint16_t r[13]; modbus_read_input_registers(c, 9979, 13, r); },
                     Item(MSG_READ, FG_INPUT_REGISTER, 9980, 13)});
    // A coil value other than zero means on: 5 must give the same frame as libmodbus's 1.
    cases.push_back({"write coil", [](modbus_t* c) { modbus_write_bit(c, 4, 1); }, Item(MSG_WRITE, FG_COIL, 5, 1, {5})});
    cases.push_back({"write coil off", [](modbus_t* c) { modbus_write_bit(c, 4, 0); }, Item(MSG_WRITE, FG_COIL, 5, 1, {0})});
    cases.push_back({"write register", [](modbus_t* c) { modbus_write_register(c, 0, 0x1234); },
                     Item(MSG_WRITE, FG_HOLDING_REGISTER, 1, 1, {0x1234})});
    // Three registers need the multiple-write function, while the single register above uses the
    // single-write one, so the count decides the form of the frame.
    cases.push_back({"write registers",
                     [](modbus_t* c) { const uint16_t v[] = {1, 0xBEEF, 300}; modbus_write_registers(c, 19, 3, v); },
                     Item(MSG_WRITE, FG_HOLDING_REGISTER, 20, 3, {1, 0xBEEF, 300})});
    cases.push_back({"write coils",
                     [](modbus_t* c) { const uint8_t v[] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1}; modbus_write_bits(c, 0, 10, v); },
                     Item(MSG_WRITE, FG_COIL, 1, 10, {1, 0, 1, 1, 0, 0, 0, 0, 1, 1})});

    FlashProtocol engine(nullptr);
    for (auto& c : cases) {
        // The libmodbus call blocks waiting for a reply, so it runs on its own thread while this
        // one reads the other end.
        std::thread master([&] { c.call(ctx); });
        std::vector<BYTE> got(64);
        DWORD n = 0;
        ASSERT_TRUE(line.ReadFor(got.data(), 64, n, 2000, 30)) << c.name;
        // The thread uses c and ctx by reference; it must end before the next case uses the same
        // context.
        master.join();
        // Cut to the bytes received, so the comparison covers the frame's length and CRC as well.
        got.resize(n);
        Packet ours;
        ASSERT_TRUE(engine.BuildRequestPacket(c.item, 7, ours)) << c.name;
        EXPECT_EQ(got, std::vector<BYTE>(ours.GetBuffer(), ours.GetBuffer() + ours.GetSize())) << c.name;
    }
    modbus_close(ctx);
    modbus_free(ctx);
}

TEST(Frames, TenCoilsPackLowBitFirst) {
    FlashProtocol engine(nullptr);
    Packet p;
    ASSERT_TRUE(engine.BuildRequestPacket(Item(MSG_WRITE, FG_COIL, 1, 10, {1, 0, 1, 1, 0, 0, 0, 0, 1, 1}), 1, p));
    // Slave, function, two address bytes, two count bytes, the byte count, two data bytes and two
    // CRC bytes make 11.
    ASSERT_EQ(p.GetSize(), 11);
    EXPECT_EQ(p.GetBuffer()[6], 2);
    // Coils 1, 3 and 4 are on, giving 1 + 4 + 8 = 0x0D; coils 9 and 10 fill the low bits of the
    // next byte, giving 3.
    EXPECT_EQ(p.GetBuffer()[7], 0x0D);
    EXPECT_EQ(p.GetBuffer()[8], 0x03);
}

TEST(Frames, ItemsWithoutAFrameBuildNothing) {
    FlashProtocol engine(nullptr);
    Packet p;
    // A size of 3 marks the packet, so a refused build that still changed it would show.
    p.SetBuffer(3, nullptr);
    EXPECT_FALSE(engine.BuildRequestPacket(Item(MSG_WRITE, FG_HOLDING_REGISTER, 1, 1), 1, p));  // no data
    EXPECT_FALSE(engine.BuildRequestPacket(Item(MSG_WRITE, FG_INPUT_REGISTER, 1, 1, {1}), 1, p));
    EXPECT_FALSE(engine.BuildRequestPacket(Item(MSG_WRITE, FG_INPUT_STATUS, 1, 1, {1}), 1, p));
    // Modbus allows at most 123 registers in one write, so 124 is the first count to be refused.
    std::vector<uint16_t> many(124, 1);
    EXPECT_FALSE(engine.BuildRequestPacket(Item(MSG_WRITE, FG_HOLDING_REGISTER, 1, 124, many), 1, p));
    EXPECT_EQ(p.GetSize(), 3);  // the previous packet is untouched
}

std::vector<BYTE> WithCRC(std::vector<BYTE> f) {
    AppendCRC(f);
    return f;
}

TEST(Replies, CompletenessCheck) {
    FlashProtocol engine(nullptr);
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        bool complete;
        int32_t status;
    };
    auto good3 = WithCRC(Frame({7, 3, 4, 0, 1, 0, 2}));
    auto badcrc = good3;
    // Bytes 7 and 8 are the CRC, after the 3-byte header and 4 data bytes.
    std::swap(badcrc[7], badcrc[8]);
    // A read reply is complete at 3 + announced bytes + 2. Announcing 10 needs 15 bytes, so the 13
    // given are incomplete even though their CRC is right. Only a full-length frame with a wrong
    // CRC reports an error status.
    std::vector<Case> cases = {
        {"two bytes", Frame({7, 3}), false, 0},
        {"read, all", good3, true, 0},
        {"read, short", std::vector<BYTE>(good3.begin(), good3.end() - 1), false, 0},
        {"read, CRC swapped", badcrc, false, ER_CRC},
        {"read announcing 10 bytes with 8", WithCRC(Frame({7, 3, 10, 0, 1, 0, 2, 0, 3, 0, 4})), false, 0},
        {"exception", WithCRC(Frame({7, 0x83, 2})), true, 0},
        {"write echo", WithCRC(Frame({7, 6, 0, 1, 0x12, 0x34})), true, 0},
        {"unknown function", WithCRC(Frame({7, 0x41, 1, 2, 3, 4, 5, 6})), false, 0},
    };
    for (const auto& c : cases) {
        // Starting from -1 proves that the check writes the status in every case, also when the
        // reply is merely incomplete.
        int32_t status = -1;
        EXPECT_EQ(engine.IsCompletePacket(c.bytes.data(), static_cast<int>(c.bytes.size()), status) != 0, c.complete) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
}

TEST(Replies, ValidationAndDecoding) {
    FlashProtocol engine(nullptr);
    Packet request;
    ASSERT_TRUE(engine.BuildRequestPacket(Item(MSG_READ, FG_HOLDING_REGISTER, 10, 2), 7, request));
    struct Case {
        const char* name;
        std::vector<BYTE> reply;
        bool valid;
        int32_t status;
    } cases[] = {
        {"good", WithCRC(Frame({7, 3, 4, 0, 1, 0, 2})), true, 0},
        {"other slave", WithCRC(Frame({8, 3, 4, 0, 1, 0, 2})), false, ER_BAD_PACKET},
        {"other function", WithCRC(Frame({7, 4, 4, 0, 1, 0, 2})), false, ER_BAD_PACKET},
        {"exception 2", WithCRC(Frame({7, 0x83, 2})), false, ER_EXCEPTION},
        {"exception of an undefined code", WithCRC(Frame({7, 0x83, 0x0C})), false, ER_BAD_PACKET},
        {"exception of another function", WithCRC(Frame({7, 0x84, 2})), false, ER_BAD_PACKET},
        {"bad crc", Frame({7, 3, 4, 0, 1, 0, 2, 0, 0}), false, ER_CRC},
        {"too short", Frame({7, 3}), false, 0},
    };
    for (const auto& c : cases) {
        Packet response(static_cast<int>(c.reply.size()), c.reply.data(), 1, 850);
        EXPECT_EQ(engine.IsValidPacket(request, response) != 0, c.valid) << c.name;
        EXPECT_EQ(response.m_nStatus, c.status) << c.name;
    }
    const auto good = WithCRC(Frame({7, 3, 4, 0x12, 0x34, 0, 2}));
    auto decoded = engine.DecodeResponse(Packet(static_cast<int>(good.size()), good.data(), 9, 850));
    // Only the data bytes remain, still high byte first; the slave number moves to the address.
    ASSERT_EQ(decoded->GetBufSize(), 4);
    EXPECT_EQ(decoded->GetBuffer()[0], 0x12);
    EXPECT_EQ(decoded->GetAddress(0), 7u);
    const auto bits = WithCRC(Frame({7, 1, 1, 0x05}));
    decoded = engine.DecodeResponse(Packet(static_cast<int>(bits.size()), bits.data(), 9, 850));
    // One data byte becomes eight 16-bit values, high byte first. 0x05 has bits 0 and 2 set, so
    // the low bytes at 1 and 5 are 1 and the one at 3 is 0.
    ASSERT_EQ(decoded->GetBufSize(), 16);
    EXPECT_EQ(decoded->GetBuffer()[1], 1);
    EXPECT_EQ(decoded->GetBuffer()[3], 0);
    EXPECT_EQ(decoded->GetBuffer()[5], 1);
}

}  // namespace

namespace {

// Registry datagrams travel inside frames: a dump hides the value of a
// guarded parameter's write from where it starts, however the frame aligns it.
TEST(Frames, DumpsHideTheValueOfAGuardedRegistryWrite) {
    // The six header bytes stay readable and everything after them is masked up to the frame's
    // end, so 12 34 behind the first value is hidden too.
    struct Case {
        std::vector<BYTE> frame;
        std::string shown;
    } cases[] = {
        // Setup.ModulePrivilegedKey written with 0x5A3C
        {{0x01, 0x5A, 0x50, 0xA9, 0x23, 0x83, 0x00, 0x05, 0x5A, 0x3C, 0x12, 0x34},
         "01 5a 50 a9 23 83 00 05 xx xx xx xx "},
        // the same one byte later (an odd-length value before it)
        {{0x01, 0x5A, 0x07, 0x50, 0xA9, 0x23, 0x83, 0x00, 0x05, 0x5A, 0x3C}, "01 5a 07 50 a9 23 83 00 05 xx xx "},
        // EthernetHTTP.Password
        {{0x51, 0x66, 0x25, 0x17, 0x00, 0x05, 0x61}, "51 66 25 17 00 05 xx "},
        // a read of the key (command 4), a write of another parameter, and a header without its value
        {{0x50, 0xA9, 0x23, 0x83, 0x00, 0x04, 0x5A, 0x3C}, "50 a9 23 83 00 04 5a 3c "},
        {{0x50, 0xA9, 0x23, 0x84, 0x00, 0x05, 0x5A, 0x3C}, "50 a9 23 84 00 05 5a 3c "},
        {{0x50, 0xA9, 0x23, 0x83, 0x00, 0x05}, "50 a9 23 83 00 05 "},
    };
    // FALSE means the frame is not marked secret as a whole, so the masking must come from finding
    // the header in the bytes.
    for (const auto& c : cases)
        EXPECT_EQ(Packet::HexBytes(c.frame.data(), static_cast<int>(c.frame.size()), FALSE), c.shown);
    Packet packet(static_cast<int>(cases[0].frame.size()), cases[0].frame.data(), 7, 1000);
    EXPECT_EQ(packet.Dump().find("5a 3c"), std::string::npos);
}

}  // namespace
