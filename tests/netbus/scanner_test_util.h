// Helpers of the scanner tests: an isolated HOME with the program INI file,
// a free TCP port, and the simulated Modbus TCP device run by pymodbus.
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
#include <vector>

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

// The pymodbus device on host:port (Modbus TCP), or on a serial device
// path (Modbus RTU) with the second constructor; stopped when the object goes.
class SimDevice {
public:
    SimDevice(const std::string& host, int port) { Spawn(host, std::to_string(port)); }
    explicit SimDevice(const std::string& serialPath) { Spawn("serial", serialPath); }
    ~SimDevice() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool Ready() const { return m_ready; }

private:
    void Spawn(const std::string& first, const std::string& second) {
        const std::string script = std::string(std::getenv("CALDX_SOURCE_DIR")) + "/tests/netbus/sim_device.py";
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::execl("/usr/bin/python3", "python3", script.c_str(), first.c_str(), second.c_str(), (char*)nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        FILE* f = ::fdopen(fds[0], "r");
        char line[64] = {};
        m_ready = f && std::fgets(line, sizeof line, f) && std::string(line).rfind("READY", 0) == 0;
        if (f) std::fclose(f);
    }
    pid_t m_pid = -1;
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
        for (int i = 0; i < 100 && !(std::filesystem::exists(m_a) && std::filesystem::exists(m_b)); ++i) ::usleep(20000);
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
