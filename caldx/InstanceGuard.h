// The single-instance guard: the first running program of a user listens
// on a local socket named after its window class; a later start finds it
// there and asks it to bring its main window to the front. The socket is
// reachable by the same user only.
#pragma once
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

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

private:
    std::string m_socket;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_raise;
};

}  // namespace caldx
