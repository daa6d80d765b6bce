// The document template: file tests, device support through a throw-away
// document, and documents uploaded from a device.
#include "AppframeTest.h"
#include "appframe/QdMultiDocTemplate.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "trace/Utils.h"

#include <QMdiArea>

#include <gtest/gtest.h>

#include <cstring>

using namespace aft;

namespace {

// Checks a document template from registration to upload, with an application whose main window is
// only an MDI area. The tests steer the documents through DocLog, one shared object: they preset
// an upload's outcome or the name found on the device, and read back the calls made, so it is
// reset before each test. Failures are looked for in recorded message boxes, and in document and
// window lists that must stay empty. The file test here accepts a path with ".kor3" anywhere in
// it, in lower case only.
int Kor3FileTest(const char* path) { return std::strstr(path, ".kor3") ? 1 : 0; }

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        DocLog::Get() = DocLog();
        // Only the MDI area is passed on, which is where the documents' child windows are counted;
        // there is no frame window.
        m_app.SetMainWnd(nullptr, nullptr, &m_mdi);
        auto t = std::make_unique<QdMultiDocTemplate>(3290, RUNTIME_CLASS(TestDoc), nullptr, RUNTIME_CLASS(TestView),
                                                      &Kor3FileTest, "\nKor3Axis\nKor3 project\n");
        // Taken before the move, after which t is null. The application owns the template, so
        // m_tmpl is good for as long as m_app.
        m_tmpl = t.get();
        m_app.AddDocTemplate(std::move(t));
    }
    QApplication& m_qapp = App();  // before any widget
    TempHome m_home;
    QMdiArea m_mdi;
    // Declared after the MDI area it is given, so it is destroyed first and never holds a deleted
    // one.
    CWinApp m_app;
    QdMultiDocTemplate* m_tmpl = nullptr;
};

TEST_F(TemplateTest, KeepsItsIdFileTestAndDocumentStrings) {
    EXPECT_EQ(m_tmpl->GetResourceID(), 3290u);
    EXPECT_EQ(m_tmpl->GetFileTest(), &Kor3FileTest);
    EXPECT_TRUE(m_tmpl->MatchDocType("/p/axis.kor3"));
    EXPECT_FALSE(m_tmpl->MatchDocType("/p/axis.vro"));
    std::string s;
    EXPECT_TRUE(m_tmpl->GetDocString(s, CMultiDocTemplate::docName));
    EXPECT_EQ(s, "Kor3Axis");
    // The template's string ends after its third line feed, so the filter name is empty and there
    // is no field at all for the extension. In such a case GetDocString returns false.
    EXPECT_FALSE(m_tmpl->GetDocString(s, CMultiDocTemplate::filterExt));
    EXPECT_TRUE(m_tmpl->IsKindOf(RUNTIME_CLASS(CMultiDocTemplate)));
}

TEST_F(TemplateTest, DeviceSupportIsAskedOfAThrowAwayDocument) {
    DevInfo kor, other;
    kor.SetProductGroup(1);
    other.SetProductGroup(2);
    EXPECT_TRUE(m_tmpl->DocumentSupportsDev(kor));
    EXPECT_FALSE(m_tmpl->DocumentSupportsDev(other));
    // The documents made only to answer the two questions must not stay in the template's list.
    EXPECT_TRUE(m_tmpl->GetDocuments().empty());
}

TEST_F(TemplateTest, AKindWithoutADocumentClassSaysSo) {
    QdMultiDocTemplate broken(3291, nullptr, nullptr, RUNTIME_CLASS(TestView), nullptr);
    plat::ScopedMessageBoxAnswer answers;
    EXPECT_FALSE(broken.DocumentSupportsDev(DevInfo()));
    StatusWnd progress("Uploading", nullptr, 0);
    EXPECT_EQ(broken.UploadDocumentFile(5, progress), nullptr);
    // One box for each of the two calls: the support question reports the missing class just as
    // the upload does.
    ASSERT_EQ(answers.Shown().size(), 2u);
    EXPECT_EQ(answers.Shown()[0].text, "Failed to create empty document.");
}

TEST_F(TemplateTest, OpeningAKindThatCannotMakeItsDocumentOrWindowSaysSo) {
    QdMultiDocTemplate noDocument(3292, nullptr, nullptr, RUNTIME_CLASS(TestView), nullptr);
    QdMultiDocTemplate noView(3293, RUNTIME_CLASS(TestDoc), nullptr, nullptr, nullptr);
    for (CMultiDocTemplate* broken : {static_cast<CMultiDocTemplate*>(&noDocument), static_cast<CMultiDocTemplate*>(&noView)}) {
        // Made anew in each round, so the count of two covers this template's two calls alone.
        plat::ScopedMessageBoxAnswer answers;
        EXPECT_EQ(broken->OpenDocumentFile(nullptr, TRUE), nullptr);
        EXPECT_EQ(broken->OpenDocumentFile("/p/axis.kor3", TRUE), nullptr);
        ASSERT_EQ(answers.Shown().size(), 2u);
        EXPECT_EQ(answers.Shown()[0].text, "Failed to create empty document.");
        // noView does have a document class, so its document can exist by the time the window
        // fails; it must not stay listed either.
        EXPECT_TRUE(broken->GetDocuments().empty());
    }
    EXPECT_TRUE(m_mdi.subWindowList().empty());
}

TEST_F(TemplateTest, UploadsAreTitledWithConsecutiveNumbersUnlessTheDocumentNamesThem) {
    StatusWnd progress("Uploading", nullptr, 0);
    CDocument* first = m_tmpl->UploadDocumentFile(5, progress);
    CDocument* second = m_tmpl->UploadDocumentFile(6, progress);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetTitle(), "Uploaded #1");
    EXPECT_EQ(second->GetTitle(), "Uploaded #2");
    // The first number in each entry is the one given to UploadDocumentFile, so the log also shows
    // the order of the uploads.
    EXPECT_EQ(DocLog::Get().calls, (std::vector<std::string>{"Upload 5 0", "Upload 6 0"}));
    auto* doc = dynamic_cast<TestDoc*>(first);
    EXPECT_FALSE(doc->IsUploading());
    EXPECT_FALSE(doc->GetViews().front()->GetParentFrame()->isHidden());
    EXPECT_EQ(m_mdi.subWindowList().size(), 2);

    // Applies to each document uploaded from here on, until it is set again.
    DocLog::Get().revInfoName = "Kor3 rev 4.2";
    CDocument* named = m_tmpl->UploadDocumentFile(7, progress);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->GetTitle(), "Kor3 rev 4.2");

    // A name that names a folder is no place to save: the title and the
    // path offered take the file name alone, in the user's projects folder.
    std::string projects;
    GetUserHomeDir_DefaultToExe(projects);
    // Both kinds of slash separate folders, and control characters are dropped: the fourth name
    // loses its escape and its line feed and keeps "[2J" as plain text. The last one ends in "..",
    // which leaves no file name, so the numbered title is used.
    const struct {
        const char* held;
        const char* title;  // empty: numbered
    } cases[] = {{"../../x.KOR3", "x.KOR3"}, {"/etc/cron.d/evil", "evil"}, {"C:\\axes\\lift.KOR3", "lift.KOR3"},
                 {"a\x1b[2Jb\n.KOR3", "a[2Jb.KOR3"}, {"/home/u/..", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        DocLog::Get().revInfoName = c.held;
        CDocument* doc = m_tmpl->UploadDocumentFile(8, progress);
        ASSERT_TRUE(doc);
        if (*c.title) {
            EXPECT_EQ(doc->GetTitle(), c.title);
            // The folder string already ends with its separator, so the title is simply appended.
            EXPECT_EQ(doc->GetPathName(), projects + c.title);
        } else {
            // rfind from position 0 tests only the beginning of the title; the number itself is
            // left open.
            EXPECT_EQ(doc->GetTitle().rfind("Uploaded #", 0), 0u) << doc->GetTitle();
            EXPECT_EQ(doc->GetPathName().find(".."), std::string::npos) << doc->GetPathName();
        }
    }
}

TEST_F(TemplateTest, AFailedUploadLeavesNoFrameAndNoDocument) {
    // Set before the upload, because the document looks it up while uploading; the next test's
    // SetUp puts it back.
    DocLog::Get().uploadSucceeds = false;
    StatusWnd progress("Uploading", nullptr, 0);
    EXPECT_EQ(m_tmpl->UploadDocumentFile(5, progress), nullptr);
    EXPECT_TRUE(m_tmpl->GetDocuments().empty());
    EXPECT_TRUE(m_mdi.subWindowList().empty());
}

}  // namespace
