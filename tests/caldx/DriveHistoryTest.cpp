// The drive's own readings and fault history as a user meets them online.
// A Vyx-I project made with File > New and downloaded with Device > Download
// to the Vyx-I drive on the serial line: its Status page shows the drive's
// DC bus voltage and names its firmware revision as the scanner does; the
// drive's plus travel limit switch is on, and the Jog page's forward button
// runs the axis into it: the drive takes its travel fault, the Fault window
// names it, and the Faults page counts it; the page's Clear the fault counts
// button clears the drive's count. An option-module project downloaded to
// its drive: the Status page names the drive's and the module's firmware
// revisions the drive reports. An Ovm drive that trips says "Drive
// Disabled" in the status line until its fault
// is reset, also after the Fault window was closed without a reset; offline,
// the Faults page's buttons that write to the drive are off. A Kor-3 drive:
// its Status page names its firmware revision as the scanner does, its
// Fault window's one button says it resets the fault, and its Faults page
// lists and counts the faults it took.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ProjectForTheDrive.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/family/VyxDoc.h"
#include "zentar/family/OvmDoc.h"
#include "zentar/family/Xol4Doc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace aft;

// Named apart: the sources of the test program share unity batches.
namespace drivehistory {
namespace {

constexpr int kCountList = 44546;  // the Faults page's list of fault counts

bool Lists(const std::vector<std::string>& rows, const std::string& row) {
    for (const std::string& r : rows)
        if (r == row) return true;
    return false;
}

// The page's visible push button with this text.
QAbstractButton* Button(ZentarView* view, const QString& text) {
    for (QAbstractButton* b : view->GetSoftView()->GetWindow()->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == text) return b;
    return nullptr;
}

class DriveHistory : public roundtrip::SerialDriveTest {
protected:
    // A new project of the kind made through File > New and downloaded to
    // the drive on the serial line through Device > Download, its Modbus Id
    // typed on its Setup page.
    ZentarBaseDoc* DownloadedNew(AServerApp& app, UINT kind, const QString& row) {
        ZentarBaseDoc* made = NewProjectThroughMenu(app, FindTemplate(app, kind), row);
        EXPECT_NE(made, nullptr);
        if (!made) return nullptr;
        hands::TypeTheDrivesId(*made);
        PickFirstScannedDevice(nullptr, nullptr);
        EXPECT_TRUE(menus::Choose(app.Frame(), "&Device", "Down&load"));
        EXPECT_TRUE(made->IsConnected()) << AllBoxes();
        return made->IsConnected() ? made : nullptr;
    }
    // The register-mapped drive's value of the project's item (an unsigned
    // number over the registers the item takes), -1 when it has none.
    int64_t MappedValue(ZentarBaseDoc& doc, const std::vector<RegistryIdType>& path) {
        RegistryIdType at[5] = {};
        for (size_t i = 0; i < path.size() && i < 5; ++i) at[i] = path[i];
        TqlVariant start, value;
        int64_t first = 0;
        if (doc.GetRegistry()->GetAttribute(at, ATTR_ModbusAddrStart, start) != S_OK || !VariantToInt64(start, first) ||
            doc.GetRegistry()->GetAttribute(at, ATTR_cvxValue, value) != S_OK)
            return -1;
        const int words = value.GetSize() > 2 ? 2 : 1;
        const std::string answer = sim.Command(R"({"cmd":"regmap_get","table":"holding","address":)" +
                                               std::to_string(first - 40001) + R"(,"count":)" +
                                               std::to_string(words) + "}");
        const size_t open = answer.find('[');
        if (open == std::string::npos || answer.find("null") != std::string::npos) return -1;
        int64_t v = 0;
        const char* p = answer.c_str() + open + 1;
        for (int w = 0; w < words; ++w) {
            char* end = nullptr;
            v = v << 16 | std::strtoll(p, &end, 10);
            p = end + 1;
        }
        return v;
    }
};

TEST_F(DriveHistory, ARegisterMappedDrivesBusVoltageAndTravelFaultShowAndClearCountsEmptiesItsCount) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"register_mapped","kind":"vyxi"})"));
    AServerApp app(InstanceNamed("CaldxDriveHistory-"));
    ASSERT_TRUE(app.InitInstance({}));
    MainFrame* frame = app.Frame();
    frame->resize(1100, 800);
    ZentarBaseDoc* doc = DownloadedNew(app, VyxDoc::kTemplateVyxI, QStringLiteral("Vyx-I Setup"));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));

    // The Status page: the drive's DC bus, live about 325 V.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Status")));
    std::string bus;
    EXPECT_TRUE(ProcessUntil([&] {
        bus = hands::Shown(view, QStringLiteral("Bus Voltage"));
        const double volts = std::strtod(bus.c_str(), nullptr);
        return volts >= 324 && volts <= 326;
    })) << "Bus Voltage shows \"" << bus << "\"";
    // Its Information tab names the drive's firmware revision as the scanner
    // does, not as the number the drive holds (16689).
    QTabBar* tabs = nullptr;
    int information = -1;
    for (QTabBar* bar : view->GetSoftView()->GetWindow()->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isVisible() && bar->tabText(i) == QStringLiteral("Information")) {
                tabs = bar;
                information = i;
            }
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(information).center());
    std::string revision;
    EXPECT_TRUE(ProcessUntil([&] {
        revision = hands::Shown(view, QStringLiteral("Drive Firmware Revision"));
        return revision == "A1";
    })) << "Drive Firmware Revision shows \"" << revision << "\"";

    // The plus travel limit switch is on; the Jog page's forward button
    // runs the axis into it and the drive faults.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"travel_limit","side":"plus","on":true})"));
    hands::FaultWindowReader fault;
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Jog")));
    QAbstractButton* forward = Button(view, QStringLiteral(">"));
    ASSERT_NE(forward, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return forward->isEnabled(); }));
    QTest::mousePress(forward, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return fault.Listed().find("Travel Fault +") != std::string::npos; }))
        << fault.Listed() << AllBoxes();
    QTest::mouseRelease(forward, Qt::LeftButton);

    // The Faults page counts it; Clear the fault counts clears the drive's count.
    const std::vector<RegistryIdType> count = {0x5019, 0x9C07, 0x20A2};  // Fault.FaultInstance#7.Counts
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Faults")));
    EXPECT_TRUE(ProcessUntil([&] { return Lists(hands::ListRows(view, kCountList), "7|Travel Fault +|1"); }))
        << hands::Joined(hands::ListRows(view, kCountList));
    EXPECT_EQ(MappedValue(*doc, count), 1);
    QAbstractButton* clear = Button(view, QStringLiteral("Clear the fault counts"));
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return clear->isEnabled(); }));
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return MappedValue(*doc, count) == 0; })) << MappedValue(*doc, count);
    EXPECT_TRUE(ProcessUntil([&] { return Lists(hands::ListRows(view, kCountList), "7|Travel Fault +|0"); }))
        << hands::Joined(hands::ListRows(view, kCountList));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// Closes the Fault window as a user does who leaves the fault standing: with
// the window's Escape, not its Reset.
class FaultWindowCloser {
public:
    FaultWindowCloser() {
        m_watch.setInterval(50);
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (!dlg || dlg->windowTitle() != QStringLiteral("Fault")) return;
            m_watch.stop();
            m_closed = true;
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        m_watch.start();
    }
    bool Closed() const { return m_closed; }

private:
    QTimer m_watch;
    bool m_closed = false;
};

TEST_F(DriveHistory, ATrippedOvmDriveSaysDisabledUntilItsFaultIsReset) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"register_mapped","kind":"ovm"})"));
    AServerApp app(InstanceNamed("CaldxDriveTrip-"));
    ASSERT_TRUE(app.InitInstance({}));
    MainFrame* frame = app.Frame();
    frame->resize(1100, 800);
    ZentarBaseDoc* doc = DownloadedNew(app, OvmDoc::kTemplate, QStringLiteral("Ovm Setup"));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    const auto line = [&] { return frame->StatusPane()->text().toStdString(); };
    EXPECT_TRUE(ProcessUntil([&] { return line() == "Drive Disabled"; })) << line();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    EXPECT_TRUE(ProcessUntil([&] { return line() == "Drive Ready"; })) << line();

    // The drive trips (its power module); the user closes the Fault window
    // and the fault stands: the drive does not run.
    {
        FaultWindowCloser closer;
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault","bits":8})"));
        ASSERT_TRUE(ProcessUntil([&] { return closer.Closed() && !QApplication::activeModalWidget(); }))
            << AllBoxes();
    }
    EXPECT_TRUE(ProcessUntil([&] { return line() == "Drive Disabled"; })) << line();

    // The Faults page's Reset current faults resets it: ready again.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Faults")));
    // Found anew each time: going offline and online may rebuild the page.
    const auto enabled = [&](const char* text) {
        QAbstractButton* b = Button(view, QString::fromLatin1(text));
        return b && b->isEnabled();
    };
    ASSERT_TRUE(ProcessUntil([&] { return enabled("Reset current faults") && enabled("Clear the fault counts"); }));
    QTest::mouseClick(Button(view, QStringLiteral("Reset current faults")), Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return line() == "Drive Ready"; })) << line();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // Offline the buttons that write to the drive are off; online again, on.
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_TRUE(ProcessUntil([&] { return !doc->IsConnected(); }));
    EXPECT_TRUE(ProcessUntil([&] { return !enabled("Reset current faults") && !enabled("Clear the fault counts"); }));
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
    EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Faults")));
    EXPECT_TRUE(ProcessUntil([&] { return enabled("Reset current faults") && enabled("Clear the fault counts"); }));

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

TEST_F(DriveHistory, TheOptionModulesStatusPageNamesTheFirmwareItsDriveReports) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"option_module"})"));
    // The drive's firmware 2.04, the module's 1.03.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_param","menu":11,"param":29,"value":204})"));
    AServerApp app(InstanceNamed("CaldxDriveFirmware-"));
    ASSERT_TRUE(app.InitInstance({}));
    MainFrame* frame = app.Frame();
    frame->resize(1100, 800);
    ZentarBaseDoc* doc = DownloadedNew(app, Xol4Doc::kTemplateRk, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Status")));
    const struct {
        const char* label;
        const char* shown;
    } fields[] = {{"Drive Firmware Revision", "204"}, {"Drive Firmware Part Number", "FW02-4"},
                  {"Module Firmware Revision", "103"}, {"Module Firmware Part Number", "FWM01-3"}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.label);
        std::string shown;
        EXPECT_TRUE(ProcessUntil([&] {
            // A text the drive holds ends at its first zero.
            shown = hands::Shown(view, QString::fromLatin1(f.label)).c_str();
            return shown == f.shown;
        })) << f.label << " shows \"" << shown << "\"";
    }

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// The Fault window a drive's fault brings up, as a user meets it: the
// buttons it offers are kept, then it is closed with Escape (the fault left
// standing) or with its Reset.
class FaultWindow {
public:
    explicit FaultWindow(bool reset) {
        m_watch.setInterval(50);
        QObject::connect(&m_watch, &QTimer::timeout, [this, reset] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (!dlg || dlg->windowTitle() != QStringLiteral("Fault")) return;
            m_watch.stop();
            QAbstractButton* resetButton = nullptr;
            for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>()) {
                m_buttons.push_back(b->text().toStdString());
                if (b->text() == QStringLiteral("Reset")) resetButton = b;
            }
            m_closed = true;
            if (reset && resetButton) QTest::mouseClick(resetButton, Qt::LeftButton);
            else QTest::keyClick(dlg, Qt::Key_Escape);
        });
        m_watch.start();
    }
    bool Closed() const { return m_closed && !QApplication::activeModalWidget(); }
    const std::vector<std::string>& Buttons() const { return m_buttons; }

private:
    QTimer m_watch;
    bool m_closed = false;
    std::vector<std::string> m_buttons;
};

// The headings of the shown page's list with that control id.
std::vector<std::string> Headings(ZentarView* view, int id) {
    std::vector<std::string> headings;
    QWidget* page = view->GetSoftView()->GetWindow();
    for (SvcTreeListCtrl* list : page->findChildren<SvcTreeListCtrl*>()) {
        int at = 0;
        for (QWidget* w = list; w && w != page && !at; w = w->parentWidget())
            if (w->property("ctrlId").isValid()) at = w->property("ctrlId").toInt();
        if (at != id || !list->model()) continue;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            headings.push_back(list->model()->headerData(c, Qt::Horizontal).toString().toStdString());
    }
    return headings;
}

class Kor3DriveHistory : public roundtrip::ProjectForTheDriveTest {};

TEST_F(Kor3DriveHistory, TheStatusPageNamesTheRevisionTheFaultWindowResetsOnResetAndTheFaultsPageCountsTheFaults) {
    constexpr int kFaultLog = 44545, kDriveFaultLog = 44548;
    const char* const kDriveFaults = "20505,8297";  // Fault.DriveFaultsBitmap
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    AServerApp app(InstanceNamed("CaldxKor3History-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = DownloadedKor3Showing(app, QStringLiteral("Status"));
    ASSERT_NE(doc, nullptr) << AllBoxes();
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    const auto line = [&] { return frame->StatusPane()->text().toStdString(); };
    const auto faults = [&] {
        const std::string hex = roundtrip::DriveHex(sim, kDriveFaults);
        return hex.empty() ? -1 : std::stoll(hex, nullptr, 16);
    };

    // The Status page: the drive's firmware revision as the scanner names it.
    std::string revision;
    EXPECT_TRUE(ProcessUntil([&] {
        revision = hands::Shown(view, QStringLiteral("Drive Firmware Revision"));
        return revision == "A1";
    })) << "Drive Firmware Revision shows \"" << revision << "\"";

    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    EXPECT_TRUE(ProcessUntil([&] { return line() == "Drive Ready and Idle"; })) << line();

    // The drive faults (fault 4); the Fault window says Reset; closed with
    // Escape, the fault stands and the drive stays disabled.
    {
        FaultWindow window(false);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault","bits":16})"));
        ASSERT_TRUE(ProcessUntil([&] { return window.Closed(); })) << AllBoxes();
        EXPECT_EQ(window.Buttons(), std::vector<std::string>{"Reset"});
    }
    EXPECT_TRUE(ProcessUntil([&] { return line().rfind("Drive Disabled.", 0) == 0; })) << line();
    EXPECT_EQ(faults(), 16);

    // A second fault (fault 1): the window's Reset resets the drive, which
    // is ready again.
    {
        FaultWindow window(true);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault","bits":2})"));
        ASSERT_TRUE(ProcessUntil([&] { return window.Closed(); })) << AllBoxes();
        EXPECT_EQ(window.Buttons(), std::vector<std::string>{"Reset"});
    }
    EXPECT_TRUE(ProcessUntil([&] { return faults() == 0; })) << faults();
    EXPECT_TRUE(ProcessUntil([&] { return line() == "Drive Ready and Idle"; })) << line();

    // The Faults page, shown for the first time: its Fault Log lists both
    // faults with the drive's values from the first (fault, sub-fault,
    // power-ups, then the time), the newest first.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Faults")));
    std::vector<std::string> first;
    ASSERT_TRUE(ProcessUntil([&] { return !(first = hands::ListRows(view, kFaultLog)).empty(); }));
    ASSERT_EQ(first.size(), 2u) << hands::Joined(first);
    EXPECT_EQ(first[0].rfind("0|1|0|1|", 0), 0u) << hands::Joined(first);
    EXPECT_EQ(first[1].rfind("1|4|0|1|", 0), 0u) << hands::Joined(first);
    // Its Fault Counts count each fault once; the two logs head the
    // power-up time alike.
    const auto counted = [&](const char* fault) {
        for (const std::string& row : hands::ListRows(view, 44546))
            if (row.rfind(std::string(fault) + "|", 0) == 0 && row.size() > 2 && row.substr(row.size() - 2) == "|1")
                return true;
        return false;
    };
    EXPECT_TRUE(ProcessUntil([&] { return counted("1") && counted("4"); }))
        << hands::Joined(hands::ListRows(view, 44546));
    const std::vector<std::string> module = Headings(view, kFaultLog), drive = Headings(view, kDriveFaultLog);
    ASSERT_FALSE(module.empty());
    ASSERT_FALSE(drive.empty());
    EXPECT_EQ(module.back(), "Time (minutes)");
    EXPECT_EQ(drive.back(), module.back());
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace
}  // namespace drivehistory
