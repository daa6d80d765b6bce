// Helpers of the scanner tests: an isolated HOME with the program INI file,
// a free TCP port, and the simulated device with the scanner's two devices.
#pragma once
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "netbus/MbDeviceIds.h"
#include "paths_appear.h"
#include "tests/sim/SimDevice.h"

namespace scantest {

// A fresh HOME with "Documents/Coldmere/Caldris Pro/tql_kor3.ini" holding `ini`.
inline std::string MakeHome(const std::string& ini) {
    char tmpl[] = "/tmp/scannerhomeXXXXXX";
    const std::string home = ::mkdtemp(tmpl);
    // Removed when the test program ends (each test case runs in its own process).
    static struct Remover {
        std::vector<std::string> dirs;
        ~Remover() {
            std::error_code ec;
            for (const auto& d : dirs) std::filesystem::remove_all(d, ec);
        }
    } remover;
    remover.dirs.push_back(home);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    const std::string dir = home + "/Documents/Coldmere/Caldris Pro";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/tql_kor3.ini") << ini;
    return home;
}

inline int FreePort(const char* host = "127.0.0.1") {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, host, &a.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The simulated device (tests/sim) with two devices on its line, on a
// loopback address (Modbus TCP) or on its serial side (Modbus RTU): unit 1
// answers like a device of the architecture family (identity block at input
// register MbCatalog::kIdentityRegister, serial numbers, registers 40 and 41), unit 2 like a drive of
// the register-mapped range (holding registers only). Other units get no
// answer. Stopped when the object goes.
class SimDevice {
public:
    // extraDevices: further units of the "bus" command, each as `, "<unit>": {...}`.
    explicit SimDevice(const std::string& host = "127.0.0.1", const std::string& extraDevices = "")
        : m_sim(true, host) {
        m_ready = m_sim.Ok() && m_sim.Cmd(Devices(extraDevices));
    }
    bool Ready() const { return m_ready; }
    int Port() const { return m_sim.TcpPort(); }
    const std::string& RtuPath() const { return m_sim.RtuPath(); }
    // Received frames that start with the hex prefix (unit first).
    int CountFrames(const std::string& hexPrefix) { return m_sim.CountFrames(hexPrefix); }

private:
    static std::string Registers(const std::vector<std::pair<int, int>>& regs) {
        std::string out;
        for (const auto& [r, v] : regs) out += (out.empty() ? "\"" : ", \"") + std::to_string(r) + "\": " + std::to_string(v);
        return "{" + out + "}";
    }
    // Text as registers from `first` on, two characters each, zero-padded.
    static void Text(std::vector<std::pair<int, int>>& regs, int first, const std::string& text, int count) {
        std::string raw = text;
        raw.resize(static_cast<size_t>(count) * 2, '\0');
        for (int i = 0; i < count; ++i)
            regs.push_back({first + i, static_cast<unsigned char>(raw[2 * i]) << 8 | static_cast<unsigned char>(raw[2 * i + 1])});
    }
    static std::string Devices(const std::string& extra) {
        const int ident[] = {0, 1, 3, 11, 5, 3, 1, 0x4131, 0x3230, 0x4132, 0x3130, 7, 8, 0, 0};
        std::vector<std::pair<int, int>> archIn, archHold{{40, 1234}, {41, 5678}};
        for (int i = 0; i < 15; ++i) archIn.push_back({MbCatalog::kIdentityRegister + i, ident[i]});
        Text(archHold, MbCatalog::kModuleSerialRegister, "  SN12345678", MbCatalog::kModuleSerialWords);
        Text(archHold, MbCatalog::kDriveSerialRegister, "DRV0000042", MbCatalog::kDriveSerialReadWords);
        const std::vector<std::pair<int, int>> rkHold{{1131, 40}, {1132, 400}, {9914, 0x0018}, {1500, 0}, {1600, 0},
                                                      {1700, 303}, {1122, 2}, {1128, 106}, {1701, 105}};
        return R"({"cmd": "bus", "alone": true, "devices": {"1": {"input": )" + Registers(archIn) +
               R"(, "input_size": 10000, "holding": )" + Registers(archHold) +
               R"(, "holding_size": 10000}, "2": {"holding": )" + Registers(rkHold) +
               R"(, "holding_size": 10000, "input_size": 10})" + extra + "}}";
    }
    ::SimDevice m_sim;
    bool m_ready = false;
};

// A pair of connected pseudo-terminals made by socat: a() and b() are their paths.
class PtyPair {
public:
    explicit PtyPair(const std::string& dir) : m_a(dir + "/pty_a"), m_b(dir + "/pty_b") {
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string a = "pty,raw,echo=0,link=" + m_a, b = "pty,raw,echo=0,link=" + m_b;
            ::execl("/usr/bin/socat", "socat", a.c_str(), b.c_str(), (char*)nullptr);
            ::_exit(127);
        }
        nbtest::WaitForPaths({m_a, m_b}, std::chrono::seconds(60));
    }
    ~PtyPair() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& a() const { return m_a; }
    const std::string& b() const { return m_b; }

private:
    std::string m_a, m_b;
    pid_t m_pid = -1;
};

}  // namespace scantest
