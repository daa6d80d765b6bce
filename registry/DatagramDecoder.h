// The registry's incremental datagram decoder: it turns the bytes a device
// answers into node values and completed commands. Its state survives
// between calls, so a datagram may arrive in any number of pieces. Runs on
// the registry thread under its own mutex.
//
// A reply datagram: one to four address ids (top nibble not 0), a command
// word (top nibble 0), then by command: after RID_Read the value (an atomic
// parameter's bytes as its description frames them; for an object or
// instance a 16-bit length and the children's values); after RID_Error a
// 16-bit device error code. Soft errors skip to the next word 0x5xxx; hard
// errors ask the registry to end the connection.
#pragma once
#include "platform/wintypes.h"
#include "registry/RegistryIds.h"

#include <mutex>
#include <string>
#include <vector>

class CoRegistry;
class RegNode;
class TqlStream;

class DatagramDecoder {
public:
    enum State : int {
        DG_START = 0,
        DG_WAIT = 1,
        DG_GET_ADDRESS = 2,
        DG_GET_COMMAND = 3,
        DG_DATA = 4,
        INPUT_STREAM_SOFT_ERROR = 5,
        INPUT_STREAM_HARD_ERROR = 6,
        DG_RECOVER = 7,
        DG_COMPLETE = 8,
        DG_SHUTDOWN = 9,
        GET_ERROR_DATA = 10,
        GET_READ_LEN = 11,
        GET_READ_DATA = 12,
        DG_STOP = 13,
        // The byte count in front of an atomic byte array's value.
        GET_BLOB_COUNT = 14,
    };
    static constexpr int kMaxAddressIds = 5;

    explicit DatagramDecoder(CoRegistry& registry) : m_registry(registry) {}
    DatagramDecoder(const DatagramDecoder&) = delete;
    DatagramDecoder& operator=(const DatagramDecoder&) = delete;

    // Decodes as much of what waits in the stream as it can. E_FAIL once
    // stopped by a hard error; S_OK otherwise.
    HRESULT GetDataPending(TqlStream& stream);
    // Back to the start of a datagram (going online).
    void Reset();
    State GetState() const;
    // The letter of the current state, "0" for none.
    std::string StateLetter() const;
    // The error text of the last datagram that failed.
    std::string LastError() const;
    // The steps and words of the datagram being decoded, as a failure
    // dumps them to the trace: at most kMaxTraceText characters, however
    // long the datagram.
    std::string TraceText() const;
    static constexpr size_t kMaxTraceText = 4000;

private:
    void Trace(const std::string& text);
    void Enter(State state);
    void Record(WORD word);
    void DumpDatagram(const std::string& header);
    void OnErrorCode(WORD code, TqlStream& stream);
    RegNode* FindNode();

    CoRegistry& m_registry;
    mutable std::mutex m_mutex;
    State m_state = DG_START;
    std::vector<RegistryIdType> m_address;
    RegistryIdType m_command = RID_NULL;
    RegNode* m_node = nullptr;
    // The datagram answers m_node's pending command; false for the late
    // reply to a command given up, which is read and dropped.
    bool m_answers = false;
    int m_expected = 0;
    bool m_deviceError = true;
    std::string m_error;
    std::string m_lastError;
    std::string m_traceLine;
};
