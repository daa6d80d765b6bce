// The About box and the manual viewer offscreen: the version texts, which
// files the viewer lists, what opening one asks of the desktop, and the
// messages of a missing viewer or a failed open.
#include "appframe/AppframeTest.h"
#include "caldx/AboutDlg.h"
#include "caldx/CPDFViewer.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"

#include <QDialog>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace aft;

namespace {

// Fixture for both dialogs. The PDF folder is deleted before and after a test, so a test that
// wants manuals has to create it, and the last test relies on it being absent.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // The trailing slash matters: file names are appended directly, as in folder +
        // "Guide.PDF".
        folder = home.Shared() + "/PDF Files/";
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs the dialog modally; check runs while it is open, then it is closed.
    template <class Dlg>
    static void WhileOpen(Dlg& dlg, const std::function<void()>& check) {
        // Queued before DoModal because that call blocks; the zero delay timer fires once the
        // modal loop runs. The reference captures stay valid since DoModal returns after
        // EndDialog. An ASSERT failing inside check merely leaves check, so the dialog is still
        // closed.
        QTimer::singleShot(0, dlg.Window(), [&] {
            check();
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    static void Save(QWidget* w, const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, name)));
        }
    }

    TempHome home;
    std::string folder;
};

TEST_F(DialogsTest, AboutShowsTheProgramsVersionBlock) {
    AboutDlg about(nullptr);
    EXPECT_EQ(about.m_strProduct, "Caldris Pro");
    // rfind with position 0 can match at index 0 alone, which makes this a prefix test. "Version
    // NA" would pass it too, hence the next check.
    EXPECT_EQ(about.m_strVersion.rfind("Version ", 0), 0u);
    EXPECT_NE(about.m_strVersion, "Version NA");
    EXPECT_NE(about.m_strCopyright, "NA");
    WhileOpen(about, [&] {
        EXPECT_EQ(about.Window()->windowTitle(), QStringLiteral("About Caldris Pro"));
        EXPECT_EQ(plat::GetControlText(plat::FindControl(about.Window(), 37003)), about.m_strVersion);
        EXPECT_EQ(plat::GetControlText(plat::FindControl(about.Window(), 37002)), "Caldris Pro");
        Save(about.Window(), "about");
    });
}

TEST_F(DialogsTest, TheManualViewerListsPdfFilesAndOpensTheChosenOne) {
    std::filesystem::create_directories(folder);
    // The mixed letter case shows that the extension filter ignores case, and notes.txt that it
    // drops other files.
    for (const char* f : {"Guide.PDF", "notes.txt", "Setup.pdf"}) std::ofstream(folder + f) << "x";
    std::vector<std::string> opened;
    CPDFViewer::Desktop desktop;
    desktop.hasPdfViewer = [] { return true; };
    desktop.open = [&](const std::string& path) {
        opened.push_back(path);
        // 42 counts as success, so no message box follows; the next test returns 31 to get the
        // failure text.
        return 42;
    };
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    CPDFViewer viewer(nullptr, desktop, folder);
    WhileOpen(viewer, [&] {
        EXPECT_EQ(viewer.Names(), (std::vector<std::string>{"Guide.PDF", "Setup.pdf"}));
        EXPECT_EQ(plat::GetControlText(plat::FindControl(viewer.Window(), 37037)), "PDF files are located in - " + folder);
        viewer.OnOpenPdf();  // nothing chosen yet
        EXPECT_TRUE(opened.empty());
        auto* list = qobject_cast<QListWidget*>(plat::FindControl(viewer.Window(), 37035));
        list->setCurrentRow(0);
        Save(viewer.Window(), "manuals");
        viewer.OnOpenPdf();
        // Emitting the signal by hand does not move the current row. It stays at row 0, so
        // although item 1 is passed, Guide.PDF is expected a second time below.
        emit list->itemDoubleClicked(list->item(1));
    });
    EXPECT_EQ(opened, (std::vector<std::string>{folder + "Guide.PDF", folder + "Guide.PDF"}));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(DialogsTest, AMissingViewerWarnsAndAFailedOpenSaysWhy) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Guide.pdf") << "x";
    CPDFViewer::Desktop desktop;
    desktop.hasPdfViewer = [] { return false; };
    desktop.open = [](const std::string&) { return 31; };
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    CPDFViewer viewer(nullptr, desktop, folder);
    WhileOpen(viewer, [&] {
        // The warning has already been shown when check starts, and the dialog still opens, so a
        // file can be chosen without a viewer.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, CPDFViewer::kNoViewerText);
        auto* list = qobject_cast<QListWidget*>(plat::FindControl(viewer.Window(), 37035));
        list->setCurrentRow(0);
        viewer.OnOpenPdf();
    });
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, CPDFViewer::OpenFailureText(31));
    EXPECT_EQ(CPDFViewer::OpenFailureText(2), "The specified file was not found.");
    // A code without a text of its own gives an empty string.
    EXPECT_EQ(CPDFViewer::OpenFailureText(99), "");
}

TEST_F(DialogsTest, WithoutTheManualsFolderTheViewerSaysNoManualIsInstalled) {
    CPDFViewer::Desktop desktop;
    desktop.hasPdfViewer = [] { return true; };
    desktop.open = [](const std::string&) { return 42; };
    CPDFViewer viewer(nullptr, desktop, folder);
    WhileOpen(viewer, [&] {
        EXPECT_TRUE(viewer.Names().empty());
        // The label that otherwise tells where the files are located carries this message when the
        // list is empty.
        EXPECT_EQ(plat::GetControlText(plat::FindControl(viewer.Window(), 37037)),
                  "No manual is installed: " + folder + " holds no PDF files.");
    });
}

}  // namespace
