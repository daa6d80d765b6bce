// The Modbus serial master fed fuzzed replies through a pseudo-terminal.
// Input: operation, parameter, flags, then the reply. Flag bit 1 selects
// ASCII framing, else RTU. With flag bit 0 the reply is framed as the mode
// wants (CRC appended; or ':', hexadecimal text, LRC and CR LF), so that the
// fuzzer reaches the PDU checks; otherwise the bytes go out as they are.
#include "FuzzPeer.h"
#include "MasterOps.h"
#include "netbus/MbLocalModbus.h"
#include "platform/serialport.h"

#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kComPort = 9;
constexpr size_t kMaxReply = 1000;  // within what a pseudo-terminal buffers

// The far end of a pseudo-terminal whose near end is "COM9".
int Device() {
    int far = -1, near = -1;
    char name[256];
    if (::openpty(&far, &near, name, nullptr, nullptr) != 0) std::abort();
    ::fcntl(far, F_SETFL, ::fcntl(far, F_GETFL) | O_NONBLOCK);
    ::fcntl(far, F_SETFD, FD_CLOEXEC);
    termios t{};
    ::tcgetattr(near, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(near, TCSANOW, &t);
    plat::MapComPort(kComPort, name);
    // The near end stays open, so the line never hangs up between exchanges.
    return far;
}

std::vector<uint8_t> Ascii(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out{':'};
    uint8_t sum = 0;
    for (uint8_t b : body) sum = static_cast<uint8_t>(sum + b);
    std::vector<uint8_t> all = body;
    all.push_back(static_cast<uint8_t>(-sum));
    for (uint8_t b : all) {
        out.push_back(MbLocalModbus::Num2Ascii(b >> 4));
        out.push_back(MbLocalModbus::Num2Ascii(b & 0x0F));
    }
    out.push_back('\r');
    out.push_back('\n');
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int device = Device();
    static FuzzPeer peer;
    static MbLocalModbus master;
    static const bool open = [] {
        master.Timeout(20);
        return master.UpdateSerialConfig(kComPort, 115200, NOPARITY) != FALSE;
    }();
    if (!open) std::abort();
    if (size < 3) return 0;
    const uint8_t op = data[0], param = data[1], flags = data[2];
    const bool ascii = flags & 2;
    std::vector<uint8_t> body(data + 3, data + std::min(size, kMaxReply / 2 + 3));
    std::vector<uint8_t> reply = body;
    if (flags & 1) {
        if (ascii) {
            reply = Ascii(body);
        } else {
            const WORD crc = MbLocalModbus::CRC16(body, body.size());
            reply.push_back(static_cast<uint8_t>(crc & 0xFF));
            reply.push_back(static_cast<uint8_t>(crc >> 8));
        }
    }
    master.TransmissionMode(ascii ? 1 : 0);
    const size_t pdu = fuzz::MasterRequestLength(op, param);
    const size_t requestLength = ascii ? 2 * pdu + 5 : pdu + 2;
    peer.Start(
        device, [&](const std::vector<uint8_t>& r) { return r.size() >= requestLength; },
        [&](const std::vector<uint8_t>&) { return reply; }, false);
    fuzz::RunMasterOperation(master, op, param);
    peer.Finish(2000);
    return 0;
}
