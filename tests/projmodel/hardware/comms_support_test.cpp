// The DeviceNet and Profibus module supports of the option-slot page over
// the real registry of an option-module project in a project view: the
// module page's four tabs, the settings each module takes, the add and
// delete rights of the two word maps, the totals, going online, and the
// module's report.
#include "corelib/IKor3Variables.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "projmodel/fieldbus/ZentarRkCommsModuleConfigurationManager.h"
#include "projmodel/hardware/SlotCommsSupportClass.h"
#include "projmodel/programs/DragDataNode.h"
#include "tests/projmodel/hardware/HardwareFixture.h"

#include <algorithm>

#include <QLineEdit>

namespace comms_support {

using namespace hwtest;
using S = SlotCommsSupportClass;

class CommsSupport : public HardwareProject {
protected:
    vmXol4SlotBase* Page(int n) { return Slot(n) ? Slot(n)->SlotPage() : nullptr; }
    S* Support(int n) { return dynamic_cast<S*>(Page(n)->GetSupport()); }
    int Write(int slot, UINT id, long value) {
        TqlVariant v(value);
        return Page(slot)->SetAttribute(id, ATTR_cvxValue, v);
    }
    static std::string Text(DragDataNode* n) { return n && n->GetSize() > 0 ? n->GetAt(0).GetValue() : std::string(); }
    std::vector<UINT> PageDialogs(UINT tabId) {
        std::vector<UINT> dialogs;
        std::function<void(CSoftView&)> walk = [&](CSoftView& view) {
            for (size_t i = 0; i < view.GetControlCount(); ++i)
                if (auto* tab = dynamic_cast<CoSvcTabCtrl*>(view.GetControlObject(i))) {
                    int id = 0;
                    tab->GetViewkitInterface()->GetControlId(&id);
                    for (size_t p = 0; p < tab->PageCount(); ++p) {
                        if (static_cast<UINT>(id) == tabId) dialogs.push_back(tab->PageView(p)->GetDialogId());
                        walk(*tab->PageView(p));
                    }
                }
        };
        walk(pv.view);
        return dialogs;
    }
};

TEST_F(CommsSupport, TheDeviceNetPageAndItsSettings) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 6));
    ASSERT_TRUE(Show(Slot(1)));
    EXPECT_EQ(ModuleDialog(Page(1)), 4192u);
    ASSERT_NE(Support(1), nullptr);
    ASSERT_NE(Support(1)->Manager(), nullptr);
    EXPECT_EQ(PageDialogs(S::kPages), (std::vector<UINT>{4231, 4237, 4236, 4232}));
    // The module just fitted gets its two data block instances, which keep
    // its words (send, receive).
    for (RegistryIdType instance : {0x9700, 0x9701}) EXPECT_NE(At({20580, 20888, instance, 0x231B}), -12345) << instance;
    EXPECT_TRUE(Support(1)->Manager()->Send().haveRegBlock);
    EXPECT_TRUE(Support(1)->Manager()->Receive().haveRegBlock);
    for (UINT map : {S::kSendMap, S::kReceiveMap, S::kParameterTree}) EXPECT_NE(Page(1)->GetControl(map), nullptr) << map;
    // The parameter tree ends with the host drive's parameters by menu.
    DragDataNode* tree = Support(1)->ParameterTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetAt(0).GetValue(), "Vireo Parameters");
    auto* rk = dynamic_cast<DragDataNode*>(tree->FindTail());
    ASSERT_NE(rk, nullptr);
    EXPECT_EQ(rk->GetAt(0).GetValue(), "Rk Parameters");
    ASSERT_NE(rk->GetChild(), nullptr);
    auto* menu = dynamic_cast<DragDataNode*>(rk->GetChild()->FindHead());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetAt(0).GetValue().rfind("Menu ", 0), 0u);
    auto* leaf = menu->GetChild() ? dynamic_cast<DragDataNode*>(menu->GetChild()->FindHead()) : nullptr;
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetAt(0).GetValue().rfind("#", 0), 0u) << leaf->GetAt(0).GetValue();
    EXPECT_EQ(leaf->GetDragType(), DRAG_MENU_PARAM);
    // A DeviceNet module takes its MAC id, rate and trips.
    for (UINT id : {S::kAddress, S::kBaudRate, S::kBusOff, S::kPacketRate}) EXPECT_EQ(Write(1, id, 1), 1) << id;
    EXPECT_EQ(At({20580, 8688}), 1);
    Shot("hardware_slot_devicenet");
}

TEST_F(CommsSupport, AProfibusModuleTakesItsAddressOnly) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(2, 7));
    ASSERT_TRUE(Show(Slot(2)));
    EXPECT_EQ(ModuleDialog(Page(2)), 4193u);
    ASSERT_NE(Support(2), nullptr);
    EXPECT_EQ(PageDialogs(S::kPages), (std::vector<UINT>{4231, 4238, 4235, 4232}));
    EXPECT_EQ(Write(2, S::kAddress, 5), 1);
    EXPECT_EQ(At({20581, 8688}), 5);
    for (UINT id : {S::kBaudRate, S::kBusOff, S::kPacketRate}) EXPECT_EQ(Write(2, id, 1), 0) << id;
    Shot("hardware_slot_profibus");
}

// A variable goes only where its map can take it (the map decides, at the
// word it has chosen); a drive parameter goes wherever an item is picked.
TEST_F(CommsSupport, WhatMayBeAddedWhere) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 7));
    ASSERT_TRUE(Show(Slot(1)));
    S* support = Support(1);
    ASSERT_NE(support, nullptr);
    support->SelectMapItem(true, 0x000100FF);
    support->SelectMapItem(false, 0x000100FF);
    // Neither map has a word of its own chosen: neither takes the variable.
    support->Pick(S::kKindVariable, 77);
    EXPECT_FALSE(support->CanAddToSend());
    EXPECT_FALSE(support->CanAddToReceive());
    EXPECT_FALSE(Enabled(Page(1), S::kAddSend));
    support->Pick(S::kKindDriveParameter, 12);
    EXPECT_TRUE(support->CanAddToSend());
    EXPECT_TRUE(support->CanAddToReceive());
    EXPECT_TRUE(Enabled(Page(1), S::kAddSend));
    support->SelectMapItem(false, 0);
    EXPECT_FALSE(support->CanAddToReceive());
    EXPECT_FALSE(support->CanDeleteFromReceive());
    EXPECT_TRUE(support->CanDeleteFromSend());
    support->Pick(0, 0);
    EXPECT_FALSE(support->CanAddToSend());
}

TEST_F(CommsSupport, DriveWordsChangeTheirDirectionsTotalsAndOnlineSwapsThePages) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 6));
    ASSERT_TRUE(Show(Slot(1)));
    S* support = Support(1);
    ASSERT_NE(support, nullptr);
    const uint16_t receiveBefore = support->Manager()->Receive().drive.value;
    EXPECT_EQ(Write(1, S::kSendDriveWords, 4), 1);
    EXPECT_EQ(support->Manager()->Send().drive.value, 4);
    EXPECT_EQ(support->Manager()->Receive().drive.value, receiveBefore);
    // The word counts sit in a pane of the mapping tab's splitter: they
    // show what the module keeps.
    std::string shown = "<none>";
    for (QLineEdit* e : pv.frame.findChildren<QLineEdit*>())
        if (e->property("ctrlId").toInt() == static_cast<int>(S::kSendDriveWords)) shown = e->text().toStdString();
    EXPECT_EQ(shown, "4");
    TqlVariant total;
    ASSERT_EQ(Page(1)->GetAttribute(S::kSendTotal, ATTR_cvxValue, total), 1);
    EXPECT_EQ(total.GetText(), ZentarRkCommsModuleConfigurationManager::TotalText(support->Manager()->Send()));
    // Online: the status and data pages, the address read-only, and the
    // data list shows a row per word of the module's blocks.
    EXPECT_EQ(support->SetOnline(TRUE), 1);
    EXPECT_FALSE(Enabled(Page(1), S::kAddress));
    EXPECT_FALSE(Enabled(Page(1), S::kEndian));
    EXPECT_TRUE(support->OnlineData().IsOnline());
    ASSERT_NE(support->OnlineData().Root(), nullptr);
    EXPECT_EQ(support->OnlineData().Root()->ElementAt(0).GetValue(), "Master Send Data");
    size_t sendWords = 0;
    for (const tagModuleBlock& b : support->Manager()->Send().blocks) sendWords += static_cast<size_t>(b.Words());
    EXPECT_EQ(support->OnlineData().Records(0).size(), sendWords);
    EXPECT_EQ(support->SetOnline(FALSE), 1);
    EXPECT_TRUE(Enabled(Page(1), S::kAddress));
    EXPECT_FALSE(support->OnlineData().IsOnline());
}

TEST_F(CommsSupport, TheReportNumbersContinuedBlocksOn) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 7));
    ASSERT_TRUE(Show(Slot(1)));
    S* support = Support(1);
    ASSERT_NE(support, nullptr);
    auto& blocks = support->Manager()->Send().blocks;
    ASSERT_GE(blocks.size(), 2u);
    blocks[0].SetWordCount(2);
    blocks[1].SetWordCount(1);
    blocks[1].continueNumbering = 1;
    for (auto& b : blocks)
        for (int w = 1; w <= b.Words(); ++w) b.words[static_cast<size_t>(w)].Clear();
    const auto texts = Printed(Slot(1), 0x21);
    for (const char* t : {"General", "Node Address", "Advanced", "Master Send", "Master Receive", "Word 0 - Empty",
                          "Word 1 - Empty", "Word 2 - Empty"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    EXPECT_TRUE(Printed(Slot(1), 0x01).size() > 0);
}

// A mapped module's report names the variable of each assigned word and bit.
TEST_F(CommsSupport, TheReportNamesEachAssignedVariable) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 7));
    ASSERT_TRUE(Show(Slot(1)));
    S* support = Support(1);
    ASSERT_NE(support, nullptr);
    // Two of the slot's own settings as the project's variables.
    IKor3Variables* vars = nullptr;
    ASSERT_EQ(ir->GetZentarVariables(&vars), S_OK);
    std::vector<int> handles;
    std::vector<std::string> names;
    for (RegistryIdType parameter : {8688, 8236, 9007, 9002, 8973, 9003, 9006}) {
        if (handles.size() == 2) break;
        const RegistryIdType address[5] = {20580, parameter, 0, 0, 0};
        int handle = 0;
        if (SUCCEEDED(vars->GetVarHandle(address, handle)) && handle) {
            handles.push_back(handle);
            names.push_back(fieldbus::VariableUserName(vars, handle));
        }
    }
    vars->Release();
    ASSERT_EQ(handles.size(), 2u);
    for (const std::string& n : names) ASSERT_FALSE(n.empty());

    auto& blocks = support->Manager()->Send().blocks;
    ASSERT_GE(blocks.size(), 1u);
    blocks[0].SetWordCount(3);
    for (auto& b : blocks)
        for (int w = 1; w <= b.Words(); ++w) b.words[static_cast<size_t>(w)].Clear();
    ModuleWord& single = blocks[0].words[1];
    single.type = kModWord16;
    single.handle = handles[0];
    ModuleWord& bits = blocks[0].words[2];
    bits.type = kModWordBits;
    bits.bits[3].handle = handles[1];
    bits.bits[15].handle = handles[0];
    const auto texts = Printed(Slot(1), 0x21);
    for (const std::string& t : {"Word 0 - " + names[0], std::string("Word 1 - Bit Encoded"), "Bit 3 - " + names[1],
                                 std::string("Bit 4 - Empty"), "Bit 15 - " + names[0], std::string("Word 2 - Empty")})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    for (const std::string& t : texts) EXPECT_EQ(t.find("(null)"), std::string::npos) << t;
}

}  // namespace comms_support
