// The scanner dialogs against the simulated drive, over Modbus TCP and a
// pseudo-terminal, with the real scanner threads: the drive is found and
// listed, the chosen entry leads a document to it, a scan of an empty
// range offers nothing, and a cancel during the scan ends it.
#include "DocSimFixture.h"
#include "ScannerDlgTestUtil.h"
#include "netbus/MbRemoteModbus.h"
#include "netbus/MbScannerManager.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/StatusWnd.h"
#include "zentar/MbScannerDlg.h"
#include "zentar/UploadAll2Dlg.h"

#include <QElapsedTimer>

#include <cstdlib>

using namespace scandlg;

namespace {

constexpr int kScanMs = 60000;

class ScannerDlgSim : public DocSimTest {
public:
    void SetUp() override {
        DocSimTest::SetUp();
        plat::InstallQtMessageDelivery();
        const bool serial = GetParam() == DocLink::Rtu;
        // Only the simulated line takes part in a serial scan.
        for (int port = 1; port <= 8; ++port)
            Ini("Scanner", ("Scan COM" + std::to_string(port)).c_str(), port == 7 && serial ? "1" : "0");
        Ini("Scanner", "Scan COM256", "0");
        // Waits a loaded machine's simulated device answers within: a probe
        // that timed out would leave the device out of the list.
        Ini("Scanner", "Comm_Timeout", "2000");
        Ini("Scanner", "Comm_Message_Delay", "10");
        Ini("Scanner", "Ping_Timeout", "2000");
        Ini("Scanner", "TCP_Timeout", "3000");
        if (serial)
            ::setenv("CALDX_COM7", sim.RtuPath().c_str(), 1);
        else
            ::unsetenv("CALDX_COM7");
        manager = std::make_unique<MbScannerManager>();
        for (int k = 0; k < MbScannerManager::kRunningIpScanners; ++k)
            manager->GetIpScanner(k)->GetMaster()->Port(static_cast<WORD>(sim.TcpPort()));
    }
    void TearDown() override {
        manager.reset();
        ::unsetenv("CALDX_COM7");
        DocSimTest::TearDown();
    }
    // The scanner reads the identity block with one register more than the
    // documents do.
    void ScannerIdentity(DWORD code = SimFamilyDoc::kCode) {
        char json[300];
        std::snprintf(json, sizeof json,
                      R"({"cmd":"set_identity","registers":[2837,1,%u,%u,%u,0,0,16689,8224,16946,8224,%u,%u,0,0]})",
                      static_cast<unsigned>(code >> 16), static_cast<unsigned>(code >> 8 & 0xFF),
                      static_cast<unsigned>(code & 0xFF), base, rev);
        ASSERT_TRUE(sim.Cmd(json)) << json;
    }
    // A project the device holds (a download left it there), and a new
    // document to take it; the device then identifies itself to the scanner.
    SimFamilyDoc& DeviceWithAProject() {
        SimFamilyDoc& source = NewDoc();
        RevEnum r = REV_0;
        unsigned short b = 0;
        source.GetRegistry()->GetInterfaceRev(r, b);
        rev = static_cast<unsigned>(r);
        EXPECT_TRUE(source.Download()) << AllBoxes();
        source.DisconnectFromDevice(0);
        KeepDownloadStamp(source);
        SimFamilyDoc& copy = NewDoc();
        ScannerIdentity();
        return copy;
    }
    bool Tcp() const { return GetParam() == DocLink::Tcp; }
    // The IP range of a scan: the simulated device's address, or none.
    ScanRangeDlg::Ranges Ranges(int firstId, int lastId) const {
        return Tcp() ? ScanRangeDlg::Ranges{127, 0, 0, 1, 0, 1, firstId, lastId}
                     : ScanRangeDlg::Ranges{0, 0, 0, 0, 0, 0, firstId, lastId};
    }
    std::string Where() const { return Tcp() ? "127.0.0.1" : "COM 7:"; }
    // Waits until the list shows a device.
    bool Listed(ScanRangeDlg& dlg) {
        return ProcessUntil([&] { return dlg.GetListView()->GetItemCount() > 0 && !dlg.GetListView()->GetItemText(0, 5).empty(); },
                            kScanMs);
    }
    // Waits until the device has received count frames starting with
    // prefix. Its log is a round trip to the device that grows with the
    // scan: it is asked for at most every 20 ms, not at every event the
    // scanner's threads post.
    bool Received(const char* prefix, int count) {
        QElapsedTimer asked;
        return ProcessUntil(
            [&] {
                if (asked.isValid() && !asked.hasExpired(20)) return false;
                asked.start();
                return sim.CountFrames(prefix) >= count;
            },
            kScanMs);
    }
    // Waits until the device at unit has been asked for its identity twice
    // (the probe and the second cycle): the scanner has looked there.
    bool Probed(int unit) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02x04", unit);
        return Received(prefix, 2);
    }

    std::unique_ptr<MbScannerManager> manager;
    unsigned rev = 0;
};

// Upload All: the drive is listed with its identity; the chosen entry,
// handed over as the program does, uploads its project into a document.
TEST_P(ScannerDlgSim, UploadAllListsTheDriveAndItsProjectUploads) {
    SimFamilyDoc& copy = DeviceWithAProject();
    std::vector<std::unique_ptr<DevInfo>> supported;
    supported.push_back(std::make_unique<DevInfo>(1, 1, 3, 2, 0, 0));
    UploadAll2Dlg dlg(supported, nullptr, manager.get());
    dlg.SetRanges(Ranges(1, 1));
    const int answer = RunModal(dlg, [&] {
        EXPECT_TRUE(Listed(dlg)) << AllBoxes();
        if (dlg.GetListView()->GetItemCount() > 0) {
            EXPECT_EQ(dlg.GetListView()->GetItemText(0, 0), Where());
            EXPECT_EQ(dlg.GetListView()->GetItemText(0, 1), "1");
            if (Tcp()) Shot(dlg.Window(), "zentar_upload_all_dialog");
            dlg.GetListView()->topLevelItem(0)->setSelected(true);
        }
        Click(dlg, ScanRangeDlg::IDC_UPLOAD);
    });
    ASSERT_EQ(answer, IDOK) << AllBoxes();
    std::vector<std::string> paths;
    std::vector<DWORD> types;
    dlg.GetPaths(paths, types);
    ASSERT_EQ(paths.size(), 1u);
    const DWORD word = MbScannerManager::CreateItemData(1, 1, 3, 2, 0, 0);
    EXPECT_EQ(types, std::vector<DWORD>{word});
    EXPECT_EQ(paths[0], UploadAll2Dlg::EntryText(Where(), "1", word));
    DevInfo identity;
    UploadAll2Dlg::GetDeviceInfo(paths[0], identity);
    EXPECT_TRUE(copy.IsSupportedDev(identity));
    EXPECT_EQ(identity.m_nAddress, 1u);

    // The program hands the device over through the INI file.
    Ini("TCP", "DeviceType", std::to_string(static_cast<int>(word)));
    if (Tcp()) {
        Ini("TCP", "IP", paths[0].substr(0, paths[0].find('=')));
    } else {
        Ini("TCP", "IP", "");
        Ini("Serial", "Port", std::to_string(std::atoi(paths[0].c_str() + 3)));
    }
    StatusWnd progress("", nullptr, 0);
    boxes.clear();
    EXPECT_TRUE(copy.Upload(progress, CDWordArray{identity.m_nAddress}, 0)) << AllBoxes();
    EXPECT_TRUE(copy.IsConnected());
    EXPECT_EQ(copy.GetPathState(), Tcp() ? 2 : 1);
    EXPECT_EQ(copy.m_scanDeviceType, static_cast<int>(word));
}

// A document without a path: the scanner in single-device mode finds the
// drive at the project's Modbus id, and the download goes where it chose.
TEST_P(ScannerDlgSim, TheScannerChoosesTheDriveForADownload) {
    SimFamilyDoc& doc = NewDoc();
    RevEnum r = REV_0;
    unsigned short b = 0;
    doc.GetRegistry()->GetInterfaceRev(r, b);
    rev = static_cast<unsigned>(r);
    ScannerIdentity();
    std::vector<std::unique_ptr<DevInfo>> filters;
    filters.push_back(std::make_unique<DevInfo>(1, 1, 3, 2, 0, 0));
    MbScannerDlg dlg(nullptr, manager.get());
    dlg.SetUpSingleDevice("Download to Device ID 1", "127.0.0.1", 1, Tcp() ? 0 : 1, 1, filters);
    const int answer = RunModal(dlg, [&] {
        EXPECT_TRUE(Listed(dlg));
        if (dlg.GetListView()->GetItemCount() > 0) {
            if (Tcp()) Shot(dlg.Window(), "zentar_scanner_dialog");
            dlg.GetListView()->topLevelItem(0)->setSelected(true);
        }
        EXPECT_EQ(dlg.GetListView()->selectionMode(), QAbstractItemView::SingleSelection);
        Click(dlg, IDOK);
    });
    ASSERT_EQ(answer, IDOK);
    EXPECT_EQ(dlg.GetChosenPath(), Where());
    EXPECT_EQ(dlg.GetChosenId(), 1u);
    EXPECT_EQ(dlg.GetChosenDeviceType(), MbScannerManager::CreateItemData(1, 1, 3, 2, 0, 0));
    EXPECT_FALSE(dlg.IsScanning());

    doc.chosenPath = dlg.GetChosenPath();
    boxes.clear();
    EXPECT_TRUE(doc.Download()) << AllBoxes();
    EXPECT_EQ(doc.GetPathState(), Tcp() ? 2 : 1);
}

// Nothing at the scanned Modbus id: the list stays empty, Upload asks for
// a device, and the single-device choice returns nothing.
TEST_P(ScannerDlgSim, AScanThatFindsNothingOffersNothing) {
    NewDoc();
    ScannerIdentity();
    std::vector<std::unique_ptr<DevInfo>> none;
    UploadAll2Dlg dlg(none, nullptr, manager.get());
    dlg.SetRanges(Ranges(5, 5));
    const int answer = RunModal(dlg, [&] {
        EXPECT_TRUE(Probed(5));
        EXPECT_EQ(dlg.GetListView()->GetItemCount(), 0);
        Click(dlg, ScanRangeDlg::IDC_UPLOAD);
        EXPECT_TRUE(Shown("Must have at least one device selected."));
        Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);

    const DWORD id = 5;
    sim.Cmd(R"({"cmd":"clear_log"})");
    MbScannerDlg scanner(nullptr, manager.get());
    scanner.SetUpSingleDevice("t", "127.0.0.1", id, Tcp() ? 0 : 1, 1, none);
    const int chosen = RunModal(scanner, [&] {
        EXPECT_TRUE(Probed(5));
        Click(scanner, IDOK);
    });
    EXPECT_EQ(chosen, IDOK);
    EXPECT_EQ(scanner.GetChosenPath(), "");
    EXPECT_EQ(scanner.GetChosenDeviceType(), 0u);
}

// Cancel while the scanner is asking the device: the scan ends with the
// dialog and the choice is empty.
TEST_P(ScannerDlgSim, CancelDuringTheScanEndsIt) {
    NewDoc();
    ScannerIdentity();
    sim.Cmd(R"({"cmd":"clear_log"})");
    std::vector<std::unique_ptr<DevInfo>> none;
    MbScannerDlg dlg(nullptr, manager.get());
    dlg.SetUpSingleDevice("t", "127.0.0.1", 1, Tcp() ? 0 : 1, 1, none);
    const int answer = RunModal(dlg, [&] {
        EXPECT_TRUE(Received("0104", 1));
        EXPECT_TRUE(dlg.IsScanning());
        Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_FALSE(dlg.IsScanning());
    EXPECT_EQ(dlg.GetChosenPath(), "");
    // The scan's threads have ended.
    EXPECT_EQ(manager->GetCommScanner(7), nullptr);
    for (int k = 0; k < MbScannerManager::kRunningIpScanners; ++k) EXPECT_FALSE(manager->GetIpScanner(k)->IsThreadAlive()) << k;
}

// A scan started from the Device Scanner goes through its range (the drive
// and a unit id where nothing answers) and ends by itself, the drive listed
// with its path and id, although the drive refuses the serial-number
// registers; the button offers a new scan.
TEST_P(ScannerDlgSim, TheScanEndsByItselfAndListsTheDrive) {
    NewDoc();
    ScannerIdentity();
    manager->Initialize();
    MbScannerDlg dlg(nullptr, manager.get());
    dlg.SetUpDisplay("Device Scanner");
    dlg.SetRanges(Ranges(1, 2));
    RunModal(dlg, [&] {
        Click(dlg, ScanRangeDlg::IDC_GO);  // Start Scan
        EXPECT_TRUE(dlg.IsScanning());
        EXPECT_TRUE(ProcessUntil([&] { return !dlg.IsScanning(); }, 2 * kScanMs)) << "the scan did not end";
        EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_GO), "Start Scan");
        EXPECT_EQ(dlg.GetListView()->GetItemCount(), 1);
        if (dlg.GetListView()->GetItemCount() > 0) {
            EXPECT_EQ(dlg.GetListView()->GetItemText(0, 0), Where());
            EXPECT_EQ(dlg.GetListView()->GetItemText(0, 1), "1");
        }
        Click(dlg, IDCANCEL);
    });
    manager->Destroy();
}

// The drive that carries the motion option module holds no identity block:
// the scanner knows it by its drive parameters over either line, lists it
// with its module, and the scan ends by itself.
TEST_P(ScannerDlgSim, TheScanListsTheDriveCarryingTheOptionModule) {
    NewDoc();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"option_module"})"));
    manager->Initialize();
    MbScannerDlg dlg(nullptr, manager.get());
    dlg.SetUpDisplay("Device Scanner");
    dlg.SetRanges(Ranges(1, 1));
    RunModal(dlg, [&] {
        Click(dlg, ScanRangeDlg::IDC_GO);  // Start Scan
        EXPECT_TRUE(ProcessUntil([&] { return !dlg.IsScanning(); }, 2 * kScanMs)) << "the scan did not end";
        ASSERT_EQ(dlg.GetListView()->GetItemCount(), 1);
        EXPECT_EQ(dlg.GetListView()->GetItemText(0, 0), Where());
        EXPECT_EQ(dlg.GetListView()->GetItemText(0, 1), "1");
        EXPECT_EQ(dlg.GetListView()->GetItemText(0, 3), "Vireo");
        Click(dlg, IDCANCEL);
    });
    manager->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Links, ScannerDlgSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);

// The scanner of a new project (Modbus id 0, an address where no device
// answers) as the program runs it: the manager's threads made at start-up,
// the scan started at once on that address's network, then stopped, the
// device's address typed in and the scan started again. The network is one
// of the machine's own loopback ones: the test probes nothing beyond the
// machine. Every address and unit of the range is tried
// within the time-outs and the device is listed. The project then has the
// device's address, and its next scan opens on it (the network from the
// project, the last number's range as typed) and lists the device again.
using ScannerRangeSim = ScannerDlgSim;

TEST_P(ScannerRangeSim, ARangeTypedInFindsTheDeviceAndASecondScanFindsItAgain) {
    NewDoc();
    ScannerIdentity();
    manager->Initialize();
    std::vector<std::unique_ptr<DevInfo>> none;
    auto typeRange = [&](MbScannerDlg& dlg) {
        Type(dlg, ScanRangeDlg::IDC_START_A, "127");
        Type(dlg, ScanRangeDlg::IDC_START_B, "0");
        Type(dlg, ScanRangeDlg::IDC_START_C, "0");
        Type(dlg, ScanRangeDlg::IDC_START_D, "1");
        Type(dlg, ScanRangeDlg::IDC_END_D, "1");
    };
    auto scanEnded = [&](MbScannerDlg& dlg) {
        // The scanner has asked every unit of the range at 127.0.0.1.
        return Listed(dlg) && Probed(1) && Probed(4);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sim.Cmd(R"({"cmd":"clear_log"})");
        MbScannerDlg dlg(nullptr, manager.get());
        dlg.SetUpSingleDevice("Download", round == 0 ? "127.1.1.99" : "127.0.0.1", 0, 0, 0, none);
        const int answer = RunModal(dlg, [&] {
            EXPECT_TRUE(dlg.IsScanning());
            if (round == 0) {
                Click(dlg, ScanRangeDlg::IDC_GO);  // Stop Scan
                EXPECT_FALSE(dlg.IsScanning());
                typeRange(dlg);
                Click(dlg, ScanRangeDlg::IDC_GO);  // Start Scan
            } else {
                // The range typed in the first time is back.
                EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_START_A), "127");
                EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_START_D), "1");
                EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_END_D), "1");
            }
            EXPECT_TRUE(scanEnded(dlg));
            if (dlg.GetListView()->GetItemCount() > 0) dlg.GetListView()->topLevelItem(0)->setSelected(true);
            Click(dlg, IDOK);
        });
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(dlg.GetChosenPath(), "127.0.0.1");
        EXPECT_EQ(dlg.GetChosenId(), 1u);
    }
    manager->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Tcp, ScannerRangeSim, testing::Values(DocLink::Tcp), DocLinkName);

}  // namespace
