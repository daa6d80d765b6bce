// A page bound to registry nodes that the registry thread deletes: the
// device's polled values drop the selector's lines, the registry thread
// deletes the selection instances a control shows, and the control's change
// messages queued before the close find a publisher that answers failure
// instead of freed memory. Against the simulated device, with the registry
// thread and the stream thread running.
#include "PageFixture.h"
#include "corelib/IPublisherHold.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/sim/SimDevice.h"
#include "viewkit/CoSvcStaticCtrl.h"
#include "zentar/cKor3Stream.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <array>

namespace {

using Addr = std::array<RegistryIdType, MAX_REGISTRY_DEPTH>;
constexpr RegistryIdType kSelector = 0x500C, kLinesUsed = 0x2546, kSelection = 0x2094;
const Addr kLines = {kSelector, kLinesUsed};
const Addr kLastSelection = {kSelector, 0xB003, kSelection};  // selection 3 of 2^2

// Tells the test of changes and of the close, on the registry thread.
class Watcher : public IDataSubscriber {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnAttributeChange(AttributeIdEnum, ULONG) override {
        changed.Set();
        return S_OK;
    }
    HRESULT OnClose(ULONG) override {
        closed.Set();
        return S_OK;
    }
    plat::Event changed{true, false};
    plat::Event closed{true, false};
};

std::string Path(const Addr& a) {
    std::string ids;
    for (RegistryIdType id : a)
        if (id) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    return ids;
}

struct PolledPage : testing::TestWithParam<Link> {
    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), kSimReplyMs);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        Store(kLines, "00000002");
        Store(kLastSelection, "00000001");
        conn.reg = std::make_unique<CoRegistry>();
        ASSERT_TRUE(SUCCEEDED(conn.reg->Create(REG_KOR3, static_cast<RevEnum>(28))));
        conn.reg->_SetCreated();
        // Two lines: four selections, the last of them shown on the page.
        TqlVariant two(2L);
        ASSERT_EQ(conn.reg->SetAttribute(kLines.data(), ATTR_cvxValue, two), S_OK);
        RegNode* last = conn.reg->GetRegNode(kLastSelection.data());
        ASSERT_NE(last, nullptr);
        // The description gives the selection no limits: the device's value is taken.
        ASSERT_EQ(last->SetAttribute(ATTR_Min, TqlVariant(0L)), S_OK);
        ASSERT_EQ(last->SetAttribute(ATTR_Max, TqlVariant(100L)), S_OK);
        page.widget.show();
        ASSERT_EQ(vk->AttachControl(&page.widget, 2001), S_OK);
    }
    void TearDown() override {
        vk->UnattachWindow();
        conn.Close();
    }
    void Store(const Addr& a, const std::string& hex) {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + Path(a) + R"(],"value":")" + hex + "\"}"));
    }

    // The page's application first: the settings below are then the ones read.
    vkt::Page page;
    QLabel* label = page.Add<QLabel>(2001);
    CoSvcStaticCtrl ctrl;
    IViewkit* vk = ctrl.GetViewkitInterface();
    dltest::IniEnv ini;
    SimDevice sim;
    SimConnection<cKor3Stream> conn;
};

TEST_P(PolledPage, AChangeQueuedBeforeTheCloseOfADeletedNodeReadsNothing) {
    CoRegistry& reg = *conn.reg;
    IDataPublisher* shown = nullptr;
    ASSERT_EQ(reg.GetPublisher(kLastSelection.data(), shown), S_OK);
    // The test holds the publisher too, to ask it after the node went.
    void* found = nullptr;
    ASSERT_EQ(shown->QueryInterface(IID_IPublisherHold, &found), S_OK);
    auto* hold = static_cast<IPublisherHold*>(found);
    hold->Hold();
    ASSERT_EQ(vk->SetDataSource(shown, ATTR_cvxValue), S_OK);
    // Both are polled, as a page polls what it shows.
    Watcher lines, selection;
    ASSERT_EQ(reg.GetRegNode(kLines.data())->Subscribe(&lines, ATTR_cvxValue, 1, 1), S_OK);
    ASSERT_EQ(reg.GetRegNode(kLastSelection.data())->Subscribe(&selection, ATTR_cvxValue, 1, 2), S_OK);
    conn.Open(GetParam(), 1, true);
    reg.SuspendPolling(0, "Release polling");
    // The device's value reaches the node: a change message waits for the page.
    ASSERT_EQ(selection.changed.Wait(60000), WAIT_OBJECT_0);
    // The device's lines drop to one before the page handles it: the registry
    // thread deletes selections 2 and 3, and the close queues behind the change.
    Store(kLines, "00000001");
    ASSERT_EQ(selection.closed.Wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(reg.GetRegNode(kLastSelection.data()), nullptr);
    // The page handles both: the change reads a publisher that is cut from
    // its node, then the close ends the binding.
    ASSERT_TRUE(vkt::PumpUntil([&] { return ctrl.GetPublisher() == nullptr; }));
    TqlVariant v;
    EXPECT_EQ(shown->GetAttribute(static_cast<IDataSubscriber*>(nullptr), ATTR_cvxValue, v), E_FAIL);
    hold->Let();
    reg.GetRegNode(kLines.data())->_UnSubscribe(&lines, ATTR_cvxValue);
}

INSTANTIATE_TEST_SUITE_P(Links, PolledPage, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace
