// The assignments poller: state images of the visible wire points while
// online, none and no subscription offline, and the polled set following
// what the two tree lists show.
#include "platform/winmsg.h"
#include "tests/projmodel/wiring/FakeTreeList.h"
#include "tests/projmodel/wiring/WireFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace wiretest;

namespace {

// Puts values into fake publishers and checks which image the poller then gives the wire points
// that two tree lists show. SetUp loads a program, connects the poller and fills each list with a
// branch and two points. A value travels from its publisher through a subscription, whose cookie
// leads back to the point, to the image attribute of the node. The tests change what a list shows
// and call SetOnlineStatus(1) again to have the polled set follow; counting subscriptions over the
// publishers shows that nothing stays behind.
class AssignmentsPoll : public ::testing::Test {
public:
    void SetUp() override {
        Home();
        StoreLevel(USER_LEVEL_TOO_MUCH);
        model.Load(wiring, "only_input1");
        poller = wiring.GetAssignmentsCalcObject();
        poller->Connect(&sources, &destinations);
        sources.visible = {In(model.input1)->Parent(), In(model.input1), In(model.input2)};
        destinations.visible = {Out(model.output1)->Parent(), Out(model.output1), Out(model.output2)};
        Value(model.input1, 1);
        Value(model.input2, 0);
        Value(model.output1, 1);
        Value(model.output2, 0);
    }
    // The two lists are declared last and so destroyed first; the poller has to let go of them
    // while they still exist.
    void TearDown() override { poller->Disconnect(); }
    WireNode* In(int handle) { return wiring.GetInputEvents()->FindByHandle(handle, 1); }
    WireNode* Out(int handle) { return wiring.GetOutputEvents()->FindByHandle(handle, 1); }
    // The HRESULT is not looked at, so this is only for handles whose publisher the variables do
    // not refuse.
    FakeNode& Publisher(int handle) {
        IDataPublisher* p = nullptr;
        model.reg.vars.GetVarHandlePublisher(handle, &p);
        return *static_cast<FakeNode*>(p);
    }
    // The drive's value, as a poll brings it.
    void Value(int handle, int value) {
        TqlVariant v;
        v = value;
        Publisher(handle).Set(nullptr, AssignmentsCalcObject::kLampValue, v);
    }
    static DWORD Image(WireNode* n) { return n->Attr(0, WireNode::kAttrImage); }
    size_t Subscriptions() {
        size_t n = 0;
        for (auto& [h, p] : model.reg.vars.publishers) n += p.subs.size();
        return n;
    }

    Model model;
    ZentarWireing wiring;
    AssignmentsCalcObject* poller = nullptr;
    FakeTreeList sources, destinations;
};

TEST_F(AssignmentsPoll, OnlineShowsTheStateOfEveryVisiblePointAndOfflineRemovesIt) {
    poller->SetOnlineStatus(1);
    EXPECT_EQ(Image(In(model.input1)), AssignmentsCalcObject::kImageActiveSource);
    EXPECT_EQ(Image(In(model.input2)), AssignmentsCalcObject::kImageInactive);
    EXPECT_EQ(Image(Out(model.output1)), AssignmentsCalcObject::kImageActiveDestination);
    EXPECT_EQ(Image(Out(model.output2)), AssignmentsCalcObject::kImageInactive);
    EXPECT_EQ(Out(model.output1)->Attr(0, WireNode::kAttrSelImage), AssignmentsCalcObject::kImageActiveDestination);
    // Branches are never polled.
    EXPECT_FALSE(In(model.input1)->Parent()->HasAttr(0, AssignmentsCalcObject::kAttrSlot));
    // Each list shows three items, a branch and two points; without the branches that makes 2 + 2
    // polled.
    EXPECT_EQ(poller->PolledCount(), 4u);
    ASSERT_EQ(Publisher(model.output1).subs.size(), 1u);
    EXPECT_EQ(Publisher(model.output1).subs[0].poll, 1);
    EXPECT_EQ(Publisher(model.output1).subs[0].a, ATTR_korValue);
    // Both trees share one subscriber, so the flag in the cookie tells a destination's change from
    // a source's.
    EXPECT_NE(Publisher(model.output1).subs[0].cookie & AssignmentsCalcObject::kDestinationFlag, 0u);
    EXPECT_EQ(Publisher(model.input1).subs[0].cookie & AssignmentsCalcObject::kDestinationFlag, 0u);

    // A change on this thread is shown at once, and the list is asked to redraw.
    const int before = destinations.updates[Out(model.output1)];
    Value(model.output1, 0);
    EXPECT_EQ(Image(Out(model.output1)), AssignmentsCalcObject::kImageInactive);
    EXPECT_GT(destinations.updates[Out(model.output1)], before);
    // A notification whose cookie belongs to no polled point is refused and touches no node.
    EXPECT_EQ(poller->OnAttributeChange(ATTR_korValue, 77), E_FAIL);

    poller->SetOnlineStatus(0);
    for (WireNode* n : {In(model.input1), In(model.input2), Out(model.output1), Out(model.output2)}) {
        EXPECT_FALSE(n->HasAttr(0, WireNode::kAttrImage)) << n->Text(0);
        EXPECT_FALSE(n->HasAttr(0, AssignmentsCalcObject::kAttrSlot)) << n->Text(0);
    }
    EXPECT_EQ(Subscriptions(), 0u);
    EXPECT_EQ(poller->PolledCount(), 0u);
    EXPECT_EQ(model.reg.suspended, 0);  // every suspension of polling was resumed
}

TEST_F(AssignmentsPoll, ThePolledSetFollowsTheVisibleItems) {
    poller->SetOnlineStatus(1);
    // Input2 scrolled away; an extra row of further wires came into view.
    ASSERT_EQ(wiring.AddWire(Out(model.output2), In(model.input1), 14), 1);
    WireNode* extra = In(model.input1)->FirstChild();
    ASSERT_NE(extra, nullptr);
    sources.visible = {In(model.input1), extra};
    poller->SetOnlineStatus(1);
    EXPECT_FALSE(In(model.input2)->HasAttr(0, WireNode::kAttrImage));
    EXPECT_EQ(Publisher(model.input2).subs.size(), 0u);
    EXPECT_FALSE(extra->HasAttr(0, AssignmentsCalcObject::kAttrSlot));
    // Three are left: input1 from the sources, and output1 and output2 from the destinations,
    // whose list did not change. The extra row stands for a further wire of input1, not for a
    // point.
    EXPECT_EQ(poller->PolledCount(), 3u);
    // A publisher that cannot be had: the point is shown without state.
    sources.visible = {In(model.input1), In(model.input2)};
    model.reg.vars.refusePublisher.insert(model.input2);
    poller->SetOnlineStatus(1);
    EXPECT_FALSE(In(model.input2)->HasAttr(0, WireNode::kAttrImage));
    // The flag picks the half of the polled set to replace. Emptying the destinations leaves the
    // sources alone, where input1 is the only one polled since input2's publisher was refused.
    EXPECT_EQ(poller->NewList({}, AssignmentsCalcObject::kDestinationFlag), 1);
    EXPECT_EQ(poller->PolledCount(), 1u);
    EXPECT_EQ(Publisher(model.output1).subs.size(), 0u);
}

TEST_F(AssignmentsPoll, SuspendingReleasesEverySubscription) {
    poller->SetOnlineStatus(1);
    poller->SuspendOnline(1);
    EXPECT_EQ(poller->IsSuspended(), 1);
    EXPECT_EQ(Subscriptions(), 0u);
    EXPECT_EQ(poller->PolledCount(), 0u);
    EXPECT_FALSE(In(model.input1)->HasAttr(0, AssignmentsCalcObject::kAttrSlot));
    // Resuming needs no new SetOnlineStatus: the poller is still online and subscribes again to
    // the four visible points.
    poller->SuspendOnline(0);
    EXPECT_EQ(poller->PolledCount(), 4u);
    EXPECT_EQ(Image(In(model.input1)), AssignmentsCalcObject::kImageActiveSource);
    EXPECT_EQ(model.reg.suspended, 0);
}

TEST_F(AssignmentsPoll, ReloadingWhileOnlineLeavesNothingPolled) {
    poller->SetOnlineStatus(1);
    int ok = 1;
    std::string error;
    wiring.LoadFromRegistry(ok, error);  // the trees are rebuilt
    EXPECT_EQ(poller->PolledCount(), 0u);
    EXPECT_EQ(Subscriptions(), 0u);
    // The lists still hold nodes of the trees that the load replaced, so both are filled anew
    // before the poller reads them again.
    sources.visible = {In(model.input1)};
    destinations.visible = {};
    poller->SetOnlineStatus(1);
    EXPECT_EQ(poller->PolledCount(), 1u);
    wiring.RemoveInstance(model.input1);
    EXPECT_EQ(poller->PolledCount(), 0u);
    EXPECT_EQ(Subscriptions(), 0u);
    // The list still points to the node just removed, so it is emptied before TearDown disconnects
    // the poller.
    sources.visible = {};
}

TEST_F(AssignmentsPoll, ChangesFromTheRegistryThreadAreShownOnThisThread) {
    poller->SetOnlineStatus(1);
    // The join makes sure the change has been announced before the image is checked, so an
    // unchanged image means the change waits for this thread's message loop and is not merely
    // late.
    std::thread registry([&] { Value(model.input1, 0); });
    registry.join();
    // Not applied on the registry's thread: the tree belongs to this one.
    EXPECT_EQ(Image(In(model.input1)), AssignmentsCalcObject::kImageActiveSource);
    plat::PumpMessages();
    EXPECT_EQ(Image(In(model.input1)), AssignmentsCalcObject::kImageInactive);
}

}  // namespace
