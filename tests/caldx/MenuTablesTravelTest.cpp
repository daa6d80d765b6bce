// The option module's drive-menu tables set up on its Parameter Access page
// as a user sets them up: File > New of an option-module project, on the
// page the Menu 18 tab chosen, a variable of the variables tree clicked,
// Assign and OK in the parameter dialog; the same on the Menu 20 - 32 and the
// Menu 70 tabs (the description data give one variable a Modbus access, which
// the menus then map). File > Save As, Close and Open keep the tables;
// the reopened project's Device > Download sends them to the drive on the
// serial line, with menu 70's entry count, and a second new project's
// Device > Upload Drive brings them back onto its page.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "platform/gui/dialogbuilder.h"
#include "projmodel/fieldbus/MenuAssignDlg.h"
#include "projmodel/hardware/vmXol4MenuSetup.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/PageEdits.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace aft;

namespace {

using Group = vmXol4MenuSetup::Group;
const Group& kMenu18 = vmXol4MenuSetup::kGroups[UApp3Xol4MenuSetup::kMenu18];
const Group& kMenu20Long = vmXol4MenuSetup::kGroups[UApp3Xol4MenuSetup::kMenu20Long];
const Group& kMenu70 = vmXol4MenuSetup::kGroups[UApp3Xol4MenuSetup::kMenu70];

class MenuTablesTravel : public roundtrip::SerialDriveTest {
protected:
    void TearDown() override {
        std::filesystem::remove(path);
        roundtrip::SerialDriveTest::TearDown();
    }
    // The project's Parameter Access page, shown as a click on its row shows it.
    static QWidget* ShowPage(ZentarBaseDoc& doc) {
        auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
        if (!view || !hands::ClickNode(view, QStringLiteral("Parameter Access")) || !view->GetSoftView()) return nullptr;
        return view->GetSoftView()->GetWindow();
    }
    // The menu's tab clicked.
    static void ChooseTab(QWidget* page, const char* caption) {
        for (QTabBar* bar : page->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isVisible() && bar->tabText(i) == QString::fromUtf8(caption)) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    ASSERT_TRUE(ProcessUntil([&] { return bar->currentIndex() == i; })) << caption;
                    return;
                }
        FAIL() << "no tab " << caption;
    }
    // A variable mapped on the group's menu as a user maps one: the first
    // variable of the variables tree (its branches opened) that the menu
    // takes clicked, Assign clicked and OK pressed in the parameter dialog on
    // the parameter it offers. The variable's name comes back, empty when
    // none was mapped.
    static std::string MapAVariable(QWidget* page, const Group& group) {
        auto* tree = pageedits::ControlIn<SvcTreeListCtrl>(page, static_cast<int>(vmXol4MenuSetup::kTree));
        auto* assign = pageedits::ControlIn<QAbstractButton>(page, static_cast<int>(group.assign));
        if (!tree || !assign) return {};
        std::string name;
        std::function<bool(const QModelIndex&)> clickAssignable = [&](const QModelIndex& parent) {
            for (int row = 0; row < tree->Model().rowCount(parent); ++row) {
                const QModelIndex at = tree->Model().index(row, 0, parent);
                if (tree->Model().rowCount(at) > 0) {
                    tree->expand(at);
                    if (clickAssignable(at)) return true;
                    continue;
                }
                name = at.data().toString().toStdString();
                tree->scrollTo(at);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(at).center());
                QApplication::processEvents();
                if (assign->isEnabled()) return true;
            }
            return false;
        };
        if (!clickAssignable(QModelIndex())) return {};
        QTimer::singleShot(0, [] {
            QDialog* dlg = nullptr;
            if (!ProcessUntil([&] {
                    dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    return dlg && plat::FindControl(dlg, MenuAssignDlg::kParameter);
                }))
                return;
            if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDOK))) QTest::mouseClick(ok, Qt::LeftButton);
        });
        QTest::mouseClick(assign, Qt::LeftButton);
        QApplication::processEvents();
        return name;
    }
    // The rows of the group's list as the page shows them: the variable,
    // its parameter and its register, one a line.
    static std::string Rows(QWidget* page, const Group& group) {
        auto* list = pageedits::ControlIn<SvcTreeListCtrl>(page, static_cast<int>(group.list));
        if (!list) return "<no list>";
        std::string rows;
        for (int row = 0; row < list->Model().rowCount(QModelIndex()); ++row) {
            for (int column = 0; column < 3; ++column)
                rows += (column ? " | " : "") +
                        list->Model().index(row, column, QModelIndex()).data().toString().toStdString();
            rows += "\n";
        }
        return rows;
    }
    // What the project's page shows on both tabs.
    static std::string Shown(ZentarBaseDoc& doc) {
        QWidget* page = ShowPage(doc);
        if (!page) return "<no page>";
        std::string shown;
        for (const auto& [group, caption] : {std::pair{&kMenu18, "Menu 18"}, std::pair{&kMenu20Long, "Menu 20 - 32"},
                                             std::pair{&kMenu70, "Menu 70"}}) {
            ChooseTab(page, caption);
            shown += std::string(caption) + ":\n" + Rows(page, *group);
        }
        return shown;
    }

    std::string path = home.File("menus.VRO");
};

TEST_F(MenuTablesTravel, TwoMenusMappedOnThePageAreSavedOpenedDownloadedAndUploadedBack) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"option_module"})"));
    std::filesystem::remove(path);
    AServerApp app(OpeningChosen("CaldxMenuTablesTravel-", path));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* kind = FindTemplate(app, 3303);
    ASSERT_NE(kind, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, kind, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(made, nullptr);

    QWidget* page = ShowPage(*made);
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(ChooseTab(page, "Menu 18"));
    const std::string first = MapAVariable(page, kMenu18);
    ASSERT_FALSE(first.empty()) << "no variable of the tree is taken by menu 18";
    ASSERT_NO_FATAL_FAILURE(ChooseTab(page, "Menu 20 - 32"));
    const std::string second = MapAVariable(page, kMenu20Long);
    ASSERT_FALSE(second.empty()) << "no variable of the tree is taken by menu 20";
    ASSERT_NO_FATAL_FAILURE(ChooseTab(page, "Menu 70"));
    const std::string third = MapAVariable(page, kMenu70);
    ASSERT_FALSE(third.empty()) << "no variable of the tree is taken by menu 70";
    // Each on the parameter the dialog offers: the first read/write one of its menu.
    const std::string mapped = Shown(*made);
    EXPECT_NE(mapped.find(first + " | #18.11 | 4: 1811 (0x713)\nMenu 20 - 32:\n"), std::string::npos) << mapped;
    EXPECT_NE(mapped.find(second + " | #20.21 | 4L: 18405 (0x47e5)\nMenu 70:\n"), std::string::npos) << mapped;
    EXPECT_NE(mapped.find(third + " | #70.17 | 4L: 23401 (0x5b69)\n"), std::string::npos) << mapped;

    {
        SaveDialogAnswers saveAs(path);
        ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    app.CloseAllDocuments(TRUE);
    ZentarBaseDoc* reopened = OpenedAgain(frame, kind);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Shown(*reopened), mapped) << "saved, closed and opened";

    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*reopened));
    std::string title;
    PickFirstScannedDevice(&title, nullptr);
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    EXPECT_EQ(title, "Download to Device ID 1");
    EXPECT_TRUE(reopened->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    // The drive holds menu 70's table with its one entry counted.
    EXPECT_NE(sim.Command(R"({"cmd":"regdev_get","path":[20587,8213]})").find(R"("value": "0001")"), std::string::npos)
        << sim.Command(R"({"cmd":"regdev_get","path":[20587,8213]})");

    ZentarBaseDoc* copy = NewProjectThroughMenu(app, kind, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, reopened);
    EXPECT_EQ(Shown(*copy), "Menu 18:\nMenu 20 - 32:\nMenu 70:\n") << "a new project maps nothing";
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*copy));
    PickFirstScannedDevice(&title, nullptr);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
    EXPECT_EQ(title, "Upload from Device ID 1");
    EXPECT_TRUE(copy->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_EQ(Shown(*copy), mapped) << "downloaded and uploaded";
    for (const std::string& box : boxes)
        EXPECT_EQ(box.find("rive-menu"), std::string::npos) << "no entry of the tables is dropped: " << box;

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace
