// The Profibus node and page of a Kor-3 Profibus project as the program shows
// them: the node under the Network branch, modules added and deleted from the
// page's lists within 122 words a direction, the module lists' texts, a
// variable assigned in a module editor and written to the registry, the
// online tabs with the live words of every module, and the report. The page
// is kept as a PNG. The online rows and their values are also checked on
// their own: module and word rows, a bit-encoded word, a 32-bit word and raw
// data shorter than the mapped words.
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/fieldbus/ModuleWordsView.h"
#include "projmodel/fieldbus/UApp3Pb.h"
#include "projmodel/fieldbus/vmPb.h"
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/projmodel/fieldbus/FieldbusPrint.h"
#include "tests/projmodel/fieldbus/RegistryVariables.h"
#include "tests/registry/RegistryFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QComboBox>
#include <QListWidget>

namespace {

using namespace uapptest;

TEST(ModuleWordRows, RowsAndValuesOfTheOnlineData) {
    tagModuleBlock a, b;
    a.SetWordCount(4);
    a.words[2].type = kModWord32First;  // words 1 and 2
    a.words[3].type = kModWord32Second;
    a.words[2].handle = a.words[3].handle = 5;
    a.words[1].type = kModWordBits;
    a.words[1].bits[3].handle = 6;
    b.SetWordCount(1);
    auto root = std::make_unique<TqlNode<>>();
    root->Add(TqlRes<std::string>("Master Send Data"));
    std::vector<ModuleWordsView::Lookup> records;
    const auto name = [](int h) { return "V" + std::to_string(h); };
    ModuleWordsView::AddBlockRows(root.get(), a, 0, records, name);
    ModuleWordsView::AddBlockRows(root.get(), b, 0, records, name);
    std::vector<std::string> rows;
    for (TqlNode<>* n = root->GetChild()->FindHead(); n; n = n->GetNext()) rows.push_back(n->ElementAt(0).GetValue());
    EXPECT_EQ(rows, (std::vector<std::string>{"Word 0 - Bit Encoded", "Word 1-2 - V5", "Word 3", "Word 0"}));
    TqlNode<>* bits = root->GetChild()->FindHead();
    EXPECT_EQ(bits->CountChildren(), 16u);
    EXPECT_EQ(bits->GetChild()->FindHead()->GetNext()->GetNext()->GetNext()->ElementAt(0).GetValue(), "Bit 3 - V6");
    EXPECT_EQ(bits->GetChild()->FindHead()->ElementAt(0).GetValue(), "Bit 0 - NA");
    ASSERT_EQ(records.size(), 4u);

    // 0x80 0x01 for the bit-encoded word, 01 02 03 04 for the 32-bit one, and the data ends there.
    const CByteArray bytes = {0x80, 0x01, 0x01, 0x02, 0x03, 0x04};
    auto changed = ModuleWordsView::ApplyBytes(bytes, records, true);
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_EQ(records[0].row->ElementAt(1).GetValue(), "0x8001");
    EXPECT_EQ(records[0].row->ElementAt(2).GetValue(), "1000 0000 0000 0001");
    EXPECT_EQ(records[1].row->ElementAt(1).GetValue(), "0x01020304");
    EXPECT_EQ(records[2].row->ElementAt(1).GetValue(), "0x0000") << "beyond the data: unchanged";
    EXPECT_TRUE(ModuleWordsView::ApplyBytes(bytes, records, true).empty()) << "same values: nothing to redraw";
}

class ProfibusPage : public ::testing::Test {
protected:
    void SetUp() override {
        TqlWinRegistry().SetUserLevel("ProfibusLevel", USER_LEVEL_SYSTEM);
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(REG_KOR3PB, 28);
        uapp.SetModuleName("Axis 1");
        uapp.SetProfibusAvailable(1);
        ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
        ASSERT_EQ(reg->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
    }
    void TearDown() override {
        if (vars) vars->Release();
        uapp.ShutDown();
    }
    bool Until(const std::function<bool()>& done) { return vkt::PumpUntil(done); }
    int VariableOfType(int type) { return FirstVariableOfType(vars, type); }
    CByteArray Blob() {
        const RegistryIdType at[5] = {ZentarProfibus::kProfibus, ZentarProfibus::kModules,
                                      ModuleBlobMap::kAssignments, 0, 0};
        return StoredBytes(reg->GetRegistryInterface(), at);
    }
    ProjectView pv;
    std::unique_ptr<CoRegistry> reg;
    CUAppKor3 uapp;
    IKor3Variables* vars = nullptr;
};

TEST_F(ProfibusPage, ModulesAddedAndAssignedFromTheProjectTree) {
    auto* node = dynamic_cast<UApp3Pb*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idPb));
    ASSERT_NE(node, nullptr) << "the Profibus node hangs from the Network branch";
    EXPECT_EQ(node->GetCaption(), "Profibus");
    pv.Click(node);
    ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == node && node->GetViewManager()->IsDialogLoaded(); }));
    auto* page = dynamic_cast<vmPb*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pv.view.GetDialogId(), 4124u);
    EXPECT_TRUE(Until([&] { return page->LoadedMask() == vmPb::kComplete; })) << page->LoadedMask();
    uapp.ClearModified();

    // Each size box shows the size a new module gets, and Add takes it as shown.
    for (UINT box : {vmPb::kSendSize, vmPb::kReceiveSize}) {
        QComboBox* size = nullptr;
        for (QComboBox* c : pv.frame.findChildren<QComboBox*>())
            if (c->property("ctrlId").toUInt() == box) size = c;
        ASSERT_NE(size, nullptr) << box;
        EXPECT_EQ(size->currentText().toStdString(), "1  Word") << box;
    }
    EXPECT_TRUE(page->IsButtonEnabled(vmPb::kAddSendModule));
    EXPECT_TRUE(page->IsButtonEnabled(vmPb::kAddReceiveModule));

    // 32, 32, 32 and 16 words: 8 more are allowed (120), then 4 are refused (124).
    for (int words : {32, 32, 32, 16, 8, 4}) {
        page->Command(vmPb::kSendSize, words);
        page->Command(vmPb::kAddSendModule, 0);
    }
    ZentarProfibus& map = node->GetMap();
    EXPECT_EQ(map.GetSendTotal(), 120);
    EXPECT_EQ(map.GetSendList().size(), 5u);
    EXPECT_FALSE(page->IsButtonEnabled(vmPb::kAddSendModule));
    EXPECT_TRUE(uapp.IsModified());
    page->Command(vmPb::kReceiveSize, 4);
    page->Command(vmPb::kAddReceiveModule, 0);
    EXPECT_EQ(vmPb::ModuleListTexts(map.GetReceiveList()), std::vector<std::string>{"MODULE #0  4 Words"});
    // The module lists take the user's choice.
    QListWidget* listWidget = nullptr;
    for (QListWidget* w : pv.frame.findChildren<QListWidget*>())
        if (w->property("ctrlId").toUInt() == vmPb::kSendList) listWidget = w;
    ASSERT_NE(listWidget, nullptr);
    EXPECT_TRUE(listWidget->isEnabled());
    ASSERT_EQ(listWidget->count(), 5);
    EXPECT_EQ(listWidget->item(0)->text().toStdString(), "MODULE #0  32 Words");
    // Deleting a send module leaves the receive selection alone.
    page->Command(vmPb::kReceiveList, map.GetReceiveList()[0].id);
    listWidget->setCurrentRow(4);  // the user picks the fifth send module
    page->Command(vmPb::kDeleteSendModule, 0);
    EXPECT_EQ(map.GetSendTotal(), 112);
    EXPECT_EQ(map.GetReceiveList().size(), 1u);

    // A 32-bit variable in words 1 and 2 of the receive module, as the module editor places it.
    const int wide = VariableOfType(2);
    ASSERT_NE(wide, 0);
    tagModuleBlock& r = map.GetReceiveList()[0];
    r.words[2].type = kModWord32First;
    r.words[3].type = kModWord32Second;
    r.words[2].handle = r.words[3].handle = wide;
    page->TreeChanged(vmPb::kReceiveTree, 0);
    const CByteArray blob = Blob();
    // The receive module (code 3) follows the send modules with its one 32-bit entry: bit address 16, size 32.
    ASSERT_GE(blob.size(), 8u);
    const CByteArray tail(blob.end() - 4, blob.end());
    EXPECT_EQ(tail, (CByteArray{0x00, 0x10, 0x00, 0x20}));

    QCoreApplication::processEvents();
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(pv.frame.grab().save(QString("%1/profibus_page.png").arg(dir)));
    }

    // Online: the data view shows every module's words.
    uapp.ChangeOnlineStatus(1);
    EXPECT_TRUE(page->OnlineData().IsOnline());
    ASSERT_NE(page->OnlineData().Root(), nullptr);
    EXPECT_EQ(page->OnlineData().Root()->ElementAt(0).GetValue(), "Master Send Data");
    EXPECT_EQ(page->OnlineData().Records(1).size(), 3u);  // words 0, 1-2 and 3 of the receive module
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        EXPECT_TRUE(pv.frame.grab().save(QString("%1/profibus_page_online.png").arg(dir)));
    }
    uapp.ChangeOnlineStatus(0);
    EXPECT_FALSE(page->OnlineData().IsOnline());

    uapp.SetPrintOptions(0x20);
    const std::string text = PrintedText(*node, "profibus_print");
    const size_t at = text.find("Master Receive Module #0");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string receive = text.substr(at);
    EXPECT_NE(receive.find("Module Size = 4 Words"), std::string::npos) << receive;
    EXPECT_NE(receive.find("Word 0 - Empty"), std::string::npos);
    EXPECT_NE(receive.find("Word 1-2 - "), std::string::npos);
    EXPECT_NE(receive.find("Word 3 - Empty"), std::string::npos);
    EXPECT_EQ(receive.find("Word 2 - "), std::string::npos) << "the second word of the 32-bit variable prints nothing";
    EXPECT_NE(text.find("Master Send Module #3"), std::string::npos);
}

}  // namespace
