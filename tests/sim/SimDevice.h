// Starts the simulated device (tests/sim/sim.py) for one test and talks to
// its control port. Header-only; POSIX only.
//
//   SimDevice sim;                      // TCP, control port and a socat pty pair
//   ASSERT_TRUE(sim.Ok());
//   sim.TcpPort(); sim.RtuPath();       // where the master under test connects
//   sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":3,"count":4})");
//   std::string log = sim.Command(R"({"cmd":"log"})");
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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
        std::string tmpl = (std::filesystem::temp_directory_path() / "drivesim-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) return;
        m_dir = buf.data();
        int in[2], out[2];
        if (pipe(in) != 0) return;
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            if (withRtu)
                execl("/usr/bin/python3", "python3", script.c_str(), "--host", tcpHost.c_str(), "--dir", m_dir.c_str(),
                      (char*)nullptr);
            else
                execl("/usr/bin/python3", "python3", script.c_str(), "--host", tcpHost.c_str(), "--no-rtu", (char*)nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        std::string line;
        // Python and socat start slowly on a loaded machine (many tests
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
        if (m_pid > 0) {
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
        }
        if (m_out >= 0) close(m_out);
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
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
        ReadLine(m_ctl, answer, 10000);
        return answer;
    }
    bool Cmd(const std::string& json) { return Command(json).find("\"ok\": true") != std::string::npos; }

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
    bool m_attached = false;
};
