// What a user types on a page is what the drive runs once the project is
// downloaded, as a user works: File > New makes a Kor-3 project, the
// Indexes' New Index adds an index whose distance (in the project's user
// units) and velocity are typed on its page, File > Save As keeps it, the
// drive's Modbus Id is typed on the Setup page, and Device > Download takes
// the project to the simulated drive found on the serial line. Online, the
// index page's Initiate runs the index: the drive's position goes the
// distance typed, in its motor's counts, and stops there; the page's
// Initiate box and state fields follow the drive, running, then done, and
// the status bar's position has gone the distance typed, in the project's
// units. A project uploaded from the drive shows the distance in the same
// units.
//
// A project saved also in the secure download format reaches the drive
// through Device > Secure Download, with no project open: the secured file
// chosen, the drive chosen in the list the dialog shows.
//
// The index page shows what was typed on it, in the units of the project,
// while the project is offline, once it is online to the drive it was
// downloaded to, and in a new project uploaded from that drive.
//
// A new project holds the drive's eight homes from the start: the
// velocity typed on a home's page is the home's own, and what the drive
// runs when the page's Initiate is pressed online: the axis goes back to
// its reference at that velocity and stops there. A project uploaded from
// the drive holds the same velocity.
//
// A new project holds the drive's eight jogs as well: the velocity typed on
// a jog's page is the jog's own, kept by File > Save and File > Open, and
// what the drive runs while the page's plus or minus button is held online
// after Device > Download; a project uploaded from the drive holds it.
//
// The Setup page offers the line voltage and the switching frequency by
// name, and the User Units page the distance units' scale and the axis's
// positive direction by name: what is chosen and typed there is what the
// drive holds after a download and what a project uploaded from it shows.
//
// A drive's outputs are its own program's to switch: a project uploaded
// from a drive whose program had switched its outputs on (and forced an
// input) and downloaded to a drive whose outputs are off leaves them off.
//
// In a Kor-4 project that holds two profiles (its Profiles page), the
// virtual master's distance and velocity typed on its page are what the
// drive holds after Save and Download and what an upload brings back.
// Online, the Gearing page's Gear Activate on a disabled drive is refused
// and told; enabled, the drive gears while the button is held, and the
// status line names what the drive's profiler runs (gearing, a jog) and
// says "Drive Ready and Idle" once it stops. The Virtual Master page's Initiate
// runs the master the distance typed (its Initiate box clears once the drive
// has ended the run), and its > runs it on. On the Analog Input page, a 1
// typed into Set Max online is not sent by Device > Update Drive, which
// sends the channel's switch typed beside it.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "platform/gui/CRecentFileList.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/motion/UApp3Homes.h"
#include "projmodel/motion/UApp3Jogs.h"
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/PageEdits.h"
#include "tests/caldx/ProjectForTheDrive.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "viewkit/editors/CamPointModel.h"
#include "zentar/CZentarFileSave.h"
#include "zentar/UploadAll2Dlg.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace aft;

namespace {

// The index page's fields of the distance and the velocity, and its Initiate.
constexpr int kDistField = 41296, kVelField = 41384, kInitiateButton = 44096;
// Its name and type fields, and a jog page's name field.
constexpr int kIndexNameField = 41311, kIndexTypeField = 41381, kJogNameField = 41431;

// The widget of the page with that control id.
template <class W>
W* ControlOf(ZentarView* view, int id) {
    QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
    if (!page) return nullptr;
    for (W* w : page->findChildren<W*>())
        if (w->property("ctrlId").toInt() == id && w->isVisibleTo(page)) return w;
    return nullptr;
}

// The text a control of the page shows: an edit field's or a label's.
QString ShownBy(ZentarView* view, int id) {
    if (QLineEdit* e = ControlOf<QLineEdit>(view, id)) return e->text();
    if (QLabel* l = ControlOf<QLabel>(view, id)) return l->text();
    return QStringLiteral("<no control %1>").arg(id);
}

using roundtrip::ProjectValue;

// The drive's 32-bit value at the registry path ("object,item"), or
// INT64_MIN when it holds none.
int64_t DriveValue(SimDevice& sim, const std::string& at) {
    const std::string hex = roundtrip::DriveHex(sim, at);
    if (hex.empty()) return INT64_MIN;
    int64_t v = std::stoll(hex, nullptr, 16);
    if (v >= 0x80000000LL) v -= 0x100000000LL;
    return v;
}

class DownloadedMotion : public roundtrip::ProjectForTheDriveTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SerialDriveTest::SetUp());
        // The drive of a new Kor-3 project, with its axis at rest.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    }
    // The project's index page shown by a click on the index's row.
    static bool ShowTheIndex(ZentarBaseDoc& doc, ZentarView* view) {
        auto* indexes =
            dynamic_cast<UApp3CommonInstances*>(doc.GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idIndexes));
        if (!indexes || indexes->Instances().size() != 1u) return false;
        return hands::ClickNode(view, QString::fromStdString(indexes->Instances()[0]->GetCaption()));
    }
    // Indexes, New Index: the new index's page shown; false when it is not.
    static bool AddAnIndex(ZentarBaseDoc& doc, ZentarView* view) {
        if (!hands::ClickNode(view, QStringLiteral("Indexes"))) return false;
        UAppNodeBase* indexes = doc.GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idIndexes);
        return indexes && pageedits::AddAnInstance(view, doc.GetUApp(), indexes) != nullptr;
    }
    // The program started and a new project made in it through File > New,
    // of the kind its row names (a Kor-3 unless named).
    static void StartWithANewProject(AServerApp& app, MainFrame*& frame, ZentarBaseDoc*& made, ZentarView*& view,
                                     const QString& kind = QStringLiteral("Kor-3 Setup")) {
        frame = Started(app, QSize(1100, 800));
        ASSERT_NE(frame, nullptr);
        made = NewOfKind(app, kind);
        ASSERT_NE(made, nullptr) << "no " << kind.toStdString() << " made";
        view = dynamic_cast<ZentarView*>(made->GetFirstView());
        ASSERT_NE(view, nullptr);
    }
    // The user's Device > Upload Drive into the project: the drive's Modbus Id
    // typed on its Setup page, the drive picked first in the scanner (its
    // title in `title` when given); online after it, then Device > Disconnect.
    void UploadDriveInto(ZentarBaseDoc& doc, MainFrame* frame, std::string* title = nullptr) {
        ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(doc));
        PickFirstScannedDevice(title, nullptr);
        ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
        ASSERT_TRUE(doc.IsConnected()) << AllBoxes();
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    }
    // A new Kor-3 project made through File > New; null when it is not.
    static ZentarBaseDoc* NewKor3Project(AServerApp& app) { return NewOfKind(app, QStringLiteral("Kor-3 Setup")); }
};

// The status bar's position and velocity pane ("position units @ velocity
// units") as the project window shows it now.
std::string RangePane(ZentarView* view) {
    view->UpdatePanes();
    TqlSplitterView::PaneState range;
    return view->GetPaneState(ZentarView::ID_PANE_RANGE, range) && range.enabled ? range.text : std::string();
}

// The position the status bar shows, in the project's units; NaN when it shows none.
double ShownPosition(ZentarView* view) {
    const std::string text = RangePane(view);
    char* end = nullptr;
    const double at = std::strtod(text.c_str(), &end);
    return end && end != text.c_str() && *end == ' ' ? at : std::nan("");
}

// What the status line shows now; the line follows the drive's polled state.
std::string StatusLine(MainFrame* frame) { return frame->StatusPane()->text().toStdString(); }

// The index page's Initiate box, and its fields of the drive's state.
constexpr int kInitiateBox = 41303, kInProgressField = 41289, kCompleteField = 41287;

// The index page's box that shows the index's Initiate: whether it is ticked.
bool Ticked(ZentarView* view) {
    QAbstractButton* box = ControlOf<QAbstractButton>(view, kInitiateBox);
    return box && box->isChecked();
}

TEST_F(DownloadedMotion, AnIndexTypedInUserUnitsRunsItsDistanceOnTheDriveAndComesBackInTheSameUnits) {
    const std::string path = home.File("index.Kor3");
    AServerApp app(InstanceNamed("CaldxDownloadedMotion-"));
    MainFrame* frame = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject(app, frame, made, view));
    CoRegistry& reg = made->GetCoRegistry();

    // Indexes, New Index: its distance typed in the project's user units (a
    // new project's are revolutions at four decimals), its velocity and ramps.
    // The velocity is slow enough that the run lasts some seconds: the page
    // reads the drive's state twice a second, and a loaded machine stretches
    // that, so a run of a second could end between two reads.
    ASSERT_TRUE(AddAnIndex(*made, view)) << AllBoxes();
    const struct {
        int field;
        const char* typed;
    } typed[] = {{kDistField, "0.5"}, {kVelField, "6"}, {41273, "100"}, {41293, "40"}};
    for (const auto& t : typed) {
        QLineEdit* field = ControlOf<QLineEdit>(view, t.field);
        ASSERT_NE(field, nullptr) << t.field;
        hands::Type(field, QString::fromUtf8(t.typed));
    }
    const QString distanceShown = ShownBy(view, kDistField);
    EXPECT_EQ(distanceShown.toDouble(), 0.5) << distanceShown.toStdString();
    EXPECT_EQ(ShownBy(view, 41297).toStdString(), "revs") << "the distance's units";
    // The project holds the distance at the units' four decimals.
    EXPECT_EQ(ProjectValue(reg, "Index.0.Dist"), 5000);
    EXPECT_FALSE(Ticked(view)) << "a new index is initiated offline";

    // File > Save As.
    SaveDialogAnswers answers(path);
    ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();

    // The drive's Modbus Id on the Setup page, and Device > Download.
    ASSERT_NO_FATAL_FAILURE(MadeForTheDrive(*made));
    ASSERT_NE(DriveValue(sim, "20487,32768,8198"), 5000) << "the drive holds the typed distance already";
    boxes.clear();
    std::string title;
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *made, &title));
    EXPECT_EQ(title, "Download to Device ID 1");
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(DriveValue(sim, "20487,32768,8198"), 5000) << "the distance did not reach the drive";

    // Online, with the drive's enable input switched on, the index page's
    // Initiate: the box shows the drive's command, ticked while the index
    // runs and clear once the drive has ended it.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    const int64_t start = DriveValue(sim, "20486,8452");  // MotorAxis.PosnFeedbackInCounts
    ASSERT_NE(start, INT64_MIN);
    double startShown = std::nan("");
    ASSERT_TRUE(ProcessUntil([&] { return !std::isnan(startShown = ShownPosition(view)); })) << RangePane(view);
    ASSERT_TRUE(ShowTheIndex(*made, view));
    QAbstractButton* initiate = ControlOf<QAbstractButton>(view, kInitiateButton);
    ASSERT_NE(initiate, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return initiate->isEnabled(); })) << "Initiate stays greyed online";
    EXPECT_FALSE(Ticked(view));
    EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame) == "Drive Ready and Idle"; })) << StatusLine(frame);
    QTest::mouseClick(initiate, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20486,8452") != start; })) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return Ticked(view) && ShownBy(view, kInProgressField) == "1"; }))
        << "the page does not show the index running: " << ShownBy(view, kInProgressField).toStdString();
    // The status line names the index the drive runs.
    EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame) == "Index0,"; })) << StatusLine(frame);
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20486,8298") == 0; }, 60000))
        << "the index does not end";  // MotorAxis.CommandingMotion
    // Half a revolution of the motor's 2048-line encoder, four counts a line,
    // and the status bar's position half a revolution on.
    EXPECT_EQ(DriveValue(sim, "20486,8452") - start, 4096);
    EXPECT_TRUE(ProcessUntil([&] { return std::fabs(ShownPosition(view) - startShown - 0.5) < 1e-9; }))
        << RangePane(view) << " after " << startShown;
    EXPECT_NE(RangePane(view).find(" revs @ "), std::string::npos) << RangePane(view);
    EXPECT_TRUE(ProcessUntil([&] { return !Ticked(view) && ShownBy(view, kCompleteField) == "1"; }))
        << "the Initiate box stays ticked after the move";
    EXPECT_EQ(ShownBy(view, kInProgressField).toStdString(), "0");
    EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame) == "Drive Ready and Idle"; })) << StatusLine(frame);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    // The drive's command is no setting of the project's.
    EXPECT_EQ(ProjectValue(reg, "Index.0.Dist"), 5000);

    // Device > Upload Drive into a new project: its index shows the distance
    // as it was typed, in the same units.
    ZentarBaseDoc* uploaded = NewKor3Project(app);
    ASSERT_NE(uploaded, nullptr);
    ASSERT_NE(uploaded, made);
    ASSERT_NO_FATAL_FAILURE(UploadDriveInto(*uploaded, frame));
    auto* uploadedView = dynamic_cast<ZentarView*>(uploaded->GetFirstView());
    ASSERT_NE(uploadedView, nullptr);
    ASSERT_TRUE(ShowTheIndex(*uploaded, uploadedView));
    EXPECT_EQ(ProjectValue(uploaded->GetCoRegistry(), "Index.0.Dist"), 5000);
    EXPECT_EQ(ShownBy(uploadedView, kDistField).toStdString(), distanceShown.toStdString());
    EXPECT_EQ(ShownBy(uploadedView, 41297).toStdString(), "revs");
    EXPECT_FALSE(Ticked(uploadedView)) << "the upload brought the drive's command";

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

TEST_F(DownloadedMotion, AProjectSavedForSecureDownloadReachesTheDriveChosenInTheList) {
    const std::string path = home.File("secured.Kor3");
    const std::string secured = path + "s";  // what Save As writes beside the project
    AServerApp app(OpeningChosen("CaldxSecureDownload-", secured));
    MainFrame* frame = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject(app, frame, made, view));

    // An index whose distance is typed on its page; the drive's Modbus Id.
    ASSERT_TRUE(AddAnIndex(*made, view)) << AllBoxes();
    QLineEdit* dist = ControlOf<QLineEdit>(view, kDistField);
    ASSERT_NE(dist, nullptr);
    hands::Type(dist, QStringLiteral("30"));
    const int64_t distance = ProjectValue(made->GetCoRegistry(), "Index.0.Dist");
    ASSERT_GT(distance, 0) << dist->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(MadeForTheDrive(*made));
    ASSERT_NE(DriveValue(sim, "20487,32768,8198"), distance) << "the drive holds the typed distance already";

    // File > Save As with "Save also as secure download format" ticked, and the project closed.
    SaveDialogAnswers answers(path, true);
    ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    ASSERT_TRUE(std::filesystem::exists(secured)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    // The menus of no open project offer Secure Download.
    ASSERT_TRUE(ProcessUntil([&] { return menus::Enabled(frame, "&Device", "Secure Down&load"); }));

    // Options > Communications with no baud rate ever chosen: the serial
    // settings looked at and left with Cancel change nothing, and the drive
    // stays reachable on its line.
    WritePrivateProfileString("Serial", "Baud Rate", nullptr, ini.c_str());
    std::vector<std::string> comms;
    QTimer commsHand;
    commsHand.setInterval(20);
    QObject::connect(&commsHand, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg || !dlg->isVisible()) return;
        const std::string title = dlg->windowTitle().toStdString();
        if (!comms.empty() && comms.back() == title) return;
        comms.push_back(title);
        // Modbus Setup's Configure Serial Port first, then Cancel in each.
        // Pressed once this tick has ended: a dialog the press opens runs
        // its own loop, in which this timer must tick again.
        const int button = comms.size() == 1 ? 33013 : IDCANCEL;
        QTimer::singleShot(0, dlg, [dlg, button] {
            if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, button))) b->click();
            else dlg->close();
        });
    });
    commsHand.start();
    ASSERT_TRUE(menus::Choose(frame, "&Options", "Co&mmunications..."));
    commsHand.stop();
    EXPECT_EQ(comms, (std::vector<std::string>{"Modbus Setup", "Communications Setup", "Modbus Setup"}));
    EXPECT_FALSE(plat::ProfileHasKey("Serial", "Baud Rate", ini));

    // Device > Secure Download: the secured file, then the drive in the dialog's list.
    boxes.clear();
    std::string title, listed;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = nullptr;
        MbScanListView* list = nullptr;
        EXPECT_TRUE(ProcessUntil(
            [&] {
                dlg = QApplication::activeModalWidget();
                list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, UploadAll2Dlg::IDC_LIST))
                           : nullptr;
                return list && list->GetItemCount() > 0 && !list->GetItemText(0, 1).empty();
            }));
        if (!dlg) return;
        title = dlg->windowTitle().toStdString();
        if (list && list->GetItemCount() > 0) {
            listed = list->GetItemText(0, 1);
            list->topLevelItem(0)->setSelected(true);
        }
        if (auto* go = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, UploadAll2Dlg::IDC_UPLOAD)))
            go->click();
        else
            dlg->close();
    });
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Secure Down&load"));
    EXPECT_EQ(title, "Secure Download");
    EXPECT_EQ(listed, "1");
    // The distance saved is the drive's; the document of the download is gone.
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20487,32768,8198") == distance; })) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return frame->GetActiveQdDoc() == nullptr; }));
    // File's recent files reopen the project, never the secured copy.
    ASSERT_NE(app.GetRecentFileList(), nullptr);
    const std::vector<std::string> recent = app.GetRecentFileList()->Files();
    EXPECT_FALSE(recent.empty());
    EXPECT_EQ(std::count(recent.begin(), recent.end(), secured), 0);

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// An index's field typed on its page, the label of its units beside it, and
// the units a new Kor-3 project gives it (revolutions, per minute, per
// second).
struct IndexField {
    const char* name;
    int field, units;
    const char* typed;
    const char* unitText;
};
const IndexField kIndexFields[] = {
    {"Index.0.Accel", 41273, 41274, "100", "revs/m/s"},
    {"Index.0.Decel", 41293, 41294, "40", "revs/m/s"},
    {"Index.0.Vel", 41384, 41385, "5", "revs/m"},
    {"Index.0.Dist", kDistField, 41297, "30", "revs"},
};

TEST_F(DownloadedMotion, AnIndexShowsWhatWasTypedOnItsPageOnlineAndInTheProjectUploadedFromTheDrive) {
    AServerApp app(InstanceNamed("CaldxIndexUnits-"));
    MainFrame* frame = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject(app, frame, made, view));

    // A new index, its values typed on its page: the page shows each as the
    // number typed, in its units.
    ASSERT_TRUE(AddAnIndex(*made, view)) << AllBoxes();
    // It starts as the first of the index types, named as the tree names it.
    EXPECT_EQ(ShownBy(view, kIndexTypeField).toStdString(), "1");
    EXPECT_EQ(ProjectValue(made->GetCoRegistry(), "Index.0.Type"), 1);
    EXPECT_EQ(ShownBy(view, kIndexNameField).toStdString(), "Index #0");
    for (const IndexField& f : kIndexFields) {
        QLineEdit* field = ControlOf<QLineEdit>(view, f.field);
        ASSERT_NE(field, nullptr) << f.name;
        hands::Type(field, QString::fromUtf8(f.typed));
    }
    struct Shown {
        QString value, units;
        int64_t held;
    };
    std::vector<Shown> offline;
    for (const IndexField& f : kIndexFields) {
        offline.push_back({ShownBy(view, f.field), ShownBy(view, f.units), ProjectValue(made->GetCoRegistry(), f.name)});
        bool number = false;
        EXPECT_EQ(offline.back().value.toDouble(&number), QString::fromUtf8(f.typed).toDouble())
            << f.name << " shows " << offline.back().value.toStdString();
        EXPECT_TRUE(number) << f.name << " shows " << offline.back().value.toStdString();
        if (f.unitText) {
            EXPECT_EQ(offline.back().units.toStdString(), f.unitText) << f.name;
        }
    }

    // Device > Download: online, the page shows the drive's values, which
    // are the ones typed, in the same units.
    ASSERT_NO_FATAL_FAILURE(MadeForTheDrive(*made));
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *made));
    ASSERT_TRUE(ShowTheIndex(*made, view));
    auto showsAsOffline = [&](ZentarView* on) {
        for (size_t i = 0; i < offline.size(); ++i)
            if (ShownBy(on, kIndexFields[i].field) != offline[i].value ||
                ShownBy(on, kIndexFields[i].units) != offline[i].units)
                return false;
        return true;
    };
    const bool same = ProcessUntil([&] { return showsAsOffline(view); });
    for (size_t i = 0; i < offline.size(); ++i) {
        EXPECT_EQ(ShownBy(view, kIndexFields[i].field).toStdString(), offline[i].value.toStdString())
            << kIndexFields[i].name << " online";
        EXPECT_EQ(ShownBy(view, kIndexFields[i].units).toStdString(), offline[i].units.toStdString())
            << kIndexFields[i].name << " online";
    }
    ASSERT_TRUE(same);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    // Device > Upload Drive into a new project: its index holds and shows the same.
    ZentarBaseDoc* uploaded = NewKor3Project(app);
    ASSERT_NE(uploaded, nullptr);
    ASSERT_NE(uploaded, made);
    ASSERT_NO_FATAL_FAILURE(UploadDriveInto(*uploaded, frame));
    auto* uploadedView = dynamic_cast<ZentarView*>(uploaded->GetFirstView());
    ASSERT_NE(uploadedView, nullptr);
    ASSERT_TRUE(ShowTheIndex(*uploaded, uploadedView));
    for (size_t i = 0; i < offline.size(); ++i) {
        EXPECT_EQ(ProjectValue(uploaded->GetCoRegistry(), kIndexFields[i].name), offline[i].held) << kIndexFields[i].name;
        EXPECT_EQ(ShownBy(uploadedView, kIndexFields[i].field).toStdString(), offline[i].value.toStdString())
            << kIndexFields[i].name << " uploaded";
        EXPECT_EQ(ShownBy(uploadedView, kIndexFields[i].units).toStdString(), offline[i].units.toStdString())
            << kIndexFields[i].name << " uploaded";
    }

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// The home velocity field of a home's page, its Initiate box, the fields
// of its Online tab that tell whether the drive's home is in progress or
// complete, and the index page's PLS Status field, which a home has none of.
constexpr int kHomeVelField = 41264, kHomeInitiateBox = 41232, kHomeInProgressField = 41225,
              kHomeCompleteField = 41223, kPlsStatusField = 41379;

// Motion > the collection with that caption, and the page of its instance
// 0 shown by a click on its row; null when the project holds no such
// instance.
template <class Collection>
Collection* ShowInstanceZero(ZentarBaseDoc& doc, ZentarView* view, UAppNodeBase::enumTypeID kind,
                             const QString& caption) {
    auto* collection = dynamic_cast<Collection*>(doc.GetUApp()->GetUappRoot()->FindNode(kind));
    EXPECT_NE(collection, nullptr) << "no " << caption.toStdString() << " node";
    if (!collection || !hands::ClickNode(view, caption)) return nullptr;
    UAppCommonInstance* zero = collection->FindInstance(0);
    EXPECT_NE(zero, nullptr) << "the project holds no instance 0 of " << caption.toStdString();
    if (!zero || !hands::ClickNode(view, QString::fromStdString(zero->GetCaption()))) return nullptr;
    return collection;
}

UApp3Homes* ShowHomeZero(ZentarBaseDoc& doc, ZentarView* view) {
    return ShowInstanceZero<UApp3Homes>(doc, view, UAppNodeBase::idHomes, QStringLiteral("Homes"));
}

UApp3Jogs* ShowJogZero(ZentarBaseDoc& doc, ZentarView* view) {
    return ShowInstanceZero<UApp3Jogs>(doc, view, UAppNodeBase::idJogs, QStringLiteral("Jogs"));
}

TEST_F(DownloadedMotion, AHomeTypedOnItsPageTakesTheDrivesAxisBackToItsReferenceAndComesBackInAnUpload) {
    AServerApp app(InstanceNamed("CaldxDownloadedHome-"));
    MainFrame* frame = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject(app, frame, made, view));
    CoRegistry& reg = made->GetCoRegistry();

    // The new project lists the drive's eight homes, numbered 0 to 7.
    UApp3Homes* homes = ShowHomeZero(*made, view);
    ASSERT_NE(homes, nullptr) << AllBoxes();
    for (int n = 0; n < 8; ++n) EXPECT_NE(homes->FindInstance(n), nullptr) << "home " << n;
    EXPECT_EQ(homes->FindInstance(8), nullptr);

    // Home 0's velocity typed on its page; home 1 keeps its own.
    QLineEdit* vel = ControlOf<QLineEdit>(view, kHomeVelField);
    ASSERT_NE(vel, nullptr);
    const int64_t before = ProjectValue(reg, "Home.0.Vel");
    hands::Type(vel, QString::number(vel->text().toDouble() + 7));
    const int64_t velocity = ProjectValue(reg, "Home.0.Vel");
    ASSERT_NE(velocity, before) << vel->text().toStdString();
    ASSERT_GT(velocity, 0);
    EXPECT_EQ(ProjectValue(reg, "Home.1.Vel"), before);
    ASSERT_NE(velocity, DriveValue(sim, "20499,34816,8197")) << "the drive holds the typed velocity already";
    const QString shown = ShownBy(view, kHomeVelField);

    // Device > Download.
    ASSERT_NO_FATAL_FAILURE(MadeForTheDrive(*made));
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *made));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(DriveValue(sim, "20499,34816,8197"), velocity) << "the home's velocity did not reach the drive";

    // The axis stands away from its reference, a second of the home's
    // motion; online, the drive enabled by its input, the home page's
    // Initiate takes it back there.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    const int64_t away = velocity;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08llx", static_cast<unsigned long long>(away) & 0xFFFFFFFFull);
    ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":"regdev_set","path":[20486,8270],"value":")") + hex + "\"}"));
    ASSERT_EQ(DriveValue(sim, "20486,8270"), away);
    ASSERT_NE(ShowHomeZero(*made, view), nullptr);
    QAbstractButton* initiate = ControlOf<QAbstractButton>(view, kInitiateButton);
    ASSERT_NE(initiate, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return initiate->isEnabled(); })) << "Initiate stays greyed online";
    // The page's Online tab shows the home's readings, not an index's.
    EXPECT_NE(ControlOf<QLineEdit>(view, kHomeInProgressField), nullptr) << "no Command In Progress on the Online tab";
    EXPECT_EQ(ControlOf<QLineEdit>(view, kPlsStatusField), nullptr) << "the home's page shows an index's PLS Status";
    QTest::mouseClick(initiate, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20486,8270") != away; })) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20486,8298") == 0; }, 60000))
        << "the home does not end";  // MotorAxis.CommandingMotion
    EXPECT_EQ(DriveValue(sim, "20486,8270"), 0) << "the axis did not stop at its reference";
    // The page follows the drive: the home complete, no longer in progress,
    // its Initiate box clear.
    const auto homeShows = [&](const char* inProgress, const char* complete, bool ticked) {
        QAbstractButton* box = ControlOf<QAbstractButton>(view, kHomeInitiateBox);
        return box && box->isChecked() == ticked && ShownBy(view, kHomeInProgressField) == inProgress &&
               ShownBy(view, kHomeCompleteField) == complete;
    };
    EXPECT_TRUE(ProcessUntil([&] { return homeShows("0", "1", false); }))
        << "in progress " << ShownBy(view, kHomeInProgressField).toStdString() << ", complete "
        << ShownBy(view, kHomeCompleteField).toStdString();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // Sent off again from far away: while the drive's home runs the page
    // says so; Stop Motion ends it short of its reference, not complete.
    const int64_t far = velocity * 600;
    std::snprintf(hex, sizeof hex, "%08llx", static_cast<unsigned long long>(far) & 0xFFFFFFFFull);
    ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":"regdev_set","path":[20486,8270],"value":")") + hex + "\"}"));
    QTest::mouseClick(initiate, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return homeShows("1", "0", true); }))
        << "in progress " << ShownBy(view, kHomeInProgressField).toStdString() << ", complete "
        << ShownBy(view, kHomeCompleteField).toStdString();
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Stop Motion")));
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20486,8298") == 0; })) << "Stop Motion did not stop the home";
    EXPECT_NE(DriveValue(sim, "20486,8270"), 0);
    EXPECT_TRUE(ProcessUntil([&] { return homeShows("0", "0", false); }))
        << "in progress " << ShownBy(view, kHomeInProgressField).toStdString() << ", complete "
        << ShownBy(view, kHomeCompleteField).toStdString();
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Stop Motion")));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    // Device > Upload Drive into a new project: its home 0 holds the velocity.
    ZentarBaseDoc* uploaded = NewKor3Project(app);
    ASSERT_NE(uploaded, nullptr);
    ASSERT_NE(uploaded, made);
    ASSERT_NE(ProjectValue(uploaded->GetCoRegistry(), "Home.0.Vel"), velocity);
    ASSERT_NO_FATAL_FAILURE(UploadDriveInto(*uploaded, frame));
    EXPECT_EQ(ProjectValue(uploaded->GetCoRegistry(), "Home.0.Vel"), velocity);
    auto* uploadedView = dynamic_cast<ZentarView*>(uploaded->GetFirstView());
    ASSERT_NE(uploadedView, nullptr);
    ASSERT_NE(ShowHomeZero(*uploaded, uploadedView), nullptr);
    EXPECT_EQ(ShownBy(uploadedView, kHomeVelField).toStdString(), shown.toStdString());

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// The jog velocity field of a jog's page, and its minus and plus buttons.
constexpr int kJogVelField = 41452, kJogMinusButton = 44097, kJogPlusButton = 44098;

// The push button a press-and-hold control of the page holds, or null.
QAbstractButton* HeldButtonOf(ZentarView* view, int id) {
    QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
    if (!page) return nullptr;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->property("ctrlId").toInt() == id && w->isVisibleTo(page))
            if (auto* b = w->findChild<QAbstractButton*>()) return b;
    return nullptr;
}

TEST_F(DownloadedMotion, AJogTypedOnItsPageIsSavedDownloadedRunByItsButtonsAndComesBackInAnUpload) {
    const std::string path = home.File("jogged.kor3");
    std::filesystem::remove(path);
    AServerApp app(OpeningChosen("CaldxDownloadedJog-", path));
    MainFrame* frame = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject(app, frame, made, view));

    // The new project lists the drive's eight jogs, numbered 0 to 7, and
    // each shows its key data (its velocity) in the list.
    UApp3Jogs* jogs = ShowJogZero(*made, view);
    ASSERT_NE(jogs, nullptr) << AllBoxes();
    for (int n = 0; n < 8; ++n) {
        UAppCommonInstance* jog = jogs->FindInstance(n);
        ASSERT_NE(jog, nullptr) << "jog " << n;
        EXPECT_NE(jog->GetKeyDataText().find("Vel="), std::string::npos)
            << "jog " << n << ": " << jog->GetKeyDataText();
        // The name the list shows is the jog's own, which its key data begin with.
        const std::string name = "Jog #" + std::to_string(n);
        EXPECT_EQ(jog->GetCaption(), name);
        EXPECT_EQ(jog->GetKeyDataText().rfind(name + ",", 0), 0u) << "jog " << n << ": " << jog->GetKeyDataText();
    }
    EXPECT_EQ(ShownBy(view, kJogNameField).toStdString(), "Jog #0");
    EXPECT_EQ(jogs->FindInstance(8), nullptr);

    // Jog 0's velocity typed on its page; jog 1 keeps its own.
    CoRegistry& reg = made->GetCoRegistry();
    QLineEdit* vel = ControlOf<QLineEdit>(view, kJogVelField);
    ASSERT_NE(vel, nullptr);
    const int64_t before = ProjectValue(reg, "Jog.0.Vel");
    hands::Type(vel, QString::number(vel->text().toDouble() + 3));
    const int64_t velocity = ProjectValue(reg, "Jog.0.Vel");
    ASSERT_NE(velocity, before) << vel->text().toStdString();
    ASSERT_GT(velocity, 0);
    EXPECT_EQ(ProjectValue(reg, "Jog.1.Vel"), before);
    const QString shown = ShownBy(view, kJogVelField);
    const std::string key = jogs->FindInstance(0)->GetKeyDataText();
    EXPECT_NE(key.find(shown.toStdString()), std::string::npos) << key << " shows no " << shown.toStdString();

    // File > Save, File > Close and File > Open: the project keeps the jog.
    SaveDialogAnswers answers(path);
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    ZentarBaseDoc* reopened = OpenedAgain(frame, FindTemplate(app, 3290));
    ASSERT_NE(reopened, nullptr) << AllBoxes();
    view = dynamic_cast<ZentarView*>(reopened->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ProjectValue(reopened->GetCoRegistry(), "Jog.0.Vel"), velocity);

    // Device > Download: the drive's jog 0 holds that velocity.
    ASSERT_NO_FATAL_FAILURE(MadeForTheDrive(*reopened));
    ASSERT_NE(DriveValue(sim, "20509,44032,8197"), velocity) << "the drive holds the typed velocity already";
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *reopened));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(DriveValue(sim, "20509,44032,8197"), velocity) << "the jog's velocity did not reach the drive";

    // Online, jog 0's page, the drive's enable input off: the plus button
    // moves nothing, and the user is told why.
    ASSERT_NE(ShowJogZero(*reopened, view), nullptr);
    {
        QAbstractButton* plus = HeldButtonOf(view, kJogPlusButton);
        ASSERT_NE(plus, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return plus->isEnabled(); })) << "the jog button stays greyed online";
        const int64_t from = DriveValue(sim, "20486,8452");  // MotorAxis.PosnFeedbackInCounts
        QTest::mousePress(plus, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return !boxes.empty(); })) << "the user is not told";
        QTest::mouseRelease(plus, Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes[0].rfind("The jog was refused by the device.", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find("The drive is disabled"), std::string::npos) << boxes[0];
        EXPECT_EQ(DriveValue(sim, "20486,8452"), from) << "a disabled drive moved";
        EXPECT_EQ(DriveValue(sim, "20486,8298"), 0);  // MotorAxis.CommandingMotion
        boxes.clear();
    }

    // The enable input on: while the plus button is held the axis runs
    // forward at the jog's velocity, while its minus button is held back
    // at it; let go, it stops.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    const struct {
        int button;
        int64_t sign;
    } presses[] = {{kJogPlusButton, 1}, {kJogMinusButton, -1}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.button);
        QAbstractButton* button = HeldButtonOf(view, press.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return button->isEnabled(); })) << "the jog button stays greyed online";
        const int64_t from = DriveValue(sim, "20486,8270");  // MotorAxis.PosnFeedback
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20486,8271") == press.sign * velocity; }))
            << "the axis runs at " << DriveValue(sim, "20486,8271") << AllBoxes();  // MotorAxis.VelFeedback
        EXPECT_TRUE(ProcessUntil([&] { return (DriveValue(sim, "20486,8270") - from) * press.sign > 0; }));
        // The status line names the jog the drive runs, and says the drive
        // is idle once it stops.
        EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame) == "Jog0,"; })) << StatusLine(frame);
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20486,8298") == 0; }))
            << "the jog does not stop";  // MotorAxis.CommandingMotion
        EXPECT_EQ(DriveValue(sim, "20486,8271"), 0);
        EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame) == "Drive Ready and Idle"; })) << StatusLine(frame);
    }
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    // Device > Upload Drive into a new project: its jog 0 holds the velocity.
    ZentarBaseDoc* uploaded = NewKor3Project(app);
    ASSERT_NE(uploaded, nullptr);
    ASSERT_NE(ProjectValue(uploaded->GetCoRegistry(), "Jog.0.Vel"), velocity);
    ASSERT_NO_FATAL_FAILURE(UploadDriveInto(*uploaded, frame));
    EXPECT_EQ(ProjectValue(uploaded->GetCoRegistry(), "Jog.0.Vel"), velocity);
    auto* uploadedView = dynamic_cast<ZentarView*>(uploaded->GetFirstView());
    ASSERT_NE(uploadedView, nullptr);
    ASSERT_NE(ShowJogZero(*uploaded, uploadedView), nullptr);
    EXPECT_EQ(ShownBy(uploadedView, kJogVelField).toStdString(), shown.toStdString());

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
    std::filesystem::remove(path);
}

// The cam table page's Initiate button, on its Online tab.
constexpr int kCamInitiateButton = 44816;

// The points the cam table page's grid shows: (master, follower) in the
// master's and the motor's units.
std::vector<std::pair<double, double>> GridPoints(QWidget* page) {
    std::vector<std::pair<double, double>> points;
    for (QTableView* grid : page->findChildren<QTableView*>()) {
        auto* model = dynamic_cast<CamPointModel*>(grid->model());
        if (!model) continue;
        for (int row = 0; row < model->rowCount(); ++row)
            points.emplace_back(model->data(model->index(row, 1), Qt::DisplayRole).toDouble(),
                                model->data(model->index(row, 2), Qt::DisplayRole).toDouble());
    }
    return points;
}

// The follower of a table of points at a master position: straight lines
// between the points (the table's segments of constant velocity).
double FollowerAt(const std::vector<std::pair<double, double>>& points, double master) {
    if (master <= points.front().first) return points.front().second;
    for (size_t i = 1; i < points.size(); ++i)
        if (master <= points[i].first)
            return points[i - 1].second + (points[i].second - points[i - 1].second) *
                                              (master - points[i - 1].first) / (points[i].first - points[i - 1].first);
    return points.back().second;
}

// The drive's value at the path, set through its control port as its own
// inputs would change it (a master encoder turning).
void SetOnTheDrive(SimDevice& sim, const std::string& path, int64_t value) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08llx", static_cast<unsigned long long>(value) & 0xFFFFFFFFull);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + path + R"(],"value":")" + hex + "\"}"));
}

TEST_F(DownloadedMotion, ACamTableDownloadedAndInitiatedMovesTheAxisAlongTheTableAsItsMasterGoes) {
    AServerApp app(InstanceNamed("CaldxDownloadedCam-"));
    MainFrame* frame = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject(app, frame, made, view));
    CoRegistry& reg = made->GetCoRegistry();

    // Cam Tables, New: the new table's page gives it its default table, of
    // four points of constant velocity between them.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Cam Tables")));
    UAppNodeBase* cams = made->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idCams);
    ASSERT_NE(cams, nullptr);
    ASSERT_NE(pageedits::AddAnInstance(view, made->GetUApp(), cams), nullptr) << AllBoxes();
    const int64_t masterDecimals = ProjectValue(reg, "MasterDistUnits.Decimal");
    ASSERT_EQ(ProjectValue(reg, "DistUnits.Decimal"), 4) << "a new project's revolutions at four decimals";

    // Device > Download.
    ASSERT_NO_FATAL_FAILURE(MadeForTheDrive(*made));
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *made));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // Online, the drive enabled by its input: the table's page, its Online
    // tab, Initiate.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    // The tree was built again from the drive's project: its table's node is a new one.
    auto* tables = dynamic_cast<UApp3CommonInstances*>(made->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idCams));
    ASSERT_NE(tables, nullptr);
    ASSERT_EQ(tables->Instances().size(), 1u);
    ASSERT_TRUE(hands::ClickNode(view, QString::fromStdString(tables->Instances()[0]->GetCaption())));
    QWidget* page = view->GetSoftView()->GetWindow();
    ASSERT_TRUE(ProcessUntil([&] {
        for (QTabBar* bar : page->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->tabText(t) == QStringLiteral("Online") && bar->isTabVisible(t) && bar->isTabEnabled(t)) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
                    return bar->currentIndex() == t;
                }
        return false;
    })) << "no Online tab online";
    QAbstractButton* initiate = ControlOf<QAbstractButton>(view, kCamInitiateButton);
    ASSERT_NE(initiate, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return initiate->isEnabled(); })) << "Initiate stays greyed online";
    const int64_t master = DriveValue(sim, "20507,8270"), start = DriveValue(sim, "20486,8270");
    ASSERT_NE(master, INT64_MIN);
    // The table as its page shows it (master units, revolutions).
    const std::vector<std::pair<double, double>> points = GridPoints(view->GetSoftView()->GetWindow());
    ASSERT_EQ(points.size(), 4u);
    ASSERT_EQ(points.front(), std::make_pair(0.0, 0.0));
    QTest::mouseClick(initiate, Qt::LeftButton);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20623,38144,8202") == 1; }))
        << "the drive runs no cam";  // Cam.0.Initiate

    // The master goes on (MasterAxis.PosnFeedback, in its units): the axis
    // follows the table (MotorAxis.PosnFeedback, revolutions at four
    // decimals), between its points and, past its end, at its last point.
    const int64_t unit = static_cast<int64_t>(std::llround(std::pow(10.0, static_cast<double>(masterDecimals))));
    const double end = points.back().first;
    const struct {
        double masterUnits;
        int64_t commanding;
    } along[] = {{end / 6, 1}, {end / 2, 1}, {end * 5 / 6, 1}, {end + 1, 0}};
    for (const auto& place : along) {
        SCOPED_TRACE(place.masterUnits);
        const struct {
            int64_t follower, commanding;
        } at{std::llround(FollowerAt(points, place.masterUnits) * 10000), place.commanding};
        ASSERT_NO_FATAL_FAILURE(SetOnTheDrive(
            sim, "20507,8270", master + static_cast<int64_t>(place.masterUnits * static_cast<double>(unit))));
        // The drive's state moves on as the project polls it.
        EXPECT_TRUE(ProcessUntil([&] {
            return DriveValue(sim, "20486,8270") - start == at.follower &&
                   DriveValue(sim, "20486,8298") == at.commanding;  // MotorAxis.CommandingMotion
        })) << DriveValue(sim, "20486,8270") - start << ", commanding " << DriveValue(sim, "20486,8298");
    }
    EXPECT_EQ(DriveValue(sim, "20623,38144,8202"), 0) << "the drive ends the cam at the table's end";
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// The Setup page's line voltage and switching frequency lists, and the User
// Units page's characteristic distance and length and the revolution's
// distance that follows from them.
constexpr int kLineVoltageList = 40241, kSwitchingFrequencyList = 40372;
constexpr int kCharacteristicDistance = 40781, kCharacteristicLength = 40783, kRevolutionText = 40785;
// The User Units page's positive-direction radio buttons (CCW is the value 1).
constexpr int kDirectionCcw = 44090, kDirectionCw = 44091;

// The radio button of the page with that id: whether it is checked.
bool Checked(ZentarView* view, int id) {
    QAbstractButton* button = ControlOf<QAbstractButton>(view, id);
    return button && button->isChecked();
}

// The entries a list offers.
QStringList EntriesOf(QComboBox* list) {
    QStringList out;
    for (int i = 0; list && i < list->count(); ++i) out << list->itemText(i);
    return out;
}

// Chooses the list's entry with this text as a user does, by the arrow keys
// on the focused list; false when the list offers no such entry.
bool Choose(QComboBox* list, const QString& entry) {
    const int at = list->findText(entry);
    if (at < 0) return false;
    list->setFocus();
    while (list->currentIndex() != at) {
        const int was = list->currentIndex();
        QTest::keyClick(list, at > was ? Qt::Key_Down : Qt::Key_Up);
        if (list->currentIndex() == was) return false;
    }
    return true;
}

TEST_F(DownloadedMotion, SetupChoicesAndTheUserUnitsScaleReachTheDriveAndComeBackInAnUpload) {
    AServerApp app(InstanceNamed("CaldxSetupChoices-"));
    MainFrame* frame = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject(app, frame, made, view));
    CoRegistry& reg = made->GetCoRegistry();

    // The Setup page names the line voltages and switching frequencies the
    // drive supports; no number can be typed there.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    QComboBox* volts = ControlOf<QComboBox>(view, kLineVoltageList);
    QComboBox* pwm = ControlOf<QComboBox>(view, kSwitchingFrequencyList);
    ASSERT_NE(volts, nullptr) << "the line voltage is not a list";
    ASSERT_NE(pwm, nullptr) << "the switching frequency is not a list";
    EXPECT_FALSE(volts->isEditable());
    EXPECT_FALSE(pwm->isEditable());
    EXPECT_EQ(volts->currentText().toStdString(), "230 Volts");
    EXPECT_TRUE(EntriesOf(volts).contains("115 Volts")) << EntriesOf(volts).join(", ").toStdString();
    EXPECT_EQ(pwm->currentText().toStdString(), "10kHz");
    ASSERT_TRUE(Choose(volts, QStringLiteral("115 Volts"))) << EntriesOf(volts).join(", ").toStdString();
    // The drive type's switching frequencies, each by its name.
    const QStringList frequencies = EntriesOf(pwm);
    for (const QString& f : frequencies) EXPECT_TRUE(f.endsWith(QStringLiteral("kHz"), Qt::CaseInsensitive)) << f.toStdString();
    EXPECT_EQ(ProjectValue(reg, "MotorAxis.LineVoltage"), 115);
    const int64_t pwmValue = ProjectValue(reg, "MotorAxis.SwitchingFrequency");
    const QString pwmShown = pwm->currentText();

    // The User Units page: the distance units' scale typed, two revolutions
    // of the motor make 3.0000 of the user's units, 1.5000 a revolution.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("User Units")));
    QLineEdit* distance = ControlOf<QLineEdit>(view, kCharacteristicDistance);
    QLineEdit* length = ControlOf<QLineEdit>(view, kCharacteristicLength);
    ASSERT_NE(distance, nullptr) << "the User Units page has no characteristic distance";
    ASSERT_NE(length, nullptr) << "the User Units page has no characteristic length";
    EXPECT_TRUE(ShownBy(view, kRevolutionText).contains(QStringLiteral("1.0000"))) << ShownBy(view, kRevolutionText).toStdString();
    hands::Type(length, QStringLiteral("2"));
    hands::Type(distance, QStringLiteral("30000"));
    EXPECT_EQ(ProjectValue(reg, "DistUnits.CharacteristicLength"), 2);
    EXPECT_EQ(ProjectValue(reg, "DistUnits.CharacteristicDistance"), 30000);
    EXPECT_TRUE(ProcessUntil([&] { return ShownBy(view, kRevolutionText).contains(QStringLiteral("1.5000")); }))
        << ShownBy(view, kRevolutionText).toStdString();
    // The axis's positive direction by name: a new project's is CW, which
    // the revolution names; the CCW button reverses it.
    EXPECT_EQ(ShownBy(view, kRevolutionText).toStdString(), "1 Rev CW = 1.5000 revs");
    EXPECT_TRUE(Checked(view, kDirectionCw));
    QAbstractButton* ccw = ControlOf<QAbstractButton>(view, kDirectionCcw);
    ASSERT_NE(ccw, nullptr) << "the User Units page has no positive-direction buttons";
    EXPECT_EQ(ccw->text().toStdString(), "Positive Direction = CCW");
    QTest::mouseClick(ccw, Qt::LeftButton, {}, QPoint(6, ccw->height() / 2));  // on its round box
    EXPECT_EQ(ProjectValue(reg, "MotorAxis.PositiveDirection"), 1);
    EXPECT_TRUE(ProcessUntil([&] { return ShownBy(view, kRevolutionText) == QStringLiteral("1 Rev CCW = 1.5000 revs"); }))
        << ShownBy(view, kRevolutionText).toStdString();
    EXPECT_TRUE(Checked(view, kDirectionCcw));
    EXPECT_FALSE(Checked(view, kDirectionCw));

    // Device > Download: the drive holds them.
    ASSERT_NO_FATAL_FAILURE(MadeForTheDrive(*made));
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *made));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(DriveValue(sim, "20486,8434"), 115);  // MotorAxis.LineVoltage
    EXPECT_EQ(DriveValue(sim, "20486,8657"), pwmValue);  // MotorAxis.SwitchingFrequency
    EXPECT_EQ(DriveValue(sim, "20481,8495"), 30000);  // DistUnits.CharacteristicDistance
    EXPECT_EQ(DriveValue(sim, "20481,8215"), 2);  // DistUnits.CharacteristicLength
    EXPECT_EQ(DriveValue(sim, "20486,8265"), 1);  // MotorAxis.PositiveDirection
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    // Device > Upload Drive into a new project: its pages show the same.
    ZentarBaseDoc* uploaded = NewKor3Project(app);
    ASSERT_NE(uploaded, nullptr);
    ASSERT_NE(uploaded, made);
    ASSERT_NO_FATAL_FAILURE(UploadDriveInto(*uploaded, frame));
    auto* uploadedView = dynamic_cast<ZentarView*>(uploaded->GetFirstView());
    ASSERT_NE(uploadedView, nullptr);
    ASSERT_TRUE(hands::ClickNode(uploadedView, QStringLiteral("Setup")));
    QComboBox* uploadedVolts = ControlOf<QComboBox>(uploadedView, kLineVoltageList);
    QComboBox* uploadedPwm = ControlOf<QComboBox>(uploadedView, kSwitchingFrequencyList);
    ASSERT_TRUE(uploadedVolts && uploadedPwm);
    EXPECT_EQ(uploadedVolts->currentText().toStdString(), "115 Volts");
    EXPECT_EQ(uploadedPwm->currentText().toStdString(), pwmShown.toStdString());
    ASSERT_TRUE(hands::ClickNode(uploadedView, QStringLiteral("User Units")));
    EXPECT_EQ(ShownBy(uploadedView, kCharacteristicDistance).toStdString(), "30000");
    EXPECT_EQ(ShownBy(uploadedView, kCharacteristicLength).toStdString(), "2");
    EXPECT_EQ(ShownBy(uploadedView, kRevolutionText).toStdString(), "1 Rev CCW = 1.5000 revs");
    EXPECT_TRUE(Checked(uploadedView, kDirectionCcw));

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// What the drive's own program switches, set where the drive holds it
// ("object,instance,item"), and the project's name of the same item; each
// is 1 when on.
struct DriveState {
    const char* at;
    const char* name;
    size_t bytes;
};
const DriveState kDriveStates[] = {
    {"20741,36865,9696", "DriveOutput.1.BitOut", 2},    // the drive's output 1
    {"20741,36867,9696", "DriveOutput.3.BitOut", 2},    // the drive's output 3
    {"20489,36868,9696", "ModuleOutput.4.BitOut", 2},   // the module's output 4
    {"20512,35841,8361", "DriveInput.1.ForceEnable", 2},  // input 1 forced
};

// The drive's program sets its states on (1) or off (0).
bool DriveProgramSets(SimDevice& sim, int value) {
    for (const DriveState& s : kDriveStates) {
        std::string hex(s.bytes * 2, '0');
        hex.back() = static_cast<char>('0' + value);
        if (!sim.Cmd(std::string(R"({"cmd":"regdev_set","path":[)") + s.at + R"(],"value":")" + hex + "\"}"))
            return false;
    }
    return true;
}

TEST_F(DownloadedMotion, AProjectUploadedWhileTheDrivesOutputsWereOnLeavesTheOutputsOfTheNextDriveOff) {
    AServerApp app(InstanceNamed("CaldxDownloadedOutputs-"));
    // The drive as it was set up: a new Kor-3 project downloaded to it.
    MainFrame* frame = nullptr;
    ZentarBaseDoc* setup = nullptr;
    ZentarView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject(app, frame, setup, view));
    for (const DriveState& s : kDriveStates) ProjectValue(setup->GetCoRegistry(), s.name);  // the project has it
    ASSERT_NO_FATAL_FAILURE(MadeForTheDrive(*setup));
    std::string title;
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *setup, &title));
    EXPECT_EQ(title, "Download to Device ID 1");
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    // The drive's program switches its outputs on and forces its input.
    ASSERT_TRUE(DriveProgramSets(sim, 1));
    for (const DriveState& s : kDriveStates) ASSERT_EQ(DriveValue(sim, s.at), 1) << s.name;

    // A new project's Device > Upload Drive.
    ZentarBaseDoc* uploaded = NewKor3Project(app);
    ASSERT_NE(uploaded, nullptr);
    ASSERT_NE(uploaded, setup);
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(UploadDriveInto(*uploaded, frame, &title));
    EXPECT_EQ(title, "Upload from Device ID 1");
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();  // whether the NVM values come too
    // The project holds no state of the drive it came from.
    for (const DriveState& s : kDriveStates) EXPECT_EQ(ProjectValue(uploaded->GetCoRegistry(), s.name), 0) << s.name;

    // The next drive: its program has its outputs off. Device > Download of
    // the uploaded project leaves them off.
    ASSERT_TRUE(DriveProgramSets(sim, 0));
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    ASSERT_TRUE(uploaded->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    for (const DriveState& s : kDriveStates) EXPECT_EQ(DriveValue(sim, s.at), 0) << s.name << " was switched on";
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}


// The motor page's controls: Use Data from Motor Data File, Apply to
// Config. (load the measured motor data from the drive) and Auto Tune; the
// auto-tune dialog's mode 3, Proceed, Abort and Cancel.
constexpr int kUseDDF = 42873, kApplyToConfig = 44508, kAutoTuneButton = 44509;
constexpr int kTuneMode3 = 44518, kProceed = 44519, kAbort = 44520;

// What the drive's auto-tune measures in mode 3, as the project's motor data
// name it, beside its read-back the drive reports ("object,item") and the
// motor page's field of that read-back.
struct Measured {
    const char* name;
    const char* readBack;
    int readBackField;
};
const Measured kMeasured[] = {
    {"UserDefinedMotorData.EncoderMarkerAngle", "20513,8941", 42823},
    {"UserDefinedMotorData.EncoderUAngle", "20513,8942", 42837},
    {"UserDefinedMotorData.EncoderReferenceMotion", "20513,8943", 42829},
    {"UserDefinedMotorData.PhaseToPhaseResistance", "20513,8925", 42864},
    {"UserDefinedMotorData.PhaseToPhaseInductance", "20513,8939", 42858},
    {"UserDefinedMotorData.MotorKE", "20513,8938", 42846},
    {"UserDefinedMotorData.RotorInertia", "20513,8934", 42870},
};

// The auto-tune dialog, once it is the modal window.
QWidget* AutoTuneDialog() {
    QWidget* dlg = QApplication::activeModalWidget();
    return dlg && plat::FindControl(dlg, kProceed) ? dlg : nullptr;
}

bool EnabledIn(QWidget* dlg, int id) {
    QWidget* w = dlg ? plat::FindControl(dlg, id) : nullptr;
    return w && w->isEnabled();
}

// Closes the dialog, if it is still open, when the hands working it let go
// (a failed step leaves no modal dialog behind to hold the test).
struct CloseWhenDone {
    QPointer<QWidget>& dlg;
    ~CloseWhenDone() {
        if (dlg && dlg->isVisible()) dlg->close();
    }
};

void Click(QWidget* dlg, int id) {
    auto* b = dlg ? qobject_cast<QAbstractButton*>(plat::FindControl(dlg, id)) : nullptr;
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isEnabled()) << id << " is greyed";
    // On the box of a radio button, at the left of the control.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// The drive's auto-tune run from the motor page of a project online to it,
// as the user runs it: Auto Tune, mode 3, Proceed; the drive waits for its
// enable input, Escape and the close box leave the dialog open while the
// run is under way, and Abort ends the run. Proceed again, the enable input
// switched on: the drive runs the tune, and the dialog closes at its end.
// Apply to Config. takes what the drive measured into the project, and a
// download takes it to the drive: a project uploaded from the drive holds it.
TEST_F(DownloadedMotion, TheDrivesAutoTuneRunsFromTheMotorPageAndWhatItMeasuredIsKeptThroughAnUpload) {
    AServerApp app(InstanceNamed("CaldxAutoTune-"));
    MainFrame* frame = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject(app, frame, made, view));
    // Steps of a fifth of a second: the run ends soon.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_autotune","step_ms":200})"));

    // The motor defined in the project: Use Data from Motor Data File cleared.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Motor")));
    auto* useDDF = ControlOf<QAbstractButton>(view, kUseDDF);
    ASSERT_NE(useDDF, nullptr);
    // A click on its box, at the left of the control.
    if (useDDF->isChecked()) QTest::mouseClick(useDDF, Qt::LeftButton, {}, QPoint(6, useDDF->height() / 2));
    ASSERT_EQ(ProjectValue(made->GetCoRegistry(), "UserDefinedMotorData.UseDDF"), 0);

    // Device > Download: the project online to the drive.
    ASSERT_NO_FATAL_FAILURE(MadeForTheDrive(*made));
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *made));
    boxes.clear();
    for (const Measured& m : kMeasured) ASSERT_EQ(DriveValue(sim, m.readBack), 0) << m.name << ": measured already";

    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Motor")));
    QAbstractButton* autoTune = ControlOf<QAbstractButton>(view, kAutoTuneButton);
    ASSERT_NE(autoTune, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return autoTune->isEnabled(); })) << "Auto Tune stays greyed online";

    // Auto Tune, mode 3, Proceed: the drive takes the mode and waits for its
    // enable; Abort ends the run, and Cancel closes the dialog.
    bool armed = false, heldOpen = false, aborted = false;
    int64_t afterAbort = INT64_MIN;
    QTimer::singleShot(0, [&] {
        QPointer<QWidget> dlg;
        CloseWhenDone closer{dlg};
        ASSERT_TRUE(ProcessUntil([&] { return (dlg = AutoTuneDialog()) != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(Click(dlg, kTuneMode3));
        ASSERT_NO_FATAL_FAILURE(Click(dlg, kProceed));
        armed = ProcessUntil([&] { return EnabledIn(dlg, kAbort) && !EnabledIn(dlg, IDCANCEL); }) &&
                DriveValue(sim, "20624,8944") == 3;
        // Escape and the close box leave the dialog watching the run, as
        // its greyed Cancel does.
        QTest::keyClick(dlg, Qt::Key_Escape);
        dlg->close();
        QCoreApplication::processEvents();
        heldOpen = dlg && dlg->isVisible() && EnabledIn(dlg, kAbort) && DriveValue(sim, "20624,8944") == 3;
        ASSERT_NO_FATAL_FAILURE(Click(dlg, kAbort));
        afterAbort = DriveValue(sim, "20624,8944");
        aborted = EnabledIn(dlg, kProceed) && EnabledIn(dlg, IDCANCEL) && !EnabledIn(dlg, kAbort);
        ASSERT_NO_FATAL_FAILURE(Click(dlg, IDCANCEL));
    });
    QTest::mouseClick(autoTune, Qt::LeftButton);
    EXPECT_TRUE(armed) << "the run is not under way: " << AllBoxes();
    EXPECT_TRUE(heldOpen) << "Escape or the close box closed the dialog while the drive ran its tune";
    EXPECT_EQ(afterAbort, 0) << "the drive's run goes on after Abort";
    EXPECT_TRUE(aborted) << "the dialog is not back at rest after Abort";
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // Auto Tune again, mode 3, Proceed, and the drive enable input switched
    // on at the drive: the run goes to its end and the dialog closes itself.
    const int64_t start = DriveValue(sim, "20486,8270");  // MotorAxis.PosnFeedback
    bool running = false, closed = false;
    QTimer::singleShot(0, [&] {
        QPointer<QWidget> dlg;
        CloseWhenDone closer{dlg};
        ASSERT_TRUE(ProcessUntil([&] { return (dlg = AutoTuneDialog()) != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(Click(dlg, kTuneMode3));
        ASSERT_NO_FATAL_FAILURE(Click(dlg, kProceed));
        running = ProcessUntil([&] { return dlg && EnabledIn(dlg, kAbort); });
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
        closed = ProcessUntil([&] { return !dlg || !dlg->isVisible(); }, 60000);
    });
    QTest::mouseClick(autoTune, Qt::LeftButton);
    EXPECT_TRUE(running) << AllBoxes();
    EXPECT_TRUE(closed) << "the dialog stays open after the run";
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(DriveValue(sim, "20624,8944"), 0) << "the run is not over";
    EXPECT_NE(DriveValue(sim, "20486,8270"), start) << "the tune moved nothing";
    // The page's read-back fields show what the drive measured.
    std::vector<int64_t> measured;
    for (const Measured& m : kMeasured) {
        measured.push_back(DriveValue(sim, m.readBack));
        EXPECT_NE(measured.back(), 0) << m.name << ": nothing measured";
    }
    ProcessUntil([&] {
        for (size_t i = 0; i < std::size(kMeasured); ++i)
            if (ShownBy(view, kMeasured[i].readBackField) != QString::number(measured[i])) return false;
        return true;
    });
    for (size_t i = 0; i < std::size(kMeasured); ++i)
        EXPECT_EQ(ShownBy(view, kMeasured[i].readBackField).toStdString(), std::to_string(measured[i]))
            << kMeasured[i].name << "'s read-back";

    // Apply to Config.: the project takes what the drive measured.
    QAbstractButton* apply = ControlOf<QAbstractButton>(view, kApplyToConfig);
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    for (size_t i = 0; i < std::size(kMeasured); ++i)
        EXPECT_EQ(ProjectValue(made->GetCoRegistry(), kMeasured[i].name), measured[i]) << kMeasured[i].name;
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // What the project took is sent with Device > Update Drive, so that
    // Disconnect finds no change unsent. The drive enable input switched off
    // at the drive (the drive refuses a download while enabled); Device >
    // Download, then Device > Upload Drive into a new project: it holds what
    // was measured.
    ASSERT_TRUE(ProcessUntil([&] { return menus::Enabled(frame, "&Device", "&Update Drive"); }))
        << "Update Drive stays greyed after Apply to Config.";
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Update Drive"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":false})"));
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    ASSERT_TRUE(made->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ZentarBaseDoc* uploaded = NewKor3Project(app);
    ASSERT_NE(uploaded, nullptr);
    ASSERT_NO_FATAL_FAILURE(UploadDriveInto(*uploaded, frame));
    for (size_t i = 0; i < std::size(kMeasured); ++i)
        EXPECT_EQ(ProjectValue(uploaded->GetCoRegistry(), kMeasured[i].name), measured[i]) << kMeasured[i].name;
    EXPECT_EQ(ProjectValue(uploaded->GetCoRegistry(), "UserDefinedMotorData.UseDDF"), 0);

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// The Virtual Master page's distance and velocity fields and its buttons;
// the Gearing page's activate button.
constexpr int kMasterDistField = 43005, kMasterVelField = 43036, kMasterInitiate = 44096, kMasterPlus = 44098,
              kMasterEnableBox = 43039, kMasterInitiateBox = 43016;
constexpr int kGearActivate = 44097;
// The Profiles page's list of how many profiles the project holds.
constexpr int kProfileCountList = 44255;
// The Analog Input page's channel switch and its Set Max field.
constexpr int kAnalogChannelBox = 40021, kAnalogSetMaxField = 40047;

// The button of the page with that control id: the control itself, or the
// button inside it.
QAbstractButton* ButtonOf(ZentarView* view, int id) {
    if (auto* b = ControlOf<QAbstractButton>(view, id)) return b;
    return HeldButtonOf(view, id);
}

// The Kor-4 kind of File > New.
constexpr UINT kKor4Template = 3296;

TEST_F(DownloadedMotion, TheVirtualMasterAndGearingRunFromTheirPagesAndTheStatusLineTellsWhatTheDriveDoes) {
    const std::string path = home.File("mastered.kor4");
    std::filesystem::remove(path);
    // The drive of a new Kor-4 project, and File > New of one.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor4"})"));
    AServerApp app(OpeningChosen("CaldxDownloadedMaster-", path));
    MainFrame* frame = nullptr;
    ZentarBaseDoc* made = nullptr;
    ZentarView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject(app, frame, made, view, QStringLiteral("Kor-4 Setup")));
    CoRegistry* reg = &made->GetCoRegistry();

    // Motion > Profiles: the project holds two profiles, whose states the
    // status line shows online.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Profiles")));
    auto* count = ControlOf<QComboBox>(view, kProfileCountList);
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(Choose(count, QStringLiteral("2"))) << count->currentText().toStdString();
    ASSERT_TRUE(ProcessUntil([&] { return ProjectValue(*reg, "Profile.TableSize") == 2; }))
        << ProjectValue(*reg, "Profile.TableSize");

    // The virtual master's distance and velocity typed on its page.
    // The page shows the master's settings once its enable box is ticked.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Virtual Master")));
    QAbstractButton* enable = ButtonOf(view, kMasterEnableBox);
    ASSERT_NE(enable, nullptr);
    ASSERT_FALSE(enable->isChecked()) << "a new project's virtual master is enabled";
    QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(4, enable->height() / 2));
    ASSERT_TRUE(ProcessUntil([&] { return ControlOf<QLineEdit>(view, kMasterDistField) != nullptr; }))
        << "the master's settings stay hidden";
    EXPECT_EQ(ProjectValue(*reg, "VirtualMaster.VirtualMasterEnable"), 1);
    QLineEdit* dist = ControlOf<QLineEdit>(view, kMasterDistField);
    QLineEdit* vel = ControlOf<QLineEdit>(view, kMasterVelField);
    ASSERT_NE(dist, nullptr);
    ASSERT_NE(vel, nullptr);
    hands::Type(vel, QStringLiteral("4000"));
    hands::Type(dist, QStringLiteral("3000"));
    const int64_t masterVel = ProjectValue(*reg, "VirtualMaster.Vel"), masterDist = ProjectValue(*reg, "VirtualMaster.Dist");
    ASSERT_GT(masterVel, 0) << vel->text().toStdString();
    ASSERT_GT(masterDist, 0) << dist->text().toStdString();

    // File > Save, File > Close and File > Open (the status line follows the
    // profiles the project holds as it is opened), then Device > Download:
    // the drive holds what was typed.
    SaveDialogAnswers answers(path);
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    made = OpenedAgain(frame, FindTemplate(app, kKor4Template));
    ASSERT_NE(made, nullptr) << AllBoxes();
    view = dynamic_cast<ZentarView*>(made->GetFirstView());
    ASSERT_NE(view, nullptr);
    reg = &made->GetCoRegistry();  // the reopened project's
    EXPECT_EQ(ProjectValue(*reg, "VirtualMaster.Dist"), masterDist);
    EXPECT_EQ(ProjectValue(*reg, "Profile.TableSize"), 2);
    ASSERT_NO_FATAL_FAILURE(MadeForTheDrive(*made, roundtrip::kKor4Module));
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *made));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(DriveValue(sim, "20669,9239"), 1);  // VirtualMaster.VirtualMasterEnable
    EXPECT_EQ(DriveValue(sim, "20669,8198"), masterDist);  // VirtualMaster.Dist
    EXPECT_EQ(DriveValue(sim, "20669,8197"), masterVel);   // VirtualMaster.Vel
    EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame).rfind("Drive Disabled. ", 0) == 0; })) << StatusLine(frame);

    // The drive's enable input off: Gear Activate moves nothing, and the
    // user is told why.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Gearing")));
    {
        QAbstractButton* activate = ButtonOf(view, kGearActivate);
        ASSERT_NE(activate, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return activate->isEnabled(); })) << "Gear Activate stays greyed online";
        QTest::mousePress(activate, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return !boxes.empty(); })) << "the user is not told";
        QTest::mouseRelease(activate, Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes[0].rfind("Gearing was refused by the device.", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find("The drive is disabled"), std::string::npos) << boxes[0];
        EXPECT_EQ(DriveValue(sim, "20486,8298"), 0);  // MotorAxis.CommandingMotion
        boxes.clear();
    }

    // Enabled, Gear Activate held: the axis is geared (to a master at rest),
    // and the status line says so; let go, the drive is idle again.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame) == "Drive Ready and Idle"; })) << StatusLine(frame);
    {
        QAbstractButton* activate = ButtonOf(view, kGearActivate);
        ASSERT_NE(activate, nullptr);
        QTest::mousePress(activate, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame) == "Gearing,"; })) << StatusLine(frame);
        EXPECT_EQ(DriveValue(sim, "20486,8298"), 1);
        QTest::mouseRelease(activate, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame) == "Drive Ready and Idle"; })) << StatusLine(frame);
        EXPECT_EQ(DriveValue(sim, "20486,8298"), 0);
    }

    // A jog held on its page: the status line names it.
    ASSERT_NE(ShowJogZero(*made, view), nullptr);
    {
        QAbstractButton* plus = HeldButtonOf(view, kJogPlusButton);
        ASSERT_NE(plus, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return plus->isEnabled(); }));
        QTest::mousePress(plus, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame) == "Jog0,"; })) << StatusLine(frame);
        QTest::mouseRelease(plus, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return StatusLine(frame) == "Drive Ready and Idle"; })) << StatusLine(frame);
    }

    // The Virtual Master page's Initiate: the master runs the distance typed
    // and ends there (MasterAxis.PosnFeedbackInCounts); its > held runs it on.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Virtual Master")));
    {
        const int64_t from = DriveValue(sim, "20507,8452");
        QAbstractButton* initiate = ButtonOf(view, kMasterInitiate);
        ASSERT_NE(initiate, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return initiate->isEnabled(); })) << "Initiate stays greyed online";
        QTest::mouseClick(initiate, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20669,9558") == 1; }))  // VirtualMaster.CommandComplete
            << "the master's run does not end";
        EXPECT_EQ(DriveValue(sim, "20507,8452") - from, masterDist);
        EXPECT_EQ(DriveValue(sim, "20669,8202"), 0) << "the drive clears the initiate it finished";
        QAbstractButton* initiateBox = ButtonOf(view, kMasterInitiateBox);
        ASSERT_NE(initiateBox, nullptr);
        EXPECT_TRUE(ProcessUntil([&] { return !initiateBox->isChecked(); })) << "the Initiate box stays ticked";
        QAbstractButton* plus = ButtonOf(view, kMasterPlus);
        ASSERT_NE(plus, nullptr);
        QTest::mousePress(plus, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20507,8452") - from > masterDist; }));
        QTest::mouseRelease(plus, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20669,9559") == 0; }));  // CommandInProgress
    }
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // The Analog Input page online: its channel switched on and 1 typed into
    // its Set Max field. Device > Update Drive sends the channel's switch and
    // not the Set Max, which only its own button sends: the drive keeps its
    // maximum voltage.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Analog Input")));
    {
        QAbstractButton* channel = ButtonOf(view, kAnalogChannelBox);
        ASSERT_NE(channel, nullptr);
        ASSERT_FALSE(channel->isChecked());
        QTest::mouseClick(channel, Qt::LeftButton, {}, QPoint(4, channel->height() / 2));
        QLineEdit* setMax = ControlOf<QLineEdit>(view, kAnalogSetMaxField);
        ASSERT_NE(setMax, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return setMax->isEnabled(); })) << "Set Max stays greyed";
        hands::Type(setMax, QStringLiteral("1"));
        ASSERT_EQ(ProjectValue(*reg, "DriveAnalogInput.SetMax"), 1) << setMax->text().toStdString();
        const int64_t maxVoltage = DriveValue(sim, "20533,8632");  // DriveAnalogInput.MaxVoltageValue
        sim.Command(R"({"cmd":"regdev_writes"})");  // the writes so far are not the update's
        ASSERT_TRUE(ProcessUntil([&] { return menus::Enabled(frame, "&Device", "&Update Drive"); }))
            << "Update Drive stays greyed after the channel was switched on";
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Update Drive"));
        EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, "20533,8861") == 1; }))  // ChannelEnable
            << AllBoxes();
        const std::string writes = sim.Command(R"({"cmd":"regdev_writes"})");
        EXPECT_NE(writes.find("\"5035.229d\""), std::string::npos) << "Update sent no channel switch: " << writes;
        EXPECT_EQ(writes.find("\"5035.21ba\""), std::string::npos) << "Update sent Set Max: " << writes;
        EXPECT_EQ(DriveValue(sim, "20533,8632"), maxVoltage);
        EXPECT_FALSE(menus::Enabled(frame, "&Device", "&Update Drive")) << "an update still waits after it";
    }
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    // Device > Upload Drive into a new project: it holds what was typed.
    ZentarBaseDoc* uploaded = NewOfKind(app, QStringLiteral("Kor-4 Setup"));
    ASSERT_NE(uploaded, nullptr);
    ASSERT_NO_FATAL_FAILURE(UploadDriveInto(*uploaded, frame));
    EXPECT_EQ(ProjectValue(uploaded->GetCoRegistry(), "VirtualMaster.Dist"), masterDist);
    EXPECT_EQ(ProjectValue(uploaded->GetCoRegistry(), "VirtualMaster.Vel"), masterVel);

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
    std::filesystem::remove(path);
}

}  // namespace
