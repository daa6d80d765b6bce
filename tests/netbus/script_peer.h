// A scripted Modbus TCP peer on 127.0.0.1 (a free port) for the cases a real
// server does not produce: fragments, foreign transaction ids, late replies,
// bad length fields. The handler gets each request (MBAP header included)
// and answers through the connection.
#pragma once
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class ScriptPeer {
public:
    using Bytes = std::vector<uint8_t>;
    struct Conn {
        int fd;
        void Send(const Bytes& b) { (void)::send(fd, b.data(), b.size(), MSG_NOSIGNAL); }
        void SendSlow(const Bytes& b, int pauseMs) {
            for (uint8_t c : b) {
                (void)::send(fd, &c, 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        }
        void Close() { ::shutdown(fd, SHUT_RDWR); }
    };
    using Handler = std::function<void(Conn&, const Bytes& request, int index)>;

    explicit ScriptPeer(Handler h) : m_handler(std::move(h)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
        socklen_t len = sizeof sin;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&sin), &len);
        m_port = ntohs(sin.sin_port);
        // Connections are served one at a time; a master that reconnects
        // several times in a row queues them faster than a loaded machine
        // lets this thread accept them, and a full queue drops the next
        // connect until the client's time-out.
        ::listen(m_listen, 64);
        m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptPeer() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_client >= 0) ::shutdown(m_client, SHUT_RDWR);
        }
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }
    std::vector<Bytes> Requests() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_requests;
    }

private:
    bool ReadAll(int fd, uint8_t* p, size_t n) {
        size_t got = 0;
        while (got < n) {
            ssize_t r = ::recv(fd, p + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }
    void Serve() {
        while (!m_stop) {
            int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0) return;
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_client = c;
            }
            Conn conn{c};
            for (int index = 0;; ++index) {
                Bytes req(6);
                if (!ReadAll(c, req.data(), 6)) break;
                size_t len = (static_cast<size_t>(req[4]) << 8) | req[5];
                req.resize(6 + len);
                if (!ReadAll(c, req.data() + 6, len)) break;
                {
                    std::lock_guard<std::mutex> g(m_lock);
                    m_requests.push_back(req);
                }
                m_handler(conn, req, index);
            }
            std::lock_guard<std::mutex> g(m_lock);
            ::close(c);
            m_client = -1;
        }
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    int m_client = -1;
    std::vector<Bytes> m_requests;
    std::thread m_thread;
};

// The reply to a read of registers: the request's transaction id, and
// registers holding address + i.
inline ScriptPeer::Bytes ReadReply(const ScriptPeer::Bytes& req, int tidDelta = 0) {
    const int qty = (req[10] << 8) | req[11];
    const int addr = (req[8] << 8) | req[9];
    int tid = ((req[0] << 8) | req[1]) + tidDelta;
    ScriptPeer::Bytes r{static_cast<uint8_t>(tid >> 8), static_cast<uint8_t>(tid), 0, 0, 0,
                        static_cast<uint8_t>(3 + 2 * qty), req[6], req[7], static_cast<uint8_t>(2 * qty)};
    for (int i = 0; i < qty; ++i) {
        r.push_back(static_cast<uint8_t>((addr + i) >> 8));
        r.push_back(static_cast<uint8_t>(addr + i));
    }
    return r;
}
