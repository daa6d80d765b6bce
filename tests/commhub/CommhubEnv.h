// A private HOME (so the INI file is the test's own), serial settings that
// name a pseudo-terminal, and waits that pump the calling thread's messages.
#pragma once
#include "commhub/CommMessages.h"
#include "commhub/MsgItem.h"
#include "peers.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "platform/winmsg.h"
#include "trace/Utils.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace chtest {

class HomeEnv {
public:
    HomeEnv() {
        setenv("HOME", m_dir.Path().c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        unsetenv("XDG_DATA_HOME");
        std::filesystem::create_directories(m_dir.Path() + "/Documents/Coldmere/Caldris Pro");
        GetINIFileName(m_ini);
    }
    void Set(const char* section, const char* key, const std::string& value) {
        WritePrivateProfileString(section, key, value.c_str(), m_ini.c_str());
    }
    std::string Get(const char* section, const char* key) const {
        char buf[64] = {};
        GetPrivateProfileString(section, key, "", buf, sizeof buf, m_ini.c_str());
        return buf;
    }
    // Starts again from no INI file.
    void Reset() { std::filesystem::remove(m_ini); }
    const std::string& Dir() const { return m_dir.Path(); }
    const std::string& Ini() const { return m_ini; }

private:
    nbtest::TempDir m_dir;
    std::string m_ini;
};

// The home folder is found once per process, so every test of a program
// shares one; a test that needs an empty INI file calls Reset.
inline HomeEnv& Home() {
    static HomeEnv env;
    return env;
}

// Pumps this thread's messages until done() or the limit passes.
inline bool PumpUntil(const std::function<bool()>& done, int limitMs = 60000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        plat::WaitForMessage(20);
        plat::PumpMessages();
    }
    return true;
}

// A client window that keeps every answered item and disconnect notice.
struct Client {
    std::vector<std::unique_ptr<MsgItem>> answers;
    int disconnects = 0;
    plat::FunctionWindow wnd{[this](UINT msg, WPARAM, LPARAM l) -> LRESULT {
        if (msg == Qd_CC_EVENT) {
            answers.emplace_back(reinterpret_cast<MsgItem*>(l));
            return 1;
        }
        if (msg == Qd_CC_DISCONNECT) ++disconnects;
        return 0;
    }};
};

// A libmodbus RTU device on one end of a pseudo-terminal pair; the other
// end is COM<port> for the server.
class RtuDevice {
public:
    bool Start(const std::string& dir, int comPort, int unit, int baud = 19200) {
        if (!m_pty.Start(dir, "com" + std::to_string(comPort))) return false;
        plat::MapComPort(comPort, m_pty.A());
        if (!m_slave.Start({nbtest::BinDir() + "/commhub_rtu_slave", m_pty.B(), std::to_string(baud), std::to_string(unit)}, true))
            return false;
        std::string line;
        return m_slave.ReadLine(line, std::chrono::seconds(60)) && line == "READY";
    }
    nbtest::Process& Slave() { return m_slave; }
    const std::string& DeviceEnd() const { return m_pty.B(); }

private:
    nbtest::PtyPair m_pty;
    nbtest::Process m_slave;
};

}  // namespace chtest
