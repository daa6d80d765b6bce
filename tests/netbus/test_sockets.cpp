// The blocking socket layer on 127.0.0.1.
#include "netbus/MbBlockingSocket.h"
#include "peers.h"
#include "tests/thread_probe.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <atomic>
#include <fstream>
#include <netinet/in.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Waits until thread `tid` of this process is blocked in system call
// `number`, as the kernel reports it; false if that does not happen within
// the limit.
bool WaitUntilInSyscall(const std::atomic<pid_t>& tid, long number, std::chrono::seconds limit = 60s) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        // The id stays 0 until the watched thread stores it, so this loop also covers a thread
        // that has not started yet.
        if (const pid_t t = tid.load()) {
            std::ifstream f("/proc/self/task/" + std::to_string(t) + "/syscall");
            long n = -1;
            // The first field is the call number only while the thread is blocked; for a running
            // thread the kernel writes the word "running" and the extraction fails. A failed
            // extraction sets n to 0, which is a real call number on some platforms, so the stream
            // is tested before the number.
            if (f >> n && n == number) return true;
        }
        std::this_thread::yield();
    }
    return false;
}

// A listening socket and one accepted connection, both ours.
struct Pair {
    MbBlockingSocket listener, client, server;
    Pair() {
        listener.Create(SOCK_STREAM);
        // Port 0 lets the kernel pick a free port, so tests never compete for a fixed one.
        // GetSockAddr below reads back the port chosen, which is why it has to follow Bind.
        MbSockAddr any("127.0.0.1", 0);
        listener.Bind(any);
        listener.Listen();
        MbSockAddr bound;
        listener.GetSockAddr(bound);
        client.Create(SOCK_STREAM);
        // Connecting before Accept on the same thread does not deadlock: once the listener
        // listens, the kernel completes the handshake and queues the connection until Accept takes
        // it.
        client.Connect(MbSockAddr("127.0.0.1", bound.Port()));
        MbSockAddr peer;
        EXPECT_TRUE(listener.Accept(server, peer));
        EXPECT_EQ(peer.DottedDecimal(), "127.0.0.1");
    }
    // A test may have closed one of these sockets itself, as the closed-peer test does with
    // server, so Cleanup has to accept a socket that is already closed.
    ~Pair() {
        client.Cleanup();
        server.Cleanup();
        listener.Cleanup();
    }
};

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

}  // namespace

TEST(BlockingSocket, ReceiveTimeOutsAndClosedPeer) {
    Pair p;
    char buf[16];
    auto t = Clock::now();
    try {
        p.client.Receive(buf, sizeof buf, 1);
        // Reached only if Receive returned although nothing was sent; FAIL leaves the test at
        // once.
        FAIL();
    } catch (const MbBlockingSocketException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "Socket not available, Received timeout");
    }
    // The wait was 1 second, so 990 leaves 10 ms of slack for clock granularity and for MsSince
    // cutting off fractions.
    EXPECT_GE(MsSince(t), 990);
    t = Clock::now();
    EXPECT_THROW(p.client.ReceiveMs(buf, sizeof buf, 150), MbBlockingSocketException);
    EXPECT_GE(MsSince(t), 140);  // a time-out below a second is kept, not rounded down to none
    // Seconds 0 waits until data arrive: they are sent once the receiving
    // thread sleeps in its wait.
    const pid_t receiver = probe::OwnThreadId();
    // The receiver's id is taken before this thread starts, because asking for it inside the
    // lambda would give the helper's own id.
    auto later = std::async(std::launch::async, [&] {
        EXPECT_TRUE(probe::SleepsSoon(receiver));
        p.server.Write("abc", 3, 1);
    });
    EXPECT_EQ(p.client.Receive(buf, sizeof buf, 0), 3);
    // Joins the helper before Close, so that no other thread is still using p.server.
    later.get();
    p.server.Close();
    // "abc" has been read in full, so the next thing the client sees is the end of the stream,
    // reported as 0 bytes and not as an exception.
    EXPECT_EQ(p.client.Receive(buf, sizeof buf, 1), 0);
    EXPECT_TRUE(p.server.IsClosed());
}

TEST(BlockingSocket, WriteSendsEverything) {
    Pair p;
    std::vector<char> big(1 << 20, 'x');
    // The reader drains while the main thread writes. Without it, 1 MiB could fill the socket
    // buffers and leave Write waiting for room until its time-out.
    auto reader = std::async(std::launch::async, [&] {
        size_t total = 0;
        char buf[65536];
        while (total < big.size()) {
            int n = p.server.Receive(buf, sizeof buf, 5);
            // An ended stream stops the loop with a short total, which the size check below then
            // reports, instead of spinning on zero-byte reads.
            if (n <= 0) break;
            total += static_cast<size_t>(n);
        }
        return total;
    });
    EXPECT_EQ(p.client.Write(big.data(), static_cast<int>(big.size()), 5), static_cast<int>(big.size()));
    EXPECT_EQ(reader.get(), big.size());
    EXPECT_EQ(p.client.Write("", 0, 1), 0);
}

TEST(BlockingSocket, AcceptEndsWhenAnotherThreadCloses) {
    MbBlockingSocket l;
    l.Create(SOCK_STREAM);
    l.Bind(MbSockAddr("127.0.0.1", 0));
    l.Listen();
    std::atomic<pid_t> acceptor{0};
    auto r = std::async(std::launch::async, [&]() -> int {
        // Stored before Accept is entered, since the main thread needs the id to see this thread
        // block.
        acceptor = static_cast<pid_t>(::syscall(SYS_gettid));
        MbBlockingSocket c;
        MbSockAddr peer;
        try {
            // The outcome codes are 0 for a false return, 1 for an accepted connection, 2 for an
            // exception from "Accept" and 3 for any other exception. Nobody connects here, so only
            // 0 and 2 are acceptable.
            return l.Accept(c, peer) ? 1 : 0;
        } catch (const MbBlockingSocketException& e) {
            return e.GetErrorMessage() == "Accept" ? 2 : 3;
        }
    });
    // The close must meet the other thread blocked in accept.
    EXPECT_TRUE(WaitUntilInSyscall(acceptor, SYS_accept4));
    // Closing through a copy also requires that copies refer to one underlying socket: the wait is
    // on l, yet closing alias must end it.
    MbBlockingSocket alias = l;
    alias.Close();
    ASSERT_EQ(r.wait_for(60s), std::future_status::ready);
    int outcome = r.get();
    EXPECT_TRUE(outcome == 0 || outcome == 2) << outcome;
}

TEST(BlockingSocket, ConnectRefusedAndErrorTexts) {
    MbBlockingSocket s;
    s.Create(SOCK_STREAM);
    try {
        s.Connect(MbSockAddr("127.0.0.1", static_cast<USHORT>(nbtest::FreePort())));
        FAIL();
    } catch (const MbBlockingSocketException& e) {
        EXPECT_EQ(e.GetErrorNumber(), WSAECONNREFUSED);
        EXPECT_EQ(e.GetErrorMessage(), "Connect");
        char buf[64];
        e.GetErrorMessage(buf, sizeof buf);
        // The text is the message, then " error #" and the number; with number 0, as in the next
        // case, the "#" part is left out.
        EXPECT_STREQ(buf, "Connect error #10061");
    }
    s.Cleanup();
    char buf[64];
    MbBlockingSocketException zero("Connect", 0);
    zero.GetErrorMessage(buf, sizeof buf);
    EXPECT_STREQ(buf, "Connect error");
    // The size counts the terminator: 5 leaves room for four characters, "Conn".
    zero.GetErrorMessage(buf, 5);
    EXPECT_STREQ(buf, "Conn");
    EXPECT_EQ(MbBlockingSocket::WSAGetLastErrorText(10061), "UNKNOWN SOCKET ERROR");
    EXPECT_EQ(MbBlockingSocket::WSAGetLastErrorText(10060), "WSAETIMEDOUT");
    EXPECT_EQ(MbBlockingSocket::WSAGetLastErrorText(10054), "WSAECONNRESET");
}

TEST(BlockingSocket, AddressesAndNames) {
    MbSockAddr a("10.1.2.3", 502);
    EXPECT_EQ(a.DottedDecimal(), "10.1.2.3");
    EXPECT_EQ(a.Port(), 502);
    // The value is in host order with the first octet highest: 10, 1, 2, 3 become 0A, 01, 02, 03.
    EXPECT_EQ(a.IPAddr(), 0x0A010203u);
    EXPECT_EQ(MbSockAddr("not-an-address", 1).IPAddr(), 0xFFFFFFFFu);
    EXPECT_EQ(MbSockAddr(0x7F000001u, 80).DottedDecimal(), "127.0.0.1");
    EXPECT_EQ(sizeof(sockaddr_in), 16u);
    EXPECT_EQ(MbBlockingSocket::GetHostByName("localhost", 77).DottedDecimal(), "127.0.0.1");
    EXPECT_EQ(MbBlockingSocket::GetHostByName("localhost", 77).Port(), 77);
    EXPECT_THROW(MbBlockingSocket::GetHostByName(nullptr, 1), MbBlockingSocketException);  // no lookup leaves the machine
    EXPECT_FALSE(MbBlockingSocket::GetHostName().empty());
    MbBlockingSocket none;
    EXPECT_FALSE(none.CheckSocket(1));
    EXPECT_TRUE(none.IsClosed());
    none.Cleanup();  // nothing to do
    none.Close();
}

TEST(BlockingSocket, DataWaitingAndDatagrams) {
    Pair p;
    EXPECT_FALSE(p.client.IsDataWaiting());
    p.server.Write("z", 1, 1);
    const auto limit = Clock::now() + 60s;  // until the byte has arrived
    while (!p.client.IsDataWaiting() && Clock::now() < limit) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(p.client.IsDataWaiting());
    EXPECT_TRUE(p.client.CheckSocket(1));

    MbBlockingSocket u1, u2;
    u1.Create(SOCK_DGRAM);
    u2.Create(SOCK_DGRAM);
    u1.Bind(MbSockAddr("127.0.0.1", 0));
    MbSockAddr to;
    u1.GetSockAddr(to);
    EXPECT_EQ(u2.SendDatagram("hello", 5, to, 1), 5);
    char buf[16];
    MbSockAddr from;
    EXPECT_EQ(u1.ReceiveDatagram(buf, sizeof buf, from, 1), 5);
    EXPECT_EQ(from.DottedDecimal(), "127.0.0.1");
    // The only datagram has been taken. Here a time-out of 0 fails when nothing is queued, unlike
    // the stream Receive, where 0 waits for data.
    EXPECT_THROW(u1.ReceiveDatagram(buf, sizeof buf, from, 0), MbBlockingSocketException);
    u1.Cleanup();
    u2.Cleanup();
}

TEST(HttpBlockingSocket, HeaderLinesAndBody) {
    MbBlockingSocket l;
    l.Create(SOCK_STREAM);
    l.Bind(MbSockAddr("127.0.0.1", 0));
    l.Listen();
    MbSockAddr bound;
    l.GetSockAddr(bound);
    MbHttpBlockingSocket h;
    h.Create(SOCK_STREAM);
    h.Connect(MbSockAddr("127.0.0.1", bound.Port()));
    MbBlockingSocket srv;
    MbSockAddr peer;
    l.Accept(srv, peer);
    std::string text = "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n";
    std::string body(100, 'b');
    srv.Write(text.data(), static_cast<int>(text.size()), 1);
    char line[64];
    // A size of 4 holds three characters and the terminator. The rest of the status line is
    // discarded, as the next call already returns the "Server" line.
    EXPECT_EQ(h.ReadHttpHeaderLine(line, 4, 1), 3);
    EXPECT_STREQ(line, "HTT");
    // The count includes the line end: nine characters of "Server: x" plus CR and LF make 11.
    EXPECT_EQ(h.ReadHttpHeaderLine(line, sizeof line, 1), 11);
    EXPECT_STREQ(line, "Server: x\r\n");
    // A line of only CR and LF, length 2, marks the end of the headers; the body is read after it.
    EXPECT_EQ(h.ReadHttpHeaderLine(line, sizeof line, 1), 2);
    srv.Write(body.data(), 100, 1);  // the connection stays open
    std::vector<char> got(100);
    // The response ends with the bytes asked for, not at the time-out or a
    // close: a time-out far past the test's own would hold the test to it.
    EXPECT_EQ(h.ReadHttpResponse(got.data(), 100, 3600), 100);
    EXPECT_EQ(std::string(got.begin(), got.end()), body);
    srv.Cleanup();
    h.Cleanup();
    l.Cleanup();
}
