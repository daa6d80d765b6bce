// Instance collections over the real parameter registry of a module: the
// registry's own numbering, limit and renumbering meet the collection's
// New, Delete and rebuild.
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/UAppCommonInstance.h"
#include "registry/CoRegistry.h"
#include "tests/registry/RegistryFixture.h"

#include <gtest/gtest.h>

namespace {

// The smallest concrete instance: its id marks it as an index, and its empty key data text keeps
// key data out of what the case compares.
class Index : public UAppCommonInstance {
public:
    explicit Index(CUApp* uapp) : UAppCommonInstance(uapp, nullptr, nullptr) { SetNodeID(idIndex); }
    std::string GetKeyDataText() override { return ""; }
};

class Indexes : public UApp3CommonInstances {
public:
    explicit Indexes(CUApp* uapp) : UApp3CommonInstances(uapp, nullptr, nullptr) { SetNodeID(idIndexes); }
    // The number is set before InsertInstance because insertion places a node by its number; an
    // unnumbered node could land in the wrong position.
    UAppCommonInstance* CreateInstanceNode(int n) override {
        auto* node = new Index(m_pUApp);
        node->SetInstance(n);
        InsertInstance(node);
        return node;
    }
    RegistryIdType GetRegistryObjectId() const override { return 20487; }
    // 33023 is 0x80FF. The case below finds instance 1 at 0x8001, so the low byte is where the
    // instance number goes.
    RegistryIdType GetInstanceParameterId() const override { return 33023; }
};

std::vector<int> Numbers(Indexes& c) {
    std::vector<int> out;
    for (UAppCommonInstance* i : c.Instances()) out.push_back(i->GetInstance());
    return out;
}

TEST(InstancesOnTheRegistry, NewDeleteAndRebuildFollowTheRegistrysInstances) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    plat::ScopedMessageBoxAnswer boxes;
    CUApp uapp;
    uapp.Initialize(reg->GetRegistryInterface(), nullptr, nullptr, nullptr);
    // Locals are destroyed in reverse order, so the collection goes before the container it points
    // to, and the registry goes last.
    Indexes indexes(&uapp);
    int made = 0;
    while (made < 300 && indexes.AddNewInstance(new Index(&uapp))) ++made;
    // The loop counts successes, so the refused call is not in made. Its bound of 300 lies above
    // the expected limit and ends the loop even if the registry never refuses.
    ASSERT_GE(made, 3);
    ASSERT_LE(made, 255);  // the registry stops at its limit
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Error: The maximum limit of Instances is reached.");
    EXPECT_EQ(indexes.GetInstanceCount(), made);

    // Keep three, then delete the middle one with renumbering.
    for (int n = made - 1; n >= 3; --n) {
        // Going down from the highest number keeps list position and instance number equal, so n
        // finds the right node on every turn. The current instance is set again each time because
        // a delete uses it up.
        indexes.SetCurrentInstance(indexes.Instances()[static_cast<size_t>(n)]);
        ASSERT_EQ(indexes.DeleteCurrentInstance(), 1) << n;
    }
    EXPECT_EQ(Numbers(indexes), (std::vector<int>{0, 1, 2}));
    indexes.SetCurrentInstance(indexes.Instances()[1]);
    ASSERT_EQ(indexes.DeleteCurrentAndRenumber(), 1);
    EXPECT_EQ(Numbers(indexes), (std::vector<int>{0, 1}));
    const Addr moved{20487, 0x8001, 0};
    // Instance 2 has moved to 1: address 0x8001 exists and 0x8002 is gone, which shows that the
    // registry itself was renumbered and not just the nodes.
    EXPECT_NE(reg->GetRegNode(moved), nullptr);
    EXPECT_EQ(reg->GetRegNode(Addr{20487, 0x8002, 0}), nullptr);

    // Rebuilt from the registry: the two that are left.
    int ok = 1;
    std::string messages;
    indexes.CreateUappFromRegistry(ok, messages, 0);
    EXPECT_EQ(ok, 1) << messages;
    EXPECT_EQ(Numbers(indexes), (std::vector<int>{0, 1}));
    uapp.ShutDown();
}

}  // namespace
