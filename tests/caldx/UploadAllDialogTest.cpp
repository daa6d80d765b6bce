// Upload All as the program runs it: the Upload All dialog lists what the
// main frame's scanner finds (the simulated drive on a loopback address),
// and the device chosen there is uploaded into a new document, which is
// handed the drive's address and device word; the user's connection
// settings are not touched.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "netbus/MbRemoteModbus.h"
#include "netbus/MbScannerManager.h"
#include "platform/gui/CHistoryListBox.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "tests/sim/SimDevice.h"
#include "zentar/MbScannerDlg.h"
#include "zentar/ScanRangeDlg.h"

#include <QAbstractButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <unistd.h>

using namespace aft;

namespace {

constexpr int kUploadButton = 39067;
constexpr int kDeviceList = 39076;

// A document that keeps the path it is handed.
class HandedDoc : public TestDoc {
    CALDX_DECLARE_DYNCREATE(HandedDoc)
public:
    void SetUploadPath(const UploadPath& path) override { Handed() = path; }
    static UploadPath& Handed() {
        static UploadPath handed;
        return handed;
    }
};
CALDX_IMPLEMENT_DYNCREATE(HandedDoc, TestDoc)

TEST(UploadAllDialog, TheDriveChosenInTheDialogIsUploaded) {
    App();
    TempHome home;
    DocLog::Get() = DocLog();
    // The scan covers only the simulated drive's address and Modbus id, and no serial port.
    home.WriteIni("[Scanner]\nScan COM1=0\nScan COM2=0\nScan COM3=0\nScan COM4=0\nScan COM5=0\nScan COM6=0\n"
                  "Scan COM7=0\nScan COM8=0\nScan COM256=0\nPing_Timeout=200\nTCP_Timeout=500\n"
                  "EthStartAddrA=127\nEthStartAddrB=1\nEthStartAddrC=1\nEthStartAddrD=9\nEthEndAddrD=9\n"
                  "[Modbus]\nMinNode=1\nMaxNode=1\n");
    SimDevice sim(false, "127.1.1.9");
    ASSERT_TRUE(sim.Ok());
    // A module of subgroup 1, product 3, option 1 id 5, as the scanner reads it.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_identity","registers":[2837,1,1,3,5,0,0,16689,8224,16946,8224,7,8,0,0]})"));
    plat::ScopedMessageBoxAnswer boxes{IDOK};

    AServerApp::Environment env;
    env.instanceName = "CaldxUploadAllDialogTest-" + std::to_string(getpid());
    auto app = std::make_unique<AServerApp>(env);
    ASSERT_TRUE(app->InitInstance({}));
    const_cast<std::vector<std::unique_ptr<CMultiDocTemplate>>&>(app->GetTemplates()).clear();
    HandedDoc::Handed() = {};
    auto t = std::make_unique<QdMultiDocTemplate>(3290, RUNTIME_CLASS(HandedDoc), nullptr, RUNTIME_CLASS(TestView), nullptr,
                                                  "\nDoc\nKind\nKind (*.kor3)\n.kor3\n");
    QdMultiDocTemplate* kind = t.get();
    app->AddDocTemplate(std::move(t));
    MbScannerManager& scanner = app->Frame()->GetScannerManager();
    ASSERT_TRUE(scanner.IsInitialized());
    for (int k = 0; k < MbScannerManager::kRunningIpScanners; ++k)
        scanner.GetIpScanner(k)->GetMaster()->Port(static_cast<WORD>(sim.TcpPort()));

    std::string listed;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = nullptr;
        MbScanListView* list = nullptr;
        EXPECT_TRUE(ProcessUntil([&] {
            dlg = QApplication::activeModalWidget();
            list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, kDeviceList)) : nullptr;
            return list && list->GetItemCount() > 0 && !list->GetItemText(0, 1).empty();
        }));
        if (list && list->GetItemCount() > 0) {
            listed = list->GetItemText(0, 0) + " #" + list->GetItemText(0, 1);
            list->topLevelItem(0)->setSelected(true);
        }
        if (auto* upload = dlg ? qobject_cast<QAbstractButton*>(plat::FindControl(dlg, kUploadButton)) : nullptr)
            upload->click();
        else if (dlg)
            dlg->close();
    });
    app->OnDeviceUpload();

    EXPECT_EQ(listed, "127.1.1.9 #1");
    EXPECT_EQ(kind->GetDocuments().size(), 1u);
    EXPECT_EQ(DocLog::Get().calls, std::vector<std::string>{"Upload 1 0"});
    const DWORD word = MbScannerManager::CreateItemData(1, 1, 3, 5, 0, 0);
    EXPECT_EQ(HandedDoc::Handed().ip, "127.1.1.9");
    EXPECT_EQ(HandedDoc::Handed().deviceType, static_cast<int>(word));
    EXPECT_EQ(plat::ProfileString("TCP", "IP", "-", home.Ini()), "-");
    EXPECT_EQ(plat::ProfileString("TCP", "DeviceType", "-", home.Ini()), "-");
    EXPECT_TRUE(boxes.Shown().empty());

    app->CloseAllDocuments(TRUE);
    app->ExitInstance();
    delete app->Frame();
    app.reset();
}

// The Device Scanner as the program runs it, started with no window-message
// delivery of a test's own: the program delivers the scanner threads'
// messages itself. The drive is listed on its loopback address and on its
// serial line while the scan still runs, and the scan ends by itself once it
// has been through its Modbus ids, where ids 2 to 4 answer nothing. The
// scanners wait for replies as long as the program does by default: the
// simulated drive answers within that on a loaded machine.
TEST(UploadAllDialog, TheDeviceScannerListsWhatItFindsAndEndsByItself) {
    App();
    // Delivery as the program starts: none until the program sets it up.
    plat::RemoveQtMessageDelivery();
    TempHome home;
    home.WriteIni("[Scanner]\nScan COM1=0\nScan COM2=0\nScan COM3=0\nScan COM4=0\nScan COM5=0\nScan COM6=0\n"
                  "Scan COM7=1\nScan COM8=0\nScan COM256=0\nComm_Message_Delay=10\n"
                  "EthStartAddrA=127\nEthStartAddrB=1\nEthStartAddrC=1\nEthStartAddrD=10\nEthEndAddrD=10\n"
                  "[Modbus]\nMinNode=1\nMaxNode=4\n");
    SimDevice sim(true, "127.1.1.10");
    ASSERT_TRUE(sim.Ok());
    ::setenv("CALDX_COM7", sim.RtuPath().c_str(), 1);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_identity","registers":[2837,1,1,3,5,0,0,16689,8224,16946,8224,7,8,0,0]})"));
    plat::ScopedMessageBoxAnswer boxes{IDOK};

    AServerApp::Environment env;
    env.instanceName = "CaldxDeviceScannerTest-" + std::to_string(getpid());
    auto app = std::make_unique<AServerApp>(env);
    ASSERT_TRUE(app->InitInstance({}));
    MbScannerManager& scanner = app->Frame()->GetScannerManager();
    ASSERT_TRUE(scanner.IsInitialized());
    for (int k = 0; k < MbScannerManager::kRunningIpScanners; ++k)
        scanner.GetIpScanner(k)->GetMaster()->Port(static_cast<WORD>(sim.TcpPort()));

    const std::set<std::string> wanted{"127.1.1.10 #1", "COM 7: #1"};
    std::set<std::string> listedWhileScanning, listedAtEnd;
    bool ended = false;
    std::vector<std::string> history;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = nullptr;
        MbScanListView* list = nullptr;
        ASSERT_TRUE(ProcessUntil([&] {
            dlg = QApplication::activeModalWidget();
            list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, ScanRangeDlg::IDC_LIST)) : nullptr;
            return list != nullptr;
        }));
        auto* go = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, ScanRangeDlg::IDC_GO));
        ASSERT_NE(go, nullptr);
        go->click();  // Start Scan
        auto rows = [&] {
            std::set<std::string> found;
            for (int i = 0; i < list->GetItemCount(); ++i)
                if (!list->GetItemText(i, 2).empty()) found.insert(list->GetItemText(i, 0) + " #" + list->GetItemText(i, 1));
            return found;
        };
        auto scanning = [&] { return go->text() == QStringLiteral("Stop Scan"); };
        EXPECT_TRUE(ProcessUntil([&] {
            if (scanning()) listedWhileScanning = rows();
            return listedWhileScanning == wanted || !scanning();
        }, 60000));
        ended = ProcessUntil([&] { return !scanning(); }, 120000);
        listedAtEnd = rows();
        if (auto* box = dynamic_cast<CHistoryListBox*>(plat::FindControl(dlg, ScanRangeDlg::IDC_HISTORY)))
            for (int i = 0; i < box->count(); ++i) history.push_back(box->item(i)->text().toStdString());
        if (auto* cancel = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDCANCEL)))
            cancel->click();
        else
            dlg->close();
    });
    MbScannerDlg::DisplayDlg("Device Scanner");

    EXPECT_EQ(listedWhileScanning, wanted);
    EXPECT_TRUE(ended) << "the scan did not end by itself";
    EXPECT_EQ(listedAtEnd, wanted);
    EXPECT_NE(std::find(history.begin(), history.end(), "The scan is complete"), history.end());
    EXPECT_TRUE(boxes.Shown().empty());

    app->CloseAllDocuments(TRUE);
    app->ExitInstance();
    delete app->Frame();
    app.reset();
    ::unsetenv("CALDX_COM7");
    plat::InstallQtMessageDelivery();
}

}  // namespace
