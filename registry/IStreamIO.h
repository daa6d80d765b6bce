// The document stream as the parameter registry sees it: the registry writes
// request datagrams, flushes them as one packet and reads the answers back.
// Not reference counted: the document owns the stream. Declared with the
// registry, which drives it, so that the document's streams implement it.
#pragma once
#include "platform/com.h"
#include "platform/wintypes.h"

#include <vector>

// {E73103CE-DAA0-4718-95EC-E2922B8B2C94}
constexpr GUID IID_IStreamIO = {0xE73103CE, 0xDAA0, 0x4718, {0x95, 0xEC, 0xE2, 0x92, 0x2B, 0x8B, 0x2C, 0x94}};

class IStreamIO : public IUnknown {
public:
    // Bytes waiting in the receive buffer; S_OK.
    virtual HRESULT GetInSize(int* size) = 0;
    // Moves up to n received bytes (all of them for -1) into the array.
    virtual HRESULT ReadArray(std::vector<BYTE>* out, int n) = 0;
    // Copies and removes n bytes; E_FAIL when fewer wait.
    virtual HRESULT Read(BYTE* out, int n) = 0;
    // Copies n bytes without removing them; E_FAIL when fewer wait.
    virtual HRESULT Peek(BYTE* out, int n) = 0;
    // Append to the send buffer, sending whenever it is full.
    virtual HRESULT WriteArray(const std::vector<BYTE>* data) = 0;
    virtual HRESULT Write(const BYTE* data, int n) = 0;
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT Reserved2() = 0;
    // Sends what the send buffer holds as one packet; the stream's status
    // (0 on success), not an HRESULT.
    virtual HRESULT Flush() = 0;
    virtual HRESULT Reserved3() = 0;
    // Packets dispatched and pending; S_OK.
    virtual HRESULT GetQueueCounts(UINT* dispatched, UINT* pending) = 0;
    // Zeroes the transfer counters and resynchronises the stream.
    virtual HRESULT ResetQueueCounters() = 0;
    // The same, resynchronising only a stream that may be out of step with
    // the device: for a caller whose last message was answered whole, so
    // that the device holds nothing of it unfinished.
    virtual HRESULT ResetQueueCountersUnlessInStep() { return ResetQueueCounters(); }
    // Bytes received, bytes unsent, dispatched, pending, spare counter, bytes transferred.
    virtual HRESULT GetStatistics(int* inSize, int* outCount, UINT* dispatched, UINT* pending, int* spare,
                                  DWORD* bytes) = 0;
    // Stream blocks the device answered so far, each counted when its
    // exchange ends (a packet may span many blocks); S_OK.
    virtual HRESULT GetBlocksAnswered(DWORD* count) = 0;

protected:
    ~IStreamIO() = default;
};
