// The module supports of the option-slot page over the real registry of an
// option-module project in a project view: the encoder page's states and
// simulated output, the Ethernet page's address rule and keypad choice, and
// the I/O modules' directions and lamps; and a module change from the page
// that never leaves the old module's page watching a replaced subtree.
#include "projmodel/hardware/SlotEncoderSupportClass.h"
#include "projmodel/hardware/SlotEthernetSupportClass.h"
#include "projmodel/hardware/SlotIoSupportClass.h"
#include "tests/projmodel/hardware/HardwareFixture.h"

namespace module_support {

using namespace hwtest;

class ModuleSupport : public HardwareProject {
protected:
    vmXol4SlotBase* Page(int n) { return Slot(n) ? Slot(n)->SlotPage() : nullptr; }
    int Write(int slot, UINT id, long value) {
        TqlVariant v(value);
        return Page(slot)->SetAttribute(id, ATTR_cvxValue, v);
    }
    long Read(int slot, UINT id, AttributeIdEnum attribute = ATTR_cvxValue) {
        TqlVariant v;
        if (!Page(slot)->GetAttribute(id, attribute, v)) return -12345;
        return static_cast<long>(v);
    }
    template <class Support>
    Support* SupportOf(int slot) {
        return dynamic_cast<Support*>(Page(slot)->GetSupport());
    }
};

TEST(ModuleSupportTables, EncoderPagesAndStates) {
    using E = SlotEncoderSupportClass;
    EXPECT_EQ(E::DialogFor(33, true), 4284u);
    EXPECT_EQ(E::DialogFor(33, false), 4283u);
    EXPECT_EQ(E::DialogFor(32, true), 4197u);
    EXPECT_EQ(E::DialogFor(20, false), 4183u);
    EXPECT_EQ(E::DialogFor(19, true), 4183u);
    struct Case {
        int type;
        bool a;
        std::vector<int> s;  // turns, resolution, lines, divider, baud, auto
    };
    const Case cases[] = {{3, true, {1, 1, 1, 1, 1, 1}}, {6, false, {0, 0, 1, 1, 0, 0}}, {7, false, {1, 1, 1, 1, 2, 1}},
                          {7, true, {2, 2, 2, 1, 2, 1}}, {8, true, {2, 2, 0, 0, 1, 1}},  {9, true, {2, 2, 2, 1, 1, 1}},
                          {11, false, {1, 1, 1, 0, 1, 1}}, {12, true, {1, 1, 1, 1, 1, 1}}};
    for (const Case& c : cases) {
        const auto s = E::StatesFor(c.type, c.a);
        EXPECT_EQ(std::vector<int>({s.turns, s.resolution, s.linesPerRev, s.divider, s.baudRate, s.autoConfig}), c.s)
            << c.type << " " << c.a;
    }
}

TEST_F(ModuleSupport, TheEncoderPageAtEachRevision) {
    for (int rev : {19, 33}) {
        SCOPED_TRACE(rev);
        if (reg) uapp.ShutDown();
        Open(REG_XOL4, rev);
        ASSERT_NO_FATAL_FAILURE(Fit(1, 4));
        SetAt({20580, 8655}, 7);
        ASSERT_TRUE(Show(Slot(1)));
        EXPECT_EQ(ModuleDialog(Page(1)), rev >= 33 ? 4284u : 4183u);
        ASSERT_NE(SupportOf<SlotEncoderSupportClass>(1), nullptr);
        EXPECT_EQ(SupportOf<SlotEncoderSupportClass>(1)->GetEncoderType(), 7);
    }
    Shot("hardware_slot_encoder_4284");
}

TEST_F(ModuleSupport, SerialEncodersRelabelAndHideWhatTheyLack) {
    Open(REG_XOL4, 33);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 4));
    SetAt({20580, 8655}, 10);
    SetAt({20580, 8853}, 0);
    ASSERT_TRUE(Show(Slot(1)));
    std::string label;
    if (IViewkit* c = Page(1)->GetControl(42221)) c->GetWindowText(label);
    EXPECT_EQ(label, "SSI Binary Format Select");
    EXPECT_FALSE(Visible(Page(1), 42244));  // the divider
    EXPECT_FALSE(Visible(Page(1), 42245));
    EXPECT_TRUE(Visible(Page(1), 42237));
    // Type 7 with auto-configuration: what the encoder reports is greyed.
    EXPECT_EQ(Write(1, 42239, 7), 1);
    ASSERT_TRUE(vkt::PumpUntil([&] { return !Page(1)->ReloadPending(); }));
    EXPECT_EQ(Write(1, 42220, 1), 1);
    EXPECT_NE(At({20580, 8853}), 0);
    EXPECT_TRUE(Visible(Page(1), 42237));
    EXPECT_FALSE(Enabled(Page(1), 42237));
    EXPECT_FALSE(Enabled(Page(1), 42215));
    EXPECT_TRUE(Enabled(Page(1), 42244));
    if (IViewkit* c = Page(1)->GetControl(42221)) c->GetWindowText(label);
    EXPECT_EQ(label, "Enable Auto Encoder Configuration");
}

// The simulated encoder output takes the encoder of the source the user
// picks, when that slot holds one.
TEST_F(ModuleSupport, TheSimulatedOutputFollowsItsSource) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 4));
    ASSERT_NO_FATAL_FAILURE(Fit(2, 4));
    SetAt({20581, 8500}, 1024);
    SetAt({20581, 0x2234}, 4);
    ASSERT_TRUE(Show(Slot(1)));
    EXPECT_EQ(Write(1, 42224, 3), 1);
    EXPECT_EQ(At({20580, 8805}), 1605);
    EXPECT_EQ(At({20580, 8806}), 1024);
    EXPECT_EQ(At({20580, 8807}), 16384);
    EXPECT_TRUE(Visible(Page(1), 42231));
    EXPECT_FALSE(Enabled(Page(1), 42231));
    // A resolver in slot 2 has no encoder to simulate: nothing is written,
    // the user sets the output.
    ASSERT_NO_FATAL_FAILURE(Fit(2, 5));
    SetAt({20580, 8805}, 0);
    EXPECT_EQ(Write(1, 42224, 3), 1);
    EXPECT_EQ(At({20580, 8805}), 0);
    EXPECT_TRUE(Enabled(Page(1), 42231));
    // The virtual master, the motion module in slot 3.
    ASSERT_NO_FATAL_FAILURE(Fit(2, 1));
    ASSERT_NO_FATAL_FAILURE(Fit(3, 2));
    SetAt({20669, 8215}, -7);
    EXPECT_EQ(Write(1, 42224, 7), 1);
    EXPECT_EQ(At({20580, 8805}), 1749);
    EXPECT_EQ(At({20580, 8806}), -1);
    // The drive's own encoder.
    SetAt({20607, 8500}, 4096);
    EXPECT_EQ(Write(1, 42224, 1), 1);
    EXPECT_EQ(At({20580, 8805}), 329);
    EXPECT_EQ(At({20580, 8806}), 4096);
    // None: hidden.
    EXPECT_EQ(Write(1, 42224, 5), 1);
    EXPECT_FALSE(Visible(Page(1), 42229));
}

// The page only shown writes nothing, however often it is refreshed: the
// simulated output that follows from the source is written when the user
// changes something on the page.
TEST_F(ModuleSupport, TheEncoderPageOnlyShownWritesNothing) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 4));
    SetAt({20607, 8500}, 4096);
    SetAt({20580, 8272}, 1);  // the output source: the drive's own encoder
    SetAt({20580, 8805}, 7);
    SetAt({20580, 8806}, 8);
    SetAt({20580, 8807}, 9);
    uapp.ClearModified();
    reg->ClearProjectChanged();
    ASSERT_TRUE(Show(Slot(1)));
    auto* support = SupportOf<SlotEncoderSupportClass>(1);
    ASSERT_NE(support, nullptr);
    support->UpdateControls();
    EXPECT_EQ(At({20580, 8805}), 7);
    EXPECT_EQ(At({20580, 8806}), 8);
    EXPECT_EQ(At({20580, 8807}), 9);
    EXPECT_FALSE(reg->IsProjectChanged());
    EXPECT_FALSE(uapp.IsModified());
    // The user picks the source again: what follows from it is written.
    EXPECT_EQ(Write(1, 42224, 1), 1);
    EXPECT_EQ(At({20580, 8805}), 329);
    EXPECT_EQ(At({20580, 8806}), 4096);
    EXPECT_EQ(At({20580, 8807}), 16384);
    EXPECT_TRUE(reg->IsProjectChanged());
}

TEST_F(ModuleSupport, AResolverPageBindsNoUniversalEncoderControl) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 5));
    ASSERT_TRUE(Show(Slot(1)));
    EXPECT_EQ(ModuleDialog(Page(1)), 4191u);
    auto* support = SupportOf<SlotEncoderSupportClass>(1);
    ASSERT_NE(support, nullptr);
    for (UINT u : {42215u, 42218u, 42220u, 42222u, 42234u, 42237u, 42239u}) EXPECT_EQ(support->MapModuleControl(u), 0) << u;
    EXPECT_EQ(support->MapModuleControl(42244), 1);
    EXPECT_EQ(support->MapModuleControl(42331), 1);
    SetAt({20580, 8844}, 12);
    EXPECT_EQ(Read(1, 42331), 12);
    Shot("hardware_slot_resolver");
}

TEST_F(ModuleSupport, TheEthernetAddressRule) {
    for (int rev : {31, 32}) {
        SCOPED_TRACE(rev);
        if (reg) uapp.ShutDown();
        Open(REG_XOL4, rev);
        ASSERT_NO_FATAL_FAILURE(Fit(1, 9));
        SetAt({20580, 9210}, 0);
        ASSERT_TRUE(Show(Slot(1)));
        using S = SlotEthernetSupportClass;
        EXPECT_EQ(Visible(Page(1), S::kChangeAddressEnable), rev >= 32);
        EXPECT_EQ(Enabled(Page(1), S::kIpAddress), rev < 32);
        EXPECT_EQ(Enabled(Page(1), S::kGateway), rev < 32);
        if (rev >= 32) {
            EXPECT_EQ(Write(1, S::kChangeAddressEnable, 1), 1);
            EXPECT_TRUE(Enabled(Page(1), S::kIpAddress));
            EXPECT_TRUE(Enabled(Page(1), S::kSubnetMask));
        }
        // The address the user types is the slot's.
        EXPECT_EQ(Write(1, S::kIpAddress, 0x0A000102), 1);
        EXPECT_EQ(At({20580, 8784}), 0x0A000102);
        // Offline the module's own reports are greyed; online they live.
        EXPECT_FALSE(Enabled(Page(1), S::kActualDataRate));
        Page(1)->ChangeOnlineStatus(1);
        EXPECT_TRUE(Enabled(Page(1), S::kActualDataRate));
        EXPECT_TRUE(Enabled(Page(1), S::kDiagnostics));
        Page(1)->ChangeOnlineStatus(0);
        EXPECT_FALSE(Enabled(Page(1), S::kDiagnostics));
    }
}

TEST_F(ModuleSupport, TheKeypadChoice) {
    Open(REG_XOL4, 34);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 9));
    ASSERT_TRUE(Show(Slot(1)));
    using S = SlotEthernetSupportClass;
    EXPECT_TRUE(Visible(Page(1), S::kTurnX37Off));
    EXPECT_EQ(Write(1, S::kTurnX37Off, 0), 1);  // whatever the control sends, the choice is "off"
    EXPECT_EQ(At({20580, 9189}), 1);
    EXPECT_EQ(Read(1, S::kTurnX37Off), 1);
    EXPECT_EQ(Read(1, S::kLeaveX37On), 0);
    SetAt({20580, 9189}, 2);
    EXPECT_EQ(Read(1, S::kTurnX37Off), 0);
    EXPECT_EQ(Read(1, S::kLeaveX37On), 0);
    EXPECT_EQ(Read(1, S::kTurnX37Off, ATTR_HelpId), 0x50000 + 44678);
    EXPECT_EQ(Read(1, S::kTurnX37Off, ATTR_AtomicDataType), 7);
    Shot("hardware_slot_ethernet_keypad");
    // An older module lacks the choice.
    uapp.ShutDown();
    Open(REG_XOL4, 33);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 9));
    ASSERT_TRUE(Show(Slot(1)));
    for (UINT c : {S::kTurnX37Off, S::kLeaveX37On, S::kX37Note1, S::kX37Note2}) EXPECT_FALSE(Visible(Page(1), c)) << c;
}

TEST_F(ModuleSupport, IoModulesDirectionsAndLamps) {
    Open(REG_XOL4, 31);
    ASSERT_NO_FATAL_FAILURE(Fit(2, 3));
    ASSERT_TRUE(Show(Slot(2)));
    auto* xio = SupportOf<SlotXIOSupportClass>(2);
    ASSERT_NE(xio, nullptr);
    EXPECT_EQ(xio->Lamps().GetIOKind(), 4);
    EXPECT_EQ(xio->LineOf(44333), 3);
    // Line 3's direction is the slot's.
    EXPECT_EQ(Write(2, 44333, 1), 1);
    EXPECT_EQ(At({20581, 0x5162, 0x8903, 0x20A0}), 1);
    EXPECT_EQ(Read(2, 44333), 1);
    Shot("hardware_slot_io3");
    // The 32-line module of slot 2.
    EXPECT_EQ(Write(2, 41202, 12), 1);
    auto* dio = SupportOf<SlotXIO32SupportClass>(2);
    ASSERT_NE(dio, nullptr);
    EXPECT_EQ(dio->Lamps().GetIOKind(), 7);
    EXPECT_EQ(ModuleDialog(Page(2)), 4274u);
    EXPECT_EQ(Write(2, 44774, 1), 1);
    EXPECT_EQ(At({20581, 0x50BC, 0x8920, 0x20A0}), 1);
    Shot("hardware_slot_io32");
    // Once the page's dialog is cleaned up, the lamps watch nothing, even online.
    Page(2)->ChangeOnlineStatus(1);
    Page(2)->_CleanUpNode();
    EXPECT_EQ(dio->Lamps().GetIOKind(), 0);
    Page(2)->ChangeOnlineStatus(0);
}

TEST_F(ModuleSupport, The120VModulesDirectionsStayWithTheTable) {
    Open(REG_XOL4, 31);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 11));
    ASSERT_TRUE(Show(Slot(1)));
    auto* xio = SupportOf<SlotXIOSupportClass>(1);
    ASSERT_NE(xio, nullptr);
    EXPECT_EQ(ModuleDialog(Page(1)), 4225u);
    EXPECT_EQ(xio->MapModuleControl(44331), 0);
}

// The page of a slot whose module changes on it while online: the old
// module's lamps and controls let go of the slot's subtree before the
// registry replaces it (the sanitizers see any late touch).
TEST_F(ModuleSupport, AModuleChangeOnlineLetsGoOfTheOldSubtreeFirst) {
    Open(REG_XOL4, 31);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 3));
    ASSERT_TRUE(Show(Slot(1)));
    Page(1)->ChangeOnlineStatus(1);
    for (long type : {9L, 4L, 12L, 1L}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Write(1, 41199, type), 1);
        EXPECT_EQ(Page(1)->GetCurrentModuleType(), type);
        vkt::PumpUntil([] { return false; }, 50);
    }
    Page(1)->ChangeOnlineStatus(0);
}

}  // namespace module_support
