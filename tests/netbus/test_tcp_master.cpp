// The Modbus TCP master against a libmodbus server, a pymodbus server and a
// scripted peer, all on 127.0.0.1 and started here on free ports.
#include "netbus/MbRemoteModbus.h"
#include "exercise.h"
#include "peers.h"
#include "script_peer.h"
#include "trace_capture.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = ScriptPeer::Bytes;

namespace {

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Starts the libmodbus server and returns its port (0 on failure).
int StartLibmodbus(nbtest::Process& p) {
    if (!p.Start({nbtest::BinDir() + "/libmodbus_peer", "tcp"}, true)) return 0;
    std::string line;
    if (!p.ReadLine(line, 60s) || line.rfind("PORT ", 0) != 0) return 0;
    return std::stoi(line.substr(5));
}

int StartPymodbus(nbtest::Process& p) {
    int port = nbtest::FreePort();
    if (!p.Start({nbtest::Python(), nbtest::SourceDir() + "/tests/netbus/pymodbus_peer.py", "tcp",
                  std::to_string(port)}))
        return 0;
    return nbtest::WaitForTcp(port, 60s) ? port : 0;
}

}  // namespace

TEST(TcpMaster, DefaultsAndNoPeer) {
    TraceCapture trace;
    MbRemoteModbus m;
    EXPECT_EQ(m.Port(), 502);
    EXPECT_EQ(m.Timeout(), 10000u);
    EXPECT_FALSE(m.ReconnectOnEveryMessage());
    EXPECT_TRUE(m.ComExceptionEnabled());
    EXPECT_EQ(m.CommExceptionOffset(), 0x80);
    EXPECT_FALSE(m.IsActive());
    EXPECT_FALSE(m.IsConnected());
    std::vector<BYTE> q{1, 3, 0, 0, 0, 1}, r;
    EXPECT_EQ(m.TxRxMessage(q, 6, r, 5, nullptr), 1004);
    EXPECT_EQ(trace.Count("[MbRemoteModbus::TxRxMBAP]Not Connected, TCP Ip address not defined."), 1);
    EXPECT_EQ(m.ErrorMessage(1000), "Buffer Overflow");
    EXPECT_EQ(m.ErrorMessage(1001), "Socket Error");
    EXPECT_EQ(m.ErrorMessage(1002), "Write Socket Error");
    EXPECT_EQ(m.ErrorMessage(1003), "Read Socket Error");
    EXPECT_EQ(m.ErrorMessage(1004), "Socket not connected");
    EXPECT_EQ(m.ErrorMessage(3), "crc error");
    EXPECT_TRUE(m.IsKindOf(RUNTIME_CLASS(MbModbus)));
}

TEST(TcpMaster, RefusedConnectionKeepsTheErrorNumber) {
    TraceCapture trace;
    MbRemoteModbus m;
    EXPECT_FALSE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(nbtest::FreePort()), 1000));
    EXPECT_EQ(m.GetLastError(), WSAECONNREFUSED);
    EXPECT_EQ(m.GetLastErrorMsg(), "Connect");
    EXPECT_FALSE(m.IsConnected());
    EXPECT_EQ(trace.Count("[MbRemoteModbus::openConnection] MbBlockingSocketException - Connect ( Error: 10061) "), 1);
}

// A listener whose accept queue is full drops further connection requests,
// so a connect to it never completes: the master gives up at its time-out
// and does not keep its lock while it waits.
TEST(TcpMaster, ConnectToAPeerThatNeverCompletesEndsAtTheTimeOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    // Fill the queue: the first connection completes and is never accepted.
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        (void)::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    pollfd first{fillers[0], POLLOUT, 0};
    ASSERT_EQ(::poll(&first, 1, 5000), 1);

    MbRemoteModbus m;
    // The error of an exchange is the opening thread's own.
    auto open = std::async(std::launch::async, [&] {
        const BOOL opened = m.openConnection(FALSE, "127.0.0.1", ntohs(a.sin_port), 500);
        return std::make_pair(opened, m.GetLastError());
    });
    // Other users of the master are served while the connect waits.
    EXPECT_GE(m.ResponseTime(), 0.0f);
    ASSERT_EQ(open.wait_for(60s), std::future_status::ready);  // a blocking connect took minutes
    const auto [opened, error] = open.get();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, WSAETIMEDOUT);
    EXPECT_EQ(m.GetLastError(), 0);  // nothing failed on this thread
    EXPECT_FALSE(m.IsConnected());
    for (int f : fillers) ::close(f);
    ::close(listener);
}

TEST(TcpMaster, LibmodbusServerEveryFunctionCode) {
    nbtest::Process server;
    int port = StartLibmodbus(server);
    ASSERT_NE(port, 0);
    MbRemoteModbus m;
    m.Retries(1);
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(port), 3000));
    EXPECT_TRUE(m.IsActive());
    ExerciseEveryFunction(m);
    // libmodbus has no diagnostics function: illegal function.
    EXPECT_EQ(m.LoopbackTest(1), 0x8001);
}

TEST(TcpMaster, PymodbusServerEveryFunctionCode) {
    nbtest::Process server;
    int port = StartPymodbus(server);
    ASSERT_NE(port, 0);
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "localhost", static_cast<WORD>(port), 3000));  // a name is resolved
    ExerciseEveryFunction(m);
    EXPECT_EQ(m.LoopbackTest(1), 0);
}

// Exception replies of the real servers reach the caller as 0x8000 + code:
// an unknown function (1), an address outside the map (2), a read of more
// registers than a reply can hold, sent raw past the master's own check (3),
// and, from libmodbus, a server failure (4).
TEST(TcpMaster, RealServersExceptionReplies) {
    for (bool libmodbus : {true, false}) {
        SCOPED_TRACE(libmodbus ? "libmodbus" : "pymodbus");
        nbtest::Process server;
        int port = libmodbus ? StartLibmodbus(server) : StartPymodbus(server);
        ASSERT_NE(port, 0);
        MbRemoteModbus m;
        m.Retries(1);
        ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(port), 3000));
        std::vector<BYTE> reply;
        std::vector<BYTE> unknown{1, 0x41, 0, 0, 0, 1};
        EXPECT_EQ(m.TxRxMessage(unknown, 6, reply, 256, nullptr), 0x8001);
        std::vector<WORD> regs(1);
        EXPECT_EQ(m.ReadOutputRegisters(1, 1000, 1, regs), 0x8002);
        std::vector<BYTE> tooMany{1, 0x03, 0, 0, 0, 200};
        EXPECT_EQ(m.TxRxMessage(tooMany, 6, reply, 256, nullptr), 0x8003);
        if (libmodbus) {
            EXPECT_EQ(m.ReadOutputRegisters(1, 1999, 1, regs), 0x8004);
        }
        // The connection stays usable after every exception.
        EXPECT_EQ(m.ReadOutputRegisters(1, 5, 1, regs), 0);
    }
}

TEST(TcpMaster, ServerThatStopsAnsweringMidRun) {
    nbtest::Process server;
    int port = StartLibmodbus(server);
    ASSERT_NE(port, 0);
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(port), 400));  // below one second
    std::vector<WORD> regs(4);
    ASSERT_EQ(m.ReadOutputRegisters(1, 0, 4, regs), 0);
    server.Pause();
    auto t = Clock::now();
    EXPECT_EQ(m.ReadOutputRegisters(1, 20, 4, regs), 1001);
    EXPECT_GE(MsSince(t), 390);
    EXPECT_EQ(m.GetLastErrorMsg(), "Socket not available, Received timeout");
    // The server wakes and answers the old request late; the next request
    // must get its own answer, not the stale one. The server answers in
    // order on the one connection, so the stale reply always comes first.
    server.Resume();
    ASSERT_EQ(m.ReadOutputRegisters(1, 40, 4, regs), 0);
    EXPECT_EQ(regs, (std::vector<WORD>{40, 41, 42, 43}));
    server.Stop();
    EXPECT_NE(m.ReadOutputRegisters(1, 40, 4, regs), 0);
}

// A request sent ahead of another (TxRxBehind) gets its own reply and the
// other its own, from the real servers too; an exception reply to the first
// leaves the second's reply to it, and the connection stays usable. Only
// libmodbus, after an unknown function, drops what the connection holds: the
// request behind it is lost and ends at the time-out.
TEST(TcpMaster, RequestsSentAheadGetTheirOwnRepliesFromRealServers) {
    for (bool libmodbus : {true, false}) {
        SCOPED_TRACE(libmodbus ? "libmodbus" : "pymodbus");
        nbtest::Process server;
        int port = libmodbus ? StartLibmodbus(server) : StartPymodbus(server);
        ASSERT_NE(port, 0);
        MbRemoteModbus m;
        ASSERT_TRUE(m.SendsAhead());
        ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(port), 3000));
        struct Case {
            const char* what;
            Bytes ahead;
            WORD aheadResult;
            WORD result;
        } cases[] = {{"a read ahead", {1, 0x03, 0, 5, 0, 2}, 0, 0},
                     {"a read outside the map ahead", {1, 0x03, 0x03, 0xE8, 0, 1}, 0x8002, 0},
                     {"an unknown function ahead", {1, 0x41, 0, 0, 0, 1}, 0x8001,
                      static_cast<WORD>(libmodbus ? 1001 : 0)}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<WORD> before(2);
            ASSERT_EQ(m.ReadOutputRegisters(1, 5, 2, before), 0);
            MbModbus::Ahead ahead;
            ahead.query.assign(c.ahead.begin(), c.ahead.end());
            ahead.responseLength = 256;
            std::vector<BYTE> query{1, 0x03, 0, 7, 0, 3}, reply;
            WORD got = 0;
            ASSERT_EQ(m.TxRxBehind(ahead, query, 6, reply, 256, &got), c.result);
            EXPECT_EQ(ahead.result, c.aheadResult);
            if (c.result != 0) continue;
            if (c.aheadResult == 0) {
                ASSERT_EQ(ahead.actualLength, 7);
                EXPECT_EQ(Bytes(ahead.response.begin(), ahead.response.begin() + 7),
                          (Bytes{1, 3, 4, static_cast<uint8_t>(before[0] >> 8), static_cast<uint8_t>(before[0]),
                                 static_cast<uint8_t>(before[1] >> 8), static_cast<uint8_t>(before[1])}));
            }
            ASSERT_EQ(got, 9);
            EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{1, 3, 6}));
            std::vector<WORD> after(3);
            ASSERT_EQ(m.ReadOutputRegisters(1, 7, 3, after), 0);
            for (int i = 0; i < 3; ++i) EXPECT_EQ((reply[3 + 2 * i] << 8) | reply[4 + 2 * i], after[i]);
        }
    }
}

// Both requests leave before the first reply is waited for: the peer holds
// the second when it reads the first. Replies that come glued in one piece
// are each taken whole by their own request.
TEST(TcpMaster, RequestsSentAheadLeaveTogetherAndGluedRepliesAreSplit) {
    std::atomic<bool> secondWasThere{false};
    Bytes first;
    ScriptPeer peer([&](ScriptPeer::Conn& c, const Bytes& req, int index) {
        if (index == 0) {
            // The second request is on the connection already.
            uint8_t peek[12];
            pollfd p{c.fd, POLLIN, 0};
            secondWasThere = ::poll(&p, 1, 0) == 1 && ::recv(c.fd, peek, sizeof peek, MSG_PEEK | MSG_DONTWAIT) == 12;
            first = req;
            return;
        }
        Bytes both = ReadReply(first);
        const Bytes second = ReadReply(req);
        both.insert(both.end(), second.begin(), second.end());
        c.Send(both);
    });
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 3000));
    MbModbus::Ahead ahead;
    ahead.query = {1, 0x03, 0, 10, 0, 2};
    ahead.responseLength = 256;
    std::vector<BYTE> query{1, 0x03, 0, 20, 0, 1}, reply;
    WORD got = 0;
    ASSERT_EQ(m.TxRxBehind(ahead, query, 6, reply, 256, &got), 0);
    EXPECT_TRUE(secondWasThere);
    EXPECT_EQ(ahead.result, 0);
    ASSERT_EQ(ahead.actualLength, 7);
    EXPECT_EQ(Bytes(ahead.response.begin(), ahead.response.begin() + 7), (Bytes{1, 3, 4, 0, 10, 0, 11}));
    ASSERT_EQ(got, 5);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 5), (Bytes{1, 3, 2, 0, 20}));
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE((requests[0][0] << 8) | requests[0][1], (requests[1][0] << 8) | requests[1][1]);
}

// A first reply that does not come ends the exchange at the time-out: the
// second is not waited for and fails with it. Both replies, come late, are
// dropped; the next request gets its own.
TEST(TcpMaster, ARequestSentAheadThatIsNotAnsweredEndsBoth) {
    std::promise<void> gaveUp, lateSent;
    std::shared_future<void> masterGaveUp = gaveUp.get_future().share();
    Bytes first;
    ScriptPeer peer([&](ScriptPeer::Conn& c, const Bytes& req, int index) {
        if (index == 0) {
            first = req;
        } else if (index == 1) {
            (void)masterGaveUp.wait_for(60s);
            c.Send(ReadReply(first));
            c.Send(ReadReply(req));
            lateSent.set_value();
        } else {
            c.Send(ReadReply(req));
        }
    });
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 400));
    MbModbus::Ahead ahead;
    ahead.query = {1, 0x03, 0, 10, 0, 2};
    ahead.responseLength = 256;
    std::vector<BYTE> query{1, 0x03, 0, 20, 0, 2}, reply;
    EXPECT_EQ(m.TxRxBehind(ahead, query, 6, reply, 256, nullptr), 1001);
    EXPECT_EQ(ahead.result, 1001);
    gaveUp.set_value();
    ASSERT_EQ(lateSent.get_future().wait_for(60s), std::future_status::ready);
    std::vector<WORD> regs(2);
    ASSERT_EQ(m.ReadOutputRegisters(1, 30, 2, regs), 0);
    EXPECT_EQ(regs, (std::vector<WORD>{30, 31}));
}

TEST(TcpMaster, FramesAndTransactionIds) {
    ScriptPeer peer([](ScriptPeer::Conn& c, const Bytes& req, int) { c.Send(ReadReply(req)); });
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 2000));
    std::vector<WORD> regs(10);
    ASSERT_EQ(m.ReadOutputRegisters(1, 0, 10, regs), 0);
    ASSERT_EQ(m.ReadOutputRegisters(1, 0, 10, regs), 0);
    auto reqs = peer.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    // Header then unit, function, address, quantity; a fresh id per request.
    EXPECT_EQ(Bytes(reqs[0].begin() + 2, reqs[0].end()), (Bytes{0, 0, 0, 6, 1, 3, 0, 0, 0, 10}));
    EXPECT_NE((reqs[0][0] << 8) | reqs[0][1], (reqs[1][0] << 8) | reqs[1][1]);
    EXPECT_EQ(m.LastTransactionId(), (reqs[1][0] << 8) | reqs[1][1]);
}

TEST(TcpMaster, FragmentedRepliesAreReadWhole) {
    ScriptPeer peer([](ScriptPeer::Conn& c, const Bytes& req, int) { c.SendSlow(ReadReply(req), 3); });
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 3000));
    std::vector<WORD> regs(20);
    ASSERT_EQ(m.ReadOutputRegisters(1, 100, 20, regs), 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(regs[i], 100 + i);
}

TEST(TcpMaster, ForeignAndLateRepliesAreDiscarded) {
    // Request 0: a reply with another id first, then the real one.
    // Request 1: answered only after the master gave up (late).
    // Request 2: answered at once; the late reply to 1 arrives just before.
    std::promise<void> gaveUp, lateSent;
    std::shared_future<void> masterGaveUp = gaveUp.get_future().share();
    ScriptPeer peer([&](ScriptPeer::Conn& c, const Bytes& req, int index) {
        if (index == 0) {
            c.Send(ReadReply(req, 7));
            c.Send(ReadReply(req));
        } else if (index == 1) {
            (void)masterGaveUp.wait_for(60s);  // a master still waiting then takes it
            c.Send(ReadReply(req));
            lateSent.set_value();
        } else {
            c.Send(ReadReply(req));
        }
    });
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 500));
    std::vector<WORD> regs(2);
    ASSERT_EQ(m.ReadOutputRegisters(1, 10, 2, regs), 0);
    EXPECT_EQ(regs, (std::vector<WORD>{10, 11}));
    EXPECT_EQ(m.ReadOutputRegisters(1, 20, 2, regs), 1001);
    gaveUp.set_value();
    ASSERT_EQ(lateSent.get_future().wait_for(60s), std::future_status::ready);
    // The late reply (20, 21) sits on the connection now; the other one is ours.
    ASSERT_EQ(m.ReadOutputRegisters(1, 30, 2, regs), 0);
    EXPECT_EQ(regs, (std::vector<WORD>{30, 31}));
}

// Bytes that belong to no request, sent by the peer between two exchanges
// that both went well (after a reply, on their own, or glued to its end),
// never spoil the next reply: they are dropped and each request still gets
// its own values.
TEST(TcpMaster, StrayBytesBetweenExchangesAreDropped) {
    const std::vector<Bytes> strays{{0xEE}, {0x00}, {0x00, 0x00, 0x00}, {0x00, 0x01, 0x00, 0x00, 0x00}, {0x55, 0x66}};
    for (bool glued : {false, true}) {
        for (const Bytes& stray : strays) {
            SCOPED_TRACE(testing::Message() << (glued ? "glued" : "apart") << " stray of " << stray.size());
            std::promise<void> strayOut;
            ScriptPeer peer([&](ScriptPeer::Conn& c, const Bytes& req, int index) {
                if (index == 0) {
                    Bytes r = ReadReply(req);
                    if (glued) {
                        r.insert(r.end(), stray.begin(), stray.end());
                        c.Send(r);
                    } else {
                        c.Send(r);
                        c.Send(stray);
                    }
                    strayOut.set_value();
                } else {
                    c.Send(ReadReply(req));
                }
            });
            MbRemoteModbus m;
            ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 2000));
            std::vector<WORD> regs(2);
            ASSERT_EQ(m.ReadOutputRegisters(1, 10, 2, regs), 0);
            EXPECT_EQ(regs, (std::vector<WORD>{10, 11}));
            strayOut.get_future().wait();  // on a loopback link the stray bytes are here now
            for (WORD at : {30, 50}) {
                ASSERT_EQ(m.ReadOutputRegisters(1, at, 2, regs), 0);
                EXPECT_EQ(regs, (std::vector<WORD>{at, static_cast<WORD>(at + 1)}));
            }
        }
    }
}

TEST(TcpMaster, LengthFieldAndShortReplies) {
    // index 0: header announces 23 bytes, 20 come, then the peer closes.
    ScriptPeer shortPeer([](ScriptPeer::Conn& c, const Bytes& req, int) {
        Bytes r = ReadReply(req);
        r[5] = 23;
        r.resize(6 + 20);
        c.Send(r);
        std::this_thread::sleep_for(50ms);
        c.Close();
    });
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(shortPeer.Port()), 2000));
    std::vector<WORD> regs(10);
    EXPECT_EQ(m.ReadOutputRegisters(1, 0, 10, regs), 1003);

    // A length that would overflow the buffer, and one too small for a PDU.
    for (auto [hi, lo, expected] : {std::tuple<int, int, WORD>{0x04, 0x00, 1000}, {0x00, 0x01, 1003}}) {
        ScriptPeer bad([hi = hi, lo = lo](ScriptPeer::Conn& c, const Bytes& req, int) {
            Bytes r = ReadReply(req);
            r[4] = static_cast<uint8_t>(hi);
            r[5] = static_cast<uint8_t>(lo);
            c.Send(r);
        });
        MbRemoteModbus b;
        ASSERT_TRUE(b.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(bad.Port()), 1000));
        EXPECT_EQ(b.ReadOutputRegisters(1, 0, 2, regs), expected) << hi << " " << lo;
    }
}

TEST(TcpMaster, ReplyRoomUpToTheWholeBufferIsAccepted) {
    // Callers that do not know a reply's length ask for the whole buffer.
    ScriptPeer peer([](ScriptPeer::Conn& c, const Bytes& req, int) { c.Send(ReadReply(req)); });
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 2000));
    std::vector<BYTE> query{1, 3, 0, 0, 0, 2};
    std::vector<BYTE> response;
    WORD actual = 0;
    EXPECT_EQ(m.TxRxMessage(query, 6, response, 1024, &actual), 0);
    EXPECT_EQ(actual, 7);
    EXPECT_EQ(m.TxRxMessage(query, 6, response, 1025, &actual), 1000);
}

TEST(TcpMaster, ExceptionRepliesAndTheOffsetRule) {
    BYTE code = 0;
    ScriptPeer peer([&code](ScriptPeer::Conn& c, const Bytes& req, int) {
        c.Send(Bytes{req[0], req[1], 0, 0, 0, 3, req[6], static_cast<uint8_t>(req[7] | 0x80), code});
    });
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 2000));
    std::vector<WORD> regs(1);
    struct {
        BYTE code;
        BOOL rule;
        WORD expected;
    } rows[] = {{1, TRUE, 0x8001}, {2, TRUE, 0x8002}, {3, TRUE, 0x8003}, {4, TRUE, 0x8004},
                {0x85, TRUE, 5},
                // Without the rule, or at the offset itself, a code the
                // protocol does not define makes the reply malformed.
                {0x85, FALSE, 2},  {0x80, TRUE, 2},
                // A gateway's path-unavailable and no-response codes are the
                // serial line's port-closed and time-out results.
                {0x0A, TRUE, 10},  {0x0B, TRUE, 1},       {0x0A, FALSE, 0x800A}, {0x0B, FALSE, 0x800B}};
    for (auto& r : rows) {
        code = r.code;
        m.ComExceptionEnabled(r.rule);
        EXPECT_EQ(m.ReadOutputRegisters(1, 0, 1, regs), r.expected) << int(r.code);
    }
    EXPECT_EQ(m.ErrorMessage(0x8004), "Modbus device return an exception code 4");
}

// Only the request's function + 0x80 with one code is an exception reply;
// any other reply with the high bit set is malformed.
TEST(TcpMaster, ExceptionRepliesOfAnotherFunctionOrLengthAreMalformed) {
    Bytes pdu;
    ScriptPeer peer([&pdu](ScriptPeer::Conn& c, const Bytes& req, int) {
        Bytes reply{req[0], req[1], 0, 0, 0, static_cast<uint8_t>(pdu.size() + 1), req[6]};
        reply.insert(reply.end(), pdu.begin(), pdu.end());
        c.Send(reply);
    });
    MbRemoteModbus m;
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 2000));
    std::vector<WORD> regs(1);
    const struct {
        Bytes pdu;
        WORD expected;
    } rows[] = {{{0x83, 2}, 0x8002}, {{0x84, 2}, 2}, {{0x83, 2, 0}, 2}, {{0x83}, 2}, {{0x80, 2}, 2},
                // Codes the protocol does not define.
                {{0x83, 0}, 2}, {{0x83, 7}, 2}, {{0x83, 9}, 2}, {{0x83, 0x0C}, 2}, {{0x83, 0x80}, 2}};
    for (const auto& r : rows) {
        pdu = r.pdu;
        EXPECT_EQ(m.ReadOutputRegisters(1, 0, 1, regs), r.expected) << int(r.pdu[0]) << " " << r.pdu.size();
    }
}

TEST(TcpMaster, RecoverReconnectsAfterItsPause) {
    ScriptPeer peer([](ScriptPeer::Conn& c, const Bytes& req, int) { c.Send(ReadReply(req)); });
    MbRemoteModbus m;
    EXPECT_EQ(m.RecoverPause(), 2000u);
    m.RecoverPause(100);
    ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 1000));
    auto t = Clock::now();
    EXPECT_TRUE(m.Recover());
    EXPECT_GE(MsSince(t), 100);
    EXPECT_EQ(m.GetRecoverLevel(), 1);
    std::vector<WORD> regs(1);
    EXPECT_EQ(m.ReadOutputRegisters(1, 5, 1, regs), 0);
    EXPECT_EQ(regs[0], 5);
    EXPECT_TRUE(m.CloseConnection(TRUE));
    EXPECT_TRUE(m.IsActive());  // a dotted host stays a defined peer
    EXPECT_FALSE(m.IsConnected());
    // An exchange without a connection fails as a socket error.
    EXPECT_EQ(m.ReadOutputRegisters(1, 5, 1, regs), 1001);
    EXPECT_EQ(m.GetLastError(), WSAENOTSOCK);
}

// A stop (InterruptRecover) or a close from another thread ends the pause
// of Recover at once, without reconnecting; the next connect lets it
// reconnect again.
TEST(TcpMaster, StopOrCloseEndsTheRecoverPause) {
    ScriptPeer peer([](ScriptPeer::Conn& c, const Bytes& req, int) { c.Send(ReadReply(req)); });
    for (bool close : {false, true}) {
        MbRemoteModbus m;
        m.RecoverPause(60000);
        ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 1000));
        auto recovering = std::async(std::launch::async, [&] { return m.Recover(); });
        if (close)
            m.CloseConnection(TRUE);
        else
            m.InterruptRecover();
        ASSERT_EQ(recovering.wait_for(std::chrono::seconds(60)), std::future_status::ready) << close;
        EXPECT_FALSE(recovering.get()) << close;
        EXPECT_FALSE(m.Recover()) << close;  // stays stopped until the next connect
        m.RecoverPause(0);
        ASSERT_TRUE(m.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(peer.Port()), 1000));
        EXPECT_TRUE(m.Recover()) << close;
        EXPECT_TRUE(m.IsConnected()) << close;
    }
}

TEST(TcpMaster, SettingsRoundTripReconnects) {
    ScriptPeer peer([](ScriptPeer::Conn& c, const Bytes& req, int) { c.Send(ReadReply(req)); });
    MbRemoteModbus m;
    m.Retries(2);
    m.Host("127.0.0.1");
    m.Port(static_cast<WORD>(peer.Port()));
    m.Timeout(1500);
    m.CommExceptionOffset(0x90);
    CArchive out;
    m.Serialize(out);
    CArchive in(out.Buffer());
    MbRemoteModbus n;
    n.Serialize(in);
    EXPECT_EQ(n.Retries(), 2);
    EXPECT_EQ(n.Port(), peer.Port());
    EXPECT_EQ(n.Timeout(), 1500u);
    EXPECT_EQ(n.CommExceptionOffset(), 0x90);
    EXPECT_TRUE(n.IsConnected());
    std::vector<WORD> regs(1);
    EXPECT_EQ(n.ReadOutputRegisters(1, 9, 1, regs), 0);
}
