// A Modbus master whose replies come from the fuzzer's input, for readers
// that sit on a master (the drive link's transport and what uses it). Each
// exchange takes one reply from the input: a flags byte, a length byte and
// that many bytes. Flag bit 0 puts the request's unit and function in front
// of the bytes (so the fuzzer reaches what follows them); flag bit 1 makes
// the exchange fail instead, with one of the result codes that end a retry
// loop at once (chosen by the length byte): loops that pause between tries
// would only slow the fuzzer down. Once the
// input is used up every exchange is refused as an illegal address, which
// ends every retry loop at once.
#pragma once
#include "netbus/MbModbus.h"

#include <cstdint>
#include <vector>

namespace fuzz {

class FuzzMaster : public MbModbus {
public:
    FuzzMaster(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    WORD TxRxMessage(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response, WORD responseLength,
                     WORD* actualLength) override {
        (void)responseLength;
        if (actualLength) *actualLength = 0;
        if (++m_exchanges > kMaxExchanges || m_at + 2 > m_size) return kRefused;
        const uint8_t flags = m_data[m_at], length = m_data[m_at + 1];
        m_at += 2;
        if (flags & 2) {
            static constexpr WORD kCodes[] = {0x8001, 0x8002, 0x8003, 0x8004, 0x800A, 1004};
            return kCodes[length % (sizeof kCodes / sizeof kCodes[0])];
        }
        std::vector<BYTE> reply;
        if ((flags & 1) && queryLength >= 2 && query.size() >= 2) reply = {query[0], query[1]};
        const size_t n = std::min<size_t>(length, m_size - m_at);
        reply.insert(reply.end(), m_data + m_at, m_data + m_at + n);
        m_at += n;
        // The masters' buffers: room for the longest frame whatever was asked.
        response = reply;
        response.resize(std::max<size_t>(reply.size(), 1024), 0);
        if (actualLength) *actualLength = static_cast<WORD>(reply.size());
        return 0;
    }
    BOOL IsActive() override { return TRUE; }
    BOOL Recover() override { return FALSE; }
    std::string GetLastErrorMsg() override { return "fuzzed reply"; }

    // Bounds the exchanges of one input, whatever loop asks for them.
    static constexpr int kMaxExchanges = 400;
    static constexpr WORD kRefused = 0x8002;

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    int m_exchanges = 0;
};

}  // namespace fuzz
