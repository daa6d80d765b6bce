// The serial device against real RTU peers on pseudo-terminals: libmodbus
// and pymodbus devices, a line that never answers, and a relay that breaks
// the CRC of replies.
#include "CommhubEnv.h"
#include "commhub/CRC16.h"
#include "commhub/FlashProtocol.h"
#include "platform/gui/msgbox.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPort = 6;

std::vector<BYTE> ReadHolding(BYTE slave, WORD wireAddress, WORD count) {
    std::vector<BYTE> f{slave, 3, static_cast<BYTE>(wireAddress >> 8), static_cast<BYTE>(wireAddress), 0,
                        static_cast<BYTE>(count)};
    AppendCRC(f);
    return f;
}

// The time-out is the device's own: generous, so a loaded machine never ends an exchange
// that a test expects answered.
Packet Request(const std::vector<BYTE>& frame, int timeout = 3000) {
    return Packet(static_cast<int>(frame.size()), frame.data(), 1, timeout);
}

// Ticks the device (as the kernel's tick would) until a reply is complete.
std::unique_ptr<Packet> Exchange(SerialDevice& device, const Packet& request, int limitMs = 60000) {
    if (!device.SendPacket(request)) return nullptr;
    std::unique_ptr<Packet> reply;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!device.ReadResponse(reply)) {
        if (std::chrono::steady_clock::now() > end) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        device.ProcessTimer();
    }
    return reply;
}

// Waits until at least `bytes` bytes wait to be read at the host end `path`
// of a line, without taking them: they stay for the device to read.
bool InputWaits(const std::string& path, int bytes, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const auto end = std::chrono::steady_clock::now() + limit;
    bool there = false;
    for (;;) {
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting >= bytes) {
            there = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (waiting > 0) {
            std::this_thread::yield();  // the rest of a reply that came in parts
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0) break;
    }
    ::close(fd);
    return there;
}

// Ticks until the device is back to idle (after an error flush).
bool TickUntilIdle(SerialDevice& device, int limitMs = 60000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (device.GetState() != 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        device.ProcessTimer();
    }
    return true;
}

class SerialLine : public ::testing::Test {
protected:
    void SetUp() override {
        auto& env = chtest::Home();
        env.Reset();
        env.Set("Serial", "Port", std::to_string(kPort));
        env.Set("Serial", "Baud Rate", "19200");
        env.Set("Commhub", "ErrorFlushTime", "150");
    }
    // The host end of a fresh pair is COM6; returns the device end.
    std::string Line(const char* name) {
        EXPECT_TRUE(m_pty.Start(chtest::Home().Dir(), name));
        plat::MapComPort(kPort, m_pty.A());
        return m_pty.B();
    }
    void StartLibmodbus(const std::string& line, int unit) {
        ASSERT_TRUE(m_peer.Start({nbtest::BinDir() + "/commhub_rtu_slave", line, "19200", std::to_string(unit)}, true));
        std::string ready;
        ASSERT_TRUE(m_peer.ReadLine(ready, std::chrono::seconds(60)));
    }
    std::unique_ptr<FlashProtocol> Engine() {
        auto engine = std::make_unique<FlashProtocol>(nullptr);
        EXPECT_TRUE(engine->Start());
        return engine;
    }

    nbtest::PtyPair m_pty;
    nbtest::Process m_peer;
};

TEST_F(SerialLine, ReadsALibmodbusDeviceAndRefusesASecondPacketWhileBusy) {
    StartLibmodbus(Line("lm"), 2);
    auto engine = Engine();
    SerialDevice& device = engine->GetSerialDevice();
    const Packet request = Request(ReadHolding(2, 9, 3));
    ASSERT_TRUE(device.SendPacket(request));
    EXPECT_FALSE(device.SendPacket(request));  // nothing queued while the first is unanswered
    std::unique_ptr<Packet> reply;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!device.ReadResponse(reply) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        device.ProcessTimer();
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_nStatus, ER_OK);
    ASSERT_EQ(reply->GetSize(), 11);
    EXPECT_EQ(reply->GetBuffer()[4], 9);
    EXPECT_EQ(reply->GetBuffer()[8], 11);
    Packet sent = request;
    EXPECT_TRUE(engine->IsValidPacket(sent, *reply));
}

TEST_F(SerialLine, AnExceptionReplyIsCompleteAndFailsValidationWithItsStatus) {
    StartLibmodbus(Line("ex"), 2);
    auto engine = Engine();
    Packet request = Request(ReadHolding(2, 1500, 1), 1500);
    auto reply = Exchange(engine->GetSerialDevice(), request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_nStatus, ER_OK);
    EXPECT_FALSE(engine->IsValidPacket(request, *reply));
    EXPECT_EQ(reply->m_nStatus, ER_EXCEPTION);
}

TEST_F(SerialLine, NoAnswerTimesOutAndALateReplyIsFlushedBeforeTheNextPacket) {
    StartLibmodbus(Line("to"), 2);
    auto engine = Engine();
    SerialDevice& device = engine->GetSerialDevice();
    m_peer.Pause();
    DWORD start = GetSystemTick();
    auto reply = Exchange(device, Request(ReadHolding(2, 0, 1), 200));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_nStatus, ER_TIMEOUT);
    EXPECT_GE(GetSystemTick() - start, 200u);
    DWORD timedOut = GetSystemTick();
    EXPECT_EQ(device.GetState(), 6);  // error recovery starts
    m_peer.Resume();                  // its late reply to register 0 now arrives
    // The flush begins at the next tick; the late reply is on the line by then.
    ASSERT_TRUE(InputWaits(m_pty.A(), 7));
    // The next packet waits out the flush, and its answer is its own.
    reply = Exchange(device, Request(ReadHolding(2, 7, 1)));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_nStatus, ER_OK);
    EXPECT_GE(reply->m_nLastPacketTime - timedOut, 140u);
    ASSERT_EQ(reply->GetSize(), 7);
    EXPECT_EQ(reply->GetBuffer()[4], 7);
}

TEST_F(SerialLine, ABrokenCrcCompletesAtOnceWithStatus13ThenRecovers) {
    std::string deviceEnd = Line("crc");
    nbtest::PtyPair inner;
    ASSERT_TRUE(inner.Start(chtest::Home().Dir(), "inner"));
    nbtest::Process relay;
    ASSERT_TRUE(relay.Start({"/usr/bin/python3", nbtest::SourceDir() + "/tests/commhub/crc_relay.py", deviceEnd, inner.A(), "1"}, true));
    std::string ready;
    ASSERT_TRUE(relay.ReadLine(ready, std::chrono::seconds(60)));
    StartLibmodbus(inner.B(), 2);
    auto engine = Engine();
    SerialDevice& device = engine->GetSerialDevice();
    auto reply = Exchange(device, Request(ReadHolding(2, 4, 2), 1000));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_nStatus, ER_CRC);
    EXPECT_EQ(reply->GetSize(), 9);
    ASSERT_TRUE(TickUntilIdle(device));
    reply = Exchange(device, Request(ReadHolding(2, 4, 2), 1000));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_nStatus, ER_OK);
}

TEST_F(SerialLine, ABroadcastCompletesAsSoonAsItIsWritten) {
    Line("bc");
    auto engine = Engine();
    std::vector<BYTE> frame{0, 6, 0, 1, 0, 5};
    AppendCRC(frame);
    Packet broadcast = Request(frame);
    broadcast.m_bResponseRequired = FALSE;
    SerialDevice& device = engine->GetSerialDevice();
    ASSERT_TRUE(device.SendPacket(broadcast));
    std::unique_ptr<Packet> reply;
    ASSERT_TRUE(device.ReadResponse(reply));  // no tick needed
    EXPECT_EQ(reply->m_nStatus, ER_OK);
    EXPECT_EQ(reply->GetSize(), 0);
}

// A registry datagram written in frames of its own: the write of the key
// split across two frames. The frame that carries the rest of it is marked
// secret in the caller's packet, so every dump of it (the packet layer
// prints its requests with Packet::HexBytes) hides the value; so is the
// frame after it, which may still carry the value's end; a write after
// that is shown.
TEST_F(SerialLine, AGuardedWriteSplitAcrossFramesIsHiddenInEveryDump) {
    Line("bc");
    auto engine = Engine();
    SerialDevice& device = engine->GetSerialDevice();
    auto write = [](WORD address, std::vector<BYTE> data) {
        std::vector<BYTE> f{0, 16, static_cast<BYTE>(address >> 8), static_cast<BYTE>(address), 0,
                            static_cast<BYTE>(data.size() / 2), static_cast<BYTE>(data.size())};
        f.insert(f.end(), data.begin(), data.end());
        AppendCRC(f);
        Packet p = Request(f);
        p.m_bResponseRequired = FALSE;
        return p;
    };
    Packet frames[] = {write(100, {0x0A, 0xBC, 0x50, 0xA9}),
                       write(102, {0x23, 0x83, 0x00, 0x05, 0x5A, 0x3C, 0x7E, 0x81}),
                       write(106, {0x0D, 0xEF}), write(107, {0x01, 0x23})};
    for (Packet& frame : frames) {
        ASSERT_TRUE(device.SendPacket(frame));
        std::unique_ptr<Packet> reply;
        ASSERT_TRUE(device.ReadResponse(reply));
    }
    EXPECT_FALSE(frames[0].m_bSecret);
    EXPECT_TRUE(frames[1].m_bSecret);
    const std::string shown = Packet::HexBytes(frames[1].GetBuffer(), frames[1].GetSize(), frames[1].m_bSecret);
    EXPECT_EQ(shown.find("5a 3c"), std::string::npos) << shown;
    EXPECT_EQ(frames[1].Dump().find("5a 3c"), std::string::npos);
    EXPECT_TRUE(frames[2].m_bSecret);
    EXPECT_FALSE(frames[3].m_bSecret);
    EXPECT_NE(frames[3].Dump().find("01 23"), std::string::npos);
}

TEST_F(SerialLine, ReadsAPymodbusDevice) {
    std::string line = Line("py");
    ASSERT_TRUE(m_peer.Start({"/usr/bin/python3", nbtest::SourceDir() + "/tests/netbus/pymodbus_peer.py", "serial", line, "rtu", "19200"}));
    auto engine = Engine();
    // The peer announces nothing: ask until it answers.
    std::unique_ptr<Packet> reply;
    for (int i = 0; i < 50; ++i) {
        reply = Exchange(engine->GetSerialDevice(), Request(ReadHolding(1, 20, 2), 200));
        ASSERT_TRUE(reply);
        if (reply->m_nStatus == ER_OK) break;
        ASSERT_TRUE(TickUntilIdle(engine->GetSerialDevice()));
    }
    EXPECT_EQ(reply->m_nStatus, ER_OK);
    ASSERT_EQ(reply->GetSize(), 9);
    EXPECT_EQ(reply->GetBuffer()[4], 20);
    EXPECT_EQ(reply->GetBuffer()[6], 21);
}

TEST(SerialSettings, MissingSettingsAskForThemAndCancelLeavesThePortClosed) {
    auto& env = chtest::Home();
    env.Reset();
    int asked = 0;
    SerialDevice cancelled([&](int& port, int& baud) {
        ++asked;
        EXPECT_EQ(port, 0);
        EXPECT_EQ(baud, 1);  // 19200 preselected for an unknown rate
        return 2;
    });
    EXPECT_FALSE(cancelled.Start());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(cancelled.IsStarted());

    plat::ScopedMessageBoxAnswer boxes;
    plat::MapComPort(8, env.Dir() + "/no-such-line");
    SerialDevice chosen([](int& port, int& baud) {
        port = 7;
        baud = 4;
        return 1;
    });
    EXPECT_FALSE(chosen.Start());  // COM8 cannot be opened
    EXPECT_EQ(env.Get("Serial", "Port"), "8");
    EXPECT_EQ(env.Get("Serial", "Baud Rate"), "115200");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("Serial port error."), std::string::npos);
    EXPECT_EQ(boxes.Shown()[0].helpId, 14174u);
}

TEST(SerialSettings, PortsBeyondTheDialogsEightOpen) {
    auto& env = chtest::Home();
    env.Reset();
    nbtest::PtyPair pty;
    ASSERT_TRUE(pty.Start(env.Dir(), "high"));
    plat::MapComPort(12, pty.A());
    env.Set("Serial", "Port", "12");
    env.Set("Serial", "Baud Rate", "38400");
    SerialDevice device(nullptr);
    EXPECT_TRUE(device.Start());
    EXPECT_EQ(device.GetPort(), 12);
}

}  // namespace
