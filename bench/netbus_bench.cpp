// Requests per second reading 1, 10 and 125 holding registers from a
// libmodbus server: over TCP on 127.0.0.1 through MbRemoteModbus and through
// libmodbus's client, and over a socat pseudo-terminal pair through
// MbLocalModbus (RTU) and libmodbus's RTU client.
//
// Each row runs ours and libmodbus's in alternating short rounds (ours first
// in even rounds, theirs first in odd ones), so both see the same moments of
// a shared machine, and prints the median of the per-round ratios
// ours / libmodbus with their spread (lowest and highest), so that one noisy
// moment cannot decide a row.
//
// The goal: Modbus TCP at 1.2 times libmodbus's rate or more at every size
// (the median ratio); the status is 2 when a row misses it.
//
//   netbus_bench [--rounds N] [--round-ms MS]     (defaults 9 and 250)
#include "bench/BenchSmoke.h"
#include "netbus/MbLocalModbus.h"
#include "netbus/MbRemoteModbus.h"
#include "netbus/MbRtuFrame.h"
#include "platform/serialport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <modbus.h>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Zero until StartPeers stores the port the kernel chose; OursTcp and TheirsTcp both connect to
// it.
int g_tcpPort = 0;
// The two ends of the socat pair: clients open the master path, RtuServer the other. Both lie in
// one temporary directory, which StopPeers derives from the master path.
std::string g_ptyMaster, g_ptyServer;
constexpr int kUnit = 1;
constexpr int kBaud = 115200;
// StartPeers maps this port number to g_ptyMaster, so MbLocalModbus opens by number the same
// terminal that libmodbus opens by path.
constexpr BYTE kCom = 40;
constexpr double kTcpGoal = 1.2;

// Holding register i contains i. Each server thread makes its own mapping, so the two share
// nothing that needs a lock.
modbus_mapping_t* Mapping() {
    modbus_mapping_t* m = modbus_mapping_new(0, 0, 1000, 0);
    for (int i = 0; i < 1000; ++i) m->tab_registers[i] = static_cast<uint16_t>(i);
    return m;
}

// Serves one client at a time until the process ends, so a client has to close its connection
// before the next one is answered.
void TcpServer(int listenFd, modbus_t* ctx) {
    modbus_mapping_t* map = Mapping();
    uint8_t q[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        // The accept call takes the descriptor by pointer; a fresh copy each time keeps listenFd
        // intact.
        int fd = listenFd;
        if (modbus_tcp_accept(ctx, &fd) < 0) continue;
        int rc;
        // A negative result means an error or a closed connection and leads back to accept; 0 is a
        // request to be ignored and gets no reply.
        while ((rc = modbus_receive(ctx, q)) >= 0)
            if (rc > 0) modbus_reply(ctx, q, rc, map);
        modbus_close(ctx);
    }
}

void RtuServer(std::string path) {
    modbus_t* ctx = modbus_new_rtu(path.c_str(), kBaud, 'N', 8, 1);
    modbus_set_slave(ctx, kUnit);
    if (modbus_connect(ctx) != 0) return;
    modbus_mapping_t* map = Mapping();
    uint8_t q[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        // Unlike in TcpServer, an error does not close anything: the line stays open across
        // clients and the loop waits for the next frame.
        int rc = modbus_receive(ctx, q);
        if (rc > 0) modbus_reply(ctx, q, rc, map);
    }
}

pid_t g_socat = -1;

bool StartPeers() {
    signal(SIGPIPE, SIG_IGN);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below. The socket
    // already listens before the thread starts, so an early client waits in the queue instead of
    // being refused.
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
    int listenFd = modbus_tcp_listen(ctx, 1);
    if (listenFd < 0) return false;
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&sin), &len);
    g_tcpPort = ntohs(sin.sin_port);
    std::thread(TcpServer, listenFd, ctx).detach();

    char dir[] = "/tmp/netbus-bench-XXXXXX";
    if (!mkdtemp(dir)) return false;
    g_ptyMaster = std::string(dir) + "/a";
    g_ptyServer = std::string(dir) + "/b";
    // Taken before the fork so that the child can compare it with its current parent.
    pid_t parent = getpid();
    g_socat = fork();
    if (g_socat == 0) {
        // Has the kernel kill socat if the benchmark dies without reaching StopPeers. A parent
        // that died before this call would send no signal, hence the getppid check after it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        std::string a = "pty,raw,echo=0,link=" + g_ptyMaster, b = "pty,raw,echo=0,link=" + g_ptyServer;
        execl("/usr/bin/socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // Waits up to 500 x 10 ms = 5 s for socat to create both links; stat follows a link, so the
    // terminal behind it must exist too.
    for (int i = 0; i < 500; ++i) {
        struct stat st{};
        if (stat(g_ptyMaster.c_str(), &st) == 0 && stat(g_ptyServer.c_str(), &st) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::thread(RtuServer, g_ptyServer).detach();
    // Gives the server thread time to open its end before the first request.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    plat::MapComPort(kCom, g_ptyMaster);
    return true;
}

void StopPeers() {
    // The guard matters: kill with -1, the value before the fork, would signal every process the
    // user may signal.
    if (g_socat > 0) {
        kill(g_socat, SIGTERM);
        // Reaps socat before the rmdir below, which removes only an empty directory.
        waitpid(g_socat, nullptr, 0);
    }
    if (!g_ptyMaster.empty()) {
        std::string dir = g_ptyMaster.substr(0, g_ptyMaster.rfind('/'));
        rmdir(dir.c_str());
    }
}

// Requests per second of one request repeated for the round's time; 0 when
// a request fails. Connecting is not timed.
double Rate(const std::function<bool()>& request, int roundMs) {
    long n = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(roundMs);
    Clock::time_point now;
    // The body runs at least once, so n and now are set even for a very short round.
    do {
        if (!request()) return 0.0;
        ++n;
        now = Clock::now();
    } while (now < end);
    // Divides by the time really taken, since the last request overruns the end: 1000 requests in
    // 251 ms give 3984 per second, not 4000.
    return n / std::chrono::duration<double>(now - start).count();
}

double OursTcp(int qty, int roundMs) {
    MbRemoteModbus m;
    if (!m.openConnection(FALSE, "127.0.0.1", static_cast<WORD>(g_tcpPort), 2000)) return 0.0;
    std::vector<WORD> regs(static_cast<size_t>(qty));
    const double rate =
        Rate([&] { return m.ReadOutputRegisters(kUnit, 0, static_cast<WORD>(qty), regs) == 0; }, roundMs);
    // Closing frees the single-client server for the next round's connection.
    m.CloseConnection(TRUE);
    return rate;
}

double TheirsTcp(int qty, int roundMs) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", g_tcpPort);
    double rate = 0.0;
    if (modbus_connect(ctx) == 0) {
        modbus_set_slave(ctx, kUnit);
        std::vector<uint16_t> regs(static_cast<size_t>(qty));
        // libmodbus returns the number of registers read, so a short answer counts as a failure
        // and makes the round's rate 0.
        rate = Rate([&] { return modbus_read_registers(ctx, 0, qty, regs.data()) == qty; }, roundMs);
        modbus_close(ctx);
    }
    modbus_free(ctx);
    return rate;
}

double OursRtu(int qty, int roundMs) {
    MbLocalModbus m;
    m.Timeout(1000);
    if (!m.UpdateSerialConfig(kCom, kBaud, 0)) return 0.0;
    std::vector<WORD> regs(static_cast<size_t>(qty));
    return Rate([&] { return m.ReadOutputRegisters(kUnit, 0, static_cast<WORD>(qty), regs) == 0; }, roundMs);
}

double TheirsRtu(int qty, int roundMs) {
    modbus_t* ctx = modbus_new_rtu(g_ptyMaster.c_str(), kBaud, 'N', 8, 1);
    double rate = 0.0;
    modbus_set_slave(ctx, kUnit);
    if (modbus_connect(ctx) == 0) {
        std::vector<uint16_t> regs(static_cast<size_t>(qty));
        rate = Rate([&] { return modbus_read_registers(ctx, 0, qty, regs.data()) == qty; }, roundMs);
        modbus_close(ctx);
    }
    modbus_free(ctx);
    return rate;
}

// Takes a copy, so sorting leaves the caller's rounds in order. An even count averages the middle
// two: 1, 2, 4, 8 gives 3. An empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = bench::Rounds(9), roundMs = bench::Smoke() ? 50 : 250;
    // Options come in name and value pairs; a last name without a value is ignored. Text that is
    // no number becomes 0 and is raised to the minimum, 1 round or 10 ms.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--round-ms") == 0) roundMs = std::max(10, std::atoi(argv[i + 1]));
    }
    if (!StartPeers()) {
        std::fprintf(stderr, "could not start the peers\n");
        return 1;
    }
    struct Link {
        const char* name;
        double (*ours)(int, int);
        double (*theirs)(int, int);
    } links[] = {{"Tcp", OursTcp, TheirsTcp}, {"Rtu", OursRtu, TheirsRtu}};
    std::printf("%d alternating rounds of %d ms per row; ratio = ours / libmodbus per round\n\n", rounds, roundMs);
    std::printf("goal: Tcp median ratio >= %.2f at every size\n\n", kTcpGoal);
    std::printf("%-5s %9s %12s %16s %13s %17s  %s\n", "link", "registers", "ours req/s", "libmodbus req/s", "median ratio",
                "spread (min-max)", "goal");
    bool missed = false;
    for (const auto& link : links) {
        for (int qty : {1, 10, 125}) {
            std::vector<double> ours, theirs, ratios;
            for (int r = 0; r < rounds; ++r) {
                double o, t;
                if (r % 2 == 0) {
                    o = link.ours(qty, roundMs);
                    t = link.theirs(qty, roundMs);
                } else {
                    t = link.theirs(qty, roundMs);
                    o = link.ours(qty, roundMs);
                }
                ours.push_back(o);
                theirs.push_back(t);
                // A round in which libmodbus failed has no ratio; one in which only ours failed
                // counts as 0 and pulls the median down.
                if (t > 0) ratios.push_back(o / t);
            }
            const auto [lo, hi] = ratios.empty() ? std::pair{0.0, 0.0}
                                                 : std::pair{*std::min_element(ratios.begin(), ratios.end()),
                                                             *std::max_element(ratios.begin(), ratios.end())};
            const bool tcp = link.ours == OursTcp;
            // With no ratios at all the median is 0, so the goal counts as missed.
            const bool met = Median(ratios) >= kTcpGoal;
            if (tcp && !met) missed = true;
            // The median ratio need not equal the quotient of the two printed medians: ours 10,
            // 20, 30 against 10, 10, 30 gives ratios 1, 2, 1 with median 1, though 20 / 10 is 2.
            std::printf("%-5s %9d %12.0f %16.0f %13.2f %8.2f-%.2f  %s\n", link.name, qty, Median(ours), Median(theirs),
                        Median(ratios), lo, hi, !tcp ? "-" : met ? "met" : "MISSED");
            // Shows each row as soon as it is measured, even when the output goes to a pipe or
            // file.
            std::fflush(stdout);
        }
    }
    // Back-to-back RTU requests at this baud rate cannot beat the silence
    // that must precede each frame.
    std::printf("\nRTU at %d baud: every request waits %u us of line silence first, at most %.0f req/s\n", kBaud,
                MbRtuFrame::InterFrameMicros(kBaud, 8), 1e6 / MbRtuFrame::InterFrameMicros(kBaud, 8));
    StopPeers();
    return missed ? bench::GoalMissed() : 0;
}
