// Interface revisions of new projects and the revision pair table.
#include "tests/registry/PrivateHome.h"
#include "platform/profile.h"
#include "zentar/ZentarBaseDoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

PrivateHome g_home("zentar_irevs");

// Each test reads its own file: the program folder's is shared by every
// test process.
struct IrevsFile {
    std::string path;
    // The process id keeps test processes running at the same time apart, but tests within one
    // process get the same path, so each one relies on the previous file being gone.
    IrevsFile() : path(g_home.dir + "/tql_irevs_" + std::to_string(::getpid()) + ".ini") {}
    // Keys left behind would change the defaults the next test in this process expects. A test
    // that wrote nothing has no file to remove, and that failure is ignored.
    ~IrevsFile() { std::remove(path.c_str()); }
    void Set(const char* section, const char* key, int v) const {
        WritePrivateProfileString(section, key, std::to_string(v).c_str(), path.c_str());
    }
};

TEST(IrevsTest, WithoutTheFileEveryTypeGetsThirtySixAndThirtyFour) {
    IrevsFile f;
    // The list takes in both ends of the table, 0 and 22, and types beyond them: -1, 23 and 1000.
    for (int t : {-1, 0, 1, 8, 12, 22, 23, 1000}) {
        EXPECT_EQ(ZentarBaseDoc::_GetRegistryInterfaceRev(t, f.path), 36) << t;
        EXPECT_EQ(ZentarBaseDoc::_GetQuadrelInterfaceRev(t, f.path), 34) << t;
    }
}

TEST(IrevsTest, EachTypeReadsItsOwnKeysAndOutOfRangeTypesTheApplicationKey) {
    IrevsFile f;
    f.Set("NewApplication", "RegInterfaceRev_KOR3E", 31);
    f.Set("NewApplication", "QuadrelInterfaceRev_KOR3E", 29);
    f.Set("NewApplication", "RegInterfaceRev_OVD", 30);
    f.Set("NewApplication", "RegInterfaceRev_XOL4_PELLOR_VRZ", 40);
    f.Set("NewApplication", "RegInterfaceRev_KOR3", 33);
    f.Set("NewApplication", "QuadrelInterfaceRev_KOR3", 31);
    f.Set("Application", "InterfaceRev", 27);
    EXPECT_EQ(ZentarBaseDoc::_GetRegistryInterfaceRev(8, f.path), 31);
    EXPECT_EQ(ZentarBaseDoc::_GetQuadrelInterfaceRev(8, f.path), 29);
    EXPECT_EQ(ZentarBaseDoc::_GetRegistryInterfaceRev(18, f.path), 30);
    EXPECT_EQ(ZentarBaseDoc::_GetRegistryInterfaceRev(22, f.path), 40);
    // Type 9 has no key in the file and gets the default 36, not the 27 of the application key:
    // that key does not stand in for a missing type key.
    EXPECT_EQ(ZentarBaseDoc::_GetRegistryInterfaceRev(9, f.path), 36);
    EXPECT_EQ(ZentarBaseDoc::_GetRegistryInterfaceRev(0, f.path), 33);
    EXPECT_EQ(ZentarBaseDoc::_GetQuadrelInterfaceRev(0, f.path), 31);
    // Above the table (or negative): the application key, and 34 unread.
    EXPECT_EQ(ZentarBaseDoc::_GetRegistryInterfaceRev(23, f.path), 27);
    EXPECT_EQ(ZentarBaseDoc::_GetRegistryInterfaceRev(-3, f.path), 27);
    // The 27 set above feeds only the registry revision.
    EXPECT_EQ(ZentarBaseDoc::_GetQuadrelInterfaceRev(23, f.path), 34);
}

TEST(RevisionPairs, MapBothWaysAndAnswerFfffOutsideTheTable) {
    EXPECT_EQ(ZentarBaseDoc::GetRegRev(26), 28);
    EXPECT_EQ(ZentarBaseDoc::GetRegRev(34), 36);
    // The pairs checked here differ by 2, yet 25 gives 0xFFFF and not 27: outside the table
    // nothing is extrapolated.
    EXPECT_EQ(ZentarBaseDoc::GetRegRev(25), 0xFFFF);
    EXPECT_EQ(ZentarBaseDoc::GetRegRev(35), 0xFFFF);
    EXPECT_EQ(ZentarBaseDoc::GetIRev(36), 34);
    EXPECT_EQ(ZentarBaseDoc::GetIRev(28), 26);
    EXPECT_EQ(ZentarBaseDoc::GetIRev(27), 0xFFFF);
}

}  // namespace
