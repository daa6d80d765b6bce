// The program's document manager: which template opens a path (quotes,
// links, letter case, protected copies, file tests, a file already open),
// what failures show, and File > New with its tree of families.
#include "appframe/AppframeTest.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/CCvxDocManager.h"
#include "caldx/CCvxNewTypeDlg.h"
#include "platform/gui/CRecentFileList.h"
#include "platform/gui/CWinApp.h"
#include "platform/settings.h"
#include "platform/gui/msgbox.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMdiArea>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace aft;

namespace {

// What the file tests answer and the paths they were asked about.
struct Tests {
    // By default FirstTest refuses a file and SecondTest accepts it.
    bool first = false, second = true;
    bool throws = false;
    std::vector<std::string> asked;
    // The file tests receive just a path, so their answers and their log live in one process-wide
    // object. SetUp has to reset it, or one test's settings would leak into the next.
    static Tests& Get() {
        static Tests t;
        return t;
    }
};
int FirstTest(const char* p) {
    // Logged before the throw, so a test that breaks still leaves its path in the record.
    Tests::Get().asked.push_back(p);
    if (Tests::Get().throws) throw std::runtime_error("broken file test");
    return Tests::Get().first ? 1 : 0;
}
int SecondTest(const char* p) {
    Tests::Get().asked.push_back(p);
    return Tests::Get().second ? 1 : 0;
}

// Fixture with an application object that has an MDI area but no main window. Members are built in
// declaration order: the QApplication comes before the QMdiArea, which is a widget, and the area
// outlives m_app, which holds a pointer to it.
class DocManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        Tests::Get() = Tests();
        m_app.SetMainWnd(nullptr, nullptr, &m_mdi);
        m_app.SetDocManager(std::make_unique<CCvxDocManager>());
    }
    // Closes the documents while the MDI area and the application object still exist.
    void TearDown() override { m_app.CloseAllDocuments(TRUE); }

    // Registers a template and returns a plain pointer for comparisons; m_app takes the ownership.
    // The description string has its fields split by newlines: id 3290 with "Kor-3 A" gives
    // "\nDoc3290\nKor-3 A\nProjects (*.kor3)\n.kor3\n". An empty newName leaves its field blank,
    // so the later ones keep their places.
    QdMultiDocTemplate* Add(UINT id, QdMultiDocTemplate::FileTest test, const std::string& ext, const std::string& newName) {
        auto t = std::make_unique<QdMultiDocTemplate>(
            id, RUNTIME_CLASS(TestDoc), nullptr, RUNTIME_CLASS(TestView), test,
            "\nDoc" + std::to_string(id) + "\n" + newName + "\nProjects (*" + ext + ")\n" + ext + "\n");
        QdMultiDocTemplate* raw = t.get();
        m_app.AddDocTemplate(std::move(t));
        return raw;
    }
    // A project file the test documents read.
    std::string Project(const std::string& name) {
        const std::string path = m_home.File(name);
        TestDoc doc;
        EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
        return path;
    }
    static CMultiDocTemplate* TemplateOf(CDocument* doc) { return doc ? doc->GetDocTemplate() : nullptr; }

    QApplication& m_qapp = App();
    TempHome m_home;
    QMdiArea m_mdi;
    CWinApp m_app;
    plat::ScopedMessageBoxAnswer m_boxes{IDOK};
};

TEST_F(DocManagerTest, TheFirstNativeTemplateWhoseFileTestAgreesOpensTheFile) {
    Add(3290, &FirstTest, ".kor3", "Kor-3 A");
    QdMultiDocTemplate* second = Add(3298, &SecondTest, ".kor3", "Kor-3 B");
    // This template would accept the file as well, but it is registered after the second one,
    // which has already won.
    Add(3301, &SecondTest, ".kor3", "Kor-3 C");
    const std::string path = Project("axis.kor3");
    CDocument* doc = m_app.OpenDocumentFile(path.c_str());
    EXPECT_EQ(TemplateOf(doc), second);
    EXPECT_TRUE(m_boxes.Shown().empty());

    // Quoted, or with a link to it, it is the same document: activated, not loaded again.
    std::filesystem::remove(m_home.File("link.kor3"));
    std::filesystem::create_symlink(path, m_home.File("link.kor3"));
    EXPECT_EQ(m_app.OpenDocumentFile(("\"" + path + "\"").c_str()), doc);
    EXPECT_EQ(m_app.OpenDocumentFile(m_home.File("link.kor3").c_str()), doc);
    EXPECT_EQ(second->GetDocuments().size(), 1u);
    // The quotes are stripped and the link resolved before a file test is asked, so the log holds
    // nothing but the plain path.
    for (const std::string& asked : Tests::Get().asked) EXPECT_EQ(asked, path);
    std::filesystem::remove(m_home.File("link.kor3"));
}

TEST_F(DocManagerTest, RefusedFilesAndMissingPathsAreReported) {
    Add(3290, &FirstTest, ".kor3", "Kor-3 A");
    Add(3314, nullptr, ".ex", "Classic");
    Tests::Get().second = false;
    // The cases cover a refusal by the file test, a trailing s on a kind without a protected form,
    // a missing file, and a name of 5000 letters, longer than Linux allows for a path.
    struct Case {
        std::string path;
        std::string message;  // empty: no box
    } cases[] = {
        {Project("refused.kor3"), "Unexpected file format."},             // every file test says no
        {Project("axis.exs"), "Unexpected file format."},                 // no protected form of XML projects
        {m_home.File("missing.kor3"), "Failed to Open File " + m_home.File("missing.kor3")},
        {"/" + std::string(5000, 'a') + ".kor3", "Failed to Open File /" + std::string(5000, 'a') + ".kor3"},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters so that the 5000 letter path does not flood a failure report.
        SCOPED_TRACE(c.path.substr(0, 80));
        m_boxes.SetAnswer(IDOK);
        // Boxes add up over the loop, so the count is compared with the one before the call:
        // exactly one more per case.
        const size_t before = m_boxes.Shown().size();
        EXPECT_EQ(m_app.OpenDocumentFile(c.path.c_str()), nullptr);
        ASSERT_EQ(m_boxes.Shown().size(), before + 1);
        EXPECT_EQ(m_boxes.Shown().back().text, c.message);
    }
    // A file test that breaks ends the open quietly.
    Tests::Get().throws = true;
    const size_t before = m_boxes.Shown().size();
    EXPECT_EQ(m_app.OpenDocumentFile(Project("axis.kor3").c_str()), nullptr);
    EXPECT_EQ(m_boxes.Shown().size(), before);
}

TEST_F(DocManagerTest, AProtectedCopyOpensThroughItsBinaryKind) {
    QdMultiDocTemplate* kor3 = Add(3290, nullptr, ".kor3", "Kor-3 A");
    const std::string path = Project("axis.KOR3S");
    EXPECT_EQ(TemplateOf(m_app.OpenDocumentFile(path.c_str())), kor3);
    // Secured means the template's extension plus a trailing s, in any letter case, for the binary
    // kinds: .kor3s matches .kor3. The .exs and .vyxs rows fit that pattern but stay false, and
    // .kor4s fails because its stem differs from .kor3.
    struct Case {
        const char* path;
        const char* ext;
        bool secured;
    } cases[] = {{"a.kor3s", ".kor3", true}, {"a.VROBS", ".vrob", true}, {"a.kor3", ".kor3", false},
                 {"a.exs", ".ex", false},    {"a.vyxs", ".vyx", false},  {"a.kor4s", ".kor3", false}};
    for (const Case& c : cases) EXPECT_EQ(CCvxDocManager::IsSecuredExtensionOf(c.path, c.ext), c.secured) << c.path;
}

TEST_F(DocManagerTest, FileNewAsksOnlyWhenThereIsAChoice) {
    m_app.OnFileNew();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Failed to create empty document.");

    QdMultiDocTemplate* only = Add(3290, nullptr, ".kor3", "Kor-3 A");
    // With a single template the document is created at once. No timer is set up here to answer a
    // dialog, so a question would block the test.
    m_app.OnFileNew();
    EXPECT_EQ(only->GetDocuments().size(), 1u);
}

TEST_F(DocManagerTest, TheNewTreeGroupsKindsByFamilyInRegistrationOrder) {
    // Registered first, so its family heads the tree, although its id is higher than the next
    // one's.
    Add(3314, nullptr, ".ex", "Classic B");
    Add(3290, nullptr, ".kor3", "Kor-3 A");
    Add(3314, nullptr, ".ex", "");  // no File > New name: no row
    QdMultiDocTemplate* kor3b = Add(3298, nullptr, ".kor3", "Kor-3 B");
    Add(3324, nullptr, ".kor2", "");  // its family row stays, empty

    CCvxNewTypeDlg dlg(&m_app.GetTemplates(), nullptr);
    // Queued before DoModal, whose loop then runs these steps; the click on OK at the end lets it
    // return.
    QTimer::singleShot(0, dlg.Window(), [&] {
        QTreeWidget* tree = dlg.Tree();
        ASSERT_NE(tree, nullptr);
        std::vector<std::string> rows;
        // Flattens the tree into one list, kinds indented by two spaces, so that order and nesting
        // are checked in a single comparison.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* g = tree->topLevelItem(i);
            rows.push_back(g->text(0).toStdString());
            for (int k = 0; k < g->childCount(); ++k) rows.push_back("  " + g->child(k)->text(0).toStdString());
        }
        EXPECT_EQ(rows, (std::vector<std::string>{"Vyxel Classic", "  Classic B", "Kor-3", "  Kor-3 A", "  Kor-3 B",
                                                  "Kor-2"}));
        auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg.Window(), IDOK));
        EXPECT_FALSE(ok->isEnabled());
        tree->setCurrentItem(tree->topLevelItem(1));  // a family: nothing to choose
        EXPECT_FALSE(ok->isEnabled());
        // A double click on a family must not accept the dialog, as there is no template behind
        // that row.
        emit tree->itemDoubleClicked(tree->topLevelItem(1), 0);
        EXPECT_TRUE(dlg.Window()->isVisible());
        // Row 1 is Kor-3 and its child 1 is Kor-3 B, the template expected in m_pSelected after
        // OK.
        tree->setCurrentItem(tree->topLevelItem(1)->child(1));
        EXPECT_TRUE(ok->isEnabled());
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            std::filesystem::create_directories(dir);
            tree->expandAll();
            EXPECT_TRUE(dlg.Window()->grab().save(QString("%1/file_new.png").arg(dir)));
        }
        ok->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_pSelected, kor3b);
}

}  // namespace

namespace {

TEST_F(DocManagerTest, TheRecentFilesKeepTheNewestFourAndDropOnesThatNoLongerOpen) {
    // A settings key of its own keeps this list apart from other profiles; it must be set before
    // the list is loaded.
    plat::SetRegistryKey("CaldxDocManagerTest");
    m_app.LoadStdProfileSettings(4);
    CRecentFileList* list = m_app.GetRecentFileList();
    ASSERT_NE(list, nullptr);
    while (!list->Files().empty()) list->Remove(0);
    Add(3290, nullptr, ".kor3", "Kor-3 A");
    std::vector<std::string> paths;
    for (int i = 1; i <= 5; ++i) paths.push_back(Project("axis" + std::to_string(i) + ".kor3"));
    for (const std::string& p : paths) ASSERT_NE(m_app.OpenDocumentFile(p.c_str()), nullptr);
    // Newest first. Five files are opened for four places, so axis1, the oldest, falls out.
    EXPECT_EQ(list->Files(), (std::vector<std::string>{paths[4], paths[3], paths[2], paths[1]}));
    EXPECT_EQ(list->GetDisplayName(0), "&1 " + paths[4]);

    // Kept in the profile across runs.
    m_app.SaveStdProfileSettings();
    m_app.LoadStdProfileSettings(4);
    // Fetched again after the reload instead of relying on the earlier pointer.
    list = m_app.GetRecentFileList();
    EXPECT_EQ(list->Files().size(), 4u);

    // Shown in the File menu in place of its placeholder, each entry opening its file.
    QMenu file;
    QAction* placeholder = file.addAction(QStringLiteral("R&ecent File"));
    placeholder->setProperty("cmdId", CRecentFileList::ID_FILE_MRU_FILE1);
    file.addSeparator();
    std::vector<UINT> chosen;
    list->UpdateMenu(&file, [&](UINT id) { chosen.push_back(id); });
    // Four entries plus the separator: the placeholder itself is no longer counted.
    ASSERT_EQ(file.actions().size(), 5);
    EXPECT_EQ(file.actions()[1]->text().toStdString(), "&2 " + paths[3]);
    file.actions()[1]->trigger();
    // The command id is the first id plus the entry's index from zero, so the entry labelled 2
    // sends the first id plus 1.
    EXPECT_EQ(chosen, std::vector<UINT>{CRecentFileList::ID_FILE_MRU_FILE1 + 1});

    // A file that is gone leaves the list when chosen.
    m_app.CloseAllDocuments(TRUE);
    std::filesystem::remove(paths[3]);
    // Index 1 is paths[3], just deleted. The failed open removes it and the later entries move up,
    // while index 0 still opens.
    EXPECT_EQ(m_app.OpenRecentFile(1), nullptr);
    EXPECT_EQ(list->Files(), (std::vector<std::string>{paths[4], paths[2], paths[1]}));
    EXPECT_NE(m_app.OpenRecentFile(0), nullptr);

    // A long path keeps its start and its file name; an ampersand is shown as one.
    CRecentFileList shortList(CRecentFileList::ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4, 30);
    // The path has 50 characters against a limit of 30. Keeping "/home/user/", the dots and the
    // file name makes 28, and "projects/" would no longer fit. The ampersand is doubled because a
    // menu text takes a single one as a shortcut mark.
    shortList.Add("/home/user/projects/very/deep/folder/R&D axis.kor3");
    EXPECT_EQ(shortList.GetDisplayName(0), "&1 /home/user/.../R&&D axis.kor3");
    while (!list->Files().empty()) list->Remove(0);
    // Saves the emptied list, so no paths from this run stay in the profile.
    m_app.SaveStdProfileSettings();
}

}  // namespace
