// Whole-buffer zlib compression (zlib stream format, default level).
#pragma once
#include "platform/wintypes.h"

#include <vector>

class ZLibUtility {
public:
    ZLibUtility() = default;
    ZLibUtility(const ZLibUtility&) = default;
    ZLibUtility& operator=(const ZLibUtility&) = default;
    virtual ~ZLibUtility() = default;

    // zlib's result: Z_OK (0) on success, out then holds the compressed bytes.
    static long CompressBuffer(const std::vector<BYTE>& in, std::vector<BYTE>& out);
    // zlib's result: Z_OK (0) on success with out holding the whole data;
    // Z_DATA_ERROR (-3) for damaged data, Z_BUF_ERROR (-5) for truncated data
    // or data that expands beyond kMaxDecompressedSize. out is only meaningful on Z_OK.
    static long DecompressBuffer(const std::vector<BYTE>& in, std::vector<BYTE>& out);
    // Inflates as much as the input holds: out receives every byte produced.
    // Z_OK when the stream is complete, Z_BUF_ERROR when the input ends early
    // (out holds the part decoded so far), Z_DATA_ERROR for damaged data.
    static long DecompressPartialBuffer(const std::vector<BYTE>& in, std::vector<BYTE>& out);

    // Guard against data that claims an absurd expansion.
    static constexpr size_t kMaxDecompressedSize = size_t(256) << 20;
};
