// The assignments poller with the registry's notifying thread running
// against the GUI thread: values change and are announced on the registry's
// thread while the GUI thread changes the polled set (subscribing and
// unsubscribing) and handles the posted changes. The points, the cookie map
// and the tree attributes are only touched on the GUI thread.
#include "platform/winmsg.h"
#include "tests/projmodel/wiring/FakeTreeList.h"
#include "tests/projmodel/wiring/WireFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace wiretest;

namespace {

// A publisher as the registry's: its value and subscribers under one lock,
// subscribers told on the thread that changed the value.
class LockedPublisher final : public FakeNode {
public:
    HRESULT GetAttribute(IDataSubscriber*, AttributeIdEnum a, TqlVariant& v) override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return Get(a, v);
    }
    HRESULT Subscribe(IDataSubscriber* s, AttributeIdEnum a, int poll, ULONG cookie) override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return FakeNode::Subscribe(s, a, poll, cookie);
    }
    HRESULT Unsubscribe(IDataSubscriber* s, AttributeIdEnum a) override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return FakeNode::Unsubscribe(s, a);
    }
    ULONG Release() override { return 1; }
    void Change(int value) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        TqlVariant v;
        v = value;
        Set(nullptr, AssignmentsCalcObject::kLampValue, v);
    }
    std::recursive_mutex mutex;
};

class LockedVariables : public EventVariables {
public:
    HRESULT GetVarHandlePublisher(int handle, IDataPublisher** publisher) override {
        auto it = locked.find(handle);
        if (it == locked.end()) return E_FAIL;
        *publisher = it->second.get();
        return S_OK;
    }
    std::map<int, std::unique_ptr<LockedPublisher>> locked;
};

TEST(AssignmentsThreads, RegistryNotificationsMeetTheGuiThreadsPolledSet) {
    Home();
    StoreLevel(USER_LEVEL_TOO_MUCH);
    Model model;
    LockedVariables vars;
    vars.vars = model.reg.vars.vars;
    vars.kinds = model.reg.vars.kinds;
    vars.byAddress = model.reg.vars.byAddress;
    const std::vector<int> points = {model.input1, model.input2, model.output1, model.output2};
    for (int h : points) {
        vars.locked[h] = std::make_unique<LockedPublisher>();
        vars.locked[h]->Change(0);
    }
    struct Registry : WireRegistry {
        LockedVariables* use = nullptr;
        HRESULT GetZentarVariables(IKor3Variables** out) override {
            use->AddRef();
            *out = use;
            return S_OK;
        }
    } reg;
    reg.use = &vars;
    reg.program.clear();
    ZentarWireing wiring;
    wiring.SetRegistryPointer(&reg);
    auto node = [&](int h) {
        WireNode* n = wiring.GetInputEvents()->FindByHandle(h, 1);
        return n ? n : wiring.GetOutputEvents()->FindByHandle(h, 1);
    };
    FakeTreeList sources, destinations;
    AssignmentsCalcObject* poller = wiring.GetAssignmentsCalcObject();
    poller->Connect(&sources, &destinations);

    std::atomic<bool> done{false};
    std::thread registry([&] {
        for (int i = 1; i <= 3000; ++i)
            for (int h : points) vars.locked[h]->Change(i % 2);
        for (int h : points) vars.locked[h]->Change(h == model.input1 || h == model.output2 ? 1 : 0);
        done = true;
    });
    // The GUI thread scrolls the lists back and forth while the changes come in.
    for (int round = 0; !done; ++round) {
        sources.visible = {node(model.input1)};
        destinations.visible = {node(model.output1), node(model.output2)};
        if (round % 2) {
            sources.visible.push_back(node(model.input2));
            destinations.visible.pop_front();
        }
        poller->SetOnlineStatus(1);
        plat::PumpMessages();
    }
    registry.join();
    sources.visible = {node(model.input1), node(model.input2)};
    destinations.visible = {node(model.output1), node(model.output2)};
    poller->SetOnlineStatus(1);
    plat::PumpMessages();
    EXPECT_EQ(node(model.input1)->Attr(0, WireNode::kAttrImage), AssignmentsCalcObject::kImageActiveSource);
    EXPECT_EQ(node(model.input2)->Attr(0, WireNode::kAttrImage), AssignmentsCalcObject::kImageInactive);
    EXPECT_EQ(node(model.output1)->Attr(0, WireNode::kAttrImage), AssignmentsCalcObject::kImageInactive);
    EXPECT_EQ(node(model.output2)->Attr(0, WireNode::kAttrImage), AssignmentsCalcObject::kImageActiveDestination);
    poller->SetOnlineStatus(0);
    for (int h : points) EXPECT_TRUE(vars.locked[h]->subs.empty());
    poller->Disconnect();
    wiring.DisconnectFromRegistry();
}

}  // namespace
