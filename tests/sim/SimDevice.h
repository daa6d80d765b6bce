// Starts the simulated device (tests/sim/sim.py) for one test and talks to
// its control port. Header-only; POSIX only.
//
//   SimDevice sim;                      // TCP, control port and a socat pty pair
//   ASSERT_TRUE(sim.Ok());
//   sim.TcpPort(); sim.RtuPath();       // where the master under test connects
//   sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":3,"count":4})");
//   std::string log = sim.Command(R"({"cmd":"log"})");
//
// The devices of one test program are forked by one waiting simulator
// process (sim.py --zygote), started with the first of them: starting Python
// and loading the simulator anew for each device cost more CPU time than many
// tests spend on the device itself.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How long an end-to-end test lets the program wait for a reply of the
// simulated device: long enough on a loaded machine, also after the delays
// some cases ask of the device. Only a case that tests a time-out waits less.
inline constexpr int kSimReplyMs = 2000;

class SimDevice {
public:
    // tcpHost: the loopback address the Modbus TCP side listens on.
    explicit SimDevice(bool withRtu = true, const std::string& tcpHost = "127.0.0.1") {
        const char* src = std::getenv("CALDX_SOURCE_DIR");
        std::string script = std::string(src ? src : ".") + "/tests/sim/sim.py";
        // Close-on-exec: no other process the test starts holds the device's
        // standard input open past the test.
        int in[2], out[2];
        if (!NewFolderAndPipes(in, out)) return;
        auto arguments = [&] {
            std::vector<std::string> args{"--host", tcpHost};
            if (withRtu) args.insert(args.end(), {"--dir", m_dir});
            else args.push_back("--no-rtu");
            return args;
        };
        m_pid = FromZygote(script, arguments(), in[0], out[1]);
        if (m_pid == kUnanswered) {
            // The zygote may yet fork the device it was asked for. That one
            // keeps the first folder and pipes, whose other ends close here so
            // that it ends at once; the device spawned instead shares nothing
            // with it.
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            m_staleDir = m_dir;
            if (!NewFolderAndPipes(in, out)) return;
        }
        m_forked = m_pid <= 0;
        if (m_forked) {
            const std::vector<std::string> args = arguments();
            std::vector<const char*> argv{"python3", script.c_str()};
            for (const std::string& a : args) argv.push_back(a.c_str());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t io;
            posix_spawn_file_actions_init(&io);
            posix_spawn_file_actions_adddup2(&io, in[0], 0);
            posix_spawn_file_actions_adddup2(&io, out[1], 1);
            if (posix_spawn(&m_pid, "/usr/bin/python3", &io, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
                m_pid = -1;
            posix_spawn_file_actions_destroy(&io);
        }
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        std::string line;
        // Python starts slowly on a loaded machine (many tests
        // start a device at once): a minute, which a quiet start never nears.
        if (!ReadLine(m_out, line, 60000) || line.rfind("READY ", 0) != 0) return;
        m_tcp = IntField(line, "\"tcp\": ");
        m_control = IntField(line, "\"control\": ");
        auto p = line.find("\"rtu\": \"");
        if (p != std::string::npos) {
            p += 8;
            m_rtu = line.substr(p, line.find('"', p) - p);
        }
        m_ctl = Connect(m_control);
    }

    // The device another process started, reached at its control port (and
    // its Modbus TCP port): commands only, and it is left running.
    struct Running {
        int control;
        int tcp;
    };
    explicit SimDevice(Running running) : m_tcp(running.tcp), m_control(running.control), m_attached(true) {
        m_ctl = Connect(m_control);
    }

    ~SimDevice() {
        if (m_attached) {
            if (m_ctl >= 0) close(m_ctl);
            return;
        }
        if (m_ctl >= 0) {
            Command(R"({"cmd":"quit"})");
            close(m_ctl);
        }
        if (m_in >= 0) close(m_in);
        if (m_pid > 0 && m_forked) {
            int status = 0;
            bool done = false;
            for (int i = 0; i < 300 && !done; ++i) {
                done = waitpid(m_pid, &status, WNOHANG) == m_pid;
                if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!done) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        } else if (m_pid > 0 && m_out >= 0) {
            // Not our child: it has ended when its standard output closes.
            if (!OutputClosed(3000)) {
                kill(m_pid, SIGKILL);
                OutputClosed(3000);
            }
        }
        if (m_out >= 0) close(m_out);
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
        if (!m_staleDir.empty()) std::filesystem::remove_all(m_staleDir, ec);
    }

    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    // One device for the whole test program, started on first use; it ends
    // with the program (its standard input closes).
    static SimDevice& Shared() {
        static SimDevice* sim = new SimDevice;
        return *sim;
    }

    bool Ok() const { return m_ctl >= 0 && m_tcp > 0; }
    int TcpPort() const { return m_tcp; }
    const std::string& RtuPath() const { return m_rtu; }
    const std::string& Folder() const { return m_dir; }

    // Sends one JSON command; the JSON answer (empty on failure).
    std::string Command(const std::string& json) {
        std::string line = json + "\n";
        if (m_ctl < 0 || write(m_ctl, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
        std::string answer;
        ReadLine(m_ctl, answer, 60000);
        return answer;
    }
    bool Cmd(const std::string& json) { return Command(json).find("\"ok\": true") != std::string::npos; }

    // The hex digits the drive holds at a registry path (its ids, comma
    // separated), empty where it holds nothing; and how often the path was
    // read (-1 when the answer says nothing).
    std::string RegHex(const std::string& ids) {
        const std::string answer = Command(R"({"cmd":"regdev_get","path":[)" + ids + "]}");
        const size_t from = answer.find("\"value\": \"");
        const size_t to = from == std::string::npos ? from : answer.find('"', from + 10);
        return to == std::string::npos ? std::string() : answer.substr(from + 10, to - from - 10);
    }
    int RegReads(const std::string& ids) {
        const std::string answer = Command(R"({"cmd":"regdev_reads","path":[)" + ids + "]}");
        const size_t n = answer.find("\"reads\": ");
        return n == std::string::npos ? -1 : std::atoi(answer.c_str() + n + 9);
    }

    // The values the register map holds in a table ("holding", "input",
    // "coils" or "discrete") from address on, count of them.
    std::vector<int> RegisterMap(const std::string& table, int address, int count) {
        const std::string got = Command(R"({"cmd":"regmap_get","table":")" + table + R"(","address":)" +
                                        std::to_string(address) + R"(,"count":)" + std::to_string(count) + "}");
        std::vector<int> values;
        for (size_t at = got.find('['); at != std::string::npos && at + 1 < got.size() && got[at] != ']';
             at = got.find_first_of(",]", at + 1))
            values.push_back(std::atoi(got.c_str() + at + 1));
        return values;
    }

    // How many received frames start with the given hex prefix (unit first).
    int CountFrames(const std::string& hexPrefix) {
        std::string log = Command(R"({"cmd":"log"})");
        int n = 0;
        std::string key = "\"frame\": \"" + hexPrefix;
        for (size_t p = log.find(key); p != std::string::npos; p = log.find(key, p + 1)) ++n;
        return n;
    }
    // Of those, the frames that came before the answer to the request before
    // them went out: the client sent them without waiting for that answer.
    int CountFramesAhead(const std::string& hexPrefix) {
        std::string log = Command(R"({"cmd":"log"})");
        int n = 0;
        std::string key = "\"frame\": \"" + hexPrefix;
        for (size_t p = log.find(key); p != std::string::npos; p = log.find(key, p + 1)) {
            const size_t end = log.find('"', p + key.size());
            if (end != std::string::npos && log.compare(end, 16, "\", \"ahead\": true") == 0) ++n;
        }
        return n;
    }
    // The complete registry request messages the device received, as hex.
    std::vector<std::string> Messages() {
        std::string log = Command(R"({"cmd":"log"})");
        std::vector<std::string> out;
        size_t p = log.find("\"messages\": [");
        if (p == std::string::npos) return out;
        p += 13;
        size_t end = log.find(']', p);
        while (true) {
            size_t q = log.find('"', p);
            if (q == std::string::npos || q > end) break;
            size_t r = log.find('"', q + 1);
            out.push_back(log.substr(q + 1, r - q - 1));
            p = r + 1;
        }
        return out;
    }

    static std::string Hex(const std::vector<unsigned char>& bytes) {
        static const char* d = "0123456789abcdef";
        std::string s;
        for (unsigned char b : bytes) {
            s += d[b >> 4];
            s += d[b & 15];
        }
        return s;
    }

private:
    static int IntField(const std::string& s, const char* key) {
        auto p = s.find(key);
        return p == std::string::npos ? 0 : std::atoi(s.c_str() + p + std::char_traits<char>::length(key));
    }
    static int Connect(int port) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    // A device folder of its own in the temporary folder, and the two pipes
    // of its standard input and output.
    bool NewFolderAndPipes(int in[2], int out[2]) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "drivesim-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) return false;
        m_dir = buf.data();
        if (pipe2(in, O_CLOEXEC) != 0) return false;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return false;
        }
        return true;
    }
    // FromZygote's answer when the request went out but no answer came.
    static constexpr pid_t kUnanswered = -2;
    // Asks the test program's zygote (started on first use) to fork a device
    // with `args` and the two pipe ends as its standard input and output.
    // The device's process id; -1 when there is no zygote or it refused,
    // kUnanswered when it was asked but did not answer.
    static pid_t FromZygote(const std::string& script, const std::vector<std::string>& args, int in, int out) {
        static std::mutex lock;
        static int zygote = -1;
        static bool tried = false;
        std::lock_guard<std::mutex> hold(lock);
        if (!tried) {
            tried = true;
            int sv[2];
            if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
            // Spawned, not forked: a fork copies the whole (large, sanitized)
            // test program's page tables and makes it fault on every page it
            // writes afterwards.
            posix_spawn_file_actions_t io;
            posix_spawn_file_actions_init(&io);
            posix_spawn_file_actions_addopen(&io, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&io, sv[1], 3);  // clears close-on-exec, also where sv[1] is 3
            // It outlives this test's devices: it keeps no other file of the
            // test's open (a pipe whose end a test waits for).
            posix_spawn_file_actions_addclosefrom_np(&io, 4);
            const char* argv[] = {"python3", script.c_str(), "--zygote", "3", nullptr};
            pid_t pid = -1;
            const int failed =
                posix_spawn(&pid, "/usr/bin/python3", &io, nullptr, const_cast<char* const*>(argv), environ);
            posix_spawn_file_actions_destroy(&io);
            close(sv[1]);
            if (failed != 0) {
                close(sv[0]);
                return -1;
            }
            // The zygote ends when this end closes, with the test program;
            // its own exit is not waited for.
            zygote = sv[0];
        }
        if (zygote < 0) return -1;
        std::string request = "[";
        for (const std::string& a : args) {
            if (request.size() > 1) request += ',';
            request += '"';
            for (char c : a) {
                if (c == '"' || c == '\\') request += '\\';
                request += c;
            }
            request += '"';
        }
        request += ']';
        iovec data{request.data(), request.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
        msghdr msg{};
        msg.msg_iov = &data;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(2 * sizeof(int));
        const int fds[2] = {in, out};
        std::memcpy(CMSG_DATA(c), fds, sizeof fds);
        char answer[32] = {};
        pollfd p{zygote, POLLIN, 0};
        const bool sent = sendmsg(zygote, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
        if (!sent || poll(&p, 1, 60000) != 1 || recv(zygote, answer, sizeof answer - 1, 0) <= 0) {
            close(zygote);  // a zygote that fails is not asked again
            zygote = -1;
            return sent ? kUnanswered : -1;
        }
        const pid_t pid = static_cast<pid_t>(std::atoi(answer));
        return pid > 0 ? pid : -1;
    }
    // Reads the device's standard output to its end, for up to `ms`.
    bool OutputClosed(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
            pollfd p{m_out, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0) return false;
            char c[256];
            const ssize_t n = read(m_out, c, sizeof c);
            if (n == 0) return true;
            if (n < 0 && errno != EINTR) return true;
        }
    }
    static bool ReadLine(int fd, std::string& line, int timeoutMs) {
        line.clear();
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
            if (left <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) return false;
            char c;
            if (read(fd, &c, 1) != 1) return false;
            if (c == '\n') return true;
            line += c;
        }
    }

    pid_t m_pid = -1;
    int m_in = -1, m_out = -1, m_ctl = -1;
    int m_tcp = 0, m_control = 0;
    std::string m_rtu, m_dir;
    std::string m_staleDir;  // the folder of a device the zygote was asked for and did not answer
    bool m_attached = false;
    bool m_forked = false;  // our own child (no zygote)
};
