// Values outside their parameters' ranges, as a user meets them: the Modbus
// Id field refuses an address no Modbus device has (300, 0) and shows the
// kept one again; a project file holding values outside their ranges (as the
// program writes one, binary and XML) opens, names what it could not take and
// keeps the default, and its download sends nothing outside a range to the
// simulated drive; Device > Download and Device > Update Drive refuse a value
// outside its range and name it, sending nothing; a home's page says which
// of its settings are one for all homes.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "registry/VariantInt.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ProjectForTheDrive.h"
#include "tests/caldx/StartedProgram.h"
#include "tests/caldx/UserHands.h"
#include "tests/sim/SimDevice.h"
#include "tests/sim/SimValues.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/family/VyxDoc.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace aft;

namespace outofrange {

class OutOfRange : public roundtrip::ProjectForTheDriveTest {
protected:
    static ZentarView* ViewOf(ZentarBaseDoc* doc) { return dynamic_cast<ZentarView*>(doc->GetFirstView()); }
    // The parameter's limit on the project's node alone, as a units change
    // moves a limit after a value was set.
    static void SetLimit(ZentarBaseDoc* doc, const char* name, AttributeIdEnum which, int limit) {
        RegNode* node = doc->GetCoRegistry().GetRegNode(name, static_cast<int>(std::string(name).size()));
        ASSERT_NE(node, nullptr) << name;
        TqlVariant v(limit);
        ASSERT_EQ(node->SetAttribute(which, v), S_OK) << name;
    }
    static void SetValue(ZentarBaseDoc* doc, const char* name, int value) {
        TqlVariant v(value);
        ASSERT_EQ(doc->GetCoRegistry().SetAttribute(name, ATTR_cvxValue, v), S_OK) << name << " = " << value;
    }
    // The box shown so far that says this, empty when none did.
    std::string BoxSaying(const char* part) const {
        for (const std::string& b : boxes)
            if (b.find(part) != std::string::npos) return b;
        return {};
    }
};

// The Setup page's Modbus Id field of a module project and of a register-
// mapped one: 300 and 0 are no Modbus device's address (1 to 247, as the
// preferences scan); each is refused with the range, the field shows the
// address kept, which the project holds and the status bar names.
TEST_F(OutOfRange, TheModbusIdFieldRefusesAnAddressNoModbusDeviceHas) {
    AServerApp app(InstanceNamed("CaldxModbusIdRange-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    const struct {
        UINT kind;
        const char* name;
        const char* item;
    } kinds[] = {{3290, "Kor-3 Setup", "Modbus.ModbusId"}, {VyxDoc::kTemplateVyxI, "Vyx-I Setup", "Setup.ModbusId"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        QdMultiDocTemplate* tmpl = FindTemplate(app, k.kind);
        ASSERT_NE(tmpl, nullptr);
        ZentarBaseDoc* doc = NewProjectThroughMenu(app, tmpl, QString::fromLatin1(k.name));
        ASSERT_NE(doc, nullptr);
        ZentarView* view = ViewOf(doc);
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
        QLineEdit* id = hands::Field(view, QStringLiteral("Modbus Id"));
        ASSERT_NE(id, nullptr);
        hands::Type(id, QStringLiteral("5"));
        ASSERT_EQ(roundtrip::ProjectValue(doc->GetCoRegistry(), k.item), 5) << AllBoxes();
        for (const char* typed : {"300", "0", "248"}) {
            SCOPED_TRACE(typed);
            boxes.clear();
            hands::Type(id, QString::fromLatin1(typed));
            ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
            EXPECT_NE(boxes[0].find("247"), std::string::npos) << AllBoxes();
            EXPECT_EQ(id->text().trimmed().toStdString(), "5");
            EXPECT_EQ(roundtrip::ProjectValue(doc->GetCoRegistry(), k.item), 5);
        }
        boxes.clear();
        hands::Type(id, QStringLiteral("247"));
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        EXPECT_EQ(roundtrip::ProjectValue(doc->GetCoRegistry(), k.item), 247);
    }
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// A Kor-3 project file holding a characteristic length outside its range
// (1 to 2000), written as the program writes it (the file keeps what the
// registry held), opens with a box that names the parameter and the value,
// and the project keeps the default; its download sends the default, never
// the file's value.
TEST_F(OutOfRange, AKor3ProjectFileWithAValueOutsideItsRangeOpensWithTheDefaultAndDownloadsNoneOfIt) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxRangeFile-", QSize(1100, 800), home.File("range.kor3")));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = NewKor3ForTheDrive(app);
    ASSERT_NE(made, nullptr);
    // The file written while the node took more: as a file of another
    // program or an older version holds it.
    ASSERT_NO_FATAL_FAILURE(SetLimit(made, "DistUnits.CharacteristicLength", ATTR_Max, 100000));
    ASSERT_NO_FATAL_FAILURE(SetValue(made, "DistUnits.CharacteristicLength", 5000));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(started.path)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    boxes.clear();
    ZentarBaseDoc* opened = OpenedAgain(frame, kor3);
    ASSERT_NE(opened, nullptr) << AllBoxes();
    const std::string told = BoxSaying("could not take");
    ASSERT_FALSE(told.empty()) << AllBoxes();
    EXPECT_NE(told.find("Characteristic Length (DistUnits.CharacteristicLength): 5000, outside 1 to 2000; it keeps 1"),
              std::string::npos)
        << told;
    EXPECT_EQ(roundtrip::ProjectValue(opened->GetCoRegistry(), "DistUnits.CharacteristicLength"), 1);

    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, *opened));
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *opened));
    EXPECT_EQ(DriveHolds(opened, "DistUnits.CharacteristicLength"), 1) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
}

// The Torque page's Peak Torque of a Kor-3 project, which the drive and
// motor fill in, typed over as a user does: the project keeps the typed value
// through File > Save, Close and Open, Device > Download sends it to the
// drive, going online leaves it, and Device > Upload Drive into a new project
// brings it back; the page shows it each time.
TEST_F(OutOfRange, AKor3PeakTorqueTypedOverTheMotorsIsKeptThroughSaveOpenDownloadAndUpload) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxPeakTorque-", QSize(1100, 800), home.File("peak.kor3")));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = NewKor3ForTheDrive(app);
    ASSERT_NE(made, nullptr);
    const char* const item = "MotorAxis.cvxPeakTorque";
    // What the page shows of the value, read again from a page shown anew.
    auto pageShows = [](ZentarBaseDoc* doc) {
        ZentarView* view = ViewOf(doc);
        if (!view || !hands::ClickNode(view, QStringLiteral("Setup")) || !hands::ClickNode(view, QStringLiteral("Torque")))
            return std::string("(no Torque page)");
        QLineEdit* field = hands::Field(view, QStringLiteral("Peak Torque"));
        return field ? field->text().trimmed().toStdString() : std::string("(no field)");
    };
    ZentarView* view = ViewOf(made);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Torque")));
    QLineEdit* field = hands::Field(view, QStringLiteral("Peak Torque"));
    ASSERT_NE(field, nullptr);
    const std::string motors = field->text().trimmed().toStdString();
    const QString typed = motors == "200" || motors.rfind("200.", 0) == 0 ? QStringLiteral("180") : QStringLiteral("200");
    boxes.clear();
    hands::Type(field, typed);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    const std::string shown = field->text().trimmed().toStdString();
    ASSERT_EQ(std::stod(shown), typed.toDouble()) << "typed " << typed.toStdString() << ", shown " << shown;
    const int64_t kept = roundtrip::ProjectValue(made->GetCoRegistry(), item);
    ASSERT_EQ(pageShows(made), shown);

    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(started.path)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    ZentarBaseDoc* opened = OpenedAgain(frame, kor3);
    ASSERT_NE(opened, nullptr) << AllBoxes();
    EXPECT_EQ(roundtrip::ProjectValue(opened->GetCoRegistry(), item), kept) << "after Open";
    EXPECT_EQ(pageShows(opened), shown) << "after Open";
    EXPECT_FALSE(opened->IsProjectModified()) << "a project just opened";

    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *opened));
    EXPECT_EQ(DriveHolds(opened, item), kept) << AllBoxes();
    EXPECT_EQ(roundtrip::ProjectValue(opened->GetCoRegistry(), item), kept) << "online";
    EXPECT_EQ(pageShows(opened), shown) << "online";
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_FALSE(opened->IsConnected());

    // A new project takes the drive's project by Upload.
    ZentarBaseDoc* copy = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*copy));
    ASSERT_NE(roundtrip::ProjectValue(copy->GetCoRegistry(), item), kept);
    PickFirstScannedDevice(nullptr, nullptr);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
    ASSERT_TRUE(copy->IsConnected()) << AllBoxes();
    EXPECT_EQ(roundtrip::ProjectValue(copy->GetCoRegistry(), item), kept) << "after Upload " << AllBoxes();
    EXPECT_EQ(pageShows(copy), shown) << "after Upload";
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
}

// A register-mapped project's XML file with values outside their ranges
// (a Modbus Id of 300 and a capture buffer of 100 pages, 1 to 64) opens
// with a box naming both; the project keeps the defaults.
TEST_F(OutOfRange, AnXmlProjectFileWithValuesOutsideTheirRangesOpensNamingThem) {
    StartedProgram started;
    ASSERT_TRUE(started.Start("CaldxRangeXml-", QSize(1100, 800), home.File("range.vyx")));
    AServerApp& app = *started.app;
    MainFrame* frame = started.frame;
    QdMultiDocTemplate* tmpl = FindTemplate(app, VyxDoc::kTemplateVyxI);
    ASSERT_NE(tmpl, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QStringLiteral("Vyx-I Setup"));
    ASSERT_NE(made, nullptr);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*made));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(started.path)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    std::string text;
    {
        std::ifstream in(started.path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    const struct {
        const char* name;
        const char* value;
    } outside[] = {{"Setup.ModbusId", "300"}, {"Graph.cvxBufferSize", "100"}};
    for (const auto& o : outside) {
        const std::string open = std::string("<Parm name=\"") + o.name + "\">";
        const size_t at = text.find(open);
        ASSERT_NE(at, std::string::npos) << o.name << " is not in the file";
        const size_t from = at + open.size(), to = text.find("</Parm>", from);
        text.replace(from, to - from, o.value);
    }
    std::ofstream(started.path, std::ios::binary | std::ios::trunc) << text;
    boxes.clear();
    ZentarBaseDoc* opened = OpenedAgain(frame, tmpl);
    ASSERT_NE(opened, nullptr) << AllBoxes();
    const std::string told = BoxSaying("could not take");
    std::string log;
    {
        std::ifstream in(started.path + ".log");
        std::stringstream all;
        all << in.rdbuf();
        log = all.str();
    }
    ASSERT_FALSE(told.empty()) << AllBoxes() << log;
    EXPECT_NE(told.find("Modbus Id (Setup.ModbusId): 300, outside 1 to 247"), std::string::npos) << told;
    EXPECT_NE(told.find("(Graph.cvxBufferSize): 100, outside 1 to 64; it keeps 64"), std::string::npos) << told;
    EXPECT_EQ(roundtrip::ProjectValue(opened->GetCoRegistry(), "Setup.ModbusId"), 0);
    EXPECT_EQ(roundtrip::ProjectValue(opened->GetCoRegistry(), "Graph.cvxBufferSize"), 64);
    EXPECT_TRUE(BoxSaying("Errors reported in decoding").empty()) << AllBoxes();
}

// A value the project holds outside its range (its limit moved after it was
// set): Device > Download is refused before the scanner, naming it, and the
// drive gets nothing; online, a change outside its range waits in vain for
// Device > Update Drive, which names it and leaves the drive as it was.
TEST_F(OutOfRange, DownloadAndUpdateDriveRefuseAValueOutsideItsRangeAndNameIt) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    AServerApp app(InstanceNamed("CaldxRangeRefused-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = NewKor3ForTheDrive(app);
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(SetValue(doc, "DistUnits.CharacteristicLength", 1500));
    ASSERT_NO_FATAL_FAILURE(SetLimit(doc, "DistUnits.CharacteristicLength", ATTR_Max, 1000));
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    EXPECT_FALSE(doc->IsConnected());
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("The download was not started"), std::string::npos) << AllBoxes();
    EXPECT_NE(boxes[0].find("(DistUnits.CharacteristicLength): 1500, outside 1 to 1000"), std::string::npos)
        << AllBoxes();
    EXPECT_NE(DriveHolds(doc, "DistUnits.CharacteristicLength"), 1500);

    // In range again, the project goes to the drive; online the jog's
    // velocity is typed, then its limit moves below it.
    ASSERT_NO_FATAL_FAILURE(SetLimit(doc, "DistUnits.CharacteristicLength", ATTR_Max, 2000));
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *doc));
    ZentarView* view = ViewOf(doc);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Jog #0")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Velocity"), QStringLiteral("7")));
    const int64_t typed = roundtrip::ProjectValue(doc->GetCoRegistry(), "Jog.0.Vel");
    const int64_t before = DriveHolds(doc, "Jog.0.Vel");
    ASSERT_NE(before, typed);
    ASSERT_NO_FATAL_FAILURE(SetLimit(doc, "Jog.0.Vel", ATTR_Max, static_cast<int>(typed - 1)));
    ASSERT_TRUE(ProcessUntil([&] { return menus::Enabled(frame, "&Device", "&Update Drive"); }));
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Update Drive"));
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("The update was not started"), std::string::npos) << AllBoxes();
    EXPECT_NE(boxes[0].find("(Jog.0.Vel)"), std::string::npos) << AllBoxes();
    EXPECT_EQ(DriveHolds(doc, "Jog.0.Vel"), before);
    EXPECT_TRUE(menus::Enabled(frame, "&Device", "&Update Drive")) << "the change no longer waits";
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace outofrange
