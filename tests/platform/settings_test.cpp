// The settings store keeps what it read and wrote; these check that a read
// still gives exactly what the file holds, whoever changed it.
#include "platform/atomicfile.h"
#include "platform/settings.h"
#include "tests/corelib/TempHome.h"
#include "tests/platform/ReplacementWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A batch's changes reach the file at its end, in one replacement (none when
// they leave the file as it is), while reads inside it see them at once; a
// batch begun inside another joins it.
TEST_F(SettingsCache, ABatchWritesItsChangesInOneReplacementAtItsEnd) {
    ASSERT_EQ(Write("v", "before"), ERROR_SUCCESS);
    const std::string before = FileText();
    ReplacementWatch watch;
    ASSERT_TRUE(watch.Ok());
    {
        plat::SettingsBatch batch;
        ASSERT_EQ(Write("v", "a"), ERROR_SUCCESS);
        ASSERT_EQ(Write("w", "b"), ERROR_SUCCESS);
        EXPECT_EQ(Read("v"), "a");
        {
            plat::SettingsBatch inner;
            ASSERT_EQ(Write("w", "c"), ERROR_SUCCESS);
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(Read("w"), "c");
        EXPECT_EQ(watch.Count(), 0);
        EXPECT_EQ(FileText(), before);
        EXPECT_TRUE(batch.Commit());
        EXPECT_EQ(watch.Count(), 1);
        EXPECT_EQ(FileText(), StoreText("a", "c"));
        EXPECT_TRUE(batch.Commit());  // ended: nothing more
    }
    EXPECT_EQ(watch.Count(), 0);
    // The same values again, a value written and put back, only reads:
    // the file stays as it is. A removal ends in its one replacement.
    const struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::optional<std::string>>> writes;  // none: removed
        const char* v;  // as read inside the batch at its end
        int replacements;
        std::string text;
    } cases[] = {
        {"the same values", {{"v", "a"}, {"w", "c"}}, "a", 0, StoreText("a", "c")},
        {"a value put back", {{"v", "x"}, {"v", "a"}}, "a", 0, StoreText("a", "c")},
        {"only reads", {}, "a", 0, StoreText("a", "c")},
        {"a removal and a write",
         {{"v", std::nullopt}, {"w", "d"}},
         "<none>",
         1,
         "; per-user settings\n\n[Software]\n\n[Software\\Cache]\n\"w\"=\"d\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            plat::SettingsBatch batch;
            for (const auto& [name, value] : c.writes) {
                if (value) {
                    ASSERT_EQ(Write(name, *value), ERROR_SUCCESS);
                    continue;
                }
                HKEY key = nullptr;
                ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
                EXPECT_EQ(RegDeleteValue(key, name), ERROR_SUCCESS);
                EXPECT_EQ(RegDeleteValue(key, name), ERROR_FILE_NOT_FOUND);
                RegCloseKey(key);
            }
            EXPECT_EQ(Read("v"), c.v);
        }  // ends with the batch
        EXPECT_EQ(watch.Count(), c.replacements);
        EXPECT_EQ(FileText(), c.text);
    }
}

// A batch whose file cannot be replaced says so at its end; the file and
// the reads after it are as before the batch.
TEST_F(SettingsCache, ABatchThatCannotWriteSaysSoAndChangesNothing) {
    ASSERT_EQ(Write("v", "kept"), ERROR_SUCCESS);
    const std::string path = plat::SettingsFilePath();
    const std::string aside = path + ".aside";
    ASSERT_EQ(std::rename(path.c_str(), aside.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);  // a folder in the file's place
    ASSERT_EQ(::mkdir((path + "/blocked").c_str(), 0700), 0);
    {
        plat::SettingsBatch batch;
        ASSERT_EQ(Write("v", "lost"), ERROR_SUCCESS);
        EXPECT_EQ(Read("v"), "lost");
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(Read("v"), "<none>");
    ASSERT_EQ(::rmdir((path + "/blocked").c_str()), 0);
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    ASSERT_EQ(std::rename(aside.c_str(), path.c_str()), 0);
    EXPECT_EQ(Read("v"), "kept");
}

namespace {

// Runs a batch that adds one to the count "n" and writes a value of its own
// beside it; false when a step failed.
bool AddOne(const std::string& own) {
    plat::SettingsBatch batch;
    const std::string n = Read("n");
    const int count = n == "<none>" ? 0 : std::atoi(n.c_str());
    return Write("n", std::to_string(count + 1)) == ERROR_SUCCESS && Write(own.c_str(), "1") == ERROR_SUCCESS &&
           batch.Commit();
}

}  // namespace

// Two writers, on threads of one program or in two programs, each running
// batches that read the count, add one and write a value of their own: no
// batch loses another's count or values, and a reader holding a batch of its
// own never sees the count without the value written with it.
TEST_F(SettingsCache, BatchesOfTwoWritersLoseNothingOfEachOther) {
    constexpr int kBatches = 25;
    for (const bool processes : {false, true}) {
        SCOPED_TRACE(processes ? "two programs" : "two threads");
        std::remove(plat::SettingsFilePath().c_str());
        auto writer = [](int id) {
            for (int i = 0; i < kBatches; ++i)
                if (!AddOne("w" + std::to_string(id) + "_" + std::to_string(i))) return false;
            return true;
        };
        // The programs are made before any thread of this one runs.
        std::vector<pid_t> children;
        for (int id = 0; processes && id < 2; ++id) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) ::_exit(writer(id) ? 0 : 1);
            children.push_back(child);
        }
        std::atomic<bool> done{false};
        std::atomic<int> torn{0};
        std::thread reader([&]() {
            while (!done) {
                plat::SettingsBatch batch;
                const std::string n = Read("n");
                if (n == "<none>") continue;
                // Each batch writes one value of its own with the count.
                const int count = std::atoi(n.c_str());
                int seen = 0;
                for (int id = 0; id < 2; ++id)
                    for (int i = 0; i < kBatches; ++i)
                        seen += Read(("w" + std::to_string(id) + "_" + std::to_string(i)).c_str()) == "1";
                if (seen != count) ++torn;
            }
        });
        std::atomic<int> failed{0};
        if (processes) {
            for (pid_t child : children) {
                int status = 0;
                if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
            }
        } else {
            std::thread a([&]() { failed += !writer(0); }), b([&]() { failed += !writer(1); });
            a.join();
            b.join();
        }
        done = true;
        reader.join();
        EXPECT_EQ(failed.load(), 0);
        EXPECT_EQ(torn.load(), 0);
        EXPECT_EQ(Read("n"), std::to_string(2 * kBatches));
        for (int id = 0; id < 2; ++id)
            for (int i = 0; i < kBatches; ++i)
                EXPECT_EQ(Read(("w" + std::to_string(id) + "_" + std::to_string(i)).c_str()), "1") << id << " " << i;
    }
}

// A program that dies in the middle of a batch leaves the file as it was,
// and its lock with it.
TEST_F(SettingsCache, AProgramThatDiesInABatchLeavesTheFileAsItWas) {
    ASSERT_EQ(Write("v", "before"), ERROR_SUCCESS);
    const std::string before = FileText();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::SettingsBatch batch;
        if (Write("v", "lost") != ERROR_SUCCESS || Write("w", "lost") != ERROR_SUCCESS) ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(Read("v"), "before");
    EXPECT_EQ(Write("w", "after"), ERROR_SUCCESS);
    EXPECT_EQ(FileText(), StoreText("before", "after"));
}
