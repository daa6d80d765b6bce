// The Modbus TCP gateway with mbpoll and raw clients in front and a
// simulated device behind its master.
#include "netbus/MbLocalModbus.h"
#include "netbus/MbRemoteModbus.h"
#include "netbus/NetbusServer.h"
#include "scanner_test_util.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <vector>

namespace {

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads whatever arrives within ms; empty when the peer closed or nothing came.
// How long the gateway's serial master waits for the simulated device, a
// Python process that may answer slowly on a loaded machine (as the TCP
// gateway below waits for it); the clients wait for the gateway far longer.
constexpr DWORD kLineTimeoutMs = 3000;

std::vector<uint8_t> ReadReply(int fd, int ms = 60000) {
    std::vector<uint8_t> out;
    uint8_t buf[300];
    while (out.size() < 6 || out.size() < 6u + (out[4] << 8 | out[5])) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

bool ClosedByPeer(int fd, int ms = 60000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char c;
    return ::recv(fd, &c, 1, 0) <= 0;
}

std::vector<uint8_t> ReadHolding(uint16_t tid, uint8_t unit, uint16_t address, uint16_t count) {
    return {uint8_t(tid >> 8), uint8_t(tid), 0, 0, 0, 6, unit, 3, uint8_t(address >> 8), uint8_t(address),
            uint8_t(count >> 8), uint8_t(count)};
}

class Gateway : public ::testing::Test {
protected:
    void SetUp() override {
        scantest::MakeHome("");
        device = std::make_unique<scantest::SimDevice>("127.0.0.4");
        ASSERT_TRUE(device->Ready());
        const int devicePort = device->Port();
        master.Host("127.0.0.4");
        master.Port(static_cast<WORD>(devicePort));
        // The device is a Python process that may answer slowly on a loaded
        // machine: the gateway waits for it longer than for a real drive.
        master.Timeout(3000);
        ASSERT_TRUE(master.openConnection(TRUE, "127.0.0.4", static_cast<WORD>(devicePort), 1000));
        port = scantest::FreePort();
        ASSERT_TRUE(server.StartServer("127.0.0.1", static_cast<USHORT>(port), &master));
    }
    void TearDown() override {
        server.StopServer();
        EXPECT_FALSE(server.ServerActive());
        EXPECT_EQ(server.ThreadCount(), 0);
    }
    std::unique_ptr<scantest::SimDevice> device;
    MbRemoteModbus master;
    NetbusServer server;
    int port = 0;
};


TEST_F(Gateway, MbpollReadsRegistersThroughIt) {
    const std::string run = "mbpoll -m tcp -a 1 -t 4 -r 40 -c 2 -1 -0 -p " + std::to_string(port) + " 127.0.0.1 2>&1";
    FILE* p = ::popen(run.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    EXPECT_NE(out.find("[40]: \t1234"), std::string::npos) << out;
    EXPECT_NE(out.find("[41]: \t5678"), std::string::npos) << out;
}

TEST_F(Gateway, RepliesCarryTheHeaderAndExceptions) {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    // Header sent in two pieces, then the body.
    auto req = ReadHolding(0x1234, 1, 40, 2);
    ::send(fd, req.data(), 2, 0);
    ::send(fd, req.data() + 2, req.size() - 2, 0);
    auto r = ReadReply(fd);
    const std::vector<uint8_t> want = {0x12, 0x34, 0, 0, 0, 7, 1, 3, 4, 0x04, 0xD2, 0x16, 0x2E};
    EXPECT_EQ(r, want);
    // An address the device does not have: its exception comes back as is.
    req = ReadHolding(7, 1, 20000, 1);
    ::send(fd, req.data(), req.size(), 0);
    r = ReadReply(fd);
    EXPECT_EQ(r, (std::vector<uint8_t>{0, 7, 0, 0, 0, 3, 1, 0x83, 2}));
    ::close(fd);
}

TEST_F(Gateway, DeviceThatStopsAnsweringGivesACommunicationException) {
    device.reset();  // the device goes away
    const int fd = Connect(port);
    auto req = ReadHolding(9, 1, 40, 1);
    ::send(fd, req.data(), req.size(), 0);
    auto r = ReadReply(fd);
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[7], 0x83);
    EXPECT_EQ(r[8], MbModbus::GATEWAY_PATH_UNAVAILABLE);  // the connection to the device is gone
    server.ComExceptionEnabled(FALSE);
    ::send(fd, req.data(), req.size(), 0);
    r = ReadReply(fd);
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[8], 4);
    ::close(fd);
}

TEST_F(Gateway, BadLengthFieldsCloseTheConnection) {
    for (uint16_t length : {0, 1, 255, 600}) {
        const int fd = Connect(port);
        std::vector<uint8_t> req = {0, 1, 0, 0, uint8_t(length >> 8), uint8_t(length), 1, 3};
        ::send(fd, req.data(), req.size(), 0);
        EXPECT_TRUE(ClosedByPeer(fd)) << length;
        ::close(fd);
    }
}

// The thread of this process blocked in accept4, or 0 while there is none.
pid_t ThreadWaitingForAClient() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "syscall");
        long number = -1;
        if (in >> number && number == SYS_accept4) return static_cast<pid_t>(std::stol(task.path().filename()));
    }
    return 0;
}

std::atomic<int> g_signals{0};

TEST_F(Gateway, SignalWhileWaitingForAClientDoesNotEndTheListening) {
    // A handler without SA_RESTART, so the signal interrupts the wait itself.
    // The count starts at zero in every run of the case, so a repeated run
    // waits for its own signal before the default action is put back.
    g_signals.store(0);
    struct sigaction caught {}, old {};
    caught.sa_handler = [](int) { g_signals.fetch_add(1); };
    sigemptyset(&caught.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &caught, &old), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t waiting = 0;
    while (!(waiting = ThreadWaitingForAClient()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_NE(waiting, 0);
    ASSERT_EQ(::syscall(SYS_tgkill, ::getpid(), waiting, SIGUSR1), 0);
    while (g_signals.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ::sigaction(SIGUSR1, &old, nullptr);
    ASSERT_EQ(g_signals.load(), 1);

    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    auto req = ReadHolding(3, 1, 40, 1);
    ::send(fd, req.data(), req.size(), 0);
    EXPECT_EQ(ReadReply(fd).size(), 11u);
    ::close(fd);
}

TEST_F(Gateway, FortyNineClientsAreServedTheFiftiethIsRefused) {
    std::vector<int> fds;
    for (int i = 0; i < 49; ++i) {
        const int fd = Connect(port);
        ASSERT_GE(fd, 0);
        auto req = ReadHolding(static_cast<uint16_t>(i), 1, 40, 1);
        ::send(fd, req.data(), req.size(), 0);
        ASSERT_EQ(ReadReply(fd).size(), 11u) << i;
        fds.push_back(fd);
    }
    const int extra = Connect(port);
    EXPECT_TRUE(ClosedByPeer(extra));
    ::close(extra);
    EXPECT_EQ(server.Clients().Count(), 49);
    for (int fd : fds) ::close(fd);
}

// Clients that all connect at once are taken in together: none of them
// waits for its connect to be retried (a second or more).
TEST_F(Gateway, ABurstOfConnectsIsTakenInAtOnce) {
    std::vector<int> fds;
    for (int i = 0; i < MbClientArray::kServed; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ASSERT_TRUE(r == 0 || errno == EINPROGRESS);
        fds.push_back(fd);
    }
    for (int fd : fds) {
        pollfd p{fd, POLLOUT, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        ASSERT_EQ(error, 0);
    }
    // A connect the gateway did not take in at once had its SYN dropped and
    // sent again: the kernel counts that on the client's socket.
    for (int fd : fds) {
        tcp_info info{};
        socklen_t size = sizeof info;
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size), 0);
        EXPECT_EQ(info.tcpi_total_retrans, 0u);
    }
    // And every one of them is served.
    for (size_t i = 0; i < fds.size(); ++i) {
        ::fcntl(fds[i], F_SETFL, 0);
        auto req = ReadHolding(static_cast<uint16_t>(i), 1, 40, 1);
        ::send(fds[i], req.data(), req.size(), 0);
        EXPECT_EQ(ReadReply(fds[i]).size(), 11u) << i;
    }
    for (int fd : fds) ::close(fd);
}

TEST_F(Gateway, IdleClientIsDropped) {
    server.IdleTimeOut(1000);
    const int fd = Connect(port);
    // First a request so the client is known, then silence.
    auto req = ReadHolding(1, 1, 40, 1);
    ::send(fd, req.data(), req.size(), 0);
    ASSERT_EQ(ReadReply(fd).size(), 11u);
    EXPECT_TRUE(ClosedByPeer(fd));
    ::close(fd);
}

TEST_F(Gateway, ClientsThatTrickleBytesLoseTheirSlotsAtTheRequestDeadline) {
    // Every slot taken by a client that sends a byte every 200 ms of a
    // request that would take close to a minute: each is dropped once its
    // request is not whole a second after its first byte, though no single
    // wait for a byte ever runs out. Then the gateway serves again.
    server.TimeOut(1000);
    std::vector<int> fds;
    for (int i = 0; i < MbClientArray::kServed; ++i) {
        const int fd = Connect(port);
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
    }
    const std::vector<uint8_t> start = {0, 1, 0, 0, 0, 254, 1, 16};  // a body of 254 bytes announced
    std::vector<size_t> sent(fds.size(), 0);
    std::vector<bool> open(fds.size(), true);
    size_t stillOpen = fds.size();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stillOpen > 0 && std::chrono::steady_clock::now() < giveUp) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!open[i]) continue;
            const uint8_t byte = sent[i] < start.size() ? start[sent[i]] : 0;
            if (::send(fds[i], &byte, 1, MSG_NOSIGNAL) == 1) ++sent[i];
        }
        // The pace of the trickle: whatever the gateway closes meanwhile.
        std::vector<pollfd> watch;
        for (size_t i = 0; i < fds.size(); ++i)
            if (open[i]) watch.push_back({fds[i], POLLIN, 0});
        if (::poll(watch.data(), watch.size(), 200) <= 0) continue;
        for (const pollfd& p : watch) {
            if (!p.revents) continue;
            char c;
            if (::recv(p.fd, &c, 1, MSG_DONTWAIT) <= 0) {
                const size_t i = static_cast<size_t>(std::find(fds.begin(), fds.end(), p.fd) - fds.begin());
                open[i] = false;
                --stillOpen;
            }
        }
    }
    EXPECT_EQ(stillOpen, 0u);
    // Each was dropped before its request was whole (the header and the
    // 253 bytes after the unit that it announced).
    for (size_t i = 0; i < fds.size(); ++i) EXPECT_LT(sent[i], 6u + 254u) << i;
    for (int fd : fds) ::close(fd);

    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    auto req = ReadHolding(9, 1, 40, 1);
    ::send(fd, req.data(), req.size(), 0);
    EXPECT_EQ(ReadReply(fd).size(), 11u);
    ::close(fd);
}

TEST_F(Gateway, RunningOutOfDescriptorsDoesNotEndTheListening) {
    pid_t waiting = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(waiting = ThreadWaitingForAClient()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_NE(waiting, 0);
    // The client's socket is made first; then the process has no descriptor
    // left, so the gateway's accept fails with EMFILE until some are freed.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // Opened now: without descriptors nothing more can be opened to watch it.
    const std::string task = "/proc/self/task/" + std::to_string(waiting) + "/syscall";
    const int syscallFile = ::open(task.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(syscallFile, 0);
    auto inAccept = [&] {
        char text[32] = {};
        return ::pread(syscallFile, text, sizeof text - 1, 0) > 0 && std::atol(text) == SYS_accept4;
    };
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(fd) + 16;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> spare;
    for (int d; (d = ::dup(fd)) >= 0;) spare.push_back(d);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    // The gateway's thread leaves accept: it has tried and failed.
    while (connected && inAccept() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    for (int d : spare) ::close(d);
    ::close(syscallFile);
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(connected);
    auto req = ReadHolding(4, 1, 40, 1);
    ::send(fd, req.data(), req.size(), 0);
    const auto reply = ReadReply(fd);
    EXPECT_EQ(reply.size(), 11u) << (reply.size() > 8 ? int(reply[8]) : -1);
    ::close(fd);
}

TEST(GatewayDefaults, ListensOnLoopbackByDefault) {
    NetbusServer server;
    EXPECT_EQ(server.ServerAddr(), "127.0.0.1");
    EXPECT_EQ(server.RxBufferSize(), 512u);
    EXPECT_EQ(server.TimeOut(), 5000u);
    EXPECT_EQ(server.ComPort(), 0);
    // A port that another socket listens on: the server does not start.
    const int port = scantest::FreePort();
    NetbusServer first;
    ASSERT_TRUE(first.StartServer("127.0.0.1", static_cast<USHORT>(port), nullptr));
    EXPECT_FALSE(server.StartServer("127.0.0.1", static_cast<USHORT>(port), nullptr));
    EXPECT_FALSE(server.ServerActive());
    first.StopServer();
}

TEST(GatewaySerial, ForwardsToAnRtuDeviceOnASerialPort) {
    const std::string home = scantest::MakeHome("");
    scantest::SimDevice device;
    ASSERT_TRUE(device.Ready());
    ::setenv("CALDX_COM9", device.RtuPath().c_str(), 1);
    MbLocalModbus master;
    master.Timeout(kLineTimeoutMs);
    ASSERT_TRUE(master.UpdateSerialConfig(9, 19200, 0));

    NetbusServer server;
    const int port = scantest::FreePort();
    ASSERT_TRUE(server.StartServer("127.0.0.1", static_cast<USHORT>(port), &master));
    EXPECT_EQ(server.ComPort(), 9);
    const std::string run = "mbpoll -m tcp -a 1 -t 4 -r 40 -c 2 -1 -0 -p " + std::to_string(port) + " 127.0.0.1 2>&1";
    FILE* p = ::popen(run.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    EXPECT_NE(out.find("[40]: \t1234"), std::string::npos) << out;
    // A unit that does not answer on the line: the time-out comes back as an exception reply.
    const int fd = Connect(port);
    auto req = ReadHolding(3, 7, 40, 1);
    ::send(fd, req.data(), req.size(), 0);
    auto r = ReadReply(fd);
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[7], 0x83);
    EXPECT_EQ(r[8], MbModbus::GATEWAY_TARGET_NO_RESPONSE);
    ::close(fd);
    server.StopServer();
    master.CloseCommPort();
}

// What the serial path answers, to a raw client, to libmodbus and to our own
// TCP master, which maps the gateway's exception codes back to its results.
TEST(GatewaySerial, AnswersWithGatewayExceptionsAndOnlyTheUnitAsked) {
    scantest::MakeHome("");
    // Unit 3 answers every request as if it were unit 4.
    scantest::SimDevice device("127.0.0.1", R"(, "3": {"holding_size": 100, "fault": "unit"})");
    ASSERT_TRUE(device.Ready());
    ::setenv("CALDX_COM9", device.RtuPath().c_str(), 1);
    MbLocalModbus master;
    master.Timeout(kLineTimeoutMs);
    master.TurnaroundDelay(10);
    ASSERT_TRUE(master.UpdateSerialConfig(9, 19200, 0));
    NetbusServer server;
    const int port = scantest::FreePort();
    ASSERT_TRUE(server.StartServer("127.0.0.1", static_cast<USHORT>(port), &master));

    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    struct {
        uint8_t unit;
        uint16_t address;
        uint8_t code;
    } rows[] = {
        {3, 40, MbModbus::GATEWAY_TARGET_NO_RESPONSE},  // another unit's reply is dropped
        {7, 40, MbModbus::GATEWAY_TARGET_NO_RESPONSE},  // no device at the unit
        {1, 20000, 2},                                  // the device's own exception, as it came
    };
    uint16_t tid = 0x100;
    for (const auto& row : rows) {
        auto req = ReadHolding(++tid, row.unit, row.address, 1);
        ::send(fd, req.data(), req.size(), 0);
        EXPECT_EQ(ReadReply(fd), (std::vector<uint8_t>{uint8_t(tid >> 8), uint8_t(tid), 0, 0, 0, 3, row.unit, 0x83, row.code}))
            << int(row.unit);
    }
    // A broadcast goes out on the line and gets no reply; the next request's
    // reply is the next thing the client reads.
    const std::vector<uint8_t> broadcast = {0, 0x20, 0, 0, 0, 6, 0, 6, 0, 40, 0x12, 0x34};
    ::send(fd, broadcast.data(), broadcast.size(), 0);
    auto req = ReadHolding(0x21, 1, 40, 1);
    ::send(fd, req.data(), req.size(), 0);
    EXPECT_EQ(ReadReply(fd), (std::vector<uint8_t>{0, 0x21, 0, 0, 0, 5, 1, 3, 2, 0x04, 0xD2}));
    EXPECT_EQ(device.CountFrames("000600281234"), 1);
    ::close(fd);

    MbRemoteModbus client;
    ASSERT_TRUE(client.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(port), 3 * kLineTimeoutMs));
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    ASSERT_NE(ctx, nullptr);
    modbus_set_response_timeout(ctx, 3 * kLineTimeoutMs / 1000, 0);
    ASSERT_EQ(modbus_connect(ctx), 0);
    std::vector<WORD> regs(2);
    uint16_t theirs[2] = {};
    EXPECT_EQ(client.ReadOutputRegisters(7, 40, 1, regs), MB_RESULT_TIMEOUT);
    modbus_set_slave(ctx, 7);
    EXPECT_EQ(modbus_read_registers(ctx, 40, 1, theirs), -1);
    EXPECT_EQ(errno, EMBXGTAR);
    EXPECT_EQ(client.ReadOutputRegisters(1, 20000, 1, regs), 0x8002);
    ASSERT_EQ(client.ReadOutputRegisters(1, 40, 2, regs), 0);
    EXPECT_EQ(regs, (std::vector<WORD>{1234, 5678}));

    // The serial port goes away: the path to every device is down.
    ::setenv("CALDX_COM9", "/nonexistent/tty", 1);
    EXPECT_FALSE(master.UpdateSerialConfig(9, 19200, 0));
    EXPECT_EQ(client.ReadOutputRegisters(1, 40, 2, regs), MB_RESULT_PORT_NOT_OPENED);
    modbus_set_slave(ctx, 1);
    EXPECT_EQ(modbus_read_registers(ctx, 40, 1, theirs), -1);
    EXPECT_EQ(errno, EMBXGPATH);
    modbus_close(ctx);
    modbus_free(ctx);
    client.CloseConnection(TRUE);
    server.StopServer();
}

}  // namespace
