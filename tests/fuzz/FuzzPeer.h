// The device end of a fuzzed exchange: on a thread of its own it reads a
// master's request from a descriptor (a socket or the far side of a
// pseudo-terminal) and answers with bytes chosen by the fuzzer, since the
// master only listens for its reply after it has sent the request.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FuzzPeer {
public:
    // True once the bytes received hold the whole request.
    using Complete = std::function<bool(const std::vector<uint8_t>& received)>;
    // The reply to a request.
    using Reply = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& request)>;

    FuzzPeer();
    ~FuzzPeer();
    FuzzPeer(const FuzzPeer&) = delete;
    FuzzPeer& operator=(const FuzzPeer&) = delete;

    // Serves one exchange on fd (not owned, non-blocking): bytes already
    // waiting are dropped, the request is read, the reply written and, with endAfter,
    // the sending direction of the socket shut, as a device that hangs up.
    void Start(int fd, Complete complete, Reply reply, bool endAfter);
    // Waits for the exchange to end, at most ms; past that it is abandoned.
    // True when the whole reply went out.
    bool Finish(int ms);

private:
    void Run();
    bool Serve();
    bool WaitFor(short events);

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_busy = false;
    bool m_quit = false;
    bool m_sent = false;
    int m_fd = -1;
    bool m_endAfter = false;
    Complete m_complete;
    Reply m_reply;
    int m_wake[2] = {-1, -1};  // written to abandon an exchange
    std::thread m_thread;
};
