// The user-application container end to end: a module-family registry
// online to the simulated device, its project tree built from the root, the
// main page and a setup page shown from the family module's generated
// templates and bound through the control table; pages switched from the
// tree; a value typed on the page reaches the device, and a value changed
// on the device shows on the page. The main page is kept as a PNG. A fault
// the device raises shows the active fault dialog.
#include "UAppFixture.h"
#include "corelib/CCmdUI.h"
#include "projmodel/CUAppKor3.h"
#include "tests/platform/modal.h"
#include "tests/projmodel/SimProject.h"
#include "platform/gui/dialogbuilder.h"
#include "registry/CoRegistry.h"
#include "registry/IRegistryIO.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/sim/SimDevice.h"
#include "zentar/cKor3Stream.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace uapptest;

constexpr RegistryIdType kUnits = 0x5001, kDecimal = 0x2018;
constexpr UINT kUserUnitsPage = 4011;
constexpr int kDecimalList = 40786;  // DistUnits.Decimal in the family's control table

// The family's online calculation as far as these tests need it: it keeps
// the parameter polled and, told of a change on the registry's thread,
// reports the device online from there.
class OnlineWatcher : public IDataSubscriber {
public:
    explicit OnlineWatcher(CUApp& uapp) : m_uapp(uapp) {}
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnAttributeChange(AttributeIdEnum, ULONG) override {
        thread = std::this_thread::get_id();
        m_uapp.ChangeOnlineStatus(1);
        return S_OK;
    }
    HRESULT OnClose(ULONG) override { return S_OK; }
    std::atomic<std::thread::id> thread{};

private:
    CUApp& m_uapp;
};

// The project's setup and status branches show pages of the family's
// module; the device starts with two decimals.
class UAppSim : public SimProjectTest<TestContainer> {
protected:
    void PrepareDevice() override { Store("0002"); }
    void Store(const std::string& hex) {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20481,8216],"value":")" + hex + "\"}"));
    }
    std::string Held() { return sim.Command(R"({"cmd":"regdev_get","path":[20481,8216]})"); }

    UAppNodeFactory::Scoped setup{"UApp3Setup", BranchMaker(UAppNodeBase::idSetup, "Setup", kUserUnitsPage)};
    UAppNodeFactory::Scoped status{"UApp3Status", BranchMaker(UAppNodeBase::idStatus, "Status", 4012)};
};

TEST_F(UAppSim, TreePagesAndValuesBetweenPageAndDevice) {
    // The tree from the root: the branches whose classes exist, in the
    // root's order, and the "Devices / Vars" node.
    UAppNodeBase* root = uapp.GetUappRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(pv.Rows(), (std::vector<std::string>{"Axis 1", "Status", "Graph", "Setup", "Faults", "Devices / Vars",
                                              "Programmable Limit Switches", "Capture", "Queue", "Timers", "User Variables", "User Bits", "Packed Bits Control Words", "Packed Bits Status Words",
                                              "I/O Setup", "Assignments", "Selector", "Digital Inputs", "Digital Outputs",
                                              "Analog Input", "Analog Outputs", "Motion", "Jogs", "Homes", "Indexes", "Gearing", "Cam Tables", "Programs", "Cyclic Programs",
                                              "Motion Programs", "Real Time Programs", "Network", "Modbus"}));

    // The root's main page comes at the first tick.
    ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == root && uapp.GetBvmCurrent()->IsDialogLoaded(); }));
    EXPECT_EQ(pv.view.GetDialogId(), 4044u);
    const char* dir = std::getenv("CALDX_SHOT_DIR");
    if (dir) {
        QDir().mkpath(dir);
        EXPECT_TRUE(pv.frame.grab().save(QString("%1/uapp_main_page.png").arg(dir)));
    }

    // A click on the setup node in the tree shows its page, bound through
    // the control table to the registry's parameter.
    auto* setupNode = static_cast<BranchNode*>(root->FindNode(UAppNodeBase::idSetup));
    ASSERT_NE(setupNode, nullptr);
    pv.Click(setupNode);
    ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == setupNode && setupNode->page->IsDialogLoaded(); }));
    EXPECT_EQ(pv.view.GetDialogId(), kUserUnitsPage);
    // The decimal places are a list of what they look like ("0", "0.0", ...).
    auto* list = qobject_cast<QComboBox*>(plat::FindControl(pv.view.GetWindow(), kDecimalList));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEnabled());
    // Controls the table does not name are disabled, and still kept.
    ASSERT_NE(setupNode->page->GetControl(40001), nullptr);
    QWidget* accelDecimals = plat::FindControl(pv.view.GetWindow(), 40001);
    ASSERT_NE(accelDecimals, nullptr);
    EXPECT_EQ(accelDecimals->isEnabled(), uapp.GetControlTable().DoesControlExist(40001) == 1);

    // The registry thread polls the parameter; its change notices reach the
    // container's online status only through the GUI thread.
    OnlineWatcher watcher(uapp);
    RegistryIdType address[5] = {kUnits, kDecimal, 0, 0, 0};
    IDataPublisher* publisher = nullptr;
    ASSERT_EQ(ir->GetPublisher(address, publisher), S_OK);
    ASSERT_EQ(publisher->Subscribe(&watcher, ATTR_cvxValue, 1, 0), S_OK);
    ir->InvokeAllCalcs();  // the document's release of polling
    ASSERT_TRUE(Until([&] { return list->currentText() == "0.00"; }));

    // A value changed on the device shows on the page.
    Store("0005");
    ASSERT_TRUE(Until([&] { return list->currentText() == "0.00000"; }));
    if (dir) { EXPECT_TRUE(pv.frame.grab().save(QString("%1/uapp_setup_page.png").arg(dir))); }
    ASSERT_TRUE(Until([&] { return !setupNode->statuses.empty() && setupNode->statuses.back() == 1; }));
    EXPECT_NE(watcher.thread.load(), std::this_thread::get_id());
    for (auto t : setupNode->threads) EXPECT_EQ(t, std::this_thread::get_id());
    for (auto t : setupNode->page->threads) EXPECT_EQ(t, std::this_thread::get_id());
    EXPECT_EQ(uapp.GetOnlineStatus(), 1u);

    // A value chosen on the page reaches the device with the module update.
    ASSERT_EQ(publisher->Unsubscribe(&watcher, ATTR_cvxValue), S_OK);
    ir->SuspendPolling(1, "test");  // no late poll answer overwrites the entry
    ASSERT_EQ(ir->WaitForPollToFinish(60000), S_OK);
    const int three = list->findText("0.000");
    ASSERT_GE(three, 0);
    list->setFocus();
    while (list->currentIndex() != three) {
        const int was = list->currentIndex();
        QTest::keyClick(list, three > was ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(list->currentIndex(), was);
    }
    TqlVariant v;
    ASSERT_EQ(ir->GetAttribute(address, ATTR_cvxValue, v), S_OK);
    EXPECT_EQ(static_cast<int>(v), 3);
    if (ir->IsUpdateToRamPending() != S_OK) {
        ASSERT_EQ(ir->SetUpdateToRam(address, 0), S_OK);
    }
    ASSERT_EQ(ir->UpdateModule(), S_OK);
    EXPECT_NE(Held().find("\"0003\""), std::string::npos) << Held();

    // Back to the main page through the tree.
    pv.Click(root);
    ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == root && uapp.GetBvmCurrent()->IsDialogLoaded(); }));
    EXPECT_EQ(pv.view.GetDialogId(), 4044u);
}

// A Kor-3 project online to the device: the drive faults, the active fault
// dialog comes up with the fault's text; while it is open the drive state
// the device reports still reaches the container; OK resets the fault on
// the drive, the report is acknowledged and no dialog comes again.
class Kor3FaultSim : public SimProjectTest<CUAppKor3> {
protected:
    void PrepareDevice() override {
        Store({0x5019, 0x2069}, "00000000");  // Fault.DriveFaultsBitmap
        Store({0x5019, 0x2524}, "00000000");  // Fault.KorFaultsBitmap
        Store({0x5019, 0x2078}, "0000");      // Fault.Reset
        Store({20486, 8360}, "0000");         // drive enable
    }
    void Store(std::pair<int, int> path, const std::string& hex) {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + std::to_string(path.first) + "," +
                            std::to_string(path.second) + R"(],"value":")" + hex + "\"}"));
    }
    int Project(RegistryIdType object, RegistryIdType item) {
        RegistryIdType address[5] = {object, item, 0, 0, 0};
        TqlVariant v;
        return ir->GetAttribute(address, ATTR_cvxValue, v) == S_OK ? static_cast<int>(v) : -1;
    }
    plat::ScopedMessageBoxAnswer boxes{IDOK};
};

TEST_F(Kor3FaultSim, TheActiveFaultDialogShowsResetsAndIsAcknowledged) {
    ir->InvokeAllCalcs();  // the document's release of polling
    ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() == 1 && uapp.GetUappCurrent() != nullptr; }));
    ASSERT_EQ(uapp.IsDriveEnabled(), 0);
    sim.Command(R"({"cmd":"regdev_writes"})");

    std::vector<std::string> lines;
    bool stateWhileOpen = false;
    bool dialogOpen = false;
    OnModal([&](QWidget* dlg) {
        dialogOpen = uapp.IsFaultReportOpen() == 1;
        if (auto* list = qobject_cast<QListWidget*>(plat::FindControl(dlg, 44152)))
            for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(dlg->grab().save(QString("%1/uapp_kor3_fault_dialog.png").arg(dir)));
        }
        // The drive is enabled while the dialog is open.
        Store({20486, 8360}, "0001");
        stateWhileOpen = Until([&] { return uapp.IsDriveEnabled() == 1; });
        Click(dlg, IDOK);
    });
    Store({0x5019, 0x2069}, "00000004");  // the drive faults
    ASSERT_TRUE(Until([&] { return dialogOpen && uapp.IsFaultReportOpen() == 0; }));
    EXPECT_TRUE(stateWhileOpen);
    EXPECT_EQ(lines, std::vector<std::string>{"Fault 2"});
    // OK reset the fault on the drive; the report is taken back.
    EXPECT_NE(sim.Command(R"({"cmd":"regdev_writes"})").find(R"("5019.2078", "0001")"), std::string::npos);
    EXPECT_EQ(Project(0x5019, 0x209C), 0);
    // The drive's fault has cleared: the text empties and no dialog comes again.
    ASSERT_TRUE(Until([&] { return Project(0x5019, 0x2069) == 0; }));
    plat::PumpMessages();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Project(0x5019, 0x209C), 0);
    EXPECT_TRUE(boxes.Shown().empty());
}

// Feedhold from the toolbar on a Kor-3 project online to the drive: the
// command sets the drive's feedhold and clears it again, the check shows
// what the drive holds, also when the drive lets go by itself, and a
// Feedhold the drive does not take is told to the user and changes nothing.
class Kor3FeedholdSim : public SimProjectTest<CUAppKor3> {
protected:
    std::string Held() { return sim.Command(R"({"cmd":"regdev_get","path":[20486,8226]})"); }
    int Check() {
        CCmdUI ui(CUAppKor3::kCmdFeedhold);
        EXPECT_EQ(uapp.OnUpdateCommand(&ui), 1);
        EXPECT_TRUE(ui.m_bEnabled);
        return ui.m_nCheck;
    }
    plat::ScopedMessageBoxAnswer boxes{IDOK};
};

TEST_F(Kor3FeedholdSim, FeedholdReachesTheDriveAndTheCheckFollowsIt) {
    ir->InvokeAllCalcs();  // the document's release of polling
    ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() == 1 && uapp.GetUappCurrent() != nullptr; }));
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFeedhold), 1);
    EXPECT_NE(Held().find(R"("0001")"), std::string::npos) << Held();
    ASSERT_TRUE(Until([&] { return Check() == 1; }));
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFeedhold), 1);
    EXPECT_NE(Held().find(R"("0000")"), std::string::npos) << Held();
    ASSERT_TRUE(Until([&] { return Check() == 0; }));
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFeedhold), 1);
    ASSERT_TRUE(Until([&] { return Check() == 1; }));
    // The drive's own input releases the hold: the check follows the drive.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[20486,8226],"value":"0000"})"));
    ASSERT_TRUE(Until([&] { return Check() == 0; }));
    EXPECT_TRUE(boxes.Shown().empty());

    // With polling held, the next request for the feedhold is the command's
    // own write, which the drive refuses as a value out of range.
    ASSERT_EQ(ir->SuspendPolling(1, "Kor3FeedholdSim"), S_OK);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20486,8226],"code":28955,"count":1})"));
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFeedhold), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("Feedhold"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_NE(Held().find(R"("0000")"), std::string::npos) << Held();
    // Polling again, the check shows what the drive holds.
    ASSERT_EQ(ir->SuspendPolling(0, "Kor3FeedholdSim"), S_OK);
    ASSERT_TRUE(Until([&] { return Check() == 0 && uapp.GetFeedholdStatus() == 0; }));
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace
