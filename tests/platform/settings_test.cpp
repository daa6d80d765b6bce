// The settings store keeps what it read and wrote; these check that a read
// still gives exactly what the file holds, whoever changed it.
#include "platform/atomicfile.h"
#include "platform/settings.h"
#include "tests/corelib/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kKey[] = "Software\\Cache";

// The value as a reader gets it, or "<none>" / "<error N>".
std::string Read(const char* name, const char* keyPath = kKey) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key);
    if (rc == ERROR_FILE_NOT_FOUND) return "<none>";
    if (rc != ERROR_SUCCESS) return "<error " + std::to_string(rc) + ">";
    char buf[256] = {};
    DWORD type = 0, size = sizeof buf - 1;
    rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (rc == ERROR_FILE_NOT_FOUND) return "<none>";
    if (rc != ERROR_SUCCESS) return "<error " + std::to_string(rc) + ">";
    return buf;
}

LONG Write(const char* name, const std::string& value, const char* keyPath = kKey) {
    HKEY key = nullptr;
    LONG rc = RegCreateKey(HKEY_CURRENT_USER, keyPath, &key);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return rc;
}

// The file as the store writes it, holding v and w under the test's key.
std::string StoreText(const std::string& v, const std::string& w) {
    return "; per-user settings\n\n[Software]\n\n[Software\\Cache]\n\"v\"=\"" + v + "\"\n\"w\"=\"" + w + "\"\n";
}

std::string FileText() {
    std::ifstream in(plat::SettingsFilePath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteInPlace(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

class SettingsCache : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetApplicationName("CacheTest");
        plat::SetRegistryKey("Coldmere");
    }
    void TearDown() override {
        plat::SetRegistryKey("");
        plat::SetApplicationName("");
    }
    TempHome home;
};

TEST_F(SettingsCache, AReadAfterTheStoresOwnWriteSeesTheWrite) {
    // Values of the same length leave the file the same size: only its bytes tell.
    for (const char* value : {"aaaa", "bbbb", "bbbb", "", "a longer value than before", "cccc"}) {
        ASSERT_EQ(Write("v", value), ERROR_SUCCESS);
        EXPECT_EQ(Read("v"), value);
    }
    ASSERT_EQ(Write("w", "x"), ERROR_SUCCESS);
    EXPECT_EQ(FileText(), StoreText("cccc", "x"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(Read("v"), "<none>");
    EXPECT_EQ(Read("w"), "x");
}

TEST_F(SettingsCache, AChangeMadeBehindTheStoresBackIsSeenAtTheNextRead) {
    struct Case {
        const char* what;
        const char* value;        // v as the other writer leaves it
        bool inPlace;             // the same file rewritten, else a new file put in its place
        bool keepModifiedTime;    // the file's modification time set back as it was
    };
    const Case cases[] = {
        {"a longer file put in place", "changed value", false, false},
        {"a file of the same size put in place", "bbbb", false, false},
        {"the same file rewritten at the same size", "bbbb", true, false},
        {"the same file rewritten at the same size and time", "bbbb", true, true},
        {"the same file rewritten shorter", "b", true, false},
    };
    const std::string path = plat::SettingsFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Write("v", "aaaa"), ERROR_SUCCESS);
        ASSERT_EQ(Write("w", "1"), ERROR_SUCCESS);
        ASSERT_EQ(Read("v"), "aaaa");
        ASSERT_EQ(FileText(), StoreText("aaaa", "1"));
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        const std::string other = StoreText(c.value, "1");
        if (c.inPlace)
            ASSERT_TRUE(WriteInPlace(path, other));
        else
            ASSERT_TRUE(plat::ReplaceFileContents(path, other, plat::FileAccess::Private));
        if (c.keepModifiedTime) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }

        EXPECT_EQ(Read("v"), c.value);
        // The store's next write keeps the other writer's change.
        ASSERT_EQ(Write("w", "2"), ERROR_SUCCESS);
        EXPECT_EQ(Read("v"), c.value);
        EXPECT_EQ(FileText(), StoreText(c.value, "2"));
    }
}

TEST_F(SettingsCache, ADeletedFileReadsAsAnEmptyStore) {
    ASSERT_EQ(Write("v", "kept"), ERROR_SUCCESS);
    ASSERT_EQ(Read("v"), "kept");
    ASSERT_TRUE(plat::WriteProfileInt("Section", "n", 5));
    ASSERT_EQ(plat::GetProfileInt("Section", "n", -1), 5u);

    ASSERT_EQ(::unlink(plat::SettingsFilePath().c_str()), 0);
    EXPECT_EQ(Read("v"), "<none>");
    EXPECT_EQ(plat::GetProfileInt("Section", "n", -1), static_cast<UINT>(-1));
    EXPECT_EQ(plat::GetProfileString("Section", "s", "default"), "default");
    // A write starts a new file and brings nothing of the old one back.
    ASSERT_EQ(Write("w", "new"), ERROR_SUCCESS);
    EXPECT_EQ(Read("v"), "<none>");
    EXPECT_EQ(Read("w"), "new");
    EXPECT_EQ(plat::GetProfileInt("Section", "n", -1), static_cast<UINT>(-1));
    // The very text the deleted file held is written again, not taken as there.
    ASSERT_EQ(::unlink(plat::SettingsFilePath().c_str()), 0);
    ASSERT_EQ(Write("w", "new"), ERROR_SUCCESS);
    EXPECT_EQ(FileText(), "; per-user settings\n\n[Software]\n\n[Software\\Cache]\n\"w\"=\"new\"\n");
    EXPECT_EQ(Read("w"), "new");
}

TEST_F(SettingsCache, AWriteOfWhatIsStoredLeavesAPrivateFileAsItIs) {
    const std::string path = plat::SettingsFilePath();
    ASSERT_EQ(Write("v", "same"), ERROR_SUCCESS);
    struct stat first {}, again {};
    ASSERT_EQ(::stat(path.c_str(), &first), 0);
    ASSERT_EQ(Write("v", "same"), ERROR_SUCCESS);
    ASSERT_EQ(::stat(path.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, first.st_ino);
    EXPECT_EQ(again.st_mtim.tv_sec, first.st_mtim.tv_sec);
    EXPECT_EQ(again.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
    // A file others may read is made the user's alone again by any write.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(Write("v", "same"), ERROR_SUCCESS);
    ASSERT_EQ(::stat(path.c_str(), &again), 0);
    EXPECT_EQ(again.st_mode & 07777, 0600u);
    EXPECT_EQ(Read("v"), "same");
}

TEST_F(SettingsCache, LineBreaksInNamesAndValuesSurviveTheFileAndKeysWithThemAreRefused) {
    // A value's name and text may hold line breaks: a fresh read of the
    // file gives them back as they were written.
    ASSERT_EQ(Write("two\nlines", "first\r\nsecond"), ERROR_SUCCESS);
    {
        TempHome other;  // the store is read afresh when it comes back
        ASSERT_EQ(Read("two\nlines"), "<none>");
    }
    setenv("HOME", home.Dir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Dir() + "/.config").c_str(), 1);
    EXPECT_EQ(Read("two\nlines"), "first\r\nsecond");
    // A key's path cannot hold one: the write says it failed and the file
    // is left as it was.
    const std::string before = FileText();
    for (const char* broken : {"Software\\Line\nBreak", "Software\\Line\rBreak", "Software\\Cache\\\n"}) {
        SCOPED_TRACE(broken);
        EXPECT_EQ(Write("v", "x", broken), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(Read("v", broken), "<none>");
    }
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(Read("two\nlines"), "first\r\nsecond");
}

TEST_F(SettingsCache, AnotherUsersFolderHoldsAnotherStore) {
    ASSERT_EQ(Write("v", "first home"), ERROR_SUCCESS);
    ASSERT_EQ(Read("v"), "first home");
    {
        TempHome other;
        EXPECT_EQ(Read("v"), "<none>");
        ASSERT_EQ(Write("v", "other home"), ERROR_SUCCESS);
        EXPECT_EQ(Read("v"), "other home");
    }
    // The first home is set again by hand: the other one is gone.
    setenv("HOME", home.Dir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Dir() + "/.config").c_str(), 1);
    EXPECT_EQ(Read("v"), "first home");
}

TEST_F(SettingsCache, ReadersOnSeveralThreadsSeeEveryWriteInOrder) {
    // One thread writes a rising count while others read it: every read
    // succeeds, no reader sees the count go back, and each sees the last.
    constexpr int kLast = 40;
    ASSERT_EQ(Write("n", "0"), ERROR_SUCCESS);
    std::atomic<bool> written{false};
    std::atomic<int> failures{0};
    auto reader = [&]() {
        int seen = 0;
        for (;;) {
            const bool done = written.load();
            const std::string text = Read("n");
            int n = -1;
            if (std::sscanf(text.c_str(), "%d", &n) != 1 || n < seen) {
                ++failures;
                return;
            }
            seen = n;
            if (done || seen == kLast) break;
        }
        if (seen != kLast) ++failures;
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
    std::thread writer([&]() {
        for (int i = 1; i <= kLast; ++i)
            if (Write("n", std::to_string(i)) != ERROR_SUCCESS || Write("other", std::to_string(-i)) != ERROR_SUCCESS)
                ++failures;
        written = true;
    });
    writer.join();
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Read("n"), std::to_string(kLast));
}

}  // namespace

namespace {

// Counts the files a write puts in the store's place from the moment it is
// made: a replacement renames a new file of its own name over it (counted by
// those names, which differ: the kernel folds like events that follow each
// other unread).
class ReplacementWatch {
public:
    ReplacementWatch() {
        const std::string path = plat::SettingsFilePath();
        m_newFile = "." + path.substr(path.rfind('/') + 1) + ".new-";
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0) m_wd = ::inotify_add_watch(m_fd, path.substr(0, path.rfind('/')).c_str(), IN_MOVED_FROM);
    }
    ~ReplacementWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Ok() const { return m_fd >= 0 && m_wd >= 0; }
    // Replacements since the last call; the kernel has queued each by the
    // time the write returns.
    int Count() {
        int count = 0;
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = ::read(m_fd, buf, sizeof buf)) > 0) {
            for (char* at = buf; at < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                if (e->len && std::string(e->name).rfind(m_newFile, 0) == 0) ++count;
                at += sizeof(inotify_event) + e->len;
            }
        }
        return count;
    }

private:
    int m_fd = -1, m_wd = -1;
    std::string m_newFile;
};

using Entries = std::vector<std::pair<std::string, std::optional<std::string>>>;

}  // namespace

// Several entries of one section written at once leave the file as one
// WriteProfileString for each would (the section's key made, other values
// kept, an entry without a value removed, a value kept up to its first 0),
// with one replacement of the file for all of them, and none when nothing
// changes.
TEST_F(SettingsCache, SeveralEntriesOfASectionAreWrittenInOneReplacementOfTheFile) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> before;  // written one by one first
        Entries entries;
    };
    const Case cases[] = {
        {"into an empty store", {}, {{"File1", "a"}, {"File2", "b"}, {"File3", std::nullopt}}},
        {"over a longer list",
         {{"File1", "a"}, {"File2", "b"}, {"File3", "c"}, {"File4", "d"}, {"Other", "kept"}},
         {{"File1", "x"}, {"File2", "a"}, {"File3", std::nullopt}, {"FILE4", std::nullopt}}},
        {"names in another case", {{"File1", "a"}}, {{"file1", "b"}, {"FILE2", "c"}}},
        {"only removals", {{"File1", "a"}}, {{"File1", std::nullopt}, {"File2", std::nullopt}}},
        {"a value with a 0 in it", {}, {{"File1", std::string("up to\0here", 10)}}},
    };
    const char* section = "Recent File List";
    const std::string path = plat::SettingsFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file as one write per entry leaves it.
        std::remove(path.c_str());
        for (const auto& [entry, value] : c.before) ASSERT_TRUE(plat::WriteProfileString(section, entry, value));
        for (const auto& [entry, value] : c.entries)
            ASSERT_TRUE(plat::WriteProfileString(section, entry.c_str(), value ? value->c_str() : nullptr));
        const std::string oneByOne = FileText();

        std::remove(path.c_str());
        for (const auto& [entry, value] : c.before) ASSERT_TRUE(plat::WriteProfileString(section, entry, value));
        ReplacementWatch watch;
        ASSERT_TRUE(watch.Ok());
        ASSERT_TRUE(plat::WriteProfileStrings(section, c.entries));
        EXPECT_EQ(watch.Count(), 1);
        EXPECT_EQ(FileText(), oneByOne);
        ASSERT_TRUE(plat::WriteProfileStrings(section, c.entries));
        EXPECT_EQ(watch.Count(), 0);
    }
    EXPECT_EQ(plat::GetProfileString(section, "File1", "<none>"), "up to");

    // A section whose key cannot be written, or no profile at all: refused,
    // the file as it was.
    const std::string before = FileText();
    EXPECT_FALSE(plat::WriteProfileStrings("Line\nBreak", {{"File1", "a"}}));
    EXPECT_FALSE(plat::WriteProfileStrings(nullptr, {{"File1", "a"}}));
    plat::SetRegistryKey("");
    EXPECT_FALSE(plat::WriteProfileStrings(section, {{"File1", "a"}}));
    EXPECT_EQ(FileText(), before);
}
