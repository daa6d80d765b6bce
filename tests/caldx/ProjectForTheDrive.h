// A project taken to the simulated drive on the serial line as a user takes
// it: the drive's Modbus Id typed on the project's Setup page, the drive made
// one of the project's kind, and Device > Download with the drive picked in
// the scanner; a new Kor-3 project made so, and one downloaded with a page
// of its tree shown.
#pragma once
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/sim/SimValues.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QLabel>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace roundtrip {

class ProjectForTheDriveTest : public SerialDriveTest {
protected:
    // The text of the project window's status-bar pane of the connection.
    static std::string ConnectionPane(ZentarBaseDoc* doc) {
        auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
        if (!view) return "(no view)";
        view->UpdatePanes();
        for (QLabel* pane : view->findChildren<QLabel*>())
            if (pane->property("paneId").toUInt() == ZentarView::ID_PANE_CONNECTION) return pane->text().toStdString();
        return "(no connection pane)";
    }
    // What the drive holds for the project's parameter; -1 for nothing.
    int64_t DriveHolds(ZentarBaseDoc* doc, const char* name) {
        const std::string hex = sim.RegHex(SimPathIds(PathOf(doc->GetCoRegistry(), name)));
        return hex.empty() ? -1 : std::stoll(hex, nullptr, 16);
    }
    // Whether a message box shown so far said that text.
    bool Said(const char* part) const {
        for (const std::string& b : boxes)
            if (b.find(part) != std::string::npos) return true;
        return false;
    }
    // How often the drive restarted since it was made.
    int WarmStarts() {
        const std::string d = sim.Command(R"({"cmd":"regdev_dump"})");
        const size_t at = d.find("\"warm_starts\": ");
        return at == std::string::npos ? -1 : std::atoi(d.c_str() + at + 15);
    }
    // The drive's Modbus Id typed on the project's Setup page, and the drive
    // made one of the project's type (reporting that module).
    void MadeForTheDrive(ZentarBaseDoc& doc, WORD module = kKor3Module) {
        ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(doc));
        ASSERT_NO_FATAL_FAILURE(MakeDriveFor(sim, doc, module));
    }
    // Device > Download of the project, the drive picked first in the
    // scanner (its title kept in `title` when given): online after it.
    void DownloadThroughTheMenu(MainFrame* frame, ZentarBaseDoc& doc, std::string* title = nullptr) {
        PickFirstScannedDevice(title, nullptr);
        ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
        ASSERT_TRUE(doc.IsConnected()) << AllBoxes();
    }
    // A new Kor-3 project made through File > New for the drive; null when
    // any step fails.
    ZentarBaseDoc* NewKor3ForTheDrive(AServerApp& app) {
        QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
        EXPECT_NE(kor3, nullptr) << "no Kor-3 kind offered";
        if (!kor3) return nullptr;
        ZentarBaseDoc* doc = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        MadeForTheDrive(*doc);
        return HasFatalFailure() ? nullptr : doc;
    }
    // A new Kor-3 project for the drive, taken to it by Device > Download,
    // the boxes shown on the way cleared, and the page of its tree with that
    // caption shown (none named: the Setup page the Modbus Id was typed on);
    // null when any step fails.
    ZentarBaseDoc* DownloadedKor3Showing(AServerApp& app, const QString& page = {}) {
        ZentarBaseDoc* doc = NewKor3ForTheDrive(app);
        if (!doc) return nullptr;
        DownloadThroughTheMenu(app.Frame(), *doc);
        if (HasFatalFailure()) return nullptr;
        boxes.clear();
        if (page.isEmpty()) return doc;
        auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
        EXPECT_NE(view, nullptr);
        const bool shown = view && hands::ClickNode(view, page);
        EXPECT_TRUE(shown) << page.toStdString();
        return shown ? doc : nullptr;
    }
};

}  // namespace roundtrip
