/*
 * Holds one application image as bytes and converts it between file, archive, zlib and device byte
 * order. Loading exchanges the bytes of each 16-bit word, while saving writes them as they stand,
 * so a load followed by a save does not reproduce the input. Both integrity methods sum big-endian
 * words but leave them in different orders.
 */
#include "fwimage/Blob.h"

#include "drivelink/ZLibUtility.h"
#include "fwimage/BaseObject.h"
#include "platform/atomicfile.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace {
constexpr size_t kIntegrityOffset = 16;

DWORD GetBE32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 | static_cast<DWORD>(p[2]) << 8 | p[3];
}
void PutBE32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}
void PutLE32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}
}  // namespace

BOOL CBlob::LoadFromFile(const std::string& path, BOOL padTo4) {
    clear();
    m_bCompressed = FALSE;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FALSE;
    std::ifstream in(path, std::ios::binary);
    if (!in) return FALSE;
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return FALSE;
    // Padding comes before the exchange: 5 bytes become 8, and the fifth is swapped with a zero
    // instead of staying behind as an unpaired last byte.
    if (padTo4 && bytes.size() % 4) bytes.resize(bytes.size() + (4 - bytes.size() % 4), 0);
    assign(bytes.begin(), bytes.end());
    SwapWords16();
    return TRUE;
}

BOOL CBlob::SaveToFile(const std::string& path) const {
    return plat::ReplaceFileContents(path, data(), size()) ? TRUE : FALSE;
}

void CBlob::SwapWords16() { fwimg::SwapWords16(*this); }

void CBlob::Compress() {
    std::vector<BYTE> out;
    if (ZLibUtility::CompressBuffer(*this, out) != 0) return;
    assign(out.begin(), out.end());
    m_bCompressed = TRUE;
}

long CBlob::Decompress() {
    // The exchange works on a copy, which keeps the blob intact when inflating fails. Output
    // straight from Compress is not exchanged yet and needs SwapWords16 before it can come back
    // through here.
    std::vector<BYTE> in(begin(), end());
    fwimg::SwapWords16(in);
    std::vector<BYTE> out;
    long rc = ZLibUtility::DecompressBuffer(in, out);
    if (rc == 0) {
        assign(out.begin(), out.end());
        m_bCompressed = FALSE;
    }
    return rc;
}

void CBlob::SetIntegrityWord() {
    if (size() < kIntegrityOffset + 4) return;
    // The old word must not enter its own sum. If the other words add up to 1, the new word is
    // 0x5AA5C33B; sums wrap at 32 bits, and one to three trailing bytes are not counted.
    PutBE32(data() + kIntegrityOffset, 0);
    DWORD sum = 0;
    for (size_t i = 0; i + 4 <= size(); i += 4) sum += GetBE32(data() + i);
    PutBE32(data() + kIntegrityOffset, kFwimageIntegrityConstant - sum);
}

void CBlob::ToBigEndianWithIntegrityWord() {
    if (size() < kIntegrityOffset + 4) return;
    PutBE32(data() + kIntegrityOffset, 0);
    DWORD sum = 0;
    for (size_t i = 0; i + 4 <= size(); i += 4) {
        DWORD v = GetBE32(data() + i);
        sum += v;
        PutLE32(data() + i, v);
    }
    // Stored after the loop, which would otherwise rewrite it in little-endian order with the
    // other words.
    PutBE32(data() + kIntegrityOffset, kFwimageIntegrityConstant - sum);
}

void CBlob::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(size());
        if (!empty()) ar.Write(data(), static_cast<UINT>(size()));
    } else {
        size_t n = fwimg::ReadBoundedCount(ar, 1, "image bytes");
        resize(n);
        if (n) ar.ReadExact(data(), static_cast<UINT>(n));
    }
}
