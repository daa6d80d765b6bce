// The documents' own scanner choice: with no chooser installed, a document
// without a communication path asks in the device scanner dialog, which
// finds the simulated drive on its serial line (the dialog's own scanner:
// the test has no main frame).
#include "DocSimFixture.h"
#include "ScannerDlgTestUtil.h"
#include "appframe/QdMultiDocTemplate.h"
#include "netbus/MbScannerManager.h"
#include "platform/gui/MbScanListView.h"
#include "zentar/InitZentarDLL.h"
#include "zentar/MbScannerDlg.h"
#include "zentar/ZentarTemplates.h"
#include "zentar/family/VyxProgDoc.h"

#include <cstdlib>

using namespace scandlg;

namespace {

// A document of the base kind that leaves the choice to the base document.
class ScannerChoiceDoc : public SimFamilyDoc {
public:
    std::string _ChooseDevicePath(const char* title, const std::string& ip, DWORD& id, DWORD& type) override {
        return ZentarBaseDoc::_ChooseDevicePath(title, ip, id, type);
    }
};

class ScannerChoiceSim : public DocSimTest {
public:
    void SetUp() override {
        DocSimTest::SetUp();
        plat::InstallQtMessageDelivery();
        for (int port = 1; port <= 8; ++port) Ini("Scanner", ("Scan COM" + std::to_string(port)).c_str(), port == 7 ? "1" : "0");
        Ini("Scanner", "Scan COM256", "0");
        // The documents' scans would go to their projects' addresses: no IP scan here.
        Ini("Scanner", "Scan Ethernet", "0");
        Ini("Scanner", "Comm_Timeout", "200");
        Ini("Scanner", "Ping_Timeout", "200");
        Ini("Scanner", "TCP_Timeout", "300");
        ::setenv("CALDX_COM7", sim.RtuPath().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("CALDX_COM7");
        DocSimTest::TearDown();
    }
    // Waits for the scan dialog to list a device with its id; dlg and list
    // are what it found (either may be null when nothing showed).
    static bool WaitForListedDevice(QWidget*& dlg, MbScanListView*& list) {
        return ProcessUntil([&] {
            dlg = QApplication::activeModalWidget();
            list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, ScanRangeDlg::IDC_LIST)) : nullptr;
            return list && list->GetItemCount() > 0 && !list->GetItemText(0, 1).empty();
        });
    }
    // Picks the first device the dialog lists (OK), or cancels when none shows.
    void PickWhenListed() {
        QTimer::singleShot(0, [this] {
            QWidget* dlg = nullptr;
            MbScanListView* list = nullptr;
            EXPECT_TRUE(WaitForListedDevice(dlg, list));
            if (!dlg) return;
            if (list && list->GetItemCount() > 0) {
                title = dlg->windowTitle().toStdString();
                list->topLevelItem(0)->setSelected(true);
            }
            if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDOK))) ok->click();
        });
    }
    std::string title;
};

TEST_P(ScannerChoiceSim, ADocumentWithoutAPathDownloadsToTheDriveItChose) {
    docs.push_back(std::make_unique<ScannerChoiceDoc>());
    auto& doc = static_cast<ScannerChoiceDoc&>(*docs.back());
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc._SetAddress(1));
    ASSERT_EQ(doc.GetCoRegistry()._CreateProgramInstances(0x500A, 1), S_OK);
    RevEnum rev = REV_0;
    unsigned short base = 0;
    doc.GetRegistry()->GetInterfaceRev(rev, base);
    for (auto [object, item] : {std::pair<RegistryIdType, RegistryIdType>{0x5006, 0x206A}, {0x500A, 0x206B},
                                {0x5012, 0x2025}, {0x5012, 0x200B}, {0x5006, 0x2010}, {0x5022, 0x2192}})
        DeviceZero(doc, object, item);
    // The identity block as the scanner reads it (one register more).
    char json[200];
    std::snprintf(json, sizeof json, R"({"cmd":"set_identity","registers":[2837,1,1,3,2,0,0,16689,8224,16946,8224,%u,%u,0,0]})",
                  static_cast<unsigned>(base), static_cast<unsigned>(rev));
    ASSERT_TRUE(sim.Cmd(json));
    PickWhenListed();
    EXPECT_TRUE(doc.Download()) << AllBoxes();
    EXPECT_EQ(title, "Download to Device ID 1");
    EXPECT_EQ(doc.GetPathState(), 1);
    EXPECT_EQ(doc.m_comPort, 7);
}

// A new project's Upload has no address (0) to name: the scanner asks for
// the drive rather than naming "Device ID 0".
TEST_P(ScannerChoiceSim, ANewProjectsUploadAsksForTheDriveWithoutNamingAddressZero) {
    docs.push_back(std::make_unique<ScannerChoiceDoc>());
    auto& doc = static_cast<ScannerChoiceDoc&>(*docs.back());
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(doc.GetAddress(), 0u);
    RevEnum rev = REV_0;
    unsigned short base = 0;
    doc.GetRegistry()->GetInterfaceRev(rev, base);
    char json[200];
    std::snprintf(json, sizeof json, R"({"cmd":"set_identity","registers":[2837,1,1,3,2,0,0,16689,8224,16946,8224,%u,%u,0,0]})",
                  static_cast<unsigned>(base), static_cast<unsigned>(rev));
    ASSERT_TRUE(sim.Cmd(json));
    answerFor = [](const std::string&) { return IDNO; };
    PickWhenListed();
    doc.OnUpload();
    EXPECT_EQ(title, "Upload: choose the drive (the project has no Modbus address yet)") << AllBoxes();
}

// A new project has no Modbus address (0) and a path used before: its
// Download still asks the scanner, offers the address of the drive chosen,
// takes it on Yes and downloads there; on No nothing is sent.
TEST_P(ScannerChoiceSim, ANewProjectsDownloadOffersTheAddressOfTheDriveFound) {
    docs.push_back(std::make_unique<ScannerChoiceDoc>());
    auto& doc = static_cast<ScannerChoiceDoc&>(*docs.back());
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(doc.GetAddress(), 0u);
    ASSERT_EQ(doc.GetCoRegistry()._CreateProgramInstances(0x500A, 1), S_OK);
    RevEnum rev = REV_0;
    unsigned short base = 0;
    doc.GetRegistry()->GetInterfaceRev(rev, base);
    for (auto [object, item] : {std::pair<RegistryIdType, RegistryIdType>{0x5006, 0x206A}, {0x500A, 0x206B},
                                {0x5012, 0x2025}, {0x5012, 0x200B}, {0x5006, 0x2010}, {0x5022, 0x2192}})
        DeviceZero(doc, object, item);
    char json[200];
    std::snprintf(json, sizeof json, R"({"cmd":"set_identity","registers":[2837,1,1,3,2,0,0,16689,8224,16946,8224,%u,%u,0,0]})",
                  static_cast<unsigned>(base), static_cast<unsigned>(rev));
    ASSERT_TRUE(sim.Cmd(json));
    const auto offered = [&] {
        for (const std::string& b : boxes)
            if (b.rfind("This project has no Modbus address for its drive yet", 0) == 0 && b.find("Use 1,") != std::string::npos)
                return true;
        return false;
    };
    // No: nothing is downloaded and the project keeps no address.
    answerFor = [](const std::string& text) { return text.find("Use 1,") != std::string::npos ? IDNO : IDOK; };
    PickWhenListed();
    EXPECT_FALSE(doc.Download());
    EXPECT_TRUE(offered()) << AllBoxes();
    EXPECT_EQ(doc.GetAddress(), 0u);
    EXPECT_EQ(doc.GetPathState(), 0);
    // Yes: the project takes the drive's address and the download goes there.
    boxes.clear();
    answerFor = [](const std::string& text) { return text.find("Use 1,") != std::string::npos ? IDYES : IDOK; };
    PickWhenListed();
    EXPECT_TRUE(doc.Download()) << AllBoxes();
    EXPECT_TRUE(offered()) << AllBoxes();
    EXPECT_EQ(title, "Download: choose the drive (the project has no Modbus address yet)");
    EXPECT_EQ(doc.GetAddress(), 1u);
    EXPECT_EQ(doc.GetPathState(), 1);
}

// A Vyx-P project with its path forgotten: Path Change asks the scanner,
// which offers the family's drives only, and the path becomes that line.
TEST_P(ScannerChoiceSim, APathChangeOfAFamilyDocumentTakesTheScannersChoice) {
    size_t row = 0;
    while (kZentarTemplates[row].resourceId != VyxProgDoc::kTemplateVyxP) ++row;
    QdMultiDocTemplate tmpl(kZentarTemplates[row].resourceId, &VyxProgDoc::classVyxProgDoc, nullptr, nullptr,
                            ZentarTemplateFileTest(row), "\nVyxP\nVyx-P Setup\nVyx-P (*.vyxp)\n.vyxp\n");
    std::unique_ptr<VyxProgDoc> doc(static_cast<VyxProgDoc*>(tmpl.CreateNewDocument()));
    ASSERT_TRUE(doc->OnNewDocument());
    ASSERT_TRUE(doc->_SetAddress(1));
    // A Vyx-P drive (subgroup 5, product 2, option 1 id 6).
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_identity","registers":[2837,1,5,2,6,0,0,16689,8224,16946,8224,7,8,0,0]})"));
    PickWhenListed();
    doc->OnPathChange();
    EXPECT_EQ(title, "Change Path");
    EXPECT_EQ(doc->GetPathState(), CmpFamilyDoc::EIP_PATH_USE_SERIAL);
    EXPECT_EQ(doc->GetSerialPort(), 7);
    tmpl.RemoveDocument(doc.get());
}

// A secure download asks for its devices in the Upload All dialog, titled
// after it; cancelled, nothing is downloaded and the document closes.
TEST_P(ScannerChoiceSim, ASecureDownloadAsksForItsDevicesInTheUploadAllDialog) {
    size_t row = 0;
    while (kZentarTemplates[row].resourceId != VyxProgDoc::kTemplateVyxP) ++row;
    QdMultiDocTemplate tmpl(kZentarTemplates[row].resourceId, &VyxProgDoc::classVyxProgDoc, nullptr, nullptr,
                            ZentarTemplateFileTest(row), "\nVyxP\nVyx-P Setup\nVyx-P (*.vyxp)\n.vyxp\n");
    const std::string path = DocSimHome().shared + "author.vyxp";
    {
        std::unique_ptr<VyxProgDoc> author(static_cast<VyxProgDoc*>(tmpl.CreateNewDocument()));
        ASSERT_TRUE(author->OnNewDocument());
        author->SetSaveSecure(TRUE);
        ASSERT_TRUE(author->DoSave(path.c_str()));
        tmpl.RemoveDocument(author.get());
    }
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_identity","registers":[2837,1,5,2,6,0,0,16689,8224,16946,8224,7,8,0,0]})"));
    sim.Cmd(R"({"cmd":"clear_log"})");
    std::string button, listed;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = nullptr;
        MbScanListView* list = nullptr;
        EXPECT_TRUE(WaitForListedDevice(dlg, list));
        if (!dlg) return;
        title = dlg->windowTitle().toStdString();
        button = plat::GetControlText(plat::FindControl(dlg, ScanRangeDlg::IDC_UPLOAD));
        if (list && list->GetItemCount() > 0) listed = list->GetItemText(0, 0) + " #" + list->GetItemText(0, 1);
        if (auto* cancel = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDCANCEL))) cancel->click();
    });
    // The document closes itself at the end.
    auto* doc = static_cast<VyxProgDoc*>(tmpl.CreateNewDocument());
    ASSERT_TRUE(doc->OnNewDocument());
    doc->SecureDownload(path + "s");
    EXPECT_EQ(title, "Secure Download");
    EXPECT_EQ(button, "Download");
    EXPECT_EQ(listed, "COM 7: #1");
    EXPECT_TRUE(sim.Messages().empty());  // nothing was downloaded
    EXPECT_TRUE(tmpl.GetDocuments().empty());
}

INSTANTIATE_TEST_SUITE_P(Serial, ScannerChoiceSim, testing::Values(DocLink::Rtu), DocLinkName);

}  // namespace
