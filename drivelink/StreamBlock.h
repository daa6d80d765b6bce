// The vendor block stream (Modbus function 0x5A): blocks of bytes of any
// content between a host and a device, one block per frame each way. The
// drive-link transport carries registry messages on it and the serial
// communications server carries client streams; both speak to the same
// device firmware, so the numbering and the block header live here once.
//
// A frame is unit, function, then the block header (flags, sequence,
// acknowledged sequence, data length n), n data bytes and, on a serial line,
// the CRC. From the host the flags byte is 0, the sequence its own block
// number and the acknowledged sequence the device's last block number. The
// device answers with flags (bit 0: last block of its answer), its block
// number (the host's acknowledged sequence + 1) and an echo of the host's
// sequence. Numbers run 1 to 255 and wrap to 1; 0 appears only in the first
// request after a reset (sequence 1, acknowledged 0, no data).
#pragma once
#include "platform/wintypes.h"

#include <cstddef>
#include <vector>

class StreamBlock {
public:
    static constexpr BYTE kFunction = 0x5A;
    // Flags, sequence, acknowledged sequence, data length.
    static constexpr size_t kHeaderSize = 4;
    // Unit and function before the header.
    static constexpr size_t kFrameHeaderSize = 2 + kHeaderSize;
    static constexpr BYTE kLastBlock = 0x01;
    static constexpr size_t kMaxData = 255;

    // The number after s: 255 is followed by 1.
    static BYTE NextSequence(BYTE s) { return s >= 255 ? 1 : static_cast<BYTE>(s + 1); }

    // Appends a host block header for length data bytes (at most kMaxData).
    static void AppendHeader(std::vector<BYTE>& frame, BYTE sequence, BYTE acknowledged, size_t length);

    enum Step {
        kInStep,
        kBadSequence,   // the device's block number is not the one that follows
        kMissedByOne,   // the device answered the host's previous block again
        kMissedByMore,  // the echo is further out
    };
    // Whether an answer's block number and echo follow a request's numbers.
    static Step CheckAnswer(BYTE requestSequence, BYTE requestAcknowledged, BYTE answerSequence, BYTE answerEcho);
};
