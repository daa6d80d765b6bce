// The name a project uploaded from a drive takes, and where Save offers to
// keep it. A project saved under a long path and downloaded leaves its file
// name on the drive: Upload All titles the new project after that file and
// Save proposes it in the user's projects folder. A drive that comes holding
// a name no download of the program writes (a path that climbs out of the
// folder, an absolute one, one with a zero, control characters or bytes that
// are no text, a folder cut off in the middle) gives the uploaded project a
// clean file name, and Save still proposes the projects folder and writes
// there, through Upload All and through Device > Upload Drive alike.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "platform/gui/CMDIChildWnd.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ProjectForTheDrive.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UploadAllChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "trace/Utils.h"
#include "zentar/CZentarFileSave.h"
#include "zentar/ZentarBaseDoc.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace aft;

namespace {

// Where the drive keeps the project's file name (ProductRevInfo.FileName),
// a field of 32 bytes.
constexpr const char* kFileNameAt = "20514,9536";
constexpr size_t kFileNameField = 32;

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

class UploadedName : public roundtrip::ProjectForTheDriveTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SerialDriveTest::SetUp());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
        // The scan asks the drive's Modbus id only.
        WritePrivateProfileString("Modbus", "MinNode", "1", ini.c_str());
        WritePrivateProfileString("Modbus", "MaxNode", "1", ini.c_str());
        GetUserHomeDir_DefaultToExe(projects);
        ASSERT_FALSE(projects.empty());
    }
    // The drive holds this text as its project's file name, filled with
    // zeros to its field, as a drive may come.
    void DriveHoldsName(const std::string& name) {
        ASSERT_LE(name.size(), kFileNameField);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + std::string(kFileNameAt) + R"(],"value":")" +
                            Hex(name + std::string(kFileNameField - name.size(), '\0')) + "\"}"));
    }
    // Upload All from the toolbar with the drive picked in its dialog: the
    // project it made, null when none came.
    ZentarBaseDoc* UploadAll(MainFrame* frame, QdMultiDocTemplate* kind) {
        const size_t before = kind->GetDocuments().size();
        bool listed = false;
        uploadall::InUploadAllPick(&listed, "COM 7:");
        EXPECT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Upload All")));
        EXPECT_TRUE(listed);
        if (kind->GetDocuments().size() <= before) return nullptr;
        return dynamic_cast<ZentarBaseDoc*>(kind->GetDocuments().back());
    }
    // Save (toolbar) of the project shown, the name it proposes taken as it
    // is: the proposal; the file written is in `written`.
    std::string SaveAsProposed(MainFrame* frame, std::string& written) {
        std::string proposed;
        auto previous = CZentarFileSave::SetAnswerer([&](CZentarFileSave& dlg) {
            proposed = dlg.GetProposedName();
            dlg.Answer(proposed, FALSE);
            return true;
        });
        EXPECT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Save")));
        CZentarFileSave::SetAnswerer(previous);
        // The kind's extension is added to a name chosen without it.
        written = std::filesystem::exists(proposed) ? proposed : proposed + ".KOR3";
        return proposed;
    }
    static std::string TitleOf(ZentarBaseDoc* doc) {
        CView* view = doc->GetFirstView();
        CMDIChildWnd* frame = view ? view->GetParentFrame() : nullptr;
        return frame ? frame->windowTitle().toStdString() : "(no window)";
    }
    static bool CloseAll(AServerApp& app, QdMultiDocTemplate* kind) {
        app.CloseAllDocuments(TRUE);
        return ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return kind->GetDocuments().empty();
        });
    }
    // The proposal lies in the projects folder, with that name (any name
    // when empty), and the file was written there.
    void ProposedAndWrittenInTheProjects(const std::string& proposed, const std::string& written,
                                         const std::string& name) {
        const std::filesystem::path p(proposed);
        EXPECT_EQ(p.parent_path().string() + "/", projects) << proposed;
        if (!name.empty()) EXPECT_EQ(p.filename().string(), name) << proposed;
        EXPECT_TRUE(std::filesystem::exists(written)) << written << AllBoxes();
        EXPECT_EQ(std::filesystem::path(written).parent_path().string() + "/", projects) << written;
    }

    std::string projects;
};

// No character of the window's title is a control character.
bool PlainTitle(const std::string& title) {
    for (unsigned char c : title)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

TEST_F(UploadedName, ALongPathProjectComesBackByItsFileNameInTheProjectsFolder) {
    AServerApp app(InstanceNamed("CaldxUploadedName-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);

    // Saved as "belt" in a folder deep below the home, downloaded.
    ZentarBaseDoc* made = NewKor3ForTheDrive(app);
    ASSERT_NE(made, nullptr);
    const std::string deep = home.File("plant/line three/conveyors/belts/");
    std::filesystem::create_directories(deep);
    ASSERT_GT((deep + "belt.KOR3").size(), kFileNameField);
    auto previous = CZentarFileSave::SetAnswerer([&](CZentarFileSave& dlg) {
        dlg.Answer(deep + "belt", FALSE);
        return true;
    });
    ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    CZentarFileSave::SetAnswerer(previous);
    ASSERT_TRUE(std::filesystem::exists(deep + "belt.KOR3")) << AllBoxes();
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *made));
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    // The drive keeps the file name, never a cut folder.
    EXPECT_EQ(sim.RegHex(kFileNameAt).substr(0, Hex("belt.KOR3").size()), Hex("belt.KOR3"));
    ASSERT_TRUE(CloseAll(app, kor3));
    boxes.clear();

    ZentarBaseDoc* copy = UploadAll(frame, kor3);
    ASSERT_NE(copy, nullptr) << AllBoxes();
    EXPECT_NE(TitleOf(copy).find("[belt.KOR3]"), std::string::npos) << TitleOf(copy);
    std::string written;
    const std::string proposed = SaveAsProposed(frame, written);
    EXPECT_EQ(proposed, projects + "belt.KOR3");
    ProposedAndWrittenInTheProjects(proposed, written, "belt.KOR3");
    std::filesystem::remove(written);

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

TEST_F(UploadedName, AHostileNameOnTheDriveIsNeverAPlaceToSave) {
    AServerApp app(InstanceNamed("CaldxUploadedHostile-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);
    // A drive holding a project.
    ZentarBaseDoc* made = NewKor3ForTheDrive(app);
    ASSERT_NE(made, nullptr);
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *made));
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_TRUE(CloseAll(app, kor3));
    // Nothing is written outside the projects folder: its parents are watched.
    const std::filesystem::path above = std::filesystem::path(projects).parent_path().parent_path();

    struct Case {
        const char* what;
        std::string held;   // what the drive comes with
        std::string title;  // the uploaded project's file name; empty: "Uploaded #n"
        std::string shown = {};  // the window shows it so, when not as the title
    };
    const Case cases[] = {
        {"a relative path that climbs out", "../../x.KOR3", "x.KOR3"},
        {"an absolute path", "../../../../../../../../../etc/x", "x"},
        {"an absolute path", "/etc/cron.d/evil.KOR3", "evil.KOR3"},
        {"a name with a zero", std::string("ok.KOR3\0../../evil.KOR3", 23), "ok.KOR3"},
        {"control characters", "a\tb\x1b]0;x\x07\r\nc.KOR3", "ab]0;xc.KOR3"},
        {"bytes that are no text", "\xff\xfe" "belt.KOR3", "\xef\xbf\xbd\xef\xbf\xbd" "belt.KOR3", "??belt.KOR3"},
        {"a path cut at 32 bytes", "/home/operator1/Documents/Coldme", "Coldme"},
        {"a folder only", "/home/operator1/..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + std::string(": ") + c.held);
        ASSERT_NO_FATAL_FAILURE(DriveHoldsName(c.held));
        boxes.clear();
        ZentarBaseDoc* copy = UploadAll(frame, kor3);
        ASSERT_NE(copy, nullptr) << AllBoxes();
        const std::string title = TitleOf(copy);
        EXPECT_TRUE(PlainTitle(title)) << title;
        const std::string shown = !c.shown.empty() ? c.shown : c.title.empty() ? std::string("Uploaded #") : c.title;
        EXPECT_NE(title.find("[" + shown), std::string::npos) << title;
        std::string written;
        const std::string proposed = SaveAsProposed(frame, written);
        ProposedAndWrittenInTheProjects(proposed, written, c.title);
        std::filesystem::remove(written);
        ASSERT_TRUE(CloseAll(app, kor3));
    }

    // Device > Upload Drive into a new project, then Save.
    for (const Case& c : {cases[0], cases[2], cases[4]}) {
        SCOPED_TRACE(std::string("Upload Drive: ") + c.what);
        ASSERT_NO_FATAL_FAILURE(DriveHoldsName(c.held));
        ZentarBaseDoc* fresh = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
        ASSERT_NE(fresh, nullptr);
        ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*fresh));
        PickFirstScannedDevice(nullptr, nullptr);
        ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
        ASSERT_TRUE(fresh->IsConnected()) << AllBoxes();
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
        EXPECT_TRUE(PlainTitle(TitleOf(fresh))) << TitleOf(fresh);
        std::string written;
        const std::string proposed = SaveAsProposed(frame, written);
        ProposedAndWrittenInTheProjects(proposed, written, "");
        std::filesystem::remove(written);
        ASSERT_TRUE(CloseAll(app, kor3));
    }
    for (const char* name : {"x.KOR3", "x", "evil.KOR3", "ok.KOR3"}) {
        EXPECT_FALSE(std::filesystem::exists(above / name)) << (above / name);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/etc") / name));
    }

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace
