#include "caldx/InstanceGuard.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace caldx {
namespace {
// What a later start sends; anything else from the socket is ignored.
constexpr char kRaise[] = "raise\n";
}  // namespace

InstanceGuard::InstanceGuard(const std::string& name) : m_socket(name + "-" + std::to_string(getuid())) {}

InstanceGuard::~InstanceGuard() = default;

bool InstanceGuard::RaiseOther(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(m_socket));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kRaise, sizeof kRaise - 1);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool InstanceGuard::Listen(std::function<void()> raise) {
    m_raise = std::move(raise);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(m_socket);
    if (!m_server->listen(name)) {
        // A socket left by a program that ended without closing it: nobody
        // answered on it (RaiseOther ran first), so it is taken over.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name)) {
            m_server.reset();
            return false;
        }
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                const QByteArray line = peer->readAll();
                if (line.startsWith(QByteArray(kRaise, sizeof kRaise - 1)) && m_raise) m_raise();
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

}  // namespace caldx
