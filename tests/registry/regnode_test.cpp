// Data nodes: conversion, range checks, text correction, the update-to-RAM
// mark, target modified, both notification walks, the history of changes,
// and two threads reaching one registry.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/netbus/trace_capture.h"
#include "tests/registry/RegistryFixture.h"

namespace {

const Addr kDist{0x5007, 0x8000, 0x2006};       // Index.0.Dist, a 32-bit signed integer
const Addr kIndexName{0x5007, 0x8000, RID_Name};  // Index.0.Name, a 32-character text

struct Fixture {
    std::unique_ptr<CoRegistry> reg = MakeRegistry(REG_KOR3, 28);
    RegNode* node = nullptr;
    Fixture() {
        RegistryIdType id = 0;
        EXPECT_EQ(reg->CreateInstance(Addr{0x5007}, RID_IndexInstance, id), S_OK);
        node = reg->GetRegNode(kDist);
    }
    DescNode* Desc(const RegistryIdType* address) { return reg->GetRegNode(address)->GetDesc(); }
};

}  // namespace

TEST(RegNodeValues, RangeChecksAtTheLimitsAndTheDeviceOnlyException) {
    TraceCapture trace;
    Fixture f;
    DescNode* desc = f.Desc(kDist);
    desc->SetAttribute(ATTR_Min, TqlVariant(-100));
    desc->SetAttribute(ATTR_Max, TqlVariant(100));
    struct Case {
        int value;
        HRESULT expected;
    };
    for (Case c : {Case{-100, S_OK}, Case{100, S_OK}, Case{-101, E_INVALIDARG}, Case{101, E_INVALIDARG}}) {
        TqlVariant v(c.value);
        EXPECT_EQ(f.node->SetAttribute(ATTR_cvxValue, v, static_cast<IDataSubscriber*>(nullptr), FALSE), c.expected)
            << c.value;
    }
    EXPECT_EQ(IntOf(*f.reg, kDist), 100);  // the refused values left it
    EXPECT_EQ(trace.Count("range error, -100 <= value:101 <= 100"), 1);
    f.node->SetAttribute(ATTR_DataAccess, TqlVariant(1));  // sets the node's access word
    TqlVariant big(5000);
    EXPECT_EQ(f.node->SetAttribute(ATTR_cvxValue, big, static_cast<IDataSubscriber*>(nullptr), FALSE), S_OK);
}

TEST(RegNodeValues, UnsignedThirtyTwoBitValuesAboveTwoToThe31) {
    auto reg = MakeRegistry(REG_KOR3, 23);  // below 24 the sequence is never stamped
    const Addr sequence{RID_ProductRevInfo, 0x22E2};  // a 32-bit unsigned parameter
    RegNode* node = reg->GetRegNode(sequence);
    ASSERT_NE(node, nullptr);
    DescNode* desc = node->GetDesc();
    struct Case {
        bool hasMax;
        int storedMax;
        unsigned value;
        HRESULT expected;
    };
    const Case cases[] = {
        {false, 0, 0x80000000u, S_OK},          // no Max: the whole unsigned range
        {false, 0, 0xFFFFFFFFu, S_OK},
        {true, -1, 0xFFFFFFFEu, S_OK},          // Max 0xFFFFFFFF held as a signed word
        {true, -2, 0xFFFFFFFFu, E_INVALIDARG},  // one above 0xFFFFFFFE
        {true, 0x7FFFFFFF, 0x80000000u, E_INVALIDARG},
        {true, 0x7FFFFFFF, 0x7FFFFFFFu, S_OK},
    };
    for (const Case& c : cases) {
        desc->SetAttribute(ATTR_Max, c.hasMax ? TqlVariant(c.storedMax) : TqlVariant());
        TqlVariant v(c.value);
        EXPECT_EQ(node->SetAttribute(ATTR_cvxValue, v, static_cast<IDataSubscriber*>(nullptr), FALSE), c.expected)
            << std::hex << c.value << " max " << c.storedMax;
        if (c.expected == S_OK) {
            EXPECT_EQ(IntOf(*reg, sequence), static_cast<int64_t>(c.value));
        }
    }
}

TEST(RegNodeValues, CorrectedNamesAreStoredNotifiedAndMarkModified) {
    Fixture f;
    f.Desc(kIndexName)->SetAttribute(ATTR_AtomicDataType, TqlVariant(18));
    RegNode* name = f.reg->GetRegNode(kIndexName);
    name->SetAttribute(ATTR_FnCreate, TqlVariant(1));  // part of what a download writes
    RecordingSubscriber sub;
    name->Subscribe(&sub, ATTR_cvxValue, 0, 7);
    struct Case {
        const char* in;
        std::string stored;
        HRESULT expected;
    };
    const Case cases[] = {
        {"1", "_", S_REG_CORRECTED},
        {"two words  ", "two_words  ", S_REG_CORRECTED},
        {"plain", "plain", S_OK},
        {"this_name_is_much_longer_than_thirty_two", "this_name_is_much_longer_than_th", S_REG_CORRECTED},
    };
    for (const Case& c : cases) {
        f.reg->ClearTargetModified();
        size_t before = sub.Changes().size();
        TqlVariant v(c.in);
        EXPECT_EQ(name->SetAttribute(ATTR_cvxValue, v, static_cast<IDataSubscriber*>(nullptr), FALSE), c.expected);
        TqlVariant stored;
        ASSERT_TRUE(name->GetAttribute(ATTR_cvxValue, stored));
        std::string expected = c.stored;
        expected.resize(32, ' ');
        EXPECT_EQ(stored.GetText(), expected);
        EXPECT_EQ(sub.Changes().size(), before + 1) << c.in;
        EXPECT_TRUE(f.reg->IsTargetModified()) << c.in;
    }
    name->_UnSubscribe(&sub, ATTR_cvxValue);
    EXPECT_EQ(sub.refs, 0);
}

TEST(RegNodeValues, UnchangedValueTellsNobodyAndMarksNothing) {
    Fixture f;
    RecordingSubscriber sub;
    f.node->Subscribe(&sub, ATTR_NULL, 0, 1);
    TqlVariant v(5);
    f.node->SetAttribute(ATTR_cvxValue, v, static_cast<IDataSubscriber*>(nullptr), FALSE);
    f.reg->ClearTargetModified();
    size_t before = sub.Changes().size();
    TqlVariant same(5);
    EXPECT_EQ(f.node->SetAttribute(ATTR_cvxValue, same, static_cast<IDataSubscriber*>(nullptr), FALSE), S_OK);
    EXPECT_EQ(sub.Changes().size(), before);
    EXPECT_FALSE(f.reg->IsTargetModified());
    f.node->_UnSubscribe(&sub, ATTR_NULL);
}

// A page that shows a value the project sends with other decimals (the
// graph page's trigger threshold follows its channel) changes nothing the
// drive is given; a new value of it does.
TEST(RegNodeValues, DecimalsAPageShowsMarkNothingButTheValueDoes) {
    Fixture f;
    f.Desc(kIndexName)->SetAttribute(ATTR_AtomicDataType, TqlVariant(18));
    RegNode* name = f.reg->GetRegNode(kIndexName);
    name->SetAttribute(ATTR_FnCreate, TqlVariant(1));  // part of what a download writes
    f.reg->ClearTargetModified();
    for (int digits : {4, 0, 2}) {
        TqlVariant d(digits);
        EXPECT_EQ(name->SetAttribute(ATTR_LSBDigits, d, static_cast<IDataSubscriber*>(nullptr), FALSE), S_OK);
        TqlVariant held;
        ASSERT_TRUE(name->GetAttribute(ATTR_LSBDigits, held));
        EXPECT_EQ(held.GetText(), std::to_string(digits));
        EXPECT_FALSE(f.reg->IsTargetModified()) << digits;
    }
    TqlVariant v("changed");
    EXPECT_EQ(name->SetAttribute(ATTR_cvxValue, v, static_cast<IDataSubscriber*>(nullptr), FALSE), S_OK);
    EXPECT_TRUE(f.reg->IsTargetModified());
}

TEST(RegNodeValues, OfflineDeviceOnlyValuesAndTheUpdateToRamMark) {
    Fixture f;
    DescNode* desc = f.Desc(kDist);
    desc->SetAttribute(ATTR_DataAccess, TqlVariant(1));
    TqlVariant v;
    EXPECT_FALSE(f.node->GetAttribute(ATTR_cvxValue, v));  // exists only in the device
    f.reg->_SetOnlineStatus(1);
    EXPECT_TRUE(f.node->GetAttribute(ATTR_cvxValue, v));

    desc->SetAttribute(ATTR_KorParameter, TqlVariant(1));
    TqlVariant changed(9);
    EXPECT_EQ(f.node->SetAttribute(ATTR_cvxValue, changed, static_cast<IDataSubscriber*>(nullptr), FALSE), S_OK);
    EXPECT_EQ(f.node->GetUpdateFlag(), 2);
    EXPECT_EQ(f.reg->GetRegistrySubstate(), REGSUB_RAM_UPDATE);
    EXPECT_EQ(IntOf(*f.reg, kDist, ATTR_cvxDirty), 2);
    TqlVariant fromDevice(10);
    EXPECT_EQ(f.node->SetAttribute(ATTR_cvxValue, fromDevice, static_cast<IDataSubscriber*>(nullptr), TRUE), S_OK);
    EXPECT_EQ(f.reg->_ResetUpdateFlags(), S_OK);
    EXPECT_EQ(f.node->GetUpdateFlag(), 1);
    EXPECT_EQ(f.reg->GetRegistrySubstate(), REGSUB_ONLINE);
    desc->SetAttribute(ATTR_cvxUpdateRequiresReboot, TqlVariant(1));
    TqlVariant again(11);
    f.node->SetAttribute(ATTR_cvxValue, again, static_cast<IDataSubscriber*>(nullptr), FALSE);
    EXPECT_EQ(f.reg->GetRegistrySubstate(), REGSUB_FULL_UPDATE);
}

TEST(RegNodeNotify, WindowsArePostedInterfacesCalledAndOriginatorsSkipped) {
    Fixture f;
    MessageLog log;
    RecordingSubscriber all, value, originator;
    IDataPublisher* pub = nullptr;
    ASSERT_EQ(f.reg->GetPublisher(kDist, pub), S_OK);
    pub->Subscribe(log.Handle(), ATTR_cvxValue, 0, 11);
    pub->Subscribe(log.Handle(), ATTR_cvxValue, 0, 12);  // twice: two records, two messages
    pub->Subscribe(&all, ATTR_NULL, 0, 21);
    pub->Subscribe(&value, ATTR_cvxValue, 0, 22);
    pub->Subscribe(&originator, ATTR_cvxValue, 0, 23);

    TqlVariant v(1);
    ASSERT_EQ(pub->SetAttribute(&originator, ATTR_cvxValue, v), S_OK);
    auto msgs = log.Take();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].msg, CoRegistryAttributeChangedMsg());
    EXPECT_EQ(msgs[0].w, ATTR_cvxValue);
    EXPECT_EQ(msgs[0].l, 12);  // last record first
    EXPECT_EQ(all.Changes(), (std::vector<std::pair<uint32_t, ULONG>>{{ATTR_NULL, 21}}));
    EXPECT_EQ(value.Changes().size(), 1u);
    EXPECT_TRUE(originator.Changes().empty());

    // Device values reach all-attribute subscribers as what they are.
    TqlVariant k(2);
    f.node->SetAttribute(ATTR_korValue, k, static_cast<IDataSubscriber*>(nullptr), TRUE);
    EXPECT_EQ(all.Changes().back(), (std::pair<uint32_t, ULONG>{ATTR_korValue, 21}));

    // A window change skips that window and reaches every interface.
    TqlVariant w(3);
    ASSERT_EQ(pub->SetAttribute(log.Handle(), ATTR_cvxValue, w), S_OK);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(originator.Changes().size(), 1u);
    EXPECT_EQ(all.Changes().back(), (std::pair<uint32_t, ULONG>{ATTR_NULL, 21}));

    EXPECT_EQ(pub->Unsubscribe(log.Handle(), ATTR_cvxValue), S_OK);
    TqlVariant x(4);
    pub->SetAttribute(&originator, ATTR_cvxValue, x);
    msgs = log.Take();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].l, 12);
    EXPECT_EQ(pub->Unsubscribe(&value, ATTR_korValue), E_FAIL);

    // Deleting the node closes every subscription.
    f.reg->DeleteInstance(Addr{0x5007, 0x8000});
    msgs = log.Take();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].msg, CoRegistryCloseAttributeMsg());
    EXPECT_EQ(all.closes, (std::vector<ULONG>{21}));
}

TEST(RegNodeNotify, PollCountsFollowSubscriptions) {
    Fixture f;
    DescNode* desc = f.Desc(kDist);
    RecordingSubscriber sub;
    f.node->Subscribe(&sub, ATTR_korValue, 1, 1);
    EXPECT_EQ(f.node->IsPolled(), S_OK);
    f.node->_UnSubscribe(&sub, ATTR_korValue);
    EXPECT_EQ(f.node->IsPolled(), S_FALSE);
    desc->SetAttribute(ATTR_KorParameter, TqlVariant(1));
    desc->SetAttribute(ATTR_DataAccess, TqlVariant(1));
    f.node->Subscribe(&sub, ATTR_cvxValue, 0, 1);  // a live-only value is polled all the same
    EXPECT_EQ(f.node->GetPollCount(), 1);
    EXPECT_EQ(f.node->ClearPollSubscriptions(), S_OK);
    EXPECT_EQ(f.node->GetPollCount(), 0);
    f.node->_UnSubscribe(&sub, ATTR_cvxValue);
}

TEST(RegNodeHistory, PageChangesOfModuleParametersOnly) {
    Fixture f;
    MessageLog page;
    IDataPublisher* pub = nullptr;
    f.reg->GetPublisher(kDist, pub);
    TqlVariant before;
    f.node->GetAttribute(ATTR_cvxValue, before);
    for (int v : {1, 2, 3}) {
        TqlVariant x(v);
        pub->SetAttribute(page.Handle(), ATTR_cvxValue, x);
    }
    POSITION pos = nullptr;
    EXPECT_EQ(f.reg->GetFirstHistoryVarHandle(pos), 0);  // not a module parameter yet

    f.Desc(kDist)->SetAttribute(ATTR_KorParameter, TqlVariant(1));
    for (int v : {4, 5, 6}) {
        TqlVariant x(v);
        pub->SetAttribute(page.Handle(), ATTR_cvxValue, x);
    }
    TqlVariant byInterface(7);
    pub->SetAttribute(static_cast<IDataSubscriber*>(nullptr), ATTR_cvxValue, byInterface);
    int handle = f.reg->GetFirstHistoryVarHandle(pos);
    EXPECT_EQ(f.reg->NodeFromVarHandle(handle), f.node);
    EXPECT_EQ(pos, nullptr);
    std::vector<TqlVariant> values;
    ASSERT_EQ(f.reg->GetHistory(handle, values), S_OK);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(static_cast<int>(values[0]), 3);
    EXPECT_EQ(static_cast<int>(values[2]), 5);
    EXPECT_EQ(f.reg->PurgeHistory(), S_OK);
    EXPECT_EQ(f.reg->GetFirstHistoryVarHandle(pos), 0);
    EXPECT_EQ(f.reg->GetHistory(handle, values), E_FAIL);
    EXPECT_TRUE(values.empty());

    // A deleted node's handle names nothing, even if its memory is reused.
    f.reg->DeleteInstance(Addr{0x5007, 0x8000});
    EXPECT_EQ(f.reg->NodeFromVarHandle(handle), nullptr);
}

// The registry thread decodes values while the GUI thread edits and
// subscribes; both go through the registry's lock.
TEST(RegistryThreads, TwoThreadsSetReadAndSubscribeOnOneRegistry) {
    Fixture f;
    RecordingSubscriber watcher;
    IDataPublisher* pub = nullptr;
    ASSERT_EQ(f.reg->GetPublisher(kDist, pub), S_OK);
    pub->Subscribe(&watcher, ATTR_NULL, 1, 5);
    constexpr int kRounds = 400;
    std::thread registryThread([&] {
        for (int i = 0; i < kRounds; ++i) {
            RegNode* node = f.reg->GetRegNode(kDist);
            TqlVariant v(i + 1);
            node->SetAttribute(ATTR_korValue, v, static_cast<IDataSubscriber*>(nullptr), TRUE);
            TqlVariant r;
            f.reg->GetAttribute(kIndexName, ATTR_cvxValue, r);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        TqlVariant v(-i - 1);
        pub->SetAttribute(static_cast<IDataSubscriber*>(nullptr), ATTR_cvxValue, v);
        RecordingSubscriber temporary;
        pub->Subscribe(&temporary, ATTR_cvxValue, 0, 1);
        pub->Unsubscribe(&temporary, ATTR_cvxValue);
        TqlVariant name("n");
        f.reg->SetAttribute(kIndexName, ATTR_cvxValue, name);
    }
    registryThread.join();
    EXPECT_EQ(watcher.Changes().size(), static_cast<size_t>(2 * kRounds));
    EXPECT_EQ(IntOf(*f.reg, kDist, ATTR_korValue), kRounds);
    EXPECT_EQ(IntOf(*f.reg, kDist), -kRounds);
    pub->Unsubscribe(&watcher, ATTR_NULL);
}

// A setting that a module family's download creates with its object waits
// for the update to the device's RAM when it changes online, though the
// description data do not mark it as a device parameter; a command the
// download leaves out does not. A register-mapped project's setting waits by
// its own mark (the data mark the drive's settings), a value the data mark as
// the program's own does not. Offline nothing waits.
TEST(RegNodeValues, OnlineChangesOfDownloadedSettingsWaitForTheUpdateToRam) {
    const Addr vel{0x50BD, 0x2005};         // VirtualMaster.Vel
    const Addr serialPlus{0x50BD, 0x200D};  // VirtualMaster.SerialPlus, a command
    struct Case {
        const char* what;
        RegTypeEnum type;
        bool online;
        bool registerMapped;
        bool marked;
        bool programsOwn = false;  // register-mapped: a value of the program's own
    };
    const Case cases[] = {
        {"Kor-3 setting online", REG_KOR3, true, false, true},
        {"Kor-4 setting online", REG_KOR4, true, false, true},
        {"Vyx-P setting online", REG_VYXP, true, false, true},
        {"Kor-3 setting offline", REG_KOR3, false, false, false},
        {"Vyx-B setting online", REG_VYXB, true, true, true},
        {"Vyx-B value of the program's own online", REG_VYXB, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reg = MakeRegistry(c.type, 28);
        std::vector<RegNode*> changed;
        if (!c.registerMapped) {
            RegNode* setting = reg->GetRegNode(vel);
            RegNode* command = reg->GetRegNode(serialPlus);
            ASSERT_NE(setting, nullptr);
            ASSERT_NE(command, nullptr);
            ASSERT_NE(setting->GetFunctionFlags() & FUNCTION_CREATE, 0u) << "the download leaves Vel out";
            ASSERT_EQ(command->GetFunctionFlags() & FUNCTION_CREATE, 0u) << "the download sends a command";
            changed = {setting, command};
        } else if (c.programsOwn) {
            // The maximum motor speed typed over the motor's, given the create mark.
            RegNode* own = reg->GetRegNode(Addr{0x507E, 0x211B});  // Motor.cvxMaxMotorSpeed
            ASSERT_NE(own, nullptr);
            TqlVariant kor;
            ASSERT_TRUE(own->GetAttribute(ATTR_KorParameter, kor) && static_cast<int>(kor) == 0);
            MarkFunctionFlags(*reg, Addr{0x507E, 0x211B}, false);
            changed = {own};
        } else {
            // The first setting of the Setup object, which the data mark as
            // the drive's, given the create mark.
            RegNode* setupObject = reg->GetRegNode(Addr{RID_Setup});
            ASSERT_NE(setupObject, nullptr);
            RegNode* setting = nullptr;
            for (const auto& child : setupObject->Children()) {
                auto* node = static_cast<RegNode*>(child.get());
                TqlVariant v, mark;
                int64_t n = 0, drives = 0;
                if (!setting && node->IsAtomic() && node->GetAttribute(ATTR_cvxValue, v) && v.vt != VT_BSTR &&
                    VariantToInt64(v, n) && node->GetAttribute(ATTR_KorParameter, mark) &&
                    VariantToInt64(mark, drives) && drives != 0)
                    setting = node;
            }
            ASSERT_NE(setting, nullptr);
            TqlVariant kor;
            ASSERT_TRUE(setting->GetAttribute(ATTR_KorParameter, kor) && static_cast<int>(kor) != 0);
            MarkFunctionFlags(*reg, Addr{RID_Setup, setting->GetId()}, false);
            ASSERT_NE(setting->GetFunctionFlags() & FUNCTION_CREATE, 0u);
            changed = {setting};
        }
        ASSERT_EQ(reg->_SetOnlineStatus(c.online ? 1 : 0), S_OK);
        for (RegNode* node : changed) {
            TqlVariant kor;
            if (!c.registerMapped) ASSERT_FALSE(node->GetAttribute(ATTR_KorParameter, kor) && static_cast<int>(kor) != 0);
            node->SetAttribute(ATTR_Min, TqlVariant(static_cast<int>(INT32_MIN)));
            node->SetAttribute(ATTR_Max, TqlVariant(static_cast<int>(INT32_MAX)));
            TqlVariant was;
            int64_t n = 0;
            if (node->GetAttribute(ATTR_cvxValue, was)) VariantToInt64(was, n);
            TqlVariant v(static_cast<int>(n + 1));
            EXPECT_TRUE(SUCCEEDED(node->SetAttribute(ATTR_cvxValue, v, static_cast<IDataSubscriber*>(nullptr), FALSE)));
        }
        EXPECT_EQ(changed[0]->GetUpdateFlag() == 2, c.marked);
        if (changed.size() > 1) EXPECT_NE(changed[1]->GetUpdateFlag(), 2) << "a command waits for the update";
        EXPECT_EQ(reg->GetRegistrySubstate(), c.marked ? REGSUB_RAM_UPDATE : c.online ? REGSUB_ONLINE : REGSUB_OFFLINE);
    }
}

// A calculation that recomputes one downloaded setting (the virtual master's
// acceleration) from another (its velocity). Online, the user's change of the
// velocity waits for the update to the device's RAM, and so does what the
// calculation recomputes from it; the same change coming from the device,
// a run of all the calculation objects and the online state going in leave
// nothing waiting, and neither does the project's new sequence id that a
// change stamps (a download gives it to the device).
TEST(RegNodeValues, OnlyTheUsersChangesAndWhatTheySetOffWaitForTheUpdateToRam) {
    const Addr vel{0x50BD, 0x2005}, accel{0x50BD, 0x2003};  // VirtualMaster.Vel, .Accel
    class Recalculation : public RecordingSubscriber {
    public:
        Recalculation(CoRegistry& reg, const Addr& to) : m_reg(reg), m_to(to) {}
        HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override {
            RecordingSubscriber::OnAttributeChange(attribute, cookie);
            TqlVariant v(static_cast<int>(++m_runs * 10));
            m_reg.GetRegNode(m_to)->SetAttribute(ATTR_cvxValue, v, this, FALSE);
            return S_OK;
        }

    private:
        CoRegistry& m_reg;
        Addr m_to;
        int m_runs = 0;
    };
    struct Case {
        const char* what;
        std::function<void(RegNode&)> change;
        bool waits;
    };
    auto set = [](RegNode& node, BOOL fromDevice) {
        TqlVariant was;
        int64_t n = 0;
        if (node.GetAttribute(ATTR_cvxValue, was)) VariantToInt64(was, n);
        TqlVariant v(static_cast<int>(n + 1));
        EXPECT_EQ(node.SetAttribute(ATTR_cvxValue, v, static_cast<IDataSubscriber*>(nullptr), fromDevice), S_OK);
    };
    const Case cases[] = {
        {"the user's change", [&](RegNode& n) { set(n, FALSE); }, true},
        {"a value from the device", [&](RegNode& n) { set(n, TRUE); }, false},
        {"within the registry's own work",
         [&](RegNode& n) {
             const RegNode::NotAnEdit own;
             set(n, FALSE);
         },
         false},
        {"the user's change after the registry's own work",
         [&](RegNode& n) {
             { const RegNode::NotAnEdit own; }
             set(n, FALSE);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reg = MakeRegistry(REG_KOR3, 28);
        ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
        // Neither the online state nor a run of all the calculation objects
        // (which lets polling go on, as a document's connection does)
        // leaves anything waiting.
        EXPECT_EQ(reg->GetRegistryInterface()->InvokeAllCalcs(), S_OK);
        ASSERT_EQ(reg->GetSuspendCount(), 0);
        int state = 1;
        reg->GetDataRoot()->FindUpdateState(state);
        EXPECT_EQ(state, 1);
        EXPECT_EQ(reg->GetRegistrySubstate(), REGSUB_ONLINE);
        RegNode* source = reg->GetRegNode(vel);
        RegNode* target = reg->GetRegNode(accel);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        OpenLimits(*reg, vel);
        OpenLimits(*reg, accel);
        // A sequence id (as the device gave it) that the next stamp
        // changes, whatever the clock says.
        const Addr sequence{RID_ProductRevInfo, 0x22E2};
        RegNode* sequenceNode = reg->GetRegNode(sequence);
        ASSERT_NE(sequenceNode, nullptr);
        ASSERT_NE(sequenceNode->GetFunctionFlags() & FUNCTION_CREATE, 0u);
        TqlVariant zero(0u);
        ASSERT_EQ(sequenceNode->SetAttribute(ATTR_cvxValue, zero, static_cast<IDataSubscriber*>(nullptr), TRUE), S_OK);
        ASSERT_EQ(IntOf(*reg, sequence), 0);
        Recalculation calculation(*reg, accel);
        ASSERT_EQ(source->Subscribe(&calculation, ATTR_cvxValue, 0, 1), S_OK);
        c.change(*source);
        EXPECT_FALSE(calculation.Changes().empty()) << "the calculation did not run";
        EXPECT_EQ(source->GetUpdateFlag() == 2, c.waits);
        EXPECT_EQ(target->GetUpdateFlag() == 2, c.waits) << "what the calculation recomputed";
        EXPECT_EQ(reg->GetRegistrySubstate(), c.waits ? REGSUB_RAM_UPDATE : REGSUB_ONLINE);
        if (c.waits) EXPECT_NE(IntOf(*reg, sequence), 0) << "the change stamped no sequence id";
        EXPECT_NE(sequenceNode->GetUpdateFlag(), 2) << "the stamped sequence id waits for the update";
        source->_UnSubscribe(&calculation, ATTR_cvxValue);
    }
}

// A register-mapped drive keeps each instance's items at the registers of
// that instance: the description gives instance 0's register and the step,
// so the items of instance n lie n steps further.
TEST(RegNodeAddresses, AnInstancesItemsLieAtItsOwnRegisters) {
    auto reg = MakeRegistry(REG_VYXB, 30);
    struct Case {
        const char* what;
        RegistryIdType object, placeholder, item;
        RegistryIdType number;
    };
    const Case cases[] = {
        {"a fault's count", 0x5019, 0x9CFF, 0x20A2, 7},
        {"a fault log entry's fault", 0x5014, 0xA4FF, 0x2090, 3},
        {"an index's distance", 0x5007, 0x80FF, 0x2006, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RegistryIdType object[5] = {c.object, 0, 0, 0, 0};
        for (RegistryIdType n : {RegistryIdType{0}, c.number})
            if (!reg->GetRegNode(Addr{c.object, static_cast<RegistryIdType>((c.placeholder & 0xFF00) | n), c.item}))
                ASSERT_TRUE(SUCCEEDED(reg->CreateSpecificInstance(object, c.placeholder, static_cast<short>(n))));
        RegNode* first = reg->GetRegNode(Addr{c.object, static_cast<RegistryIdType>(c.placeholder & 0xFF00), c.item});
        RegNode* nth = reg->GetRegNode(Addr{c.object, static_cast<RegistryIdType>((c.placeholder & 0xFF00) | c.number), c.item});
        ASSERT_NE(first, nullptr);
        ASSERT_NE(nth, nullptr);
        TqlVariant at0, atN, step;
        ASSERT_TRUE(first->GetAttribute(ATTR_ModbusAddrStart, at0));
        ASSERT_TRUE(nth->GetAttribute(ATTR_ModbusAddrStart, atN));
        ASSERT_TRUE(nth->GetDesc()->GetAttribute(ATTR_ModbusAddrIncrement, step));
        EXPECT_GT(static_cast<long>(step), 0);
        EXPECT_EQ(static_cast<long>(atN) - static_cast<long>(at0), static_cast<long>(step) * c.number);
    }
}
