/*
 * Sends a single ICMP echo and polls for its answer on a socket opened afresh for each call, so
 * the calls share nothing but the sequence counter. IcmpEcho builds and checksums the packet,
 * sends it, then reads packets until one matches or the deadline passes. Packets that don't belong
 * to the request are skipped without extending the deadline. The kind of socket that could be
 * opened decides how a received packet is parsed and matched.
 */
#include "platform/icmpecho.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace plat {
namespace {

// Owns the descriptor: each return path of the functions below closes it through the destructor.
// While fd is -1 there is nothing to close.
struct IcmpSocket {
    int fd = -1;
    bool raw = false;
    ~IcmpSocket() {
        if (fd >= 0) ::close(fd);
    }
};

bool OpenIcmp(IcmpSocket& s) {
    s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s.fd >= 0) {
        s.raw = false;
        return true;
    }
    s.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s.fd >= 0) {
        s.raw = true;
        return true;
    }
    return false;
}

// The Internet checksum: big-endian 16-bit words are added, an odd last byte counts as the high
// half of a word, carries are folded back in and the result is inverted. For example 0x0800 +
// 0xF900 = 0x10100, folded to 0x0101, inverted to 0xFEFE.
uint16_t Checksum(const uint8_t* data, size_t len) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < len; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (len & 1) sum += static_cast<uint32_t>(data[len - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// Atomic, so that echoes running at once on several threads draw different numbers; it wraps from
// 65535 to 0.
std::atomic<uint16_t> g_sequence{1};

}  // namespace

bool IcmpEchoAvailable() {
    IcmpSocket s;
    return OpenIcmp(s);
}

IcmpEchoResult IcmpEcho(uint32_t address, int ttl, unsigned timeoutMs, unsigned size, IcmpEchoReply* reply) {
    IcmpSocket s;
    if (!OpenIcmp(s)) return IcmpEchoResult::Unavailable;
    // A ttl of 0 or less leaves the system's default in place.
    if (ttl > 0) ::setsockopt(s.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);

    const uint16_t ident = static_cast<uint16_t>(::getpid() ^ reinterpret_cast<uintptr_t>(&s));
    const uint16_t seq = g_sequence++;
    // The whole packet starts as the fill byte; the 8 header bytes are then overwritten, which
    // leaves exactly the payload.
    std::vector<uint8_t> packet(8 + size, 0x45);
    packet[0] = ICMP_ECHO;
    packet[1] = 0;
    // The checksum field has to be zero while the sum over the packet is taken.
    packet[2] = packet[3] = 0;
    packet[4] = static_cast<uint8_t>(ident >> 8);
    packet[5] = static_cast<uint8_t>(ident);
    packet[6] = static_cast<uint8_t>(seq >> 8);
    packet[7] = static_cast<uint8_t>(seq);
    const uint16_t sum = Checksum(packet.data(), packet.size());
    packet[2] = static_cast<uint8_t>(sum >> 8);
    packet[3] = static_cast<uint8_t>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    const auto start = std::chrono::steady_clock::now();
    if (::sendto(s.fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        return IcmpEchoResult::Unreachable;

    std::vector<uint8_t> buf(65536);
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return IcmpEchoResult::Timeout;
        const int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        pollfd p{s.fd, POLLIN, 0};
        // A remainder below one millisecond is truncated to 0, which would make poll return at
        // once and the loop spin; it waits 1 ms instead.
        const int r = ::poll(&p, 1, waitMs > 0 ? waitMs : 1);
        if (r < 0) return IcmpEchoResult::Unreachable;
        if (r == 0) continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(s.fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) return IcmpEchoResult::Unreachable;
        const uint8_t* icmp = buf.data();
        size_t len = static_cast<size_t>(n);
        if (s.raw) {  // a raw socket hands over the IP header too
            if (len < 20) continue;
            // The low four bits of the first byte give the header length in 32-bit words: 0x45
            // gives 5 * 4 = 20 bytes.
            const size_t ihl = static_cast<size_t>(buf[0] & 0x0F) * 4;
            if (len < ihl) continue;
            icmp += ihl;
            len -= ihl;
        }
        if (from.sin_addr.s_addr != to.sin_addr.s_addr) continue;
        if (len < 8) continue;
        if (icmp[0] == ICMP_DEST_UNREACH || icmp[0] == ICMP_TIME_EXCEEDED) return IcmpEchoResult::Unreachable;
        if (icmp[0] != ICMP_ECHOREPLY) continue;  // our own request on a raw loopback socket, or noise
        // The kernel rewrites the identifier of a datagram socket; match the sequence there.
        const uint16_t rseq = static_cast<uint16_t>(icmp[6] << 8 | icmp[7]);
        const uint16_t rid = static_cast<uint16_t>(icmp[4] << 8 | icmp[5]);
        // Skips echoes of other requests, such as a late answer to an earlier one.
        if (rseq != seq || (s.raw && rid != ident)) continue;
        const size_t dataLen = len - 8;
        bool ok = dataLen == size;
        for (size_t i = 0; ok && i < dataLen; ++i) ok = icmp[8 + i] == 0x45;
        if (!ok) return IcmpEchoResult::BadReply;
        // The caller's structure is written only for a matching, intact reply; null means the
        // details aren't wanted.
        if (reply) {
            reply->address = ntohl(from.sin_addr.s_addr);
            reply->roundTripMs = static_cast<uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        }
        return IcmpEchoResult::Reply;
    }
}

}  // namespace plat
