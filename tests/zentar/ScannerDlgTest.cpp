// The device scanner dialog and the Upload All dialog on their own: address
// splitting, entry decoding, the range edits' limits, the ranges each mode
// scans and keeps in the INI file, and the Upload button's rules. Scans run
// the real scanner threads over loopback addresses where nothing answers.
#include "ScannerDlgTestUtil.h"
#include "drivelink/DevInfo.h"
#include "netbus/MbScannerManager.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "tests/registry/PrivateHome.h"
#include "xmlwrap/cOstModelLookup.h"
#include "zentar/family/Xol4Doc.h"
#include "zentar/MbScannerDlg.h"
#include "zentar/UploadAll2Dlg.h"

#include <fstream>

using namespace scandlg;

namespace {

PrivateHome& Home() {
    static PrivateHome home("zentar_scandlg");
    return home;
}

class ScannerDlg : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        plat::InstallQtMessageDelivery();
        Home();
        GetINIFileName(m_ini);
        // No serial port takes part; any IP scan stays on loopback addresses.
        std::ofstream(m_ini) << "[Scanner]\nScan COM1=0\nScan COM2=0\nScan COM3=0\nScan COM4=0\nScan COM5=0\n"
                                "Scan COM6=0\nScan COM7=0\nScan COM8=0\nScan COM256=0\nPing_Timeout=100\n"
                                "TCP_Timeout=200\nEthStartAddrA=127\nEthStartAddrB=1\nEthStartAddrC=1\n"
                                "EthStartAddrD=20\nEthEndAddrD=30\n";
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override {
        plat::SetMessageBoxAnswerer(m_previous);
        std::remove(m_ini.c_str());
    }
    long Ini(const char* section, const char* key) { return GetPrivateProfileLong(section, key, -1, m_ini.c_str()); }
    void SetIni(const char* section, const char* key, const char* value) {
        WritePrivateProfileString(section, key, value, m_ini.c_str());
    }

    std::string m_ini;
    std::vector<std::string> boxes;
    plat::MessageBoxAnswerer m_previous;
    MbScannerManager manager;
};

TEST_F(ScannerDlg, DottedAddressesSplitIntoBytes) {
    struct Case {
        const char* text;
        BYTE a, b, c, d;
    } const cases[] = {
        {"10.1.2.3", 10, 1, 2, 3},
        {"192.168.5", 192, 168, 5, 0},
        {"172.16.0.9\r\n", 172, 16, 0, 9},
        {"300.1.2.3", 44, 1, 2, 3},  // the low byte of each number
        {"1..2.3", 1, 2, 3, 0},      // runs of separators make no field
        // No address at all: the transport's default device address.
        {"0.0.0.0", 192, 168, 1, 100},
        {"none", 192, 168, 1, 100},
        {"COM 7:", 192, 168, 1, 100},
        {"", 192, 168, 1, 100},
    };
    for (const Case& c : cases) {
        BYTE a = 9, b = 9, cc = 9, d = 9;
        MbScannerDlg::StringAddressToByte(c.text, a, b, cc, d);
        EXPECT_EQ((std::vector<int>{a, b, cc, d}), (std::vector<int>{c.a, c.b, c.c, c.d})) << c.text;
        BYTE a2 = 0, b2 = 0, c2 = 0, d2 = 0;
        UploadAll2Dlg::StringAddressToByte(c.text, a2, b2, c2, d2);
        EXPECT_EQ((std::vector<int>{a, b, cc, d}), (std::vector<int>{a2, b2, c2, d2})) << c.text;
    }
}

TEST_F(ScannerDlg, UploadEntriesDecodeIntoDeviceIdentities) {
    struct Case {
        std::string entry;
        int productId, option1, subgroup, option2, option3, address;
    } const cases[] = {
        {"127.0.0.1=3~12,1,64,3", 12, 1, 4, 0, 3, 3},
        {"COM 7:=17~12,1,5,67", 12, 1, 1, 5, 3, 17},
        {"COM1=4", 0, 0, 0, 0, 0, 4},      // no numbers: all zero
        {"10.0.0.1~12,1", 12, 1, 0, 0, 0, 0},  // no address
        {"junk", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DevInfo d;
        EXPECT_TRUE(UploadAll2Dlg::GetDeviceInfo(c.entry, d));
        EXPECT_EQ((std::vector<int>{d.GetProductGroup(), d.GetProductID(), d.GetOption1ID(), d.GetProductSubGroup(),
                                    d.GetOption2ID(), d.GetOption3ID(), static_cast<int>(d.m_nAddress)}),
                  (std::vector<int>{1, c.productId, c.option1, c.subgroup, c.option2, c.option3, c.address}))
            << c.entry;
    }
    // An entry made from a scanner row gives back the row's identity.
    const DWORD word = MbScannerManager::CreateItemData(1, 6, 21, 9, 33, 17);
    const std::string entry = UploadAll2Dlg::EntryText("COM 3:", "12", word);
    EXPECT_EQ(entry, "COM 3:=12~" + std::to_string(word >> 24) + "," + std::to_string(word >> 16 & 0xFF) + "," +
                         std::to_string(word >> 8 & 0xFF) + "," + std::to_string(word & 0xFF));
    DevInfo d;
    UploadAll2Dlg::GetDeviceInfo(entry, d);
    EXPECT_EQ((std::vector<int>{d.GetProductSubGroup(), d.GetProductID(), d.GetOption1ID(), d.GetOption2ID(),
                                d.GetOption3ID(), static_cast<int>(d.m_nAddress)}),
              (std::vector<int>{6, 21, 9, 33, 17, 12}));
}

TEST_F(ScannerDlg, RangeEditsAreBoundedWhenTheyLoseTheFocus) {
    MbScannerDlg dlg(nullptr, &manager);
    ASSERT_NE(dlg.Window(), nullptr);
    dlg.SetRanges({10, 1, 2, 3, 2, 40, 1, 4});
    dlg.UpdateData(FALSE);
    EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_END_A), "10");
    EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_END_B), "1");
    struct Case {
        int edit;
        const char* typed;
        const char* shown;
        int mirror;  // the disabled edit that repeats it (0: none)
    } const cases[] = {
        {ScanRangeDlg::IDC_START_A, "300", "254", ScanRangeDlg::IDC_END_A},
        {ScanRangeDlg::IDC_START_A, "0", "1", ScanRangeDlg::IDC_END_A},
        {ScanRangeDlg::IDC_START_B, "256", "255", ScanRangeDlg::IDC_END_B},
        {ScanRangeDlg::IDC_START_C, "7", "7", ScanRangeDlg::IDC_END_C},
        {ScanRangeDlg::IDC_START_D, "0", "1", 0},
        {ScanRangeDlg::IDC_END_D, "255", "254", 0},
        {ScanRangeDlg::IDC_MB_START, "248", "247", 0},
        {ScanRangeDlg::IDC_MB_END, "0", "1", 0},
    };
    for (const Case& c : cases) {
        Type(dlg, c.edit, c.typed);
        EXPECT_EQ(Text(dlg, c.edit), c.shown) << c.edit << " " << c.typed;
        if (c.mirror) {
            EXPECT_EQ(Text(dlg, c.mirror), c.shown) << c.edit << " " << c.typed;
        }
    }
    EXPECT_EQ(dlg.GetRanges(), (ScanRangeDlg::Ranges{1, 255, 7, 1, 7, 254, 247, 1}));
    // Text that is no number is refused by the exchange and changes nothing.
    Type(dlg, ScanRangeDlg::IDC_START_D, "x");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(dlg.GetRanges().startD, 1);
}

TEST_F(ScannerDlg, SingleDeviceModeScansAroundTheGivenAddress) {
    std::vector<std::unique_ptr<DevInfo>> none;
    {
        // The single-address flag: exactly that address and Modbus id.
        MbScannerDlg dlg(nullptr, &manager);
        dlg.SetUpSingleDevice("Download to Device ID 5", "127.1.1.9", 5, 0, 1, none);
        EXPECT_EQ(dlg.GetRanges(), (ScanRangeDlg::Ranges{127, 1, 1, 9, 1, 9, 5, 5}));
    }
    {
        // Flag clear: the D range of the INI file, bounded.
        MbScannerDlg dlg(nullptr, &manager);
        dlg.SetUpSingleDevice("t", "127.1.1.9", 5, 0, 0, none);
        EXPECT_EQ(dlg.GetRanges(), (ScanRangeDlg::Ranges{127, 1, 1, 20, 1, 30, 5, 5}));
        SetIni("Scanner", "EthStartAddrD", "0");
        SetIni("Scanner", "EthEndAddrD", "300");
        MbScannerDlg other(nullptr, &manager);
        other.SetUpSingleDevice("t", "127.1.1.9", 5, 0, 0, none);
        EXPECT_EQ(other.GetRanges(), (ScanRangeDlg::Ranges{127, 1, 1, 1, 1, 254, 5, 5}));
    }
    {
        // Looking only: the stored range (end C follows start C), bounded.
        MbScannerDlg dlg(nullptr, &manager);
        dlg.SetUpDisplay("Device Scanner");
        EXPECT_EQ(dlg.GetRanges(), (ScanRangeDlg::Ranges{127, 1, 1, 1, 1, 254, 1, 4}));
        EXPECT_FALSE(dlg.IsSingleDevice());
    }
    {
        // A project without a valid Modbus id: the usual ids, never unit 0.
        MbScannerDlg dlg(nullptr, &manager);
        dlg.SetUpSingleDevice("t", "127.1.1.9", 0, 0, 1, none);
        EXPECT_EQ(dlg.GetRanges(), (ScanRangeDlg::Ranges{127, 1, 1, 9, 1, 9, 1, 4}));
    }
    {
        // No address: around the default device address.
        MbScannerDlg dlg(nullptr, &manager);
        dlg.SetUpSingleDevice("t", "none", 2, 0, 1, none);
        EXPECT_EQ(dlg.GetRanges(), (ScanRangeDlg::Ranges{192, 168, 1, 100, 1, 100, 2, 2}));
        EXPECT_TRUE(dlg.IsSingleDevice());
        EXPECT_EQ(dlg.GetTitle(), "t");
    }
}

// A scan started with the single-address flag clear stores its D range; a
// Modbus range entered backwards is scanned, and shown, the right way round.
TEST_F(ScannerDlg, StartingAScanStoresTheRangeAndSwapsTheModbusIds) {
    std::vector<std::unique_ptr<DevInfo>> none;
    MbScannerDlg dlg(nullptr, &manager);
    dlg.SetUpSingleDevice("Change Path", "127.1.1.9", 5, 0, 0, none);
    const int answer = RunModal(dlg, [&] {
        EXPECT_TRUE(dlg.IsScanning());  // single-device mode scans at once
        EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_GO), "Stop Scan");
        EXPECT_FALSE(Ctrl(dlg, ScanRangeDlg::IDC_START_D)->isEnabled());
        EXPECT_EQ(dlg.Window()->windowTitle().toStdString(), "Change Path");
        Click(dlg, ScanRangeDlg::IDC_GO);
        EXPECT_FALSE(dlg.IsScanning());
        EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_GO), "Start Scan");
        EXPECT_TRUE(Ctrl(dlg, ScanRangeDlg::IDC_START_D)->isEnabled());
        EXPECT_FALSE(Ctrl(dlg, ScanRangeDlg::IDC_END_C)->isEnabled());
        Type(dlg, ScanRangeDlg::IDC_START_D, "22");
        Type(dlg, ScanRangeDlg::IDC_END_D, "25");
        Type(dlg, ScanRangeDlg::IDC_MB_START, "20");
        Type(dlg, ScanRangeDlg::IDC_MB_END, "3");
        Click(dlg, ScanRangeDlg::IDC_GO);
        EXPECT_TRUE(dlg.IsScanning());
        EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_MB_START), "3");
        EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_MB_END), "20");
        EXPECT_EQ(dlg.GetRanges(), (ScanRangeDlg::Ranges{127, 1, 1, 22, 1, 25, 3, 20}));
        EXPECT_EQ(manager.GetIpScanner(0)->GetIpAddresses().front(), "127.1.1.22");
        Click(dlg, IDOK);  // nothing selected
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_FALSE(dlg.IsScanning());
    EXPECT_EQ(dlg.GetChosenPath(), "");
    EXPECT_EQ(dlg.GetChosenDeviceType(), 0u);
    // OK with nothing chosen says so.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().rfind("No drive is chosen in the list", 0), 0u) << boxes.back();
    EXPECT_EQ(Ini("Scanner", "EthStartAddrD"), 22);
    EXPECT_EQ(Ini("Scanner", "EthEndAddrD"), 25);

    // With the single-address flag the INI file's range is left alone.
    MbScannerDlg single(nullptr, &manager);
    single.SetUpSingleDevice("t", "127.1.1.9", 5, 0, 1, none);
    EXPECT_EQ(RunModal(single, [&] { Click(single, IDCANCEL); }), IDCANCEL);
    EXPECT_EQ(Ini("Scanner", "EthStartAddrD"), 22);
    EXPECT_EQ(Ini("Scanner", "EthEndAddrD"), 25);
}

// The Upload All dialog: the Modbus range from the INI file (bounded), the
// button named after the title, no Upload without a device, and the ranges
// stored when it ends.
TEST_F(ScannerDlg, UploadAllKeepsItsRangesAndNeedsADevice) {
    struct Case {
        const char* minNode;
        const char* maxNode;
        int start, end;
    } const cases[] = {{"0", "300", 1, 4}, {"300", "5", 1, 5}, {"2", "247", 2, 247}};
    std::vector<std::unique_ptr<DevInfo>> supported;
    for (const Case& c : cases) {
        SetIni("Modbus", "MinNode", c.minNode);
        SetIni("Modbus", "MaxNode", c.maxNode);
        UploadAll2Dlg dlg(supported, nullptr, &manager);
        EXPECT_EQ(dlg.GetRanges().mbStart, c.start) << c.minNode;
        EXPECT_EQ(dlg.GetRanges().mbEnd, c.end) << c.maxNode;
    }

    for (const char* title : {"Secure Download", "Upload"}) {
        SetIni("Modbus", "MinNode", "1");
        SetIni("Modbus", "MaxNode", "2");
        UploadAll2Dlg dlg(supported, nullptr, &manager);
        dlg.SetRanges({127, 1, 1, 9, 1, 9, 1, 2});
        dlg.SetWindowTitle(title);
        boxes.clear();
        const int answer = RunModal(dlg, [&] {
            EXPECT_EQ(dlg.Window()->windowTitle().toStdString(), title);
            EXPECT_EQ(Text(dlg, ScanRangeDlg::IDC_UPLOAD), std::string(title) == "Upload" ? "Upload" : "Download");
            EXPECT_TRUE(dlg.IsScanning());  // the scan starts when the dialog opens
            EXPECT_TRUE(manager.IsInitialized());
            Click(dlg, ScanRangeDlg::IDC_UPLOAD);
            EXPECT_EQ(boxes, std::vector<std::string>{"Must have at least one device selected."});
            EXPECT_TRUE(dlg.Window()->isVisible());
            EXPECT_FALSE(dlg.IsScanning());  // Upload stopped the scan
            EXPECT_TRUE(Ctrl(dlg, ScanRangeDlg::IDC_UPLOAD)->isEnabled());
            Type(dlg, ScanRangeDlg::IDC_MB_END, "3");
            Click(dlg, IDCANCEL);
        });
        EXPECT_EQ(answer, IDCANCEL);
        std::vector<std::string> paths;
        std::vector<DWORD> types;
        dlg.GetPaths(paths, types);
        EXPECT_TRUE(paths.empty());
        // Cancel stores the ranges as well.
        EXPECT_EQ((std::vector<long>{Ini("Scanner", "EthStartAddrA"), Ini("Scanner", "EthStartAddrB"),
                                     Ini("Scanner", "EthStartAddrC"), Ini("Scanner", "EthStartAddrD"),
                                     Ini("Scanner", "EthEndAddrD"), Ini("Modbus", "MinNode"), Ini("Modbus", "MaxNode")}),
                  (std::vector<long>{127, 1, 1, 9, 9, 1, 3}))
            << title;
    }
}

// What a user enters is what every scan dialog opens with next: an address
// with zero bytes (127.0.0.1) stays as it was entered, the device scanner and
// the Upload All dialog agree, and a Modbus range that takes in unit 0 (the
// broadcast address) starts at 1.
TEST_F(ScannerDlg, AnEnteredRangeComesBackAsEnteredInEveryScanDialog) {
    std::vector<std::unique_ptr<DevInfo>> none;
    MbScannerDlg first(nullptr, &manager);
    first.SetUpDisplay("Device Scanner");
    EXPECT_EQ(RunModal(first, [&] {
                  first.SetRanges({127, 0, 0, 1, 0, 1, 0, 3});
                  first.UpdateData(FALSE);
                  Click(first, ScanRangeDlg::IDC_GO);
                  EXPECT_TRUE(first.IsScanning());
                  EXPECT_EQ(Text(first, ScanRangeDlg::IDC_MB_START), "1");
                  EXPECT_EQ(manager.GetIpScanner(0)->GetIpAddresses().front(), "127.0.0.1");
                  EXPECT_EQ(manager.GetIpScanner(0)->GetFirstId(), 1);
                  Click(first, IDCANCEL);
              }),
              IDCANCEL);
    const ScanRangeDlg::Ranges entered{127, 0, 0, 1, 0, 1, 1, 3};
    EXPECT_EQ(first.GetRanges(), entered);

    MbScannerDlg again(nullptr, &manager);
    again.SetUpDisplay("Device Scanner");
    EXPECT_EQ(again.GetRanges(), entered);
    UploadAll2Dlg upload(none, nullptr, &manager);
    EXPECT_EQ(upload.GetRanges(), entered);
    EXPECT_EQ(RunModal(upload, [&] {
                  EXPECT_EQ(Text(upload, ScanRangeDlg::IDC_START_B), "0");
                  EXPECT_EQ(Text(upload, ScanRangeDlg::IDC_END_C), "0");
                  Click(upload, IDCANCEL);
              }),
              IDCANCEL);
    MbScannerDlg last(nullptr, &manager);
    last.SetUpDisplay("Device Scanner");
    EXPECT_EQ(last.GetRanges(), entered);
}

// Which devices the list may show: the supported ones of an Upload All,
// never the hidden module kinds, and the option module in every drive of the
// drive-model file for the option-module documents' scanner.
TEST_F(ScannerDlg, TheDialogsSetTheScannersShowOnlyFilters) {
    auto shown = [&](int subgroup, int productId, int option1) {
        return manager.m_updater._FilterDevice(1, subgroup, productId, option1, 0, 0) != FALSE;
    };
    std::vector<std::unique_ptr<DevInfo>> supported;
    supported.push_back(std::make_unique<DevInfo>(1, 1, 3, 2, 0, 0));
    {
        UploadAll2Dlg dlg(supported, nullptr, &manager);
        EXPECT_TRUE(shown(1, 3, 2));
        EXPECT_FALSE(shown(1, 3, 5));
    }
    {
        std::vector<std::unique_ptr<DevInfo>> none;
        UploadAll2Dlg dlg(none, nullptr, &manager);
        dlg.SetRanges({127, 1, 1, 9, 1, 9, 1, 1});
        RunModal(dlg, [&] {
            for (int option1 : {1, 3, 4, 7}) EXPECT_FALSE(shown(1, 9, option1)) << option1;
            EXPECT_TRUE(shown(1, 9, 2));
            EXPECT_TRUE(shown(4, 21, 9));
            Click(dlg, IDCANCEL);
        });
    }
    // The scanner dialog starts with no filter; the option-module filters
    // follow the drive-model file.
    manager.AddFilter(1, 1, 3, 2, 0, 0);
    MbScannerDlg dlg(nullptr, &manager);
    EXPECT_TRUE(shown(1, 3, 5));
    Xol4Doc::_LoadScannerFilters(&dlg);
    cOstModelLookup models;
    ASSERT_EQ(models.LoadDocument("ostrel.xml"), S_OK);
    int pids = 0;
    for (POSITION pos = models.GetFirstDevice(); pos; ++pids) {
        const int pid = static_cast<int>(models.GetNextPID(pos));
        EXPECT_TRUE(shown(4, pid, 9)) << pid;
        EXPECT_FALSE(shown(4, pid, 5)) << pid;
    }
    EXPECT_GT(pids, 0);
    EXPECT_FALSE(shown(1, 3, 2));
}

}  // namespace
