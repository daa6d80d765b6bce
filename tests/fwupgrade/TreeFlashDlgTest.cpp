// The tree-view flash dialog: the tree list, the progress window, the device
// tree as the image judges it, and the flash-register upgrade end to end
// through the communications server against the simulated boot loaders on a
// pseudo-terminal.
#include "FlashTestKit.h"

#include "commhub/CKernel.h"
#include "commhub/FlashProtocol.h"
#include "fwupgrade/CTreeListCtrl.h"
#include "fwupgrade/FlashDlg.h"
#include "fwupgrade/UpdateDlg.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/msgloop.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace fwup_test;

namespace {

// The folder is made on the first call and kept until the program ends, so all tests share it and
// a later image overwrites the helper files of an earlier one.
std::string Folder() {
    static dltest::TempDir dir;
    return dir.Path();
}

// The picture is for a person to look at and no test compares it. Set FWUP_PNG_DIR to get a second
// copy outside the temporary folder.
void SavePng(QWidget* w, const char* name) {
    w->grab().save(QString::fromStdString(Folder() + "/" + name));
    if (const char* keep = std::getenv("FWUP_PNG_DIR")) w->grab().save(QString::fromStdString(std::string(keep) + "/" + name));
}

// Builds a real flash file: it writes the input files, puts the body behind a common [Output]
// section, fills in the paths and lets CFwimage create the image. The returned path is what a test
// assigns to chosen before OnInputFile(). The name keeps images apart, while the application data
// always goes to the same tree_app.bin.
std::string BuildImage(const std::string& name, const std::string& body, size_t size = 301) {
    const std::string dir = Folder();
    {
        // The inner block closes the stream, so the data is on disk before the builder reads it.
        // The two later files are written through temporaries that close at the end of their
        // statement.
        std::ofstream out(dir + "/tree_app.bin", std::ios::binary | std::ios::trunc);
        const auto bytes = Pattern(size);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::ofstream(dir + "/chapter1.html") << "<P>Drives of this range need new hardware first.</P>";
    std::string text = "[Output]\nFilename=" + dir + "/" + name + ".fsh\nFormat=5\nSIG_DoNotCare_Value=-1\n" + body;
    // Each round replaces one marker and the loop ends when none is left, which requires that the
    // folder's path does not contain the marker itself.
    for (size_t at; (at = text.find("@APP")) != std::string::npos;) text.replace(at, 4, dir + "/tree_app.bin");
    for (size_t at; (at = text.find("@CH1")) != std::string::npos;) text.replace(at, 4, dir + "/chapter1.html");
    std::ofstream(dir + "/" + name + ".ini") << text;
    CFwimage builder;
    // A failed build is recorded but the path is still returned, so the caller's own checks will
    // usually fail after it.
    EXPECT_TRUE(builder.LoadConfigurationFile(dir + "/" + name + ".ini"));
    EXPECT_TRUE(builder.CreateFwimage());
    return dir + "/" + name + ".fsh";
}

TEST(TreeList, MarksHeaderAndOrder) {
    // Qt widgets need the application object, so it has to exist before the first one is built.
    dltest::App();
    CTreeListCtrl tree;
    tree.InsertColumn(0, "", CTreeListCtrl::kLeft, 105);
    tree.InsertColumn(1, "ID", CTreeListCtrl::kRight, 40);
    EXPECT_EQ(tree.GetColumnWidth(1), 40);
    EXPECT_EQ(tree.GetColumnAlign(1), CTreeListCtrl::kRight);
    EXPECT_EQ(tree.GetHeader().GetSortImage(0), 0);
    auto* group = tree.InsertGroupItem("Group");
    auto* a = tree.InsertItem("a", 1, -1, group);
    auto* child = tree.InsertItem("child", 1, -1, a);
    auto* off = tree.InsertItem("off", 2, -1, group);
    tree.SetItemEnabled(off, FALSE);
    tree.ClickItem(off);
    EXPECT_EQ(tree.currentItem(), off);  // the caret moves, the mark does not
    EXPECT_FALSE(tree.GetTLItem(off)->m_marked);
    tree.ClickItem(a);
    // Marks add up: clicking the child leaves its parent marked. The parent was clicked first, yet
    // the list below must give the child first.
    tree.ClickItem(child);
    std::vector<QTreeWidgetItem*> picked;
    tree.GetSelectedItems(picked);
    EXPECT_EQ(picked, (std::vector<QTreeWidgetItem*>{child, a}));  // descendants first
    // A second click takes the mark off again and leaves the child's mark alone.
    tree.ClickItem(a);
    tree.GetSelectedItems(picked);
    EXPECT_EQ(picked, (std::vector<QTreeWidgetItem*>{child}));
    // Clicking a title alternates its mark and clears the others; nothing moves.
    tree.GetHeader().OnItemClick(1);
    EXPECT_EQ(tree.GetHeader().GetSortImage(1), 0);
    EXPECT_EQ(tree.GetHeader().GetSortImage(0), -1);
    tree.GetHeader().OnItemClick(1);
    EXPECT_EQ(tree.GetHeader().GetSortImage(1), 1);
    tree.SetItemData(child, 7);
    EXPECT_EQ(tree.GetItemData(child), 7u);
    // Deleting an item takes its children with it. The old child pointer serves only as a lookup
    // key here and must not be used to reach the item.
    tree.DeleteItem(a);
    EXPECT_EQ(tree.GetTLItem(child), nullptr);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(ProgressWindow, CountsPercentAndCancel) {
    dltest::App();
    UpdateDlg dlg(nullptr, 1);
    ASSERT_TRUE(dlg.Window());
    // With a range of 0 there is nothing to take a percentage of, so the window shows the bare
    // position, 3.
    dlg.SetRange(0, 1);
    dlg.Step(3, 0);
    EXPECT_EQ(dlg.Text(UpdateDlg::IDC_PERCENT), "3");
    dlg.SetTotals(2000, 10, 2);
    EXPECT_EQ(dlg.Text(UpdateDlg::IDC_TOTAL), "Total    :   2");
    EXPECT_EQ(dlg.Text(UpdateDlg::IDC_REMAIN), "Remain :     0 : 05");
    dlg.SetRange(4, 1);
    dlg.SetWordsPerStep(64);
    dlg.StartTimer();
    dlg.Step(3, 1);
    EXPECT_EQ(dlg.Percent(), 75);
    // Position 5 of 4 would be 125 percent and is held at 100. The second arguments of the last
    // two steps add up to 2 sectors, which at 64 words a step gives the 128 words checked below.
    dlg.Step(5, 1);
    EXPECT_EQ(dlg.Percent(), 100);
    EXPECT_EQ(dlg.Text(UpdateDlg::IDC_DONE_SECTORS), "       2");
    EXPECT_EQ(dlg.Text(UpdateDlg::IDC_DONE_WORDS), "     128");
    dlg.SetCurrentDevice(1, 3, "Axis X");
    dlg.SetStatusText("Updating firmware...");
    SavePng(dlg.Window(), "progress_window.png");
    // Cancelling only raises a flag and the window stays open, so closing it is a separate step.
    dlg.OnCancel();
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_TRUE(dlg.Window()->isVisible());
}

// A bus with four addresses: a drive of subgroup 2 at 1 and 2, subgroup 3 at 3, nothing at 4.
class TreeDlg : public testing::Test {
protected:
    // Replaces everything the dialog gets from outside: the scan records, register reads, the
    // scanner and the file chooser. The lambdas look at the fixture's members when they are
    // called, so a test can change records, texts or chosen after the dialog is built.
    TreeDlg() {
        dltest::App();
        SharedIni().Set("MODBUS", "MaxNode", "4");
        // Records are indexed by address, so four addresses need five entries; entry 0 is unused
        // and entry 4 stays absent until a test fills it.
        records.resize(5);
        for (UINT a : {1u, 2u, 3u}) {
            records[a].address = a;
            records[a].present = 1;
            records[a].identity = DevInfo(1, a == 3 ? 3 : 2, 7, 1, 0, 0);
        }
        FlashDlg::Seams seams;
        seams.records = [this] { return records; };
        seams.read = [this](BYTE slave, UINT reg, BYTE count, std::vector<WORD>& out) -> HRESULT {
            reads.push_back(reg);
            // An unreadable register is simulated for one address only, to show how a condition is
            // judged when its value cannot be fetched.
            if (reg == 40010 && slave == 2) return E_FAIL;  // unreadable register
            if (auto t = texts.find({slave, reg}); t != texts.end()) {
                // A text the device holds, two characters a register with
                // the first in the low byte; an empty one cannot be read.
                if (t->second.empty()) return E_FAIL;
                out.clear();
                // "16" becomes the word 0x3631: '1' (0x31) in the low byte and '6' (0x36) in the
                // high one. A last character without a partner is dropped, so the texts are given
                // with an even length.
                for (size_t i = 0; i + 1 < t->second.size(); i += 2)
                    out.push_back(static_cast<WORD>(static_cast<BYTE>(t->second[i]) | static_cast<BYTE>(t->second[i + 1]) << 8));
                return S_OK;
            }
            // Register 40010 answers 5, the value that the image condition in a later test
            // compares with 3; the other registers read as the characters "11".
            out.assign(count, reg == 40010 ? 5 : 0x3131);
            return S_OK;
        };
        seams.startScanner = [] { return 0; };
        seams.stopScanner = [] {};
        seams.chooseFile = [this] { return chosen; };
        seams.bootWaitMs = 5;
        dlg = std::make_unique<FlashDlg>(nullptr, seams);
    }

    plat::ScopedMessageBoxAnswer answers{IDOK};
    std::vector<CDriveScan::tagDeviceInfo> records;
    std::vector<UINT> reads;
    std::map<std::pair<BYTE, UINT>, std::string> texts;  // (address, register) -> text
    std::string chosen;
    // Declared last, the dialog is destroyed first, while the members its lambdas refer to still
    // exist.
    std::unique_ptr<FlashDlg> dlg;
};

// Each device's page gives the serial numbers it answers with: the drive's
// and, for a motion module, the module's; "Not Found" where they cannot be read.
TEST_F(TreeDlg, InformationPagesGiveTheSerialNumbersTheDevicesHold) {
    struct Case {
        UINT address;
        DevInfo identity;
        std::string drive, module;  // what the device holds ("": unreadable)
        std::vector<std::string> shown;
    };
    // The trailing blanks the devices hold must not reach the page. The third number contains
    // markup characters, which have to be escaped or they would break the HTML; that device is no
    // motion module, so only the drive's number is expected.
    const Case cases[] = {
        {1, DevInfo(1, 1, 1, 5, 0, 0), "1604220117      ", "1605110342  ",
         {"<td>S/N: 1604220117</td>", "<td>S/N: 1605110342<br>Options: 64MHz</td>"}},
        {2, DevInfo(1, 1, 1, 6, 1, 0), "", "", {"<td>S/N: Not Found</td>", "<td>S/N: Not Found<br>Options: 90MHz</td>"}},
        {3, DevInfo(1, 2, 7, 1, 0, 0), "16<0>\"&17       ", "", {"<td>S/N: 16&lt;0&gt;&quot;&amp;17</td>"}},
    };
    for (const Case& c : cases) {
        records[c.address].identity = c.identity;
        texts[{static_cast<BYTE>(c.address), 49903}] = c.drive;
        texts[{static_cast<BYTE>(c.address), 49957}] = c.module;
    }
    const auto pages = dlg->InfoPages();
    ASSERT_EQ(pages.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // No image is chosen here, so the pages start with address 1 at index 0. Once an image is
        // chosen there is one more page in front, and address 1 is at index 1, as the next test
        // shows.
        const std::string& page = pages[c.address - 1].second;
        for (const std::string& text : c.shown) EXPECT_NE(page.find(text), std::string::npos) << page;
        // The first serial number cell on the page must be the drive's, so a module's number
        // cannot have taken its place.
        EXPECT_EQ(page.find("<td>S/N:"), page.find(c.shown.front())) << page;
    }
}

TEST_F(TreeDlg, DevicesAreGroupedByHowTheImageJudgesThem) {
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->Initialize());
    EXPECT_EQ(dlg->GetDeviceState(1), FlashDlg::FLASH_ISNT_SUPPORTED);  // no image yet
    // The signature accepts subgroup 2 with option 1, but its Modbus condition turns that into NO,
    // with chapter 1 as the reason, when register 40010 holds 3 or more.
    chosen = BuildImage("tree",
                        "[CHAPTERS]\nChapterCount=2\nChapter_0=@CH1\nChapter_1=@CH1\n[Applications]\nAppCount=1\n"
                        "[APPLICATION_0]\nInput=@APP\nType=1\nFormat=1\nFileID=65\nSignatureCount=1\n"
                        "[APPLICATION_0_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=2\nOption1ID=1\nAction=YES\n"
                        "ModbusCount=1\n[APPLICATION_0_SIGNATURE_0_MODBUS_0]\nAddress=40010\nExpression=GE\nValue=3\n"
                        "Action=NO\nChapter=1\n");
    dlg->OnInputFile();
    // Address 1 reads 5 (>= 3: NO), address 2 cannot be read (counts as NO), 3 does not fit.
    EXPECT_EQ(dlg->GetDeviceState(1), FlashDlg::FLASH_PREVENTED);
    EXPECT_EQ(dlg->GetDeviceState(2), FlashDlg::FLASH_PREVENTED);
    EXPECT_EQ(dlg->GetDeviceState(3), FlashDlg::FLASH_ISNT_SUPPORTED);
    EXPECT_EQ(dlg->GetChapterMark(1, 1), CAction::NO);
    EXPECT_EQ(dlg->GetDeviceItem(1)->parent(), dlg->GetOtherGroup());
    // A disabled item cannot be marked by a click, which keeps a prevented device out of the
    // upgrade.
    EXPECT_FALSE(dlg->GetTree().GetTLItem(dlg->GetDeviceItem(1))->m_enabled);
    const auto pages = dlg->InfoPages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[1].first, "Address 1");
    EXPECT_NE(pages[1].second.find("NOT FLASHABLE"), std::string::npos);
    EXPECT_NE(pages[1].second.find("<hr><P>Drives of this range"), std::string::npos);
    EXPECT_NE(pages[3].second.find("This device is not compatible with the flash file you have selected."), std::string::npos);

    // A device that appears later is judged and placed on its own; one that goes is taken out.
    records[4] = records[1];
    // The copy brings the identity of address 1, and the read stub answers 5 for address 4 too, so
    // the new device must be judged just as address 1 was.
    records[4].address = 4;
    dlg->UpdateList(4);
    EXPECT_EQ(dlg->GetDeviceState(4), FlashDlg::FLASH_PREVENTED);
    records[4].present = 0;
    dlg->UpdateList(4);
    EXPECT_EQ(dlg->GetDeviceItem(4), nullptr);
    dlg->Window()->show();
    SavePng(dlg->Window(), "tree_dialog.png");
}

TEST_F(TreeDlg, ImageWithNothingToLoadSupportsNoDeviceAndNoPickWarns) {
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->Initialize());
    chosen = BuildImage("empty", "[Applications]\nAppCount=0\n");
    dlg->OnInputFile();
    // Without an application in the image there is nothing that could fit a device, whatever its
    // identity.
    for (UINT a : {1u, 2u, 3u}) EXPECT_EQ(dlg->GetDeviceState(a), FlashDlg::FLASH_ISNT_SUPPORTED);
    dlg->OnUpgrade();
    ASSERT_FALSE(answers.Shown().empty());
    EXPECT_EQ(answers.Shown().back().text.rfind("No device selected.", 0), 0u);
}

// The flash-register path through a kernel of the communications server and
// the simulated boot loaders on a pseudo-terminal.
class TreeDlgSim : public testing::Test {
protected:
    // The order matters: the port is mapped and the boot loaders exist before the kernel starts on
    // that port, and the kernel runs before the dialog is built. The image is chosen last, because
    // judging the devices needs the initialized tree.
    void SetUp() override {
        dltest::App();
        ASSERT_TRUE(sim.Ok());
        auto& ini = SharedIni();
        plat::MapComPort(7, sim.RtuPath());
        ini.Set("Serial", "Port", "7");
        ini.Set("Serial", "Baud Rate", "19200");
        ini.Set("Modbus", "MaxNode", "2");
        ini.Set("MODBUS", "MaxNode", "2");
        ini.Set("Commhub", "ExtraPacketTimeout", "2000");
        ini.Set("Commhub", "ErrorFlushTime", "20");
        // The simulator's own units move to 40 and 41, which leaves addresses 1 and 2 to the boot
        // loaders set up next.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"unit","value":40})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"regmap_unit","value":41})"));
        for (int unit : {1, 2})
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader","unit":)" + std::to_string(unit) +
                                R"(,"revision":2,"subgroup":2,"option1":1,"base":9500,"sector_words":32,"fmt":1})"));
        kernel = std::make_unique<CKernel>([] { return std::make_unique<FlashProtocol>(SerialDevice::DefaultSetupRunner(), 1000); });
        ASSERT_TRUE(kernel->Initiate());
        records.resize(3);
        for (UINT a : {1u, 2u}) {
            records[a].address = a;
            records[a].present = 1;
            records[a].identity = DevInfo(1, 2, 7, 1, 0, 0);
        }
        FlashDlg::Seams seams;
        seams.records = [this] { return records; };
        // Register reads are answered here with zeros and stay off the serial line; the image has
        // no Modbus condition, so the signature alone decides.
        seams.read = [](BYTE, UINT, BYTE count, std::vector<WORD>& out) -> HRESULT {
            out.assign(count, 0);
            return S_OK;
        };
        seams.startScanner = [] { return 0; };
        seams.stopScanner = [] {};
        seams.chooseFile = [this] { return chosen; };
        seams.bootWaitMs = 5;
        dlg = std::make_unique<FlashDlg>(nullptr, seams);
        dlg->OnInitDialog();
        ASSERT_TRUE(dlg->Initialize());
        chosen = BuildImage("treesim", "[Applications]\nAppCount=1\n[APPLICATION_0]\nInput=@APP\nType=1\nFormat=1\n"
                                       "FileID=65\nSignatureCount=1\n[APPLICATION_0_SIGNATURE_0]\nProductGroup=1\n"
                                       "ProductSubgroup=2\nOption1ID=1\nAction=YES\n");
        dlg->OnInputFile();
    }
    void TearDown() override {
        // The dialog goes first because its upgrades run through the kernel, and the kernel goes
        // while the simulated device behind its port still exists.
        dlg.reset();
        kernel.reset();
    }
    // A click toggles the mark, so picking the same address twice would take it out again.
    void Pick(UINT address) { dlg->GetTree().ClickItem(dlg->GetDeviceItem(address)); }
    std::string Image(int unit) {
        return Field(sim.Command(R"({"cmd":"flashloader_get","unit":)" + std::to_string(unit) + "}"), "image");
    }
    // The expected data comes from the loaded image and not from the input file. An odd length
    // gets one 0xFF, because the loader receives whole registers.
    std::string Expected() {
        const CBlob& blob = dlg->GetApps().at(0).pApp->GetBlob();
        std::vector<BYTE> bytes(blob.begin(), blob.end());
        if (bytes.size() % 2) bytes.push_back(0xFF);
        return Hex(bytes);
    }

    SimDevice sim;
    std::unique_ptr<CKernel> kernel;
    plat::ScopedMessageBoxAnswer answers{IDOK};
    std::vector<CDriveScan::tagDeviceInfo> records;
    std::string chosen;
    std::unique_ptr<FlashDlg> dlg;
};

TEST_F(TreeDlgSim, PickedDevicesAreUpgradedOneAfterTheOther) {
    ASSERT_EQ(dlg->GetDeviceState(1), FlashDlg::FLASH_OK);
    Pick(1);
    Pick(2);
    dlg->OnUpgrade();
    EXPECT_EQ(dlg->GetDeviceListCount(), 2);
    EXPECT_EQ(Image(1), Expected());
    EXPECT_EQ(Image(2), Expected());
    EXPECT_EQ(Field(sim.Command(R"({"cmd":"flashloader_get","unit":1})"), "keys"), "[0, 0]");
    // Both the progress window and the busy state must be gone after the last device, so that
    // another upgrade can be started.
    EXPECT_EQ(dlg->GetProgress(), nullptr);
    EXPECT_TRUE(dlg->IsIdle());
}

TEST_F(TreeDlgSim, AbortAllAtAFailedStepLeavesTheNextDeviceUntouched) {
    // The first device refuses its program keys; the user answers Abort All.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"flashloader_set","unit":1,"key":"fail","value":{"fn":16,"register":9511,"count":-1}})"));
    // Only the failure box is answered with Yes; the other boxes get OK, so the run reaches the
    // failing step.
    plat::SetMessageBoxAnswerer([](const plat::MessageBoxRequest& r) { return r.caption == "Flash Exception" ? IDYES : IDOK; });
    Pick(1);
    Pick(2);
    dlg->OnUpgrade();
    plat::SetMessageBoxAnswerer({});
    EXPECT_EQ(Image(1), "");
    EXPECT_EQ(Image(2), "");
    // An empty image could also come from a device that failed halfway. The empty key log shows
    // that the second one was not even begun.
    EXPECT_EQ(Field(sim.Command(R"({"cmd":"flashloader_get","unit":2})"), "key_writes"), "[]");
}

TEST_F(TreeDlgSim, UpgradeAllSendsTheImageToEveryDeviceAtOnce) {
    SharedIni().Set("Modbus", "MaxNode", "2");
    // The addresses are handed over directly, so no device has to be marked in the tree first.
    dlg->SetAddresses({1, 2});
    dlg->OnUpgradeAll();
    EXPECT_EQ(Image(1), Expected());
    EXPECT_EQ(Image(2), Expected());
    EXPECT_EQ(Field(sim.Command(R"({"cmd":"flashloader_get","unit":2})"), "keys"), "[0, 0]");
}

// Drives of the Rk range with the motion option module: the image's
// applications go to the module as files over the serial line.
class TreeDlgRk : public testing::Test {
protected:
    // No kernel is set up here: the dialog reaches the module through the mapped port itself. Each
    // test builds its own image, so none is chosen yet.
    void SetUp() override {
        dltest::App();
        ASSERT_TRUE(sim.Ok());
        auto& ini = SharedIni();
        plat::MapComPort(7, sim.RtuPath());
        ini.Set("Serial", "Port", "7");
        ini.Set("Serial", "Baud Rate", "38400");
        ini.Set("Serial", "FlashTimeout", "1000");
        ini.Set("MODBUS", "MaxNode", "1");
        // Parameter 10.02 at 0 means the drive is not enabled, and 11.26 has to exist because the
        // file transfer writes it first.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_param","menu":10,"param":2,"value":0})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_param","menu":11,"param":26,"value":0})"));
        records.resize(2);
        records[1].address = 1;
        records[1].present = 1;
        records[1].vireoSlot = 3;
        // Subgroup 4 with option 9 is what the signatures of both images below ask for.
        records[1].identity = DevInfo(1, 4, 21, 9, 0, 0);
        FlashDlg::Seams seams;
        seams.records = [this] { return records; };
        seams.read = [](BYTE, UINT, BYTE count, std::vector<WORD>& out) -> HRESULT {
            out.assign(count, 0);
            return S_OK;
        };
        seams.startScanner = [] { return 0; };
        seams.stopScanner = [] {};
        seams.chooseFile = [this] { return chosen; };
        dlg = std::make_unique<FlashDlg>(nullptr, seams);
        dlg->OnInitDialog();
        ASSERT_TRUE(dlg->Initialize());
    }
    std::string Files() { return Field(sim.Command(R"({"cmd":"files"})"), "files"); }

    SimDevice sim;
    plat::ScopedMessageBoxAnswer answers{IDOK};
    std::vector<CDriveScan::tagDeviceInfo> records;
    std::string chosen;
    std::unique_ptr<FlashDlg> dlg;
};

TEST_F(TreeDlgRk, ApplicationsGoToTheOptionModuleAsFiles) {
    chosen = BuildImage("rk", "[Applications]\nAppCount=1\n[APPLICATION_0]\nInput=@APP\nType=5\nFormat=1\nFileID=66\n"
                              "SignatureCount=1\n[APPLICATION_0_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=4\n"
                              "Option1ID=9\nAction=YES\n",
                        300);
    dlg->OnInputFile();
    ASSERT_EQ(dlg->GetDeviceState(1), FlashDlg::FLASH_OK);
    dlg->GetTree().ClickItem(dlg->GetDeviceItem(1));
    dlg->OnUpgrade();
    const CBlob& blob = dlg->GetApps().at(0).pApp->GetBlob();  // as the image holds it
    // The module names a file by the character of its FileID: 66 is "B", and the 67 of the next
    // test is "C".
    EXPECT_EQ(Files(), "{\"B\": \"" + Hex(std::vector<BYTE>(blob.begin(), blob.end())) + "\"}");
    EXPECT_EQ(answers.Shown().back().text, "Upgrade complete.  ");
}

TEST_F(TreeDlgRk, ScriptsArePlayedOnRkDrivesAndUnknownLinesFail) {
    // Here the signatures belong to the scripts, not to the application. Both scripts accept the
    // same drive, so both are played in turn.
    chosen = BuildImage("rkscript", "[Applications]\nAppCount=1\n[APPLICATION_0]\nInput=@APP\nType=5\nFormat=1\n"
                                    "FileID=67\n[SCRIPTS]\nScriptCount=2\n[Script_0]\nL0=DPF\nL1=LB 0\nL2=CCF\n"
                                    "SignatureCount=1\n[Script_0_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=4\n"
                                    "Option1ID=9\nAction=YES\n[Script_1]\nL0=Q not played here\nSignatureCount=1\n"
                                    "[Script_1_SIGNATURE_0]\nProductGroup=1\nProductSubgroup=4\nOption1ID=9\nAction=YES\n",
                        300);
    dlg->OnInputFile();
    dlg->GetTree().ClickItem(dlg->GetDeviceItem(1));
    dlg->OnUpgrade();
    const CBlob& blob = dlg->GetApps().at(0).pApp->GetBlob();
    // The file loaded by the first script must still be there although the second one fails.
    EXPECT_EQ(Files(), "{\"C\": \"" + Hex(std::vector<BYTE>(blob.begin(), blob.end())) + "\"}");
    // The first script completes; the second holds a prompt, which this player does not know.
    ASSERT_GE(answers.Shown().size(), 2u);
    // The size check above protects this index: with fewer than two boxes the unsigned subtraction
    // would wrap around.
    EXPECT_EQ(answers.Shown()[answers.Shown().size() - 2].text, "Upgrade complete.  ");
    EXPECT_EQ(answers.Shown().back().text, "Operation canceled.");
}

}  // namespace
