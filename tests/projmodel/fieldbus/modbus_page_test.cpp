// The Network branch and the Modbus variables page of a Kor-3 project as the
// program shows them: the family's container over a module's registry in a
// project view, the page reached from the project tree, a variable assigned
// through the address dialog, the map saved as CSV, deleted and loaded back,
// every change marking the project modified. The page and the dialog are
// kept as PNGs.
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/fieldbus/ModbusAddressDlg.h"
#include "projmodel/fieldbus/UApp3Network.h"
#include "projmodel/fieldbus/UApp3Variables.h"
#include "projmodel/fieldbus/vmVariables.h"
#include "projmodel/programs/DragDataNode.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/projmodel/fieldbus/FieldbusPrint.h"
#include "tests/projmodel/fieldbus/RegistryVariables.h"
#include "tests/registry/RegistryFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <fstream>

namespace {

using namespace uapptest;

// ChildClasses is called with plain values, so no project or registry is opened here. The children
// compare as ordered vectors, so a change in the branch's order fails as surely as a missing
// child. The two REG_VYXP rows sit on either side of a revision limit: 32 gives the variables
// alone, 33 adds UApp3MbSlaves.
TEST(NetworkBranch, ChildrenByRegistryTypeRevisionAndModules) {
    using V = std::vector<std::string>;
    struct Case {
        int type, rev;
        bool dn, pb, eth;
        V children;
    } cases[] = {
        {REG_KOR3, 28, false, false, false, {"UApp3Variables"}},
        {REG_KOR4PB, 28, false, true, false, {"UApp3Variables", "UApp3Pb"}},
        {REG_VYXP, 32, false, false, false, {"UApp3Variables"}},
        {REG_VYXP, 33, false, false, false, {"UApp3Variables", "UApp3MbSlaves"}},
        {REG_KOR4EIP, 40, true, false, true,
         {"UApp3Variables", "UApp3MbSlaves", "UApp3Dn", "UApp3Ethernet", "UApp3EthernetEmail", "UApp3EthernetHtml"}},
        {REG_XOL4, 30, false, false, false, {"UApp3Xol4MenuSetup"}},
        {REG_KORWYB, 30, false, false, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UApp3Network::ChildClasses(c.type, c.rev, c.dn, c.pb, c.eth), c.children) << c.type << " rev " << c.rev;
    // The page depends on the registry type; 4034 is also the dialog id the fixture's REG_KOR3
    // project must show once its page is open.
    EXPECT_EQ(UApp3Variables::PageOf(REG_KOR3), 4034u);
    EXPECT_EQ(UApp3Variables::PageOf(REG_VYXPPB), 4196u);
}

// Each test gets its own view, registry and application, already joined by SetUp, and starts with
// an empty Modbus map.
class ModbusPage : public ::testing::Test {
protected:
    // The registry must exist before Initialize, which takes its interface together with the
    // view's tree and module. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        TqlWinRegistry().SetUserLevel("ModbusLevel", USER_LEVEL_SYSTEM);
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(REG_KOR3, 28);
        uapp.SetModuleName("Axis 1");
        ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
        path = testing::TempDir() + "modbus_page.csv";
    }
    // The chooser and asker are static, so they outlive the page and the test. Their lambdas
    // capture test locals and the fixture by reference, and would dangle in the next test if they
    // weren't reset. An empty chooser is also what lets a later Save run the real file dialog.
    void TearDown() override {
        vmVariables::SetFileChooser({});
        vmVariables::SetAddressAsker({});
        uapp.ShutDown();
        std::remove(path.c_str());
    }
    bool Until(const std::function<bool()>& done) { return vkt::PumpUntil(done); }
    // Pictures are written only when CALDX_SHOT_DIR is set; otherwise the call does nothing and
    // cannot fail a test.
    void Shot(QWidget* w, const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, name)));
        }
    }
    // Looks the handle up by registry id, so the tests don't depend on a fixed handle number.
    int DriveType() {
        const RegistryIdType at[5] = {0x5006, 0x20F0, 0, 0, 0};
        return uapp.GetVariables().GetVarHandle(at);
    }
    // Reads the mapping table's bytes straight from the registry, past the page and its map, so a
    // test can see that a change really reached storage.
    CByteArray Table() {
        const RegistryIdType at[5] = {ZentarModBus::kObject, ZentarModBus::kMappingTable, 0, 0, 0};
        return StoredBytes(reg->GetRegistryInterface(), at);
    }
    // Opens the page as a user would, by a click on the tree node, then pumps events until the
    // node is current and its dialog is loaded. Buttons and lists can be queried only after that.
    // Returns null if the node is absent or has another class.
    UApp3Variables* Open() {
        auto* node = dynamic_cast<UApp3Variables*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idVariables));
        if (!node) return nullptr;
        pv.Click(node);
        Until([&] { return uapp.GetUappCurrent() == node && node->GetViewManager()->IsDialogLoaded(); });
        return node;
    }

    // Declaration order matters: members are destroyed in reverse, so the application goes before
    // the registry and view whose pointers it was given.
    ProjectView pv;
    std::unique_ptr<CoRegistry> reg;
    CUAppKor3 uapp;
    std::string path;
};

TEST_F(ModbusPage, AssignSaveDeleteAllAndLoadFromTheProjectTree) {
    UApp3Variables* node = Open();
    ASSERT_NE(node, nullptr) << "the Modbus node hangs from the Network branch";
    auto* network = dynamic_cast<UAppNodeBase*>(node->GetParent());
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->GetCaption(), "Network");
    EXPECT_EQ(node->GetCaption(), "Modbus");
    auto* page = dynamic_cast<vmVariables*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pv.view.GetDialogId(), 4034u);
    // An empty map: Load on, Save, Delete and Delete all off.
    EXPECT_TRUE(page->IsButtonEnabled(vmVariables::kLoad2));
    EXPECT_FALSE(page->IsButtonEnabled(vmVariables::kSave2));
    EXPECT_FALSE(page->IsButtonEnabled(vmVariables::kDeleteAll));

    // The handle must be positive before it is cast to unsigned for the tree search.
    const int driveType = DriveType();
    ASSERT_GT(driveType, 0);
    ASSERT_NE(page->GetTreeTop(), nullptr);
    DragDataNode* leaf = page->GetTreeTop()->FindHandle(static_cast<unsigned>(driveType));
    ASSERT_NE(leaf, nullptr) << "the drive type is in the variables tree";
    page->SelectTreeNode(leaf);
    EXPECT_TRUE(page->IsButtonEnabled(vmVariables::kAssign));

    // Assign: the dialog offers the first holding register.
    std::string info;
    // Cleared first, so that the later IsModified check can only be met by the assignment itself.
    uapp.ClearModified();
    // The asker stands in for the modal dialog: it sees the offered 40001, changes it to 40005 and
    // returns IDOK as if the user had confirmed.
    vmVariables::SetAddressAsker([&](ModbusAddressDlg& dlg) {
        info = dlg.GetInfo();
        EXPECT_EQ(dlg.GetAddress(), 40001u);
        dlg.SetAddress(40005);
        return IDOK;
    });
    page->Assign();
    EXPECT_EQ(info, "Range: 30001 to 49500\nAddress size = 1");
    EXPECT_EQ(page->ListHandles(), std::vector<int>{driveType});
    EXPECT_EQ(node->GetMap().FindAssignment(driveType)->address, 40005);
    EXPECT_TRUE(uapp.IsModified());
    // The button states are now the reverse of the empty map's: Load goes off and Save comes on,
    // while Assign goes off for the variable just mapped.
    EXPECT_FALSE(page->IsButtonEnabled(vmVariables::kAssign));
    EXPECT_FALSE(page->IsButtonEnabled(vmVariables::kLoad2));
    EXPECT_TRUE(page->IsButtonEnabled(vmVariables::kSave2));
    // Assign alone has stored the table; no Save was needed, since Save writes the CSV file.
    EXPECT_EQ(Table().size(), 14u);
    Shot(&pv.frame, "modbus_variables_page");
    // The report's Modbus section: the word order and every assignment.
    const std::string report = PrintedText(*node, "modbus_report");
    for (const char* expected : {"Modbus Settings:", "Word Swap", "Variable", "Register", "MotorAxis.DriveType", "40005"})
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
    // 0xFD is 0xFF without bit 0x02, and clearing that one bit drops the whole Modbus section from
    // the report.
    uapp.SetPrintOptions(0xFD);
    EXPECT_EQ(PrintedText(*node, "modbus_report_off").find("Modbus Settings:"), std::string::npos);
    uapp.SetPrintOptions(0xFF);

    // Save, then Delete all (No keeps the map, Yes empties it), then Load.
    vmVariables::SetFileChooser([&](bool) { return path; });
    // The chooser ignores its argument and gives the same path each time, so the later Load reads
    // exactly what this Save wrote.
    page->Save();
    std::ifstream saved(path);
    ASSERT_TRUE(saved.good());
    // Answers every message box until the test ends and keeps them all, so the count runs on: one
    // after No, two after Yes, and still two after Load, which proves that loading asked nothing.
    plat::ScopedMessageBoxAnswer no(IDNO);
    page->DeleteAll();
    EXPECT_EQ(node->GetMap().GetCount(), 1);
    ASSERT_EQ(no.Shown().size(), 1u);
    EXPECT_EQ(no.Shown()[0].text, "Are you sure you want to delete all address assignments?");
    EXPECT_EQ(no.Shown()[0].caption, "Remove All");
    no.SetAnswer(IDYES);
    // The flag is still set from the assignment, so it is cleared again to show that deleting sets
    // it too.
    uapp.ClearModified();
    page->DeleteAll();
    EXPECT_EQ(node->GetMap().GetCount(), 0);
    EXPECT_TRUE(page->ListHandles().empty());
    EXPECT_TRUE(uapp.IsModified());
    EXPECT_TRUE(Table().empty());
    EXPECT_TRUE(page->IsButtonEnabled(vmVariables::kLoad2));
    uapp.ClearModified();
    page->Load();
    EXPECT_EQ(page->ListHandles(), std::vector<int>{driveType});
    EXPECT_EQ(node->GetMap().FindAssignment(driveType)->address, 40005);
    EXPECT_TRUE(uapp.IsModified()) << "a load that assigns marks the project";
    EXPECT_EQ(no.Shown().size(), 2u) << no.Shown().back().text;

    // Delete of the selected row.
    ASSERT_EQ(page->LeftClick(vmVariables::kList, 0), 1);
    EXPECT_TRUE(page->IsButtonEnabled(vmVariables::kDelete));
}

// Save with the file dialog itself: the name "map" typed over an existing
// "map.csv" gets its extension first, so the dialog asks before replacing
// it; No keeps the file, Yes replaces it with the map.
TEST_F(ModbusPage, SaveAsksBeforeReplacingTheFileNamedWithoutItsExtension) {
    UApp3Variables* node = Open();
    ASSERT_NE(node, nullptr);
    auto* page = dynamic_cast<vmVariables*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    const int driveType = DriveType();
    // Assigned through the map directly, since this test is about saving; 40005 is the text looked
    // for in the file at the end.
    ASSERT_EQ(node->GetMap().AssignVariable(driveType, 40005), 1);
    const QString dir = QString::fromStdString(testing::TempDir()) + "modbus_save";
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    const std::string existing = (dir + "/map.csv").toStdString();
    // The temporary stream closes at the end of the statement, so "old" is on disk before the
    // dialog looks for the file.
    std::ofstream(existing, std::ios::binary) << "old";
    auto contents = [&] {
        std::ifstream in(existing, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // No must come first: it leaves map.csv in place, so the second pass still has a file to ask
    // about.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        std::vector<QString> asked;
        // Types the name in the dialog; the question comes while it accepts.
        QTimer::singleShot(0, [&] {
            // Save blocks in the dialog's own event loop, so this work is queued beforehand and
            // runs inside that loop once the dialog is the active modal window.
            Until([&] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; });
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(dir);
            // This is the object name of the edit in Qt's own file dialog; a native dialog would
            // have no such child.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("map"));
            // Queued before accept, because accept doesn't return until the question box is
            // answered.
            QTimer::singleShot(0, [&] {
                Until([&] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; });
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                asked.push_back(box->text());
                box->button(answer)->click();
            });
            // QFileDialog's accept is protected, so it is called through the public one in
            // QDialog; being virtual, it still runs the file dialog's version.
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
            // Without this, Save would never return after No.
            if (dialog->isVisible()) dialog->reject();  // No: the dialog stays open
        });
        page->Save();
        ASSERT_EQ(asked.size(), 1u) << "the dialog asked about map.csv";
        EXPECT_NE(asked[0].indexOf("map.csv"), -1) << asked[0].toStdString();
        if (answer == QMessageBox::No) { EXPECT_EQ(contents(), "old"); }
    }
    EXPECT_NE(contents().find("40005"), std::string::npos) << contents();
    QDir(dir).removeRecursively();
}

TEST_F(ModbusPage, TheAddressDialogRefusesWhatTheMapCannotTake) {
    UApp3Variables* node = Open();
    ASSERT_NE(node, nullptr);
    const int driveType = DriveType();
    // The dialog is built without the page here, from the map, the handle and the registry
    // interface alone.
    ModbusAddressDlg dlg(&node->GetMap(), driveType, reg->GetRegistryInterface(), nullptr);
    ASSERT_NE(dlg.Window(), nullptr);
    EXPECT_EQ(dlg.GetLow(), 30001u);
    EXPECT_EQ(dlg.GetHigh(), 49500u);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    // Queued before DoModal, which blocks until the dialog is closed from inside this lambda.
    QTimer::singleShot(0, [&] {
        auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(dlg.Window(), ModbusAddressDlg::kAddress));
        ASSERT_NE(edit, nullptr);
        Shot(dlg.Window(), "modbus_address_dialog");
        // 39950 lies between 30001 and 49500, so the range alone would let it through; the refusal
        // has to come from the map. The message box is answered at once and the dialog stays open
        // for the next try.
        edit->setText("39950");  // in the range, but a reserved register
        if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg.Window(), IDOK))) ok->click();
        if (auto* suggest = qobject_cast<QAbstractButton*>(plat::FindControl(dlg.Window(), ModbusAddressDlg::kSuggest)))
            suggest->click();
        // The map is empty, so the suggestion is the first holding register, and the second OK
        // closes the dialog with it.
        EXPECT_EQ(edit->text().toStdString(), "40001");
        if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg.Window(), IDOK))) ok->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetAddress(), 40001u);
    ASSERT_GE(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The address cannot be assigned.");
    EXPECT_EQ(boxes.Shown()[0].caption, "Modbus Address");
}

}  // namespace
