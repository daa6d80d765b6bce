// The bytes of one application image, with a flag telling whether they are
// zlib-compressed. Archived as a byte array (count, then the bytes); the
// flag is not archived.
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

#include <string>
#include <vector>

// The fixed constant of the integrity words of image files and of module
// application images: the words of a checked image sum to this value.
constexpr DWORD kFwimageIntegrityConstant = 0x5AA5C33Cu;

class CBlob : public std::vector<BYTE> {
public:
    using std::vector<BYTE>::vector;

    size_t GetSize() const { return size(); }
    BOOL IsCompressed() const { return m_bCompressed; }

    // Empties the blob, then reads the file when it exists (zero bytes added
    // up to a multiple of 4 when padTo4) and exchanges the bytes of every
    // 16-bit word. FALSE, with the blob empty, when the file cannot be read.
    BOOL LoadFromFile(const std::string& path, BOOL padTo4);
    // Writes the bytes as they stand into a new file that then replaces the
    // old one (never truncated in place); FALSE when that fails.
    BOOL SaveToFile(const std::string& path) const;
    // Exchanges the two bytes of every 16-bit word; a last odd byte stays.
    void SwapWords16();
    // zlib-compresses the bytes; on failure the blob is unchanged.
    void Compress();
    // Exchanges the bytes of every 16-bit word and inflates the result. On
    // success (0) the blob takes the inflated bytes; on failure it keeps
    // its bytes as they were. Returns zlib's result.
    long Decompress();
    // The integrity word of a module application image: the big-endian word
    // at offset 16 makes the image's big-endian words sum to the constant.
    // Images shorter than 20 bytes have no such word and are left alone.
    void SetIntegrityWord();
    // The same sum, while every summed word is rewritten in little-endian
    // order; only the integrity word itself is stored big-endian.
    void ToBigEndianWithIntegrityWord();

    // The framework's byte-array archive: count, then the bytes. Loading
    // refuses a count larger than the bytes left.
    void Serialize(CArchive& ar);

private:
    BOOL m_bCompressed = FALSE;
};
