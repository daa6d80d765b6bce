// The README's "Using the program" walked as a new user walks it, through
// the widgets a user touches and nothing else: `scripts/run --sim` starts
// the simulated device and this program in place of the program, with a
// fresh user folder and the shipped settings. File > New makes a Kor-3
// project; values are typed on its Setup page, the Modbus Id among them;
// the toolbar's Download opens the scanner, where the device's address is
// typed as the range, Start Scan pressed and the device's row chosen; the
// drive takes the project over Modbus TCP. Device > Disconnect lets it go.
// A second new project, given the drive's Modbus Id on its Setup page,
// takes the drive's project with Device > Upload Drive through the same
// scanner (a second scan finds what the first found): the values typed in
// the first arrive. Saved with the toolbar's Save, closed through the
// File menu and opened again from the File menu's list of recent files,
// it shows them still.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "platform/gui/msgbox.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/UserHands.h"
#include "zentar/CZentarFileSave.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace aft;

namespace {

// The device's address as a user types it into the scanner's range.
constexpr std::array<int, 5> kLocalhost{127, 0, 0, 1, 1};

// The values a user types on the Setup page, by the label beside them.
using Values = std::map<std::string, std::string>;
const Values& Typed() {
    static const Values typed{
        {"Modbus Id", "1"},
        {"Line Voltage", "400"},
        {"Dual Loop Motor Enc Revs", "4"},
        {"Name", "Road"},
    };
    return typed;
}

class UserRoad : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            // The drive's non-volatile values stay where they are.
            if (r.text.find("upload the NVM values") != std::string::npos) return IDNO;
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
        CZentarFileSave::SetAnswerer([this](CZentarFileSave& dlg) {
            dlg.Answer(path, FALSE);
            return true;
        });
    }
    void TearDown() override {
        CZentarFileSave::SetAnswerer({});
        plat::SetMessageBoxAnswerer(m_previous);
    }
    ZentarBaseDoc* Active() { return dynamic_cast<ZentarBaseDoc*>(frame->GetActiveQdDoc()); }
    ZentarView* ViewOf(ZentarBaseDoc* doc) { return doc ? dynamic_cast<ZentarView*>(doc->GetFirstView()) : nullptr; }
    // File > New, the kind picked in the tree of families; the new project.
    ZentarBaseDoc* NewKor3() {
        ZentarBaseDoc* before = Active();
        ChooseInNewDialog(QStringLiteral("Kor-3 Setup"));
        if (!menus::Choose(frame, "&File", "&New")) return nullptr;
        if (!ProcessUntil([&] { return Active() && Active() != before; }, 20000)) return nullptr;
        return Active();
    }
    // The Setup page of the project shows these values.
    Values SetupValues(ZentarBaseDoc* doc) {
        Values shown;
        ZentarView* view = ViewOf(doc);
        if (!view || !hands::ClickNode(view, QStringLiteral("Setup"))) return shown;
        for (const auto& [label, value] : Typed())
            if (QLineEdit* field = hands::Field(view, QString::fromStdString(label)))
                shown[label] = field->text().toStdString();
        return shown;
    }
    std::string AllBoxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }

    TempHome home;
    MainFrame* frame = nullptr;
    std::string path;
    std::vector<std::string> boxes;
    plat::MessageBoxAnswerer m_previous;
};

TEST_F(UserRoad, TheReadmesStepsFromNewProjectToReopenedUpload) {
    ASSERT_NE(std::getenv("CALDX_TCP_PORT"), nullptr) << "start this program through scripts/run --sim";
    path = home.File("road.kor3");
    AServerApp::Environment env;
    env.instanceName = "CaldxUserRoad-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    frame = app.Frame();

    // Step 2: File > New, Kor-3 > Kor-3 Setup; values typed on its Setup page.
    ZentarBaseDoc* made = NewKor3();
    ASSERT_NE(made, nullptr);
    ZentarView* view = ViewOf(made);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    for (const auto& [label, value] : Typed()) {
        QLineEdit* field = hands::Field(view, QString::fromStdString(label));
        ASSERT_NE(field, nullptr);
        hands::Type(field, QString::fromStdString(value));
    }
    EXPECT_EQ(SetupValues(made), Typed());

    // Steps 3 and 4: the toolbar's Download; in the scanner, the device's
    // address typed as the range, Start Scan, its row, OK.
    hands::ScannerVisit download;
    hands::InScannerPick(&download, kLocalhost, "127.0.0.1", "1");
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Download")));
    EXPECT_EQ(download.title, "Download to Device ID 1");
    ASSERT_TRUE(download.listed);
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_OK) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_FALSE(made->IsConnected());

    // Step 5: a second new project, given the drive's Modbus Id on its
    // Setup page, takes the drive's project with Device > Upload Drive
    // through the same scanner.
    ZentarBaseDoc* copy = NewKor3();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, made);
    ASSERT_TRUE(hands::ClickNode(ViewOf(copy), QStringLiteral("Setup")));
    QLineEdit* id = hands::Field(ViewOf(copy), QStringLiteral("Modbus Id"));
    ASSERT_NE(id, nullptr);
    hands::Type(id, QStringLiteral("1"));
    boxes.clear();
    hands::ScannerVisit upload;
    hands::InScannerPick(&upload, kLocalhost, "127.0.0.1", "1");
    ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
    EXPECT_EQ(upload.title, "Upload from Device ID 1");
    ASSERT_TRUE(upload.listed);
    EXPECT_TRUE(copy->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_EQ(SetupValues(copy), Typed()) << AllBoxes();
    // Only the question whether the drive's non-volatile values come too.
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("upload the NVM values"), std::string::npos) << AllBoxes();

    // Step 6: Save (toolbar), File > Close, and the file opened again from
    // the File menu's recent files.
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Save")));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    auto open = [&](ZentarBaseDoc* doc) {
        for (const auto& t : app.GetTemplates())
            for (auto* d : t->GetDocuments())
                if (d == doc) return true;
        return false;
    };
    // (The program's own event loop deletes the closed window; the test's
    // waits delete it themselves.)
    ASSERT_TRUE(ProcessUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !open(copy);
        },
        20000));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&1 " + path));
    ASSERT_TRUE(ProcessUntil([&] { return Active() && Active()->GetPathName() == path; }, 20000));
    EXPECT_EQ(SetupValues(Active()), Typed());

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace
