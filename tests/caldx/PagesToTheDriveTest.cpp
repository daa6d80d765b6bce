// A Kor-3 or Kor-4 project set up on its pages goes to the drive and comes back
// whole, as a user works: File > New, one value changed on every page
// through the page's own controls, the drive's Modbus Id typed on the Setup
// page, Device > Download to the simulated drive the scanner dialog finds
// over Modbus TCP or on the serial line, Device > Disconnect, and a second
// new project's Device > Upload Drive. The whole registry of the upload is
// compared with the one that was sent. The jogs and the homes are edited on
// an uploaded project and go the same way, also through File > Save, over
// Modbus TCP and the serial line. The option module's I/O lines,
// set up on its I/O Setup pages, go to its drive and come back the same way.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "projmodel/CPrintOptionsDlg.h"
#include "projmodel/UAppCommonInstance.h"
#include "projmodel/ZentarViewkitLookup.h"
#include "projmodel/io/Analog.h"
#include "registry/DescNode.h"
#include "registry/VariantInt.h"
#include "registry/CoRegistry.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/appframe/PdfText.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/FieldRules.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/PageEdits.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/StartedProgram.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "tests/registry/LiveValues.h"
#include "tests/registry/WholeTransfer.h"
#include "tests/sim/SimDevice.h"
#include "tests/zentar/RegisterMappedSim.h"
#include "registry/TraceLog.h"
#include "zentar/family/RegisterMappedDoc.h"
#include "zentar/family/Kor2Doc.h"
#include "zentar/family/OvmDoc.h"
#include "zentar/family/VyxDoc.h"
#include "trace/Utils.h"
#include "zentar/CZentarFileSave.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTimer>
#include <QTreeView>
#include <QAbstractButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace aft;

namespace {

// A value below prefix changed through a typed field of the shown page,
// as a user types it (pageedits::OtherTexts and Return), the fields in
// page order; the field and what changed, one a line, come back in what.
bool EditAValueOf(ZentarView* view, CoRegistry& reg, const std::string& prefix, std::string& what) {
    QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
    if (!page) return false;
    std::vector<QPointer<QLineEdit>> fields;
    for (QLineEdit* f : page->findChildren<QLineEdit*>()) fields.emplace_back(f);
    for (const QPointer<QLineEdit>& field : fields) {
        if (!field || !field->isVisibleTo(page) || !field->isEnabled() || field->isReadOnly()) continue;
        for (const std::string& text : pageedits::OtherTexts(field->text().trimmed().toStdString())) {
            const std::vector<wholetransfer::Kept> before = wholetransfer::AllValues(reg);
            pageedits::TypeOver(field, text);
            QApplication::processEvents();
            what = wholetransfer::DifferencesBut(before, reg, {});
            if (what.rfind(prefix, 0) == 0 || what.find("\n" + prefix) != std::string::npos) {
                what = "field " + std::to_string(pageedits::ControlId(field, page)) + ":\n" + what;
                return true;
            }
            if (!field) break;
        }
    }
    return false;
}

class PagesToTheDrive : public roundtrip::SerialDriveTest {};

// The drive reached as a user reaches it, over Modbus TCP (the drive's
// address typed in the scanner) or over the serial line.
enum class Line { Tcp, Serial };

class LineTravel : public PagesToTheDrive, public ::testing::WithParamInterface<Line> {
protected:
    void SetUp() override {
        PagesToTheDrive::SetUp();
        if (HasFatalFailure() || GetParam() != Line::Tcp) return;
        // The scanner looks on the network only.
        for (int port = 1; port <= 8; ++port)
            WritePrivateProfileString("Scanner", ("Scan COM" + std::to_string(port)).c_str(), "0", ini.c_str());
        WritePrivateProfileString("Scanner", "Scan Ethernet", "1", ini.c_str());
    }
    void TearDown() override {
        CZentarFileSave::SetAnswerer({});
        PagesToTheDrive::TearDown();
    }
    // The Device menu's entry run, the drive picked in the scanner it opens
    // as a user picks it on the line: on the network the drive's address
    // typed as the range, Start Scan and its row; on the serial line the
    // first drive listed. The scanner's title comes back.
    std::string Travel(MainFrame* frame, const char* entry) {
        std::string title;
        hands::ScannerVisit visit;
        if (GetParam() == Line::Tcp)
            hands::InScannerPick(&visit, {127, 0, 0, 1, 1}, "127.0.0.1", "1");
        else
            PickFirstScannedDevice(&title, nullptr);
        boxes.clear();
        EXPECT_TRUE(menus::Choose(frame, "&Device", entry));
        return GetParam() == Line::Tcp ? visit.title : title;
    }
    // File > New of the kind, the drive's Modbus Id typed on its Setup page,
    // Device > Upload Drive from the drive picked in the scanner and Device >
    // Disconnect: the new project, online after the upload; null when it is
    // not made.
    ZentarBaseDoc* UploadIntoANewProject(AServerApp& app, MainFrame* frame, QdMultiDocTemplate* kind,
                                         const QString& name) {
        ZentarBaseDoc* doc = NewProjectThroughMenu(app, kind, name);
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        hands::TypeTheDrivesId(*doc);
        EXPECT_EQ(Travel(frame, "U&pload Drive"), "Upload from Device ID 1");
        EXPECT_TRUE(doc->IsConnected()) << AllBoxes();
        EXPECT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
        return doc;
    }
    // The text of the project's path pane in its status bar.
    static std::string PathPane(ZentarView* view) {
        for (QLabel* pane : view->findChildren<QLabel*>())
            if (pane->property("paneId").toUInt() == ZentarView::ID_PANE_PATH) return pane->text().toStdString();
        return "no path pane";
    }
    // File > Close of the active project, which is asked to keep nothing;
    // true once the kind holds no project.
    static bool CloseThroughMenu(MainFrame* frame, QdMultiDocTemplate* kind) {
        if (!menus::Choose(frame, "&File", "&Close")) return false;
        return ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return kind->GetDocuments().empty();
        });
    }
    // The project's tree node of that kind and instance number, its page
    // shown by a click on its row; null when there is none or no page came.
    static UAppNodeBase* ShowNumbered(ZentarBaseDoc& doc, UAppNodeBase::enumTypeID kind, int number) {
        auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
        if (!view || !doc.GetUApp()) return nullptr;
        for (UAppNodeBase* node : EveryNode(doc.GetUApp()->GetUappRoot())) {
            auto* instance = dynamic_cast<UAppCommonInstance*>(node);
            if (node->GetNodeID() == kind && instance && instance->GetInstance() == number)
                return hands::ClickNode(view, QString::fromStdString(node->GetCaption())) ? node : nullptr;
        }
        return nullptr;
    }
    // The drive as it was last set up: a jog with select lines 0 and 2 and a
    // home, given to a project and downloaded (no command of the program adds
    // one); the project is closed unsaved.
    void DriveHoldsAJogAndAHome(AServerApp& app, QdMultiDocTemplate* kor3) {
        ZentarBaseDoc* seed = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
        ASSERT_NE(seed, nullptr);
        CoRegistry& reg = seed->GetCoRegistry();
        ASSERT_GT(wholetransfer::MakeNestedInstances(reg), 0);
        ASSERT_TRUE(wholetransfer::MakeAHome(reg));
        ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*seed));
        ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, *seed));
        for (wholetransfer::Kept& k : wholetransfer::AllValues(reg))
            if (k.name.rfind("Jog.", 0) == 0 || k.name.rfind("Home.", 0) == 0) held.push_back(std::move(k));
        EXPECT_EQ(Travel(app.Frame(), "Down&load"), "Download to Device ID 1");
        ASSERT_TRUE(seed->IsConnected()) << AllBoxes();
        ASSERT_TRUE(menus::Choose(app.Frame(), "&Device", "&Disconnect"));
        ASSERT_TRUE(CloseThroughMenu(app.Frame(), kor3)) << AllBoxes();
    }

    std::vector<wholetransfer::Kept> held;  // the drive's jogs and homes as it was given them
};

// A module project (or a Vyx-P drive's, whose pages are a module's, or an
// option module's) set up on its pages goes to the drive and comes back whole
// on either line: File > New of the kind, one value changed on every page,
// Device > Download, and a second new project's Device > Upload Drive.
class PagesTravel : public LineTravel {
protected:
    void SetUpOnItsPagesDownloadedAndUploaded(UINT kind, const QString& newName, WORD module);
};
// The drive carrying the motion option module, which holds no identity
// block: the simulated device made that drive (MakeDriveFor's module).
constexpr WORD kOptionModuleDrive = 0xFFFF;
// The drive is one of the project's drive type (the pages may have chosen
// another) at its revisions. The option module's drive is the one its ratings
// name (an upload takes that drive type): the project is set up for it on its
// page.
void MakeTheProjectsDrive(SimDevice& sim, ZentarBaseDoc& made, WORD module) {
    if (module != kOptionModuleDrive) {
        ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, made, module));
        return;
    }
    auto* view = dynamic_cast<ZentarView*>(made.GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Drive Encoder")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Drive Type"), QStringLiteral("Rk 1401")));
}
void PagesTravel::SetUpOnItsPagesDownloadedAndUploaded(UINT kind, const QString& newName, WORD module) {
    if (module == kOptionModuleDrive) ASSERT_TRUE(sim.Cmd(R"({"cmd":"option_module"})"));
    AServerApp app(InstanceNamed("CaldxPagesToTheDrive-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* tmpl = FindTemplate(app, kind);
    ASSERT_NE(tmpl, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, newName);
    ASSERT_NE(made, nullptr);
    const std::vector<std::string> edited = pageedits::EditOnEveryPage(*made);
    std::string list;
    for (const std::string& e : edited) list += e + "\n";
    // A Kor-4's pages are those of a Kor-3.
    if (module == kOptionModuleDrive)
        EXPECT_EQ(pageedits::NotEdited(edited, pageedits::kOptionModulePageKinds), "") << "edited:\n" << list;
    else
        EXPECT_EQ(pageedits::NotEdited(edited, pageedits::kKor3PageKinds), "") << "edited:\n" << list;
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    ASSERT_NO_FATAL_FAILURE(MakeTheProjectsDrive(sim, *made, module));

    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_OK);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_FALSE(made->IsConnected());

    ZentarBaseDoc* copy = UploadIntoANewProject(app, frame, tmpl, newName);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, made);
    // Only the question whether the drive's non-volatile values come too.
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("upload the NVM values"), std::string::npos) << AllBoxes();
    // Its status bar names the line and the drive's address, once.
    if (auto* copyView = dynamic_cast<ZentarView*>(copy->GetFirstView())) {
        const std::string path = GetParam() == Line::Tcp ? "127.0.0.1 #1" : "COM 7: #1";
        EXPECT_TRUE(ProcessUntil([&] { return PathPane(copyView) == path; })) << PathPane(copyView);
    }

    // The pages of what does not travel write their own working values; the
    // live readings the project took while online stay the drive's.
    EXPECT_EQ(livevalues::WithoutLiveValues(wholetransfer::DifferencesBut(
                  made->GetCoRegistry(), copy->GetCoRegistry(),
                  {{"FaultLog.", "the device's fault history, cleared by a command given live"},
                   {"Capture.", "live position capture"},
                   {"Graph.CaptureData", "the chart page's captured samples, read live"},
                   {"Graph.CapturePage", "the page of the capture being read, given live"},
                   {"Graph.TriggerState", "the chart page's Run and Stop, given live"},
                   {"Graph.TriggerState2", "the state of the capture the drive reports"},
                   {"Graph.cvxBufferSizePercent", "worked out by the chart page when it is shown"},
                   {"Graph.cvxTriggerLocation", "worked out by the chart page when it is shown"},
                   {"Graph.cvxSamplePeriod", "worked out by the chart page when it is shown"},
                   {"SerialEE.Timestamp", "stamped in the project by each download; the drive's own memory stays"}})),
              "")
        << "edited:\n" << list;

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}
TEST_P(PagesTravel, AProjectSetUpOnItsPagesIsDownloadedAndUploadedBackWhole) {
    SetUpOnItsPagesDownloadedAndUploaded(3290, QStringLiteral("Kor-3 Setup"), roundtrip::kKor3Module);
}
TEST_P(PagesTravel, AKor4ProjectSetUpOnItsPagesIsDownloadedAndUploadedBackWhole) {
    SetUpOnItsPagesDownloadedAndUploaded(3296, QStringLiteral("Kor-4 Setup"), roundtrip::kKor4Module);
}
TEST_P(PagesTravel, AVyxPProjectSetUpOnItsPagesIsDownloadedAndUploadedBackWhole) {
    SetUpOnItsPagesDownloadedAndUploaded(3321, QStringLiteral("Vyx-P Setup"), roundtrip::kVyxPDrive);
}
TEST_P(PagesTravel, AnOptionModuleProjectSetUpOnItsPagesIsDownloadedAndUploadedBackWhole) {
    SetUpOnItsPagesDownloadedAndUploaded(3303, QStringLiteral("Ostrel Rk Setup"), kOptionModuleDrive);
}

// The jogs and homes of a drive, which no command adds: the drive holds a
// jog with select lines of its own and a home, and a user works with them
// as the program lets one, over Modbus TCP (the drive's address typed in
// the scanner) and over the serial line. A
// new project's Device > Upload Drive brings them; one value is changed on
// the jog's page and on the home's page through their own controls; File >
// Save writes the project, File > Close closes it and File > Open brings
// back the whole registry as it was saved. That project goes to the drive
// with Device > Download, and a further new project's Upload brings back
// the whole registry as it was sent.
class HeldInstancesTravel : public LineTravel {};

TEST_P(HeldInstancesTravel, TheJogAndHomeAnUploadBroughtAreKeptBySaveAndCarriedByDownloadAndUpload) {
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxHeldInstances-", QSize(1100, 800), home.File("held.kor3")));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    const std::string& path = started.path;
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);
    ASSERT_NO_FATAL_FAILURE(DriveHoldsAJogAndAHome(app, kor3));

    ZentarBaseDoc* worked = UploadIntoANewProject(app, frame, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(worked, nullptr);
    CoRegistry& reg = worked->GetCoRegistry();
    // The jog with its select lines and the home came as the drive holds them.
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(wholetransfer::DifferencesBut(held, reg, {}), "");
    auto* view = dynamic_cast<ZentarView*>(worked->GetFirstView());
    ASSERT_NE(view, nullptr);
    // On the page of the jog with select lines a value of that jog changes;
    // on home 0's page one of the homes' set-up.
    const struct {
        UAppNodeBase::enumTypeID kind;
        int number;
        const char* prefix;
    } pages[] = {{UAppNodeBase::idJog, 1, "Jog.1."}, {UAppNodeBase::idHome, 0, "Home."}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.prefix);
        ASSERT_NE(ShowNumbered(*worked, page.kind, page.number), nullptr) << "no page of an uploaded " << page.prefix;
        std::string what;
        EXPECT_TRUE(EditAValueOf(view, reg, page.prefix, what)) << what;
    }

    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    const std::vector<wholetransfer::Kept> saved = wholetransfer::AllValues(reg);
    ASSERT_TRUE(CloseThroughMenu(frame, kor3)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Open..."));
    ASSERT_TRUE(ProcessUntil([&] { return kor3->GetDocuments().size() == 1u; }));
    auto* reopened = dynamic_cast<ZentarBaseDoc*>(kor3->GetDocuments().front());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(livevalues::WithoutLiveValues(wholetransfer::DifferencesBut(
                  saved, reopened->GetCoRegistry(),
                  {{"FaultLog.ClearLog", "the fault log page's command, given live"},
                   {"Capture.", "the capture page's working table of the live position capture"},
                   {"Graph.CaptureData", "the chart page's captured samples, read live"},
                   {"Graph.CapturePage", "the page of the capture being read, given live"},
                   {"Graph.TriggerState", "the chart page's Run and Stop, given live"},
                   {"Graph.TriggerState2", "the state of the capture the drive reports"},
                   {"Graph.cvxBufferSizePercent", "worked out by the chart page when it is shown"},
                   {"Graph.cvxTriggerLocation", "worked out by the chart page when it is shown"},
                   {"Graph.cvxSamplePeriod", "worked out by the chart page when it is shown"},
                   {"SerialEE.Timestamp", "stamped in the project by each download; the drive's own memory stays"}})),
              "");

    ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, *reopened));
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    EXPECT_TRUE(reopened->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ZentarBaseDoc* copy = UploadIntoANewProject(app, frame, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(wholetransfer::DifferencesBut(reopened->GetCoRegistry(), copy->GetCoRegistry(),
                                            {{"FaultLog.", "the device's fault history, cleared by a command given live"},
                                             {"Capture.", "live position capture"},
                                             {"Graph.CaptureData", "the chart page's captured samples, read live"},
                                             {"Graph.CapturePage", "the page of the capture being read, given live"},
                                             {"Graph.TriggerState", "the chart page's Run and Stop, given live"},
                                             {"Graph.TriggerState2", "the state of the capture the drive reports"},
                                             {"Graph.cvxBufferSizePercent", "worked out by the chart page when it is shown"},
                                             {"Graph.cvxTriggerLocation", "worked out by the chart page when it is shown"},
                                             {"Graph.cvxSamplePeriod", "worked out by the chart page when it is shown"}}),
              "");
}

// The option module's I/O lines set up on its I/O Setup pages, as a user sets
// them up: on the Drive I/O Setup page a line given direction 1 (an output)
// has its debounce time greyed and one given 0 (an input) takes one; the
// debounce times typed there and on the Module I/O Setup page go to the
// drive with Device > Download, and a new project's Device > Upload Drive
// brings them back onto its pages.
class IoSetupTravel : public LineTravel {
protected:
    // The page of the node with that caption shown, as a click on its row shows it.
    static ZentarView* ShowPage(ZentarBaseDoc& doc, const char* caption) {
        auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
        return view && hands::ClickNode(view, QString::fromUtf8(caption)) ? view : nullptr;
    }
    static QString Shown(ZentarView* view, const char* label) {
        QLineEdit* field = hands::Field(view, QString::fromUtf8(label));
        return field ? field->text().trimmed() : QStringLiteral("<no field>");
    }
};
TEST_P(IoSetupTravel, TheOptionModulesLineSettingsTypedOnItsIoSetupPagesGoToTheDriveAndComeBack) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"option_module"})"));
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxIoSetupTravel-", QSize(1100, 800)));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    QdMultiDocTemplate* kind = FindTemplate(app, 3303);
    ASSERT_NE(kind, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, kind, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(made, nullptr);

    ZentarView* view = ShowPage(*made, "Drive I/O Setup");
    ASSERT_NE(view, nullptr);
    // Line 2 an output, line 3 an input, each typed as a user types it.
    const struct {
        const char* direction;
        const char* typed;
        const char* debounce;
        bool takesDebounce;
    } lines[] = {{"Direction of line 2", "1", "Debounce Time of line 2", false},
                 {"Direction of line 3", "0", "Debounce Time of line 3", true}};
    for (const auto& line : lines) {
        SCOPED_TRACE(line.direction);
        QLineEdit* direction = hands::Field(view, QString::fromUtf8(line.direction));
        ASSERT_NE(direction, nullptr);
        ASSERT_TRUE(direction->isEnabled());
        hands::Type(direction, QString::fromUtf8(line.typed));
        QLineEdit* debounce = hands::Field(view, QString::fromUtf8(line.debounce));
        ASSERT_NE(debounce, nullptr);
        EXPECT_EQ(debounce->isEnabled(), line.takesDebounce);
    }
    hands::Type(hands::Field(view, QStringLiteral("Debounce Time of line 3")), QStringLiteral("12"));
    hands::Type(hands::Field(view, QStringLiteral("Debounce Time of input 5")), QStringLiteral("9"));
    view = ShowPage(*made, "Module I/O Setup");
    ASSERT_NE(view, nullptr);
    hands::Type(hands::Field(view, QStringLiteral("Debounce Time of input 2")), QStringLiteral("7"));
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));

    boxes.clear();
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    ZentarBaseDoc* copy = UploadIntoANewProject(app, frame, kind, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, made);
    view = ShowPage(*copy, "Drive I/O Setup");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Shown(view, "Direction of line 2"), QStringLiteral("1"));
    EXPECT_EQ(Shown(view, "Direction of line 3"), QStringLiteral("0"));
    EXPECT_EQ(Shown(view, "Debounce Time of line 3"), QStringLiteral("12"));
    EXPECT_EQ(Shown(view, "Debounce Time of input 5"), QStringLiteral("9"));
    EXPECT_FALSE(hands::Field(view, QStringLiteral("Debounce Time of line 2"))->isEnabled());
    view = ShowPage(*copy, "Module I/O Setup");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Shown(view, "Debounce Time of input 2"), QStringLiteral("7"));
}

// The drive's analog outputs set up on their page as a user sets them up:
// output 2 switched on, TorqueCommand picked from its source list (the page
// offers that source's default range, taken) and its maximum user value
// typed; output 1 switched on, its source the user's own variable, typed as
// its module source. Device > Download sends them and a new project's Device
// > Upload Drive brings them back onto its page; File > Save As, Close and
// Open keep them. The only box on the way is the offer of the range.
class AnalogOutputsTravel : public LineTravel {
protected:
    static ZentarView* ShowPage(ZentarBaseDoc& doc) {
        auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
        return view && hands::ClickNode(view, QStringLiteral("Analog Outputs")) ? view : nullptr;
    }
    static QAbstractButton* Switch(ZentarView* view, int output) {
        return hands::Labelled<QAbstractButton>(view, QStringLiteral("Output %1 Channel Enable").arg(output));
    }
    static void SwitchOn(ZentarView* view, int output) {
        QAbstractButton* on = Switch(view, output);
        ASSERT_NE(on, nullptr) << output;
        ASSERT_FALSE(on->isChecked()) << output;
        on->setFocus();
        QTest::keyClick(on, Qt::Key_Space);
        ASSERT_TRUE(ProcessUntil([&] { return on->isChecked(); })) << output;
    }
    // The list opened (F4), the entry gone to in it and taken with Return:
    // one choice, as a click on the entry makes it.
    static void Pick(ZentarView* view, const QString& label, const QString& entry) {
        QComboBox* list = hands::Labelled<QComboBox>(view, label);
        ASSERT_NE(list, nullptr) << label.toStdString();
        const int at = list->findText(entry);
        ASSERT_GE(at, 0) << label.toStdString() << " offers no " << entry.toStdString();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F4);
        QAbstractItemView* entries = list->view();
        ASSERT_TRUE(ProcessUntil([&] { return entries->isVisible(); }));
        entries->setCurrentIndex(entries->model()->index(at, list->modelColumn()));
        QTest::keyClick(entries, Qt::Key_Return);
        ASSERT_TRUE(ProcessUntil([&] { return list->currentIndex() == at && !entries->isVisible(); }))
            << label.toStdString();
    }
    // What the page of a project shows of the channels set up.
    static void ExpectSetUp(ZentarView* page, const char* road) {
        SCOPED_TRACE(road);
        ASSERT_NE(page, nullptr);
        for (int output : {1, 2}) {
            QAbstractButton* on = Switch(page, output);
            ASSERT_NE(on, nullptr) << output;
            EXPECT_TRUE(on->isChecked()) << output;
        }
        EXPECT_EQ(hands::Shown(page, QStringLiteral("Output 2 Source")), "TorqueCommand");
        EXPECT_EQ(hands::Shown(page, QStringLiteral("Output 2 Max User Value")), "250");
        // The torque command's values are in the torque units, a new
        // project's "%" (percent of the continuous current).
        EXPECT_EQ(hands::Beside(page, QStringLiteral("Output 2 Max User Value")), "%");
        EXPECT_EQ(hands::Beside(page, QStringLiteral("Output 2 Min User Value")), "%");
        EXPECT_EQ(hands::Shown(page, QStringLiteral("Output 2 Max Output Value")), "10");
        EXPECT_EQ(hands::Shown(page, QStringLiteral("Output 1 Source")), "CustomVariable");
        EXPECT_EQ(hands::Shown(page, QStringLiteral("Output 1 Module Source")), "MotorAxis.PosnFeedback");
    }
    // File > Print of the project, every section chosen, to a PDF file
    // chosen in Print Setup: the report's text.
    // The action runs on the next modal dialog once it shows.
    static void WhenShown(std::function<void(QWidget*)> action) {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, action] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (!dlg || !timer->isActive()) return;
            timer->stop();
            timer->deleteLater();
            action(dlg);
        });
        timer->start();
    }
    static void Press(QWidget* dlg, int id) {
        if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, id))) b->click();
    }
    std::string PrintedReport(MainFrame* frame) {
        const std::string pdf = home.File("analog-outputs.pdf");
        std::filesystem::remove(pdf);
        WhenShown([&](QWidget* setup) {
            if (auto* name = setup->findChild<QLineEdit*>(QStringLiteral("filename"))) name->setText(QString::fromStdString(pdf));
            qobject_cast<QDialog*>(setup)->accept();
        });
        EXPECT_TRUE(menus::Choose(frame, "&File", "P&rint Setup..."));
        WhenShown([&](QWidget* print) {
            WhenShown([](QWidget* options) {
                Press(options, CPrintOptionsDlg::kSelectAll);
                Press(options, IDOK);
            });
            qobject_cast<QDialog*>(print)->accept();
        });
        EXPECT_TRUE(menus::Choose(frame, "&File", "&Print..."));
        EXPECT_TRUE(std::filesystem::exists(pdf));
        return PdfText(pdf);
    }
};
TEST_P(AnalogOutputsTravel, TheChannelsSetUpOnTheirPageGoToTheDriveAndComeBackAndAreSaved) {
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxAnalogOutputsTravel-", QSize(1100, 800), home.File("analog-outputs.kor3")));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    const std::string& path = started.path;
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(made, nullptr);

    ZentarView* view = ShowPage(*made);
    ASSERT_NE(view, nullptr);
    // A channel switched off shows its switch alone.
    EXPECT_EQ(hands::Labelled<QComboBox>(view, QStringLiteral("Output 2 Source")), nullptr);
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(SwitchOn(view, 2));
    ASSERT_NO_FATAL_FAILURE(Pick(view, QStringLiteral("Output 2 Source"), QStringLiteral("TorqueCommand")));
    ASSERT_TRUE(ProcessUntil([&] { return hands::Shown(view, QStringLiteral("Output 2 Max User Value")) == "300"; }))
        << "the source's default range taken: " << hands::Shown(view, QStringLiteral("Output 2 Max User Value"));
    EXPECT_EQ(hands::Shown(view, QStringLiteral("Output 2 Min Output Value")), "-10");
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Output 2 Max User Value"), QStringLiteral("250")));
    ASSERT_NO_FATAL_FAILURE(SwitchOn(view, 1));
    ASSERT_NO_FATAL_FAILURE(Pick(view, QStringLiteral("Output 1 Source"), QStringLiteral("CustomVariable")));
    ASSERT_TRUE(ProcessUntil([&] { return hands::Labelled<QLineEdit>(view, QStringLiteral("Output 1 Module Source")); }))
        << "a custom source shows the box its variable is typed into";
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Output 1 Module Source"), QStringLiteral("MotorAxis.PosnFeedback")));
    EXPECT_EQ(boxes, std::vector<std::string>{vmAnalog::kDefaultQuestion}) << AllBoxes();
    ExpectSetUp(view, "typed");
    // The report names each channel's source as the page does, and gives
    // the torque command's range in its units.
    const std::string report = PrintedReport(frame);
    for (const char* line : {"Source CustomVariable", "Module Source MotorAxis.PosnFeedback", "Source TorqueCommand",
                             "Module Source MotorAxis.TorqueCommand", "Max User Value 250 %"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;

    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, *made));
    boxes.clear();
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ZentarBaseDoc* copy = UploadIntoANewProject(app, frame, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, made);
    ExpectSetUp(ShowPage(*copy), "downloaded and uploaded");

    {
        SaveDialogAnswers saveAs(path);
        ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    app.CloseAllDocuments(TRUE);
    ZentarBaseDoc* reopened = OpenedAgain(frame, kor3);
    ASSERT_NE(reopened, nullptr);
    ExpectSetUp(ShowPage(*reopened), "saved, closed and opened");
}

// The extension of a project file of the kind.
std::string ProjectExtension(UINT kind) {
    switch (kind) {
        case 3290: return ".kor3";
        case 3296: return ".kor4";
        case 3321: return ".vyxp";
        case 3303: return ".VRO";
        default: return ".ex";
    }
}

// Every typed field of every page of a module project (a Kor-3's, a
// Kor-4's, a Vyx-P drive's, an option module's) keeps the fields' rule
// (fieldrules: each entry kept exactly or refused with a box naming the
// field), and shows what it kept when its page is shown again; File > Save
// As, Close and Open bring back every value the fields kept, and so do
// Device > Download to the simulated drive and a new project's Upload Drive.
// The walk of each kind is dealt into three parts, each a test of its own
// with a project and a drive of its own (each part takes minutes).
class FieldRulesTravel : public PagesToTheDrive, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        CZentarFileSave::SetAnswerer({});
        PagesToTheDrive::TearDown();
    }
    // The Device menu's entry run, the first drive the scanner lists on the
    // serial line picked; the scanner's title.
    std::string Travel(MainFrame* frame, const char* entry) {
        std::string title;
        PickFirstScannedDevice(&title, nullptr);
        boxes.clear();
        EXPECT_TRUE(menus::Choose(frame, "&Device", entry));
        return title;
    }
    void WalkedSavedAndTravelled(UINT kind, const QString& newName, WORD module);
};
constexpr int kFieldRuleParts = 3;
void FieldRulesTravel::WalkedSavedAndTravelled(UINT kind, const QString& newName, WORD module) {
    if (module == kOptionModuleDrive) ASSERT_TRUE(sim.Cmd(R"({"cmd":"option_module"})"));
    StartedProgram program;
    ASSERT_TRUE(program.Start("CaldxFieldRules-", QSize(1100, 800), home.File("rules" + std::to_string(kind) + ProjectExtension(kind))));
    MainFrame* frame = program.frame;
    QdMultiDocTemplate* tmpl = FindTemplate(*program.app, kind);
    ASSERT_NE(tmpl, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(*program.app, tmpl, newName);
    ASSERT_NE(made, nullptr);
    const fieldrules::Walked walked = fieldrules::WalkEveryField(*made, GetParam(), kFieldRuleParts);
    std::string broken;
    for (const std::string& b : walked.broken) broken += b + "\n";
    EXPECT_GT(walked.entries, 50u);
    EXPECT_EQ(broken, "");
    EXPECT_EQ(fieldrules::Differences(walked.left, fieldrules::ShownAgain(*made, walked.left)), "");
    boxes.clear();

    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    ASSERT_NO_FATAL_FAILURE(MakeTheProjectsDrive(sim, *made, module));
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    const std::vector<wholetransfer::Kept> sent = wholetransfer::AllValues(made->GetCoRegistry());
    const std::map<std::string, std::string> shown = fieldrules::ShownAgain(*made, walked.left);

    ZentarBaseDoc* copy = NewProjectThroughMenu(*program.app, tmpl, newName);
    ASSERT_NE(copy, nullptr);
    hands::TypeTheDrivesId(*copy);
    EXPECT_EQ(Travel(frame, "U&pload Drive"), "Upload from Device ID 1");
    EXPECT_TRUE(copy->IsConnected()) << AllBoxes();
    EXPECT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_EQ(livevalues::WithoutLiveValues(wholetransfer::DifferencesBut(
                  made->GetCoRegistry(), copy->GetCoRegistry(),
                  {{"FaultLog.", "the device's fault history, cleared by a command given live"},
                   {"Capture.", "live position capture"},
                   {"Graph.", "the chart page's capture and its settings, given live"},
                   {"SerialEE.Timestamp", "stamped in the project by each download; the drive's own memory stays"}})),
              "")
        << "walked:\n" << broken;
    copy->OnCloseDocument();

    // Saved from its own window, closed and opened again.
    auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
    ASSERT_NE(view, nullptr);
    frame->MdiArea()->setActiveSubWindow(view->GetParentFrame());
    ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    ASSERT_TRUE(std::filesystem::exists(program.path)) << AllBoxes();
    program.app->CloseAllDocuments(TRUE);
    ZentarBaseDoc* reopened = OpenedAgain(frame, tmpl);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(livevalues::WithoutLiveValues(wholetransfer::DifferencesBut(
                  sent, reopened->GetCoRegistry(),
                  {{"FaultLog.", "the device's fault history"},
                   {"Capture.", "live position capture"},
                   {"ProductRevInfo.FileName", "the project's file, named by Save As"},
                   {"SerialEE.Timestamp", "stamped in the project by each download and save"},
                   {"Graph.", "the chart page's capture settings, sent by its Run button while online"}})),
              "");
    EXPECT_EQ(fieldrules::Differences(shown, fieldrules::ShownAgain(*reopened, walked.left)), "");
}
TEST_P(FieldRulesTravel, EveryFieldOfAKor3ProjectKeepsItsRule) {
    WalkedSavedAndTravelled(3290, QStringLiteral("Kor-3 Setup"), roundtrip::kKor3Module);
}
TEST_P(FieldRulesTravel, EveryFieldOfAKor4ProjectKeepsItsRule) {
    WalkedSavedAndTravelled(3296, QStringLiteral("Kor-4 Setup"), roundtrip::kKor4Module);
}
TEST_P(FieldRulesTravel, EveryFieldOfAVyxPProjectKeepsItsRule) {
    WalkedSavedAndTravelled(3321, QStringLiteral("Vyx-P Setup"), roundtrip::kVyxPDrive);
}
TEST_P(FieldRulesTravel, EveryFieldOfAnOptionModuleProjectKeepsItsRule) {
    WalkedSavedAndTravelled(3303, QStringLiteral("Ostrel Rk Setup"), kOptionModuleDrive);
}

// Entries once rounded, wrapped or shown though refused, typed through the
// fields a user types them in: each is refused at once with a box naming
// the field and the entry; the field then shows, also when its page is shown
// again, and after File > Save As, Close and Open, the value it held before.
struct FieldFault {
    UINT kind;
    const char* newName;
    const char* node;
    const char* label;
    const char* typed;
    const char* named = nullptr;  // how the box names the field, when not by its label
};
const FieldFault kFieldFaults[] = {
    {3290, "Kor-3 Setup", "Torque", "Peak Torque", "-5"},
    {3290, "Kor-3 Setup", "Jog #0", "Name", "Slow creep"},
    {3290, "Kor-3 Setup", "Jog #0", "Deceleration", "99999999999"},
    {3290, "Kor-3 Setup", "Master Units", "Distance Units Decimal", "9", "Decimal"},
    {3290, "Kor-3 Setup", "Master Units", "Counts", "4096.5"},
    {3290, "Kor-3 Setup", "Gearing", "Ratio", "2.5"},
    {3290, "Kor-3 Setup", "Acceleration", "Feedhold Decel Time", "2.5"},
    {3290, "Kor-3 Setup", "Velocity", "Feed Rate Override", "150.5"},
    {3290, "Kor-3 Setup", "Velocity", "Feed Rate Deceleration Time", "-1"},
    {3290, "Kor-3 Setup", "Tuning", "Inertia", "2.5"},
    {3290, "Kor-3 Setup", "Tuning", "Friction", "-1"},
    {3290, "Kor-3 Setup", "User Units", "Characteristic Distance", "2.5"},
    {3290, "Kor-3 Setup", "User Units", "Characteristic Length", "-3"},
    {3314, "Wyb Setup", "Torque", "Peak Torque", "-5"},
};

// The labels of the shown page's fields, for a failure that finds none.
std::string LabelsOnThePage(ZentarView* view) {
    std::string out;
    QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
    if (!page) return out;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisibleTo(page) && !l->text().trimmed().isEmpty()) out += "[" + l->text().trimmed().toStdString() + "] ";
    return out;
}

TEST(FieldFaults, EntriesOnceRoundedOrShownThoughRefusedAreRefusedAndTheFieldShowsWhatIsKept) {
    App();
    TempHome home;
    home.WriteIni("[General]\nM1=0\nM2=0\nM3=0\n");  // the older drives are hidden by default
    std::vector<UINT> kinds;
    for (const FieldFault& f : kFieldFaults)
        if (std::find(kinds.begin(), kinds.end(), f.kind) == kinds.end()) kinds.push_back(f.kind);
    for (UINT kind : kinds) {
        SCOPED_TRACE(kind);
        StartedProgram program;
        ASSERT_TRUE(program.Start("CaldxFieldFaults-", QSize(1100, 800),
                                  home.File("faults" + std::to_string(kind) + ProjectExtension(kind))));
        QdMultiDocTemplate* tmpl = FindTemplate(*program.app, kind);
        ASSERT_NE(tmpl, nullptr);
        const char* newName = nullptr;
        for (const FieldFault& f : kFieldFaults)
            if (f.kind == kind) newName = f.newName;
        ZentarBaseDoc* made = NewProjectThroughMenu(*program.app, tmpl, QString::fromLatin1(newName));
        ASSERT_NE(made, nullptr);
        auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
        ASSERT_NE(view, nullptr);
        std::vector<plat::MessageBoxRequest> told;
        const plat::MessageBoxAnswerer previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
            told.push_back(r);
            return plat::DefaultAnswer(r.type);
        });
        // What each field showed before, which it shows again.
        std::vector<std::pair<const FieldFault*, std::string>> held;
        for (const FieldFault& f : kFieldFaults) {
            if (f.kind != kind) continue;
            SCOPED_TRACE(std::string(f.node) + " / " + f.label + " typed " + f.typed);
            if (!hands::ClickNode(view, QString::fromLatin1(f.node))) continue;
            QLineEdit* field = hands::Labelled<QLineEdit>(view, QString::fromLatin1(f.label));
            if (!field) {
                ADD_FAILURE() << "no field; the page's labels: " << LabelsOnThePage(view);
                continue;
            }
            const std::string before = field->text().trimmed().toStdString();
            told.clear();
            hands::Type(field, QString::fromLatin1(f.typed));
            QApplication::processEvents();
            EXPECT_EQ(told.size(), 1u) << "shown: " << field->text().toStdString();
            if (told.size() != 1u) continue;
            EXPECT_NE(told[0].text.find(std::string("\"") + f.typed + "\""), std::string::npos) << told[0].text;
            EXPECT_NE(told[0].text.find(f.named ? f.named : f.label), std::string::npos) << told[0].text;
            EXPECT_EQ(field->text().trimmed().toStdString(), before);
            held.emplace_back(&f, before);
        }
        // Shown again after another page.
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
        for (const auto& [f, before] : held) {
            SCOPED_TRACE(std::string(f->node) + " / " + f->label);
            ASSERT_TRUE(hands::ClickNode(view, QString::fromLatin1(f->node)));
            EXPECT_EQ(hands::Shown(view, QString::fromLatin1(f->label)), before);
        }
        plat::SetMessageBoxAnswerer(previous);
        ASSERT_TRUE(menus::Choose(program.frame, "&File", "Save &As..."));
        ASSERT_TRUE(std::filesystem::exists(program.path));
        ASSERT_TRUE(menus::Choose(program.frame, "&File", "&Close"));
        ZentarBaseDoc* reopened = OpenedAgain(program.frame, tmpl);
        ASSERT_NE(reopened, nullptr);
        auto* again = dynamic_cast<ZentarView*>(reopened->GetFirstView());
        ASSERT_NE(again, nullptr);
        for (const auto& [f, before] : held) {
            SCOPED_TRACE(std::string(f->node) + " / " + f->label + ", opened again");
            ASSERT_TRUE(hands::ClickNode(again, QString::fromLatin1(f->node)));
            EXPECT_EQ(hands::Shown(again, QString::fromLatin1(f->label)), before);
        }
    }
}

std::string LineName(const ::testing::TestParamInfo<Line>& i) { return i.param == Line::Tcp ? "Tcp" : "Serial"; }
INSTANTIATE_TEST_SUITE_P(Lines, PagesTravel, ::testing::Values(Line::Tcp, Line::Serial), LineName);
INSTANTIATE_TEST_SUITE_P(Lines, HeldInstancesTravel, ::testing::Values(Line::Tcp, Line::Serial), LineName);
INSTANTIATE_TEST_SUITE_P(Lines, IoSetupTravel, ::testing::Values(Line::Serial), LineName);
INSTANTIATE_TEST_SUITE_P(Lines, AnalogOutputsTravel, ::testing::Values(Line::Serial), LineName);
INSTANTIATE_TEST_SUITE_P(Parts, FieldRulesTravel, ::testing::Range(0, kFieldRuleParts));

// A register-mapped project set up on its pages goes to its drive and comes
// back, as a user works: File > New Vyx-I Setup, a value typed or chosen on
// every page that takes one, File > Save, the drive's Modbus Id typed on the
// Setup page, Device > Download to the Vyx-I drive the scanner finds,
// Device > Disconnect, and a second new project's Device > Upload Drive. Every
// edited value the project keeps is the uploaded project's, but the
// program's own (its chosen motor, values typed over the motor's), which no
// drive holds; the saved file opens with the edits through File > Open and
// takes the drive's project with Device > Upload Drive.
class RegisterMappedTravel : public LineTravel {};
TEST_P(RegisterMappedTravel, AVyxIProjectEditedOnItsPagesIsSavedDownloadedAndUploadedWithItsEdits) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"register_mapped","kind":"vyxi"})"));
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxRegisterMappedTravel-", QSize(1100, 800), home.File("edited.vyx")));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    const std::string& path = started.path;
    QdMultiDocTemplate* tmpl = FindTemplate(app, VyxDoc::kTemplateVyxI);
    ASSERT_NE(tmpl, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QStringLiteral("Vyx-I Setup"));
    ASSERT_NE(made, nullptr);
    CoRegistry& reg = made->GetCoRegistry();
    const std::vector<wholetransfer::Kept> fresh = wholetransfer::AllValues(reg);
    const std::vector<std::string> edited = pageedits::EditOnEveryPage(*made);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    // The edits the project keeps: its values now that a new project's are not.
    std::set<std::string> changed;
    for (const std::string& d : wholetransfer::AllDifferences(fresh, reg)) changed.insert(d.substr(0, d.find(": ")));
    std::vector<wholetransfer::Kept> edits, own;
    std::string list;
    for (wholetransfer::Kept& k : wholetransfer::AllValues(reg)) {
        RegNode* node = reg.GetRegNode(k.at.data());
        const int step = node ? node->GetEncodePriority() : 0;
        if (!changed.count(k.name) || step < 1 || step > 3 || k.name == "Setup.ModbusId") continue;
        list += k.name + " = " + k.text + "\n";
        TqlVariant mark;
        const bool drives = !node->GetAttribute(ATTR_KorParameter, mark) || static_cast<long>(mark) != 0;
        (drives ? edits : own).push_back(std::move(k));
    }
    ASSERT_GE(edits.size(), 5u) << "edited:\n" << list;

    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_FALSE(made->IsConnected());

    ZentarBaseDoc* copy = NewProjectThroughMenu(app, tmpl, QStringLiteral("Vyx-I Setup"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, made);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*copy));
    EXPECT_EQ(Travel(frame, "U&pload Drive"), "Upload from Device ID 1");
    EXPECT_TRUE(copy->IsConnected()) << AllBoxes();
    // The custom-motor flag the Motor page sets is taken back from the motor
    // list when a project is opened or uploaded.
    constexpr wholetransfer::Excused kMotorList = {"Motor.CustomMotorFlag",
                                                   "set again from the motor list on an upload or an open"};
    EXPECT_EQ(wholetransfer::DifferencesBut(edits, copy->GetCoRegistry(), {kMotorList}), "") << "edited:\n" << list;
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);

    // The saved project, opened with File > Open, holds every edit, the
    // program's own among them; Device > Upload Drive takes the drive's
    // project into it, the drive being of the project's model.
    for (const wholetransfer::Kept& k : own) edits.push_back(k);
    ZentarBaseDoc* opened = OpenedAgain(frame, tmpl);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(wholetransfer::DifferencesBut(edits, opened->GetCoRegistry(), {kMotorList}), "") << "edited:\n" << list;
    EXPECT_EQ(Travel(frame, "U&pload Drive"), "Upload from Device ID 1");
    EXPECT_TRUE(opened->IsConnected()) << AllBoxes();
    // Only the motor check every upload runs speaks (the edited motor is
    // none of the motor file's).
    for (const std::string& b : boxes)
        EXPECT_EQ(b.rfind("ERROR: The uploaded motor description", 0), 0u) << AllBoxes();
    EXPECT_EQ(wholetransfer::DifferencesBut(edits, opened->GetCoRegistry(), {kMotorList}), "") << "edited:\n" << list;
    if (opened->IsConnected()) ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
}
INSTANTIATE_TEST_SUITE_P(Lines, RegisterMappedTravel, ::testing::Values(Line::Tcp, Line::Serial), LineName);

// A drive no project was downloaded to yet: Device > Upload Drive into a new
// Vyx-I project, the drive's Modbus Id typed on its Setup page, keeps the
// drive's address, which the Setup page shows after the upload.
class FreshDriveUpload : public LineTravel {};
TEST_P(FreshDriveUpload, ANewProjectKeepsTheDrivesAddressThroughItsUpload) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"register_mapped","kind":"vyxi"})"));
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxFreshDriveUpload-", QSize(1100, 800)));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    QdMultiDocTemplate* tmpl = FindTemplate(app, VyxDoc::kTemplateVyxI);
    ASSERT_NE(tmpl, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QStringLiteral("Vyx-I Setup"));
    ASSERT_NE(made, nullptr);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    EXPECT_EQ(Travel(frame, "U&pload Drive"), "Upload from Device ID 1");
    ASSERT_TRUE(made->IsConnected()) << AllBoxes();
    auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    EXPECT_EQ(hands::Shown(view, QStringLiteral("Modbus Id")), "1");
    CDWordArray addresses;
    ASSERT_TRUE(made->_GetAddresses(addresses));
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses.front(), 1u);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
}
INSTANTIATE_TEST_SUITE_P(Lines, FreshDriveUpload, ::testing::Values(Line::Serial), LineName);

// A new option-module project, which holds no Modbus address yet, uploaded
// from the drive at address 1 that the user picks in the scanner of Device >
// Upload Drive: the project takes the drive's address, the path pane of its
// status bar names it with the line, and Device > Reconnect reaches the drive
// there again.
class NoAddressUpload : public LineTravel {};
TEST_P(NoAddressUpload, TheProjectTakesTheDrivesAddressAndItsPathNamesIt) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"option_module"})"));
    AServerApp app(InstanceNamed("CaldxNoAddressUpload-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* tmpl = FindTemplate(app, 3303);
    ASSERT_NE(tmpl, nullptr);
    // The drive holds an application: a project of its drive type downloaded.
    ZentarBaseDoc* seed = NewProjectThroughMenu(app, tmpl, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(seed, nullptr);
    auto* seedView = dynamic_cast<ZentarView*>(seed->GetFirstView());
    ASSERT_NE(seedView, nullptr);
    ASSERT_TRUE(hands::ClickNode(seedView, QStringLiteral("Drive Encoder")));
    ASSERT_TRUE(hands::Enter(seedView, QStringLiteral("Drive Type"), QStringLiteral("Rk 1401")));
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*seed));
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    ASSERT_TRUE(seed->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_TRUE(CloseThroughMenu(frame, tmpl)) << AllBoxes();

    ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(made, nullptr);
    auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Travel(frame, "U&pload Drive"), "Upload: choose the drive (the project has no Modbus address yet)");
    ASSERT_TRUE(made->IsConnected()) << AllBoxes();
    CDWordArray addresses;
    ASSERT_TRUE(made->_GetAddresses(addresses));
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses.front(), 1u);
    const std::string path = GetParam() == Line::Tcp ? "127.0.0.1 #1" : "COM 7: #1";
    EXPECT_TRUE(ProcessUntil([&] { return PathPane(view) == path; })) << PathPane(view);

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_FALSE(made->IsConnected());
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return PathPane(view) == path; })) << PathPane(view);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}
INSTANTIATE_TEST_SUITE_P(Lines, NoAddressUpload, ::testing::Values(Line::Tcp, Line::Serial), LineName);

// The two analog output channels of a register-mapped drive, set up as a
// user sets them up: File > New Wyb Setup (the older drives shown in the
// settings), on the Analog Outputs page each channel's fields filled and in
// the units of its source, a scale typed for output 1, a source and an
// offset for output 2; File > Save, Device > Download to the Wyb drive,
// Device > Disconnect and Device > Upload Drive into a second new project:
// each channel comes back with its own values, and so does the saved file
// through File > Open.
class RegisterMappedChannelsSim : public LineTravel {
protected:
    struct Channels {
        std::string source1, scale1, source2, offset2, scale2;
    };
    static Channels ShownChannels(ZentarBaseDoc& doc) {
        auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
        if (!view || !hands::ClickNode(view, QStringLiteral("Analog Outputs"))) return {};
        return {hands::Shown(view, QStringLiteral("Output 1 Source")), hands::Shown(view, QStringLiteral("Output 1 Scale")),
                hands::Shown(view, QStringLiteral("Output 2 Source")), hands::Shown(view, QStringLiteral("Output 2 Offset")),
                hands::Shown(view, QStringLiteral("Output 2 Scale"))};
    }
    static std::string Text(const Channels& c) {
        return "source 1 " + c.source1 + ", scale 1 " + c.scale1 + ", source 2 " + c.source2 + ", offset 2 " + c.offset2 +
               ", scale 2 " + c.scale2;
    }
};
TEST_P(RegisterMappedChannelsSim, EachAnalogOutputChannelKeepsItsOwnSetUpThroughSaveDownloadAndUpload) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"register_mapped","kind":"wyb"})"));
    WritePrivateProfileString("General", "M1", "0", ini.c_str());  // the older drives are hidden by default
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxRegisterMappedChannels-", QSize(1100, 800), home.File("channels.ex")));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    const std::string& path = started.path;
    QdMultiDocTemplate* tmpl = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_TRUE(NewProjectShown(app, 3314, QStringLiteral("Wyb Setup"), tmpl, made, view));

    // A new project's channels: both shown, in the units of their source.
    const Channels fresh = ShownChannels(*made);
    EXPECT_FALSE(fresh.source1.empty() || fresh.scale1.empty() || fresh.source2.empty() || fresh.offset2.empty())
        << Text(fresh);
    QLineEdit* scale1 = hands::Field(view, QStringLiteral("Output 1 Scale"));
    ASSERT_NE(scale1, nullptr);
    EXPECT_TRUE(scale1->isEnabled());
    EXPECT_EQ(hands::Beside(view, QStringLiteral("Output 1 Scale")), "rpm/volt");
    EXPECT_EQ(hands::Beside(view, QStringLiteral("Output 2 Offset")), "rpm");

    hands::Type(scale1, QStringLiteral("500"));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Output 2 Source"), QStringLiteral("3")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Output 2 Offset"), QStringLiteral("-25")));
    const Channels edited = ShownChannels(*made);
    EXPECT_EQ(edited.scale1, "500");
    EXPECT_EQ(edited.source2, "3");
    EXPECT_EQ(edited.offset2, "-25");
    EXPECT_EQ(edited.source1, fresh.source1);

    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    ZentarBaseDoc* copy = UploadIntoANewProject(app, frame, tmpl, QStringLiteral("Wyb Setup"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, made);
    EXPECT_EQ(Text(ShownChannels(*copy)), Text(edited)) << AllBoxes();

    app.CloseAllDocuments(TRUE);
    ZentarBaseDoc* opened = OpenedAgain(frame, tmpl);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Text(ShownChannels(*opened)), Text(edited));
}
INSTANTIATE_TEST_SUITE_P(Lines, RegisterMappedChannelsSim, ::testing::Values(Line::Serial), LineName);

// The indexes of a register-mapped indexer drive, each typed on its own
// page: File > New Vyx-IDN Setup, a distance and a velocity typed on the
// pages of Index 1 and Index 2, Device > Download, Device > Disconnect and
// Device > Upload Drive into a second new project: each index comes back
// with its own distance and velocity, and Index 0 with none of theirs.
class RegisterMappedIndexesSim : public LineTravel {
protected:
    static std::string ShownIndex(ZentarView* view, int number) {
        if (!hands::ClickNode(view, QStringLiteral("Index %1").arg(number))) return "<no page>";
        return hands::Shown(view, QStringLiteral("Distance")) + " @ " + hands::Shown(view, QStringLiteral("Velocity"));
    }
};
TEST_P(RegisterMappedIndexesSim, EachIndexTypedOnItsPageComesBackFromTheDriveAsItsOwn) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"register_mapped","kind":"vyxidn"})"));
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxRegisterMappedIndexes-", QSize(1100, 800)));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    QdMultiDocTemplate* tmpl = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_TRUE(NewProjectShown(app, VyxDoc::kTemplateVyxIDN, QStringLiteral("Vyx-IDN Setup"), tmpl, made, view));
    const std::string untouched = ShownIndex(view, 0);
    for (int n : {1, 2}) {
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Index %1").arg(n)));
        ASSERT_TRUE(hands::Enter(view, QStringLiteral("Distance"), QString::number(11 * n)));
        ASSERT_TRUE(hands::Enter(view, QStringLiteral("Velocity"), QString::number(100 * n)));
    }
    ASSERT_EQ(ShownIndex(view, 1), "11 @ 100");
    ASSERT_EQ(ShownIndex(view, 2), "22 @ 200");

    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    ZentarBaseDoc* copy = UploadIntoANewProject(app, frame, tmpl, QStringLiteral("Vyx-IDN Setup"));
    ASSERT_NE(copy, nullptr);
    auto* copied = dynamic_cast<ZentarView*>(copy->GetFirstView());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(ShownIndex(copied, 1), "11 @ 100") << AllBoxes();
    EXPECT_EQ(ShownIndex(copied, 2), "22 @ 200");
    EXPECT_EQ(ShownIndex(copied, 0), untouched);
}
INSTANTIATE_TEST_SUITE_P(Lines, RegisterMappedIndexesSim, ::testing::Values(Line::Serial), LineName);

// A register-mapped drive's I/O set up on its Digital Inputs page and its
// axis jogged from its Jog page, as a user works: File > New Vyx-I Setup,
// on Digital Inputs a line's row clicked and its debounce time typed, a
// function's row clicked and Always Active ticked, File > Save As, File >
// Close and File > Open: the reopened page lists both settings. The project
// goes to the drive with Device > Download; with the drive's enable input
// switched on, the Jog page's forward button held moves the axis: its
// position field and the status bar show the drive's position growing, in
// the project's units, and the release stops it. A fault the drive takes
// opens the fault window.
class RegisterMappedIoAndJog : public LineTravel {
protected:
    // The row of one of the shown page's lists (not the project tree) whose
    // column shows the text, clicked; the list, or null when none shows it.
    static QTreeView* ClickListRow(ZentarView* view, const QString& text) {
        QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
        if (!page) return nullptr;
        for (QTreeView* list : page->findChildren<QTreeView*>()) {
            if (!list->isVisibleTo(page)) continue;
            QAbstractItemModel* model = list->model();
            for (int column = 0; model && column < model->columnCount(); ++column) {
                const QModelIndexList hits = model->match(model->index(0, column), Qt::DisplayRole, text, 1,
                                                          Qt::MatchExactly | Qt::MatchRecursive);
                if (hits.isEmpty()) continue;
                list->scrollTo(hits.front());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(hits.front()).center());
                QApplication::processEvents();
                return list;
            }
        }
        return nullptr;
    }
    // What the list shows in the column on the row whose column 1 shows the name.
    static std::string ShownBeside(QTreeView* list, const QString& name, int column) {
        QAbstractItemModel* model = list ? list->model() : nullptr;
        if (!model) return "<no list>";
        const QModelIndexList hits =
            model->match(model->index(0, 1), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive);
        if (hits.isEmpty()) return "<no row>";
        return model->index(hits.front().row(), column, hits.front().parent()).data().toString().trimmed().toStdString();
    }
    static QAbstractButton* ButtonNamed(ZentarView* view, const QString& text) {
        QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
        if (!page) return nullptr;
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(page) && b->text().trimmed() == text) return b;
        return nullptr;
    }
    static std::string RangePane(ZentarView* view) {
        view->UpdatePanes();
        TqlSplitterView::PaneState range;
        return view->GetPaneState(ZentarView::ID_PANE_RANGE, range) && range.enabled ? range.text : std::string();
    }
    static double Number(const std::string& text) {
        char* end = nullptr;
        const double at = std::strtod(text.c_str(), &end);
        return end && end != text.c_str() ? at : std::nan("");
    }
};
TEST_P(RegisterMappedIoAndJog, TheIoSetUpIsKeptBySaveAndTheJogButtonMovesTheDrive) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"register_mapped","kind":"vyxi"})"));
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxRegisterMappedIo-", QSize(1100, 800), home.File("io.vyx")));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    const std::string& path = started.path;
    QdMultiDocTemplate* tmpl = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_TRUE(NewProjectShown(app, VyxDoc::kTemplateVyxI, QStringLiteral("Vyx-I Setup"), tmpl, made, view));

    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Digital Inputs")));
    ASSERT_NE(ClickListRow(view, QStringLiteral("Line 02")), nullptr);
    QLineEdit* debounce = hands::Field(view, QStringLiteral("Debounce Time"));
    ASSERT_NE(debounce, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return debounce->isEnabled(); }));
    hands::Type(debounce, QStringLiteral("7"));
    ASSERT_NE(ClickListRow(view, QStringLiteral("Stop")), nullptr);
    QAbstractButton* always = ButtonNamed(view, QStringLiteral("Always Active"));
    ASSERT_NE(always, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return always->isEnabled(); }));
    QTest::mouseClick(always, Qt::LeftButton, {}, QPoint(6, always->height() / 2));
    ASSERT_TRUE(ProcessUntil([&] { return always->isChecked(); }));

    ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    ZentarBaseDoc* reopened = OpenedAgain(frame, tmpl);
    ASSERT_NE(reopened, nullptr);
    view = dynamic_cast<ZentarView*>(reopened->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Digital Inputs")));
    QTreeView* lines = ClickListRow(view, QStringLiteral("Line 02"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(ShownBeside(lines, QStringLiteral("Line 02"), 3), "Debounce: 7");
    EXPECT_EQ(hands::Shown(view, QStringLiteral("Debounce Time")), "7");
    QTreeView* functions = ClickListRow(view, QStringLiteral("Stop"));
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(ShownBeside(functions, QStringLiteral("Stop"), 2), "Always Active");

    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*reopened));
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    ASSERT_TRUE(reopened->IsConnected()) << AllBoxes();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Jog")));
    QLineEdit* position = hands::Field(view, QStringLiteral("Posn Feedback"));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(hands::Beside(view, QStringLiteral("Posn Feedback")), "revs");
    EXPECT_EQ(hands::Beside(view, QStringLiteral("Vel Feedback")), "revs/m");
    ASSERT_TRUE(ProcessUntil([&] { return Number(RangePane(view)) == 0; })) << RangePane(view);
    QAbstractButton* forward = ButtonNamed(view, QStringLiteral(">"));
    ASSERT_NE(forward, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return forward->isEnabled(); }));
    QTest::mousePress(forward, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return Number(position->text().toStdString()) > 0.5; }))
        << "the axis does not move: " << position->text().toStdString();
    EXPECT_TRUE(ProcessUntil([&] { return Number(RangePane(view)) > 0.5; })) << RangePane(view);
    QTest::mouseRelease(forward, Qt::LeftButton);
    // Units, not "?": the position in the distance units, the velocity in the velocity units.
    EXPECT_NE(RangePane(view).find(" revs @ "), std::string::npos) << RangePane(view);
    EXPECT_EQ(RangePane(view).find('?'), std::string::npos) << RangePane(view);
    // Released, the axis stands where the page and the status bar show it.
    ASSERT_TRUE(ProcessUntil([&] { return hands::Shown(view, QStringLiteral("Vel Feedback")) == "0.0"; }))
        << hands::Shown(view, QStringLiteral("Vel Feedback"));
    const std::string stood = position->text().toStdString();
    EXPECT_TRUE(ProcessUntil([&] { return RangePane(view).rfind(stood + " revs @ 0.0", 0) == 0; }))
        << RangePane(view) << " after " << stood;
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // The drive takes a fault: the fault window comes up by itself and
    // names it.
    hands::FaultWindowReader fault;
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault","bits":4})"));
    EXPECT_TRUE(ProcessUntil([&] { return !fault.Listed().empty() && !QApplication::activeModalWidget(); })) << AllBoxes();
    EXPECT_NE(fault.Listed().find("Commutation"), std::string::npos) << fault.Listed();

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
}
INSTANTIATE_TEST_SUITE_P(Lines, RegisterMappedIoAndJog, ::testing::Values(Line::Serial), LineName);

// The velocity presets of an Ovm drive, set up on its Setup page as a user
// does: Velocity Mode, its Presets sub-mode, a preset chosen in Preset
// Number and its velocity and acceleration typed. Each preset keeps its
// own values: on the page, through File > Save and Open, and through
// Device > Download and a second project's Device > Upload Drive, where
// the other presets stay as they were.
class VelocityPresetsTravel : public RegisterMappedIoAndJog {
protected:
    // Velocity Mode and its Presets sub-mode chosen on the Setup page.
    static void ChoosePresetsMode(ZentarView* view) {
        for (const char* mode : {"Velocity Mode", "Velocity Mode: Presets"}) {
            QAbstractButton* button = ButtonNamed(view, QString::fromLatin1(mode));
            ASSERT_NE(button, nullptr) << mode;
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
            ASSERT_TRUE(ProcessUntil([&] { return button->isChecked(); })) << mode;
        }
    }
    // What the Setup page shows of the preset chosen in Preset Number.
    static std::string Preset(ZentarView* view, const char* number) {
        if (!hands::Enter(view, QStringLiteral("Preset Number"), QString::fromLatin1(number))) return "<not chosen>";
        return hands::Shown(view, QStringLiteral("Preset Velocity")) + " at " +
               hands::Shown(view, QStringLiteral("Preset Accel"));
    }
    static ZentarView* SetupPage(ZentarBaseDoc* doc) {
        auto* view = doc ? dynamic_cast<ZentarView*>(doc->GetFirstView()) : nullptr;
        return view && hands::ClickNode(view, QStringLiteral("Setup")) ? view : nullptr;
    }
};
TEST_P(VelocityPresetsTravel, EachPresetKeepsItsOwnValuesThroughSaveDownloadAndUpload) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"register_mapped","kind":"ovm"})"));
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxVelocityPresets-", QSize(1100, 900), home.File("presets.ex")));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    const std::string& path = started.path;
    QdMultiDocTemplate* tmpl = FindTemplate(app, OvmDoc::kTemplate);
    ASSERT_NE(tmpl, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QStringLiteral("Ovm Setup"));
    ASSERT_NE(made, nullptr);
    ZentarView* view = SetupPage(made);
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(ChoosePresetsMode(view));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Preset Number"), QStringLiteral("3")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Preset Velocity"), QStringLiteral("1500")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Preset Accel"), QStringLiteral("40")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Preset Number"), QStringLiteral("5")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Preset Velocity"), QStringLiteral("700")));
    const std::string three = "1500 at 40", five = "700 at 0", untouched = "0 at 0";
    EXPECT_EQ(Preset(view, "3"), three);
    EXPECT_EQ(Preset(view, "5"), five);
    EXPECT_EQ(Preset(view, "0"), untouched);

    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    ASSERT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    ZentarBaseDoc* copy = UploadIntoANewProject(app, frame, tmpl, QStringLiteral("Ovm Setup"));
    ASSERT_NE(copy, nullptr);
    view = SetupPage(copy);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Preset(view, "3"), three) << "uploaded";
    EXPECT_EQ(Preset(view, "5"), five) << "uploaded";
    EXPECT_EQ(Preset(view, "7"), untouched) << "uploaded";

    app.CloseAllDocuments(TRUE);
    ZentarBaseDoc* reopened = OpenedAgain(frame, tmpl);
    ASSERT_NE(reopened, nullptr);
    view = SetupPage(reopened);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Preset(view, "3"), three) << "saved and opened";
    EXPECT_EQ(Preset(view, "5"), five) << "saved and opened";
    EXPECT_EQ(Preset(view, "0"), untouched) << "saved and opened";
}

// The indexes of a Kor-2 drive each go to their own place on the drive: an
// index other than the first, set up on its page, downloaded and started
// with its page's Start Index, runs its own distance, and a second
// project's Device > Upload Drive brings it back beside the first, which
// stays as it was.
TEST_P(VelocityPresetsTravel, AKor2IndexOtherThanTheFirstRunsAndComesBackWithItsOwnValues) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"register_mapped","kind":"kor2"})"));
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxKor2Indexes-", QSize(1100, 900)));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    QdMultiDocTemplate* tmpl = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_TRUE(NewProjectShown(app, Kor2Doc::kTemplate, QStringLiteral("Ovm with Kor-2 Setup"), tmpl, made, view));
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Index 3")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Distance"), QStringLiteral("2000")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Velocity"), QStringLiteral("300")));
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    EXPECT_EQ(Travel(frame, "Down&load"), "Download to Device ID 1");
    ASSERT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Index 3")));
    QAbstractButton* start = ButtonNamed(view, QStringLiteral("Start Index"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return start->isEnabled(); }));
    QTest::mouseClick(start, Qt::LeftButton);
    // 2000 distance units at four decimals: 0.2 revs, where the axis stops.
    EXPECT_TRUE(ProcessUntil([&] {
        return std::fabs(Number(hands::Shown(view, QStringLiteral("Posn Feedback"))) - 0.2) < 1e-6 &&
               hands::Shown(view, QStringLiteral("Vel Feedback")) == "0.0";
    })) << hands::Shown(view, QStringLiteral("Posn Feedback"));
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    ZentarBaseDoc* copy = UploadIntoANewProject(app, frame, tmpl, QStringLiteral("Ovm with Kor-2 Setup"));
    ASSERT_NE(copy, nullptr);
    view = dynamic_cast<ZentarView*>(copy->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Index 3")));
    EXPECT_EQ(hands::Shown(view, QStringLiteral("Distance")), "2000");
    EXPECT_EQ(hands::Shown(view, QStringLiteral("Velocity")), "300");
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Index 0")));
    EXPECT_EQ(hands::Shown(view, QStringLiteral("Distance")), "0");
    EXPECT_EQ(hands::Shown(view, QStringLiteral("Velocity")), "0");
}
INSTANTIATE_TEST_SUITE_P(Lines, VelocityPresetsTravel, ::testing::Values(Line::Serial), LineName);

// A register-mapped project set up on its pages and kept as XML, as a user
// works: File > New, a value typed on the Setup page (the project now asks
// to be saved), one value changed on every page through the page's own
// controls, File > Save As the kind's XML project, File > Close and File >
// Open. The whole registry comes back as it was saved.
struct XmlKind {
    const char* name;
    const char* newName;
    UINT templateId;
    const char* ext;
};
const XmlKind kXmlKinds[] = {
    {"Wyb", "Wyb Setup", 3314, ".ex"},     {"Wyi", "Wyi Setup", 3315, ".ex"},
    {"WyiDn", "WyiDn Setup", 3316, ".ex"}, {"Ovm", "Ovm Setup", 3323, ".ex"},
    {"OvmKor2", "Ovm with Kor-2 Setup", 3324, ".ex"}, {"VyxB", "Vyx-B Setup", 3318, ".vyx"},
    {"VyxI", "Vyx-I Setup", 3319, ".vyx"},
};

// File > Save As, Close and Open through the menus: the reopened project
// holds what was saved, apart from what the file does not keep, which the
// pages let a user change. `done` tells what the user did, for a failure.
void SaveAsCloseOpenAndCompare(MainFrame* frame, QdMultiDocTemplate* tmpl, const std::string& path,
                               const std::vector<wholetransfer::Kept>& saved, const std::string& done) {
    ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    ZentarBaseDoc* reopened = OpenedAgain(frame, tmpl);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(wholetransfer::DifferencesBut(
                  saved, reopened->GetCoRegistry(),
                  {{"FaultLog.ClearLog", "a command, given live"},
                   {"Fault.ClearModuleCounts", "a command, given live"},
                   {"AnalogPosition.TeachMinBitmap", "a teach command, given live"},
                   {"AnalogPosition.TeachMaxBitmap", "a teach command, given live"},
                   {"AxisStatus.", "live readings of the drive"},
                   {"PositionGroup.PosnFeedback", "a live reading of the drive"},
                   {"VelocityGroup.VelFeedback", "a live reading of the drive"},
                   {"Motor.CustomMotorFlag", "checked against the motor files when a project opens"},
                   {"Graph.", "the chart page's capture settings, sent by its Run button while online"}}),
              "")
        << done;
}

// A register-mapped kind's project as a user makes it: the program started
// in a home folder of its own (the older drives shown, no catalogue motors),
// File > New of the kind, and File > Save As answered with the kind's XML
// file there; the user's answers to the boxes are given and collected.
class XmlKindProject : public ::testing::TestWithParam<XmlKind> {
protected:
    void SetUp() override {
        App();
        home.WriteIni("[General]\nM1=0\nM2=0\nM3=0\n");  // the older drives are hidden by default
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
            std::ofstream(home.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        previous = roundtrip::AnswerAsAUserWhileProjectsTravel(boxes);
        CZentarFileSave::SetAnswerer([this](CZentarFileSave& dlg) {
            dlg.Answer(path, FALSE);
            return true;
        });
    }
    void TearDown() override {
        if (app) {
            app->CloseAllDocuments(TRUE);
            app->ExitInstance();
            delete frame;
            app.reset();
        }
        CZentarFileSave::SetAnswerer({});
        plat::SetMessageBoxAnswerer(previous);
    }
    // The program started and the kind's new project made (made), its file
    // to be "<file>-<kind><extension>".
    void NewProject(const char* instance, const char* file) {
        const XmlKind& k = GetParam();
        path = home.File(std::string(file) + "-" + k.name + k.ext);
        std::filesystem::remove(path);
        app = std::make_unique<AServerApp>(OpeningChosen(instance, path));
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->Frame();
        frame->resize(1100, 800);
        tmpl = FindTemplate(*app, k.templateId);
        ASSERT_NE(tmpl, nullptr);
        made = NewProjectThroughMenu(*app, tmpl, QString::fromLatin1(k.newName));
        ASSERT_NE(made, nullptr);
    }

    TempHome home;
    std::vector<std::string> boxes;
    plat::MessageBoxAnswerer previous;
    std::string path;
    std::unique_ptr<AServerApp> app;
    MainFrame* frame = nullptr;
    QdMultiDocTemplate* tmpl = nullptr;
    ZentarBaseDoc* made = nullptr;
};

class PagesToTheXmlFile : public XmlKindProject {};

TEST_P(PagesToTheXmlFile, AProjectSetUpOnItsPagesKeepsEveryValueThroughSaveAsCloseAndOpen) {
    ASSERT_NO_FATAL_FAILURE(NewProject("CaldxPagesXml-", "pages"));
    // A value typed on the Setup page is kept: the project asks to be
    // saved.
    auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    std::string typed;
    ASSERT_TRUE(EditAValueOf(view, made->GetCoRegistry(), "Setup.", typed));
    EXPECT_TRUE(made->IsProjectModified()) << typed;
    const std::vector<std::string> edited = pageedits::EditOnEveryPage(*made);
    std::string list;
    for (const std::string& e : edited) list += e + "\n";
    EXPECT_GT(edited.size(), 5u) << "edited:\n" << list;
    const std::vector<wholetransfer::Kept> saved = wholetransfer::AllValues(made->GetCoRegistry());

    ASSERT_NO_FATAL_FAILURE(SaveAsCloseOpenAndCompare(frame, tmpl, path, saved, "edited:\n" + list));
}

// Every typed field of every page of every register-mapped kind, each given
// a value as a user types one: each marks the project changed, and File >
// Save As, Close and Open bring every value back as it was typed.
class EveryFieldToTheXmlFile : public XmlKindProject {};

TEST_P(EveryFieldToTheXmlFile, EveryTypedFieldOfEveryPageMarksTheProjectChangedAndIsKept) {
    ASSERT_NO_FATAL_FAILURE(NewProject("CaldxFieldsXml-", "fields"));
    std::vector<std::string> notTaken;
    const std::vector<std::string> typed = pageedits::TypeIntoEveryField(*made, notTaken);
    // The typed fields a project does not take, and why: "page: field
    // id", or the page alone for all its fields.
    const std::pair<const char*, const char*> notKept[] = {
        {"Graph", "the chart's capture settings, sent by its Run button while online"},
        {"Faults: field 47261", "a command, given live"},
        {"Faults: field 47295", "a command, given live"},
        {"Analog Outputs", "the output channels' scaling is not kept (the developer notes name it)"},
        {"Index *: field 47457", "the start position that the index's calculations start from, a value they compute with"},
    };
    // Whether the walk's "page: field id" is one of what: its "*" stands
    // for any text.
    const auto matches = [](const std::string& e, const std::string& what) {
        const size_t star = what.find('*');
        if (star == std::string::npos) return e == what || e.rfind(what + ": ", 0) == 0;
        const std::string head = what.substr(0, star), tail = what.substr(star + 1);
        return e.size() >= head.size() + tail.size() && e.rfind(head, 0) == 0 &&
               e.compare(e.size() - tail.size(), tail.size(), tail) == 0;
    };
    std::string list, refused;
    for (const std::string& e : typed) list += e + "\n";
    for (const std::string& e : notTaken) {
        bool known = false;
        for (const auto& [what, why] : notKept) known = known || matches(e, what);
        if (!known) refused += e + "\n";
    }
    EXPECT_GT(typed.size(), 10u) << "typed:\n" << list;
    EXPECT_EQ(refused, "") << "typed:\n" << list;
    const std::vector<wholetransfer::Kept> saved = wholetransfer::AllValues(made->GetCoRegistry());
    ASSERT_NO_FATAL_FAILURE(SaveAsCloseOpenAndCompare(frame, tmpl, path, saved, "typed:\n" + list));
}

// Every typed field of every page of every register-mapped kind keeps the
// fields' rule (fieldrules), shows what it kept when its page is shown again,
// and File > Save As, Close and Open bring back every value the fields kept,
// which the reopened pages show.
class FieldRulesOfTheXmlKinds : public XmlKindProject {};

TEST_P(FieldRulesOfTheXmlKinds, EveryTypedFieldKeepsItsRuleThroughSaveAsCloseAndOpen) {
    ASSERT_NO_FATAL_FAILURE(NewProject("CaldxFieldRulesXml-", "rules"));
    const fieldrules::Walked walked = fieldrules::WalkEveryField(*made);
    std::string broken;
    for (const std::string& b : walked.broken) broken += b + "\n";
    EXPECT_GT(walked.entries, 50u);
    EXPECT_EQ(broken, "");
    EXPECT_EQ(fieldrules::Differences(walked.left, fieldrules::ShownAgain(*made, walked.left)), "");
    const std::vector<wholetransfer::Kept> saved = wholetransfer::AllValues(made->GetCoRegistry());
    ASSERT_NO_FATAL_FAILURE(SaveAsCloseOpenAndCompare(frame, tmpl, path, saved, "walked:\n" + broken));
    ASSERT_EQ(tmpl->GetDocuments().size(), 1u);
    auto* reopened = dynamic_cast<ZentarBaseDoc*>(tmpl->GetDocuments().front());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(fieldrules::Differences(walked.left, fieldrules::ShownAgain(*reopened, walked.left)), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FieldRulesOfTheXmlKinds, ::testing::ValuesIn(kXmlKinds),
                         [](const ::testing::TestParamInfo<XmlKind>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Kinds, PagesToTheXmlFile, ::testing::ValuesIn(kXmlKinds),
                         [](const ::testing::TestParamInfo<XmlKind>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Kinds, EveryFieldToTheXmlFile, ::testing::ValuesIn(kXmlKinds),
                         [](const ::testing::TestParamInfo<XmlKind>& i) { return std::string(i.param.name); });

// The value of the parameter by its full name, as the registry shows it;
// "(none)" when the project has no such parameter.
std::string ShownValue(CoRegistry& reg, const std::string& name) {
    for (const wholetransfer::Kept& k : wholetransfer::AllValues(reg))
        if (k.name == name) return k.text;
    return "(none)";
}

// A value the chosen motor fills in and the user types over on a page of a
// register-mapped project, as a user works: File > New, the node's page,
// the value typed in its field and Return (the project now asks to be
// saved), File > Save As and File > Close. The file keeps the value as the
// page showed it.
struct TypedOver {
    const char* node;
    const char* label;
    const char* parameter;
    const char* text;
};
const TypedOver kTypedOver[] = {
    {"Torque", "Peak Torque", "TorqueGroup.cvxPeakTorque", "150"},
};

class TypedOverTheMotor : public ::testing::TestWithParam<XmlKind> {};

TEST_P(TypedOverTheMotor, AValueTypedOverTheMotorsMarksTheProjectChangedAndIsKeptBySave) {
    const XmlKind& k = GetParam();
    App();
    TempHome home;
    home.WriteIni("[General]\nM1=0\nM2=0\nM3=0\n");  // the older drives are hidden by default
    for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
        std::ofstream(home.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
    std::vector<std::string> boxes;
    const plat::MessageBoxAnswerer previous = roundtrip::AnswerAsAUserWhileProjectsTravel(boxes);
    const std::string path = home.File(std::string("typed-") + k.name + k.ext);
    const SaveDialogAnswers saving(path);
    {
        AServerApp app(OpeningChosen("CaldxTypedOver-", path));
        ASSERT_TRUE(app.InitInstance({}));
        MainFrame* frame = app.Frame();
        frame->resize(1100, 800);
        QdMultiDocTemplate* tmpl = FindTemplate(app, k.templateId);
        ASSERT_NE(tmpl, nullptr);
        for (const TypedOver& t : kTypedOver) {
            SCOPED_TRACE(t.parameter);
            std::filesystem::remove(path);
            ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QString::fromLatin1(k.newName));
            ASSERT_NE(made, nullptr);
            auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(hands::ClickNode(view, QString::fromLatin1(t.node)));
            QLineEdit* field = hands::Field(view, QString::fromLatin1(t.label));
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(field->isEnabled() && !field->isReadOnly()) << "the field takes no typing";
            const std::string before = ShownValue(made->GetCoRegistry(), t.parameter);
            ASSERT_FALSE(made->IsProjectModified()) << "a new project that nobody changed";
            hands::Type(field, QString::fromLatin1(t.text));
            QApplication::processEvents();
            ASSERT_NE(ShownValue(made->GetCoRegistry(), t.parameter), before) << "the project did not take " << t.text;
            const QString shown = field->text().trimmed();
            EXPECT_TRUE(made->IsProjectModified()) << "typing " << t.text << " left the project unchanged";

            ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
            ASSERT_TRUE(std::filesystem::exists(path));
            std::ifstream in(path);
            const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(file.find(std::string("name=\"") + t.parameter + "\">" + shown.toStdString() + "<"),
                      std::string::npos)
                << "the file does not keep " << t.parameter << " as " << shown.toStdString();
            const std::string typed = ShownValue(made->GetCoRegistry(), t.parameter);
            ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
            ASSERT_TRUE(ProcessUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return tmpl->GetDocuments().empty();
            }));
            // File > Open brings the typed value back, not the motor's, and
            // its page shows it.
            ASSERT_TRUE(menus::Choose(frame, "&File", "&Open..."));
            ASSERT_TRUE(ProcessUntil([&] { return tmpl->GetDocuments().size() == 1u; }));
            auto* reopened = dynamic_cast<ZentarBaseDoc*>(tmpl->GetDocuments().front());
            ASSERT_NE(reopened, nullptr);
            EXPECT_EQ(ShownValue(reopened->GetCoRegistry(), t.parameter), typed);
            EXPECT_FALSE(reopened->IsProjectModified()) << "a project just opened";
            auto* again = dynamic_cast<ZentarView*>(reopened->GetFirstView());
            ASSERT_NE(again, nullptr);
            ASSERT_TRUE(hands::ClickNode(again, QString::fromLatin1(t.node)));
            QLineEdit* reopenedField = hands::Field(again, QString::fromLatin1(t.label));
            ASSERT_NE(reopenedField, nullptr);
            EXPECT_EQ(reopenedField->text().trimmed(), shown);
            reopened->OnCloseDocument();
            ASSERT_TRUE(ProcessUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return tmpl->GetDocuments().empty();
            }));
        }
        app.CloseAllDocuments(TRUE);
        app.ExitInstance();
        delete frame;
    }
    CZentarFileSave::SetAnswerer({});
    plat::SetMessageBoxAnswerer(previous);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TypedOverTheMotor, ::testing::ValuesIn(kXmlKinds),
                         [](const ::testing::TestParamInfo<XmlKind>& i) { return std::string(i.param.name); });

// What a page of a register-mapped kind binds to a field that its project
// file does not keep, and why; a name ending in "." stands for every
// parameter below it.
struct NotKept {
    const char* names;
    const char* reason;
};
constexpr NotKept kRegisterMappedNotKept[] = {
    {"AxisStatus. PositionGroup.PosnFeedback PositionGroup.PosnCommand VelocityGroup.VelFeedback "
     "VelocityGroup.VelCommand TorqueGroup.TorqueCommand TorqueGroup.TorqueFeedback Setup.ShuntAveragePower "
     "PulseMode.AnalogVelocityCommand PulseMode.AnalogVelocityCommandAltMode",
     "live readings of the drive"},
    {"AnalogPosition.TeachMinBitmap AnalogPosition.TeachMaxBitmap", "teach commands, given live"},
    {"AlternateMode.{[0x2332]}", "an unnamed parameter whose record no page places"},
    {"ProductRevInfo.", "the drive's revisions and serial numbers"},
    {"Fault.ClearModuleCounts FaultLog.ClearLog", "commands, given live"},
    {"Fault.cvxReference", "a text the program writes"},
    {"Graph.", "the chart page's capture settings, sent by its Run button while online"},
};

bool NotKeptByRegisterMapped(const std::string& name) {
    for (const NotKept& e : kRegisterMappedNotKept) {
        std::istringstream names(e.names);
        for (std::string n; names >> n;)
            if (name == n || (n.back() == '.' && name.rfind(n, 0) == 0)) return true;
    }
    return false;
}

// Every value a page of a register-mapped kind binds to a field, but for
// the readings, commands and chart settings above, is kept by the
// project's file (one of its three steps): Save writes it, Open reads it
// back and a change of it marks the project changed. The values the chosen
// motor fills in and the user may type over are among them.
TEST(PagesToTheXmlFileData, EveryValueARegisterMappedPageBindsIsKeptByTheFile) {
    App();
    TempHome home;
    home.WriteIni("[General]\nM1=0\nM2=0\nM3=0\n");  // the older drives are hidden by default
    AServerApp app(InstanceNamed("CaldxPagesXmlData-"));
    MainFrame* frame = Started(app);
    ASSERT_NE(frame, nullptr);
    std::string missing;
    for (const XmlKind& k : kXmlKinds) {
        QdMultiDocTemplate* made = FindTemplate(app, k.templateId);
        ASSERT_NE(made, nullptr) << k.name;
        auto* doc = dynamic_cast<ZentarBaseDoc*>(made->OpenDocumentFile(nullptr));
        ASSERT_NE(doc, nullptr) << k.name;
        CoRegistry& reg = doc->GetCoRegistry();
        std::vector<std::string> seen;
        for (const SvcDbItemStruct& r : ZentarViewkitLookup::Table(1)) {
            if (r.kind != 1 || r.attribute != ATTR_cvxValue) continue;
            int depth = 0;
            while (depth < 5 && r.address[depth]) ++depth;
            if (depth < 2 || !IsAtomicId(r.address[depth - 1])) continue;
            RegNode* param = reg.GetRegNode(r.address);
            if (!param) continue;  // not a value of this kind
            std::string name;
            param->GetFullName(name);
            if (std::find(seen.begin(), seen.end(), name) != seen.end() || NotKeptByRegisterMapped(name)) continue;
            seen.push_back(name);
            const int step = param->GetEncodePriority();
            if (step < 1 || step > 3) missing += std::string(k.name) + " " + name + "\n";
        }
        EXPECT_FALSE(seen.empty()) << k.name;
        doc->OnCloseDocument();
        ProcessUntil([&] { return made->GetDocuments().empty(); });
    }
    EXPECT_EQ(missing, "");
    app.ExitInstance();
    delete frame;
}

// What a page of the module family binds to a control that a user may
// change and the project neither sends to the drive nor keeps in its file,
// and why. Names are separated by spaces; "*.Name" stands for that
// parameter of every object, a name ending in "." for every parameter
// below it.
struct NotCarried {
    const char* names;
    const char* reason;
};
constexpr NotCarried kEditedButNotCarried[] = {
    {"*.TableSize *.cvxTableSize", "the device counts the instances it is given"},
    {"*.cvxReference", "a text the program writes from the units' settings"},
    {"MotorAxis.DriveAmbientTemp MotorAxis.FoldbackRMS MotorAxis.HeatSinkTemperature MotorAxis.ShuntAveragePower "
     "MotorAxis.ShuntPowerRMS MotorAxis.cvxControlLoopMarginAvg MotorAxis.cvxControlLoopMarginLim "
     "RkDrive.BrakeOverloadAccumulator RkDrive.BrakeResistorAlarm RkDrive.CurrentDemand RkDrive.OverloadAcumulator",
     "live readings of the drive that no class of readings names"},
    {"MotorAxis.PowerUpCount MotorAxis.PowerUpTime MotorAxis.TotalPowerUpTime RkDrive.RkPowerUpTimeHoursMinutes "
     "RkDrive.RkPowerUpTimeYearsDays RkDrive.RkRunTimeHoursMinutes RkDrive.RkRunTimeYearsDays "
     "RkDrive.SoftwareVersion RkDrive.SoftwareSubVersion ProductRevInfo. FaultLog.",
     "kept by the device: its counters, revisions and fault history"},
    {"Ethernet.EthernetStatus. Profibus.PBStatus. Ethernet.EthernetModules.RawDataRecv "
     "Ethernet.EthernetModules.RawDataXmit",
     "live status and data of the fieldbus module"},
    {"Modbus.ModbusId", "the drive's address on the link, typed to reach the drive rather than sent to it"},
    {"Program.#.Name CyclicProgram.#.Name", "the programs travel as programs of their own, their names with them"},
    {"Graph.CaptureData Graph.CapturePage Graph.TriggerState Graph.TriggerState2 Graph.cvxBufferSizePercent "
     "Graph.cvxTriggerLocation Graph.cvxSamplePeriod",
     "the chart page's capture, its state and what the page works out from its settings"},
};

// The entry of kEditedButNotCarried that names the parameter; -1 for none.
int NotCarriedEntry(const std::string& name) {
    for (size_t i = 0; i < std::size(kEditedButNotCarried); ++i) {
        std::istringstream names(kEditedButNotCarried[i].names);
        for (std::string n; names >> n;) {
            const bool any = n.rfind("*.", 0) == 0;
            if ((any && name.size() > n.size() - 1 && name.compare(name.size() - (n.size() - 1), n.size() - 1,
                                                                    n, 1) == 0) ||
                (!any && n.back() == '.' && name.rfind(n, 0) == 0) || name == n)
                return static_cast<int>(i);
        }
    }
    return -1;
}

bool IntAttribute(DescNode* node, AttributeIdEnum id, int64_t& out) {
    TqlVariant v;
    return node && node->GetAttribute(id, v) && VariantToInt64(v, out);
}

// Every value that a page of a module family kind binds to its controls,
// that a user may change (not read-only, not an indicator showing a live
// reading, not a command of the device: the classes of LiveValues.h, less
// the settings the transfer rule excepts), is created with its object and
// its object goes into a system program: so Save keeps it, Download sends it
// and Upload brings it back.
TEST(PagesToTheDriveData, EveryValueAPageEditsTravelsWithItsObject) {
    App();
    TempHome home;
    AServerApp app(InstanceNamed("CaldxPagesData-"));
    MainFrame* frame = Started(app);
    ASSERT_NE(frame, nullptr);
    std::string missing;
    std::vector<bool> used(std::size(kEditedButNotCarried), false);
    const std::set<std::string> excepted = livevalues::Exceptions();
    for (UINT kind : {3290u, 3298u, 3301u, 3305u, 3296u, 3297u, 3299u, 3306u, 3303u, 3326u, 3327u}) {
        QdMultiDocTemplate* made = FindTemplate(app, kind);
        ASSERT_NE(made, nullptr) << kind;
        auto* doc = dynamic_cast<ZentarBaseDoc*>(made->OpenDocumentFile(nullptr));
        ASSERT_NE(doc, nullptr) << kind;
        CoRegistry& reg = doc->GetCoRegistry();
        std::vector<std::string> seen;
        for (const SvcDbItemStruct& r : ZentarViewkitLookup::Table(0)) {
            if (r.kind != 1 || r.attribute != ATTR_cvxValue) continue;
            int depth = 0;
            while (depth < 5 && r.address[depth]) ++depth;
            if (depth < 2 || !IsAtomicId(r.address[depth - 1])) continue;
            DescNode* param = reg.GetDescNode(r.address);
            if (!param) continue;  // not a value of this kind
            std::string name;
            param->GetFullName(name);
            if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
            seen.push_back(name);
            int64_t access = 0;
            if (IntAttribute(param, ATTR_DataAccess, access) && access != 2 && access != 3) continue;  // read-only
            // An indicator of a live reading, or a command given live.
            const std::string first = livevalues::NameOf(reg, r.address[0]);
            const std::string parent = livevalues::NameOf(reg, r.address[depth - 2]);
            const std::string last = livevalues::NameOf(reg, r.address[depth - 1]);
            if ((livevalues::ClassOf(parent, last) || livevalues::ClassOf(first, last)) &&
                !excepted.count(parent + "." + last) && !excepted.count(first + "." + last))
                continue;
            if (const int entry = NotCarriedEntry(name); entry >= 0) {
                used[static_cast<size_t>(entry)] = true;
                continue;
            }
            const RegistryIdType top[5] = {r.address[0], 0, 0, 0, 0};
            TqlVariant group;
            RegNode* object = reg.GetRegNode(top);
            const bool grouped = (object && object->GetAttribute(ATTR_EncodeGroup, group)) ||
                                 (reg.GetDescNode(top) && reg.GetDescNode(top)->GetAttribute(ATTR_EncodeGroup, group));
            const bool created = (param->GetFunctionFlags() & FUNCTION_CREATE) != 0;
            if (!grouped || !created)
                missing += std::to_string(kind) + " " + name + (grouped ? "" : " (its object has no group)") +
                           (created ? "" : " (not created)") + "\n";
        }
        doc->OnCloseDocument();
        ProcessUntil([&] { return made->GetDocuments().empty(); });
    }
    EXPECT_EQ(missing, "");
    // Each entry of the list still names a value a page edits.
    for (size_t i = 0; i < used.size(); ++i) EXPECT_TRUE(used[i]) << kEditedButNotCarried[i].names;
    app.ExitInstance();
    delete frame;
}

// A register-mapped project set up on its pages goes to a drive that maps
// only a few of its values to registers, as a user works: File > New, one
// value changed on every page through the page's own controls, Device >
// Download. The download's box counts the changed values that the drive
// has no register for, and the log (tracing on) names each of them, among
// them the values the pages changed that have no register.
TEST(PagesToTheRegisterMappedDrive, TheChangedValuesThatCannotBeSentAreCountedInTheBoxAndNamedInTheLog) {
    App();
    TempHome home;
    for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
        std::ofstream(home.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
    SimDevice sim;
    ASSERT_TRUE(sim.Ok());
    std::string ini;
    GetINIFileName(ini);
    PointProgramAtSerialDrive(ini, sim.TcpPort(), "2000");
    for (const char* key : {"M1", "M2", "M3"}) WritePrivateProfileString("General", key, "0", ini.c_str());
    WritePrivateProfileString("TCP", "NormalTimeout", "2000", ini.c_str());
    WritePrivateProfileString("Serial", "Trace", "1", ini.c_str());  // the transfers write their logs
    ASSERT_NO_FATAL_FAILURE(regsim::SetUpDrive(sim));
    const regsim::Kind& k = regsim::KindNamed("Wyb");
    ASSERT_NO_FATAL_FAILURE(regsim::Identity(sim, k));
    RegisterMappedDoc::SetDeviceChooser([](const char*, DWORD& id) {
        id = regsim::kUnit;
        return std::string("127.0.0.1");
    });
    std::vector<std::string> shown;
    const plat::MessageBoxAnswerer previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        if (r.text.find("otor") != std::string::npos && r.text.find("file") != std::string::npos) return IDOK;
        shown.push_back(r.text);
        if (r.text.find("upload the NVM values") != std::string::npos) return IDNO;
        if (r.text.rfind("Save changes to ", 0) == 0) return IDNO;
        return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
    });
    const std::string log = TraceLog::UserLogFolder() + "Download.log";
    std::filesystem::remove(log);
    {
        AServerApp app(InstanceNamed("CaldxPagesRegisterMapped-"));
        MainFrame* frame = Started(app, QSize(1100, 800));
        ASSERT_NE(frame, nullptr);
        QdMultiDocTemplate* tmpl = FindTemplate(app, k.templateId);
        ASSERT_NE(tmpl, nullptr);
        auto* doc = dynamic_cast<RegisterMappedDoc*>(NewProjectThroughMenu(app, tmpl, QString::fromLatin1(k.newName)));
        ASSERT_NE(doc, nullptr);
        CoRegistry& reg = doc->GetCoRegistry();
        ASSERT_TRUE(doc->_SetAddress(regsim::kUnit));
        ASSERT_NO_FATAL_FAILURE(regsim::GiveMap(reg, k));
        doc->SetRebootDelayMs(100);
        doc->SetRebootWaitSeconds(10);
        // On the Setup page, a value the project keeps and the drive maps
        // to no register (its register taken away) typed anew in its field.
        auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
        CSoftView* page = view->GetSoftView();
        ASSERT_TRUE(page && page->GetWindow());
        std::vector<std::string> unmapped;
        std::string list;
        for (QLineEdit* field : page->GetWindow()->findChildren<QLineEdit*>()) {
            if (!unmapped.empty()) break;
            const int id = pageedits::ControlId(field, page->GetWindow());
            if (!id || !field->isVisibleTo(page->GetWindow()) || !field->isEnabled() || field->isReadOnly()) continue;
            const RegistryIdType* at = doc->GetUApp()->GetControlTable().GetRegistryAddress(static_cast<UINT>(id));
            RegNode* node = at ? reg.GetRegNode(at) : nullptr;
            TqlVariant mapped, before, after;
            const int step = node ? node->GetEncodePriority() : 0;
            // A parameter at its register of the description data (the map
            // the test gives lies below them), which the drive here lacks.
            if (!node || !node->GetAttribute(ATTR_ModbusAddrStart, mapped) || static_cast<long>(mapped) <= 40001 + 200 ||
                step < 1 || step > 3 || !node->GetAttribute(ATTR_cvxValue, before))
                continue;
            node->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40000));
            for (const std::string& t : pageedits::OtherTexts(field->text().trimmed().toStdString())) {
                pageedits::TypeOver(field, t);
                QApplication::processEvents();
                if (node->GetAttribute(ATTR_cvxValue, after) && !after.operator==(before)) break;
            }
            std::string name;
            node->GetFullName(name);
            const bool changed = !after.operator==(before);
            list += name + (changed ? " changed\n" : " kept its value\n");
            if (changed) unmapped.push_back(name);
        }
        ASSERT_FALSE(unmapped.empty()) << "tried:\n" << list;

        shown.clear();
        ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
        std::string boxes;
        std::smatch counted;
        int count = -1;
        const std::regex box(R"(^(\d+) changed values? (was|were) not sent: the drive keeps its default there\. The log names (it|them)\.$)");
        for (const std::string& b : shown) {
            boxes += "[" + b + "]\n";
            if (std::regex_match(b, counted, box)) count = std::stoi(counted[1].str());
        }
        ASSERT_GT(count, 0) << boxes;
        std::ifstream in(log);
        std::vector<std::string> named;
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find("Not sent, ");
            if (at != std::string::npos) named.push_back(line.substr(at + 10));
        }
        EXPECT_EQ(named.size(), static_cast<size_t>(count)) << boxes;
        for (const std::string& name : unmapped)
            EXPECT_NE(std::find(named.begin(), named.end(), name + ": no Modbus register on the drive"), named.end())
                << name;
        app.CloseAllDocuments(TRUE);
        app.ExitInstance();
        delete frame;
    }
    std::filesystem::remove(log);
    RegisterMappedDoc::SetDeviceChooser({});
    plat::SetMessageBoxAnswerer(previous);
}

}  // namespace
