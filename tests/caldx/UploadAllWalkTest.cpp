// Upload All as a user meets it with a drive of each kind as it comes, never
// downloaded to: the toolbar's Upload All, the drive picked in its dialog,
// says that a drive holding no project has none to give, or takes the
// registers of a register-mapped drive without a word, and never takes the
// line for lost; then a new project with a value typed on its page goes to
// the drive through Device > Download, and Upload All brings that value back
// into a project of its own. Over the serial line and over Modbus TCP.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UploadAllChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace aft;

namespace uploadall {

enum class Line { Serial, Tcp };

struct Kind {
    const char* name;      // as the New dialog offers it
    UINT templateId;
    const char* drive;     // the simulator's control command that makes the drive as it comes
    const char* page;      // the page a value is typed on
    const char* label;     // the field typed
    const char* typed;
    const char* fresh;     // what Upload All says of the drive as it comes; null: it takes what the drive holds
};

struct Case {
    Kind kind;
    Line line;
};

class UploadAllWalk : public roundtrip::SimDriveTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        SimDriveTest::SetUp();
        const Line line = GetParam().line;
        if (line == Line::Serial) {
            ASSERT_NO_FATAL_FAILURE(roundtrip::ProgramOnTheSerialLine(sim, home.Shared(), ini, true));
        } else {
            roundtrip::MotorFilesListingNoMotor(home.Shared(), true);
            ASSERT_TRUE(sim.Ok());
            // The scanners look at the drive's loopback address only.
            auto set = [this](const char* section, const std::string& key, const std::string& value) {
                WritePrivateProfileString(section, key.c_str(), value.c_str(), ini.c_str());
            };
            set("TCP", "Port", std::to_string(sim.TcpPort()));
            set("Commhub", "DirectReadTimeout", "20000");
            for (int port = 1; port <= 8; ++port) set("Scanner", "Scan COM" + std::to_string(port), "0");
            set("Scanner", "Scan COM256", "0");
            for (auto [key, value] : {std::pair<const char*, const char*>{"EthStartAddrA", "127"},
                                      {"EthStartAddrB", "0"}, {"EthStartAddrC", "0"}, {"EthStartAddrD", "1"},
                                      {"EthEndAddrD", "1"}})
                set("Scanner", key, value);
        }
        // The scan asks the drive's Modbus id only.
        WritePrivateProfileString("Modbus", "MinNode", "1", ini.c_str());
        WritePrivateProfileString("Modbus", "MaxNode", "1", ini.c_str());
        for (const char* key : {"M1", "M2", "M3"}) WritePrivateProfileString("General", key, "0", ini.c_str());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
        m_previous = roundtrip::AnswerAsAUserWhileProjectsTravel(boxes);
    }
    std::string Address() const { return GetParam().line == Line::Serial ? "COM 7:" : "127.0.0.1"; }

    // Upload All from the toolbar with the drive picked in its dialog: the
    // project it made, if any (null when none came).
    ZentarBaseDoc* UploadAll(MainFrame* frame, QdMultiDocTemplate* kind) {
        const size_t before = kind->GetDocuments().size();
        bool listed = false;
        InUploadAllPick(&listed, Address());
        EXPECT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Upload All")));
        EXPECT_TRUE(listed);
        if (kind->GetDocuments().size() <= before) return nullptr;
        return dynamic_cast<ZentarBaseDoc*>(kind->GetDocuments().back());
    }
    // Every project closed, keeping none.
    static bool CloseAll(AServerApp& app, QdMultiDocTemplate* kind) {
        app.CloseAllDocuments(TRUE);
        return ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return kind->GetDocuments().empty();
        });
    }
};

TEST_P(UploadAllWalk, ADriveAsItComesSaysSoAndADownloadedValueComesBack) {
    const Kind& kind = GetParam().kind;
    ASSERT_TRUE(sim.Cmd(kind.drive));
    AServerApp app(InstanceNamed("CaldxUploadAllWalk-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* tmpl = FindTemplate(app, kind.templateId);
    ASSERT_NE(tmpl, nullptr);

    // The drive as it comes: a drive that holds no project says so, and no
    // project is left open; one whose registers are its project gives them.
    // The line is never taken for lost.
    ZentarBaseDoc* first = UploadAll(frame, tmpl);
    for (const std::string& b : boxes) EXPECT_EQ(b.find("disconnected"), std::string::npos) << AllBoxes();
    if (kind.fresh) {
        EXPECT_EQ(first, nullptr);
        ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
        EXPECT_NE(boxes[0].find(kind.fresh), std::string::npos) << AllBoxes();
    } else {
        EXPECT_NE(first, nullptr) << AllBoxes();
        for (const std::string& b : boxes) EXPECT_NE(b.find("upload the NVM values"), std::string::npos) << AllBoxes();
    }
    ASSERT_TRUE(CloseAll(app, tmpl));
    boxes.clear();

    // A new project with the value typed goes to the drive.
    ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QString::fromUtf8(kind.name));
    ASSERT_NE(made, nullptr);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QString::fromUtf8(kind.page)));
    ASSERT_TRUE(hands::Enter(view, QString::fromUtf8(kind.label), QString::fromUtf8(kind.typed)));
    hands::ScannerVisit visit;
    hands::InScannerPick(&visit, {127, 0, 0, 1, 1}, Address(), "1");
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    ASSERT_TRUE(visit.listed);
    ASSERT_TRUE(ProcessUntil([&] { return made->IsConnected() == TRUE; })) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_TRUE(CloseAll(app, tmpl));
    boxes.clear();

    // Upload All brings the drive's project, with the value typed.
    ZentarBaseDoc* copy = UploadAll(frame, tmpl);
    ASSERT_NE(copy, nullptr) << AllBoxes();
    for (const std::string& b : boxes) EXPECT_NE(b.find("upload the NVM values"), std::string::npos) << AllBoxes();
    view = dynamic_cast<ZentarView*>(copy->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QString::fromUtf8(kind.page)));
    EXPECT_EQ(hands::Shown(view, QString::fromUtf8(kind.label)), kind.typed);

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

const char* const kNoProject = "The device holds no project to upload";
const Kind kKinds[] = {
    {"Vyx-P Setup", 3321, R"({"cmd":"vyxp"})", "Setup", "Name", "Spindle7",
     "The current application cannot be uploaded because it either does not exist"},
    {"Kor-3 Setup", 3290, R"({"cmd":"kor3"})", "Setup", "Name", "Spindle7", kNoProject},
    {"Kor-4 Setup", 3296, R"({"cmd":"kor4"})", "Setup", "Name", "Spindle7", kNoProject},
    {"Ostrel Rk Setup", 3303, R"({"cmd":"option_module"})", "Setup", "Name", "Spindle7", "does not exist"},
    {"Vyx-B Setup", 3318, R"({"cmd":"register_mapped","kind":"vyxb"})", "Setup", "Axis Name", "Spindle7", nullptr},
    {"Vyx-I Setup", 3319, R"({"cmd":"register_mapped","kind":"vyxi"})", "Setup", "Axis Name", "Spindle7", nullptr},
    {"Vyx-IDN Setup", 3320, R"({"cmd":"register_mapped","kind":"vyxidn"})", "Setup", "Axis Name", "Spindle7", nullptr},
    {"Wyb Setup", 3314, R"({"cmd":"register_mapped","kind":"wyb"})", "Setup", "Axis Name", "Spindle7", nullptr},
    {"Wyi Setup", 3315, R"({"cmd":"register_mapped","kind":"wyi"})", "Setup", "Axis Name", "Spindle7", nullptr},
    {"WyiDn Setup", 3316, R"({"cmd":"register_mapped","kind":"wyidn"})", "Setup", "Axis Name", "Spindle7", nullptr},
    {"Ovm with Kor-2 Setup", 3324, R"({"cmd":"register_mapped","kind":"kor2"})", "Setup", "Axis Name", "Spindle7", nullptr},
    {"Ovm Setup", 3323, R"({"cmd":"register_mapped","kind":"ovm"})", "Setup", "Axis Name", "Spindle7", nullptr},
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Kind& k : kKinds)
        for (Line line : {Line::Serial, Line::Tcp}) cases.push_back({k, line});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, UploadAllWalk, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             std::string name = i.param.kind.name;
                             name = name.substr(0, name.rfind(" Setup"));
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + (i.param.line == Line::Serial ? "_Serial" : "_Tcp");
                         });

}  // namespace uploadall
