// The Modbus TCP gateway fed a fuzzed stream of requests by one client. The
// master behind it answers from the request itself: function 0x41 with an
// error result (its first data byte), 0x42 with a reply longer than any
// frame, any other with the request echoed. Every complete request before
// the first malformed header must get one reply, in order, with its
// transaction id, protocol 0 and a length that matches the body sent.
#include "netbus/NetbusServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class EchoMaster : public MbModbus {
public:
    WORD TxRxMessage(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response, WORD,
                     WORD* actualLength) override {
        if (queryLength >= 3 && query[1] == 0x41) return query[2] == 0 ? 1 : query[2];
        if (queryLength >= 2 && query[1] == 0x42) {
            response.assign(600, 0x5A);
            *actualLength = 600;
            return 0;
        }
        if (response.size() < queryLength) response.resize(queryLength);
        std::copy(query.begin(), query.begin() + queryLength, response.begin());
        *actualLength = queryLength;
        return 0;
    }
    BOOL IsActive() override { return TRUE; }
};

struct Gateway {
    EchoMaster master;
    NetbusServer server;
    WORD port = 0;
    Gateway() {
        server.IdleTimeOut(2000);
        if (!server.StartServer("127.0.0.1", 0, &master)) std::abort();
        port = server.ListeningPort();
    }
};

// The transaction ids of the requests the gateway must answer.
std::vector<WORD> Answerable(const uint8_t* data, size_t size) {
    std::vector<WORD> ids;
    size_t p = 0;
    while (p + 6 <= size) {
        const size_t length = (data[p + 4] << 8) | data[p + 5];
        if (length < 2 || length > NetbusServer::kMaxFrameLength || p + 6 + length > size) break;
        ids.push_back(static_cast<WORD>((data[p] << 8) | data[p + 1]));
        p += 6 + length;
    }
    return ids;
}

std::vector<uint8_t> Exchange(WORD port, const uint8_t* data, size_t size) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0) std::abort();
    // The fuzzer's own timer signal may interrupt the calls below; the
    // connection then goes on being made, and a wait is simply repeated.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t len = sizeof error;
        while (errno == EINTR && ::poll(&p, 1, 5000) < 0) {
        }
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0 || !(p.revents & POLLOUT))
            std::abort();
    }
    std::vector<uint8_t> got;
    size_t sent = 0;
    bool ended = false;
    uint8_t buf[4096];
    // Sending and reading together: the gateway may answer before all is sent.
    for (;;) {
        pollfd p{fd, static_cast<short>(POLLIN | (ended ? 0 : POLLOUT)), 0};
        const int ready = ::poll(&p, 1, 5000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) std::abort();  // the gateway never answered nor hung up
        if (p.revents & POLLOUT) {
            ssize_t n = sent < size ? ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT) : 0;
            if (n > 0) sent += static_cast<size_t>(n);
            if (sent == size || n < 0) {
                ::shutdown(fd, SHUT_WR);
                ended = true;
            }
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
    }
    ::close(fd);
    return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Gateway gateway;
    const std::vector<WORD> ids = Answerable(data, size);
    const std::vector<uint8_t> replies = Exchange(gateway.port, data, size);
    size_t p = 0;
    for (WORD id : ids) {
        if (p + 6 > replies.size()) std::abort();
        const size_t length = (replies[p + 4] << 8) | replies[p + 5];
        if (((replies[p] << 8) | replies[p + 1]) != id || replies[p + 2] != 0 || replies[p + 3] != 0 || length < 2 ||
            length > NetbusServer::kMaxFrameLength || p + 6 + length > replies.size())
            std::abort();
        p += 6 + length;
    }
    if (p != replies.size()) std::abort();
    return 0;
}
