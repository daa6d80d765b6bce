// The single-instance guard: the first running program of a user listens
// on a local socket named after its window class; a later start finds it
// there and asks it to bring its main window to the front. The socket is
// reachable by the same user only.
//
// A plain Unix-domain socket in the temporary folder, watched by the event
// loop: the program then needs no network library at its start.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <sys/types.h>

class QObject;
class QSocketNotifier;

namespace caldx {

class InstanceGuard {
public:
    // name: the window class the program's main window is registered under;
    // the socket name adds the user id so that users never see each other.
    explicit InstanceGuard(const std::string& name);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when another instance answered; it has been asked to come to the
    // front (restored when minimised, with its active pop-up above it).
    bool RaiseOther(int timeoutMs = 1000);
    // Makes this instance findable; raise runs on the GUI thread for every
    // later start. False when the socket cannot be made.
    bool Listen(std::function<void()> raise);
    const std::string& SocketName() const { return m_socket; }
    // The socket's path: the name in the temporary folder.
    const std::string& SocketPath() const { return m_path; }

private:
    struct Peer {
        QSocketNotifier* notifier = nullptr;
        std::string received;
    };
    void Accept();
    void Read(int fd);
    void Drop(int fd);
    void Close();

    std::string m_socket;
    std::string m_path;
    std::function<void()> m_raise;
    int m_listenFd = -1;
    // The socket file this instance made (removed at the end only while it
    // is still that file).
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    // Parent of the notifiers.
    std::unique_ptr<QObject> m_watch;
    std::map<int, Peer> m_peers;
};

}  // namespace caldx
