// The transport's policies against a scripted master: retry table, bounds,
// and the lifetime of the master under concurrent use.
#include "TransportFixture.h"
#include "tests/thread_probe.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "netbus/MbDeviceIds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace dltest;

namespace {

// A master that answers register reads with the results of a script, then 0.
FakeModbus* Scripted(std::vector<WORD> results, WORD value = 1234) {
    // The handler is not mutable, so a captured plain counter could not be advanced; the shared
    // pointer lets it move on, and copies of the handler share one position in the script.
    auto step = std::make_shared<size_t>(0);
    return new FakeModbus([results, step, value](std::vector<BYTE>& q, WORD, std::vector<BYTE>& r, WORD, WORD* got) {
        // Every exchange uses up one script entry, so {3} fails once and the second exchange
        // succeeds. An empty script succeeds at once.
        WORD code = *step < results.size() ? results[(*step)++] : 0;
        if (code != 0) return code;
        // A write (function 6) is answered by echoing its first six bytes. Anything else gets a
        // two-byte value, high byte first: 1234 goes out as 04 D2.
        if (q[1] == 6) return Answer(r, got, std::vector<BYTE>(q.begin(), q.begin() + 6));
        return Answer(r, got, {q[0], q[1], 2, static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)});
    });
}

TEST(TransportPolicy, FourTimeoutsPauseThenThrowExhausted) {
    TestTransport t;
    // The transport owns the master; this raw pointer only reads its counters and dangles once the
    // transport replaces or deletes it.
    auto* m = Scripted({1, 1, 1, 1});
    t._SetModbus(std::unique_ptr<MbModbus>(m));
    std::string problem = ProblemOf([&] { t.ReadParameterMB(1, 11, 29); });
    // Four exchanges give four pauses, each 10 longer than the one before, starting at 1.
    EXPECT_EQ(t.Pauses(), (std::vector<DWORD>{1, 11, 21, 31}));
    EXPECT_EQ(m->exchanges, 4);
    // The text counts retries, not exchanges: the first attempt is left out, so four exchanges
    // read as 3.
    EXPECT_EQ(problem,
              "Modbus Protocol, Failed reading Drive Menu.11.29\n - ERR_TIMEOUT\n - Retries exhausted(total retries executed 3)");
    EXPECT_FALSE(t.IslockedModbus());
}

// The exchange count includes the first attempt. {2, 8, 9} is the longest run of failures here
// that still succeeds, on the fourth exchange; codes expected to fail at once stop at 1.
TEST(TransportPolicy, ResultCodesRetryOrFailAsTheTableSays) {
    struct Case {
        std::vector<WORD> script;
        int exchanges;
        const char* outcome;  // nullptr: success
    } cases[] = {
        {{3}, 2, nullptr},
        {{2, 8, 9}, 4, nullptr},
        {{0x8002}, 1, "0x8002 ERR_ILLEGAL_ADDRESS"},
        {{0x8001}, 1, "0x8001 ERR_ILLEGAL_FUNCTION_CODE"},
        {{0x8003}, 1, "0x8003 ERR_ILLEGAL DATA VALUE"},
        {{0x8004}, 1, "0x8004 ERR_SERVER_FAILURE"},
        {{0x800A}, 1, "0x800A ERR_GATEWAY_NOT_AVAIL"},
        {{1004}, 1, "ERR_SOCK_NOT_CONNECTED"},
        {{0x8005, 0x800B}, 3, nullptr},
        {{0x1234, 0x1234, 0x1234, 0x1234}, 4, "\n - Retries exhausted(total retries executed 3)"},
        {{10, 10, 10, 10}, 4, "ERR_NOT_INT- [fake error]\n - Retries exhausted(total retries executed 3)"},
    };
    for (const Case& c : cases) {
        // Names the failing case by its first code, printed in decimal: 0x8002 shows as 32770.
        SCOPED_TRACE(c.script.front());
        // A fresh transport for each case keeps the last error and any retry state from leaking
        // into the next one.
        TestTransport t;
        auto* m = Scripted(c.script);
        t._SetModbus(std::unique_ptr<MbModbus>(m));
        if (!c.outcome) {
            EXPECT_EQ(t.ReadParameterMB(1, 6, 50), 1234u);
        } else {
            std::string problem = ProblemOf([&] { t.ReadParameterMB(1, 6, 50); });
            // Only a part of the message is matched, so the table need not repeat the prefix that
            // names the parameter.
            EXPECT_NE(problem.find(c.outcome), std::string::npos) << problem;
        }
        EXPECT_EQ(m->exchanges, c.exchanges);
    }
    TestTransport t;
    t._SetModbus(std::unique_ptr<MbModbus>(Scripted({3})));
    EXPECT_EQ(t.ReadParameterMB(1, 6, 50), 1234u);
    // A retry that succeeds does not clear the report: the text of the failed first attempt is
    // still there after a good read.
    EXPECT_EQ(t.GetLastReportError(), "ERR_CRC- [fake error]");
}

TEST(TransportPolicy, BusyReplyReassertsPriorityAndRetries) {
    TestTransport t;
    // One busy reply, then the echo of the write. The call must return without throwing, and the
    // busy hook must have run exactly once.
    t._SetModbus(std::unique_ptr<MbModbus>(Scripted({0x8006})));
    t.WriteParameterMB(1, 6, 50, 1);
    EXPECT_EQ(t.busyCalls, 1);
}

TEST(TransportPolicy, SocketErrorsRecoverOrEnd) {
    TestTransport t;
    auto* m = Scripted({1001, 1003});
    t._SetModbus(std::unique_ptr<MbModbus>(m));
    EXPECT_EQ(t.ReadParameterMB(1, 6, 50), 1234u);
    // Each socket error costs one recovery, and the third exchange delivers the value.
    EXPECT_EQ(m->recoveries, 2);

    TestTransport u;
    auto* dead = Scripted({1002});
    // When recovery itself fails, the read ends at once with the socket error instead of using up
    // its remaining attempts.
    dead->recoverResult = FALSE;
    u._SetModbus(std::unique_ptr<MbModbus>(dead));
    EXPECT_NE(ProblemOf([&] { u.ReadParameterMB(1, 6, 50); }).find("ERR_WR_SOCK_ERROR"), std::string::npos);
    EXPECT_EQ(dead->exchanges, 1);
}

TEST(TransportPolicy, WriteRetriesAfterRecoveredSocketsAreBounded) {
    // A peer that accepts every reconnection and fails every exchange.
    TestTransport t;
    auto* m = new FakeModbus([](std::vector<BYTE>&, WORD, std::vector<BYTE>&, WORD, WORD*) -> WORD { return 1003; });
    t._SetModbus(std::unique_ptr<MbModbus>(m));
    std::string problem = ProblemOf([&] { t.WriteParameterMB(1, 6, 50, 7); });
    EXPECT_NE(problem.find("ERR_RD_SOCK_ERROR"), std::string::npos) << problem;
    // The usual four attempts come on top of the recoveries that do not count as retries. Were the
    // constant 10, the limit would be 14 exchanges; without it this peer would keep the write
    // looping for ever.
    EXPECT_EQ(m->exchanges, cKor3Transport::kMaxFreeRecoveries + 4);
}

TEST(TransportPolicy, MenuZeroParameterZeroIsRefusedUnsent) {
    TestTransport t;
    // This master would answer any request successfully, so zero exchanges shows that the refusal
    // comes before anything is sent.
    auto* m = Scripted({});
    t._SetModbus(std::unique_ptr<MbModbus>(m));
    EXPECT_NE(ProblemOf([&] { t.ReadParameterMB(1, 0, 0); }).find("Menu.0.0"), std::string::npos);
    EXPECT_NE(ProblemOf([&] { t.WriteParameterMB(1, 0, 0, 1); }).find("Menu.0.0"), std::string::npos);
    EXPECT_EQ(m->exchanges, 0);
    // Menu 0 parameter 1 is register 0, a real address.
    std::vector<BYTE> sent;
    t._SetModbus(nullptr);  // deletes m
    t._SetModbus(std::unique_ptr<MbModbus>(new FakeModbus([&](std::vector<BYTE>& q, WORD n, std::vector<BYTE>& r, WORD, WORD* got) {
        // Only the first n bytes of the buffer are taken as the request.
        sent.assign(q.begin(), q.begin() + n);
        return Answer(r, got, {q[0], 3, 2, 0, 5});
    })));
    EXPECT_EQ(t.ReadParameterMB(1, 0, 1), 5u);
    // Device 1, function 3, register 0, count 1. The register is menu * 100 + parameter - 1, which
    // for 0.0 would be -1.
    EXPECT_EQ(sent, (std::vector<BYTE>{1, 3, 0, 0, 0, 1}));
    EXPECT_EQ(t.ReadParameterMB(1, 11, 29), 5u);
    // 11 * 100 + 29 - 1 = 1128 = 0x0468, sent high byte first.
    EXPECT_EQ(sent, (std::vector<BYTE>{1, 3, 0x04, 0x68, 0, 1}));  // 1128
}

TEST(TransportPolicy, NoMasterFailsWithConnectionNotDefined) {
    TestTransport t;
    EXPECT_NE(ProblemOf([&] { t.ReadParameterMB(1, 6, 50); }).find(" - Connection is not defined"), std::string::npos);
    EXPECT_EQ(t.m_eLastError, 4);
    UINT type = 0;
    EXPECT_NE(ProblemOf([&] { t.ReadParameter(1, 6, 50, type); }).find("Connection is not defined"), std::string::npos);
    EXPECT_EQ(ProblemOf([&] { t.WriteParameter(1, 6, 50, 1); }),
              "CMP Protocol, failed writing Drive Menu.6.50 - Connection is not defined");
    std::vector<BYTE> reply;
    // Registry packets report failure through the result code and the last report text, whereas
    // the parameter calls above throw.
    EXPECT_EQ(t.SendRegistryPacket({1, 2}, reply), E_FAIL);
    EXPECT_EQ(t.GetLastReportError(), "Internal Error: Modbus port not defined");
    EXPECT_FALSE(t.IsConnected());
    // The refused calls must not leave the transport marked as in use.
    EXPECT_FALSE(t.IslockedModbus());
}

TEST(TransportPolicy, ReplyBufferDoublesUpToItsCap) {
    TestTransport t;
    std::vector<WORD> sizes;
    t._SetModbus(std::unique_ptr<MbModbus>(new FakeModbus([&](std::vector<BYTE>&, WORD, std::vector<BYTE>&, WORD rlen, WORD*) -> WORD {
        // Records the reply size offered on each exchange, then reports an overflow every time.
        sizes.push_back(rlen);
        return 1000;
    })));
    std::vector<BYTE> reply;
    t.m_nBlockId = 1;
    EXPECT_EQ(t.SendRegistryPacket({1}, reply), E_FAIL);
    // Each overflow doubles the size for the next attempt. The fourth one still raises it to 8192,
    // but by then the attempts are used up.
    EXPECT_EQ(sizes, (std::vector<WORD>{512, 1024, 2048, 4096}));
    // The grown size stays with the transport, so the next packet starts from it rather than from
    // 512.
    EXPECT_EQ(t.m_nRxBufferSize, 8192);
    // At the cap an overflow ends the packet at once.
    sizes.clear();
    EXPECT_EQ(t.SendRegistryPacket({1}, reply), E_FAIL);
    EXPECT_EQ(sizes, (std::vector<WORD>{8192}));
}

TEST(TransportPolicy, BlockIdsWrapFrom255To1) {
    TestTransport t;
    t.m_nBlockId = 254;
    CPoint a = t._GetNextBlockID();
    CPoint b = t._GetNextBlockID();
    CPoint c = t._GetNextBlockID();
    // Each point holds the current id and the one after it, and a call advances by one, so y of
    // one call is x of the next. Zero is skipped: 255 is followed by 1.
    EXPECT_EQ((std::vector<int>{a.x, a.y, b.x, b.y, c.x, c.y}), (std::vector<int>{254, 255, 255, 1, 1, 2}));
}

TEST(TransportLifetime, DisconnectWaitsForAnExchangeOnAnotherThread) {
    TestTransport t;
    // Shared with the fake so that the flag can still be read after the fake has been deleted.
    auto deleted = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> inExchange{false}, deletedDuring{false};
    // Must be taken here, on the thread that calls Disconnect; inside the handler it would give
    // the reader's id.
    const pid_t disconnecting = probe::OwnThreadId();
    t._SetModbus(std::unique_ptr<MbModbus>(new FakeModbus(
        [&](std::vector<BYTE>& q, WORD, std::vector<BYTE>& r, WORD, WORD* got) {
            inExchange = true;
            inExchange.notify_all();
            // A slow device: it answers once the disconnect has begun and its
            // thread sleeps, waiting for this exchange.
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            // The time limit turns a disconnect that never reaches phase 1 into a failed test
            // instead of a hang.
            while (t.GetDisconnectPhase() != CTransportLayer::eDisconnectPhase1 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(probe::SleepsSoon(disconnecting));
            // Sampled just before the exchange ends: the master must still exist while its handler
            // is running.
            if (*deleted) deletedDuring = true;
            return Answer(r, got, {q[0], 3, 2, 0, 9});
        },
        deleted)));
    std::thread reader([&] { EXPECT_EQ(t.ReadParameterMB(1, 6, 50), 9u); });
    // Without this wait Disconnect could run before the read has started, leaving nothing to wait
    // for and no master for the read.
    inExchange.wait(false);
    t.Disconnect();
    EXPECT_TRUE(*deleted);
    EXPECT_EQ(t.GetModbus(), nullptr);
    // Join before checking the flag, since the handler may still be using these locals until the
    // reader ends.
    reader.join();
    EXPECT_FALSE(deletedDuring);
    EXPECT_EQ(t.GetDisconnectPhase(), CTransportLayer::eDisconnected);
}

TEST(TransportLifetime, DisconnectInsideOwnExchangeIsPostponed) {
    TestTransport t;
    t._SetModbus(std::unique_ptr<MbModbus>(Scripted({})));
    t.LockModbus();
    // This thread holds the lock itself, so waiting for its release would never end. Disconnect
    // returns in phase 1 with the master still in place.
    t.Disconnect();
    EXPECT_NE(t.GetModbus(), nullptr);
    EXPECT_EQ(t.GetDisconnectPhase(), CTransportLayer::eDisconnectPhase1);
    t.UnlockModbus();
    // Completes the postponed disconnect. It comes after the unlock, when the master is no longer
    // in use.
    t.DisconnectPhase2();
    EXPECT_EQ(t.GetModbus(), nullptr);
    EXPECT_EQ(t.GetDisconnectPhase(), CTransportLayer::eDisconnected);
    t.Disconnect();  // nothing left: no effect
    EXPECT_EQ(t.GetDisconnectPhase(), CTransportLayer::eDisconnected);
}

TEST(TransportLifetime, MarksAreReleasedWhenAnOperationThrows) {
    TestTransport t;
    // One code for each thread: 0x8002 is not retried, so each GetDeviceInfo call consumes exactly
    // one.
    t._SetModbus(std::unique_ptr<MbModbus>(Scripted({0x8002, 0x8002})));
    EXPECT_THROW(t.GetDeviceInfo(1), CDisconnectException3);
    EXPECT_FALSE(t.IslockedModbus());
    EXPECT_EQ(t.m_bTransferBusy, 0);
    // Another thread is not held up by the failed operation: it gets its own
    // failure (a mark left behind would hold it until the test's time-out).
    std::thread other([&] { EXPECT_THROW(t.GetDeviceInfo(1), CDisconnectException3); });
    other.join();
    // And the transport can still be torn down.
    t.Disconnect();
    EXPECT_EQ(t.GetModbus(), nullptr);
}

TEST(TransportLifetime, MarksAreReleasedWhenAPriorityHookThrows) {
    // The hook throws in the middle of a packet, so the marks must be released while the exception
    // passes through the transport.
    struct Throwing : TestTransport {
        void Handle8006(const std::string&, UINT, int) override {
            throw CDisconnectException3("busy", "[Test]", "none");
        }
    } t;
    t.SetMode(CTransportLayer::MODE_SERIAL, FALSE);
    t._SetModbus(std::unique_ptr<MbModbus>(Scripted({0x8006})));
    std::vector<BYTE> reply;
    EXPECT_THROW(t.SendRegistryPacket({1, 2, 3}, reply), CDisconnectException3);
    EXPECT_FALSE(t.IslockedModbus());
    EXPECT_EQ(t.m_bTransferBusy, 0);
    t.Disconnect();
    // A mark left on this thread would have postponed the deletion, and the master would still be
    // here.
    EXPECT_EQ(t.GetModbus(), nullptr);
}

TEST(TransportLifetime, RegistryMessagesFromTwoThreadsDoNotInterleave) {
    // A device that answers every block; the test checks that blocks of
    // one message are never separated by blocks of the other.
    TestTransport t;
    t.SetMode(CTransportLayer::MODE_SERIAL, FALSE);
    std::mutex m;
    std::vector<BYTE> firstBytes;
    t._SetModbus(std::unique_ptr<MbModbus>(new FakeModbus([&](std::vector<BYTE>& q, WORD n, std::vector<BYTE>& r, WORD, WORD* got) {
        {
            // The handler may run on both threads at once if the transport fails to serialise
            // them. The lock ends before the sleep, so the test itself does not keep the threads
            // apart.
            std::lock_guard<std::mutex> l(m);
            // The first payload byte follows six header bytes and tells which message the block
            // belongs to; shorter requests are not recorded.
            if (n > 6) firstBytes.push_back(q[6]);
        }
        // Gives the other thread time to slip a block in between if nothing prevents it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Answer(r, got, {q[0], 0x5A, 1, q[3], q[3], 0});
    })));
    std::vector<BYTE> a(1000, 0xAA), b(1000, 0xBB);
    std::thread ta([&] {
        std::vector<BYTE> reply;
        EXPECT_EQ(t.SendRegistryPacket(a, reply), S_OK);
    });
    std::thread tb([&] {
        std::vector<BYTE> reply;
        EXPECT_EQ(t.SendRegistryPacket(b, reply), S_OK);
    });
    ta.join();
    tb.join();
    // Five blocks for each 1000-byte message.
    ASSERT_EQ(firstBytes.size(), 10u);
    int changes = 0;
    for (size_t i = 1; i < firstBytes.size(); ++i) changes += firstBytes[i] != firstBytes[i - 1];
    // Either message may go first. Five AA then five BB change once; a single swapped pair at the
    // border would already give three changes.
    EXPECT_EQ(changes, 1);
}

TEST(TransportIdentity, IdentityBlockFillsTheRecord) {
    TestTransport t;
    t.m_bUseCmp = FALSE;  // the identity block; over CMP the ratings are read instead
    std::vector<BYTE> sent;
    t._SetModbus(std::unique_ptr<MbModbus>(new FakeModbus([&](std::vector<BYTE>& q, WORD n, std::vector<BYTE>& r, WORD, WORD* got) {
        sent.assign(q.begin(), q.begin() + n);
        // The byte count 28 covers the 14 registers of two bytes each.
        std::vector<BYTE> reply = {q[0], 4, 28};
        WORD regs[14] = {0x0B15, 1, 5, 3, 6, 2, 0x10, 0x4131, 0x2020, 0x4232, 0x2020, 7, 6, 0};
        for (WORD v : regs) {
            reply.push_back(static_cast<BYTE>(v >> 8));
            reply.push_back(static_cast<BYTE>(v));
        }
        return Answer(r, got, reply);
    })));
    // The caller owns the returned record.
    std::unique_ptr<DevInfo> info(t.GetDeviceInfo(9));
    // Being constexpr, these can be split into bytes inside the braces below; with run-time values
    // that would be a narrowing error.
    constexpr int reg = MbCatalog::kIdentityRegister, words = MbCatalog::kIdentityBlockWords;
    EXPECT_EQ(sent, (std::vector<BYTE>{9, 4, reg >> 8, reg & 0xFF, words >> 8, words & 0xFF}));
    EXPECT_EQ(info->m_nAddress, 9u);
    EXPECT_EQ(info->GetProductGroup(), 1);
    EXPECT_EQ(info->GetProductSubGroup(), 5);
    EXPECT_EQ(info->GetProductID(), 3);
    EXPECT_EQ(info->GetOption1ID(), 6);
    EXPECT_EQ(info->GetOption2ID(), 2);
    EXPECT_EQ(info->GetOption3ID(), 0x10);
    // Two registers form one revision, the first as the high half: 0x4131 and 0x2020 give
    // 0x41312020.
    EXPECT_EQ(info->GetFirmwareRevBase(), 0x41312020u);
    EXPECT_EQ(info->GetFirmwareRevOption(), 0x42322020u);
    EXPECT_EQ(info->GetInterfaceRevBase(), 7);
    EXPECT_EQ(info->GetInterfaceRevOption(), 6);
    EXPECT_TRUE(info->IsVyxPModule());
}

}  // namespace

// The drive link's dumps of registry packets never show a guarded write's value.
TEST(TransportPolicy, RegistryPacketDumpsMaskTheGuardKey) {
    const std::vector<BYTE> packet = {0x00, 0x07, 0x50, 0xA9, 0x23, 0x83, 0x00, 0x05, 0x5A, 0x3C};
    // The same last two bytes, 5A 3C, are masked here and printed in the shorter packet below, so
    // masking depends on the packet and not on the value. Every byte is followed by a space, the
    // last one too.
    EXPECT_EQ(CTransportLayer::_DumpCByteArray(packet), "00 07 50 A9 23 83 00 05 XX XX ");
    EXPECT_EQ(CTransportLayer::_DumpCByteArray({0x00, 0x07, 0x5A, 0x3C}), "00 07 5A 3C ");
}
