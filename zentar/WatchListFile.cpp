/*
 * Converts watch entries to a flat run of 16-bit ids and back, and moves those bytes to and from
 * disk. Encode and Decode work on memory alone; Read and Write add the file access and the error
 * texts.
 */
#include "zentar/WatchListFile.h"

#include "platform/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Appends the system's reason when errno is set, so callers zero errno before the file operation;
// a stale value would name the wrong cause.
std::string Reason(const char* what, const std::string& path) {
    std::string text = std::string(what) + path;
    if (errno) text += std::string(" (") + std::strerror(errno) + ")";
    return text;
}

}  // namespace

std::vector<BYTE> WatchListFile::Encode(const std::vector<Entry>& entries, bool* ok) {
    std::vector<BYTE> out;
    if (ok) *ok = true;
    for (const Entry& e : entries) {
        size_t n = 0;
        while (n < e.size() && e[n] != 0) ++n;
        // Five ids leave no zero in the array, so n reaches 5 and the entry is refused; the
        // entries before it stay in out.
        if (n > kMaxIds) {
            if (ok) *ok = false;
            break;
        }
        // Runs one past the last id to write the closing zero: {0x5012, 0x200B} becomes 12 50 0B
        // 20 00 00.
        for (size_t i = 0; i <= n; ++i) {
            const RegistryIdType id = i < n ? e[i] : 0;
            out.push_back(static_cast<BYTE>(id & 0xFF));
            out.push_back(static_cast<BYTE>(id >> 8 & 0xFF));
        }
    }
    return out;
}

WatchListFile::Contents WatchListFile::Decode(const BYTE* data, size_t size) {
    Contents c;
    Entry current{};
    size_t n = 0;
    size_t at = 0;
    // Takes whole pairs only. With 5 bytes the loop ends at 4, and the leftover byte is reported
    // below.
    for (; at + 1 < size; at += 2) {
        const RegistryIdType id = static_cast<RegistryIdType>(data[at] | data[at + 1] << 8);
        if (id == 0) {
            if (n > 0) c.entries.push_back(current);
            // Clears all slots, or a short entry would keep ids of a longer one before it.
            current = {};
            n = 0;
            continue;
        }
        // Keeps the fifth slot zero as the entry's end. In a first entry, a fifth id stops the
        // reading at byte 8.
        if (n == kMaxIds) {
            c.error = "The watch list has an entry with more than four registry ids at byte " + std::to_string(at) + ".";
            return c;
        }
        current[n++] = id;
    }
    if (at < size) c.error = "The watch list ends in the middle of a registry id.";
    else if (n > 0) c.error = "The watch list ends in the middle of an entry.";
    return c;
}

BOOL WatchListFile::Read(const std::string& path, Contents& contents, std::string& error) {
    contents = {};
    errno = 0;
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error = Reason("Could not find file: ", path);
        return FALSE;
    }
    std::vector<BYTE> bytes;
    BYTE chunk[4096];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, f.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Checked per chunk, so a huge file is given up early instead of being loaded whole.
        if (bytes.size() > kMaxFileBytes) {
            error = "The file is too large to be a watch list: " + path;
            return FALSE;
        }
        if (got < sizeof chunk) break;
    }
    // A short fread means either end of file or an error; ferror tells them apart.
    if (std::ferror(f.get())) {
        error = Reason("Could not read file: ", path);
        return FALSE;
    }
    contents = Decode(bytes.data(), bytes.size());
    return TRUE;
}

BOOL WatchListFile::Write(const std::string& path, const std::vector<Entry>& entries, std::string& error) {
    bool complete = true;
    const std::vector<BYTE> bytes = Encode(entries, &complete);
    errno = 0;
    if (!plat::ReplaceFileContents(path, bytes.data(), bytes.size())) {
        error = Reason("Could not write file: ", path);
        return FALSE;
    }
    // By now the file holds the entries before the refused one, although the result is FALSE.
    if (!complete) {
        error = "A watched variable has too deep an address to be stored; the watch list ends before it: " + path;
        return FALSE;
    }
    return TRUE;
}
