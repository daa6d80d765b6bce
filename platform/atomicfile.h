// Replacing a file's contents all at once: the new bytes are written beside
// the file and renamed over it, so a failed write never leaves a half-written
// file and the old contents stay intact.
#pragma once
#include <cstddef>
#include <string>

namespace plat {
bool ReplaceFileContents(const std::string& path, const void* data, size_t size);
inline bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
    return ReplaceFileContents(path, bytes.data(), bytes.size());
}
}  // namespace plat
