#include "caldx/InstanceGuard.h"

#include <QDir>
#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace caldx {
namespace {
// What a later start sends; anything else from the socket is ignored.
constexpr char kRaise[] = "raise\n";
constexpr size_t kRaiseLen = sizeof kRaise - 1;

bool Address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Waits for events on fd for at most timeoutMs; false on time-out or error.
bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (p.revents & events);
    }
}
}  // namespace

InstanceGuard::InstanceGuard(const std::string& name)
    : m_socket(name + "-" + std::to_string(getuid())),
      m_path(QDir::tempPath().toStdString() + "/" + m_socket) {}

InstanceGuard::~InstanceGuard() { Close(); }

bool InstanceGuard::RaiseOther(int timeoutMs) {
    sockaddr_un addr;
    if (!Address(m_path, addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!answered && (errno == EAGAIN || errno == EINPROGRESS) && WaitFor(fd, POLLOUT, timeoutMs)) {
        int error = 0;
        socklen_t len = sizeof error;
        answered = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
    if (answered) {
        size_t sent = 0;
        while (sent < kRaiseLen) {
            const ssize_t n = ::send(fd, kRaise + sent, kRaiseLen - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, timeoutMs)) {
                continue;
            } else {
                break;
            }
        }
    }
    ::close(fd);
    return answered;
}

bool InstanceGuard::Listen(std::function<void()> raise) {
    Close();
    m_raise = std::move(raise);
    sockaddr_un addr;
    if (!Address(m_path, addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // The socket file takes the socket's own mode when it is bound: for the
    // user alone, from the first moment it exists.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    auto bind = [&] { return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0; };
    bool bound = bind();
    if (!bound && errno == EADDRINUSE) {
        // A socket left by a program that ended without closing it: nobody
        // answered on it (RaiseOther ran first), so it is taken over.
        ::unlink(m_path.c_str());
        bound = bind();
    }
    struct stat made {};
    if (!bound || ::listen(fd, 16) != 0 || ::stat(m_path.c_str(), &made) != 0) {
        ::close(fd);
        return false;
    }
    ::chmod(m_path.c_str(), S_IRUSR | S_IWUSR);
    m_listenFd = fd;
    m_dev = made.st_dev;
    m_ino = made.st_ino;
    m_watch = std::make_unique<QObject>();
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, m_watch.get());
    QObject::connect(notifier, &QSocketNotifier::activated, m_watch.get(), [this] { Accept(); });
    return true;
}

void InstanceGuard::Accept() {
    for (;;) {
        const int peer = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        auto* notifier = new QSocketNotifier(static_cast<qintptr>(peer), QSocketNotifier::Read, m_watch.get());
        m_peers[peer].notifier = notifier;
        QObject::connect(notifier, &QSocketNotifier::activated, m_watch.get(), [this, peer] { Read(peer); });
        // What the peer sent before it was accepted is read now.
        Read(peer);
    }
}

void InstanceGuard::Read(int fd) {
    auto it = m_peers.find(fd);
    if (it == m_peers.end()) return;
    char buf[64];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            it->second.received.append(buf, static_cast<size_t>(n));
            if (it->second.received.size() >= kRaiseLen) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
        break;                                                           // the peer closed or failed
    }
    const bool raise = it->second.received.compare(0, kRaiseLen, kRaise) == 0;
    // The peer is done with before the window comes up: raising it may run
    // the event loop.
    Drop(fd);
    if (raise && m_raise) m_raise();
}

void InstanceGuard::Drop(int fd) {
    auto it = m_peers.find(fd);
    if (it == m_peers.end()) return;
    // The notifier may be the one whose signal runs now: it is disabled here
    // and deleted later, once its handler has returned.
    it->second.notifier->setEnabled(false);
    it->second.notifier->deleteLater();
    ::close(fd);
    m_peers.erase(it);
}

void InstanceGuard::Close() {
    for (auto& [fd, peer] : m_peers) {
        peer.notifier->setEnabled(false);
        ::close(fd);
    }
    m_peers.clear();
    m_watch.reset();
    if (m_listenFd < 0) return;
    ::close(m_listenFd);
    m_listenFd = -1;
    // Another instance may have taken the name over since: its file stays.
    struct stat now {};
    if (::stat(m_path.c_str(), &now) == 0 && now.st_dev == m_dev && now.st_ino == m_ino) ::unlink(m_path.c_str());
}

}  // namespace caldx
