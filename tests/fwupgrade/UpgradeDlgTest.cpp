// The firmware-upgrade dialog: judging devices against real image files, the
// device list and its selection, the scan ranges, closing, the information
// pages, and an upgrade from the dialog against the simulated device.
#include "FlashTestKit.h"
#include "HostilePages.h"

#include "appframe/MainFrame.h"
#include "commhub/CKernel.h"
#include "commhub/FlashProtocol.h"
#include "fwupgrade/CHTMLCtrl.h"
#include "fwupgrade/CHtmlWnd.h"
#include "fwupgrade/ExceptDlg.h"
#include "platform/gui/CWinApp.h"
#include "fwupgrade/FlashInfoDlg.h"
#include "fwupgrade/FlashInfoPages.h"
#include "fwupgrade/FlashMessages.h"
#include "fwupgrade/FlashUpgradeDlg.h"
#include "netbus/MbScannerManager.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/msgloop.h"
#include "platform/winmsg.h"
#include "tests/platform/qt_app.h"

#include <QTest>
#include <QTimer>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QPrinter>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include <fstream>
#include <iterator>

#include <sys/inotify.h>
#include <unistd.h>

using namespace fwup_test;

namespace {

using State = FlashUpgradeDlg::enumFlashState;

std::string Folder() {
    static dltest::TempDir dir;
    return dir.Path();
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds an image file from a builder configuration (its [Output] and the
// application binaries are added here) and returns its path.
std::string BuildImage(const std::string& name, const std::string& body) {
    const std::string dir = Folder();
    WriteBytes(dir + "/app.bin", Pattern(301));
    std::ofstream(dir + "/main.html") << "<H2>Release notes</H2><script>alert(1)</script><P>Fixed</P>";
    std::string text = "[Output]\nFilename=" + dir + "/" + name + ".fsh\nFormat=5\nSIG_DoNotCare_Value=-1\n" + body;
    size_t at;
    while ((at = text.find("@APP")) != std::string::npos) text.replace(at, 4, dir + "/app.bin");
    while ((at = text.find("@MAIN")) != std::string::npos) text.replace(at, 5, dir + "/main.html");
    const std::string cfg = dir + "/" + name + ".ini";
    std::ofstream(cfg) << text;
    CFwimage builder;
    EXPECT_TRUE(builder.LoadConfigurationFile(cfg)) << name;
    EXPECT_TRUE(builder.CreateFwimage()) << name << builder.GetError();
    return dir + "/" + name + ".fsh";
}

// One application for subgroup 2, option 1 with the given signature extras.
std::string App(int index, const std::string& signature, int option1 = 1) {
    const std::string i = std::to_string(index);
    return "[APPLICATION_" + i + "]\nInput=@APP\nType=1\nFormat=1\nFileID=65\nSignatureCount=1\n[APPLICATION_" + i +
           "_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=2\nOption1ID=" + std::to_string(option1) + "\n" + signature;
}

class UpgradeDlg : public testing::Test {
protected:
    UpgradeDlg() {
        dltest::App();
        SharedIni();
        plat::InstallQtMessageDelivery();
        FlashUpgradeDlg::Seams seams;
        seams.scan = [this](bool run, const FlashUpgradeDlg::Ranges& r) {
            scans.push_back(run);
            lastRanges = r;
        };
        seams.timing = QuickTiming();
        seams.chooseFile = [this] { return chosen; };
        dlg = std::make_unique<FlashUpgradeDlg>(nullptr, seams);
    }
    ~UpgradeDlg() override { plat::RemoveQtMessageDelivery(); }

    void AddRow(const std::string& address, int id, int subgroup, int option1, int productId = 7) {
        auto* item = new QTreeWidgetItem(dlg->GetListView());
        item->setText(0, QString::fromStdString(address));
        item->setText(1, QString::number(id));
        item->setText(2, "Drive");
        item->setData(0, Qt::UserRole, static_cast<uint>(MbScannerManager::CreateItemData(1, subgroup, productId, option1, 0, 0)));
    }
    State Judge(int subgroup, int option1, const std::string& address = "COM1") {
        return dlg->_IsDeviceSupportedByFwimage(DevInfo(1, subgroup, 7, option1, 0, 0), address);
    }
    QWidget* Control(int id) { return plat::FindControl(dlg->Window(), id); }

    plat::ScopedMessageBoxAnswer answers{IDOK};
    std::vector<bool> scans;
    FlashUpgradeDlg::Ranges lastRanges;
    std::string chosen;
    std::unique_ptr<FlashUpgradeDlg> dlg;
};

TEST_F(UpgradeDlg, JudgingDevicesAgainstImages) {
    struct Case {
        const char* what;
        std::string body;
        int subgroup, option1;
        State expected;
    } cases[] = {
        {"one fitting application", "[Applications]\nAppCount=1\n" + App(0, "Action=YES\n"), 2, 1, FlashUpgradeDlg::FLASH_OK},
        {"an application that does not fit makes the device unsupported, whatever follows",
         "[Applications]\nAppCount=3\n" + App(0, "Action=YES\n") + App(1, "Action=YES\n", 9) + App(2, "Action=INFO\n"), 2,
         1, FlashUpgradeDlg::FLASH_ISNT_SUPPORTED},
        {"a NO test is not lifted by a later INFO test",
         "[Applications]\nAppCount=1\n" +
             App(0, "Action=YES\nModbusCount=2\n[APPLICATION_0_SIGNATURE_0_MODBUS_0]\nAddress=39983\nExpression=EQ\n"
                    "Value=2\nAction=NO\n[APPLICATION_0_SIGNATURE_0_MODBUS_1]\nAddress=39985\nExpression=EQ\n"
                    "Value=1\nAction=INFO\n"),
         2, 1, FlashUpgradeDlg::FLASH_PREVENTED},
        {"a serial test that cannot be read counts as matched (NO)",
         "[Applications]\nAppCount=1\n" +
             App(0, "Action=YES\nSerialCount=1\n[APPLICATION_0_SIGNATURE_0_SERIAL_0]\nLower=1281\nUpper=1332\nAction=NO\n"),
         2, 1, FlashUpgradeDlg::FLASH_PREVENTED},
        {"a register the scan does not know counts as matched (INFO)",
         "[Applications]\nAppCount=1\n" +
             App(0, "Action=YES\nModbusCount=1\n[APPLICATION_0_SIGNATURE_0_MODBUS_0]\nAddress=40010\nExpression=GE\n"
                    "Value=3\nAction=INFO\n"),
         2, 1, FlashUpgradeDlg::FLASH_INFO},
        {"an INFO signature", "[Applications]\nAppCount=1\n" + App(0, "Action=INFO\n"), 2, 1, FlashUpgradeDlg::FLASH_INFO},
        {"a NO signature", "[Applications]\nAppCount=1\n" + App(0, "Action=NO\n"), 2, 1, FlashUpgradeDlg::FLASH_PREVENTED},
        {"nothing to flash", "[Applications]\nAppCount=0\n", 2, 1, FlashUpgradeDlg::FLASH_ISNT_SUPPORTED},
        {"a later script that fits wins over an earlier prevented one",
         "[SCRIPTS]\nScriptCount=2\n[Script_0]\nL0=M a\nSignatureCount=1\n[Script_0_SIGNATURE_0]\nProductGroup=1\n"
         "ProductSubgroup=2\nOption1ID=1\nAction=NO\n[Script_1]\nL0=M b\nSignatureCount=1\n[Script_1_SIGNATURE_0]\n"
         "ProductGroup=1\nProductSubgroup=2\nOption1ID=1\nAction=YES\n",
         2, 1, FlashUpgradeDlg::FLASH_OK},
        {"a prevented script with none fitting after it",
         "[SCRIPTS]\nScriptCount=2\n[Script_0]\nL0=M a\nSignatureCount=1\n[Script_0_SIGNATURE_0]\nProductGroup=1\n"
         "ProductSubgroup=2\nOption1ID=1\nAction=NO\n[Script_1]\nL0=M b\nSignatureCount=1\n[Script_1_SIGNATURE_0]\n"
         "ProductGroup=1\nProductSubgroup=3\nOption1ID=1\nAction=YES\n",
         2, 1, FlashUpgradeDlg::FLASH_ISNT_SUPPORTED},
    };
    EXPECT_EQ(Judge(2, 1), FlashUpgradeDlg::FLASH_ISNT_SUPPORTED);  // nothing loaded
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dlg->OpenFwimage(BuildImage("judge" + std::to_string(n++), c.body)));
        EXPECT_EQ(Judge(c.subgroup, c.option1), c.expected);
    }
}

TEST_F(UpgradeDlg, OnlyDevicesTheImageFitsCanBeSelected) {
    dlg->OnInitDialog();
    dlg->Window()->show();
    AddRow("COM7", 5, 2, 1);
    AddRow("127.0.0.1", 6, 2, 1);
    AddRow("127.0.0.1", 7, 3, 1);        // no signature fits
    AddRow("127.0.0.1", 8, 1, 5);        // a motion module over Ethernet: serial only
    dlg->UpdateList();
    EXPECT_EQ(dlg->GetUpgradableCount(), 0);  // no image yet
    EXPECT_FALSE(Control(FlashUpgradeDlg::IDC_UPGRADE)->isEnabled());

    chosen = BuildImage("list", "[CHAPTERS]\nChapterCount=1\nChapter_0=@MAIN\n[Applications]\nAppCount=1\n"
                                "[APPLICATION_0]\nInput=@APP\nType=1\nFormat=1\nFileID=65\nSignatureCount=2\n"
                                "[APPLICATION_0_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=2\nOption1ID=1\nAction=YES\n"
                                "[APPLICATION_0_SIGNATURE_1]\nProductGroup=1\nProductSubgroup=1\nOption1ID=5\nAction=YES\n");
    dlg->OnInputFile();
    ASSERT_TRUE(dlg->IsImageLoaded());
    EXPECT_EQ(dlg->GetRowState(0), FlashUpgradeDlg::FLASH_OK);
    EXPECT_EQ(dlg->GetRowState(1), FlashUpgradeDlg::FLASH_OK);
    EXPECT_EQ(dlg->GetRowState(2), FlashUpgradeDlg::FLASH_ISNT_SUPPORTED);
    EXPECT_EQ(dlg->GetRowState(3), FlashUpgradeDlg::FLASH_ISNT_SUPPORTED);
    EXPECT_EQ(dlg->GetUpgradableCount(), 2);
    EXPECT_TRUE(Control(FlashUpgradeDlg::IDC_UPGRADE)->isEnabled());
    // Every refresh took the display lock and gave it back.
    EXPECT_GT(dlg->_NumOfLocks(), 0u);
    EXPECT_EQ(dlg->_NumOfLocks(), dlg->_NumOfUnlocks());

    MbScanListView* list = dlg->GetListView();
    for (int i = 0; i < 4; ++i) list->topLevelItem(i)->setSelected(true);
    EXPECT_TRUE(dlg->IsRowSelected(0));
    EXPECT_TRUE(dlg->IsRowSelected(1));
    EXPECT_FALSE(dlg->IsRowSelected(2));
    EXPECT_FALSE(dlg->IsRowSelected(3));
    dlg->Window()->grab().save(QString::fromStdString(Folder() + "/upgrade_dialog.png"));
    if (const char* keep = std::getenv("FWUP_PNG_DIR"))
        dlg->Window()->grab().save(QString::fromStdString(std::string(keep) + "/upgrade_dialog.png"));

    // A row the scanner updates to a kind the image does not fit is judged again.
    list->topLevelItem(1)->setData(0, Qt::UserRole, static_cast<uint>(MbScannerManager::CreateItemData(1, 3, 7, 1, 0, 0)));
    EXPECT_EQ(dlg->GetRowState(1), FlashUpgradeDlg::FLASH_ISNT_SUPPORTED);
}

// A device the image refuses is not only shown by its row's icon: the
// user who picks it (a click on its row, or a choice made before the image
// was loaded) is told which file refuses it and why: a device the file does
// not fit, one whose tests say no (with the file's own page on it), one
// reached over Ethernet that takes its firmware on its serial port only.
TEST_F(UpgradeDlg, ADeviceTheImageRefusesIsNamedWithTheFileAndTheReason) {
    dlg->OnInitDialog();
    dlg->Window()->resize(900, 600);
    dlg->Window()->show();
    AddRow("COM 7:", 5, 2, 1);
    AddRow("127.0.0.1", 6, 3, 1);  // no signature fits
    AddRow("127.0.0.1", 7, 2, 4);  // its register test says no
    AddRow("127.0.0.1", 8, 1, 5);  // a motion module over Ethernet
    dlg->UpdateList();
    MbScanListView* list = dlg->GetListView();
    const auto click = [list](int row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(item).center());
    };
    // Chosen before any image: the image decides.
    click(1);
    EXPECT_TRUE(dlg->IsRowSelected(1));
    plat::PumpMessages();
    EXPECT_TRUE(answers.Shown().empty());

    std::ofstream(Folder() + "/why.html") << "<H3>Old hardware</H3><P>This drive needs &quot;B1&quot; or later.</P>";
    chosen = BuildImage("picky",
                        "[CHAPTERS]\nChapterCount=2\nChapter_0=@MAIN\nChapter_1=" + Folder() + "/why.html\n"
                        "[Applications]\nAppCount=1\n[APPLICATION_0]\nInput=@APP\nType=1\nFormat=1\nFileID=65\n"
                        "SignatureCount=3\n[APPLICATION_0_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=2\nOption1ID=1\n"
                        "Action=YES\n[APPLICATION_0_SIGNATURE_1]\nProductGroup=1\nProductSubgroup=2\nOption1ID=4\n"
                        "Action=YES\nModbusCount=1\n[APPLICATION_0_SIGNATURE_1_MODBUS_0]\nAddress=39985\nExpression=EQ\n"
                        "Value=4\nAction=NO\nChapter=1\n[APPLICATION_0_SIGNATURE_2]\nProductGroup=1\n"
                        "ProductSubgroup=1\nOption1ID=5\nAction=YES\n");
    QTest::mouseClick(qobject_cast<QAbstractButton*>(Control(FlashUpgradeDlg::IDC_SELECT_FILE)), Qt::LeftButton);
    ASSERT_TRUE(dlg->IsImageLoaded());
    ASSERT_TRUE(ProcessUntil([&] { return !answers.Shown().empty(); }));
    EXPECT_FALSE(dlg->IsRowSelected(1));
    EXPECT_EQ(answers.Shown().back().text,
              "The flash file picky.fsh cannot upgrade every device chosen.\n\n"
              "The device at 127.0.0.1 (ID 6): This device is not compatible with the flash file you have selected.");

    const struct {
        int row;
        const char* told;
    } refused[] = {
        {2, "The device at 127.0.0.1 (ID 7): NOT FLASHABLE\nOld hardware\nThis drive needs \"B1\" or later."},
        {3, "The device at 127.0.0.1 (ID 8): This device is upgraded over its serial port only: choose it in the "
            "list on its COM port."},
        {1, "The device at 127.0.0.1 (ID 6): This device is not compatible with the flash file you have selected."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.row);
        const size_t before = answers.Shown().size();
        click(r.row);
        ASSERT_TRUE(ProcessUntil([&] { return answers.Shown().size() > before; }));
        EXPECT_FALSE(dlg->IsRowSelected(r.row));
        EXPECT_EQ(answers.Shown().back().text,
                  std::string("The flash file picky.fsh cannot upgrade every device chosen.\n\n") + r.told);
    }
    // The device the file fits is chosen without a word.
    const size_t before = answers.Shown().size();
    click(0);
    EXPECT_TRUE(dlg->IsRowSelected(0));
    plat::PumpMessages();
    EXPECT_EQ(answers.Shown().size(), before);
}

TEST_F(UpgradeDlg, ScanRangesFromTheSettingsAndBack) {
    SharedIni().Set("Scanner", "EthStartAddrA", "172");
    SharedIni().Set("Scanner", "EthStartAddrD", "0");
    SharedIni().Set("Scanner", "EthEndAddrD", "255");
    SharedIni().Set("Modbus", "MinNode", "10");
    SharedIni().Set("Modbus", "MaxNode", "300");
    dlg->_GetProfileData();
    EXPECT_EQ(dlg->GetRanges().startA, 172);
    EXPECT_EQ(dlg->GetRanges().startD, 1);
    EXPECT_EQ(dlg->GetRanges().endD, 254);
    EXPECT_EQ(dlg->GetRanges().minId, 10);
    EXPECT_EQ(dlg->GetRanges().maxId, 4);
    dlg->OnInitDialog();
    ASSERT_EQ(scans, std::vector<bool>{true});
    // 300 typed into the highest id shows 247 once the field is left.
    auto* maxId = qobject_cast<QLineEdit*>(Control(FlashUpgradeDlg::IDC_MAX_ID));
    ASSERT_TRUE(maxId);
    EXPECT_FALSE(maxId->isEnabled());  // not while scanning
    dlg->Ongo();                        // stop
    EXPECT_TRUE(maxId->isEnabled());
    maxId->setText("300");
    emit maxId->editingFinished();
    EXPECT_EQ(maxId->text(), "247");
    // Starting with the lowest id above the highest swaps them.
    maxId->setText("2");
    dlg->Ongo();
    EXPECT_EQ(lastRanges.minId, 2);
    EXPECT_EQ(lastRanges.maxId, 10);
    EXPECT_EQ(scans, (std::vector<bool>{true, false, true}));

    // Esc does not close the dialog; Exit saves the seven keys.
    PostMessage(dlg->GetSafeHwnd(), FlashMsg::FLASH_CLOSE(), 0, 0);
    plat::PumpMessages();
    EXPECT_TRUE(dlg->IsTimerRunning());
    dlg->OnFlashExit();
    EXPECT_EQ(GetPrivateProfileInt("Modbus", "MinNode", 0, SharedIni().Ini().c_str()), 2u);
    EXPECT_EQ(GetPrivateProfileInt("Modbus", "MaxNode", 0, SharedIni().Ini().c_str()), 10u);
    EXPECT_EQ(GetPrivateProfileInt("Scanner", "EthStartAddrA", 0, SharedIni().Ini().c_str()), 172u);
    for (const char* key : {"EthStartAddrA", "EthStartAddrD", "EthEndAddrD"})
        SharedIni().Set("Scanner", key, "");
    for (const char* key : {"MinNode", "MaxNode"}) WritePrivateProfileString("Modbus", key, nullptr, SharedIni().Ini().c_str());
}

TEST_F(UpgradeDlg, UpgradeWithNothingSelectedWarnsAndTouchesNoDevice) {
    dlg->OnInitDialog();
    dlg->OnUpgrade();
    ASSERT_FALSE(answers.Shown().empty());
    EXPECT_EQ(answers.Shown().back().text.rfind("No device selected.", 0), 0u);
    EXPECT_TRUE(dlg->IsIdle());
    EXPECT_TRUE(dlg->IsScanning());  // the scan goes on
}

TEST_F(UpgradeDlg, InformationPagesEscapeDeviceTextsAndRunNoScript) {
    ASSERT_TRUE(dlg->OpenFwimage(BuildImage("info", "[CHAPTERS]\nChapterCount=1\nChapter_0=@MAIN\n[Applications]\nAppCount=1\n" +
                                                        App(0, "Action=YES\n"))));
    FlashInfoDlg info(nullptr);
    FlashInfoPages::Device d;
    d.address = "<b>COM1</b>";
    d.modbusId = 12;
    d.identity = DevInfo(1, 2, 7, 1, 0, 0);
    d.state = FlashUpgradeDlg::FLASH_OK;
    FlashInfoPages::Build(info, dlg->GetFwimage(), {d});
    ASSERT_EQ(info.GetTitles(), (std::vector<std::string>{"Main", "Address 12"}));
    EXPECT_NE(info.GetPages()[1].find("CAN BE FLASHED"), std::string::npos);
    EXPECT_EQ(FlashInfoPages::Escape("<script>&\""), "&lt;script&gt;&amp;&quot;");
    info.OnInitDialog();
    info.Window()->show();
    CHTMLCtrl* html = info.GetHtmlCtrl();
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->toPlainText().contains("Release notes"));
    EXPECT_FALSE(html->toPlainText().contains("alert"));
    auto* tabs = qobject_cast<QTabBar*>(plat::FindControl(info.Window(), FlashInfoDlg::IDC_TAB));
    ASSERT_TRUE(tabs);
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(html->toPlainText().contains("CAN BE FLASHED"));
    info.Window()->grab().save(QString::fromStdString(Folder() + "/info_dialog.png"));
    if (const char* keep = std::getenv("FWUP_PNG_DIR"))
        info.Window()->grab().save(QString::fromStdString(std::string(keep) + "/info_dialog.png"));

    FlashInfoDlg empty(nullptr);
    empty.OnInitDialog();
    EXPECT_EQ(empty.GetHtmlCtrl()->GetHTML(), FlashInfoDlg::kNoInformation);
}

// Each device's page gives the firmware revisions and serial numbers the
// scanner found for its row ("Not Found" where it found none), never the
// packed identity's unknown revisions.
TEST_F(UpgradeDlg, InformationPagesGiveWhatTheScannerFoundForEachRow) {
    AddRow("127.0.0.1", 1, 1, 5, 1);
    AddRow("com3", 2, 1, 6, 1);
    QTreeWidgetItem* found = dlg->GetListView()->topLevelItem(0);
    const char* texts[] = {"A1  ", "B2  ", "1605110342", "1604220117"};
    for (int column = 5; column <= 8; ++column) found->setText(column, texts[column - 5]);
    dlg->GetListView()->topLevelItem(1)->setText(5, "A3  ");
    const std::vector<FlashInfoPages::Device> rows = FlashInfoPages::Rows(*dlg);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].address, "COM3");
    EXPECT_EQ(rows[1].modbusId, 2);
    struct Case {
        const char* what;
        std::vector<std::string> shown;
    } cases[] = {
        {"what the scanner found",
         {"<td>A1  </td><td>S/N: 1604220117</td>", "<td>B2  </td><td>S/N: 1605110342<br>Options: 64MHz</td>"}},
        {"a row without serial numbers", {"<td>A3  </td><td>S/N: Not Found</td>", "<td>S/N: Not Found<br>Options: 64MHz</td>"}},
    };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string page = FlashInfoPages::DevicePage(rows[i]);
        for (const std::string& text : cases[i].shown) EXPECT_NE(page.find(text), std::string::npos) << page;
        if (i == 0) {
            EXPECT_EQ(page.find("????"), std::string::npos) << page;
        }
    }
}

TEST(HtmlCtrl, EntitiesScriptsAndLinks) {
    dltest::App();
    std::string page = "caf\xE9 \xC9t\xE9 \xE0";
    CHTMLCtrl::ConvertEntities(page);
    EXPECT_EQ(page, "caf&eacute; \xC9t&eacute; &agrave;");  // capitals stay
    EXPECT_EQ(CHTMLCtrl::RemoveScripts("a<SCRIPT type=x>evil()</Script>b<script src=y />c<script>open"), "ab");

    struct Recorder : CHTMLCtrl {
        std::vector<std::string> commands;
        void OnAppCmd(const std::string& c) override { commands.push_back(c); }
        void Click(const char* url) { OnLink(QUrl(QString::fromLatin1(url))); }
    } ctrl;
    ctrl.SetHTML("<a href=\"APP:open\">x</a>", TRUE);
    ctrl.Click("APP:open");
    ctrl.Click("app:close");
    ctrl.Click("file:///etc/passwd");
    EXPECT_EQ(ctrl.commands, (std::vector<std::string>{"open", "close"}));
    EXPECT_TRUE(ctrl.source().isEmpty());
    // Pictures come only from the image library; any other is the placeholder.
    EXPECT_FALSE(ctrl.loadResource(QTextDocument::ImageResource, QUrl("res://Fwimage.DLL//GO.GIF")).isNull());
    EXPECT_EQ(qvariant_cast<QImage>(ctrl.loadResource(QTextDocument::ImageResource, QUrl("file:///etc/hostname"))),
              ChapterDocument::Placeholder());
}

// A chapter's pictures, background and style sheet never come from the disk,
// in the view or in print, whatever they name: an absolute path, a relative
// one, a file URL, a data URL, the endless device, a missing file. Each is
// the placeholder, and no file of the folder they name is opened; the image
// library's own pictures are still shown.
TEST(HtmlCtrl, ChaptersLoadNoFileInTheViewOrInPrint) {
    dltest::App();
    dltest::TempDir pictures, printed;
    const std::string dir = pictures.Path();
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(dir + "/picture.png")));
    std::ofstream(dir + "/style.css") << "p { color: red }";
    const std::string png = [&] {
        std::ifstream in(dir + "/picture.png", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return QByteArray::fromStdString(bytes).toBase64().toStdString();
    }();
    const std::vector<std::string> urls = {dir + "/picture.png", "picture.png", "file://" + dir + "/picture.png",
                                           "/dev/zero", "missing.png", "data:image/png;base64," + png};
    std::string page = "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
                       "<body background=\"picture.png\"><p>Notes</p><table background=\"" + dir + "/picture.png\"><tr><td>";
    for (const std::string& url : urls) page += "<img src=\"" + url + "\" width=40 height=40>";
    page += "</td></tr></table><img src=\"res://Fwimage.DLL//GO.GIF\"></body></html>";

    // Relative names are looked for in the folder of the pictures.
    char* here = getcwd(nullptr, 0);
    ASSERT_NE(here, nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_OPEN | IN_ACCESS), 0);

    CHTMLCtrl ctrl;
    ctrl.resize(600, 400);
    ctrl.show();
    ctrl.SetHTML(page, TRUE);
    QCoreApplication::processEvents();
    (void)ctrl.document()->documentLayout()->documentSize();
    const QImage shown = ctrl.grab().toImage();
    CHtmlWnd print;
    print.SetBodyHTML(page);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(printed.Path() + "/chapter.pdf"));
    print.Print(printer);

    std::vector<std::string> opened;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
        for (char* e = events; e < events + got; e += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(e)->len)
            opened.push_back(reinterpret_cast<inotify_event*>(e)->len ? reinterpret_cast<inotify_event*>(e)->name : "?");
    close(watch);
    ASSERT_EQ(chdir(here), 0);
    free(here);
    EXPECT_EQ(opened, std::vector<std::string>{}) << "a chapter opened a file of its own";
    EXPECT_FALSE(shown.isNull());
    std::ifstream pdf(printed.Path() + "/chapter.pdf", std::ios::binary);
    EXPECT_TRUE(pdf.good()) << "the chapter was printed";

    // The view's document answers every name with the placeholder, the
    // library's pictures with themselves.
    for (QTextDocument* document : {ctrl.document(), static_cast<QTextDocument*>(nullptr)}) {
        ChapterDocument own;
        QTextDocument* d = document ? document : &own;
        for (const std::string& url : urls) {
            SCOPED_TRACE(url);
            const QVariant picture = d->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(url)));
            EXPECT_EQ(qvariant_cast<QImage>(picture), ChapterDocument::Placeholder());
        }
        const QVariant go = d->resource(QTextDocument::ImageResource, QUrl("res://Fwimage.DLL//GO.GIF"));
        EXPECT_FALSE(qvariant_cast<QImage>(go).isNull());
        EXPECT_NE(qvariant_cast<QImage>(go), ChapterDocument::Placeholder());
        EXPECT_EQ(d->resource(QTextDocument::StyleSheetResource, QUrl("style.css")).toString(), QString());
    }
}

// A chapter past a bound is refused with its name and the reason.
TEST(HtmlCtrl, RefusedChaptersNameThemselvesAndTheReason) {
    dltest::App();
    const auto times = [](const std::string& part, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += part;
        return out;
    };
    struct Case {
        std::string page;
        const char* shown;  // null: shown as it stands
    };
    const Case cases[] = {
        {"<table>" + times("<tr><td colspan=60000>x", 100) + "</table>",
         "<p>The chapter \"Notes &amp; fixes\" is not shown: its tables have more than 1500 cells, spans counted.</p>"},
        {"<table><tr><td colspan=750>a<tr><td>b</table>", nullptr},
        {"<table><tr><td colspan=750>a<tr><td>b<tr><td>c</table>",
         "<p>The chapter \"Notes &amp; fixes\" is not shown: its tables have more than 1500 cells, spans counted.</p>"},
        // A cell taking rows takes its columns in them: 3 rows of 3 columns.
        {"<table><tr><td rowspan=3>a<td>b<tr><td>c<td>d<tr><td>e<td>f</table>", nullptr},
        // What is in a table in a table counts twice toward the page's size.
        {"<table><tr><td><table><tr><td>" + std::string(CHTMLCtrl::kMaxPageBytes / 2 - 100, 'x'), nullptr},
        {"<table><tr><td><table><tr><td>" + std::string(CHTMLCtrl::kMaxPageBytes / 2, 'x'),
         "<p>The chapter \"Notes &amp; fixes\" is not shown: it is larger than 128 KB, what is in a table in a table "
         "counted twice.</p>"},
        // The cells of a table in three tables count eight times each.
        {times("<table><tr><td>", 3) + "<table>" + times("<tr><td>a<td>b", 90) + "</table>", nullptr},
        {times("<table><tr><td>", 3) + "<table>" + times("<tr><td>a<td>b", 100) + "</table>",
         "<p>The chapter \"Notes &amp; fixes\" is not shown: its tables have more than 1500 cells, spans counted.</p>"},
        {times("<img src=x>", CHTMLCtrl::kMaxImages + 1),
         "<p>The chapter \"Notes &amp; fixes\" is not shown: it has more than 1000 pictures.</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.substr(0, 80));
        EXPECT_EQ(CHTMLCtrl::ShownHtml(c.page, "Notes & fixes"), c.shown ? std::string(c.shown) : c.page);
    }
    EXPECT_EQ(CHTMLCtrl::Shape("<table><tr><td rowspan=3>a<td>b<tr><td>c<td>d<tr><td>e<td>f</table>").tableCells, 9);
    EXPECT_EQ(CHTMLCtrl::Shape("<table><tr><td colspan=4>a</td></tr><tr><td>b</table><table><tr><td>c</table>")
                  .tableCells,
              9);
    EXPECT_EQ(CHTMLCtrl::Shape("<table><tr><td colspan='x'>a<td colspan=\"+3\">b<td colspan=0>c</table>").tableCells, 5);
}

// Print joins the chapters as the view shows each, as long as the document
// stays within the bounds of one page; a chapter that would take it past
// them is left out and named at the top with the reason, and the printed
// document is never refused as a whole.
TEST(HtmlCtrl, PrintJoinsTheChaptersWithinTheBoundsOfOnePage) {
    dltest::App();
    const std::string large = "<p>" + std::string(100 * 1024, 'x') + "</p>";
    const std::string open30 = [] {
        std::string s;
        for (int i = 0; i < 30; ++i) s += "<div>";
        return s + "deep";
    }();
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> pages;  // title, html
        std::vector<std::string> printed;                       // the parts, in order
    };
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 25; ++i) many.emplace_back("Address " + std::to_string(i + 1), large);
    const std::string past = "is not printed: printed with the chapters before it, it is larger than 128 KB.</p>";
    const Case cases[] = {
        {"small chapters", {{"Main", "<p>alpha &amp; b\xe8</p>"}, {"Address 1", "<p>beta</p>"}},
         {"<p>alpha &amp; b&egrave;</p>", "<p>beta</p>"}},
        {"large chapters",
         {{"Main", large}, {"Address <1>", large}, {"Address 2", "<p>small</p>"}, {"Address 3", large}},
         {"<p>The chapter \"Address &lt;1&gt;\" " + past, "<p>The chapter \"Address 3\" " + past, large,
          "<p>small</p>"}},
        {"chapters that leave elements open",
         {{"Main", open30}, {"Address 1", open30}},
         {"<p>The chapter \"Address 1\" is not printed: printed with the chapters before it, its elements nest "
          "deeper than 48 levels.</p>",
          open30}},
        {"more chapters left out than are named", many,
         {"<p>The chapter \"Address 2\" " + past, "<p>The chapter \"Address 21\" " + past,
          "<p>4 more chapters are not printed.</p>", large}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlashInfoDlg info(nullptr);
        for (const auto& [title, html] : c.pages) info.AddPage(title, html);
        const std::string body = info.PrintedBody();
        size_t at = 0;
        for (const std::string& part : c.printed) {
            const size_t found = body.find(part, at);
            ASSERT_NE(found, std::string::npos) << part.substr(0, 120);
            at = found + part.size();
        }
        EXPECT_EQ(body.find("Address 22\""), std::string::npos);
        // The whole is within the bounds: it is printed as it is.
        EXPECT_EQ(CHTMLCtrl::PastBounds(body), "");
        CHtmlWnd print;
        print.SetBodyHTML(body);
        EXPECT_NE(print.GetDocument().find(body), std::string::npos);
    }
}

// Hostile chapters (large, nested deep, tags left open) are refused, laid
// out as a short notice; ordinary pages of the largest size allowed are
// shown and laid out to their end. (bench/html_layout_bench times them.)
TEST(HtmlCtrl, HostilePagesAreShownOrRefused) {
    dltest::App();
    const auto times = [](const std::string& part, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += part;
        return out;
    };
    for (const fwup_pages::HostilePage& c : fwup_pages::HostilePages()) {
        SCOPED_TRACE(c.what);
        CHTMLCtrl ctrl;
        ctrl.resize(600, 400);
        ctrl.show();
        ctrl.SetHTML(c.page, TRUE);
        // Laid out to its end, as when the user scrolls down.
        QCoreApplication::processEvents();
        ctrl.moveCursor(QTextCursor::End);
        ctrl.ensureCursorVisible();
        const QSizeF laidOut = ctrl.document()->documentLayout()->documentSize();
        EXPECT_GT(laidOut.height(), 0);
        EXPECT_EQ(ctrl.toPlainText().startsWith("This page is not shown"), !c.shown) << ctrl.toPlainText().left(80).toStdString();
    }
    // The depth counted as a parser nests: void elements, and elements
    // that end themselves, add nothing.
    EXPECT_EQ(CHTMLCtrl::Shape("<p>a<br><img src=x><p>b<hr/><p>c").depth, 1);
    const CHTMLCtrl::PageShape lists = CHTMLCtrl::Shape("<ul><li>a<li><ul><li>b</ul></ul><table><tr><td>1<td>2</table>");
    EXPECT_EQ(lists.depth, 4);
    EXPECT_EQ(lists.listItems, 3);
    EXPECT_EQ(lists.tableCells, 2);
    EXPECT_EQ(CHTMLCtrl::Shape("<!-- <b><b><b> --><b>x</b>").depth, 1);
    // Every start tag counts as an element, void and self-closed ones too.
    EXPECT_EQ(CHTMLCtrl::Shape("<p>a<br><img src=x><b/>b</p><hr/>").elements, 5);
    EXPECT_EQ(CHTMLCtrl::Shape(times("<br>", CHTMLCtrl::kMaxElements)).elements, CHTMLCtrl::kMaxElements);
    EXPECT_EQ(CHTMLCtrl::ShownHtml(times("<br>", CHTMLCtrl::kMaxElements + 1)),
              "<p>This page is not shown: it has more than 6000 elements.</p>");
}

// The shape is counted as the rich text's parser builds the page: an end tag
// closes only an open element of exactly its name, and a tag's name is read
// with the blanks, quotes and character references the parser takes.
TEST(HtmlCtrl, ShapeNestsElementsAsTheRichTextDoes) {
    const auto times = [](const std::string& part, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += part;
        return out;
    };
    struct Case {
        std::string page;
        int depth;
        long long cells;  // a cell of a table in a table counts twice
        int tableDepth;
    };
    const Case cases[] = {
        // End tags of other names close nothing; of the same name, in any
        // case or with blanks the parser drops, they close.
        {times("<div>x</div-x>", 3), 3, 0, 0},
        {times("<div>x</div_>", 3), 3, 0, 0},
        {times("<div>x</div:a>", 3), 3, 0, 0},
        {times("<div>x</div\">", 3), 3, 0, 0},
        {times("<div>x</ div>", 3), 3, 0, 0},
        {times("<div>x</DIV >", 3), 1, 0, 0},
        {times("<div>x</div&#32;>", 3), 1, 0, 0},
        {times("<div>x</div&nbsp;>", 3), 1, 0, 0},
        {times("<div>x</\"div\">", 3), 1, 0, 0},
        {times("<table><tr><td>x</td-></tr-></table->", 3), 9, 1 + 2 + 4, 3},
        // Stray end tags change nothing.
        {"</p></td></table><b>x</i></b></b>", 1, 0, 0},
        // A p ends the p it is in past inline elements, not past a block;
        // an li ends only the li it is directly in.
        {"<p><b>x<p>y", 2, 0, 0},
        {times("<p>x<div>y", 3), 6, 0, 0},
        {"<ul><li>a<li>b", 2, 0, 0},
        {times("<li><b>x", 3), 6, 0, 0},
        // Only br, img, hr and meta hold nothing; other elements nest.
        {times("<input>", 3), 3, 0, 0},
        {times("<img src=x><br><hr><meta>", 3), 0, 0, 0},
        // Names after blanks, in quotes, by numeric character references.
        {times("< table>< tr>< td>x", 2), 6, 1 + 2, 2},
        {"<\"table\"><tr><td>x", 3, 1, 1},
        {"<t&#100;>a<T&#x44;>b<&#116;h>c", 3, 3, 1},
        {"<t&amp;d>x", 1, 0, 0},
        {"<table/x><tr><td>x<table><tr><td>y", 7, 1 + 2, 2},
        // A cell outside a row is given a table and a row, a row outside a
        // table a table; a cell goes to the nearest row, out of what is open.
        {"<td>a<td>b", 3, 2, 1},
        {"<tr><td>a<tr><td>b", 3, 2, 1},
        {"<table><tr><td><div><b><td>x", 5, 2, 1},
        // A tag without a name takes the text to its '>' with it.
        {"<<table><tr><td>x", 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const CHTMLCtrl::PageShape shape = CHTMLCtrl::Shape(c.page);
        EXPECT_EQ(shape.depth, c.depth);
        EXPECT_EQ(shape.tableCells, c.cells);
        EXPECT_EQ(shape.tableDepth, c.tableDepth);
    }
    // What is laid out is the page without its scripts: text on both sides
    // of a script joins where the script is taken out.
    const std::string joined = times("<ta<script></script>ble><tr><td>", CHTMLCtrl::kMaxTableNesting + 1) + "x";
    EXPECT_EQ(CHTMLCtrl::ShownHtml(joined), "<p>This page is not shown: its tables nest deeper than " +
                                                std::to_string(CHTMLCtrl::kMaxTableNesting) + " levels.</p>");
}

TEST(ExceptionDialog, TextButtonsAndChoice) {
    dltest::App();
    ExceptDlg dlg("Drive at address [3]: Time-out Operation canceled.", 14110, nullptr);
    EXPECT_EQ(dlg.GetText(), "Drive at address [3]: Time-out Operation canceled.\n\nPossible Solution:\n"
                             "Check connection, ensure Enable input is inactive and try again. If the problem continues "
                             "contact your vendor.");
    ASSERT_TRUE(dlg.Window());
    dlg.OnInitDialog();
    dlg.Window()->show();
    dlg.Window()->grab().save(QString::fromStdString(Folder() + "/exception_dialog.png"));
    if (const char* keep = std::getenv("FWUP_PNG_DIR"))
        dlg.Window()->grab().save(QString::fromStdString(std::string(keep) + "/exception_dialog.png"));
    // Esc counts as Abort (this device only).
    dlg.OnCancel();
    EXPECT_EQ(dlg.GetResult(), ExceptDlg::kAbort);
    plat::ScopedMessageBoxAnswer yes{IDYES};
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetResult(), ExceptDlg::kAbortAll);
}

TEST(UpgradeDlgHelpers, ItemDataStatusTextsAndTimes) {
    const DevInfo d = FlashUpgradeDlg::DecodeItemData(MbScannerManager::CreateItemData(1, 13, 21, 9, 5, 3));
    EXPECT_EQ(d.GetProductSubGroup(), 13);
    EXPECT_EQ(d.GetProductID(), 21);
    EXPECT_EQ(d.GetOption1ID(), 9);
    EXPECT_EQ(d.GetOption2ID(), 5);
    EXPECT_EQ(d.GetOption3ID(), 3);
    std::string text;
    for (int code : {0, 25, 27, 99}) FlashUpgradeDlg::GetDeviceStatusString(code, text), text += "|";
    EXPECT_EQ(text, "Completed|Canceled|Conflict|Undefined|");
    EXPECT_EQ(FlashUpgradeDlg::_GetSubGroup(4), 5);
    EXPECT_EQ(FlashUpgradeDlg::_GetSubGroup(125), 4);
    EXPECT_EQ(FlashUpgradeDlg::_GetSubGroup(6), 0);
    BYTE a, b, c, e;
    FlashUpgradeDlg::StringAddressToByte("10.1.2.3\r\n", a, b, c, e);
    EXPECT_EQ(std::vector<int>({a, b, c, e}), std::vector<int>({10, 1, 2, 3}));
    EXPECT_TRUE(FlashUpgradeDlg::IsSerialOnly(DevInfo(1, 1, 0, 5, 0, 0), true));
    EXPECT_FALSE(FlashUpgradeDlg::IsSerialOnly(DevInfo(1, 5, 0, 5, 0, 0), true));
    EXPECT_TRUE(FlashUpgradeDlg::IsSerialOnly(DevInfo(1, 5, 0, 5, 0, 0), false));
}

// The whole way: an image chosen in the dialog, a selected device and
// Upgrade, against the simulated boot loader (application and script mode).
class UpgradeDlgSim : public UpgradeDlg {
protected:
    SimDevice sim;
};

// The user's serial port setting, as the program reads it.
std::string SavedSerialPort() {
    char port[32] = "";
    GetPrivateProfileString("Serial", "Port", "(none)", port, sizeof port, SharedIni().Ini().c_str());
    return port;
}

// An upgrade over a serial port uses the device's port and leaves the
// user's saved port as it was, in either mode.
TEST_F(UpgradeDlgSim, UpgradeByApplicationAndByScript) {
    ASSERT_TRUE(sim.Ok());
    SharedIni().Set("Serial", "Port", "2");
    struct Forget {
        ~Forget() { WritePrivateProfileString("Serial", "Port", nullptr, SharedIni().Ini().c_str()); }
    } forget;
    SharedIni().Set("TCP", "Port", std::to_string(sim.TcpPort()));
    SharedIni().Set("TCP", "FlashTimeout", "1000");
    SharedIni().Set("Serial", "FlashTimeout", "1000");
    SharedIni().Set("Serial", "Baud Rate", "38400");
    plat::MapComPort(7, sim.RtuPath());
    dlg->GetWorker().GetTransport().m_nSettleMs = 0;
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader","unit":5,"revision":2,"subgroup":2,"option1":1,"base":9500,"sector_words":32,"fmt":1})"));
    dlg->OnInitDialog();
    AddRow("127.0.0.1", 5, 2, 1);
    chosen = BuildImage("byapp", "[Applications]\nAppCount=1\n" + App(0, "Action=YES\n"));
    dlg->OnInputFile();
    dlg->GetListView()->topLevelItem(0)->setSelected(true);
    dlg->OnUpgrade();
    // The image file holds the application padded to whole 32-bit words.
    const CBlob& blob = dlg->GetApps().at(0).pApp->GetBlob();
    const std::vector<BYTE> expected(blob.begin(), blob.end());
    ASSERT_EQ(expected.size(), 304u);
    EXPECT_EQ(Field(sim.Command(R"({"cmd":"flashloader_get","unit":5})"), "image"), Hex(expected));
    EXPECT_EQ(answers.Shown().back().text, "Upgrade complete.  ");
    EXPECT_TRUE(dlg->IsScanning());

    // Script mode over the serial line: only the script whose tests fit plays.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader","unit":5,"revision":2,"subgroup":2,"option1":1,"base":9500,"sector_words":32,"fmt":1})"));
    dlg->GetListView()->clear();
    AddRow("COM 7:", 5, 2, 1);
    chosen = BuildImage("byscript",
                        "[Applications]\nAppCount=1\n" + App(0, "Action=YES\n") +
                            "[SCRIPTS]\nScriptCount=2\n[Script_0]\nL0=Q never for this device\nSignatureCount=1\n"
                            "[Script_0_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=2\nOption1ID=1\nAction=YES\n"
                            "ModbusCount=1\n[Script_0_SIGNATURE_0_MODBUS_0]\nAddress=39983\nExpression=EQ\nValue=2\nAction=NO\n"
                            "[Script_1]\nL0=LB 0\nSignatureCount=1\n[Script_1_SIGNATURE_0]\nProductGroup=1\n"
                            "ProductSubgroup=2\nOption1ID=1\nAction=YES\n");
    dlg->OnInputFile();
    ASSERT_TRUE(dlg->IsScriptMode());
    dlg->GetListView()->topLevelItem(0)->setSelected(true);
    dlg->OnUpgrade();
    EXPECT_EQ(Field(sim.Command(R"({"cmd":"flashloader_get","unit":5})"), "image"), Hex(expected));
    for (const auto& box : answers.Shown()) EXPECT_NE(box.text, "never for this device");
    EXPECT_EQ(answers.Shown().back().text, "Upgrade complete.  ");
    EXPECT_EQ(SavedSerialPort(), "2");

    // Application mode over the serial line.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader","unit":5,"revision":2,"subgroup":2,"option1":1,"base":9500,"sector_words":32,"fmt":1})"));
    dlg->GetListView()->clear();
    AddRow("COM 7:", 5, 2, 1);
    chosen = BuildImage("byappserial", "[Applications]\nAppCount=1\n" + App(0, "Action=YES\n"));
    dlg->OnInputFile();
    ASSERT_FALSE(dlg->IsScriptMode());
    dlg->GetListView()->topLevelItem(0)->setSelected(true);
    dlg->OnUpgrade();
    EXPECT_EQ(Field(sim.Command(R"({"cmd":"flashloader_get","unit":5})"), "image"), Hex(expected));
    EXPECT_EQ(answers.Shown().back().text, "Upgrade complete.  ");
    EXPECT_EQ(SavedSerialPort(), "2");
}

// A drive that refuses the upgrade's first question (it is not waiting in
// its boot loader): Upgrade, pressed on its selected row, names the drive and
// its answer; the user cancelled nothing, so no box says so.
TEST_F(UpgradeDlgSim, ADriveThatRefusesTheUpgradeIsNamedWithItsAnswer) {
    ASSERT_TRUE(sim.Ok());
    SharedIni().Set("TCP", "Port", std::to_string(sim.TcpPort()));
    SharedIni().Set("TCP", "FlashTimeout", "1000");
    dlg->GetWorker().GetTransport().m_nSettleMs = 0;
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader","unit":5,"revision":2,"subgroup":2,"option1":1,"base":9500,"sector_words":32,"fmt":1})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader_set","unit":5,"key":"fail","value":{"fn":3,"register":9998,"code":2}})"));
    dlg->OnInitDialog();
    dlg->Window()->show();
    AddRow("127.0.0.1", 5, 2, 1);
    chosen = BuildImage("refused", "[Applications]\nAppCount=1\n" + App(0, "Action=YES\n"));
    dlg->OnInputFile();
    dlg->GetListView()->topLevelItem(0)->setSelected(true);
    auto* upgrade = dynamic_cast<QAbstractButton*>(Control(FlashUpgradeDlg::IDC_UPGRADE));
    ASSERT_NE(upgrade, nullptr);
    ASSERT_TRUE(upgrade->isEnabled());
    upgrade->click();
    ASSERT_FALSE(answers.Shown().empty());
    const std::string told =
        "Invalid response from drive at network address 5.\n( exception code [Illegal data address] )";
    EXPECT_EQ(answers.Shown().back().text.substr(0, told.size()), told);
    for (const auto& box : answers.Shown()) EXPECT_NE(box.text, "Operation canceled.");
    EXPECT_EQ(Field(sim.Command(R"({"cmd":"flashloader_get","unit":5})"), "sectors"), "[]");
    EXPECT_TRUE(dlg->IsScanning());
    EXPECT_TRUE(upgrade->isEnabled());
}

// Abort in the progress window, pressed while an application's sectors
// travel, ends the transfer at the sector the drive has taken: no further
// sector and no end command reach it (it keeps its firmware), the program
// keys are cleared again, and the user is told the upgrade was cancelled.
TEST_F(UpgradeDlgSim, AbortWhileTheSectorsTravelStopsTheTransfer) {
    ASSERT_TRUE(sim.Ok());
    SharedIni().Set("TCP", "Port", std::to_string(sim.TcpPort()));
    SharedIni().Set("TCP", "FlashTimeout", "1000");
    dlg->GetWorker().GetTransport().m_nSettleMs = 0;
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader","unit":5,"revision":2,"subgroup":2,"option1":1,"base":9500,"sector_words":32,"fmt":1})"));
    // The drive's answer to the third sector (the program keys are the first
    // multiple write) is kept back until the test lets it go.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"hold","fn":16,"skip":3})"));
    dlg->OnInitDialog();
    dlg->Window()->show();
    AddRow("127.0.0.1", 5, 2, 1);
    chosen = BuildImage("aborted", "[Applications]\nAppCount=1\n" + App(0, "Action=YES\n"));
    QTest::mouseClick(qobject_cast<QAbstractButton*>(Control(FlashUpgradeDlg::IDC_SELECT_FILE)), Qt::LeftButton);
    MbScanListView* list = dlg->GetListView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    ASSERT_TRUE(dlg->IsRowSelected(0));
    std::vector<std::string> told;
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        told.push_back(r.text);
        return r.text == "Do you want to abort this transfer?" ? IDYES : IDOK;
    });
    // Abort pressed once the drive holds the third sector's answer, then the
    // answer let go. Each look returns at once: the upgrade's own loop must
    // go on serving its worker in between.
    bool pressed = false;
    QTimer hand;
    hand.setInterval(20);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (pressed || Field(sim.Command(R"({"cmd":"held"})"), "held") != "1") return;
        QAbstractButton* abort = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(w, 30002))) abort = b;
        if (!abort) return;
        pressed = true;
        QTest::mouseClick(abort, Qt::LeftButton);
        sim.Cmd(R"({"cmd":"release"})");
    });
    hand.start();
    QTest::mouseClick(qobject_cast<QAbstractButton*>(Control(FlashUpgradeDlg::IDC_UPGRADE)), Qt::LeftButton);
    hand.stop();
    plat::SetMessageBoxAnswerer({});
    EXPECT_TRUE(pressed);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "Operation canceled.");
    const std::string loader = sim.Command(R"({"cmd":"flashloader_get","unit":5})");
    EXPECT_EQ(Field(loader, "sectors"), "[0, 1, 2]") << loader;
    EXPECT_EQ(Field(loader, "commands").find('4'), std::string::npos) << "the end command was sent: " << loader;
    EXPECT_EQ(Field(loader, "keys"), "[0, 0]") << loader;
    EXPECT_TRUE(dlg->IsScanning());
}

TEST_F(UpgradeDlgSim, TheProgramCannotCloseWhileAnUpgradeRuns) {
    ASSERT_TRUE(sim.Ok());
    SharedIni().Set("TCP", "Port", std::to_string(sim.TcpPort()));
    SharedIni().Set("TCP", "FlashTimeout", "1000");
    dlg->GetWorker().GetTransport().m_nSettleMs = 0;
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader","unit":5,"revision":2,"subgroup":2,"option1":1,"base":9500})"));
    CWinApp app;
    MainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    dlg->OnInitDialog();
    AddRow("127.0.0.1", 5, 2, 1);
    chosen = BuildImage("guard", "[SCRIPTS]\nScriptCount=1\n[Script_0]\nL0=Q are we guarded?\n");
    dlg->OnInputFile();
    dlg->GetListView()->topLevelItem(0)->setSelected(true);
    bool guarded = false;
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        if (r.text == "are we guarded?") guarded = frame.IsFlashEnabled();
        return IDOK;
    });
    dlg->OnUpgrade();
    plat::SetMessageBoxAnswerer({});
    EXPECT_TRUE(guarded);
    EXPECT_FALSE(frame.IsFlashEnabled());
}

// The dialog's own scan finds the simulated drive at 127.0.0.1 over Modbus
// TCP, as the program's other scanners do: with the main frame's scanner (as
// the program runs it) and with one of the dialog's own (no main frame),
// and again after Stop Scan and Start Scan.
TEST_F(UpgradeDlgSim, TheScanListsTheDriveAtItsAddress) {
    ASSERT_TRUE(sim.Ok());
    SharedIni().Set("TCP", "Port", std::to_string(sim.TcpPort()));
    for (int port = 1; port <= 8; ++port) SharedIni().Set("Scanner", ("Scan COM" + std::to_string(port)).c_str(), "0");
    SharedIni().Set("Scanner", "Scan COM256", "0");
    SharedIni().Set("Scanner", "Ping_Timeout", "2000");
    SharedIni().Set("Scanner", "TCP_Timeout", "3000");
    SharedIni().Set("Scanner", "EthStartAddrA", "127");
    SharedIni().Set("Scanner", "EthStartAddrB", "0");
    SharedIni().Set("Scanner", "EthStartAddrC", "0");
    SharedIni().Set("Scanner", "EthStartAddrD", "1");
    SharedIni().Set("Scanner", "EthEndAddrD", "1");
    SharedIni().Set("Modbus", "MinNode", "1");
    SharedIni().Set("Modbus", "MaxNode", "2");
    struct Forget {
        ~Forget() {
            const char* f = SharedIni().Ini().c_str();
            for (const char* key : {"Scan COM1", "Scan COM2", "Scan COM3", "Scan COM4", "Scan COM5", "Scan COM6",
                                    "Scan COM7", "Scan COM8", "Scan COM256", "Ping_Timeout", "TCP_Timeout",
                                    "EthStartAddrA", "EthStartAddrB", "EthStartAddrC", "EthStartAddrD", "EthEndAddrD"})
                WritePrivateProfileString("Scanner", key, nullptr, f);
            WritePrivateProfileString("TCP", "Port", nullptr, f);
            for (const char* key : {"MinNode", "MaxNode"}) WritePrivateProfileString("Modbus", key, nullptr, f);
        }
    } forget;
    for (const bool withFrame : {true, false}) {
        SCOPED_TRACE(withFrame ? "the main frame's scanner" : "the dialog's own scanner");
        std::unique_ptr<CWinApp> app;
        std::unique_ptr<MainFrame> frame;
        if (withFrame) {
            app = std::make_unique<CWinApp>();
            frame = std::make_unique<MainFrame>();
            ASSERT_TRUE(frame->LoadFrame());
            frame->GetScannerManager().Initialize();
        }
        FlashUpgradeDlg::Seams seams;
        seams.timing = QuickTiming();
        auto scanning = std::make_unique<FlashUpgradeDlg>(nullptr, seams);
        scanning->OnInitDialog();
        ASSERT_TRUE(scanning->IsScanning());
        auto listed = [&] {
            MbScanListView* list = scanning->GetListView();
            return ProcessUntil([&] { return list->GetItemCount() > 0 && !list->GetItemText(0, 1).empty(); });
        };
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "the scan on opening" : "the scan started again");
            ASSERT_TRUE(listed());
            EXPECT_EQ(scanning->GetListView()->GetItemText(0, 0), "127.0.0.1");
            EXPECT_EQ(scanning->GetListView()->GetItemText(0, 1), "1");
            scanning->Ongo();  // Stop Scan
            ASSERT_FALSE(scanning->IsScanning());
            // The user empties the first and the last field of the address
            // and types them again, then leaves them.
            for (auto [id, text] : {std::pair{int(FlashUpgradeDlg::IDC_START_A), "127"},
                                    {int(FlashUpgradeDlg::IDC_END_D), "1"}}) {
                auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(scanning->Window(), id));
                ASSERT_TRUE(edit);
                edit->setCursorPosition(static_cast<int>(edit->text().size()));
                for (auto n = edit->text().size(); n > 0; --n) QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, text);
                QTest::keyClick(edit, Qt::Key_Return);
                EXPECT_EQ(edit->text().toStdString(), text);
            }
            scanning->Ongo();  // Start Scan
            ASSERT_TRUE(scanning->IsScanning());
            EXPECT_EQ(scanning->GetRanges().startA, 127);
            EXPECT_EQ(scanning->GetRanges().endD, 1);
        }
        scanning.reset();
        frame.reset();
        app.reset();
    }
}

// A drive waiting in its boot loader, as the dialog's own scan finds it at
// 127.0.0.1 over Modbus TCP: the row the scan made is judged against the
// image, selected and upgraded, and the loader holds the application.
TEST_F(UpgradeDlgSim, ADriveTheScanFindsInItsBootLoaderIsUpgraded) {
    ASSERT_TRUE(sim.Ok());
    const char* f = SharedIni().Ini().c_str();
    SharedIni().Set("TCP", "Port", std::to_string(sim.TcpPort()));
    SharedIni().Set("TCP", "FlashTimeout", "1000");
    for (int port = 1; port <= 8; ++port) SharedIni().Set("Scanner", ("Scan COM" + std::to_string(port)).c_str(), "0");
    SharedIni().Set("Scanner", "Scan COM256", "0");
    SharedIni().Set("Scanner", "Ping_Timeout", "2000");
    SharedIni().Set("Scanner", "TCP_Timeout", "3000");
    for (auto [key, value] : {std::pair{"EthStartAddrA", "127"}, {"EthStartAddrB", "0"}, {"EthStartAddrC", "0"},
                              {"EthStartAddrD", "1"}, {"EthEndAddrD", "1"}})
        SharedIni().Set("Scanner", key, value);
    SharedIni().Set("Modbus", "MinNode", "5");
    SharedIni().Set("Modbus", "MaxNode", "5");
    struct Forget {
        const char* f;
        ~Forget() {
            for (const char* key : {"Scan COM1", "Scan COM2", "Scan COM3", "Scan COM4", "Scan COM5", "Scan COM6",
                                    "Scan COM7", "Scan COM8", "Scan COM256", "Ping_Timeout", "TCP_Timeout",
                                    "EthStartAddrA", "EthStartAddrB", "EthStartAddrC", "EthStartAddrD", "EthEndAddrD"})
                WritePrivateProfileString("Scanner", key, nullptr, f);
            for (const char* key : {"Port", "FlashTimeout"}) WritePrivateProfileString("TCP", key, nullptr, f);
            for (const char* key : {"MinNode", "MaxNode"}) WritePrivateProfileString("Modbus", key, nullptr, f);
        }
    } forget{f};
    // A Wy drive (subgroup 2, product 2) with option 1, in its boot loader at unit 5.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader","unit":5,"revision":2,"subgroup":2,"option1":1,"base":9500,"sector_words":32,"fmt":1})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader_set","unit":5,"key":"product","value":2})"));
    FlashUpgradeDlg::Seams seams;
    seams.timing = QuickTiming();
    seams.chooseFile = [this] { return chosen; };
    auto scanning = std::make_unique<FlashUpgradeDlg>(nullptr, seams);
    scanning->GetWorker().GetTransport().m_nSettleMs = 0;
    scanning->OnInitDialog();
    MbScanListView* list = scanning->GetListView();
    ASSERT_TRUE(ProcessUntil([&] { return list->GetItemCount() > 0 && list->GetItemText(0, 1) == "5"; }))
        << "the scan does not list the drive in its boot loader";
    EXPECT_EQ(list->GetItemText(0, 0), "127.0.0.1");
    chosen = BuildImage("scanned", "[Applications]\nAppCount=1\n" + App(0, "Action=YES\n"));
    scanning->OnInputFile();
    list->topLevelItem(0)->setSelected(true);
    ASSERT_TRUE(list->topLevelItem(0)->isSelected()) << "the scanned row may not be upgraded";
    scanning->OnUpgrade();
    const CBlob& blob = scanning->GetApps().at(0).pApp->GetBlob();
    EXPECT_EQ(Field(sim.Command(R"({"cmd":"flashloader_get","unit":5})"), "image"),
              Hex(std::vector<BYTE>(blob.begin(), blob.end())));
    ASSERT_FALSE(answers.Shown().empty());
    EXPECT_EQ(answers.Shown().back().text, "Upgrade complete.  ");
    scanning.reset();
}

// The readers the dialog offers through the communications server, against
// a simulated boot loader on the serial line.
TEST_F(UpgradeDlgSim, DriveEnableAndRegistersThroughTheChannel) {
    ASSERT_TRUE(sim.Ok());
    plat::MapComPort(7, sim.RtuPath());
    SharedIni().Set("Serial", "Port", "7");
    SharedIni().Set("Serial", "Baud Rate", "19200");
    SharedIni().Set("Modbus", "MaxNode", "3");
    SharedIni().Set("Commhub", "ExtraPacketTimeout", "2000");
    SharedIni().Set("Commhub", "ErrorFlushTime", "20");
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"unit","value":40})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"regmap_unit","value":41})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader","unit":3,"revision":2,"subgroup":2,"option1":1,"base":9500})"));
    CKernel kernel([] { return std::make_unique<FlashProtocol>(SerialDevice::DefaultSetupRunner(), 1000); });
    ASSERT_TRUE(kernel.Initiate());
    ASSERT_TRUE(dlg->OpenFwimage(BuildImage("readers", "[Applications]\nAppCount=1\n" + App(0, "Action=YES\n"))));
    FshDevInfo record(3);
    DevInfo identity(1, 2, 7, 1, 0, 0);
    dlg->GetWorker().SetCurrentDevice(&record, &identity, 3);
    ASSERT_EQ(dlg->ForceConnectToDevice(3, FALSE), CS_CONNECTED);
    EXPECT_TRUE(dlg->IsDriveDisabled(record));
    EXPECT_EQ(dlg->_ModbusReadAddress(49999), 2);  // the programming revision
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader_set","unit":3,"key":"enable","value":1})"));
    EXPECT_FALSE(dlg->IsDriveDisabled(record));
    int asked = 0;
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        if (r.text.rfind("Please deactivate the drive Enable input", 0) == 0 && ++asked == 1)
            sim.Cmd(R"({"cmd":"flashloader_set","unit":3,"key":"enable","value":0})");
        return IDOK;
    });
    dlg->_DisableDrives();
    plat::SetMessageBoxAnswerer({});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(record.m_nStatus, 0);
    dlg->_SetViewType(3);
    EXPECT_EQ(dlg->_GetViewType(), 3);
    dlg->OnViewDetails();
    EXPECT_EQ(dlg->_GetViewType(), 1);
    dlg->DisconnectFromDevice();
}

}  // namespace
