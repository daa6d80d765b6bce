// The communications server's serial engine fed fuzzed reply frames: a
// request is built for an item as a client sends it, then the reply bytes
// go through the frame check on every length they arrive in (as the serial
// line hands them over, at most its receive buffer), the validation
// against the request and, for a valid frame, the decoding into an item.
// Input: command, function group, count, flags, then the reply. Flag bit 0
// appends the reply's CRC, so that the fuzzer reaches what lies past it.
#include "FuzzFiles.h"
#include "commhub/CRC16.h"
#include "commhub/FlashProtocol.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/Packet.h"
#include "commhub/SerialDevice.h"
#include "datacell/Bit.h"
#include "datacell/UInt16.h"

#include <memory>
#include <vector>

namespace {

ProtocolItem Item(COMMAND command, FUNCTION_GROUP group, int start, int count) {
    auto msg = std::make_unique<MsgItem>();
    msg->SetCommand(command);
    msg->SetPDI(std::make_unique<ModbusDataItem>("", start, count, group));
    if (command == MSG_WRITE || command == FSH_WRITE || command == STREAM) {
        std::vector<uint16_t> values(static_cast<size_t>(count), 0x1234);
        if (group == FG_COIL) msg->SetAtom(std::make_unique<Bit>(count, values.data()));
        else msg->SetAtom(std::make_unique<UInt16>(count, values.data()));
    }
    return ProtocolItem(std::move(msg), {7}, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Folder();  // the settings the engine reads are the fuzzer's own
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FlashProtocol engine(nullptr);
    if (size < 4) return 0;
    static constexpr COMMAND kCommands[] = {MSG_READ, MSG_WRITE, FSH_READ, FSH_WRITE, STREAM, STREAM_INIT};
    const COMMAND command = kCommands[data[0] % (sizeof kCommands / sizeof kCommands[0])];
    const auto group = static_cast<FUNCTION_GROUP>(data[1] % 4);
    const int count = 1 + data[2] % 130;
    const uint8_t flags = data[3];
    const ProtocolItem item = Item(command, group, 1 + data[1] / 4, count);
    Packet request;
    if (!engine.BuildPacket(item, 7, request)) return 0;

    std::vector<BYTE> reply(data + 4, data + std::min<size_t>(size, 4 + SerialDevice::kReceiveBuffer));
    if (flags & 1) {
        const WORD crc = CRC16(reply.data(), static_cast<WORD>(reply.size()));
        reply.push_back(static_cast<BYTE>(crc & 0xFF));
        reply.push_back(static_cast<BYTE>(crc >> 8));
        if (reply.size() > static_cast<size_t>(SerialDevice::kReceiveBuffer)) reply.resize(SerialDevice::kReceiveBuffer);
    }
    // The line hands the bytes over as they come: the frame check runs on
    // every length until it says the frame is whole or broken.
    size_t length = reply.size();
    for (size_t n = 1; n <= reply.size(); ++n) {
        int32_t status = 0;
        if (engine.IsCompletePacket(reply.data(), static_cast<int>(n), status) || status != 0) {
            length = n;
            break;
        }
    }
    Packet response(static_cast<int>(length), reply.data(), request.m_nId, 850);
    (void)response.Dump();
    if (!engine.IsValidPacket(request, response)) return 0;
    std::unique_ptr<ProtocolItem> decoded = engine.DecodeResponse(response);
    return 0;
}
