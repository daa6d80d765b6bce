// Helpers of the netbus tests: a private temp folder, free ports, peer
// processes that are always stopped, socat pseudo-terminal pairs.
#pragma once
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nbtest {

std::string SourceDir();
std::string BinDir();

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A TCP port on 127.0.0.1 that nothing listens on at the moment.
int FreePort();
// True once something accepts connections on 127.0.0.1:port.
bool WaitForTcp(int port, std::chrono::milliseconds limit);

// A child process, killed (TERM, then KILL) when the object goes.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool Start(const std::vector<std::string>& argv, bool captureStdout = false);
    // One line of the child's standard output (without the newline).
    bool ReadLine(std::string& line, std::chrono::milliseconds limit);
    void Stop();
    void Pause();   // SIGSTOP: the peer stops answering, connections stay open
    void Resume();  // SIGCONT
    pid_t Pid() const { return m_pid; }
    bool Running();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};

// A socat pair of linked pseudo-terminals: <dir>/<name>a and <dir>/<name>b.
class PtyPair {
public:
    bool Start(const std::string& dir, const std::string& name = "tty");
    const std::string& A() const { return m_a; }
    const std::string& B() const { return m_b; }

private:
    Process m_socat;
    std::string m_a, m_b;
};

std::string Python();

}  // namespace nbtest
