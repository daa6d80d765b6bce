// A Modbus RTU line for the bus-scan tests: a socat pseudo-terminal pair
// with rtu_bus.py answering as the devices of a JSON configuration.
#pragma once
#include "Env.h"
#include "platform/serialport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dltest {

inline pid_t Spawn(const std::vector<std::string>& args, int* stdinWrite = nullptr) {
    int p[2] = {-1, -1};
    if (stdinWrite && pipe(p) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (stdinWrite) {
            dup2(p[0], 0);
            close(p[0]);
            close(p[1]);
        }
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (stdinWrite) {
        close(p[0]);
        *stdinWrite = p[1];
    }
    return pid;
}

class Bus {
public:
    explicit Bus(const HomeEnv& env) {
        m_dir = env.File("bus");
        std::filesystem::create_directories(m_dir);
        host = m_dir + "/host";
        m_devPty = m_dir + "/dev";
        config = m_dir + "/config.json";
        log = m_dir + "/log.txt";
        SetConfig(R"({"devices": {}})");
        m_socat = Spawn({"socat", "pty,raw,echo=0,link=" + host, "pty,raw,echo=0,link=" + m_devPty});
        for (int i = 0; i < 200 && !(std::filesystem::exists(host) && std::filesystem::exists(m_devPty)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string script = std::string(std::getenv("CALDX_SOURCE_DIR")) + "/tests/drivelink/rtu_bus.py";
        m_bus = Spawn({"/usr/bin/python3", script, m_devPty, config, log}, &m_stdin);
    }
    ~Bus() {
        if (m_stdin >= 0) close(m_stdin);
        for (pid_t p : {m_bus, m_socat}) {
            if (p > 0) {
                kill(p, SIGTERM);
                waitpid(p, nullptr, 0);
            }
        }
    }
    void SetConfig(const std::string& json) {
        WriteText(config + ".new", json);
        std::filesystem::rename(config + ".new", config);
    }
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        std::string text = ReadText(log);
        size_t at = 0;
        while (at < text.size()) {
            size_t nl = text.find('\n', at);
            if (nl == std::string::npos) break;
            out.push_back(text.substr(at, nl - at));
            at = nl + 1;
        }
        return out;
    }
    std::string host, config, log;

private:
    std::string m_dir, m_devPty;
    pid_t m_socat = -1, m_bus = -1;
    int m_stdin = -1;
};

}  // namespace dltest
