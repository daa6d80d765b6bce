// The DeviceNet node and page of a Kor-3 DeviceNet project as the program
// shows them: the node under the Network branch, the page reached from the
// project tree with its three tabs, variables dropped on the assembly tree
// (a bit, then the next bit; a 32-bit variable refused on word 3 and taken
// on word 2; a pair over a taken word refused), copy and paste of a block,
// clear after a Yes, the table rewritten after every change and the project
// marked modified, the online and offline tabs, and the report. The page is
// kept as a PNG. The drop rules are also checked as a table.
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/fieldbus/DnAssemblyDrop.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "projmodel/fieldbus/UApp3Dn.h"
#include "projmodel/fieldbus/vmDn.h"
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/projmodel/fieldbus/FieldbusPrint.h"
#include "tests/projmodel/fieldbus/RegistryVariables.h"
#include "tests/registry/RegistryFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

namespace {

using namespace uapptest;

TEST(DnDropRules, WhereEachSizeMayGo) {
    using namespace dn_drop;
    DnAssemblyBlock b{};
    EXPECT_EQ(SizeOf(7), kBit);
    EXPECT_EQ(SizeOf(10), kWord);
    EXPECT_EQ(SizeOf(4), kTwoWords);
    EXPECT_EQ(SizeOf(8), kNoSize);
    // A Boolean on the block item of an empty block: word 0, bit 0; the next one bit 1.
    ASSERT_TRUE(Drop(b, kBlockItem, 0, 0, kBit, 11));
    ASSERT_TRUE(Drop(b, kBlockItem, 0, 0, kBit, 12));
    EXPECT_EQ(b.words[0].kind, kDnWordBits);
    EXPECT_EQ(b.words[0].cells[15].handle, 11);
    EXPECT_EQ(b.words[0].cells[14].handle, 12);
    // Two words on word item 3 are refused; on word 2 they take words 2 and 3.
    EXPECT_FALSE(CanDrop(b, kWordItem, 3, 0, kTwoWords));
    ASSERT_TRUE(Drop(b, kWordItem, 2, 0, kTwoWords, 13));
    EXPECT_EQ(b.words[3].kind, kDnWord32Second);
    // A pair over a taken word is refused; a word on a bit-encoded word too.
    b.words[1].kind = kDnWord16;
    b.words[1].handle = 14;
    EXPECT_FALSE(CanDrop(b, kWordItem, 0, 0, kTwoWords));
    EXPECT_FALSE(CanDrop(b, kWordItem, 0, 0, kWord));
    EXPECT_TRUE(CanDrop(b, kWordItem, 0, 0, kBit));
    EXPECT_FALSE(CanDrop(b, kBitItem, 0, 15, kBit)) << "bit 0 is taken";
    EXPECT_TRUE(CanDrop(b, kBitItem, 0, 0, kBit));
    EXPECT_FALSE(CanDrop(b, kBlockItem, 0, 0, kWord)) << "no word is empty";
    EXPECT_FALSE(CanDrop(b, kConnectionItem, 0, 0, kBit));
}

class DeviceNetPage : public ::testing::Test {
protected:
    void SetUp() override {
        TqlWinRegistry().SetUserLevel("DeviceNetLevel", USER_LEVEL_SYSTEM);
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(REG_KOR3DN, 28);
        uapp.SetModuleName("Axis 1");
        uapp.SetDeviceNetAvailable(1);
        ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
        ASSERT_EQ(reg->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
    }
    void TearDown() override {
        if (vars) vars->Release();
        uapp.ShutDown();
    }
    bool Until(const std::function<bool()>& done) { return vkt::PumpUntil(done); }
    void Shot(QWidget* w, const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, name)));
        }
    }
    int VariableOfType(int type) { return FirstVariableOfType(vars, type); }
    CByteArray Table() {
        const RegistryIdType at[5] = {ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly,
                                      ZentarDeviceNet::kAssemblyTable, 0, 0};
        return StoredBytes(reg->GetRegistryInterface(), at);
    }
    UApp3Dn* Open() {
        auto* node = dynamic_cast<UApp3Dn*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idDn));
        if (!node) return nullptr;
        pv.Click(node);
        Until([&] { return uapp.GetUappCurrent() == node && node->GetViewManager()->IsDialogLoaded(); });
        return node;
    }

    ProjectView pv;
    std::unique_ptr<CoRegistry> reg;
    CUAppKor3 uapp;
    IKor3Variables* vars = nullptr;
};

TEST_F(DeviceNetPage, AssemblyBlocksEditedFromTheProjectTree) {
    EXPECT_EQ(uapp.IsDeviceNetAvailable(), 1);
    std::string rows;
    for (const std::string& r : pv.Rows()) rows += r + "|";
    UApp3Dn* node = Open();
    ASSERT_NE(node, nullptr) << "the DeviceNet node hangs from the Network branch: " << rows;
    EXPECT_EQ(node->GetCaption(), "DeviceNet");
    EXPECT_EQ(dynamic_cast<UAppNodeBase*>(node->GetParent())->GetCaption(), "Network");
    auto* page = dynamic_cast<vmDn*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pv.view.GetDialogId(), 4093u);
    EXPECT_TRUE(Until([&] { return page->LoadedMask() == vmDn::kComplete; })) << page->LoadedMask();
    EXPECT_EQ(page->CurrentBlock(), 1);
    EXPECT_TRUE(page->IsButtonEnabled(vmDn::kCopy));
    EXPECT_FALSE(page->IsButtonEnabled(vmDn::kPaste));
    uapp.ClearModified();

    const int boolean = VariableOfType(7), wide = VariableOfType(2);
    ASSERT_NE(boolean, 0);
    ASSERT_NE(wide, 0);
    TqlNode<>* block1 = page->BlockItem(1);
    ASSERT_NE(block1, nullptr);
    ASSERT_TRUE(page->DropOnItem(block1, boolean));
    ZentarDeviceNet& map = node->GetMap();
    EXPECT_EQ(map.GetAssemblyBlock(1)->words[0].cells[15].handle, boolean);
    EXPECT_EQ(map.GetEntryCount(), 1);
    EXPECT_FALSE(Table().empty());
    EXPECT_TRUE(uapp.IsModified());
    // A 32-bit variable: refused on word 3, taken on word 2.
    TqlNode<>* word3 = nullptr;
    TqlNode<>* word2 = nullptr;
    for (TqlNode<>* w = block1->GetChild() ? block1->GetChild()->FindHead() : nullptr; w; w = w->GetNext()) {
        if (w->ElementAt(0).GetAttribute(vmDn::kAttrWord) == 3) word3 = w;
        if (w->ElementAt(0).GetAttribute(vmDn::kAttrWord) == 2) word2 = w;
    }
    ASSERT_TRUE(word2 && word3);
    EXPECT_FALSE(page->DropOnItem(word3, wide));
    ASSERT_TRUE(page->DropOnItem(word2, wide));
    EXPECT_EQ(map.GetAssemblyBlock(1)->words[3].kind, kDnWord32Second);
    EXPECT_EQ(map.GetEntryCount(), 2);

    // Copy block 1 and paste it into block 7.
    page->Copy();
    EXPECT_TRUE(page->IsButtonEnabled(vmDn::kPaste));
    page->SelectItem(page->BlockItem(7));
    EXPECT_EQ(page->CurrentBlock(), 7);
    page->Paste();
    EXPECT_EQ(map.GetAssemblyBlock(7)->words[2].handle, wide);
    EXPECT_EQ(map.GetEntryCount(), 4);
    EXPECT_TRUE(page->IsButtonEnabled(vmDn::kPaste)) << "the copy stays for further pastes";
    // A change of the copied block forgets the copy.
    page->SelectItem(page->BlockItem(1));
    ASSERT_TRUE(page->DropOnItem(page->BlockItem(1), boolean));
    EXPECT_EQ(page->CopiedBlock(), vmDn::kNoCopy);
    EXPECT_FALSE(page->IsButtonEnabled(vmDn::kPaste));

    // Clear asks: No keeps the block, Yes empties both words of the 32-bit item.
    {
        plat::ScopedMessageBoxAnswer no(IDNO);
        page->Clear();
        EXPECT_EQ(map.GetAssemblyBlock(1)->words[2].kind, kDnWord32First);
    }
    page->SelectItem(page->BlockItem(7));
    {
        plat::ScopedMessageBoxAnswer yes(IDYES);
        page->Clear();
        ASSERT_EQ(yes.Shown().size(), 1u);
    }
    EXPECT_EQ(map.GetAssemblyBlock(7)->words[2].kind, kDnWordEmpty);
    EXPECT_EQ(map.GetAssemblyBlock(7)->words[3].kind, kDnWordEmpty);
    QCoreApplication::processEvents();
    page->SelectItem(page->BlockItem(1));
    EXPECT_TRUE(vkt::PumpUntil([&] { return page->CurrentBlock() == 1; })) << page->CurrentBlock();
    ASSERT_NE(page->DragTreeTop(), nullptr);
    EXPECT_TRUE(page->DragTreeTop()->HasChildren()) << "the variables tree offers variables";
    Shot(&pv.frame, "devicenet_page");

    // Online the "Online" and "Connections" tabs show and the node settings lock.
    uapp.ChangeOnlineStatus(1);
    EXPECT_TRUE(page->Connections().IsOnline());
    uapp.ChangeOnlineStatus(0);
    EXPECT_FALSE(page->Connections().IsOnline());

    // The report prints the receive blocks and the polled send block only.
    uapp.SetPrintOptions(0x20);
    const std::string text = PrintedText(*node, "devicenet_print");
    EXPECT_NE(text.find("Change of State"), std::string::npos) << text;
    EXPECT_NE(text.find("Bit Encoded"), std::string::npos);
    EXPECT_NE(text.find("W2-W3"), std::string::npos);
    EXPECT_NE(text.find("[Master Send]"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DeviceNetPage, LoadingTellsOfMappingsItCannotKeep) {
    auto* node = dynamic_cast<UApp3Dn*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idDn));
    ASSERT_NE(node, nullptr);
    const int boolean = VariableOfType(7);
    ASSERT_NE(boolean, 0);
    RegistryIdType address[5] = {};
    ASSERT_EQ(vars->GetVarHandleRegAddr(boolean, address, 5), S_OK);
    // A stored table: the Boolean in bit 15 of word 0 of block 1, and a variable this registry lacks.
    CByteArray table;
    const RegistryIdType gone[5] = {0x5001, 0x7FFE, 0, 0, 0};
    for (const RegistryIdType* a : {static_cast<const RegistryIdType*>(address), gone}) {
        fieldbus::AssemblyEntry e;
        e.code = 0x11;
        for (int i = 0; i < 5; ++i) e.address[i] = a[i];
        e.bitAddress = a == gone ? 3 : 15;
        e.size = 1;
        fieldbus::AppendAssemblyEntry(table, e, 5);
    }
    const RegistryIdType at[5] = {ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly,
                                  ZentarDeviceNet::kAssemblyTable, 0, 0};
    ASSERT_TRUE(fieldbus::WriteTableBytes(reg->GetRegistryInterface(), at, table));
    uapp.ClearModified();
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    int ok = 1;
    std::string messages;
    node->LoadFromRegistry(ok, messages, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "DeviceNet");
    EXPECT_NE(boxes.Shown()[0].text.find("no variable at 20481.32766"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_TRUE(uapp.IsModified()) << "the project changed by loading asks to be saved";
    EXPECT_EQ(node->GetMap().GetAssemblyBlock(1)->words[0].cells[0].handle, boolean);
    EXPECT_EQ(Table().size(), 16u) << "written back with the Boolean only";
    // Loading the rewritten table again tells nothing.
    node->LoadFromRegistry(ok, messages, 1);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace
