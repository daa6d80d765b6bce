/*
 * Turns port names into device paths and runs a terminal device in raw, non-blocking mode with
 * time limits kept in user space. Open takes the descriptor and zeroes the time-outs, so Configure
 * and SetTimeouts must follow it. Read turns the stored time-outs into the two limits of ReadFor;
 * ReadFor and Write try the transfer first and poll only when no byte moves. Running out of time
 * is not an error: the result is true with a smaller count, so callers must compare counts. A
 * mutex guards the name map, while a SerialPort object has no lock of its own.
 */
#include "platform/serialport.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace plat {

namespace {

std::mutex g_mapLock;
// Built on first use, so it is ready even for a call made during static initialisation. Hold
// g_mapLock for as long as the reference is in use.
std::map<int, std::string>& ComMap() {
    static std::map<int, std::string> m;
    return m;
}

using Clock = std::chrono::steady_clock;

// A steady clock, so that setting the system time neither stretches nor cuts a time-out.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// The B9600 returned with ok false is only a filler; check ok before using the result.
speed_t BaudConstant(DWORD baud, bool& ok) {
    ok = true;
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    default: ok = false; return B9600;
    }
}

// Parses "COMn" or "\\.\COMn"; 0 when the name is neither.
int ComNumber(const std::string& name) {
    std::string s = name;
    if (s.rfind("\\\\.\\", 0) == 0) s = s.substr(4);
    // At least one digit must follow "COM", in upper or lower case. "COM0" parses to 0 and so
    // counts as no COM name.
    if (s.size() < 4 || strncasecmp(s.c_str(), "COM", 3) != 0) return 0;
    int n = 0;
    for (size_t i = 3; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        n = n * 10 + (s[i] - '0');
        // Checked at every digit, so a long run of digits is refused before n can overflow.
        if (n > 100000) return 0;
    }
    return n;
}

}  // namespace

void MapComPort(int n, const std::string& path) {
    std::lock_guard<std::mutex> g(g_mapLock);
    if (path.empty())
        ComMap().erase(n);
    else
        ComMap()[n] = path;
}

std::string ComPortDevicePath(int n) {
    if (n < 1) return {};
    {
        // The path is copied out while the lock is held, as another thread may change or erase the
        // entry right after.
        std::lock_guard<std::mutex> g(g_mapLock);
        auto it = ComMap().find(n);
        if (it != ComMap().end()) return it->second;
    }
    std::string var = "CALDX_COM" + std::to_string(n);
    if (const char* v = std::getenv(var.c_str()); v && *v) return v;
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::string ResolvePortName(const std::string& name) {
    if (int n = ComNumber(name); n > 0) return ComPortDevicePath(n);
    if (!name.empty() && name[0] == '/') return name;
    return {};
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& name) {
    // The old port is given up first, so a failed Open leaves the object closed.
    Close();
    std::string path = ResolvePortName(name);
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier and leaves all waiting to poll.
    // O_NOCTTY keeps the device from becoming the controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!isatty(fd)) {
        ::close(fd);
        errno = ENOTTY;
        return false;
    }
    // Not shared: a second opener of the same device fails as it would on a COM port.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may overwrite errno.
        int e = errno;
        ::close(fd);
        errno = e == EWOULDBLOCK ? EBUSY : e;
        return false;
    }
    m_fd = fd;
    m_path = path;
    // With all time-outs zero, Read and Write wait without limit until SetTimeouts is called.
    m_timeouts = COMMTIMEOUTS{};
    return true;
}

bool SerialPort::Close() {
    if (m_fd < 0) return true;
    int fd = m_fd;
    // Cleared before the close, so the object counts as closed even when close reports an error.
    // The device lock goes with the descriptor.
    m_fd = -1;
    m_path.clear();
    return ::close(fd) == 0;
}

bool SerialPort::Configure(DWORD baud, int dataBits, BYTE parity, BYTE stopBits, BYTE flow) {
    if (m_fd < 0) return false;
    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    bool ok = false;
    speed_t sp = BaudConstant(baud, ok);
    // Leaving here, before tcsetattr, keeps the line's present settings when the rate is not in
    // the table.
    if (!ok) {
        errno = EINVAL;
        return false;
    }
    cfsetispeed(&tio, sp);
    cfsetospeed(&tio, sp);
    // The size is a field of several bits and cfmakeraw has just set CS8: adding CS7 without
    // clearing it would still give 8 bits.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    switch (parity) {
    case ODDPARITY: tio.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: tio.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case MARKPARITY: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // Termios has a single bit for more than one stop bit, so 1.5 and 2 set the same flag.
    if (stopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
    tio.c_cflag |= CLOCAL | CREAD;
    if (flow & 0x2) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    if (flow & 0x4) tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
    // With both at 0 a read never waits and may return 0 when nothing is there; ReadFor therefore
    // takes 0 as "no data yet", not as the end.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0) return false;
    // Raise DTR and RTS; pseudo-terminals have no modem lines, which is fine.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(m_fd, TIOCMBIS, &lines);
    return true;
}

bool SerialPort::SetTimeouts(const COMMTIMEOUTS& t) {
    if (m_fd < 0) return false;
    m_timeouts = t;
    return true;
}

bool SerialPort::GetTimeouts(COMMTIMEOUTS& t) const {
    if (m_fd < 0) {
        t = COMMTIMEOUTS{};
        return false;
    }
    t = m_timeouts;
    return true;
}

bool SerialPort::Read(void* buffer, DWORD length, DWORD& got) {
    const COMMTIMEOUTS& t = m_timeouts;
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0)
        return ReadFor(buffer, length, got, 0, 0);
    // Computed in 64 bits so the product cannot wrap: multiplier 2, length 100 and constant 50
    // give 250 ms.
    uint64_t total = static_cast<uint64_t>(t.ReadTotalTimeoutMultiplier) * length + t.ReadTotalTimeoutConstant;
    DWORD interval = t.ReadIntervalTimeout == MAXDWORD ? 0 : t.ReadIntervalTimeout;
    // A stored total of 0 means no limit, but ReadFor takes 0 as "do not wait", so it has to be
    // translated.
    if (total == 0) total = INFINITE;
    return ReadFor(buffer, length, got, static_cast<DWORD>(std::min<uint64_t>(total, INFINITE)), interval);
}

bool SerialPort::ReadFor(void* buffer, DWORD length, DWORD& got, DWORD totalMs, DWORD intervalMs) {
    got = 0;
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    auto* p = static_cast<unsigned char*>(buffer);
    const int64_t start = NowMs();
    int64_t lastByte = 0;
    while (got < length) {
        ssize_t n = ::read(m_fd, p + got, length - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            lastByte = NowMs();
            // Limits are looked at only after an empty read, so bytes already queued are taken
            // even with a total of 0.
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        // Nothing waiting: work out how long we may still wait.
        const int64_t now = NowMs();
        int64_t wait = -1;
        if (totalMs != INFINITE) wait = static_cast<int64_t>(totalMs) - (now - start);
        if (got > 0 && intervalMs != 0) {
            // The interval runs from the last chunk received. With total 100 and interval 20, a
            // chunk at 60 ms and the time now 65 ms, 35 and 15 ms remain, and poll waits 15.
            int64_t w2 = static_cast<int64_t>(intervalMs) - (now - lastByte);
            wait = wait < 0 ? w2 : std::min(wait, w2);
            if (totalMs == INFINITE && w2 <= 0) break;
        }
        if (totalMs == 0) break;
        // A negative wait means "no limit" only under INFINITE; with a finite total it means the
        // time is up.
        if (wait == 0 || (wait < 0 && totalMs != INFINITE)) break;
        pollfd pfd{m_fd, POLLIN, 0};
        // The cap keeps the value within an int. Waking early does no harm, as the loop reads
        // again and works out the rest anew.
        int r = ::poll(&pfd, 1, wait < 0 ? -1 : static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
        if (r < 0 && errno != EINTR) return false;
        if (r > 0 && (pfd.revents & (POLLERR | POLLNVAL))) {
            errno = EIO;
            return false;
        }
        // With POLLIN also set the loop goes on, so that bytes received before the hang-up are
        // still read.
        if (r > 0 && (pfd.revents & POLLHUP) && !(pfd.revents & POLLIN)) {
            // The other end of a pseudo-terminal is gone: nothing will come.
            break;
        }
    }
    return true;
}

bool SerialPort::Write(const void* data, DWORD length, DWORD& written) {
    written = 0;
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    // Multiplier 1, length 200 and constant 50 allow 250 ms; a result of 0 means no limit.
    uint64_t limit = static_cast<uint64_t>(m_timeouts.WriteTotalTimeoutMultiplier) * length +
                     m_timeouts.WriteTotalTimeoutConstant;
    const int64_t start = NowMs();
    while (written < length) {
        ssize_t n = ::write(m_fd, p + written, length - written);
        if (n > 0) {
            // Counts bytes the driver has accepted, which may still be queued; DrainFor waits for
            // them to leave.
            written += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        int64_t wait = -1;
        if (limit != 0) {
            wait = static_cast<int64_t>(limit) - (NowMs() - start);
            if (wait <= 0) break;
        }
        pollfd pfd{m_fd, POLLOUT, 0};
        int r = ::poll(&pfd, 1, wait < 0 ? -1 : static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
        if (r < 0 && errno != EINTR) return false;
        // A hang-up is an error here, unlike in ReadFor, since the remaining bytes can no longer
        // be delivered.
        if (r > 0 && (pfd.revents & (POLLERR | POLLNVAL | POLLHUP))) {
            errno = EIO;
            return false;
        }
    }
    return true;
}

bool SerialPort::Purge() {
    if (m_fd < 0) return false;
    // Received bytes are always dropped. Sent bytes are dropped only while
    // some are still queued: on a pseudo-terminal a flush of the output also
    // drops what the far end has not read yet, so a frame that has already
    // left (a broadcast, say) would be lost by the next request's purge.
    if (OutQueue() > 0 && tcflush(m_fd, TCOFLUSH) != 0) return false;
    return tcflush(m_fd, TCIFLUSH) == 0;
}

DWORD SerialPort::InQueue() const {
    int n = 0;
    if (m_fd < 0 || ioctl(m_fd, FIONREAD, &n) != 0 || n < 0) return 0;
    return static_cast<DWORD>(n);
}

// As in InQueue, 0 also stands for a closed port or a failed query, and DrainFor takes it as
// empty.
DWORD SerialPort::OutQueue() const {
    int n = 0;
    if (m_fd < 0 || ioctl(m_fd, TIOCOUTQ, &n) != 0 || n < 0) return 0;
    return static_cast<DWORD>(n);
}

bool SerialPort::DrainFor(DWORD ms) {
    const int64_t start = NowMs();
    for (int pass = 0;; ++pass) {
        // Tested before the time, so ms 0 simply asks whether the queue is empty now.
        if (OutQueue() == 0) return true;
        const int64_t spent = NowMs() - start;
        if (spent >= static_cast<int64_t>(ms)) return false;
        // Short naps first (a pseudo-terminal empties at once), longer ones
        // while a slow line is still sending.
        usleep(spent < 2 ? 20 : 200);
    }
}

}  // namespace plat
