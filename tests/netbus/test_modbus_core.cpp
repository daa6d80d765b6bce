// The master's own logic against a scripted transport: requests on the wire,
// reply checks, repetition, result codes and texts, the exception, word orders.
#include "netbus/MbModbus.h"
#include "trace_capture.h"

#include <cstring>
#include <deque>
#include <gtest/gtest.h>

namespace {

// One scripted outcome of an exchange. A non-zero result stands for a transport failure, and bytes
// is then not delivered. With result 0, bytes is the frame without any checksum or transport
// header.
struct Reply {
    WORD result;
    std::vector<BYTE> bytes;  // unit, function, data
};

// Replaces only the transport of the master, so framing of requests, reply checks, retries and
// decoding run as the real code. A test queues outcomes with Answer and Fail, calls a master
// function, then looks at the result and at the frames kept in sent.
class FakeMaster : public MbModbus {
public:
    std::vector<std::vector<BYTE>> sent;
    // Outcomes in the order they are used. The last one is not removed, so a single Answer or Fail
    // serves any number of exchanges.
    std::deque<Reply> replies;
    WORD TxRxMessage(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response, WORD responseLength,
                     WORD* actualLength) override {
        // Recorded before any outcome is chosen, so failed attempts count in sent too. Only the
        // first queryLength bytes are the request; the vector may be longer.
        sent.emplace_back(query.begin(), query.begin() + queryLength);
        if (response.size() < responseLength) response.resize(responseLength, 0);
        // With nothing queued the device is silent.
        if (replies.empty()) return MB_RESULT_TIMEOUT;
        Reply r = replies.front();
        // Keeping the last entry lets one Fail(1) feed every attempt of a retried request, while
        // Fail followed by Answer gives one failure and then success.
        if (replies.size() > 1) replies.pop_front();
        // A failure leaves actualLength unset and puts no reply bytes into response.
        if (r.result != 0) return r.result;
        // A reply longer than the caller expected must still fit, or the copy below would run past
        // the end of the vector.
        if (response.size() < r.bytes.size()) response.resize(r.bytes.size());
        std::copy(r.bytes.begin(), r.bytes.end(), response.begin());
        // The real reply size. The response was padded with zeros up to responseLength, so a reply
        // that was cut short shows only in this count.
        if (actualLength) *actualLength = static_cast<WORD>(r.bytes.size());
        return 0;
    }
    BOOL IsActive() override { return TRUE; }
    std::string WhoAmI() override { return "fake"; }
    void Answer(std::vector<BYTE> bytes) { replies.push_back({0, std::move(bytes)}); }
    void Fail(WORD result) { replies.push_back({result, {}}); }
};

// Builds the reply to a register read, each register high byte first. Unit 1, function 3 and the
// register 0x1234 give 1, 3, 2, 0x12, 0x34. The count is one byte, so regs may hold at most 127
// entries; the tests go up to 125.
std::vector<BYTE> RegisterReply(BYTE unit, BYTE fc, const std::vector<WORD>& regs) {
    std::vector<BYTE> r{unit, fc, static_cast<BYTE>(regs.size() * 2)};
    for (WORD w : regs) {
        r.push_back(static_cast<BYTE>(w >> 8));
        r.push_back(static_cast<BYTE>(w & 0xFF));
    }
    return r;
}

TEST(ModbusMaster, RequestsOnTheWire) {
    FakeMaster m;
    // This one reply answers every request below, although it fits only the write of 9 to register
    // 5. That does no harm, because the frame is recorded before the reply is judged and the
    // results are not looked at here.
    m.Answer({1, 6, 0, 5, 0, 9});
    std::vector<WORD> regs(10);
    m.ReadOutputRegisters(1, 0, 10, regs);
    EXPECT_EQ(m.sent.back(), (std::vector<BYTE>{1, 3, 0, 0, 0, 10}));
    m.ReadInputRegisters(2, 0x1234, 3, regs);
    EXPECT_EQ(m.sent.back(), (std::vector<BYTE>{2, 4, 0x12, 0x34, 0, 3}));
    m.PresetMultipleRegisters(1, 7, 2, std::vector<WORD>{0x0102, 0xA0B0});
    EXPECT_EQ(m.sent.back(), (std::vector<BYTE>{1, 16, 0, 7, 0, 2, 4, 1, 2, 0xA0, 0xB0}));
    m.PresetSingleRegister(1, 5, static_cast<WORD>(9));
    EXPECT_EQ(m.sent.back(), (std::vector<BYTE>{1, 6, 0, 5, 0, 9}));
    m.PresetSingleRegister(1, 5, static_cast<short>(-2));
    // A negative short travels as its two's complement: -2 is 0xFFFE.
    EXPECT_EQ(m.sent.back(), (std::vector<BYTE>{1, 6, 0, 5, 0xFF, 0xFE}));
    std::vector<BYTE> coils{1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    m.ForceMultipleCoils(3, 0x13, 10, coils);
    // Coils are packed lowest bit first. The first eight (1,0,1,1,0,0,0,0) set bits 0, 2 and 3,
    // which is 0x0D; the last two set bits 0 and 1 of a second byte, 0x03.
    EXPECT_EQ(m.sent.back(), (std::vector<BYTE>{3, 15, 0, 0x13, 0, 10, 2, 0x0D, 0x03}));
    m.LoopbackTest(4);
    EXPECT_EQ(m.sent.back(), (std::vector<BYTE>{4, 8, 0, 0, MbModbus::LOOPBACK_PATTERN >> 8, MbModbus::LOOPBACK_PATTERN & 0xFF}));
}

TEST(ModbusMaster, ForceSingleCoilAnyNonZeroSwitchesOn) {
    // 0x100 is the telling value: its low byte is zero, so a master that narrowed the flag to a
    // byte would switch the coil off.
    for (BOOL v : {0, 1, 2, -1, 0x100}) {
        FakeMaster m;
        m.Answer({});
        m.ForceSingleCoil(1, 3, v);
        ASSERT_EQ(m.sent.size(), 1u);
        EXPECT_EQ(m.sent[0][4], v ? 0xFF : 0x00) << v;
        EXPECT_EQ(m.sent[0][5], 0x00);
    }
}

TEST(ModbusMaster, DecodesRegistersAndBits) {
    FakeMaster m;
    m.Answer(RegisterReply(1, 3, {0x1234, 0xFFFF, 0}));
    // The array starts with values that differ from the reply, so an element the master failed to
    // write would show.
    std::vector<WORD> regs(3, 7);
    EXPECT_EQ(m.ReadOutputRegisters(1, 0, 3, regs), 0);
    EXPECT_EQ(regs, (std::vector<WORD>{0x1234, 0xFFFF, 0}));

    FakeMaster c;
    c.Answer({1, 1, 2, 0x05, 0x02});
    std::vector<BYTE> bits(10, 9);
    EXPECT_EQ(c.ReadOutputStatus(1, 0, 10, bits), 0);
    // 0x05 sets bits 0 and 2 of the first byte, hence coils 0 and 2.
    EXPECT_EQ(bits, (std::vector<BYTE>{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));  // coil 9 = bit 1 of byte 2

    FakeMaster s;
    s.Answer(RegisterReply(1, 4, {0xFFFE}));
    std::vector<short> shorts(1);
    EXPECT_EQ(s.ReadInputRegisters(1, 0, 1, shorts), 0);
    EXPECT_EQ(shorts[0], -2);
}

// Each row: what the device answers and the result the master returns.
TEST(ModbusMaster, RejectsRepliesThatDoNotMatchTheRequest) {
    struct Case {
        const char* what;
        std::vector<BYTE> reply;
        WORD expected;
    } cases[] = {
        {"good", {1, 3, 4, 0, 1, 0, 2}, 0},
        {"other unit", {2, 3, 4, 0, 1, 0, 2}, 2},
        {"other function", {1, 4, 4, 0, 1, 0, 2}, 2},
        {"byte count too small", {1, 3, 2, 0, 1, 0, 2}, 2},
        {"byte count too large", {1, 3, 6, 0, 1, 0, 2}, 2},
        {"reply cut short", {1, 3, 4, 0, 1}, 2},
        {"reply too long", {1, 3, 4, 0, 1, 0, 2, 0, 3}, 2},
    };
    for (auto& c : cases) {
        FakeMaster m;
        m.Answer(c.reply);
        std::vector<WORD> regs(2);
        EXPECT_EQ(m.ReadOutputRegisters(1, 0, 2, regs), c.expected) << c.what;
    }
    FakeMaster w;
    // The reply to a multiple write repeats address and quantity, here 7 and 2; a quantity of 3
    // means another request was answered.
    w.Answer({1, 16, 0, 7, 0, 3});  // echoes another quantity
    EXPECT_EQ(w.PresetMultipleRegisters(1, 7, 2, std::vector<WORD>{1, 2}), 2);
    FakeMaster e;
    e.Answer({1, 6, 0, 5, 0, 8});  // echoes another value
    EXPECT_EQ(e.PresetSingleRegister(1, 5, static_cast<WORD>(9)), 2);
    FakeMaster b;
    b.Answer({1, 1, 1, 0xFF});  // 10 coils need 2 data bytes
    std::vector<BYTE> bits(10);
    EXPECT_EQ(b.ReadOutputStatus(1, 0, 10, bits), 2);
}

TEST(ModbusMaster, RefusesQuantitiesOverTheProtocolLimitsBeforeSending) {
    FakeMaster m;
    m.Answer({});
    // Both arrays are larger than the refused quantities, so it is the protocol limit that refuses
    // them and not the size of the array.
    std::vector<WORD> regs(200);
    std::vector<BYTE> bits(2100);
    EXPECT_EQ(m.ReadOutputRegisters(1, 0, 126, regs), 0x8003);
    EXPECT_EQ(m.ReadInputRegisters(1, 0, 0, regs), 0x8003);
    EXPECT_EQ(m.PresetMultipleRegisters(1, 0, 124, regs), 0x8003);
    EXPECT_EQ(m.ReadOutputStatus(1, 0, 2001, bits), 0x8003);
    EXPECT_EQ(m.ReadInputStatus(1, 0, 2001, bits), 0x8003);
    EXPECT_EQ(m.ForceMultipleCoils(1, 0, 1969, bits), 0x8003);
    std::vector<float> floats(63);
    // The limit counts registers, not elements: 63 floats of two registers make 126, one over the
    // 125 a read may ask for.
    EXPECT_EQ(m.ReadOutputRegisters(1, 0, 63, floats, 1), 0x8003);  // 126 registers
    std::vector<double> doubles(31);
    // A double takes four registers, so 31 of them make 124, one over the 123 a write may carry.
    EXPECT_EQ(m.PresetMultipleRegisters(1, 0, 31, doubles, 1), 0x8003);  // 124 registers
    // An array that cannot hold the quantity is refused too.
    std::vector<WORD> small(3);
    EXPECT_EQ(m.ReadOutputRegisters(1, 0, 4, small), 0x8003);
    EXPECT_TRUE(m.sent.empty());
    // The limits themselves are allowed.
    m.Answer(RegisterReply(1, 3, std::vector<WORD>(125, 1)));
    // The empty reply queued at the start was never used, since nothing had been sent. It must go,
    // or it would be served instead of the 125 registers.
    m.replies.pop_front();
    EXPECT_EQ(m.ReadOutputRegisters(1, 0, 125, regs), 0);
    EXPECT_EQ(m.sent.size(), 1u);
}

TEST(ModbusMaster, RetriesEveryFailureAndTracesThem) {
    TraceCapture trace;
    FakeMaster m;
    // The number is the total of attempts, not of repeats: 3 gives three frames, two executed
    // retries, and "allowed Retries=2" in the trace.
    m.Retries(3);
    m.Fail(1);
    std::vector<WORD> regs(1);
    EXPECT_EQ(m.ReadOutputRegisters(1, 0, 1, regs), 1);
    EXPECT_EQ(m.sent.size(), 3u);
    EXPECT_EQ(m.GetRetriesExecuted(), 2);
    EXPECT_EQ(trace.Count("[MbModbus::CountRetries] (fake)Error(Time Out Error) Retries left="), 2);
    EXPECT_EQ(trace.Count("[MbModbus::CountRetries] Retries Exhausted fake, Error(Time Out Error), allowed Retries=2"), 1);

    // 0 and 1 both mean a single attempt, with no retry lines in the trace.
    for (WORD retries : {0, 1}) {
        FakeMaster one;
        one.Retries(retries);
        one.Fail(1);
        trace.Clear();
        EXPECT_EQ(one.ReadOutputRegisters(1, 0, 1, regs), 1);
        EXPECT_EQ(one.sent.size(), 1u);
        EXPECT_EQ(trace.Count("CountRetries"), 0);
    }

    FakeMaster x;  // exception replies are retried alike
    x.Retries(2);
    x.Fail(0x8002);
    EXPECT_EQ(x.ReadOutputRegisters(1, 0, 1, regs), 0x8002);
    EXPECT_EQ(x.sent.size(), 2u);

    FakeMaster ok;  // a failure then a success
    ok.Retries(3);
    ok.Fail(3);
    ok.Answer(RegisterReply(1, 3, {42}));
    EXPECT_EQ(ok.ReadOutputRegisters(1, 0, 1, regs), 0);
    EXPECT_EQ(regs[0], 42);
    EXPECT_EQ(ok.sent.size(), 2u);
}

TEST(ModbusMaster, ResultTexts) {
    FakeMaster m;
    struct {
        WORD code;
        const char* text;
    } rows[] = {{0, "Ok"},
                {1, "Time Out Error"},
                {2, "invalid returned device response"},
                {3, "crc error"},
                {8, "Write communication error"},
                {9, "Read communication error"},
                {10, "Comm port not opened"},
                {11, "Critical section lock time-out error"},
                {0x8001, "exception code [Illegal function]"},
                {0x8002, "exception code [Illegal data address]"},
                {0x8003, "exception code [Illegal data value]"},
                {0x8004, "Modbus device return an exception code 4"},
                {0x80FF, "Modbus device return an exception code 255"},
                {5, "Unknown"},
                {1000, "Unknown"}};
    for (auto& r : rows) EXPECT_EQ(m.ErrorMessage(r.code), r.text) << r.code;
}

TEST(ModbusMaster, ThrowsOnlyWhenEnabledAndOnlyOnFailure) {
    FakeMaster m;
    m.SetEnableModbusException(TRUE);
    m.Answer(RegisterReply(1, 3, {1}));
    std::vector<WORD> regs(1);
    EXPECT_NO_THROW(m.ReadOutputRegisters(1, 0, 1, regs));

    FakeMaster f;
    f.SetEnableModbusException(TRUE);
    f.Retries(2);
    f.Fail(0x8004);
    try {
        f.ReadOutputRegisters(1, 0, 1, regs);
        FAIL() << "no exception";
    } catch (const MbModbusException& e) {
        EXPECT_EQ(e.m_errorCode, 0x8004);
        EXPECT_EQ(f.sent.size(), 2u);  // thrown after the last attempt
        char buf[128];
        EXPECT_TRUE(e.GetErrorMessage(buf, sizeof buf));
        // The number is the whole result in decimal: 0x8004 is 32772.
        EXPECT_STREQ(buf, "Modbus device return an exception code 4 error #32772");
        char small[6];
        e.GetErrorMessage(small, sizeof small);
        // The text is cut to the buffer: six bytes hold five characters and the terminating zero.
        EXPECT_STREQ(small, "Modbu");
    }
    MbModbusException zero("Ok", 0);
    // Code 0 adds no "#" number to the text.
    EXPECT_EQ(zero.GetErrorMessage(), "Ok error");

    FakeMaster off;
    off.Fail(1);
    EXPECT_NO_THROW(EXPECT_EQ(off.ReadOutputRegisters(1, 0, 1, regs), 1));
}

TEST(ModbusMaster, FloatAndDoubleWordOrders) {
    // 1.0f is 0x3F800000; 1.0 is 0x3FF0000000000000.
    FakeMaster hi;
    hi.Answer(RegisterReply(1, 3, {0x3F80, 0x0000, 0xC000, 0x0000, 0x0000, 0x0000}));
    std::vector<float> f(3, 9.0f);
    // The last argument is the word order: 1 puts the high word first, 0 the low word first. With
    // 1, the registers 0x3F80, 0x0000 make 1.0f.
    EXPECT_EQ(hi.ReadOutputRegisters(1, 0, 3, f, 1), 0);
    EXPECT_EQ(hi.sent[0], (std::vector<BYTE>{1, 3, 0, 0, 0, 6}));  // one request for 6 registers
    EXPECT_EQ(f, (std::vector<float>{1.0f, -2.0f, 0.0f}));

    FakeMaster lo;
    lo.Answer(RegisterReply(1, 4, {0x0000, 0x3F80}));
    std::vector<float> g(1);
    EXPECT_EQ(lo.ReadInputRegisters(1, 0, 1, g, 0), 0);
    EXPECT_EQ(g[0], 1.0f);

    FakeMaster d;
    d.Answer(RegisterReply(1, 3, {0x3FF0, 0, 0, 0, 0, 0, 0, 0x3FF0}));
    std::vector<double> dv(2);
    EXPECT_EQ(d.ReadOutputRegisters(1, 0, 2, dv, 1), 0);
    EXPECT_EQ(dv[0], 1.0);
    // The second double arrived low word first. Read high word first it becomes a tiny non-zero
    // number, which shows that the order is applied to each value.
    EXPECT_NE(dv[1], 1.0);
    FakeMaster d0;
    d0.Answer(RegisterReply(1, 3, {0, 0, 0, 0x3FF0}));
    std::vector<double> dz(1);
    EXPECT_EQ(d0.ReadOutputRegisters(1, 0, 1, dz, 0), 0);
    EXPECT_EQ(dz[0], 1.0);

    // Writes: the same orders on the wire, with function 16.
    FakeMaster w;
    w.Answer({1, 16, 0, 2, 0, 2});
    // A float fills two registers, so even this single write has to use function 16, with quantity
    // 2 and 4 data bytes.
    EXPECT_EQ(w.PresetSingleRegister(1, 2, 1.0f, 1), 0);
    EXPECT_EQ(w.sent[0], (std::vector<BYTE>{1, 16, 0, 2, 0, 2, 4, 0x3F, 0x80, 0, 0}));
    FakeMaster w0;
    w0.Answer({1, 16, 0, 2, 0, 4});
    EXPECT_EQ(w0.PresetSingleRegister(1, 2, 1.0, 0), 0);
    // Only the order of the words is turned round; inside a word the high byte stays first, so the
    // frame ends in 0x3F, 0xF0 and not in 0xF0, 0x3F.
    EXPECT_EQ(w0.sent[0], (std::vector<BYTE>{1, 16, 0, 2, 0, 4, 8, 0, 0, 0, 0, 0, 0, 0x3F, 0xF0}));

    // Round trips of the converters in both orders.
    for (WORD order : {0, 1}) {
        std::vector<double> src{3.5, -1e300, 1.0 / 3};
        std::vector<WORD> words(12);
        MbModbus::Dbl2Word(src.data(), 3, words.data(), 12, order);
        std::vector<double> back(3);
        MbModbus::Word2Dbl(words.data(), 12, back.data(), 3, order);
        // Exact equality is right even for 1.0 / 3, because the converters only move bits and
        // never round.
        EXPECT_EQ(back, src);
        std::vector<float> fs{1.25f, -7.5e-3f};
        std::vector<WORD> fw(4);
        MbModbus::Float2Word(fs.data(), 2, fw.data(), 4, order);
        std::vector<float> fb(2);
        MbModbus::Word2Float(fw.data(), 4, fb.data(), 2, order);
        EXPECT_EQ(fb, fs);
    }
}

TEST(ModbusMaster, FailedTypedReadLeavesZeros) {
    FakeMaster m;
    m.Fail(1);
    std::vector<double> d(3, 5.0);
    EXPECT_EQ(m.ReadOutputRegisters(1, 0, 3, d, 1), 1);
    // The old 5.0 values must not survive a failure, or a caller that ignores the result would
    // take them for fresh readings.
    EXPECT_EQ(d, (std::vector<double>{0.0, 0.0, 0.0}));
    std::vector<float> f(2, 5.0f);
    EXPECT_EQ(m.ReadInputRegisters(1, 0, 2, f, 0), 1);
    EXPECT_EQ(f, (std::vector<float>{0.0f, 0.0f}));
}

TEST(ModbusMaster, LocksAreReentrantAndCanBeSwitchedOff) {
    FakeMaster m;
    EXPECT_TRUE(m.Lock());
    // Locking again from the same thread must succeed, and each Lock needs its own Unlock.
    EXPECT_TRUE(m.Lock());
    EXPECT_GE(m.ResponseTime(), 0.0f);  // locks again while held
    EXPECT_TRUE(m.Unlock());
    EXPECT_TRUE(m.Unlock());
    m.UseLocks(FALSE);
    EXPECT_TRUE(m.Unlock());  // nothing held, nothing done
}

TEST(ModbusMaster, SettingsRoundTrip) {
    FakeMaster m;
    m.Retries(4);
    m.SetEnableModbusException(TRUE);
    CArchive out;
    m.Serialize(out);
    // The stored layout is the retries as a two-byte word, then the exception flag as a four-byte
    // BOOL, both low byte first. Changing the order or widths would make settings already saved
    // unreadable.
    EXPECT_EQ(out.Buffer(), (std::vector<BYTE>{4, 0, 1, 0, 0, 0}));
    CArchive in(out.Buffer());
    FakeMaster n;
    n.Serialize(in);
    EXPECT_EQ(n.Retries(), 4);
    EXPECT_TRUE(n.GetEnableModbusException());
    EXPECT_TRUE(m.IsKindOf(RUNTIME_CLASS(MbModbus)));
}

}  // namespace

namespace {

// The master's frame dumps, as an open trace window shows them.
class DumpingMaster : public FakeMaster {
public:
    // Passes the frame with its full length, so nothing is cut off before the masking is applied.
    void Dump(const std::vector<BYTE>& frame, BOOL filtered) {
        _DebugDumpModbusMessage(frame, static_cast<WORD>(frame.size()), TRUE, filtered);
    }
};

}  // namespace

// A registry write of the privileged key carried in a frame is dumped with
// its value masked, filtered or not; other frames are dumped whole.
TEST(ModbusCore, FrameDumpsNeverShowTheGuardKey) {
    TraceCapture trace;
    DumpingMaster m;
    const std::vector<BYTE> key = {0x01, 0x10, 0x00, 0x20, 0x00, 0x05, 0x0A, 0x50, 0xA9, 0x84,
                                   0x01, 0x23, 0x83, 0x00, 0x05, 0x5A, 0x3C, 0x12, 0x34};
    // Shares the bytes 5A 3C with the frame above, but not what stands before them there. It must
    // come out unmasked, so masking by value alone would fail the test.
    const std::vector<BYTE> other = {0x01, 0x10, 0x00, 0x20, 0x00, 0x02, 0x04, 0x50, 0xA9, 0x5A, 0x3C};
    m.Dump(key, FALSE);
    m.Dump(key, TRUE);
    m.Dump(other, FALSE);
    std::string all;
    for (const auto& line : trace.Lines()) all += line + "\n";
    EXPECT_GE(trace.Count("50 a9 84 01 23 83 00 05 xx xx xx xx"), 1) << all;  // the filtered one as the filter allows
    EXPECT_EQ(trace.Count("50 a9 5a 3c"), 1) << all;
    // The end of the masked value may not appear in any traced line, whichever dump wrote it.
    EXPECT_EQ(all.find("12 34"), std::string::npos) << all;
}
