// A Kor-3 project set up on its pages goes to the drive and comes back
// whole, as a user works: File > New, one value changed on every page
// through the page's own controls, the drive's Modbus Id typed on the Setup
// page, Device > Download to the simulated drive the scanner dialog finds on
// the serial line, Device > Disconnect, and a second new project's Device >
// Upload Drive. The whole registry of the upload is compared with the one
// that was sent.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "registry/CoRegistry.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/PageEdits.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "tests/registry/WholeTransfer.h"
#include "tests/sim/SimDevice.h"
#include "trace/Utils.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace aft;

namespace {

class PagesToTheDrive : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        GetINIFileName(ini);
        ASSERT_NO_FATAL_FAILURE(roundtrip::ProgramAtTheSerialDrive(sim, home.Shared(), ini));
        m_previous = roundtrip::AnswerAsAUserWhileProjectsTravel(boxes);
    }
    void TearDown() override {
        plat::SetMessageBoxAnswerer(m_previous);
        ::unsetenv("CALDX_COM7");
    }
    std::string AllBoxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }
    // The drive's Modbus Id typed on the project's Setup page.
    static void TypeTheDrivesId(ZentarBaseDoc& doc) {
        auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
        QLineEdit* id = hands::Field(view, QStringLiteral("Modbus Id"));
        ASSERT_NE(id, nullptr);
        hands::Type(id, QStringLiteral("1"));
    }

    TempHome home;
    SimDevice sim;
    std::string ini;
    std::vector<std::string> boxes;
    plat::MessageBoxAnswerer m_previous;
};

TEST_F(PagesToTheDrive, AProjectSetUpOnItsPagesIsDownloadedAndUploadedBackWhole) {
    AServerApp::Environment env;
    env.instanceName = "CaldxPagesToTheDrive-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrame* frame = app.Frame();
    frame->resize(1100, 800);
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(made, nullptr);
    const std::vector<std::string> edited = pageedits::EditOnEveryPage(*made);
    std::string list;
    for (const std::string& e : edited) list += e + "\n";
    EXPECT_EQ(pageedits::NotEdited(edited, pageedits::kKor3PageKinds), "") << "edited:\n" << list;
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesId(*made));
    // The drive is one of the project's drive type (the pages may have
    // chosen another) at its revisions.
    ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, *made));

    boxes.clear();
    std::string title;
    PickFirstScannedDevice(&title, nullptr);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    EXPECT_EQ(title, "Download to Device ID 1");
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_OK);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_FALSE(made->IsConnected());

    ZentarBaseDoc* copy = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesId(*copy));
    boxes.clear();
    title.clear();
    PickFirstScannedDevice(&title, nullptr);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
    EXPECT_EQ(title, "Upload from Device ID 1");
    EXPECT_TRUE(copy->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    // Only the question whether the drive's non-volatile values come too.
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("upload the NVM values"), std::string::npos) << AllBoxes();

    // The pages of what does not travel write their own working values.
    EXPECT_EQ(wholetransfer::DifferencesBut(made->GetCoRegistry(), copy->GetCoRegistry(),
                                            {{"FaultLog.", "the device's fault history, cleared by a command given live"},
                                             {"Capture.", "live position capture"},
                                             {"Graph.", "the chart page's capture, sent by its Run button"}}),
              "")
        << "edited:\n" << list;

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace
