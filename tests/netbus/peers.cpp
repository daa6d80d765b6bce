/*
 * Starts and stops the peer programs that tests talk to, and gives them folders, ports and
 * terminals to use. A Process forks and execs its child, optionally keeps the read end of a pipe
 * on the child's standard output, and ReadLine cuts that stream into lines. Start returns before
 * the peer is ready, so a test then waits with ReadLine or WaitForTcp; PtyPair does its own
 * waiting, for the links socat creates.
 */
#include "peers.h"
#include "paths_appear.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nbtest {

std::string SourceDir() {
    const char* s = std::getenv("CALDX_SOURCE_DIR");
    return s ? s : ".";
}

std::string BinDir() {
    const char* s = std::getenv("CALDX_BIN_DIR");
    return s ? s : ".";
}

std::string Python() { return "/usr/bin/python3"; }

TempDir::TempDir() {
    std::string tmpl = "/tmp/netbus-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy of the
    // template.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* p = mkdtemp(buf.data());
    m_path = p ? p : "/tmp";
}

TempDir::~TempDir() {
    // When mkdtemp failed the path is plain /tmp, and this prefix check keeps the shared folder
    // from being deleted.
    if (m_path.rfind("/tmp/netbus-test-", 0) == 0) {
        std::string cmd = "rm -rf '" + m_path + "'";
        (void)std::system(cmd.c_str());
    }
}

int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then tells which port it took. The socket is
    // closed before returning so that the peer can bind the port itself.
    sin.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    socklen_t len = sizeof sin;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
    close(fd);
    return ntohs(sin.sin_port);
}

bool WaitForTcp(int port, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sin.sin_port = htons(static_cast<uint16_t>(port));
        int r = connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
        close(fd);
        if (r == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

Process::~Process() { Stop(); }

bool Process::Start(const std::vector<std::string>& argv, bool captureStdout) {
    int pipefd[2] = {-1, -1};
    // Both ends close on exec. The copy dup2 puts on descriptor 1 does not inherit that flag, so
    // standard output is the child's one remaining hold on the pipe.
    if (captureStdout && pipe2(pipefd, O_CLOEXEC) != 0) return false;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, in which case no death signal would
        // come; a changed parent pid reveals that.
        if (getppid() != parent) _exit(127);
        setpgid(0, 0);
        if (captureStdout) dup2(pipefd[1], 1);
        int devnull = open("/dev/null", O_RDWR);
        if (!captureStdout) dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so the first argument must be a path to the program. A
        // failed exec shows up as exit status 127, not as false from Start.
        execv(args[0], args.data());
        _exit(127);
    }
    m_pid = pid;
    if (captureStdout) {
        // With the write end still open here, read would never report end of file after the child
        // exits.
        close(pipefd[1]);
        m_out = pipefd[0];
    }
    return true;
}

bool Process::ReadLine(std::string& line, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Bytes after a newline stay in m_pending for the next call, and a line already buffered
        // is returned even when the limit is zero. Output that ends without a newline yields
        // false.
        auto nl = m_pending.find('\n');
        if (nl != std::string::npos) {
            line = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_out < 0) return false;
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[256];
        ssize_t n = read(m_out, buf, sizeof buf);
        if (n <= 0) return false;
        m_pending.append(buf, static_cast<size_t>(n));
    }
}

bool Process::Running() {
    if (m_pid <= 0) return false;
    int status;
    return waitpid(m_pid, &status, WNOHANG) == 0;
}

void Process::Pause() {
    if (m_pid > 0) kill(m_pid, SIGSTOP);
}

void Process::Resume() {
    if (m_pid > 0) kill(m_pid, SIGCONT);
}

void Process::Stop() {
    if (m_pid > 0) {
        // A paused child would leave SIGTERM pending, so it is continued first. It then has about
        // a second, 100 polls of 10 ms, before SIGKILL.
        kill(m_pid, SIGCONT);
        kill(m_pid, SIGTERM);
        int status;
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) gone = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!gone) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    if (m_out >= 0) {
        close(m_out);
        m_out = -1;
    }
}

bool PtyPair::Start(const std::string& dir, const std::string& name) {
    m_a = dir + "/" + name + "a";
    m_b = dir + "/" + name + "b";
    if (!m_socat.Start({"/usr/bin/socat", "pty,raw,echo=0,link=" + m_a, "pty,raw,echo=0,link=" + m_b})) return false;
    return WaitForPaths({m_a, m_b}, std::chrono::seconds(60));
}

}  // namespace nbtest
