// The hardware branch and its option-slot nodes over the real registry of
// each option-module type: the slots a project gets, their captions, images
// and help ids by the module fitted, the fix-ups of old revisions at
// validation, and the slot's report.
#include "platform/gui/msgbox.h"
#include "tests/projmodel/hardware/HardwareFixture.h"

#include <algorithm>

namespace slot_nodes {

using namespace hwtest;

class SlotNodes : public HardwareProject {};

std::vector<UAppNodeBase::enumTypeID> ChildIds(UAppNodeBase* node) {
    std::vector<UAppNodeBase::enumTypeID> ids;
    for (TqlNode<>* n = node->GetChild() ? node->GetChild()->FindHead() : nullptr; n; n = n->GetNext())
        if (auto* c = dynamic_cast<UAppNodeBase*>(n)) ids.push_back(c->GetNodeID());
    return ids;
}

bool Has(const std::vector<UAppNodeBase::enumTypeID>& ids, UAppNodeBase::enumTypeID id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(SlotNodes, TheRkDriveHasThreeSlotsAndThePellorDrivesTwo) {
    struct Case {
        RegTypeEnum type;
        std::vector<int> images;
    };
    for (const Case& c : {Case{REG_XOL4, {52, 53, 54}}, Case{REG_XOL4_PELLOR_B, {68, 69}},
                          Case{REG_XOL4_PELLOR_VRZ, {68, 69}}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        if (reg) uapp.ShutDown();
        Open(c.type, 30);
        EXPECT_EQ(hardware->GetCaption(), "Hardware");
        EXPECT_EQ(hardware->GetAt(0).GetAttribute(UAppNodeBase::kAttrImage), 50u);
        const auto ids = ChildIds(hardware);
        EXPECT_TRUE(Has(ids, UAppNodeBase::idSlot1));
        EXPECT_TRUE(Has(ids, UAppNodeBase::idSlot2));
        EXPECT_EQ(Has(ids, UAppNodeBase::idSlot3), c.type == REG_XOL4);
        for (size_t n = 0; n < c.images.size(); ++n) {
            UApp3SlotBase* slot = Slot(static_cast<int>(n) + 1);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->GetAt(0).GetAttribute(UAppNodeBase::kAttrImage), static_cast<DWORD>(c.images[n]));
            EXPECT_EQ(slot->GetAt(0).GetAttribute(UAppNodeBase::kAttrSelectedImage), static_cast<DWORD>(c.images[n]));
        }
        // The slot nodes follow the drive encoder node and come before the
        // drive's menu and program nodes, in slot order.
        const auto first = std::find(ids.begin(), ids.end(), UAppNodeBase::idSlot1);
        ASSERT_NE(first, ids.end());
        EXPECT_EQ(*(first + 1), UAppNodeBase::idSlot2);
    }
    // The tree shows the branch under the root.
    const auto rows = pv.Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Hardware"), rows.end());
}

TEST_F(SlotNodes, CaptionAndHelpFollowTheModuleFitted) {
    Open(REG_XOL4, 30);
    struct Case {
        int type;
        const char* module;
        DWORD dialog;
    };
    const Case cases[] = {{1, "Empty", 4190},       {2, "Xol-Vireo", 4195},     {3, "Xol-I/O Plus", 4154},
                          {4, "Xol-Universal Encoder Plus", 4183}, {5, "Xol-Resolver", 4191},
                          {9, "Xol-Ethernet", 4224}, {12, "Xol-I/O 32", 4274}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_NO_FATAL_FAILURE(Fit(2, c.type));
        UApp3SlotBase* slot = Slot(2);
        slot->RefreshSlotNode();
        EXPECT_EQ(slot->GetCaption(), std::string("Slot 2 - ") + c.module);
        EXPECT_EQ(slot->GetAt(0).GetAttribute(UAppNodeBase::kAttrHelpId), 0x20000u + c.dialog);
    }
    // A module type the table does not know: the slot alone, the slot
    // page's help.
    Set("Hardware.Slot2ModuleType", 0);
    Slot(2)->RefreshSlotNode();
    EXPECT_EQ(Slot(2)->GetCaption(), "Slot 2 - ");
    EXPECT_EQ(Slot(2)->GetAt(0).GetAttribute(UAppNodeBase::kAttrHelpId), 0x20000u + 4145);
    EXPECT_EQ(Slot(2)->GetSlotCaption(4), "Unknown");
    EXPECT_EQ(Slot(2)->UpdateHelpId(4), 0x20000u);
}

// Validation of a revision below 20 takes out what it cannot hold, marks the
// project modified and says what changed; a fit project is left alone.
TEST_F(SlotNodes, OldRevisionsLoseTheResolverAtValidation) {
    for (int rev : {19, 20}) {
        SCOPED_TRACE(rev);
        if (reg) uapp.ShutDown();
        Open(REG_XOL4, rev);
        ASSERT_NO_FATAL_FAILURE(Fit(1, 5));
        uapp.ClearModified();
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        int ok = 1;
        std::string messages;
        Slot(1)->AmIValid(ok, 0, messages, 1);
        EnumXol4SlotType type{};
        ASSERT_EQ(ir->GetXol4SlotType(1, type), S_OK);
        EXPECT_EQ(static_cast<int>(type), rev < 20 ? 1 : 5);
        EXPECT_EQ(Value("Hardware.Slot1ModuleType"), rev < 20 ? 1 : 5);
        EXPECT_EQ(uapp.IsModified() != 0, rev < 20);
        ASSERT_EQ(boxes.Shown().size(), rev < 20 ? 1u : 0u);
        if (rev < 20) {
            EXPECT_NE(boxes.Shown()[0].text.find("Slot 1"), std::string::npos) << boxes.Shown()[0].text;
            EXPECT_NE(boxes.Shown()[0].text.find("resolver"), std::string::npos) << boxes.Shown()[0].text;
            EXPECT_NE(messages.find("resolver"), std::string::npos) << messages;
        }
    }
}

TEST_F(SlotNodes, OldRevisionsSetTheEncoderTypeOnceAndSaySo) {
    struct Case {
        int rev, type;
        bool changes;
    };
    for (const Case& c : {Case{19, 7, true}, Case{19, 0, false}, Case{20, 7, false}}) {
        SCOPED_TRACE(std::to_string(c.rev) + " type " + std::to_string(c.type));
        if (reg) uapp.ShutDown();
        Open(REG_XOL4, c.rev);
        ASSERT_NO_FATAL_FAILURE(Fit(1, 4));
        SetAt({20580, 8655}, c.type);
        uapp.ClearModified();
        reg->ClearProjectChanged();
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        int ok = 1;
        std::string messages;
        Slot(1)->AmIValid(ok, 0, messages, 1);
        EXPECT_EQ(At({20580, 8655}), c.changes ? 0 : c.type);
        EXPECT_EQ(uapp.IsModified() != 0, c.changes);
        EXPECT_EQ(reg->IsProjectChanged(), c.changes);
        ASSERT_EQ(boxes.Shown().size(), c.changes ? 1u : 0u);
        if (c.changes) { EXPECT_NE(boxes.Shown()[0].text.find("encoder type"), std::string::npos) << boxes.Shown()[0].text; }
        // Once fit, a second validation says nothing more.
        Slot(1)->AmIValid(ok, 0, messages, 1);
        EXPECT_EQ(boxes.Shown().size(), c.changes ? 1u : 0u);
    }
}

TEST_F(SlotNodes, ASlotPrintsItsModulesSettings) {
    Open(REG_XOL4, 30);
    // An Ethernet module prints its addresses as addresses.
    ASSERT_NO_FATAL_FAILURE(Fit(1, 9));
    SetAt({20580, 8784}, 0x0A000102);
    std::vector<std::string> texts = Printed(Slot(1));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "10.0.1.2"), texts.end());
    EXPECT_EQ(texts.front(), Slot(1)->GetCaption());
    // Without the setup section the slot prints nothing.
    EXPECT_TRUE(Printed(Slot(1), 0x04).empty());
    // An encoder of a type the module lacks prints the header alone.
    ASSERT_NO_FATAL_FAILURE(Fit(1, 4));
    RegistryIdType type[5] = {20580, 8655, 0, 0, 0};
    ASSERT_NE(reg->GetRegNode(type), nullptr);
    TqlVariant twelve(12L);
    reg->GetRegNode(type)->SetAttribute(ATTR_Max, TqlVariant(100));
    ASSERT_EQ(ir->SetAttribute(type, ATTR_cvxValue, twelve), S_OK);
    texts = Printed(Slot(1));
    ASSERT_EQ(texts.size(), 3u);  // the header, the footer and its page number
    EXPECT_EQ(texts.front(), Slot(1)->GetCaption());
}

}  // namespace slot_nodes
