#include "platform/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Every byte written, or false (a full disk or a size limit cuts a write short).
bool WriteAll(int fd, const char* p, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Twelve characters from the kernel's random source.
std::string RandomPart() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[12];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += static_cast<size_t>(n);
    }
    std::string out;
    for (unsigned char b : bytes) out += kChars[b % (sizeof kChars - 1)];
    return out;
}

// Creates the new file beside the target: only when nothing stands at its
// name, never through a symbolic link. -1 when no name could be had.
int CreateBeside(const std::string& path, mode_t mode, std::string& created) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string random = RandomPart();
        if (random.empty()) return -1;
        created = folder + "." + name + ".new-" + random;
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Flushes the folder of a path to the disk, which makes a rename in it last
// through a crash. False (errno set) only when the disk reported the flush
// failed; a folder this user may not open for reading, or a file system that
// flushes no folders, cannot be flushed and is taken as it is.
bool SyncFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    int failure = 0;
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        if (errno != EINVAL && errno != EOPNOTSUPP) failure = errno;
        break;
    }
    ::close(fd);
    errno = failure;
    return failure == 0;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const void* data, size_t size, FileAccess access) {
    // Only a file (or a link, which is replaced, never followed) is put
    // in place of: a device, a pipe or a folder at the name stays as it is.
    struct stat at {};
    if (::lstat(path.c_str(), &at) == 0 && !S_ISREG(at.st_mode) && !S_ISLNK(at.st_mode)) {
        errno = S_ISDIR(at.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // The permission bits the replaced file had; a new file is made with the
    // mode asked for, less the file-creation mask.
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const bool keepOld = access == FileAccess::Shared && replacing;
    const mode_t createMode = access == FileAccess::Private || keepOld ? 0600 : 0666;
    std::string tmp;
    const int fd = CreateBeside(path, createMode, tmp);
    if (fd < 0) return false;
    bool ok = true;
    if (keepOld) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, static_cast<const char*>(data), size);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The new contents are in place now; a folder whose flush failed may
    // still hold the old ones after a crash, so the replace is not reported
    // as done.
    return SyncFolder(path);
}

}  // namespace plat
