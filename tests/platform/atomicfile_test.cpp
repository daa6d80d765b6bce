// Replacing a file: links planted beside it are never written through, the
// file keeps its permission bits (or is made private when asked), and
// nothing of the write is left behind. The settings store is private.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/atomicfile.h"
#include "platform/folders.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

namespace {

// A step of a replace that the disk is made to fail, as a failing disk would.
enum class Failing { Nothing, FileFlush, FolderFlush, Rename };
Failing g_failing = Failing::Nothing;

}  // namespace

// The C library's calls, taken in place of its own for this program: each
// passes to the kernel unless the step is to fail.
extern "C" int fsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 &&
        g_failing == (S_ISDIR(st.st_mode) ? Failing::FolderFlush : Failing::FileFlush)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    if (g_failing == Failing::FileFlush) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (g_failing == Failing::Rename) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class AtomicFile : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/caldx_atomic_XXXXXX";
        dir = mkdtemp(tmpl);
        oldMask = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask);
        fs::remove_all(dir);
    }
    std::string dir;
    mode_t oldMask = 0;
};

TEST_F(AtomicFile, LinksPlantedBesideTheFileAreNotWrittenThrough) {
    const std::string target = dir + "/settings.ini";
    const std::string victim = dir + "/victim";
    std::ofstream(victim) << "precious";
    std::ofstream(target) << "old";
    // Links at names a writer that numbers its files by process could pick.
    for (int n = 0; n < 200; ++n) {
        fs::create_symlink(victim, target + ".new" + std::to_string(::getpid()) + "-" + std::to_string(n));
        fs::create_symlink(victim, target + ".tmp" + std::to_string(n));
    }
    for (int n = 0; n < 20; ++n) ASSERT_TRUE(plat::ReplaceFileContents(target, "new " + std::to_string(n)));
    EXPECT_EQ(Read(victim), "precious");
    EXPECT_EQ(Read(target), "new 19");
    // Nothing but the planted links, the victim and the file itself.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 402u);
}

TEST_F(AtomicFile, ModesAreKeptOrMadePrivate) {
    struct Case {
        const char* what;
        int existing;  // -1: no file yet
        plat::FileAccess access;
        mode_t expected;
    };
    const Case cases[] = {
        {"a private file stays private", 0600, plat::FileAccess::Shared, 0600},
        {"a shared file stays shared", 0644, plat::FileAccess::Shared, 0644},
        {"a read-only file keeps its bits", 0440, plat::FileAccess::Shared, 0440},
        {"a new file follows the creation mask", -1, plat::FileAccess::Shared, 0644},
        {"a new private file", -1, plat::FileAccess::Private, 0600},
        {"a shared file made private", 0644, plat::FileAccess::Private, 0600},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/file" + std::to_string(n++);
        if (c.existing >= 0) {
            std::ofstream(path) << "old";
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        ASSERT_TRUE(plat::ReplaceFileContents(path, std::string("new"), c.access));
        EXPECT_EQ(Read(path), "new");
        EXPECT_EQ(ModeOf(path), c.expected);
    }
}

// Every step of a replace that fails is reported. Up to the rename the old
// contents stay whole and nothing is left beside them; once the rename is
// done the new contents are whole, but a folder that could not be flushed
// may hold the old ones after a crash, so that too is a failure.
TEST_F(AtomicFile, AFailedStepIsReportedAndLeavesOneWholeFile) {
    struct Case {
        const char* what;
        Failing failing;
        rlim_t sizeLimit;  // RLIM_INFINITY: none
        const char* left;
    };
    const std::string big(1 << 16, 'n');
    const Case cases[] = {
        {"the write is cut short", Failing::Nothing, 4096, "old"},
        {"the file's flush fails", Failing::FileFlush, RLIM_INFINITY, "old"},
        {"the rename fails", Failing::Rename, RLIM_INFINITY, "old"},
        {"the folder's flush fails", Failing::FolderFlush, RLIM_INFINITY, "new"},
    };
    struct Restore {
        rlimit limit{};
        void (*signal)(int) = nullptr;
        ~Restore() {
            g_failing = Failing::Nothing;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, signal);
        }
    } restore;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &restore.limit), 0);
    restore.signal = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/file.xml";
        std::ofstream(path) << "old";
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        rlimit limit = restore.limit;
        limit.rlim_cur = std::min(c.sizeLimit, limit.rlim_max);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        g_failing = c.failing;
        errno = 0;
        const bool replaced = plat::ReplaceFileContents(path, big);
        const int error = errno;
        g_failing = Failing::Nothing;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &restore.limit), 0);
        EXPECT_FALSE(replaced);
        EXPECT_NE(error, 0);
        EXPECT_EQ(Read(path), std::string(c.left) == "old" ? "old" : big);
        EXPECT_EQ(ModeOf(path), 0640u);
        size_t entries = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            EXPECT_EQ(e.path(), path);
            ++entries;
        }
        EXPECT_EQ(entries, 1u);
        fs::remove(path);
    }
    // Nothing failing, the same replace is done.
    std::ofstream(dir + "/file.xml") << "old";
    EXPECT_TRUE(plat::ReplaceFileContents(dir + "/file.xml", big));
    EXPECT_EQ(Read(dir + "/file.xml"), big);
}

TEST_F(AtomicFile, AFolderThatIsNotThereFailsAndLeavesNothing) {
    EXPECT_FALSE(plat::ReplaceFileContents(dir + "/missing/file", std::string("x")));
    EXPECT_TRUE(fs::is_empty(dir));
}

// What is not a file is never put in place of: a pipe or a folder at the
// name stays, and nothing is left beside it.
TEST_F(AtomicFile, APipeOrAFolderAtTheNameIsLeftAlone) {
    const std::string pipe = dir + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(dir + "/folder");
    for (const std::string& path : {pipe, dir + "/folder"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(plat::ReplaceFileContents(path, std::string("x")));
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_directory(dir + "/folder"));
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2u);
}

TEST_F(AtomicFile, TheSettingsStoreIsTheUsersAlone) {
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    fs::create_directories(dir + "/config/caldris");
    fs::permissions(dir + "/config/caldris", fs::perms::all);  // left open by someone
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Coldmere\\Test", &key), ERROR_SUCCESS);
    const char secret[] = "key";
    ASSERT_EQ(RegSetValueEx(key, "Secret", 0, REG_SZ, reinterpret_cast<const BYTE*>(secret), sizeof secret), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string file = plat::SettingsFilePath();
    EXPECT_EQ(file, dir + "/config/caldris/HKEY_CURRENT_USER.reg");
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(dir + "/config/caldris"), 0700u);
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(AtomicFile, PrivateLogsAreNeverOpenedThroughALink) {
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    const std::string folder = plat::PrivateLogFolder();
    ASSERT_EQ(folder, dir + "/data/caldris/logs/");
    EXPECT_EQ(ModeOf(dir + "/data/caldris"), 0700u);
    EXPECT_EQ(ModeOf(dir + "/data/caldris/logs"), 0700u);
    std::ofstream(dir + "/victim") << "precious";
    fs::create_symlink(dir + "/victim", folder + "link.log");
    EXPECT_LT(plat::OpenPrivateLog(folder + "link.log", true), 0);
    EXPECT_EQ(Read(dir + "/victim"), "precious");
    const int fd = plat::OpenPrivateLog(folder + "own.log", false);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(folder + "own.log"), 0600u);
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
