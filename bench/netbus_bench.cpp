// Requests per second reading 1, 10 and 125 holding registers from a
// libmodbus server: over TCP on 127.0.0.1 through MbRemoteModbus and through
// libmodbus's client, and over a socat pseudo-terminal pair through
// MbLocalModbus (RTU) and libmodbus's RTU client. Prints the ratio
// ours / libmodbus for each row at the end.
#include "netbus/MbLocalModbus.h"
#include "netbus/MbRemoteModbus.h"
#include "platform/serialport.h"

#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <modbus.h>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

int g_tcpPort = 0;
std::string g_ptyMaster, g_ptyServer;
constexpr int kUnit = 1;
constexpr int kBaud = 115200;
constexpr BYTE kCom = 40;

modbus_mapping_t* Mapping() {
    modbus_mapping_t* m = modbus_mapping_new(0, 0, 1000, 0);
    for (int i = 0; i < 1000; ++i) m->tab_registers[i] = static_cast<uint16_t>(i);
    return m;
}

void TcpServer(int listenFd, modbus_t* ctx) {
    modbus_mapping_t* map = Mapping();
    uint8_t q[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        int fd = listenFd;
        if (modbus_tcp_accept(ctx, &fd) < 0) continue;
        int rc;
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
        int rc = modbus_receive(ctx, q);
        if (rc > 0) modbus_reply(ctx, q, rc, map);
    }
}

pid_t g_socat = -1;

bool StartPeers() {
    signal(SIGPIPE, SIG_IGN);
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
    pid_t parent = getpid();
    g_socat = fork();
    if (g_socat == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        std::string a = "pty,raw,echo=0,link=" + g_ptyMaster, b = "pty,raw,echo=0,link=" + g_ptyServer;
        execl("/usr/bin/socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 500; ++i) {
        struct stat st{};
        if (stat(g_ptyMaster.c_str(), &st) == 0 && stat(g_ptyServer.c_str(), &st) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::thread(RtuServer, g_ptyServer).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    plat::MapComPort(kCom, g_ptyMaster);
    return true;
}

void StopPeers() {
    if (g_socat > 0) {
        kill(g_socat, SIGTERM);
        waitpid(g_socat, nullptr, 0);
    }
    if (!g_ptyMaster.empty()) {
        std::string dir = g_ptyMaster.substr(0, g_ptyMaster.rfind('/'));
        rmdir(dir.c_str());
    }
}

void OursTcp(benchmark::State& state) {
    const WORD qty = static_cast<WORD>(state.range(0));
    MbRemoteModbus m;
    if (!m.openConnection(FALSE, "127.0.0.1", static_cast<WORD>(g_tcpPort), 2000)) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<WORD> regs(qty);
    for (auto _ : state)
        if (m.ReadOutputRegisters(kUnit, 0, qty, regs) != 0) {
            state.SkipWithError("read failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
    m.CloseConnection(TRUE);
}

void TheirsTcp(benchmark::State& state) {
    const int qty = static_cast<int>(state.range(0));
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", g_tcpPort);
    if (modbus_connect(ctx) != 0) {
        state.SkipWithError("no connection");
        modbus_free(ctx);
        return;
    }
    modbus_set_slave(ctx, kUnit);
    std::vector<uint16_t> regs(qty);
    for (auto _ : state)
        if (modbus_read_registers(ctx, 0, qty, regs.data()) != qty) {
            state.SkipWithError("read failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
    modbus_close(ctx);
    modbus_free(ctx);
}

void OursRtu(benchmark::State& state) {
    const WORD qty = static_cast<WORD>(state.range(0));
    MbLocalModbus m;
    m.Timeout(1000);
    if (!m.UpdateSerialConfig(kCom, kBaud, 0)) {
        state.SkipWithError("port not opened");
        return;
    }
    std::vector<WORD> regs(qty);
    for (auto _ : state)
        if (m.ReadOutputRegisters(kUnit, 0, qty, regs) != 0) {
            state.SkipWithError("read failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
}

void TheirsRtu(benchmark::State& state) {
    const int qty = static_cast<int>(state.range(0));
    modbus_t* ctx = modbus_new_rtu(g_ptyMaster.c_str(), kBaud, 'N', 8, 1);
    modbus_set_slave(ctx, kUnit);
    if (modbus_connect(ctx) != 0) {
        state.SkipWithError("port not opened");
        modbus_free(ctx);
        return;
    }
    std::vector<uint16_t> regs(qty);
    for (auto _ : state)
        if (modbus_read_registers(ctx, 0, qty, regs.data()) != qty) {
            state.SkipWithError("read failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
    modbus_close(ctx);
    modbus_free(ctx);
}

// Ours and theirs take turns, size by size, and each runs several times, so
// that both see the same load of a shared machine; rates are medians.
void Register() {
    struct Pair {
        const char* ours;
        void (*oursFn)(benchmark::State&);
        const char* theirs;
        void (*theirsFn)(benchmark::State&);
    } pairs[] = {{"OursTcp", OursTcp, "TheirsTcp", TheirsTcp}, {"OursRtu", OursRtu, "TheirsRtu", TheirsRtu}};
    for (const auto& p : pairs)
        for (int qty : {1, 10, 125})
            for (int turn = 0; turn < 2; ++turn)
                benchmark::RegisterBenchmark(turn ? p.theirs : p.ours, turn ? p.theirsFn : p.oursFn)
                    ->Arg(qty)
                    ->MinTime(0.3)
                    ->Repetitions(5)
                    ->ReportAggregatesOnly(true)
                    ->UseRealTime();
}

// Keeps the console output and remembers each run's request rate.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (!r.error_occurred && it != r.counters.end() && r.aggregate_name == "median")
                rates[r.run_name.function_name + "/" + r.run_name.args] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!StartPeers()) {
        std::fprintf(stderr, "could not start the peers\n");
        return 1;
    }
    Register();
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-6s %10s %14s %14s %8s\n", "link", "registers", "ours req/s", "libmodbus req/s", "ratio");
    for (const char* link : {"Tcp", "Rtu"}) {
        for (int qty : {1, 10, 125}) {
            std::string suffix = "/" + std::to_string(qty);
            double ours = reporter.rates[std::string("Ours") + link + suffix];
            double theirs = reporter.rates[std::string("Theirs") + link + suffix];
            std::printf("%-6s %10d %14.0f %14.0f %8.2f%s\n", link, qty, ours, theirs, theirs > 0 ? ours / theirs : 0.0,
                        theirs > 0 && ours / theirs < 0.9 ? "  below 0.9" : "");
        }
    }
    StopPeers();
    benchmark::Shutdown();
    return 0;
}
