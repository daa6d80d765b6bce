/*
 * Combines a lock between the threads of this process with a flock on a file that other processes
 * lock too. Objects of one name share a State, found through a registry of weak pointers, so the
 * lock file is closed when the last of them goes. Lock first reserves the State for the calling
 * thread and then tries for the file; Unlock gives both back once the outermost level is released.
 */
#include "platform/namedmutex.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace plat {

namespace {

// Folder of the lock files: the user's runtime folder, else a private folder
// under /tmp that must belong to the user and not be a link.
std::string LockFolder() {
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) {
        struct stat st{};
        if (stat(r, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) return r;
    }
    std::string dir = "/tmp/caldx-" + std::to_string(getuid());
    // The result is ignored because the folder usually exists already; the check that follows
    // decides whether it can be used.
    mkdir(dir.c_str(), 0700);
    struct stat st{};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    return dir;
}

// Any name becomes a safe file name: letters, digits, '-', '_' and '.' stay,
// every other byte becomes %XX.
std::string FileNameFor(const std::string& name) {
    // A dot right after a dot is encoded too: "a..b" ends as "a.%2Eb" and "a/b" as "a%2Fb".
    std::string out = "caldx-mutex-";
    for (unsigned char c : name) {
        if (isalnum(c) || c == '-' || c == '_' || (c == '.' && !out.empty() && out.back() != '.')) {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace

// The mutex m guards owner and count. A default thread id as owner means free.
struct NamedMutex::State {
    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner;
    int count = 0;
    int fd = -1;
    pid_t pid = getpid();  // a forked child opens its own lock file
    ~State() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {
// Held for the whole lookup and creation, so that two threads can't each make a State for the same
// name.
std::mutex g_registryLock;
std::map<std::string, std::weak_ptr<NamedMutex::State>>& Registry() {
    static auto* r = new std::map<std::string, std::weak_ptr<NamedMutex::State>>();
    return *r;
}
}  // namespace

NamedMutex::NamedMutex(const std::string& name) : m_name(name) {
    std::lock_guard<std::mutex> g(g_registryLock);
    auto& reg = Registry();
    if (auto it = reg.find(name); it != reg.end()) m_state = it->second.lock();
    // A flock belongs to the open file, which a forked child shares with its parent, so an
    // inherited descriptor would not keep the two apart.
    if (m_state && m_state->pid != getpid()) m_state.reset();
    if (!m_state) {
        m_state = std::make_shared<State>();
        std::string dir = LockFolder();
        if (!dir.empty()) {
            std::string path = dir + "/" + FileNameFor(name);
            m_state->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        }
        reg[name] = m_state;
    }
}

NamedMutex::~NamedMutex() {
    // Ends early when the calling thread is not the owner, as Unlock then returns false.
    while (m_held > 0 && Unlock()) {
    }
}

bool NamedMutex::Lock(DWORD timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs == INFINITE ? 0 : timeoutMs);
    State& s = *m_state;
    std::unique_lock<std::mutex> lk(s.m);
    const auto me = std::this_thread::get_id();
    // Re-entry only counts up; the file is already locked.
    if (s.owner == me) {
        ++s.count;
        ++m_held;
        return true;
    }
    auto free = [&] { return s.owner == std::thread::id(); };
    if (timeoutMs == INFINITE)
        s.cv.wait(lk, free);
    else if (!s.cv.wait_until(lk, deadline, free))
        return false;
    // Other threads now wait on cv, while m stays free during the polling of the file.
    s.owner = me;  // reserve within the process, then take the file lock
    lk.unlock();
    bool got = s.fd < 0;  // without a lock file only the process lock applies
    while (!got) {
        // flock has no time-out, hence the non-blocking attempts every 2 ms. The first comes
        // before the deadline check, so a timeoutMs of 0 still tries once.
        if (flock(s.fd, LOCK_EX | LOCK_NB) == 0) {
            got = true;
            break;
        }
        // Any other error ends the attempt, even with INFINITE.
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (timeoutMs != INFINITE && Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    lk.lock();
    if (!got) {
        s.owner = std::thread::id();
        s.cv.notify_all();
        return false;
    }
    s.count = 1;
    ++m_held;
    return true;
}

bool NamedMutex::Unlock() {
    State& s = *m_state;
    std::lock_guard<std::mutex> lk(s.m);
    if (s.owner != std::this_thread::get_id() || s.count <= 0) return false;
    if (m_held > 0) --m_held;
    if (--s.count == 0) {
        // Done under m: the next owner uses the same descriptor, and a later unlock would drop its
        // lock.
        if (s.fd >= 0) flock(s.fd, LOCK_UN);
        s.owner = std::thread::id();
        s.cv.notify_all();
    }
    return true;
}

}  // namespace plat
