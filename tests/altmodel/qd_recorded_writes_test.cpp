// The index and input pages of an indexer drive with DeviceNet, opened from
// the project tree while online and bound to a registry that records the
// writes sent to the drive: the index start names its index in the control
// panel's argument before the opcode starts it, and a forcing write the
// drive refuses is told to the user.
#include "QdFixture.h"
#include "QdOpen.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/pages/vmQdIndex.h"
#include "altmodel/pages/vmQdIoPages.h"
#include "platform/gui/msgbox.h"
#include "tests/projmodel/UAppFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using qdtest::QdRegistry;

constexpr RegistryIdType kInputLine = 0x509F, kInputLineInstance = 0x99FF;
constexpr RegistryIdType kInputFunction = 0x509E, kInputFunctionInstance = 0xA1FF;

class QdRecordedWrites : public ::testing::Test {
public:
    void SetUp() override {
        reg.Set({20636, qd::kControlPanelOpcode}, 0);
        reg.Set({20636, qd::kControlPanelArgument1}, 0);
        // Input lines 0 to 3 and function 0 wired to line 1.
        for (int n = 0; n <= 3; ++n) {
            const auto line = static_cast<RegistryIdType>((kInputLineInstance & 0xFF00) + n);
            reg.Set({kInputLine, line}, ("Line" + std::to_string(n)).c_str(), ATTR_cvxAbbrevName);
            for (RegistryIdType item : {vmQdIoPage::Force, vmQdIoPage::ForceEnable, vmQdIoPage::DebounceTime})
                reg.Set({kInputLine, line, item}, 0);
        }
        const auto function = static_cast<RegistryIdType>(kInputFunctionInstance & 0xFF00);
        reg.Set({kInputFunction, function}, "F0", ATTR_cvxAbbrevName);
        reg.Set({kInputFunction, function, 0x237C}, 1);
        ASSERT_EQ(uapp.Initialize(&reg, &pv.tree, &pv.view, module.get()), 1);
        ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == uapp.GetUappRoot(); }));
        uapp.SimulateOnline(1);
    }
    void TearDown() override { uapp.ShutDown(); }

    BaseViewManager* Show(const std::function<bool(UAppNodeBase&)>& is) {
        BaseViewManager* page = qdtest::ShowNode(pv, uapp, qdtest::FindNode(uapp.GetUappRoot(), is));
        reg.direct.clear();
        return page;
    }
    // The direct writes of these items since the last look, by name.
    std::vector<std::pair<std::string, int>> Written(std::initializer_list<std::pair<Address, const char*>> named) {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& [address, value] : reg.direct)
            for (const auto& [at, name] : named)
                if (address == at) out.push_back({name, value});
        reg.direct.clear();
        return out;
    }

    uapptest::ProjectView pv;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    QdRegistry reg{15, 30};
    CUAppQd uapp;
};

using Writes = std::vector<std::pair<std::string, int>>;

// The drive starts whatever index its argument names when the opcode comes:
// the argument is written first. A refused argument starts nothing and is
// told.
TEST_F(QdRecordedWrites, TheIndexStartWritesItsArgumentBeforeTheOpcode) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    auto* page = dynamic_cast<vmQdIndex*>(Show([](UAppNodeBase& n) {
        return n.GetNodeID() == UAppNodeBase::idIndex && n.GetNodeInstance() == 5;
    }));
    ASSERT_NE(page, nullptr);
    const Address opcode = Addr({20636, qd::kControlPanelOpcode}), argument = Addr({20636, qd::kControlPanelArgument1});
    TqlVariant press(1);
    ASSERT_EQ(page->SetAttribute(vmQdIndex::kStartIndex, ATTR_cvxValue, press), 1);
    EXPECT_EQ(Written({{opcode, "opcode"}, {argument, "argument"}}),
              (Writes{{"argument", 5}, {"opcode", vmQdIndex::kStartIndexOpcode}}));
    vkt::Pump();
    EXPECT_TRUE(boxes.Shown().empty());

    reg.refuseWrites = true;
    ASSERT_EQ(page->SetAttribute(vmQdIndex::kStartIndex, ATTR_cvxValue, press), 1);
    EXPECT_EQ(Written({{opcode, "opcode"}, {argument, "argument"}}), (Writes{{"argument", 5}}));
    ASSERT_TRUE(vkt::PumpUntil([&] { return !boxes.Shown().empty(); }));
    EXPECT_NE(boxes.Shown().front().text.find("index was not started"), std::string::npos);
}

// Forcing the activated line online writes the drive at once; a write the
// drive refuses is told, naming the line, while the project keeps the
// forcing the user chose.
TEST_F(QdRecordedWrites, ARefusedForcingWriteOnlineIsTold) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    auto* page = dynamic_cast<vmQdInput*>(Show([](UAppNodeBase& n) { return n.GetNodeID() == UAppNodeBase::idInput; }));
    ASSERT_NE(page, nullptr);
    page->ChangeOnlineStatus(1);
    TqlNode<>* line2 = qdtest::RowNumbered(page->Connection().GetLineRows(), QdIoConnectionCalcObject::kLine, 2);
    ASSERT_NE(line2, nullptr);
    ASSERT_NE(qdtest::ActivateRow(page, vmQdInput::kLinesTree, line2), 0u);
    const auto instance = static_cast<RegistryIdType>((kInputLineInstance & 0xFF00) + 2);
    const Address force = Addr({kInputLine, instance, vmQdIoPage::Force}),
                  enable = Addr({kInputLine, instance, vmQdIoPage::ForceEnable});
    auto forcing = [&] { return Written({{force, "force"}, {enable, "enable"}}); };
    TqlVariant on(1);
    ASSERT_EQ(page->SetAttribute(vmQdInput::kForceActive, ATTR_cvxValue, on), 1);
    EXPECT_EQ(forcing(), (Writes{{"force", 1}, {"enable", 1}}));
    vkt::Pump();
    EXPECT_TRUE(boxes.Shown().empty());

    reg.refuseWrites = true;
    ASSERT_EQ(page->SetAttribute(vmQdInput::kForceInactive, ATTR_cvxValue, on), 1);
    EXPECT_EQ(forcing(), (Writes{{"force", 0}, {"enable", 1}}));
    ASSERT_TRUE(vkt::PumpUntil([&] { return !boxes.Shown().empty(); }));
    EXPECT_EQ(boxes.Shown().front().text, "The drive did not take the forcing of line 2.");
    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(vmQdInput::kForceInactive, ATTR_cvxValue, v), 1);
    EXPECT_EQ(static_cast<int>(v), 1);  // the user's choice stays shown
}

}  // namespace
