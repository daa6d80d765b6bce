// Option slots of the Xol4 family: rebuilding a slot from the template of
// its module type, the attributes a rebuilt slot gets, and the I/O instances
// that the XIO modules lack.
#include <gtest/gtest.h>

#include "RegistryFixture.h"
#include "platform/winmsg.h"

namespace {

constexpr RegistryIdType kSlot1 = 0x5064;

int PositionOf(CoRegistry& reg, RegistryIdType id) {
    const auto& children = reg.GetDataRoot()->Children();
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->GetId() == id) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(OptionSlots, OtherFamiliesAnswerFromStoredTypesAndRebuildNothing) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    EnumXol4SlotType type = static_cast<EnumXol4SlotType>(77);
    EXPECT_EQ(reg->_GetXol4SlotFunctionalType(1, type), S_OK);
    EXPECT_EQ(static_cast<int>(type), 77);
    EXPECT_EQ(reg->_SwapXol4SlotType(1), S_OK);
    ASSERT_EQ(reg->_GetXol4SlotType(1, type), S_OK);
    EXPECT_EQ(static_cast<int>(type), 2);
    RegistryIdType id = 0;
    ASSERT_EQ(reg->_GetXol4SlotRID(3, id), S_OK);
    EXPECT_EQ(id, 0x5066);
    EXPECT_EQ(reg->_GetXol4SlotRID(4, id), E_FAIL);
    EXPECT_EQ(reg->_GetXol4SlotType(0, type), E_FAIL);
}

TEST(OptionSlots, RebuildFollowsTheModuleTypeAndPrunesXioInstances) {
    auto reg = MakeRegistry(REG_XOL4, 30);
    const int position = PositionOf(*reg, kSlot1);
    ASSERT_GE(position, 0);

    struct Case {
        int type;
        bool marked;  // the four attributes of a module slot
        int functional;
    };
    const std::vector<Case> cases = {{3, true, 3}, {0, false, 1}, {13, false, 1}, {2, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(reg->GetRegistryInterface()->SetXol4SlotType(1, static_cast<EnumXol4SlotType>(c.type)), S_OK);
        ASSERT_EQ(reg->GetRegistryInterface()->SwapXol4SlotType(1), S_OK);
        RegNode* slot = reg->GetRegNode(Addr{kSlot1});
        ASSERT_TRUE(slot);
        EXPECT_EQ(PositionOf(*reg, kSlot1), position);
        EXPECT_EQ(slot->HasStoredAttribute(ATTR_EncodeGroup), c.marked);
        if (c.marked) {
            EXPECT_EQ(IntOf(*reg, Addr{kSlot1}, ATTR_EncodeGroup), 22);
        }
        EnumXol4SlotType functional;
        ASSERT_EQ(reg->_GetXol4SlotFunctionalType(1, functional), S_OK);
        EXPECT_EQ(static_cast<int>(functional), c.functional);
        if (c.type == 3) {
            EXPECT_FALSE(reg->GetRegNode(Addr{kSlot1, 0x5162, 0x8900}));
            EXPECT_TRUE(reg->GetRegNode(Addr{kSlot1, 0x5162, 0x8901}));
            for (RegistryIdType r = 0x8600; r <= 0x8606; ++r) EXPECT_FALSE(reg->GetRegNode(Addr{kSlot1, 0x5160, r}));
            EXPECT_TRUE(reg->GetRegNode(Addr{kSlot1, 0x5160, 0x8607}));
            // The functional type now equals the stored one: nothing changes.
            RegNode* before = reg->GetRegNode(Addr{kSlot1});
            const uint64_t serial = before->GetSerial();
            ASSERT_EQ(reg->_SwapXol4SlotType(1), S_OK);
            EXPECT_EQ(reg->GetRegNode(Addr{kSlot1})->GetSerial(), serial);
        }
    }
}

// A swap through the interface ends with Hardware.cvxDoneSwapingSlots going
// to 1, which its subscribers hear.
TEST(OptionSlots, ASwapIsAnnouncedToWhoeverListens) {
    auto reg = MakeRegistry(REG_XOL4, 30);
    RegNode* done = reg->GetRegNode(Addr{0x5042, 0x2400});
    ASSERT_TRUE(done);
    int heard = 0;
    plat::FunctionWindow listener([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == CoRegistryAttributeChangedMsg()) ++heard;
        return 0;
    });
    ASSERT_EQ(done->Subscribe(listener.Handle(), ATTR_cvxValue, 0, 0), S_OK);
    ASSERT_EQ(reg->GetRegistryInterface()->SetXol4SlotType(1, static_cast<EnumXol4SlotType>(3)), S_OK);
    ASSERT_EQ(reg->GetRegistryInterface()->SwapXol4SlotType(1), S_OK);
    plat::PumpMessages();
    EXPECT_GE(heard, 1);
    EXPECT_EQ(IntOf(*reg, Addr{0x5042, 0x2400}), 1);
    done->_UnSubscribe(listener.Handle(), ATTR_cvxValue);
}

// A new registry of the family has each slot built for the module type it
// keeps for the slot, not the slot subtrees of the description data; an
// encoder module fitted later brings its encoder parameters.
TEST(OptionSlots, CreationBuildsEachSlotForItsModuleType) {
    struct Case {
        RegTypeEnum type;
        int functional[3];
    };
    const Case cases[] = {{REG_XOL4, {2, 1, 1}}, {REG_XOL4_PELLOR_VRZ, {1, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto reg = MakeRegistry(c.type, 30);
        for (int slot = 1; slot <= 3; ++slot) {
            EnumXol4SlotType functional;
            ASSERT_EQ(reg->_GetXol4SlotFunctionalType(slot, functional), S_OK);
            EXPECT_EQ(static_cast<int>(functional), c.functional[slot - 1]) << slot;
            // Only an encoder module has encoder parameters.
            EXPECT_FALSE(reg->GetRegNode(Addr{static_cast<RegistryIdType>(kSlot1 + slot - 1), 0x2134})) << slot;
        }
        ASSERT_TRUE(reg->SetXol4SlotType(2, 4));
        ASSERT_EQ(reg->_SwapXol4SlotType(2), S_OK);
        EnumXol4SlotType functional;
        ASSERT_EQ(reg->_GetXol4SlotFunctionalType(2, functional), S_OK);
        EXPECT_EQ(static_cast<int>(functional), 4);
        EXPECT_TRUE(reg->GetRegNode(Addr{0x5065, 0x2134}));  // EncoderLinesPerRev
        EXPECT_TRUE(reg->GetRegNode(Addr{0x5065, 0x2265}));  // EncoderSimulationSource
    }
}
