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
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "tests/sim/SimDevice.h"

#include <QAbstractButton>
#include <QTimer>
#include <gtest/gtest.h>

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
        }, 30000));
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

}  // namespace
