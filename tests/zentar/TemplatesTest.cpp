// Document templates, their INI switches, the supported-device lists and
// the file test every template runs during File > Open.
#include "tests/registry/PrivateHome.h"
#include "appframe/QdMultiDocTemplate.h"
#include "drivelink/DevInfo.h"
#include "platform/archive.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "zentar/InitZentarDLL.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarFamilies.h"
#include "zentar/ZentarTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

// Built during static initialisation, before any test runs. Its directory also holds the project
// files that FileTestTest makes.
PrivateHome g_home("zentar_templates");

std::string IniPath() {
    std::string ini;
    GetINIFileName(ini);
    return ini;
}

class TemplatesTest : public ::testing::Test {
protected:
    // Switches written by one test must not reach the next. The result of remove is ignored, so a
    // test that never wrote the INI passes here too.
    void TearDown() override { std::remove(IniPath().c_str()); }
    static void SetSwitch(const char* key, int value) {
        WritePrivateProfileString("General", key, std::to_string(value).c_str(), IniPath().c_str());
    }
    // Keeps the registration order and any duplicates, so callers can check the position of a
    // template as well as how often it was added.
    static std::vector<UINT> Registered(const CWinApp& app) {
        std::vector<UINT> ids;
        for (auto& t : app.GetTemplates()) ids.push_back(t->GetResourceIDBase());
        return ids;
    }
};

// Family list functions as a family library would register them: each adds
// one record carrying its row's index in the product id.
template <int N>
void AddOne(DevInfoList* list) {
    list->push_back(std::make_unique<DevInfo>(1, 1, N, 0, 0, 0));
}
// Each function needs its index at compile time because a plain function pointer carries no state.
// The fold therefore pairs row 0 with &AddOne<0>, row 1 with &AddOne<1>, and so on.
template <int... N>
void RegisterFamilies(std::integer_sequence<int, N...>) {
    (ZentarFamilies::RegisterSupportedDevs(kZentarFamilyDevices[N].function, &AddOne<N>), ...);
}
// A set drops repeats: the result tells which rows ran, not how many times.
std::set<int> FamiliesListed(const DevInfoList& list) {
    std::set<int> s;
    for (auto& d : list) s.insert(d->GetProductID());
    return s;
}

TEST_F(TemplatesTest, WithoutIniAllButTheOlderDriveKindsAreRegisteredInTableOrder) {
    // The application must exist before InitZentarDLL runs: the call is not handed it, yet the
    // templates end up in it.
    CWinApp app;
    DevInfoList devices;
    InitZentarDLL(&devices);
    // The comparison is order-sensitive. 3314, 3315 and 3316 are left out because their kinds stay
    // hidden until the INI says otherwise.
    const std::vector<UINT> expected = {3318, 3319, 3320, 3321, 3322, 3325, 3324, 3290, 3301, 3298,
                                        3305, 3296, 3297, 3299, 3306, 3323, 3303, 3326, 3327};
    EXPECT_EQ(Registered(app), expected);
    std::string s;
    // Index 7 is the position of 3290 in the expected list, so a kind added before it in the table
    // moves this index as well.
    auto* kor3 = dynamic_cast<QdMultiDocTemplate*>(app.GetTemplates()[7].get());
    ASSERT_NE(kor3, nullptr);
    ASSERT_TRUE(kor3->GetDocString(s, CMultiDocTemplate::docName));
    EXPECT_EQ(s, "Kor-3");
    ASSERT_TRUE(kor3->GetDocString(s, CMultiDocTemplate::fileNewName));
    EXPECT_EQ(s, "Kor-3 Setup");
    ASSERT_TRUE(kor3->GetDocString(s, CMultiDocTemplate::filterName));
    EXPECT_EQ(s, "Kor-3 (*.kor3)");
    ASSERT_TRUE(kor3->GetDocString(s, CMultiDocTemplate::filterExt));
    EXPECT_EQ(s, ".KOR3");
}

TEST_F(TemplatesTest, SwitchesHideKindsAndFamiliesAddDevicesWhileOneKindIsShown) {
    // One registration serves all the cases, since it belongs to the process and not to the
    // application object built in each pass.
    RegisterFamilies(std::make_integer_sequence<int, kZentarFamilyDevicesCount>{});
    struct Case {
        std::vector<std::pair<const char*, int>> switches;
        std::vector<UINT> absent, present;
        std::set<int> missingFamilies;
    };
    // The numbers in missingFamilies are rows of kZentarFamilyDevices. Row 0 goes missing only
    // when all four Kor-3 switches are 1, but row 2 is missing even with one older drive shown,
    // and is listed in the last case, where all three are. Row 2 appears in the first four cases
    // because those kinds are hidden by default.
    const Case cases[] = {
        // Every Kor-3 kind hidden: no template and no Kor-3 devices.
        {{{"M19", 1}, {"M23", 1}, {"M29", 1}, {"M31", 1}}, {3290, 3301, 3298, 3305}, {3296}, {0, 2}},
        // Only the base Kor-3 hidden: the family still lists its devices.
        {{{"M19", 1}}, {3290}, {3301, 3298, 3305}, {2}},
        // WyiDn shown alone: its template, but the older drives add no devices.
        {{{"M1", 1}, {"M2", 1}, {"M3", 0}}, {3314, 3315}, {3316}, {2}},
        {{{"M5", 1}, {"M7", 1}, {"M11", 0}}, {3318, 3319}, {3320}, {2, 3}},
        // All three older-drive kinds shown.
        {{{"M1", 0}, {"M2", 0}, {"M3", 0}}, {}, {3314, 3315, 3316}, {}},
    };
    for (const Case& c : cases) {
        // SetSwitch changes one key and leaves the rest. Without this removal the second case
        // would inherit M23, M29 and M31 from the first and lose the templates it expects.
        std::remove(IniPath().c_str());
        for (auto& [k, v] : c.switches) SetSwitch(k, v);
        // A new application for each case starts with no templates; a shared one would gather them
        // and break the counts of exactly 1 below.
        CWinApp app;
        DevInfoList devices;
        InitZentarDLL(&devices);
        const std::vector<UINT> ids = Registered(app);
        for (UINT id : c.absent) EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id;
        for (UINT id : c.present) EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
        const std::set<int> listed = FamiliesListed(devices);
        // Checks every row both ways, so a family listed by mistake fails just as a missing one
        // does.
        for (int f = 0; f < static_cast<int>(kZentarFamilyDevicesCount); ++f)
            EXPECT_EQ(listed.count(f), c.missingFamilies.count(f) ? 0u : 1u) << "family " << f;
    }
    // The registrations outlive this test, so they are taken back or later calls of InitZentarDLL
    // would still run the AddOne functions.
    for (auto& f : kZentarFamilyDevices) ZentarFamilies::Unregister(f.function);
}

TEST_F(TemplatesTest, HideReadersFollowTheirKeysAndDefaults) {
    EXPECT_EQ(ZentarBaseDoc::Hide_Wyb(), 1);
    EXPECT_EQ(ZentarBaseDoc::Hide_Wyidn(), 1);
    EXPECT_EQ(ZentarBaseDoc::Hide_Kor3e(), 0);
    // Both keys are set against their defaults, M31 from 0 to 1 and M1 from 1 to 0, so the new
    // results can only come from the file. They also show that the readers look at the INI again
    // on each call.
    SetSwitch("M31", 1);
    SetSwitch("M1", 0);
    EXPECT_EQ(ZentarBaseDoc::Hide_Kor3e(), 1);
    EXPECT_EQ(ZentarBaseDoc::Hide_Wyb(), 0);
    EXPECT_EQ(ZentarBaseDoc::Hide_PELLOR_VRZ(), 0);
}

// A binary project header as the family serialisation writes it.
void WriteHeader(const std::string& path, WORD revision, DWORD code, WORD regType, bool withBody = true) {
    CArchive ar;
    // The casts fix the width of each field; a plain int would shift all that follows. In
    // TestFamilyDoc::Serialize the two words before the registry type are the base and interface
    // revisions, which no case here varies.
    ar << std::string("Caldris Kor3") << revision << std::string("5.1.0") << code << WORD(7) << WORD(5) << regType;
    if (withBody) ar << DWORD(0xDEADBEEF);
    // A failed ASSERT in a helper leaves only the helper; the calling test carries on.
    ASSERT_TRUE(ar.SaveToFile(path));
}

class FileTestTest : public TemplatesTest {
protected:
    std::string Path(const std::string& name) { return g_home.dir + "/" + name; }
    // This override replaces the base version, so it has to call it for the INI to be removed as
    // well.
    void TearDown() override {
        for (auto& p : m_made) std::remove(p.c_str());
        TemplatesTest::TearDown();
    }
    // Notes the path for removal before the file exists, and returns a copy because a later
    // push_back may move the stored strings. Path alone is for names that need no removal of their
    // own.
    std::string Made(const std::string& name) {
        m_made.push_back(Path(name));
        return m_made.back();
    }
    std::vector<std::string> m_made;
};

TEST_F(FileTestTest, BinaryHeadersMatchOnRevisionModuleIdAndRegistryType) {
    struct Case {
        const char* name;
        WORD revision;
        DWORD code;
        WORD regType;
        WORD testModule, testType;
        BOOL match;
    };
    // The low byte of the code is what the module id is compared with: 0x10305 gives 5, 0x10306
    // gives 6 and fails, 0x1030A gives 10. Revisions 1005 and 1008 sit just outside the accepted
    // 1006 and 1007. Each failing row differs from a matching one in a single field.
    const Case cases[] = {
        {"a.KOR3", 1007, 0x10305, 1, 5, 1, TRUE},
        {"b.kor3", 1006, 0x10305, 1, 5, 1, TRUE},
        {"c.kor3", 1005, 0x10305, 1, 5, 1, FALSE},
        {"d.kor3", 1008, 0x10305, 1, 5, 1, FALSE},
        {"e.kor3", 1007, 0x10306, 1, 5, 1, FALSE},
        {"f.kor3", 1007, 0x10305, 2, 5, 1, FALSE},
        {"g.kor3", 1007, 0x1030A, 8, 10, 8, TRUE},
    };
    for (const Case& c : cases) {
        const std::string p = Made(c.name);
        WriteHeader(p, c.revision, c.code, c.regType);
        EXPECT_EQ(ZentarBaseDoc::TestFile(p.c_str(), c.testModule, c.testType), c.match) << c.name;
    }
}

TEST_F(FileTestTest, KorThreeEthernetProjectWithModuleTenMatchesOnlyTheEthernetTemplate) {
    CWinApp app;
    // A null list is accepted when only the templates are wanted.
    InitZentarDLL(nullptr);
    const std::string p = Made("eth.KOR3");
    WriteHeader(p, 1007, 0x1030A, 8);
    std::vector<UINT> claimed;
    for (auto& t : app.GetTemplates())
        if (t->MatchDocType(p.c_str())) claimed.push_back(t->GetResourceIDBase());
    // Comparing the whole list also fails if a second template claims the file.
    EXPECT_EQ(claimed, std::vector<UINT>{3305});
}

TEST_F(FileTestTest, ShortMissingOrBrokenFilesAreNoMatchWithoutAnyBox) {
    const std::string shortFile = Made("short.kor3");
    {
        std::ofstream o(shortFile, std::ios::binary);
        // The length byte 0x0c promises 12 characters, but only 7 follow. The literal is split
        // because C and a are hex digits and would otherwise be read as part of the escape.
        o.write("\x0c" "Caldris", 8);  // a name that claims more bytes than follow
    }
    const std::string headerOnly = Made("header.kor3");
    WriteHeader(headerOnly, 1007, 0x10305, 1, false);
    const std::string empty = Made("empty.kor3");
    { std::ofstream o(empty); }
    const std::string brokenXml = Made("broken.ex");
    { std::ofstream(brokenXml) << "<CaldrisPro RegType=\"REG_KORWYB\"><unclosed>"; }

    CWinApp app;
    InitZentarDLL(nullptr);
    for (const std::string& p : {shortFile, empty, brokenXml, Path("missing.kor3")}) {
        // A new recorder for each file starts empty. It stays in place through the open below, so
        // the single box counted there comes from OpenDocumentFile and not from the matching.
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        for (auto& t : app.GetTemplates()) EXPECT_FALSE(t->MatchDocType(p.c_str())) << p;
        EXPECT_TRUE(boxes.Shown().empty()) << p;
        // Opening it asks every template and reports once that none claims it.
        EXPECT_EQ(app.OpenDocumentFile(p.c_str()), nullptr);
        EXPECT_EQ(boxes.Shown().size(), 1u) << p;
    }
    // A header without a body is still a header of its kind.
    EXPECT_TRUE(ZentarBaseDoc::TestFile(headerOnly.c_str(), 5, 1));
}

TEST_F(FileTestTest, XmlProjectsAreMatchedOnTheLongestRegTypeName) {
    struct Case {
        const char* name;
        const char* regType;
        WORD expected;
    };
    // REG_KOR3EIP must give 8 and not stop at its leading REG_KOR3, while REG_VYXP is no known
    // name and gives 0. The extensions vary in case because matching must ignore it.
    const Case cases[] = {
        {"a.ex", "REG_KORWYIDN", 12}, {"b.EX", "REG_KOR3EIP", 8},  {"c.vyx", "REG_VYXP", 0},
        {"d.Vyx", "REG_VYXIDN", 15},  {"e.ex", "REG_KORWYB", 10}, {"f.ex", "REG_XOL4_PELLOR_VRZ", 22},
    };
    for (const Case& c : cases) {
        const std::string p = Made(c.name);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next line reads it.
        std::ofstream(p) << "<?xml version=\"1.0\"?>\n<CaldrisPro RegType=\"" << c.regType
                         << "\" RegIrev=\"1\" BaseIrev=\"1\"/>\n";
        EXPECT_EQ(ZentarBaseDoc::_GetXMLFileRegType(p.c_str()), c.expected) << c.name;
    }
    // XML kinds test the registry type only; non-XML types never match an XML path.
    EXPECT_TRUE(ZentarBaseDoc::TestFile(Path("a.ex").c_str(), 99, 12));
    // b.EX does hold type 8, as the loop has just shown, yet asking for 8 fails because that type
    // is not an XML kind.
    EXPECT_FALSE(ZentarBaseDoc::TestFile(Path("b.EX").c_str(), 5, 8));
    EXPECT_TRUE(ZentarBaseDoc::TestFile(Path("d.Vyx").c_str(), 8, 15));
}

TEST_F(FileTestTest, XmlWithoutRootOrAttributeOrWithEntitiesIsNoMatch) {
    const std::string noRoot = Made("noroot.ex");
    std::ofstream(noRoot) << "<Other RegType=\"REG_KORWYB\"/>";
    const std::string noAttr = Made("noattr.ex");
    std::ofstream(noAttr) << "<CaldrisPro/>";
    // The root names a known type, which alone would give 10, so the 0 expected below is due to
    // the entities. Here &c; expands to many &b;, and each of those to many &a;.
    const std::string entities = Made("lol.ex");
    std::ofstream(entities) << "<?xml version=\"1.0\"?>\n<!DOCTYPE CaldrisPro [\n"
                               "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                               "]>\n<CaldrisPro RegType=\"REG_KORWYB\">&c;</CaldrisPro>\n";
    // The same root again, this time with an entity that points at a local file.
    const std::string external = Made("ext.ex");
    std::ofstream(external) << "<?xml version=\"1.0\"?>\n<!DOCTYPE CaldrisPro [\n"
                               "<!ENTITY x SYSTEM \"file:///etc/hostname\">\n]>\n"
                               "<CaldrisPro RegType=\"REG_KORWYB\">&x;</CaldrisPro>\n";
    for (const std::string& p : {noRoot, noAttr, entities, external}) {
        EXPECT_EQ(ZentarBaseDoc::_GetXMLFileRegType(p.c_str()), 0) << p;
        EXPECT_FALSE(ZentarBaseDoc::TestFile(p.c_str(), 1, 10)) << p;
    }
}

TEST(RegTypeText, NamesEveryTypeAndUnknown) {
    EXPECT_EQ(ZentarBaseDoc::GetStringRegTypeEnum(1), "Kor3");
    EXPECT_EQ(ZentarBaseDoc::GetStringRegTypeEnum(8), "Kor3/EIP");
    EXPECT_EQ(ZentarBaseDoc::GetStringRegTypeEnum(20), "Vyx-PPB");
    EXPECT_EQ(ZentarBaseDoc::GetStringRegTypeEnum(22), "Vireo");
    // 0 is also what _GetXMLFileRegType returns for no match, and 23 lies just past 22, the
    // highest type named here.
    EXPECT_EQ(ZentarBaseDoc::GetStringRegTypeEnum(0), "Drive Type unknown");
    EXPECT_EQ(ZentarBaseDoc::GetStringRegTypeEnum(23), "Drive Type unknown");
}

}  // namespace
