// The watch-list file (".wch"): the chosen watch variables as registry
// addresses, in list order. Binary, without header, count or trailer: each
// entry is its non-zero registry ids (16-bit little-endian, top-level id
// first) followed by a zero id; the file ends with the last entry. The ids
// are stored as they are, so a file is meaningful only for registries whose
// ids match.
//
// The file comes from wherever the user points the dialog: reading takes any
// bytes and never trusts them (a bad entry ends the reading with a reason,
// the entries before it are kept).
#pragma once
#include "corelib/RegistryEnums.h"
#include "platform/wintypes.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class WatchListFile {
public:
    using Entry = std::array<RegistryIdType, 5>;
    // An entry holds one to four non-zero ids.
    static constexpr size_t kMaxIds = 4;
    // No list of watched variables comes near this; a larger file is not one.
    static constexpr size_t kMaxFileBytes = 1 << 20;

    struct Contents {
        std::vector<Entry> entries;
        // Empty when the whole input was read; else why the reading stopped.
        std::string error;
    };

    // The bytes of the entries. An address with five non-zero ids cannot be
    // stored: it ends the encoding, and ok (when given) becomes false.
    static std::vector<BYTE> Encode(const std::vector<Entry>& entries, bool* ok = nullptr);
    // The entries of the bytes; empty entries (two zero ids in a row) are
    // skipped.
    static Contents Decode(const BYTE* data, size_t size);

    // Reads the file at path. FALSE, with the reason in error, when it cannot
    // be opened or read or is too large; TRUE otherwise, with any malformed
    // part reported in contents.error.
    static BOOL Read(const std::string& path, Contents& contents, std::string& error);
    // Writes the entries to path (created or emptied). FALSE, with the reason
    // in error, when the file cannot be written in full or an entry cannot be
    // stored.
    static BOOL Write(const std::string& path, const std::vector<Entry>& entries, std::string& error);
};
