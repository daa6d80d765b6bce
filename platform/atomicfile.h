// Replacing a file's contents all at once: the new bytes are written to a
// file of their own beside the target, flushed to the disk and renamed over
// it, so a failed write never leaves a half-written file and the old
// contents stay intact. The file of its own gets a name nobody can guess and
// is created only if nothing (not even a symbolic link) stands at that name,
// so another user who can write in the folder cannot redirect the write.
//
// The rule for every file the program writes: its contents are replaced
// through ReplaceFileContents here, and nothing else opens a file for
// writing. The only exceptions are logs that must stay appends (the trace,
// "modbus.log", "BatchTest.log"): they are opened with plat::OpenPrivateLog
// (platform/folders.h), in the user's private log folder, never through a
// link and never created through one, mode 0600. Lock files are opened the
// same way. A writer that gathers its text as it goes keeps it in memory and
// replaces the file once at its end.
#pragma once
#include <cstddef>
#include <string>

namespace plat {

enum class FileAccess {
    // A new file is readable as the user's file-creation mask allows; a file
    // that is replaced keeps its permission bits.
    Shared,
    // Only the user may read or write the file (mode 0600), new or replaced:
    // for files that hold secrets.
    Private,
};

// False (errno set) when the bytes could not all be put in place, and then the
// old contents stay as they were; a name at which something other than a file
// or a link stands (a device, a pipe, a folder) is refused and left as it is.
// Also false when the new contents were put in place but the disk reported
// that flushing their folder failed: they are not known to last a crash.
bool ReplaceFileContents(const std::string& path, const void* data, size_t size,
                         FileAccess access = FileAccess::Shared);
inline bool ReplaceFileContents(const std::string& path, const std::string& bytes,
                                FileAccess access = FileAccess::Shared) {
    return ReplaceFileContents(path, bytes.data(), bytes.size(), access);
}

}  // namespace plat
