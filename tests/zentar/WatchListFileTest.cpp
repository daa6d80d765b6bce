// Watch-list files: the bytes of a choice, and files from outside read
// without trusting them.
#include "zentar/CSelectWatchQdDlg.h"
#include "zentar/WatchListFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Entry = WatchListFile::Entry;

// Writes each id low byte first, whatever the byte order of the host, so 0x5006 becomes the bytes
// 06 50. The expected file contents in these tests are therefore built without any help from the
// encoder under test.
std::vector<BYTE> Words(std::initializer_list<unsigned> words) {
    std::vector<BYTE> out;
    for (unsigned w : words) {
        out.push_back(static_cast<BYTE>(w & 0xFF));
        out.push_back(static_cast<BYTE>(w >> 8));
    }
    return out;
}


}  // namespace

// Gives each test a folder of its own, so files left by one test can't be read or overwritten by
// another.
class WatchListFolder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer and not a
        // string literal.
        std::string pattern = "/tmp/caldx_watchlist_XXXXXX";
        dir = mkdtemp(pattern.data());
    }
    // The mode is reset first, because a folder that lacks write permission can't be emptied.
    void TearDown() override {
        ::chmod(dir.c_str(), 0700);
        std::filesystem::remove_all(dir);
    }
    // The stream is a temporary that is flushed and closed at the end of its statement, so the
    // file is complete before its path is returned.
    std::string Put(const std::string& name, const std::vector<BYTE>& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string dir;
};

TEST(WatchListFileTest, EntriesAreTheirIdsLittleEndianEachEndedByAZero) {
    // An entry has five slots padded with zeros, but just the ids before the first zero are
    // stored, then a single zero. The first entry takes three words (6 bytes), the third takes
    // five.
    const std::vector<Entry> entries = {{0x5006, 0x2103, 0, 0, 0}, {0x5032, 0x8403, 0x219B, 0, 0},
                                        {0x5012, 0x84FF, 0x2001, 0x2030, 0}};
    // Starts at the opposite of the expected result, so Encode has to set it.
    bool ok = false;
    const std::vector<BYTE> bytes = WatchListFile::Encode(entries, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes, Words({0x5006, 0x2103, 0, 0x5032, 0x8403, 0x219B, 0, 0x5012, 0x84FF, 0x2001, 0x2030, 0}));
    const WatchListFile::Contents back = WatchListFile::Decode(bytes.data(), bytes.size());
    EXPECT_EQ(back.entries, entries);
    EXPECT_EQ(back.error, "");
}

// Five ids leave no slot for the closing zero. The encoding stops there, so the third entry is
// left out although it would fit by itself.
TEST(WatchListFileTest, AnAddressTooDeepToStoreEndsTheEncoding) {
    bool ok = true;
    const std::vector<BYTE> bytes =
        WatchListFile::Encode({{0x5006, 0x2103, 0, 0, 0}, {1, 2, 3, 4, 5}, {0x500D, 0x20DF, 0, 0, 0}}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bytes, Words({0x5006, 0x2103, 0}));
}

TEST(WatchListFileTest, MalformedBytesKeepTheEntriesBeforeTheDamageAndSayWhy) {
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        std::vector<Entry> kept;
        bool damaged;
    };
    // Seven bytes: one whole entry of three words, then half a word.
    std::vector<BYTE> odd = Words({0x5006, 0x2103, 0});
    odd.push_back(0x01);
    // A zero where an entry should start is an empty entry and no damage. In the fifth-id case the
    // 5 stands where the closing zero is due, so decoding ends there and the sound 0x500D entry
    // behind it is lost as well.
    const Case cases[] = {
        {"empty file", {}, {}, false},
        {"empty entries are skipped", Words({0, 0, 0x5006, 0x2103, 0, 0}), {{0x5006, 0x2103, 0, 0, 0}}, false},
        {"a fifth id", Words({0x5006, 0x2103, 0, 1, 2, 3, 4, 5, 0, 0x500D, 0x20DF, 0}), {{0x5006, 0x2103, 0, 0, 0}}, true},
        {"half an id at the end", odd, {{0x5006, 0x2103, 0, 0, 0}}, true},
        {"an entry without its zero", Words({0x5006, 0x2103, 0, 0x500D, 0x20DF}), {{0x5006, 0x2103, 0, 0, 0}}, true},
    };
    for (const Case& c : cases) {
        const WatchListFile::Contents got = WatchListFile::Decode(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(got.entries, c.kept) << c.what;
        EXPECT_EQ(!got.error.empty(), c.damaged) << c.what << ": " << got.error;
    }
}

TEST_F(WatchListFolder, AFileReadsBackWhatWasWritten) {
    const std::vector<Entry> entries = {{0x5006, 0x2103, 0, 0, 0}, {0x500D, 0x20DF, 0, 0, 0}};
    std::string error;
    ASSERT_TRUE(WatchListFile::Write(dir + "/list.wch", entries, error)) << error;
    WatchListFile::Contents c;
    ASSERT_TRUE(WatchListFile::Read(dir + "/list.wch", c, error)) << error;
    EXPECT_EQ(c.entries, entries);
    EXPECT_EQ(c.error, "");
}

TEST_F(WatchListFolder, AMissingOrHugeFileIsRefusedWithItsReason) {
    WatchListFile::Contents c;
    std::string error;
    EXPECT_FALSE(WatchListFile::Read(dir + "/missing.wch", c, error));
    // rfind from position 0 matches at the start only, which leaves the rest of the message free
    // to carry the system's reason.
    EXPECT_EQ(error.rfind("Could not find file: " + dir + "/missing.wch", 0), 0u) << error;

    // The bytes hold no zero word, so the contents would be damaged too. Checking for "too large"
    // shows that the size was the reason given.
    const std::string huge = Put("huge.wch", std::vector<BYTE>(WatchListFile::kMaxFileBytes + 2, 0x01));
    error.clear();
    EXPECT_FALSE(WatchListFile::Read(huge, c, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(c.entries.empty());

    error.clear();
    EXPECT_FALSE(WatchListFile::Read(dir, c, error)) << "a folder is not a watch list";
    EXPECT_FALSE(error.empty());
}

TEST_F(WatchListFolder, AListThatCannotBeWrittenIsReported) {
    std::string error;
    EXPECT_FALSE(WatchListFile::Write(dir + "/no/such/folder/list.wch", {{0x5006, 0x2103, 0, 0, 0}}, error));
    EXPECT_EQ(error.rfind("Could not write file: ", 0), 0u) << error;
    error.clear();
    EXPECT_FALSE(WatchListFile::Write(dir + "/deep.wch", {{1, 2, 3, 4, 5}}, error));
    EXPECT_NE(error.find("too deep"), std::string::npos) << error;
    // On Linux this device can be opened, but writes to it fail for lack of space. Systems without
    // it skip the check.
    if (std::filesystem::exists("/dev/full")) {
        error.clear();
        EXPECT_FALSE(WatchListFile::Write("/dev/full", {{0x5006, 0x2103, 0, 0, 0}}, error)) << "a full disk";
        EXPECT_FALSE(error.empty());
    }
}

TEST(WatchSelectionFile, AFileInTheProgramFolderIsStoredByItsBareNameAnyOtherInFull) {
    const std::string program = "/opt/caldris/bin/";
    struct Case {
        const char* text;
        const char* stored;
        const char* full;
    };
    // Only files directly in the program folder shorten to a bare name; one in a subfolder keeps
    // its full path. Empty text stays empty when stored but resolves to the default list in the
    // program folder.
    const Case cases[] = {
        {"/opt/caldris/bin/a.wch", "a.wch", "/opt/caldris/bin/a.wch"},
        {"/opt/caldris/bin/sub/a.wch", "/opt/caldris/bin/sub/a.wch", "/opt/caldris/bin/sub/a.wch"},
        {"/home/user/a.wch", "/home/user/a.wch", "/home/user/a.wch"},
        {"a.wch", "a.wch", "/opt/caldris/bin/a.wch"},
        {"", "", "/opt/caldris/bin/kor3watch.wch"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSelectWatchQdDlg::StoredForm(c.text, program), c.stored) << c.text;
        EXPECT_EQ(CSelectWatchQdDlg::FullPath(c.text, program), c.full) << c.text;
    }
}

// A watch list replaces its file as a whole: a link planted at its name is
// replaced, never written through, and a private list stays private.
TEST_F(WatchListFolder, WritingFollowsNoLinkAndKeepsTheMode) {
    // The word 0x1234 lies in the file as 34 12, which is what must still be there after the write
    // through the link's name.
    const std::string victim = Put("victim", Words({0x1234}));
    const std::string path = dir + "/list.wch";
    std::filesystem::create_symlink(victim, path);
    const std::vector<Entry> entries = {{0x5006, 0x2103, 0, 0, 0}};
    std::string error;
    ASSERT_TRUE(WatchListFile::Write(path, entries, error)) << error;
    std::ifstream in(victim, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\x34\x12");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    // The second write replaces an existing regular file, so its 0600 has to be carried over to
    // the replacement. The mask 07777 then drops the file type bits from the comparison.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(WatchListFile::Write(path, entries, error)) << error;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}
