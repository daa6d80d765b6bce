// Import and merge: an import source that cannot be read leaves nothing to
// run on, a merge of a wrong file is reported and merges nothing, and no
// merge ever clears the marks that make the program ask to save.
#include "DocumentFixture.h"
#include "corelib/IRegistry.h"
#include "registry/CoRegistry.h"
#include "zentar/ZentarImportFileDlg.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An XML project of the register-mapped kind used below, saved by a new document.
std::string SavedXmlProject(const std::string& path) {
    auto doc = std::make_unique<TestFamilyDoc>(REG_VYXB, 0x50101);
    EXPECT_TRUE(doc->OnNewDocument());
    EXPECT_TRUE(doc->DoSave(path.c_str()));
    return path;
}

bool HasText(const plat::ScopedMessageBoxAnswer& boxes, const std::string& text) {
    for (const auto& r : boxes.Shown())
        if (r.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(DocumentTest, ImportSourceIsOpenedOrLeftWithNothingToRunOn) {
    const std::string good = File("import_source.KOR3");
    {
        auto doc = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
        ASSERT_TRUE(doc->OnNewDocument());
        ASSERT_TRUE(doc->DoSave(good.c_str()));
    }
    auto source = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(source->OpenImportFile(good.c_str()));
    EXPECT_NE(source->GetRegistry(), nullptr);
    EXPECT_FALSE(source->IsModified());

    // A source that cannot be read is reported; its registry is let go and
    // the heartbeat finds nothing to run on.
    const std::string broken = File("import_broken.KOR3");
    std::ofstream(broken) << "not a project";
    auto failed = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    {
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        EXPECT_FALSE(failed->OpenImportFile(broken.c_str()));
        EXPECT_EQ(boxes.Shown().size(), 1u);
    }
    EXPECT_EQ(failed->GetRegistry(), nullptr);
    EXPECT_EQ(failed->OnSysTimer(0, 0), 0);
    EXPECT_FALSE(failed->IsModified());
}

// Every merge outcome, on a document that holds unsaved changes and on one
// that holds none: a wrong file is reported and changes nothing; a merged
// file leaves the document marked; nothing clears a mark.
TEST_F(DocumentTest, MergeReportsAWrongFileAndNeverClearsTheModifiedMarks) {
    const std::string source = SavedXmlProject(File("merge_source.vyx"));
    const std::string broken = File("merge_broken.vyx");
    std::ofstream(broken) << "<CaldrisPro RegType=";
    const std::string binary = File("merge_binary.KOR3");
    std::ofstream(binary) << "binary";
    struct Case {
        const char* name;
        std::string path;
        BOOL result;
        const char* box;  // a text the user is shown, or null
    };
    const Case cases[] = {
        {"parameter file", source, TRUE, nullptr},
        {"not an XML project name", binary, FALSE, "the file extension must be .vyx or .ex"},
        {"broken XML", broken, FALSE, "has an XML Error"},
        {"missing file", g_home.dir + "/none.vyx", FALSE, "has an XML Error"},
    };
    for (const Case& c : cases)
        for (bool markedBefore : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (markedBefore ? ", marked" : ", unmarked"));
            auto doc = std::make_unique<TestFamilyDoc>(REG_VYXB, 0x50101);
            ASSERT_TRUE(doc->OnNewDocument());
            doc->SetModifiedFlag(markedBefore);
            plat::ScopedMessageBoxAnswer boxes(IDOK);
            EXPECT_EQ(doc->OpenXMLImportFile(c.path.c_str()), c.result);
            if (c.box) {
                EXPECT_TRUE(HasText(boxes, c.box));
            } else {
                EXPECT_TRUE(boxes.Shown().empty());
            }
            doc->OnSysTimer(0, 0);
            EXPECT_EQ(doc->IsModified(), c.result || markedBefore ? TRUE : FALSE);
            EXPECT_FALSE(std::filesystem::exists(c.path + ".log") && c.result);
        }
}

// A document whose registry was never made has nothing to merge into.
TEST_F(DocumentTest, MergeIntoADocumentWithoutRegistryIsRefused) {
    const std::string source = SavedXmlProject(File("merge_orphan.vyx"));
    auto doc = std::make_unique<TestFamilyDoc>(REG_VYXB, 0x50101);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    EXPECT_FALSE(doc->OpenXMLImportFile(source.c_str()));
    EXPECT_TRUE(HasText(boxes, "There is no project to merge"));
    EXPECT_EQ(doc->GetRegistry(), nullptr);
}

// The import command asks for the file, merges it and asks about the motor
// type; a cancelled file choice merges nothing, and a file that cannot be
// read asks nothing after its report.
TEST_F(DocumentTest, ImportCommandMergesTheChosenFileAndAsksAboutTheMotorType) {
    const std::string source = SavedXmlProject(File("import_command.vyx"));
    auto doc = std::make_unique<TestFamilyDoc>(REG_VYXB, 0x50101);
    ASSERT_TRUE(doc->OnNewDocument());
    std::string filter;
    auto previous = ZentarImportFileDlg::SetAnswerer([&](ZentarImportFileDlg& dlg) {
        filter = dlg.GetDesktopFilter();
        return false;
    });
    {
        plat::ScopedMessageBoxAnswer boxes(IDNO);
        doc->OnImportXMLfile("Vyx-B (*.vyx)|*.vyx|All Files (*.*)|*.*||");
        EXPECT_TRUE(boxes.Shown().empty());
    }
    EXPECT_EQ(filter, "Vyx-B (*.vyx);;All Files (*.*)");
    doc->OnSysTimer(0, 0);
    EXPECT_FALSE(doc->IsModified());

    ZentarImportFileDlg::SetAnswerer([&](ZentarImportFileDlg& dlg) {
        dlg.Answer(source);
        return true;
    });
    {
        plat::ScopedMessageBoxAnswer boxes(IDNO);
        doc->OnImportXMLfile("Vyx-B (*.vyx)|*.vyx||");
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "Do you wish to Restore the original Motor Type?");
    }
    EXPECT_TRUE(doc->IsModified());

    // A file that cannot be read is reported, and no question follows.
    const std::string broken = File("import_broken.vyx");
    std::ofstream(broken) << "<CaldrisPro RegType=";
    ZentarImportFileDlg::SetAnswerer([&](ZentarImportFileDlg& dlg) {
        dlg.Answer(broken);
        return true;
    });
    {
        plat::ScopedMessageBoxAnswer boxes(IDNO);
        doc->OnImportXMLfile("Vyx-B (*.vyx)|*.vyx||");
        EXPECT_TRUE(HasText(boxes, "has an XML Error"));
        EXPECT_FALSE(HasText(boxes, "Restore the original Motor Type"));
    }
    ZentarImportFileDlg::SetAnswerer(previous);
}

// What a merge loses or refuses is a line of the log beside the merged file,
// and the user is told in the box that names the log; a file that merges
// nothing says so first in a box of its own, naming the file and why.
TEST_F(DocumentTest, EveryLossOfAMergeIsLoggedAndToldInTheBox) {
    const std::string saved = SavedXmlProject(File("losses_source.vyx"));
    std::string text;
    {
        std::ifstream in(saved);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::smatch parm;
    ASSERT_TRUE(std::regex_search(text, parm, std::regex("<Parm name=\"([^\"]+)\">([^<]*)</Parm>")));
    const std::string name = parm[1], value = parm[2];
    const size_t rootAt = text.find("<CaldrisPro ");
    const std::string root = text.substr(rootAt, text.find('>', rootAt) + 1 - rootAt);
    const auto parms = [&](const std::string& body) {
        return "<?xml version=\"1.0\"?>\n" + root + "<LoadRegistry>" + body + "</LoadRegistry></CaldrisPro>\n";
    };
    std::string many;
    for (int i = 0; i < 1000; ++i) many += " a" + std::to_string(i) + "=\"\"";
    struct Case {
        const char* what;
        std::string file;
        std::string line;  // in the log
        std::string ownBox;  // a text of the box before the log's, "" for none
    };
    const Case cases[] = {
        {"given again with another value",
         parms("<Parm name=\"" + name + "\">" + value + "</Parm><Parm name=\"" + name + "\">" + value + "9</Parm>"),
         "Parameter given again with another value, the later value is kept: [" + name + "=" + value + "9]", ""},
        {"an entity of an outside DTD",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE CaldrisPro SYSTEM \"p.dtd\">\n" + root + "<LoadRegistry><Parm name=\"" +
             name + "\">&outside;</Parm></LoadRegistry></CaldrisPro>\n",
         "uses the entity &outside; that the file does not declare: [" + name + "]", ""},
        {"another root", "<Parameters/>\n",
         "The root element is <Parameters>, where a parameter file has <CaldrisPro>.", "is not a parameter file"},
        {"too many attributes", parms("<Parm name=\"" + name + "\"" + many + ">1</Parm>"),
         "more than " + std::to_string(CoRegistry::kParmFileBounds.attributes) + " attributes",
         "more than " + std::to_string(CoRegistry::kParmFileBounds.attributes) + " attributes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = File("losses.vyx");
        std::ofstream(path, std::ios::trunc) << c.file;
        std::remove((path + ".log").c_str());
        auto doc = std::make_unique<TestFamilyDoc>(REG_VYXB, 0x50101);
        ASSERT_TRUE(doc->OnNewDocument());
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        doc->OpenXMLImportFile(path.c_str());
        std::ifstream in(path + ".log");
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_NE(boxes.Shown().back().text.find("Errors reported in decoding"), std::string::npos);
        EXPECT_NE(boxes.Shown().back().text.find(path + ".log"), std::string::npos);
        if (!c.ownBox.empty()) {
            ASSERT_EQ(boxes.Shown().size(), 2u);
            EXPECT_NE(boxes.Shown()[0].text.find(path), std::string::npos);
            EXPECT_NE(boxes.Shown()[0].text.find(c.ownBox), std::string::npos);
        }
    }
}

// The master axis keeps the precision of its characteristic distance: one
// decimal place more for each tenfold until it reaches the counts, at most 7.
TEST_F(DocumentTest, MasterDecimalPlacesFollowTheCharacteristicDistanceAfterAnImport) {
    auto doc = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(doc->OnNewDocument());
    IRegistry* r = doc->GetRegistry();
    RegistryIdType distance[] = {20518, 8495, 0}, counts[] = {20518, 8354, 0}, decimal[] = {20518, 8216, 0};
    struct Case {
        long distance, counts, decimals;
        long distanceAfter, decimalsAfter;
    };
    const Case cases[] = {
        {1, 4096, 0, 10000, 4},
        {5000, 4096, 2, 5000, 2},
        // Seven places are past what the registry takes for the decimals:
        // the distance is not scaled for places that were not stored.
        {3, 4096, 5, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance * 100 + c.decimals);
        TqlVariant d(c.distance), n(c.counts), p(c.decimals);
        ASSERT_EQ(r->SetAttribute(counts, ATTR_cvxValue, n), S_OK);
        ASSERT_EQ(r->SetAttribute(decimal, ATTR_cvxValue, p), S_OK);
        ASSERT_EQ(r->SetAttribute(distance, ATTR_cvxValue, d), S_OK);
        doc->_fixMasterDecimalOnImport();
        TqlVariant dOut, pOut;
        ASSERT_EQ(r->GetAttribute(distance, ATTR_cvxValue, dOut), S_OK);
        ASSERT_EQ(r->GetAttribute(decimal, ATTR_cvxValue, pOut), S_OK);
        EXPECT_EQ(static_cast<long>(dOut), c.distanceAfter);
        EXPECT_EQ(static_cast<long>(pOut), c.decimalsAfter);
    }
}

// The files a project writes replace what stands at their names as a whole:
// a link planted at the error report's name or at a name a save could have
// used is replaced or left alone, never written through, and a private
// project stays private when saved again.
TEST_F(DocumentTest, WrittenFilesFollowNoPlantedLinkAndKeepTheirMode) {
    namespace fs = std::filesystem;
    const std::string victim = File("victim.txt");
    std::ofstream(victim) << "precious";
    const auto victimUntouched = [&] { EXPECT_EQ(ReadAll(victim), "precious"); };

    // The error report beside an opened or merged file, with text the file gave.
    const std::string source = File("links_source.vyx");
    std::ofstream(source) << "<CaldrisPro/>";
    fs::create_symlink(victim, source + ".log");
    auto doc = std::make_unique<TestFamilyDoc>(REG_VYXB, 0x50101);
    ASSERT_TRUE(doc->OnNewDocument());
    {
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        EXPECT_TRUE(doc->_ReportFileErrors(source, "Line: 3, Numeric value not valid: [NotANumberAnywhere]\n"));
        EXPECT_TRUE(HasText(boxes, "See errors in file"));
    }
    victimUntouched();
    EXPECT_FALSE(fs::is_symlink(source + ".log"));
    EXPECT_NE(ReadAll(source + ".log").find("NotANumberAnywhere"), std::string::npos);

    // Saving an XML project: links at the names of a save in progress, and
    // a project only its owner may read.
    const std::string project = File("links_project.vyx");
    ASSERT_TRUE(doc->DoSave(project.c_str()));
    ASSERT_EQ(::chmod(project.c_str(), 0600), 0);
    std::vector<std::string> planted;
    for (const std::string& name : {project + ".saving-" + std::to_string(::getpid()), project + ".new", project + ".tmp"}) {
        fs::create_symlink(victim, name);
        planted.push_back(name);
    }
    ASSERT_TRUE(doc->DoSave(project.c_str()));
    victimUntouched();
    EXPECT_EQ(fs::status(project).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(ReadAll(project).find("<CaldrisPro"), std::string::npos);
    // A link standing at the project's own name is replaced by the project.
    fs::remove(project);
    fs::create_symlink(victim, project);
    ASSERT_TRUE(doc->DoSave(project.c_str()));
    victimUntouched();
    EXPECT_FALSE(fs::is_symlink(project));
    for (const auto& name : planted) fs::remove(name);
}
