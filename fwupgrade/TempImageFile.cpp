/*
 * The constructor creates the file at once and keeps only its name; Write replaces the contents
 * under that name and the destructor deletes it. An empty m_path marks a failed creation and turns
 * both into no-ops.
 */
#include "fwupgrade/TempImageFile.h"

#include "platform/atomicfile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

TempImageFile::TempImageFile(const std::string& folder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::filesystem::path dir = !folder.empty()         ? std::filesystem::path(folder)
                                      : runtime && *runtime ? std::filesystem::path(runtime)
                                                            : std::filesystem::temp_directory_path();
    const std::string pattern = (dir / "caldris-fsh-XXXXXX.bin").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The 4 is the length of ".bin", which mkstemps keeps while it overwrites the six X in the
    // buffer, hence the writable, terminated copy.
    const int fd = mkstemps(name.data(), 4);
    if (fd >= 0) {
        close(fd);
        m_path = name.data();
    }
}

TempImageFile::~TempImageFile() {
    if (!m_path.empty()) std::remove(m_path.c_str());
}

bool TempImageFile::Write(const void* data, size_t size) {
    return !m_path.empty() && plat::ReplaceFileContents(m_path, data, size, plat::FileAccess::Private);
}
