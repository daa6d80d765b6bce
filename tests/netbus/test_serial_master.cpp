// The serial master: checksums, port set-up, and exchanges over
// pseudo-terminals with pymodbus (ASCII and RTU), libmodbus (RTU) and a
// scripted device end that misbehaves on purpose.
#include "exercise.h"
#include "netbus/MbLocalModbus.h"
#include "platform/serialport.h"
#include "peers.h"
#include "trace_capture.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<BYTE>;

namespace {

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

Bytes WithCrc(Bytes b) {
    WORD crc = MbLocalModbus::CRC16(b, b.size());
    b.push_back(static_cast<BYTE>(crc & 0xFF));
    b.push_back(static_cast<BYTE>(crc >> 8));
    return b;
}

// A device end on a pseudo-terminal: the master opens the other side as
// "COM<n>"; each request (read until the line is quiet) goes to the script.
class PtyDevice {
public:
    using Script = std::function<void(PtyDevice&, const Bytes& request, int index)>;
    explicit PtyDevice(int comNumber, Script s) : m_com(comNumber), m_script(std::move(s)) {
        char name[128];
        termios tio{};
        cfmakeraw(&tio);
        if (openpty(&m_master, &m_slave, name, &tio, nullptr) == 0) {
            m_path = name;
            plat::MapComPort(comNumber, m_path);
        }
        m_thread = std::thread([this] { Serve(); });
    }
    ~PtyDevice() {
        m_stop = true;
        m_thread.join();
        plat::MapComPort(m_com, "");
        close(m_master);
        close(m_slave);
    }
    void Send(const Bytes& b) {
        NoteReply();
        (void)!write(m_master, b.data(), b.size());
    }
    void SendSlow(const Bytes& b, int pauseMs) {
        NoteReply();
        for (BYTE c : b) {
            (void)!write(m_master, &c, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }
    // For each request that followed a reply: the microseconds from the
    // moment the device began to answer until the request's first byte came.
    // The device notes the reply before writing it and the request after
    // reading it, so a gap is never measured shorter than it was.
    std::vector<long long> GapsAfterReplies() const {
        std::lock_guard<std::mutex> l(m_seenLock);
        return m_gaps;
    }
    int Requests() const { return m_index; }
    // The last request received (the device thread writes it).
    Bytes LastRequest() const {
        std::lock_guard<std::mutex> l(m_seenLock);
        return m_seen;
    }

private:
    void Serve() {
        Bytes req;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            int r = poll(&p, 1, 10);
            if (r > 0 && (p.revents & POLLIN)) {
                BYTE buf[512];
                ssize_t n = read(m_master, buf, sizeof buf);
                if (n > 0 && req.empty()) {
                    std::lock_guard<std::mutex> l(m_seenLock);
                    if (m_replied)
                        m_gaps.push_back(
                            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - *m_replied).count());
                    m_replied.reset();
                }
                if (n > 0) req.insert(req.end(), buf, buf + n);
                continue;
            }
            if (!req.empty()) {  // quiet for 10 ms: the request is complete
                {
                    std::lock_guard<std::mutex> l(m_seenLock);
                    m_seen = req;
                }
                m_script(*this, req, m_index.load());
                ++m_index;
                req.clear();
            }
        }
    }
    void NoteReply() {
        std::lock_guard<std::mutex> l(m_seenLock);
        m_replied = Clock::now();
    }
    int m_com;
    Script m_script;
    int m_master = -1, m_slave = -1;
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_index{0};
    mutable std::mutex m_seenLock;
    Bytes m_seen;
    std::optional<Clock::time_point> m_replied;
    std::vector<long long> m_gaps;
    std::thread m_thread;
};

Bytes RegisterReplyFor(const Bytes& req, BYTE unit) {
    const int addr = (req[2] << 8) | req[3], qty = (req[4] << 8) | req[5];
    Bytes r{unit, req[1], static_cast<BYTE>(2 * qty)};
    for (int i = 0; i < qty; ++i) {
        r.push_back(static_cast<BYTE>((addr + i) >> 8));
        r.push_back(static_cast<BYTE>(addr + i));
    }
    return WithCrc(r);
}

// COM numbers of the tests; each test process maps its own.
constexpr BYTE kCom = 12;

std::unique_ptr<MbLocalModbus> OpenMaster(WORD mode = 0, DWORD timeout = 500, DWORD baud = 19200) {
    auto m = std::make_unique<MbLocalModbus>();
    m->TransmissionMode(mode);
    m->Timeout(timeout);
    m->StopBits(0);
    if (!m->UpdateSerialConfig(kCom, baud, 0)) return nullptr;
    return m;
}

}  // namespace

TEST(SerialChecksums, CrcAndLrcVectors) {
    Bytes q{1, 3, 0, 0, 0, 1};
    EXPECT_EQ(WithCrc(q), (Bytes{1, 3, 0, 0, 0, 1, 0x84, 0x0A}));
    EXPECT_TRUE(MbLocalModbus::VerifyRespCRC(WithCrc(q), 6));
    Bytes bad = WithCrc(q);
    bad[7] ^= 1;
    EXPECT_FALSE(MbLocalModbus::VerifyRespCRC(bad, 6));
    EXPECT_EQ(MbLocalModbus::CRC16(q, 0), 0);
    EXPECT_EQ(MbLocalModbus::CRC16(q, 7), 0);  // beyond the array
    // The published example frame: 11 03 00 6B 00 03 -> CRC 76 87.
    EXPECT_EQ(WithCrc({0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}), (Bytes{0x11, 3, 0, 0x6B, 0, 3, 0x76, 0x87}));

    BYTE hex[12];
    MbLocalModbus::RTU2ASCII(q.data(), 6, hex);
    EXPECT_EQ(std::string(hex, hex + 12), "010300000001");
    Bytes frame{':', '0', '1', '0', '3', '0', '0', '0', '0', '0', '0', '0', '1', 'F', 'B', 0x0D, 0x0A};
    EXPECT_EQ(MbLocalModbus::LRCASCII(frame, 17), 0xFB);
    EXPECT_TRUE(MbLocalModbus::VerifyRespLRC(frame, 17));
    frame[14] = 'C';
    EXPECT_FALSE(MbLocalModbus::VerifyRespLRC(frame, 17));
    EXPECT_FALSE(MbLocalModbus::VerifyRespLRC(Bytes{':', '0', 0x0D, 0x0A}, 4));
    EXPECT_FALSE(MbLocalModbus::VerifyRespLRC(Bytes{':', '0'}, 40));  // length beyond the frame
    EXPECT_EQ(MbLocalModbus::Num2Ascii(11), 'B');
    EXPECT_EQ(MbLocalModbus::Num2Ascii(16), '0');
    EXPECT_EQ(MbLocalModbus::Ascii2Num('f'), 0);
    EXPECT_EQ(MbLocalModbus::Ascii2Num('E'), 14);
    EXPECT_EQ(MbLocalModbus::HiLo4BitsToByte(0x3A, 0xF5), 0xA5);
}

TEST(SerialMaster, DefaultsAndPortSetUp) {
    MbLocalModbus m;
    EXPECT_EQ(m.ComPort(), 2);
    EXPECT_EQ(m.BaudRate(), 9600u);
    EXPECT_EQ(m.Parity(), 0);
    EXPECT_EQ(m.StopBits(), 0);
    EXPECT_EQ(m.ByteSize(), 8);
    EXPECT_EQ(m.Timeout(), 2000u);
    EXPECT_EQ(m.SilentInterval(), 0u);
    EXPECT_EQ(m.TransmissionMode(), 0);
    EXPECT_FALSE(m.IsActive());
    EXPECT_EQ(m.WhoAmI(), "COM 2");
    std::vector<BYTE> q{1, 3, 0, 0, 0, 1}, r;
    EXPECT_EQ(m.TxRxMessage(q, 6, r, 5, nullptr), 10);
    EXPECT_EQ(m.GetLastErrorMsg(), "Error: (COM 2) Port Not opened");
    WORD got = 0;
    BYTE buf[4];
    EXPECT_EQ(m.TxRxRawData(q.data(), 6, buf, 4, got, 0), 10);
    COMMTIMEOUTS t{1, 1, 1, 1, 1};
    EXPECT_FALSE(m.GetTimeouts(t));
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);

    plat::MapComPort(kCom, "/nonexistent/tty");
    EXPECT_FALSE(m.UpdateSerialConfig(kCom, 19200, 255));
    EXPECT_EQ(m.GetLastErrorMsg(), "Error Open Port  (COM 12) CreateFile Failed (port not available)");
    plat::MapComPort(kCom, "");

    PtyDevice dev(kCom, [](PtyDevice&, const Bytes&, int) {});
    struct {
        DWORD baud;
        DWORD silent;
        DWORD multiplier;
    } rows[] = {{19200, 2, 1}, {9600, 5, 1}, {1200, 40, 10}};
    for (auto& r : rows) {
        MbLocalModbus p;
        ASSERT_TRUE(p.UpdateSerialConfig(kCom, r.baud, 255)) << p.GetLastErrorMsg();
        EXPECT_TRUE(p.IsActive());
        EXPECT_EQ(p.ComPort(), kCom);
        EXPECT_EQ(p.SilentInterval(), r.silent) << r.baud;
        COMMTIMEOUTS to{};
        ASSERT_TRUE(p.GetTimeouts(to));
        EXPECT_EQ(to.ReadIntervalTimeout, r.silent);
        EXPECT_EQ(to.ReadTotalTimeoutMultiplier, r.multiplier) << r.baud;
        EXPECT_EQ(to.ReadTotalTimeoutConstant, 2000u);
        p.SilentInterval(0);  // keeps the value
        EXPECT_EQ(p.SilentInterval(), r.silent);
        EXPECT_TRUE(p.CloseCommPort());
        EXPECT_FALSE(p.IsActive());
    }
    // Port 0 keeps the stored port, and any device path works as "COMn".
    MbLocalModbus z;
    z.ComPort(kCom);
    z.SilentInterval(30);
    ASSERT_TRUE(z.UpdateSerialConfig(0, 0, 255));
    EXPECT_EQ(z.SilentInterval(), 30u);  // raised, never lowered
    EXPECT_EQ(z.BaudRate(), 9600u);
    MbLocalModbus second;  // the port is not shared
    EXPECT_FALSE(second.UpdateSerialConfig(kCom, 9600, 0));
}

TEST(SerialMaster, RtuRequestOnTheWireAndFragmentedReply) {
    PtyDevice dev(kCom, [&](PtyDevice& d, const Bytes& req, int) {
        d.SendSlow(RegisterReplyFor(req, 1), 6);  // a reply in pieces
    });
    auto m = OpenMaster(0, 10000);
    ASSERT_TRUE(m);
    // The device's pauses stay within the inter-character limit, also when a
    // loaded machine stretches them; a reply that tells its length ends when
    // it is whole, not at the limit.
    m->SilentInterval(2000);
    std::vector<WORD> regs(10);
    ASSERT_EQ(m->ReadOutputRegisters(1, 0, 1, regs), 0);
    EXPECT_EQ(dev.LastRequest(), (Bytes{1, 3, 0, 0, 0, 1, 0x84, 0x0A}));
    EXPECT_EQ(regs[0], 0);
    ASSERT_EQ(m->ReadOutputRegisters(1, 40, 10, regs), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(regs[i], 40 + i);
    EXPECT_GT(m->ResponseTime(), 0.0f);
}

TEST(SerialMaster, ReplyThatStopsPartWayEndsWhenTheLineFallsQuiet) {
    // The device stops in the middle of its reply and sends the rest only
    // long after the inter-character limit: the frame ended at the silence
    // (its CRC fails), it is not completed by bytes that come later within
    // the reply time-out. The late rest never passes for the next reply.
    // The rest goes out once the master has given up on the frame, so a
    // loaded machine cannot hand both parts to it at once; a master that
    // waits on past the silence never gives up on the frame and reports its
    // own reply time-out instead.
    std::promise<void> restSent, firstEnded;
    std::shared_future<void> firstOver = firstEnded.get_future().share();
    PtyDevice dev(kCom, [&](PtyDevice& d, const Bytes& req, int index) {
        const Bytes reply = RegisterReplyFor(req, req[0]);
        if (index == 0) {
            d.Send(Bytes(reply.begin(), reply.begin() + 5));
            (void)firstOver.wait_for(60s);
            d.Send(Bytes(reply.begin() + 5, reply.end()));
            restSent.set_value();
        } else {
            d.Send(reply);
        }
    });
    auto m = OpenMaster(0, 5000);
    ASSERT_TRUE(m);
    std::vector<WORD> regs(4);
    EXPECT_EQ(m->ReadOutputRegisters(1, 10, 4, regs), 3);
    EXPECT_EQ(m->GetLastErrorMsg(), "Error:(COM 12) Modbus CRC Error");
    firstEnded.set_value();
    ASSERT_EQ(restSent.get_future().wait_for(60s), std::future_status::ready);
    ASSERT_EQ(m->ReadOutputRegisters(1, 20, 2, regs), 0);
    EXPECT_EQ(regs[0], 20);
    EXPECT_EQ(regs[1], 21);
}

TEST(SerialMaster, EveryRequestFollowsAQuietLine) {
    // 3.5 character times of (8 + 4) bits at 19200 baud; a fixed 1.75 ms above.
    struct {
        DWORD baud;
        long long quietUs;
    } rows[] = {{19200, 2188}, {115200, 1750}};
    for (const auto& row : rows) {
        PtyDevice dev(kCom, [](PtyDevice& d, const Bytes& req, int) { d.Send(RegisterReplyFor(req, req[0])); });
        auto m = OpenMaster(0, 1000, row.baud);
        ASSERT_TRUE(m);
        std::vector<WORD> regs(1);
        for (int i = 0; i < 12; ++i) ASSERT_EQ(m->ReadOutputRegisters(1, static_cast<WORD>(i), 1, regs), 0);
        const auto gaps = dev.GapsAfterReplies();
        ASSERT_EQ(gaps.size(), 11u) << row.baud;
        for (long long gap : gaps) EXPECT_GE(gap, row.quietUs) << row.baud;
    }
}

TEST(SerialMaster, ReplyOfAFunctionThatTellsNoLengthEndsWithSilence) {
    // A vendor function: the reply's length is not in its head, so the frame
    // ends when the line falls quiet.
    PtyDevice dev(kCom, [](PtyDevice& d, const Bytes& req, int) {
        Bytes r{req[0], 0x41};
        for (int i = 0; i < 30; ++i) r.push_back(static_cast<BYTE>(i));
        d.Send(WithCrc(r));
    });
    auto m = OpenMaster(0, 1000);
    ASSERT_TRUE(m);
    Bytes q{1, 0x41, 9, 9}, reply;
    WORD actual = 0;
    ASSERT_EQ(m->TxRxMessage(q, 4, reply, 0, &actual), 0);
    EXPECT_EQ(actual, 32);
    ASSERT_EQ(reply.size(), 32u);
    EXPECT_EQ(reply[1], 0x41);
    EXPECT_EQ(reply[31], 29);
}

TEST(SerialMaster, MisbehavingDevice) {
    TraceCapture trace;
    // Each request index gets one kind of wrong answer.
    std::promise<void> gaveUp, lateSent;
    std::shared_future<void> masterGaveUp = gaveUp.get_future().share();
    PtyDevice dev(kCom, [&](PtyDevice& d, const Bytes& req, int index) {
        Bytes good = RegisterReplyFor(req, req[0]);
        switch (index) {
        case 0: {  // wrong CRC
            Bytes b = good;
            b.back() ^= 0xFF;
            d.Send(b);
            break;
        }
        case 1: d.Send(RegisterReplyFor(req, static_cast<BYTE>(req[0] + 1))); break;  // another unit
        case 2: d.Send(WithCrc({req[0], 0x83, 0x02})); break;                         // exception 2
        case 3: d.Send(WithCrc({req[0], 0x83, 0x07})); break;                         // undefined code 7
        case 4: d.Send(Bytes{0x55, 0xAA, 0x13, 0x37, 0x00, 0xFF, 0x10}); break;       // garbage
        case 5: {  // byte count that disagrees with the request
            Bytes b{req[0], 3, 2, 0, 1};
            d.Send(WithCrc(b));
            break;
        }
        case 6: break;  // silence
        case 7:  // late: once the master has given up (a master still waiting after a minute takes it)
            (void)masterGaveUp.wait_for(60s);
            d.Send(good);
            lateSent.set_value();
            break;
        case 9: d.Send(WithCrc({req[0], 0x84, 0x02})); break;  // another function's exception
        default: d.Send(good); break;
        }
    });
    auto m = OpenMaster(0, 2000);
    ASSERT_TRUE(m);
    std::vector<WORD> regs(2);
    EXPECT_EQ(m->ReadOutputRegisters(5, 10, 2, regs), 3);
    EXPECT_EQ(m->GetLastErrorMsg(), "Error:(COM 12) Modbus CRC Error");
    EXPECT_EQ(m->ReadOutputRegisters(5, 10, 2, regs), 2);
    EXPECT_EQ(m->ReadOutputRegisters(5, 10, 2, regs), 0x8002);
    EXPECT_EQ(trace.Count("[MbLocalModbus::TxRxMessage] Error:(COM 12) Modbus Exception (Illegal data address(2)) received"), 1);
    // A code the protocol does not define is no exception: the reply is malformed.
    EXPECT_EQ(m->ReadOutputRegisters(5, 10, 2, regs), 2);
    EXPECT_EQ(m->GetLastErrorMsg(), "Error:(COM 12) Modbus malformed exception reply");
    EXPECT_EQ(m->ReadOutputRegisters(5, 10, 2, regs), 3);
    EXPECT_EQ(m->ReadOutputRegisters(5, 10, 2, regs), 2);
    auto t = Clock::now();
    EXPECT_EQ(m->ReadOutputRegisters(5, 10, 2, regs), 1);
    EXPECT_GE(MsSince(t), 1990);
    EXPECT_EQ(m->GetLastErrorMsg(), "Error:(COM 12) Modbus Read Timeout, no data received");
    EXPECT_EQ(m->ReadOutputRegisters(5, 10, 2, regs), 1);  // the late one
    gaveUp.set_value();                                    // its reply arrives now, unasked
    ASSERT_EQ(lateSent.get_future().wait_for(60s), std::future_status::ready);
    ASSERT_EQ(m->ReadOutputRegisters(5, 20, 2, regs), 0);
    EXPECT_EQ(regs, (std::vector<WORD>{20, 21}));
    // An exception of function 4 to a function 3 request is malformed, not the device's exception.
    EXPECT_EQ(m->ReadOutputRegisters(5, 10, 2, regs), 2);
}

TEST(SerialMaster, ScanningSilencesTheTimeOut) {
    TraceCapture trace;
    PtyDevice dev(kCom, [](PtyDevice&, const Bytes&, int) {});
    auto m = OpenMaster(0, 100);
    ASSERT_TRUE(m);
    m->SetScanning(TRUE);
    std::vector<WORD> regs(1);
    trace.Clear();
    EXPECT_EQ(m->ReadOutputRegisters(1, 0, 1, regs), 1);
    EXPECT_TRUE(trace.Lines().empty());
}

TEST(SerialMaster, AsciiFramesAndBounds) {
    PtyDevice dev(kCom, [&](PtyDevice& d, const Bytes&, int index) {
        auto frame = [](Bytes bin) {
            BYTE sum = 0;
            for (BYTE b : bin) sum = static_cast<BYTE>(sum + b);
            bin.push_back(static_cast<BYTE>(-sum));
            Bytes f{':'};
            for (BYTE b : bin) {
                f.push_back(MbLocalModbus::Num2Ascii(b >> 4));
                f.push_back(MbLocalModbus::Num2Ascii(b & 15));
            }
            f.push_back(0x0D);
            f.push_back(0x0A);
            return f;
        };
        switch (index) {
        case 0: {  // noise, then the frame in fragments
            Bytes f = frame({1, 3, 2, 0x12, 0x34});
            d.Send(Bytes{0x00, 'x'});
            d.SendSlow(f, 4);
            break;
        }
        case 1: d.Send(Bytes{':', '0', 0x0D, 0x0A}); break;      // too short for an LRC
        case 2: d.Send(frame({1, 0x83, 0x02})); break;           // exception
        case 3: {  // a frame that never ends: must not overflow
            Bytes b(3000, 'A');
            b[0] = ':';
            d.Send(b);
            break;
        }
        case 4: d.Send(Bytes(3000, 'A')); break;  // noise only
        default: d.Send(frame({1, 3, 2, 0, 7})); break;
        }
    });
    auto m = OpenMaster(1, 2000);
    ASSERT_TRUE(m);
    std::vector<WORD> regs(1);
    ASSERT_EQ(m->ReadOutputRegisters(1, 0, 1, regs), 0);
    const Bytes seen = dev.LastRequest();
    EXPECT_EQ(std::string(seen.begin(), seen.end()), ":010300000001FB\r\n");
    EXPECT_EQ(regs[0], 0x1234);
    EXPECT_EQ(m->ReadOutputRegisters(1, 0, 1, regs), 3);
    EXPECT_EQ(m->ReadOutputRegisters(1, 0, 1, regs), 0x8002);
    EXPECT_EQ(m->ReadOutputRegisters(1, 0, 1, regs), 9);
    EXPECT_EQ(m->ReadOutputRegisters(1, 0, 1, regs), 1);
    ASSERT_EQ(m->ReadOutputRegisters(1, 0, 1, regs), 0);
    EXPECT_EQ(regs[0], 7);
}

TEST(SerialMaster, RawExchange) {
    PtyDevice dev(kCom, [](PtyDevice& d, const Bytes& req, int index) {
        if (index == 1) d.Send(Bytes(req.rbegin(), req.rend()));
    });
    auto m = OpenMaster(0, 500);
    ASSERT_TRUE(m);
    COMMTIMEOUTS before{};
    m->GetTimeouts(before);
    BYTE out[3] = {1, 2, 3}, in[8] = {};
    WORD got = 99;
    auto t = Clock::now();
    EXPECT_EQ(m->TxRxRawData(out, 3, in, sizeof in, got, 100), 0);
    EXPECT_EQ(got, 0);
    EXPECT_GE(MsSince(t), 95);
    COMMTIMEOUTS after{};
    m->GetTimeouts(after);
    EXPECT_EQ(after.ReadTotalTimeoutConstant, before.ReadTotalTimeoutConstant);
    EXPECT_EQ(after.ReadIntervalTimeout, before.ReadIntervalTimeout);
    EXPECT_EQ(m->TxRxRawData(out, 3, in, 3, got, 30000), 0);  // ends when the three bytes are in
    EXPECT_EQ(got, 3);
    EXPECT_EQ(in[0], 3);
    EXPECT_EQ(in[2], 1);
}

TEST(SerialMaster, SettingsRoundTripReopensThePort) {
    PtyDevice dev(kCom, [](PtyDevice& d, const Bytes& req, int) { d.Send(RegisterReplyFor(req, req[0])); });
    CArchive out;
    {
        auto m = OpenMaster(0, 700, 38400);
        ASSERT_TRUE(m);
        m->Retries(3);
        m->Serialize(out);
    }
    CArchive in(out.Buffer());
    MbLocalModbus n;
    n.Serialize(in);
    EXPECT_TRUE(n.IsActive());
    EXPECT_EQ(n.ComPort(), kCom);
    EXPECT_EQ(n.BaudRate(), 38400u);
    EXPECT_EQ(n.Timeout(), 700u);
    EXPECT_EQ(n.Retries(), 3);
    std::vector<WORD> regs(1);
    EXPECT_EQ(n.ReadOutputRegisters(1, 77, 1, regs), 0);
    EXPECT_EQ(regs[0], 77);
}

namespace {
struct SerialPeer {
    nbtest::TempDir dir;
    nbtest::PtyPair pty;
    nbtest::Process server;
};
}  // namespace

// A pymodbus server on the device end of a pty pair in the given framing
// ("ascii": master mode 1, "rtu": mode 0); every function code through it.
static void ExerciseAgainstPymodbus(const char* framing, WORD mode, DWORD timeout) {
    SerialPeer p;
    ASSERT_TRUE(p.pty.Start(p.dir.Path()));
    ASSERT_TRUE(p.server.Start({nbtest::Python(), nbtest::SourceDir() + "/tests/netbus/pymodbus_peer.py", "serial",
                                p.pty.B(), framing, "19200"}));
    plat::MapComPort(kCom, p.pty.A());
    auto m = OpenMaster(mode, timeout);
    ASSERT_TRUE(m);
    // The server needs a moment to open its end.
    std::vector<WORD> regs(1);
    WORD r = 1;
    for (int i = 0; i < 50 && r != 0; ++i) r = m->ReadOutputRegisters(1, 0, 1, regs);
    ASSERT_EQ(r, 0);
    ExerciseEveryFunction(*m);
    EXPECT_EQ(m->LoopbackTest(1), 0);
}

TEST(SerialMaster, PymodbusAsciiServer) { ExerciseAgainstPymodbus("ascii", 1, 2000); }

TEST(SerialMaster, PymodbusRtuServer) { ExerciseAgainstPymodbus("rtu", 0, 1000); }

TEST(SerialMaster, LibmodbusRtuServer) {
    SerialPeer p;
    ASSERT_TRUE(p.pty.Start(p.dir.Path()));
    ASSERT_TRUE(p.server.Start({nbtest::BinDir() + "/libmodbus_peer", "rtu", p.pty.B(), "19200", "1"}, true));
    std::string line;
    ASSERT_TRUE(p.server.ReadLine(line, 60s));
    plat::MapComPort(kCom, p.pty.A());
    auto m = OpenMaster(0, 1500);
    ASSERT_TRUE(m);
    ExerciseEveryFunction(*m);
    // A broadcast write: the server acts on it without answering, and the
    // master succeeds after its turnaround delay instead of timing out.
    m->TurnaroundDelay(20);
    std::vector<WORD> regs(1);
    std::vector<BYTE> bits(1);
    ASSERT_EQ(m->ReadOutputRegisters(1, 950, 1, regs), 0);
    EXPECT_EQ(regs[0], 950);
    ASSERT_EQ(m->ReadOutputStatus(1, 1990, 1, bits), 0);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(m->PresetSingleRegister(0, 950, static_cast<WORD>(4321)), 0);
    EXPECT_EQ(m->PresetMultipleRegisters(0, 951, 2, std::vector<WORD>{7, 8}), 0);
    EXPECT_EQ(m->ForceSingleCoil(0, 1990, TRUE), 0);
    ASSERT_EQ(m->ReadOutputRegisters(1, 950, 1, regs), 0);
    EXPECT_EQ(regs[0], 4321);
    std::vector<WORD> two(2);
    ASSERT_EQ(m->ReadOutputRegisters(1, 951, 2, two), 0);
    EXPECT_EQ(two, (std::vector<WORD>{7, 8}));
    ASSERT_EQ(m->ReadOutputStatus(1, 1990, 1, bits), 0);
    EXPECT_EQ(bits[0], 1);
    // A read cannot be broadcast: nothing answers it, and it fails.
    EXPECT_EQ(m->ReadOutputRegisters(0, 950, 1, regs), 2);
    // Another unit: the server keeps quiet.
    m->Timeout(200);
    EXPECT_EQ(m->ReadOutputRegisters(7, 0, 1, regs), 1);
}

// The purge before each request drops what came in, never a frame that has
// already gone out: a broadcast that the device has not read yet when the
// next request starts must still reach it. Nothing reads the far end of the
// pseudo-terminal here until after the purge.
TEST(SerialPortPurge, DropsWhatCameInAndKeepsWhatWentOut) {
    int far = -1, near = -1;
    char name[128];
    termios tio{};
    cfmakeraw(&tio);
    ASSERT_EQ(openpty(&far, &near, name, &tio, nullptr), 0);
    plat::SerialPort port;
    ASSERT_TRUE(port.Open(name));
    ASSERT_TRUE(port.Configure(19200, 8, NOPARITY, ONESTOPBIT, 0));
    const Bytes stale{0x55, 0x66};
    ASSERT_EQ(write(far, stale.data(), stale.size()), static_cast<ssize_t>(stale.size()));
    pollfd in{port.Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&in, 1, 5000), 1);
    const Bytes broadcast{0, 5, 0x07, 0xC6, 0xFF, 0, 0x8D, 0x9E};
    DWORD written = 0;
    ASSERT_TRUE(port.Write(broadcast.data(), static_cast<DWORD>(broadcast.size()), written));
    ASSERT_EQ(written, broadcast.size());
    ASSERT_TRUE(port.Purge());
    EXPECT_EQ(port.InQueue(), 0u);
    Bytes got(broadcast.size());
    size_t have = 0;
    while (have < got.size()) {
        pollfd out{far, POLLIN, 0};
        ASSERT_EQ(poll(&out, 1, 5000), 1) << "the sent frame was dropped by the purge";
        const ssize_t n = read(far, got.data() + have, got.size() - have);
        ASSERT_GT(n, 0);
        have += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, broadcast);
    port.Close();
    close(far);
    close(near);
}
