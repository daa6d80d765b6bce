/*
 * Copies shipped files into the user's folder when they are not there yet. FillUserFolder walks
 * the fixed name list, skips names already taken, reads each source whole and passes the bytes to
 * CreateNew. A failure is traced and affects that one file only, so a later call tries it again.
 */
#include "caldx/UserFolder.h"

#include "trace/tqlTraceDlg.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace caldx {

namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Created only where nothing stands at the name (not even a link), so a file
// of the user's is never replaced; a half-written copy is removed.
bool CreateNew(const std::string& path, const std::string& bytes) {
    // O_EXCL makes the test for an existing name and the creation one step, so a file that appears
    // after the caller's lstat is still not overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // An empty source counts as a success too: the loop is skipped and 0 equals 0. The sync comes
    // before the verdict, so a late write error also removes the copy.
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) ::unlink(path.c_str());
    return ok;
}

}  // namespace

const std::vector<std::string>& UserFolderFiles() {
    static const std::vector<std::string> files = {"stdmotor.ddf", "vyxstdmotor.ddf", "rkstdmotor.ddf",
                                                   "RkInitialize.ini"};
    return files;
}

std::vector<std::string> FillUserFolder(const std::string& programFolder, const std::string& userFolder) {
    std::vector<std::string> copied;
    if (programFolder.empty() || userFolder.empty()) return copied;
    for (const std::string& name : UserFolderFiles()) {
        const std::string target = userFolder + name;
        struct stat st;
        // lstat looks at the name itself, so even a link that points nowhere counts as present.
        if (::lstat(target.c_str(), &st) == 0) continue;  // the user's own, kept as it is
        std::string bytes;
        if (!ReadWhole(programFolder + name, bytes)) {
            tqlTraceDlg::PostMsg("[FillUserFolder] %s is not beside the program", name.c_str());
            continue;
        }
        if (CreateNew(target, bytes)) copied.push_back(name);
        else tqlTraceDlg::PostMsg("[FillUserFolder] %s could not be put into %s", name.c_str(), userFolder.c_str());
    }
    return copied;
}

}  // namespace caldx
