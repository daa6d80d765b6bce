// The Modbus TCP master fed fuzzed replies. Input: operation, parameter,
// flags, then the reply. With flag bit 0 the reply body goes out behind a
// header carrying the request's transaction id and the body's true length
// (so the fuzzer reaches the PDU checks); otherwise the bytes go out as they
// are. The device hangs up after its reply, so a short reply ends at once.
#include "FuzzPeer.h"
#include "MasterOps.h"
#include "netbus/MbRemoteModbus.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int Listener(WORD* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        std::abort();
    *port = ntohs(a.sin_port);
    return fd;
}

constexpr size_t kMaxReply = 1100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static WORD port = 0;
    static const int listener = Listener(&port);
    static FuzzPeer peer;
    static MbRemoteModbus master;
    if (size < 3) return 0;
    const uint8_t op = data[0], param = data[1], flags = data[2];
    const std::vector<uint8_t> body(data + 3, data + std::min(size, kMaxReply + 3));

    // The fuzzer's timer signal may cut a connection attempt short: then
    // this input is skipped, as it never reached the reply.
    if (!master.openConnection(FALSE, "127.0.0.1", port, 1000)) return 0;
    int device;
    while ((device = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) < 0 && errno == EINTR) {
    }
    if (device < 0) std::abort();
    const size_t requestLength = 6 + fuzz::MasterRequestLength(op, param);
    peer.Start(
        device, [&](const std::vector<uint8_t>& r) { return r.size() >= requestLength; },
        [&](const std::vector<uint8_t>& request) {
            if (!(flags & 1)) return body;
            std::vector<uint8_t> reply{request[0], request[1], 0, 0, static_cast<uint8_t>(body.size() >> 8),
                                       static_cast<uint8_t>(body.size() & 0xFF)};
            reply.insert(reply.end(), body.begin(), body.end());
            return reply;
        },
        true);
    fuzz::RunMasterOperation(master, op, param);
    peer.Finish(2000);
    ::close(device);
    return 0;
}
