/*
 * Answers one exchange at a time on a worker thread. Start hands over the descriptor and callbacks
 * under m_lock; Run picks them up, lets Serve do the I/O unlocked, then publishes m_sent and
 * clears m_busy for Finish. Let Finish return before the next Start, because Serve reads those
 * members without the lock.
 */
#include "FuzzPeer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FuzzPeer::FuzzPeer() {
    // Non-blocking, so that the draining loop in Start ends once the pipe is empty.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    m_thread = std::thread(&FuzzPeer::Run, this);
}

FuzzPeer::~FuzzPeer() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_quit = true;
    }
    // An idle thread sleeps on the condition variable and a serving one in poll, so both are
    // woken.
    m_changed.notify_all();
    (void)!::write(m_wake[1], "q", 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void FuzzPeer::Start(int fd, Complete complete, Reply reply, bool endAfter) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        char junk[256];
        // Finish may write its wake byte just as the exchange ends by itself; left in the pipe, it
        // would abandon the next one at its first poll.
        while (::read(m_wake[0], junk, sizeof junk) > 0) {
        }
        // Left from an abandoned exchange; the master sends only once started.
        while (::read(fd, junk, sizeof junk) > 0) {
        }
        m_fd = fd;
        m_complete = std::move(complete);
        m_reply = std::move(reply);
        m_endAfter = endAfter;
        m_sent = false;
        m_armed = true;
        // Set here and not by the thread, or a Finish that ran first would return at once.
        m_busy = true;
    }
    m_changed.notify_all();
}

bool FuzzPeer::Finish(int ms) {
    std::unique_lock<std::mutex> lk(m_lock);
    if (!m_changed.wait_for(lk, std::chrono::milliseconds(ms), [&] { return !m_busy; })) {
        (void)!::write(m_wake[1], "x", 1);
        // The byte stays in the pipe, so each further WaitFor fails too and Serve returns.
        m_changed.wait(lk, [&] { return !m_busy; });
    }
    return m_sent;
}

void FuzzPeer::Run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(m_lock);
            m_changed.wait(lk, [&] { return m_armed || m_quit; });
            if (m_quit) return;
            m_armed = false;
        }
        const bool sent = Serve();
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_sent = sent;
            m_busy = false;
        }
        m_changed.notify_all();
    }
}

// Waits until the descriptor is ready for events; false when abandoned.
bool FuzzPeer::WaitFor(short events) {
    pollfd fds[2] = {{m_fd, events, 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        // Abandoning wins over a ready descriptor. Errors and hang-ups on m_fd count as ready,
        // leaving read or write to report them.
        if (n < 0 || (fds[1].revents & POLLIN)) return false;
        return true;
    }
}

bool FuzzPeer::Serve() {
    // The thread alone uses the descriptor and the functions while busy.
    std::vector<uint8_t> request;
    uint8_t buf[512];
    while (!m_complete(request)) {
        if (!WaitFor(POLLIN)) return false;
        ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        request.insert(request.end(), buf, buf + n);
    }
    const std::vector<uint8_t> reply = m_reply(request);
    size_t off = 0;
    // A write may be partial: if 200 of 300 bytes go out, the next pass sends the last 100.
    while (off < reply.size()) {
        if (!WaitFor(POLLOUT)) return false;
        ssize_t n = ::write(m_fd, reply.data() + off, reply.size() - off);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    if (m_endAfter) ::shutdown(m_fd, SHUT_WR);
    return true;
}
