#include "drivelink/ZLibUtility.h"

#include <zlib.h>

#include <climits>

long ZLibUtility::CompressBuffer(const std::vector<BYTE>& in, std::vector<BYTE>& out) {
    if (in.size() > ULONG_MAX / 2) return Z_MEM_ERROR;
    // compressBound covers every input, the tiny ones included (zlib's
    // header and checksum make one compressed byte longer than two).
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    std::vector<BYTE> work(size, 0);
    int rc = compress(work.data(), &size, in.data(), static_cast<uLong>(in.size()));
    if (rc == Z_OK) out.assign(work.begin(), work.begin() + size);
    return rc;
}

namespace {
// Inflates all of in; produced bytes go to out. Returns Z_STREAM_END when
// the stream is complete, or the zlib error that stopped it.
int InflateAll(const std::vector<BYTE>& in, std::vector<BYTE>& out) {
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return Z_MEM_ERROR;
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    std::vector<BYTE> chunk(size_t(1) << 16);
    int rc = Z_OK;
    for (;;) {
        zs.next_out = chunk.data();
        zs.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        size_t produced = chunk.size() - zs.avail_out;
        if (out.size() + produced > ZLibUtility::kMaxDecompressedSize) {
            rc = Z_BUF_ERROR;
            break;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + produced);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_OK) continue;
        // Z_BUF_ERROR here means no progress was possible: the input ended.
        break;
    }
    if (rc == Z_OK) rc = Z_BUF_ERROR;
    int endRc = inflateEnd(&zs);
    if (rc == Z_STREAM_END && endRc != Z_OK) return endRc;
    return rc;
}
}  // namespace

long ZLibUtility::DecompressBuffer(const std::vector<BYTE>& in, std::vector<BYTE>& out) {
    std::vector<BYTE> work;
    int rc = InflateAll(in, work);
    if (rc != Z_STREAM_END) return rc == Z_NEED_DICT ? Z_DATA_ERROR : rc;
    out = std::move(work);
    return Z_OK;
}

long ZLibUtility::DecompressPartialBuffer(const std::vector<BYTE>& in, std::vector<BYTE>& out) {
    std::vector<BYTE> work;
    int rc = InflateAll(in, work);
    out = std::move(work);
    if (rc == Z_STREAM_END) return Z_OK;
    return rc == Z_NEED_DICT ? Z_DATA_ERROR : rc;
}
