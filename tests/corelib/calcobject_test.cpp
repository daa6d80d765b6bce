/*
 * Runs the calculation object's base class and the tqlEnumerators list against in-memory fakes.
 * Tables of CalcPublisherItem rows become an array of publishers, reads and writes go by row index
 * to a FakeNode, and the node's counters and subscriber list show what was acquired, notified and
 * released. Other tests take the opposite role and subscribe recorders or windows to the object
 * itself, also across threads. The fixture sets the registry before a table is acquired. FakeUnits
 * and FakeVariables stand behind the selection list and the address parameters.
 */
#include "FakeRegistry.h"
#include "corelib/COleException.h"
#include "corelib/KorBaseCalculationObject.h"
#include "corelib/RegistryMessages.h"
#include "corelib/tqlEnumerators.h"
#include "platform/gui/msgbox.h"
#include "platform/event.h"
#include "platform/winmsg.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A calculation object that exposes the base's helpers to the tests.
class TestCalc : public KorBaseCalculationObject {
public:
    using KorBaseCalculationObject::_AquireMorePublishers;
    using KorBaseCalculationObject::_AquirePublishers;
    using KorBaseCalculationObject::_DeleteAllSubscribers;
    using KorBaseCalculationObject::_EnterInvoke;
    using KorBaseCalculationObject::_ExitInvoke;
    using KorBaseCalculationObject::_GetAddressParameter;
    using KorBaseCalculationObject::_GetIDataSubscriber;
    using KorBaseCalculationObject::_NullapDataPublishers;
    using KorBaseCalculationObject::_Read;
    using KorBaseCalculationObject::_ReadFormatted;
    using KorBaseCalculationObject::_RefreshControls;
    using KorBaseCalculationObject::_ReleasePublishers;
    using KorBaseCalculationObject::_SetAddressParameter;
    using KorBaseCalculationObject::_SubscribeToAddressParameter;
    using KorBaseCalculationObject::_Write;
    using KorBaseCalculationObject::m_abSubscribed;
    using KorBaseCalculationObject::m_apDataPublishers;
    using KorBaseCalculationObject::m_bInvokeAtCreate;
    using KorBaseCalculationObject::m_nAquired;
    using KorBaseCalculationObject::m_strClassName;

    // Keeps the state seen from inside the call, which has changed again once Initialize returns:
    // a test finds 1 here and 2 afterwards.
    int Invoke() override {
        ++invokes;
        stateDuringInvoke = GetState();
        return invokeResult;
    }
    HRESULT OnAttributeChange(AttributeIdEnum a, ULONG cookie) override {
        changes.push_back({a, cookie});
        return S_OK;
    }
    int invokes = 0;
    int invokeResult = 1;
    int stateDuringInvoke = -1;
    std::vector<std::pair<AttributeIdEnum, ULONG>> changes;
};

// Stays alive whatever its count says, so it can be a local variable. As refs starts at 0, it
// equals the number of references the publisher holds, and 0 means they were all given back.
class Recorder : public IDataSubscriber {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT OnAttributeChange(AttributeIdEnum a, ULONG cookie) override {
        changes.push_back({a, cookie});
        return S_OK;
    }
    HRESULT OnClose(ULONG cookie) override {
        closes.push_back(cookie);
        return S_OK;
    }
    std::vector<std::pair<AttributeIdEnum, ULONG>> changes;
    std::vector<ULONG> closes;
    int refs = 0;
};

constexpr RegistryIdType kObj = 0x5001;
// Has the 0x8000 bit and a low byte of 0xFF, which FakeRegistry::ConvertInstance looks for; with
// instance 3 it becomes 0x8103.
constexpr RegistryIdType kPlaceholder = 0x81FF;

class CalcBase : public ::testing::Test {
protected:
    void SetUp() override { calc.SetRegistry(&reg); }
    // Declared before calc and so destroyed after it: the object can still reach the registry and
    // its nodes while it goes away.
    FakeRegistry reg;
    TestCalc calc;
};

// The highest row index sets the size: index 5 gives six slots, and 1, 3 and 4, which have no row,
// stay null. The row with index -1 ends the table. A 1 in the second column asks for a
// subscription, which gives the flags 1, 0, 0, 0, 0, 1.
TEST_F(CalcBase, TableIndicesSizeThePublisherArray) {
    reg.Add(Addr({kObj, 0x2001}));
    reg.Add(Addr({kObj, 0x2002}));
    reg.Add(Addr({kObj, 0x2003}));
    const CalcPublisherItem table[] = {
        {0, 1, 1, 0, 32000, 0x1, {kObj, 0x2001, 0}},
        {2, 0, 0, 0, 32000, 0x1, {kObj, 0x2002, 0}},
        {5, 1, 0, 0, 32000, 0x1, {kObj, 0x2003, 0}},
        {-1, 0, 0, 0, 0, 0, {0}},
    };
    calc._AquirePublishers(table);
    ASSERT_EQ(calc.m_apDataPublishers.size(), 6u);
    for (int i : {1, 3, 4}) EXPECT_EQ(calc.m_apDataPublishers[static_cast<size_t>(i)], nullptr);
    EXPECT_EQ(calc.m_nAquired, 3);
    EXPECT_EQ(calc.m_abSubscribed, std::vector<BYTE>({1, 0, 0, 0, 0, 1}));
    FakeNode& n0 = *reg.Find(Addr({kObj, 0x2001}).data());
    ASSERT_EQ(n0.subs.size(), 1u);
    EXPECT_EQ(n0.subs[0].a, ATTR_NULL);
    EXPECT_EQ(n0.subs[0].poll, 1);
    EXPECT_EQ(n0.subs[0].cookie, 0u);

    TqlVariant v;
    // Slot 6 is beyond the array and slot 1 is empty. Reading reports 0 for both, while writing
    // throws for an index beyond the array and reports 0 for an empty slot.
    EXPECT_EQ(calc._Read(6, v, ATTR_cvxValue), 0);
    EXPECT_EQ(calc._Read(1, v, ATTR_cvxValue), 0);
    EXPECT_THROW(calc._Write(6, 1, ATTR_cvxValue), CInvalidArgException);
    EXPECT_EQ(calc._Write(1, 1, ATTR_cvxValue), 0);

    calc._ReleasePublishers();
    EXPECT_TRUE(n0.subs.empty());
    EXPECT_TRUE(calc.m_apDataPublishers.empty());
    EXPECT_EQ(calc.m_nAquired, 0);
}

// Row 0 needs interface revision 28 and a device whose mask bit is 0x1, so revision 27 and the
// devices outside the mask leave it empty. Row 1 has no minimum revision and depends on the mask
// alone. Row 2 has an empty address and stays null.
TEST_F(CalcBase, RowsByRevisionDeviceAndInstance) {
    reg.Add(Addr({kObj, 0x2001}));
    reg.Add(Addr({kObj, 0x8103, 0x2005}));
    const CalcPublisherItem table[] = {
        {0, 0, 0, 28, 32000, 0x1, {kObj, 0x2001, 0}},
        {1, 0, 0, 0, 32000, 0x1, {kObj, kPlaceholder, 0x2005, 0}},
        {2, 0, 0, 0, 32000, 0x1, {0}},
        {-1, 0, 0, 0, 0, 0, {0}},
    };
    struct Case {
        int rev;
        int type;
        bool row0;
    } cases[] = {
        {27, REG_KOR3EIP, false}, {28, REG_KOR3EIP, true}, {36, REG_KOR3, true}, {28, REG_KOR4, false},
        {28, REG_VYXP, false},    {28, 99, false},
    };
    calc.SetCalcId(0x00010003);  // instance 3
    for (const Case& c : cases) {
        reg.interfaceRev = c.rev;
        reg.registryType = c.type;
        calc._AquirePublishers(table);
        ASSERT_EQ(calc.m_apDataPublishers.size(), 3u);
        EXPECT_EQ(calc.m_apDataPublishers[0] != nullptr, c.row0) << c.rev << " " << c.type;
        EXPECT_EQ(calc.m_apDataPublishers[1] != nullptr, (CalcDeviceMaskBit(c.type) & 0x1) != 0);
        EXPECT_EQ(calc.m_apDataPublishers[2], nullptr);
        calc._ReleasePublishers();
    }
}

// Several device types share a bit. Types without one, such as 0 and 23, give 0, which matches no
// row's mask, so nothing is acquired for them.
TEST_F(CalcBase, DeviceMaskBits) {
    struct Case {
        int type;
        uint32_t bit;
    } cases[] = {{1, 0x1},   {2, 0x1},   {5, 0x1},   {8, 0x1},   {3, 0x2},   {4, 0x2},  {6, 0x2},
                 {9, 0x2},   {7, 0x4},   {21, 0x4},  {22, 0x4},  {11, 0x8},  {12, 0x8}, {10, 0x10},
                 {13, 0x20}, {14, 0x40}, {15, 0x40}, {16, 0x80}, {17, 0x80}, {20, 0x80}, {18, 0x100},
                 {19, 0x200}, {0, 0},    {23, 0}};
    for (const Case& c : cases) EXPECT_EQ(CalcDeviceMaskBit(c.type), c.bit) << c.type;
}

// _NullapDataPublishers(2) makes two empty slots, and the later table has to fit into them. Row 1
// is filled; row 2 lies beyond the array and ends the work, so the row for slot 0 behind it is not
// reached.
TEST_F(CalcBase, MoreTablesDoNotGrowTheArray) {
    reg.Add(Addr({kObj, 0x2001}));
    reg.Add(Addr({kObj, 0x2002}));
    calc._NullapDataPublishers(2);
    const CalcPublisherItem more[] = {
        {1, 1, 0, 0, 32000, 0x1, {kObj, 0x2002, 0}},
        {2, 0, 0, 0, 32000, 0x1, {kObj, 0x2001, 0}},
        {0, 0, 0, 0, 32000, 0x1, {kObj, 0x2001, 0}},
        {-1, 0, 0, 0, 0, 0, {0}},
    };
    calc._AquireMorePublishers(more);
    ASSERT_EQ(calc.m_apDataPublishers.size(), 2u);
    EXPECT_NE(calc.m_apDataPublishers[1], nullptr);
    EXPECT_EQ(calc.m_apDataPublishers[0], nullptr);  // after the row beyond the array
    EXPECT_EQ(reg.Find(Addr({kObj, 0x2002}).data())->subs.size(), 1u);
}

// The publisher stays in its slot; the mark remains 0 because there is no subscription to end
// later.
TEST_F(CalcBase, RefusedSubscriptionIsNotMarked) {
    FakeNode& n = reg.Add(Addr({kObj, 0x2001}));
    n.refuseSubscribe = true;
    const CalcPublisherItem table[] = {{0, 1, 0, 0, 32000, 0x1, {kObj, 0x2001, 0}}, {-1, 0, 0, 0, 0, 0, {0}}};
    calc._AquirePublishers(table);
    EXPECT_NE(calc.m_apDataPublishers[0], nullptr);
    EXPECT_EQ(calc.m_abSubscribed[0], 0);
}

// FakeNode does not filter duplicates, so an earlier subscription left in place would show as two
// entries. m_nAquired starts afresh as well and does not add up to 2.
TEST_F(CalcBase, ReacquiringEndsTheEarlierSubscription) {
    FakeNode& n = reg.Add(Addr({kObj, 0x2001}));
    const CalcPublisherItem table[] = {{0, 1, 0, 0, 32000, 0x1, {kObj, 0x2001, 0}}, {-1, 0, 0, 0, 0, 0, {0}}};
    calc._AquirePublishers(table);
    calc._AquirePublishers(table);
    EXPECT_EQ(n.subs.size(), 1u);
    EXPECT_EQ(calc.m_nAquired, 1);
}

// A read converts to the type of the caller's variable: the stored -5 arrives as int and as
// double, and text loses its trailing blanks. A read that fails returns 0 and still writes the
// output, a question mark for text and 0 for an int.
TEST_F(CalcBase, ReadsAndWritesThroughPublishers) {
    FakeNode& n = reg.Add(Addr({kObj, 0x2001}));
    n.attrs[ATTR_cvxValue] = TqlVariant(-5);
    n.attrs[ATTR_cvxUserName] = TqlVariant("Speed   ");
    n.attrs[ATTR_cvxValueString] = TqlVariant("12.5 rpm");
    n.attrs[ATTR_cvxKorValueString] = TqlVariant("13 rpm");
    const CalcPublisherItem table[] = {{0, 1, 0, 0, 32000, 0x1, {kObj, 0x2001, 0}}, {-1, 0, 0, 0, 0, 0, {0}}};
    calc._AquirePublishers(table);
    int i = 0;
    double d = 0;
    std::string text;
    EXPECT_EQ(calc._Read(0, i, ATTR_cvxValue), 1);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(calc._Read(0, d, ATTR_cvxValue), 1);
    EXPECT_DOUBLE_EQ(d, -5.0);
    EXPECT_EQ(calc._Read(0, text, ATTR_cvxUserName), 1);
    EXPECT_EQ(text, "Speed");
    EXPECT_EQ(calc._Read(0, text, ATTR_Min), 0);
    EXPECT_EQ(text, "?");
    i = 9;
    EXPECT_EQ(calc._Read(0, i, ATTR_Min), 0);
    EXPECT_EQ(i, 0);
    // Joins the name and a value text with an equals sign. Storage 0 takes ATTR_cvxValueString,
    // 12.5 rpm, and storage 1 takes ATTR_cvxKorValueString, 13 rpm.
    EXPECT_EQ(calc._ReadFormatted(0, text, static_cast<OnlineValueStorageEnum>(0)), 1);
    EXPECT_EQ(text, "Speed=12.5 rpm");
    EXPECT_EQ(calc._ReadFormatted(0, text, static_cast<OnlineValueStorageEnum>(1)), 1);
    EXPECT_EQ(text, "Speed=13 rpm");

    EXPECT_EQ(calc._Write(0, 2.5, ATTR_cvxValue), 1);
    EXPECT_EQ(n.attrs[ATTR_cvxValue].vt, VT_R8);
    // The write names the object's own subscriber as origin; without it the node would send the
    // change back to OnAttributeChange.
    EXPECT_EQ(n.lastOrigin, calc._GetIDataSubscriber());
    EXPECT_TRUE(calc.changes.empty());  // the originator is not told
    EXPECT_EQ(calc._Write(0, "txt", ATTR_cvxValue), 1);
    EXPECT_EQ(n.attrs[ATTR_cvxValue].vt, VT_BSTR);
    n.refuseSet = true;
    EXPECT_EQ(calc._Write(0, 1, ATTR_cvxValue), 0);
    n.refuseSet = false;
    // FakeNode throws the int 42, which is no std::exception, so _Write has to catch anything.
    n.throwOnSet = true;
    EXPECT_EQ(calc._Write(0, 1, ATTR_cvxValue), 0);  // never escapes

    TqlVariant v;
    EXPECT_EQ(calc._Read(Addr({kObj, 0x2001}).data(), v, ATTR_cvxUserName), 1);
    EXPECT_EQ(calc._Read(Addr({kObj, 0x2009}).data(), v, ATTR_cvxUserName), 0);
}

// The cookie of a close is the slot index. Slot 3 does not exist, slot 0 is released once and set
// to null, and a second close for it finds nothing and fails.
TEST_F(CalcBase, PublisherCloseReleasesIt) {
    FakeNode& n = reg.Add(Addr({kObj, 0x2001}));
    const CalcPublisherItem table[] = {{0, 0, 0, 0, 32000, 0x1, {kObj, 0x2001, 0}}, {-1, 0, 0, 0, 0, 0, {0}}};
    calc._AquirePublishers(table);
    IDataSubscriber* sub = calc._GetIDataSubscriber();
    EXPECT_EQ(sub->OnClose(3), E_FAIL);
    EXPECT_EQ(sub->OnClose(0), S_OK);
    EXPECT_EQ(n.releases, 1);
    EXPECT_EQ(calc.m_apDataPublishers[0], nullptr);
    EXPECT_EQ(sub->OnClose(0), E_FAIL);
}

// A subscription is known by subscriber and attribute together. Subscribing a again for
// ATTR_cvxValue replaces cookie 7 by 8 and keeps one reference; ATTR_Min makes a second entry with
// its own reference, so a then hears of a change twice, with 8 and 9.
TEST_F(CalcBase, OwnSubscribersByInterfaceAndWindow) {
    Recorder a, b;
    IDataPublisher* pub = calc.GetIDataPublisher();
    calc.Initialize();
    EXPECT_EQ(pub->Subscribe(&a, ATTR_cvxValue, 0, 7), S_OK);
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(pub->Subscribe(&a, ATTR_cvxValue, 0, 8), S_OK);  // replaces
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(pub->Subscribe(&a, ATTR_Min, 0, 9), S_OK);  // another attribute: a second one
    EXPECT_EQ(a.refs, 2);
    EXPECT_EQ(pub->Subscribe(&b, ATTR_NULL, 0, 1), S_OK);

    std::vector<std::tuple<UINT, WPARAM, LPARAM>> got;
    plat::FunctionWindow win([&](UINT m, WPARAM w, LPARAM l) {
        got.emplace_back(m, w, l);
        return 0;
    });
    EXPECT_EQ(pub->Subscribe(win.Handle(), ATTR_cvxValue, 0, 44), S_OK);

    calc._RefreshControls(ATTR_Max);  // every subscriber hears of it
    ASSERT_EQ(a.changes.size(), 2u);
    EXPECT_EQ(a.changes[0], std::make_pair(ATTR_Max, ULONG{8}));
    EXPECT_EQ(a.changes[1], std::make_pair(ATTR_Max, ULONG{9}));
    EXPECT_EQ(b.changes.size(), 1u);
    EXPECT_TRUE(got.empty());  // posted: windows hear of it from their queue
    plat::PumpMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<0>(got[0]), CoRegistryAttributeChangedMsg());
    EXPECT_EQ(std::get<1>(got[0]), static_cast<WPARAM>(ATTR_Max));
    EXPECT_EQ(std::get<2>(got[0]), 44);

    EXPECT_EQ(pub->Unsubscribe(&a, ATTR_Min), S_OK);
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(pub->Unsubscribe(&a, ATTR_Min), E_FAIL);
    // The window subscribed for ATTR_cvxValue, so there is nothing to end for ATTR_Min.
    EXPECT_EQ(pub->Unsubscribe(win.Handle(), ATTR_Min), E_FAIL);

    // Initialize drops every subscriber and tells each one.
    got.clear();
    calc.Initialize();
    EXPECT_EQ(a.closes, std::vector<ULONG>({8}));
    EXPECT_EQ(b.closes, std::vector<ULONG>({1}));
    EXPECT_EQ(a.refs, 0);
    EXPECT_EQ(b.refs, 0);
    // Nothing was pumped since Initialize: on the window's own thread the close arrives at once,
    // unlike a change, which is posted.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<0>(got[0]), CoRegistryCloseAttributeMsg());
    EXPECT_EQ(std::get<1>(got[0]), 0u);
    EXPECT_EQ(std::get<2>(got[0]), 44);

    // After Initialize a new subscription gets its cookie.
    EXPECT_EQ(pub->Subscribe(&a, ATTR_cvxValue, 0, 7), S_OK);
    calc._RefreshControls(ATTR_cvxValue);
    EXPECT_EQ(a.changes.back(), std::make_pair(ATTR_cvxValue, ULONG{7}));
    calc.ReleaseRegistry();
    EXPECT_EQ(reg.releases, 1);
    EXPECT_EQ(a.refs, 0);
}

// An object that runs on another thread never waits for a window's thread:
// the window hears of the change when its own thread handles its queue.
TEST_F(CalcBase, WindowsOfAnotherThreadAreToldWithoutWaiting) {
    std::vector<UINT> got;
    plat::FunctionWindow win([&](UINT m, WPARAM, LPARAM) {
        got.push_back(m);
        return 0;
    });
    ASSERT_EQ(calc.GetIDataPublisher()->Subscribe(win.Handle(), ATTR_cvxValue, 0, 3), S_OK);
    std::thread registryThread([&] { calc._RefreshControls(ATTR_cvxValue); });
    registryThread.join();  // would never return if the thread waited for this one
    EXPECT_TRUE(got.empty());
    plat::PumpMessages();
    EXPECT_EQ(got, std::vector<UINT>{CoRegistryAttributeChangedMsg()});
    // win is destroyed before the fixture's calc, so its subscription has to end here.
    calc.GetIDataPublisher()->Unsubscribe(win.Handle(), ATTR_cvxValue);
}

// An object that ends on another thread (the registry thread deletes it
// inside the registry's lock) tells a window of this thread of the close by
// posted message: waiting for this thread, which may itself wait for that
// lock, could deadlock.
TEST_F(CalcBase, AnObjectEndingOnAnotherThreadNeverWaitsForAWindowsThread) {
    std::vector<UINT> got;
    plat::FunctionWindow win([&](UINT m, WPARAM, LPARAM) {
        got.push_back(m);
        return 0;
    });
    ASSERT_EQ(calc.GetIDataPublisher()->Subscribe(win.Handle(), ATTR_cvxValue, 0, 3), S_OK);
    // Has to stay set after a successful wait, because the loop below asks IsSet again.
    plat::Event ended(true, false);
    std::thread registryThread([&] {
        calc.ReleaseRegistry();
        ended.Set();
    });
    // No messages are handled during this wait, so it succeeds only if ReleaseRegistry returns
    // without the window's help. The result is kept and checked after join, since a thread that is
    // still joinable would end the program when destroyed.
    const bool endedAlone = ended.Wait(60000) == WAIT_OBJECT_0;
    while (!ended.IsSet()) {  // lets a waiting thread go, so that the test ends
        plat::PumpMessages();
        ended.Wait(10);
    }
    registryThread.join();
    EXPECT_TRUE(endedAlone) << "the ending object waited for this thread's window";
    plat::PumpMessages();
    EXPECT_EQ(got, std::vector<UINT>{CoRegistryCloseAttributeMsg()});
}

// A subscriber that nothing but the subscription keeps alive: its count
// must never reach 0 while it is subscribed again.
TEST_F(CalcBase, ResubscribingKeepsAnOnlyHeldSubscriberAlive) {
    // deaths counts how often the count falls to 0. The new reference has to be taken before the
    // old one is dropped: the count may go 1, 2, 1, while 1, 0, 1 would destroy a real subscriber
    // in between.
    struct Counted : Recorder {
        ULONG Release() override {
            if (--refs == 0) ++deaths;
            return refs;
        }
        int deaths = 0;
    } s;
    IDataPublisher* pub = calc.GetIDataPublisher();
    ASSERT_EQ(pub->Subscribe(&s, ATTR_cvxValue, 0, 1), S_OK);
    ASSERT_EQ(pub->Subscribe(&s, ATTR_cvxValue, 0, 2), S_OK);
    EXPECT_EQ(s.deaths, 0);
    EXPECT_EQ(s.refs, 1);
    calc._RefreshControls(ATTR_cvxValue);
    EXPECT_EQ(s.changes, (std::vector<std::pair<AttributeIdEnum, ULONG>>{{ATTR_cvxValue, 2}}));
    calc.ReleaseRegistry();
    EXPECT_EQ(s.refs, 0);
}

TEST_F(CalcBase, LifecycleAndInvokeGuard) {
    EXPECT_EQ(calc.GetStrClassName(), "Not defined");
    EXPECT_EQ(calc.Initialize(), 1);
    EXPECT_EQ(calc.stateDuringInvoke, 1);
    EXPECT_EQ(calc.GetState(), 2);
    // Without m_bInvokeAtCreate the call reports S_FALSE and does not run Invoke, so invokes stays
    // at 1 from Initialize. With it, Invoke's result decides: 0 gives S_OK and 3 gives E_FAIL.
    EXPECT_EQ(calc.GetICalculationObject()->InvokeAtCreate(), S_FALSE);
    EXPECT_EQ(calc.invokes, 1);
    calc.m_bInvokeAtCreate = 1;
    calc.invokeResult = 0;
    EXPECT_EQ(calc.InvokeAtCreate(), S_OK);
    calc.invokeResult = 3;
    EXPECT_EQ(calc.InvokeAtCreate(), E_FAIL);

    // _EnterInvoke tells whether an invoke was already running, and marks one as running. The mark
    // is a flag and not a depth: after three entries a single _ExitInvoke clears it and the next
    // entry finds it free.
    EXPECT_FALSE(calc._EnterInvoke());
    EXPECT_TRUE(calc._EnterInvoke());
    EXPECT_TRUE(calc._EnterInvoke());
    calc._ExitInvoke();
    EXPECT_FALSE(calc._EnterInvoke());

    calc.SetCalcId(0x12345678);
    EXPECT_EQ(calc.GetCalcId(), 0x12345678);
    // The object's own SetRegistry ignores null, so reg is still held and gets its one release
    // below; a second ReleaseRegistry finds nothing to release.
    calc.SetRegistry(nullptr);  // kept
    calc.ReleaseRegistry();
    EXPECT_EQ(reg.releases, 1);
    calc.ReleaseRegistry();
    EXPECT_EQ(reg.releases, 1);
    EXPECT_DOUBLE_EQ(KorBaseCalculationObject::ConvertWithLSBDigits(12345, 3), 12.345);
    EXPECT_DOUBLE_EQ(KorBaseCalculationObject::ConvertWithLSBDigits(12345, 0), 12345);
}

// The interfaces are parts of one object, and QueryInterface gives the same pointers as the
// getters. An id that is not supported sets the output to null. AddRef and Release both report 1,
// so their results do not tell how many references there are.
TEST_F(CalcBase, InterfacePartsAndQueryInterface) {
    void* out = nullptr;
    ICalculationObject* ico = calc.GetICalculationObject();
    EXPECT_EQ(ico->QueryInterface(IID_IDataSubscriber, &out), S_OK);
    EXPECT_EQ(out, calc._GetIDataSubscriber());
    EXPECT_EQ(ico->QueryInterface(IID_IDataPublisher, &out), S_OK);
    EXPECT_EQ(out, calc.GetIDataPublisher());
    EXPECT_EQ(ico->QueryInterface(IID_IUnitsObject, &out), S_OK);
    EXPECT_EQ(out, calc.GetIUnitsObject());
    EXPECT_EQ(calc.GetIUnitsObject()->QueryInterface(IID_ICalculationObject, &out), S_OK);
    EXPECT_EQ(out, ico);
    EXPECT_EQ(ico->QueryInterface(IID_IRegistry, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ico->AddRef(), 1u);
    EXPECT_EQ(ico->Release(), 1u);

    // Starts as non-null, as does reserved below, so that the null afterwards proves the call
    // cleared it.
    POSITION pos = reinterpret_cast<POSITION>(1);
    EXPECT_EQ(calc.GetIUnitsObject()->GetHeadPosition(pos), E_NOTIMPL);
    EXPECT_EQ(pos, nullptr);
    TqlVariant v;
    EXPECT_EQ(calc.GetIDataPublisher()->GetAttribute(static_cast<IDataSubscriber*>(nullptr), ATTR_cvxValue, v),
              E_NOTIMPL);
    void* reserved = &v;
    EXPECT_EQ(calc.GetIDataPublisher()->Reserved(reserved), E_FAIL);
    EXPECT_EQ(reserved, nullptr);

    FakeRegistry other;
    ico->SetRegistry(nullptr);  // the interface form stores even null
    calc.ReleaseRegistry();
    // The null took the place of reg without releasing it, so ReleaseRegistry had nothing to call.
    EXPECT_EQ(reg.releases, 0);
    ico->SetRegistry(&other);
    ico->SetInstance(4);
    calc.ReleaseRegistry();
    EXPECT_EQ(other.releases, 1);
}

// current holds the address now subscribed to, with zeros for none, and the call updates it
// together with the subscription. It is therefore input as well as output, and the caller must
// keep it between calls.
TEST_F(CalcBase, MovingAnAddressSubscription) {
    FakeNode& oldNode = reg.Add(Addr({kObj, 0x2001}));
    FakeNode& newNode = reg.Add(Addr({kObj, 0x2002}));
    RegistryIdType current[5] = {0, 0, 0, 0, 0};
    Address target = Addr({kObj, 0x2001});
    EXPECT_EQ(calc._SubscribeToAddressParameter(target.data(), current, ATTR_cvxValue), 1);
    EXPECT_EQ(oldNode.subs.size(), 1u);
    EXPECT_EQ(current[1], 0x2001u);
    Address next = Addr({kObj, 0x2002});
    EXPECT_EQ(calc._SubscribeToAddressParameter(next.data(), current, ATTR_cvxValue), 1);
    EXPECT_TRUE(oldNode.subs.empty());
    EXPECT_EQ(newNode.subs.size(), 1u);
    EXPECT_EQ(current[1], 0x2002u);
    EXPECT_EQ(calc._SubscribeToAddressParameter(next.data(), current, ATTR_cvxValue), 1);  // same: nothing
    EXPECT_EQ(newNode.subs.size(), 1u);
    EXPECT_EQ(reg.variables.refs, 0u);  // every proxy released

    // A failed move says so and leaves current naming what is subscribed.
    Address missing = Addr({kObj, 0x2099});
    // The old subscription ends before the new address is tried, so a failure leaves neither, and
    // current is zeroed to match.
    EXPECT_EQ(calc._SubscribeToAddressParameter(missing.data(), current, ATTR_cvxValue), 0);
    EXPECT_TRUE(newNode.subs.empty());
    EXPECT_EQ(current[0], 0u);
    oldNode.refuseSubscribe = true;
    EXPECT_EQ(calc._SubscribeToAddressParameter(target.data(), current, ATTR_cvxValue), 0);
    EXPECT_EQ(current[0], 0u);
    reg.variablesAvailable = false;
    EXPECT_EQ(calc._SubscribeToAddressParameter(next.data(), current, ATTR_cvxValue), 0);
}

// item names variable 1, whose target is 2. The result therefore describes Module.Speed: its
// units, one decimal, its range of -10 to 3000 and its address.
TEST_F(CalcBase, AddressParameters) {
    FakeVariables& vars = reg.variables;
    vars.vars[1] = {Addr({kObj, 0x2010}), "Module.Addr", "", 0, 2, {}};
    vars.vars[2] = {Addr({kObj, 0x2011}), "Module.Speed", "rpm", 1, 0,
                    {{ATTR_Min, TqlVariant(-10)}, {ATTR_Max, TqlVariant(3000)}}};
    vars.vars[3] = {Addr({kObj, 0x2012}), "Module.Empty", "", 0, 0, {}};
    RegistryIdType target[5] = {9, 9, 9, 9, 9};
    TqlVariant name;
    std::string units;
    int digits = 0, min = 0, max = 0;
    Address item = Addr({kObj, 0x2010});
    EXPECT_EQ(calc._GetAddressParameter(item.data(), target, name, units, digits, min, max), 1);
    EXPECT_EQ(name.GetText(), "Module.Speed");
    EXPECT_EQ(units, "rpm");
    EXPECT_EQ(digits, 1);
    EXPECT_EQ(min, -10);
    EXPECT_EQ(max, 3000);
    EXPECT_EQ(target[1], 0x2011u);
    EXPECT_EQ(target[2], 0u);

    // A missing limit makes the call report 0, but max is still set, to the largest int. Likewise
    // min falls back to the smallest, written below as a difference since 2147483648 does not fit
    // an int.
    vars.vars[2].attrs.erase(ATTR_Max);
    EXPECT_EQ(calc._GetAddressParameter(item.data(), target, name, units, digits, min, max), 0);
    EXPECT_EQ(max, 2147483647);
    Address empty = Addr({kObj, 0x2012});
    EXPECT_EQ(calc._GetAddressParameter(empty.data(), target, name, units, digits, min, max), 0);
    EXPECT_EQ(name.GetText(), "Unknown Variable");
    EXPECT_EQ(units, "?");
    EXPECT_EQ(min, -2147483647 - 1);
    EXPECT_EQ(vars.refs, 0u);

    plat::ScopedMessageBoxAnswer answer(IDOK);
    EXPECT_EQ(calc._SetAddressParameter(item.data(), TqlVariant("Module.Speed")), 1);
    EXPECT_EQ(vars.assigned, std::make_pair(1, std::string("Module.Speed")));
    EXPECT_EQ(vars.flags, (std::array<BOOL, 4>{0, 1, 1, 0}));
    vars.refusal = "Error: Module.Speed is not a numerical variable";
    EXPECT_EQ(calc._SetAddressParameter(item.data(), TqlVariant("Module.Speed")), 0);
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_EQ(answer.Shown()[0].text, "Error: Module.Speed is not a numerical variable");
    Address unknown = Addr({kObj, 0x2099});
    // The address has no handle, so the call fails before AssignAddressVariable and shows no
    // message; the count below stays 1.
    EXPECT_EQ(calc._SetAddressParameter(unknown.data(), TqlVariant("x")), 0);
    EXPECT_EQ(answer.Shown().size(), 1u);
    EXPECT_EQ(vars.refs, 0u);
}

// Subscript and GetValue take a position in the list, GetString and GetOffset take a value. With
// value 1 present twice, the first entry wins, On at position 1. Position 4 is past the end and
// gives an empty text or 0; -1 gives an empty text for the subscript but throws from GetValue.
TEST(Enumerators, LoadsTheSelectionList) {
    FakeUnits units;  // outlives the nodes that hold it
    FakeRegistry reg;
    units.pairs = {{0, "Off"}, {1, "On"}, {1, "Again"}, {65535, "All"}};
    FakeNode& node = reg.Add(Addr({kObj, 0x2001}));
    node.attrs[ATTR_cvxUnitsObject] = static_cast<IUnknown*>(&units);
    Address a = Addr({kObj, 0x2001});
    {
        tqlEnumerators e(&reg, a.data());
        EXPECT_EQ(e.GetSize(), 4);
        EXPECT_EQ(e.GetString(1), "On");
        EXPECT_EQ(e.GetOffset(0), 0);
        EXPECT_EQ(e.GetOffset(1), 1);
        EXPECT_EQ(e.GetValue(1), 1u);
        EXPECT_EQ(e[0], "Off");
        EXPECT_EQ(e[4], "");
        EXPECT_EQ(e[-1], "");
        EXPECT_EQ(e.GetValue(4), 0u);
        EXPECT_EQ(e.GetString(static_cast<unsigned short>(0xFFFF)), "All");
        // -1 is not folded into 0xFFFF, so it does not find All.
        EXPECT_EQ(e.GetString(-1), "");
        EXPECT_EQ(e.GetOffset(7), -1);
        EXPECT_THROW(e.GetValue(-1), CInvalidArgException);
        EXPECT_THROW(e[-2], CInvalidArgException);
    }
    EXPECT_EQ(units.refs, 2u);  // only the node's own reference remains
    tqlEnumerators byPublisher(static_cast<IDataPublisher*>(&node), static_cast<IDataSubscriber*>(nullptr));
    EXPECT_EQ(byPublisher.GetSize(), 4);
    tqlEnumerators byWindow(static_cast<IDataPublisher*>(&node), static_cast<HWND>(nullptr));
    EXPECT_EQ(byWindow.GetSize(), 4);
    FakeNode failing;
    tqlEnumerators none(static_cast<IDataPublisher*>(&failing), static_cast<IDataSubscriber*>(nullptr));
    EXPECT_EQ(none.GetSize(), 0);
    EXPECT_EQ(none[0], "");
    reg.variables.vars[5] = {a, "V", "", 0, 0, {}};
    reg.variables.vars[5].attrs[ATTR_cvxUnitsObject] = static_cast<IUnknown*>(&units);
    tqlEnumerators byHandle(&reg.variables, 5);
    EXPECT_EQ(byHandle.GetSize(), 4);
    // One reference from the start and one for each of the two stored attributes. The lists made
    // above are still alive, so they keep no reference after loading.
    EXPECT_EQ(units.refs, 3u);
}

}  // namespace
