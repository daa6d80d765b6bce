// The stream of the register-mapped drive families. Their devices do not
// understand registry packets; they offer parameters as Modbus coils,
// discrete inputs, input and holding registers. The stream parses each
// registry request out of the flushed bytes, asks the registry for the
// parameter's Modbus address, type and size, performs the Modbus read or
// write itself and queues an answer in the registry's answer format.
//
// Request (big-endian words): one to five registry ids (top nibble nonzero),
// the command (4 read, 5 write) and, for a write, (size + 1) / 2 data words.
// Answer: the path and command as received, then for a read the value; a
// request the device refuses, that cannot reach the device or that has no
// register answers RID_Error and one error code, so the registry never takes
// a failed read for a value.
#pragma once
#include "drivelink/CTransportLayer.h"
#include "registry/AttributeIds.h"
#include "zentar/cBaseStream.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class cQdStream : public cBaseStream {
public:
    // Most registry ids in a request path.
    static constexpr size_t kMaxPathIds = 5;
    // Size of the register buffer: the most words one request moves.
    static constexpr size_t kRegisterWords = 256;
    // Calls of one Modbus request while it fails on the line.
    static constexpr int kMaxTries = 5;

    // Request bytes collected from the flushes and not yet answered.
    class cQdStream_Packet {
    public:
        virtual ~cQdStream_Packet() = default;
        // Bytes not yet consumed.
        virtual int GetRemaining() const { return (total - consumed) * 2; }
        // The next big-endian word; false when none is left.
        bool NextWord(WORD& word);
        void Clear();

        std::vector<BYTE> bytes;
        size_t position = 0;      // byte index of the next word
        size_t requestStart = 0;  // byte index of the request being parsed
        int consumed = 0;         // words consumed
        int consumedAtRequestStart = 0;
        int total = 0;  // whole words in bytes (a trailing odd byte waits)
    };

    explicit cQdStream(std::unique_ptr<CTransportLayer> transport = std::make_unique<CTransportLayer>());
    ~cQdStream() override;

    // Collects the packet and answers every complete request (none while held).
    int TransmitMsg(const std::vector<BYTE>& packet, int* status) override;
    // Drops the collected requests and both buffers, then posts the purge.
    int Purge() override;
    // At a hold count of 0 the collected requests are answered in order.
    int Unhold() override;
    // Answers one request: the words still unconsumed, or 0 when it needs
    // more bytes or gave up.
    int _ProcessRegistryPacket(cQdStream_Packet& packet);

protected:
    // One Modbus request, repeated while the line fails; its result code.
    WORD _CallWithRetries(const std::function<WORD(MbModbus&)>& call);
    // Records a refused request: status, trace; no answer is queued.
    int _Refuse(const std::string& message);
    // The master's text of a result code.
    std::string _ResultText(WORD result);

    std::vector<WORD> m_registers;
    cQdStream_Packet m_packet;
    // What was wrong with the last reply the master refused (stream thread).
    std::string m_wrongReply;
};
