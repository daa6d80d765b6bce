// The diagnostics' calculation objects over a small registry: lamps painted
// on the GUI thread from their values, instance polling, the log watchers,
// the units assistant's decimal places and speed limit.
#include "projmodel/diag/CalcLogObjects.h"
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/diag/CalcUnitsAssist.h"
#include "tests/corelib/FakeRegistry.h"
#include "viewkit/ILed.h"
#include "tests/viewkit/FakeLed.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

// Fixture that owns the fake registry and the Qt application for the tests that need them. A test
// binds a calculation object to reg, stores values with Set or Polled, and calls Pump where the
// result travels through Qt's event queue.
class DiagCalc : public ::testing::Test {
protected:
    // Runs before the test body, so a test that needs another revision (28 and 20 below) assigns
    // it ahead of its SetRegistry call.
    void SetUp() override { reg.interfaceRev = 36; }
    // Storing a value also notifies the node's subscribers on the calling thread, which is why
    // some tests call this from a second thread.
    void Set(const Address& a, long v) {
        TqlVariant value(v);
        reg.Add(a).Set(nullptr, ATTR_cvxValue, value);
    }
    // The drive's value, as a poll brings it: what a lamp shows.
    void Polled(const Address& a, long v) {
        TqlVariant value(v);
        reg.Add(a).Set(nullptr, CalcOnlineLamps::kLampValue, value);
    }
    void Pump() {
        // Several passes, since an event handled in one pass may post another. Nothing here waits,
        // so a worker thread has to be joined before Pump is called.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // QCoreApplication keeps a reference to argc, so argc must be declared before app and live as
    // long as it does.
    int argc = 0;
    QCoreApplication app{argc, nullptr};
    FakeRegistry reg;
};

TEST_F(DiagCalc, LampsFollowTheirValuesOnTheGuiThread) {
    Polled(Addr({0x518A, 0x205B}), 1);  // TorqueMode.Activate: green
    Polled(Addr({0x5006, 0x205D}), 2);  // 2 shows grey like 0
    CalcOnlineTorqueMode torque;
    torque.SetRegistry(&reg);
    FakeLed led0, led1, led4;
    torque.SetpIndicator(&led0);
    torque.SetpIndicator1(&led1);
    torque.SetpIndicator4(&led4);
    // Offline: all grey.
    EXPECT_EQ(led0.on, diag::kGrey);
    EXPECT_EQ(led0.off, diag::kGrey);
    // Enabling is done on the GUI thread and paints the lamps within the call, so the checks that
    // follow need no Pump.
    torque.SetPollingEnable(TRUE);
    EXPECT_EQ(led0.on, diag::kGreen);
    EXPECT_EQ(led1.on, diag::kGrey);
    EXPECT_EQ(led4.on, diag::kGrey) << "row 4 is absent on this registry";
    // A change on another thread is painted only when the GUI thread runs.
    std::thread([&] { Polled(Addr({0x518A, 0x205B}), 0); }).join();
    EXPECT_EQ(led0.on, diag::kGreen);
    Pump();
    EXPECT_EQ(led0.on, diag::kGrey);
    torque.SetPollingEnable(FALSE);
    // A value of 1 would turn led0 green again if the lamp were still subscribed; grey after Pump
    // shows that disabling let it go.
    Polled(Addr({0x518A, 0x205B}), 1);
    Pump();
    EXPECT_EQ(led0.on, diag::kGrey);
}

TEST_F(DiagCalc, DriveIoLinesAndSlotErrors) {
    Polled(Addr({0x5041, 0x2233}), 0x5);
    reg.registryType = 7;
    CalcObjectDriveIO io;
    io.SetRegistry(&reg);
    io.SetIOKind(1);
    FakeLed l0, l1, l2, l7;
    io.SetControl(-1, &l7);
    io.SetControl(7, &l7);  // kind 1 ends at line 6
    EXPECT_EQ(l7.on, 1u);
    io.SetControl(0, &l0);
    io.SetControl(1, &l1);
    io.SetControl(2, &l2);
    io.SetPollingEnable(TRUE);
    EXPECT_EQ(l0.on, diag::kGreen);
    EXPECT_EQ(l1.on, diag::kGrey);
    EXPECT_EQ(l2.on, diag::kGreen);
    io.Reset();
    EXPECT_EQ(io.GetIOKind(), 0);

    Set(Addr({0x5064, 0x223A}), 0);
    CalcOnlineError slotErrors;
    slotErrors.SetRegistry(&reg);
    int calls = 0;
    std::thread::id where;
    slotErrors.SetOwner([&] {
        ++calls;
        where = std::this_thread::get_id();
    });
    slotErrors.SetPollingEnable(TRUE);
    std::thread([&] { Set(Addr({0x5064, 0x223A}), 3); }).join();
    // Neither enabling nor the worker's change may call the owner directly. The call waits in the
    // queue, so calls and where need no lock.
    EXPECT_EQ(calls, 0);
    Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(where, std::this_thread::get_id());
}

TEST_F(DiagCalc, AnIndexPollsTheInitiateOfItsOwnInstanceWhileEnabled) {
    // Instance n sits at 0x8000 + n, so SetInstance(3) must lead to 0x8003. The node for instance
    // 0 is there to catch polling of the wrong one.
    const Address own = Addr({0x5007, 0x8003, 0x200A}), other = Addr({0x5007, 0x8000, 0x200A});
    Set(own, 0);
    Set(other, 0);
    CalcOnlineIndex index;
    index.SetRegistry(&reg);
    index.SetInstance(3);
    index.SetPollingEnable(TRUE);
    FakeNode* polled = reg.Find(own.data());
    ASSERT_NE(polled, nullptr);
    ASSERT_EQ(polled->subs.size(), 1u);
    EXPECT_EQ(polled->subs[0].poll, 1);
    EXPECT_TRUE(reg.Find(other.data())->subs.empty());
    // The drive's value arrives on the registry's thread.
    std::thread([&] { Set(own, 1); }).join();
    Pump();
    // A repeated enable must not add a second subscription, because the single disable below has
    // to leave the list empty.
    index.SetPollingEnable(TRUE);  // acquired once
    EXPECT_EQ(polled->subs.size(), 1u);
    index.SetPollingEnable(FALSE);
    EXPECT_TRUE(polled->subs.empty());
    EXPECT_FALSE(index.IsAcquired());
}

// The virtual master's page polls the master's position and its Initiate,
// which the drive clears once the master has gone its distance.
TEST_F(DiagCalc, TheVirtualMasterPollsItsPositionAndItsInitiateWhileEnabled) {
    const Address position = Addr({0x50BD, 0x2410}), initiate = Addr({0x50BD, 0x200A});
    Set(position, 0);
    Set(initiate, 1);
    CalcOnlineVirtual master;
    master.SetRegistry(&reg);
    master.SetPollingEnable(TRUE);
    for (const Address& a : {position, initiate}) {
        FakeNode* polled = reg.Find(a.data());
        ASSERT_NE(polled, nullptr);
        ASSERT_EQ(polled->subs.size(), 1u);
        EXPECT_EQ(polled->subs[0].poll, 1);
    }
    master.SetPollingEnable(FALSE);
    EXPECT_TRUE(reg.Find(initiate.data())->subs.empty());
}

// A registry whose collection holds only the instances it was given.
class SparseRegistry : public FakeRegistry {
public:
    // S_FALSE is a success code, so FAILED and SUCCEEDED do not reveal a missing instance; a
    // caller has to compare the result with S_OK.
    HRESULT ConvertInstance(const RegistryIdType* templ, RegistryIdType* out, unsigned short instance) override {
        if (FAILED(FakeRegistry::ConvertInstance(templ, out, instance))) return E_FAIL;
        // Only the first two levels are looked up, so an instance exists once its own node was
        // added, whatever items lie below it.
        const Address node = Addr({out[0], out[1]});
        return nodes.count(node) ? S_OK : S_FALSE;
    }
};

TEST_F(DiagCalc, InstancePollingNumbersThePublishers) {
    SparseRegistry sparse;
    // A table size of 6 covers instances 0 to 5. The gaps at 1, 3 and 4 must be skipped without
    // ending the search, or instance 5 would be missed.
    TqlVariant six(6L);
    sparse.Add(Addr({0x5007, 0x2015})).Set(nullptr, ATTR_cvxValue, six);
    for (RegistryIdType i : {0, 2, 5}) {
        sparse.Add(Addr({0x5007, static_cast<RegistryIdType>(0x8000 + i)}));
        sparse.Add(Addr({0x5007, static_cast<RegistryIdType>(0x8000 + i), 0x2001}));
        sparse.Add(Addr({0x5007, static_cast<RegistryIdType>(0x8000 + i), 0x2002}));
    }
    // 0x80FF holds the place of the instance: for instance 5 the second row becomes {0x5007,
    // 0x8005, 0x2002}. The row starting with -1 closes the table.
    CalcPublisherItem rows[] = {{0, 1, 1, 0, 32000, 0x3FF, {0x5007, 0x80FF, 0x2001, 0, 0}},
                                {1, 1, 1, 0, 32000, 0x3FF, {0x5007, 0x80FF, 0x2002, 0, 0}},
                                {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}}};
    CalcOnlineInstances poller;
    // This early call must not count as acquired, or the enable after SetpMyItems would do
    // nothing.
    poller.SetPollingEnable(TRUE);  // no table yet: nothing
    EXPECT_EQ(poller.GetLastP(), -1);
    poller.SetRegistry(&sparse);
    poller.SetpMyItems(rows, 0);
    poller.SetPollingEnable(TRUE);
    EXPECT_EQ(poller.Instances(), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(poller.GetLastP(), 6);
    FakeNode* fifth = sparse.Find(Addr({0x5007, 0x8005, 0x2002}).data());
    ASSERT_EQ(fifth->subs.size(), 1u);
    // Two rows for three instances make 2 × 3 = 6 pairs; counted from 0, the last row of the last
    // instance is number 5.
    EXPECT_EQ(fifth->subs[0].cookie, 5u);
    EXPECT_EQ(fifth->subs[0].poll, 1);
    poller.SetPollingEnable(TRUE);  // acquired once
    EXPECT_EQ(fifth->subs.size(), 1u);
    poller.SetPollingEnable(FALSE);
    EXPECT_EQ(poller.GetLastP(), -1);
    EXPECT_TRUE(fifth->subs.empty());
    // An override probes that many instances whatever the table size says.
    poller.SetOverrideTableSize(3);
    // Only 0, 1 and 2 are probed now: 1 is missing and 5 lies beyond the override, although the
    // stored table size is still 6.
    poller.SetPollingEnable(TRUE);
    EXPECT_EQ(poller.Instances(), (std::vector<int>{0, 2}));
    poller.SetPollingEnable(FALSE);
}

TEST_F(DiagCalc, LogWatcherTellsItsOwner) {
    CalcModuleFaultLogUpdate watcher;
    EXPECT_EQ(watcher.Invoke(), 1) << "without owner or registry";
    reg.Add(Addr({0x5014, 0xA400, 0x2093}));
    // Replaces the fixture's 36 before the watcher is given the registry.
    reg.interfaceRev = 28;
    watcher.SetRegistry(&reg);
    int changes = 0;
    watcher.SetOwner([&] { ++changes; });
    EXPECT_EQ(watcher.Invoke(), 1);
    EXPECT_EQ(changes, 1);
    // No Pump follows: unlike the slot errors' owner, this one is called within the change itself,
    // on the thread that made it.
    Set(Addr({0x5014, 0xA400, 0x2093}), 1234);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(reg.Find(Addr({0x5014, 0xA400, 0x2093}).data())->subs[0].poll, 0) << "watched without polling";
    // The error log's watcher serves the option module's registry.
    CalcVroErrorLogUpdate errors;
    reg.registryType = 7;
    reg.Add(Addr({0x506A, 0x8D00, 0x223B}));
    errors.SetRegistry(&reg);
    errors.Invoke();
    EXPECT_EQ(reg.Find(Addr({0x506A, 0x8D00, 0x223B}).data())->subs.size(), 1u);
}

TEST(UnitsAssist, RecommendedDecimalPlaces) {
    // The decimals d shift with the quotient: 2500 takes 4 down to 1, 0.5 takes 4 up to 5, and
    // 0.01 takes 2 up to 5. The same three steps from 4 would give 7, but 6 is the ceiling, which
    // also cuts the zero row's 9.
    struct Case {
        double a, b;
        unsigned c, d, dp;
    } cases[] = {// value × 10^decimals / (divisor × factor) of 2500, 0.5, 0.01 and 0.01
                 {0.25, 1, 1, 4, 1}, {0.5, 2, 5000, 4, 5}, {0.0001, 1, 1, 2, 5}, {0.000001, 1, 1, 4, 6},
                 // Zero or non-finite quotients keep the decimals.
                 {1, 0, 1, 3, 3},    {1, 1, 0, 2, 2},   {0, 1, 1, 9, 6},    {std::numeric_limits<double>::quiet_NaN(), 1, 1, 1, 1}};
    for (const Case& c : cases) EXPECT_EQ(CalcUnitsAssistKor3::_GetRecommendedDP(c.a, c.b, c.c, c.d), c.dp) << c.a;
}

TEST_F(DiagCalc, UnitsAssistSpeedLimitAndZeroInputs) {
    reg.registryType = REG_KOR3;
    reg.interfaceRev = 20;
    Set(Addr({0x5001, 0x2018}), 0);     // DDEC
    Set(Addr({0x5001, 0x212F}), 1000);  // CD
    Set(Addr({0x5001, 0x2017}), 0);     // CL: zero, the limit is skipped
    Set(Addr({0x5002, 0x2019}), 1);
    Set(Addr({0x5002, 0x2018}), 0);
    Set(Addr({0x5002, 0x2064}), 0);
    Set(Addr({0x5006, 0x21C2}), 800);
    Set(Addr({0x5006, 0x211B}), 100000);
    // Added without a value, so reading it fails until a limit has been written. That is how the
    // check after Invoke tells that the limit was skipped, even though Invoke returned 1.
    reg.Add(Addr({0x5006, 0x2215}));
    CalcUnitsAssistKor3 units;
    units.SetRegistry(&reg);
    EXPECT_EQ(units.Invoke(), 1);
    TqlVariant v;
    EXPECT_TRUE(FAILED(reg.GetAttribute(Addr({0x5006, 0x2215}).data(), ATTR_cvxValue, v)));
    // With CL = 4000: E = 1e6 / 800 = 1250; M = min(32768 × 1250, 1250 × 0.25 × 0.3495…) ≈ 109.2.
    Set(Addr({0x5001, 0x2017}), 4000);
    // Invoke is not called again: changing CL alone has to bring the calculation about.
    ASSERT_TRUE(SUCCEEDED(reg.GetAttribute(Addr({0x5006, 0x2215}).data(), ATTR_cvxValue, v)));
    // 32768 × 1250 is 40960000, far above 1250 × 0.25 × 0.3495 ≈ 109.2, so the second term is the
    // minimum. The 0.25 equals 1000 / 4000, the values set for CD and CL.
    EXPECT_NEAR(static_cast<double>(v), 1250 * 0.25 * 0.34952533333333335, 1e-6);
    ASSERT_TRUE(SUCCEEDED(reg.GetAttribute(Addr({0x5006, 0x2215}).data(), static_cast<AttributeIdEnum>(12349), v)));
    EXPECT_EQ(static_cast<long>(v), 2) << "the user units limit the motor";
}

}  // namespace
