// The register-mapped families' calculation objects over a small registry:
// the online calculation's texts, drive state and fault request, its
// display-online switch, the polling holders of the status and faults
// pages, and notifications from another thread, which reach the status
// text only on the GUI thread.
#include "QdFixture.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/calc/calcOnlineQd.h"
#include "altmodel/calc/calcOnlineTime.h"
#include "altmodel/calc/calcQdStatus.h"
#include "platform/profile.h"
#include "platform/winmsg.h"
#include "tests/registry/PrivateHome.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

using qdtest::QdRegistry;

PrivateHome g_home("altmodel_calc");

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "altmodel_calc_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// A registry node that notes the threads it is read on.
class WatchedNode : public FakeNode {
public:
    HRESULT GetAttribute(IDataSubscriber* s, AttributeIdEnum a, TqlVariant& v) override {
        {
            std::lock_guard<std::mutex> lock(m);
            threads.insert(std::this_thread::get_id());
        }
        return FakeNode::GetAttribute(s, a, v);
    }
    std::mutex m;
    std::set<std::thread::id> threads;
};

class QdOnline : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        reg.Set({0x5023, 0x2150}, 1);
        reg.Set({0x5019, 0x209C}, 0);
        reg.Set({0x509F, 0x23AB}, 1);
        reg.Set({0x5019, 0x2069}, 0);
        calc = uapp.GetCalcOnlineQd();
        calc->SetRegistry(&reg);
    }
    void TearDown() override {
        calc->ReleaseRegistry();
        WritePrivateProfileString("General", "DISPLAY_ONLINE", nullptr, GetINIFileName().c_str());
    }
    void Position(int raw, const char* units, int distDecimals = -1) {
        auto& pos = reg.Add(Addr({0x50A5, 0x204E}));
        pos.attrs[ATTR_cvxValue] = raw;
        pos.attrs[ATTR_UnitString] = units;
        if (distDecimals >= 0) reg.Set({0x50AD, 0x2355}, distDecimals);
    }
    QdRegistry reg{13, 30};
    CUAppQd uapp;
    calcOnlineQd* calc = nullptr;
};

// The models without user units show the raw position over 10000 and the
// raw velocity over 10; the others take their decimal places from the drive.
TEST_F(QdOnline, PositionAndVelocityTexts) {
    struct Case {
        int type;
        int raw;
        int decimals;  // -1: not in the registry
        const char* text;
    } cases[] = {{13, 123456, -1, "12.3456 Revs"}, {10, -5, -1, "-0.0005 Revs"}, {14, 12, 0, "12. Revs"},
                 {19, 123456, 3, "123.456 Revs"},  {18, 123456, 3, "12.3456 Revs"}};
    for (const Case& c : cases) {
        calc->ReleaseRegistry();  // lets go of the nodes before one is removed
        reg.registryType = c.type;
        reg.nodes.erase(Addr({0x50AD, 0x2355}));
        Position(c.raw, "Revs   ", c.decimals);
        calc->SetRegistry(&reg);
        calc->Invoke();
        EXPECT_EQ(calc->GetPosString(), c.text) << c.type;
    }
    auto& vel = reg.Add(Addr({0x50AE, 0x204F}));
    vel.attrs[ATTR_cvxValue] = 1234;
    vel.attrs[ATTR_UnitString] = "RPM";
    reg.registryType = 13;
    calc->ReleaseRegistry();
    calc->SetRegistry(&reg);
    calc->Invoke();
    EXPECT_EQ(calc->GetVelString(), "123.4 RPM");
}

// A drive that holds a fault is disabled whatever its enable input says.
TEST_F(QdOnline, DriveStateAndFaultRequest) {
    struct Case {
        int lines;
        int faults;  // Fault.DriveFaultsBitmap
        const char* text;
        int enabled;
    } cases[] = {{1, 0, "Drive Ready", 1},         {1, 0x8, "Drive Disabled", 0},
                 {1, 0x40000, "Drive Disabled", 0}, {0, 0x8, "Drive Disabled", 0},
                 {1, 0, "Drive Ready", 1},         {0, 0, "Drive Disabled", 0},
                 {0x10, 0, "Drive Disabled", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " " << c.faults);
        reg.Set({0x509F, 0x23AB}, c.lines);
        reg.Set({0x5019, 0x2069}, c.faults);
        EXPECT_EQ(calc->Invoke(), 1);
        EXPECT_EQ(uapp.GetStatusText(), c.text);
        EXPECT_EQ(uapp.IsDriveEnabled(), c.enabled);
    }
    // The request for the fault dialog leaves the text as it was.
    reg.Set({0x509F, 0x23AB}, 1);
    reg.Set({0x5019, 0x209C}, 1);
    EXPECT_EQ(calc->Invoke(), 1);
    EXPECT_EQ(uapp.GetStatusText(), "Drive Disabled");
    // Offline: the empty text, no request.
    reg.Set({0x5023, 0x2150}, 0);
    reg.online = false;
    EXPECT_EQ(calc->Invoke(), 1);
    EXPECT_EQ(uapp.GetStatusText(), "");
    // Without a container the object does nothing.
    calcOnlineQd alone;
    alone.SetRegistry(&reg);
    EXPECT_EQ(alone.Invoke(), 0);
}

// The display-online switch is read once, and again only after the user
// changed it, not on every run of the tick.
TEST_F(QdOnline, TheDisplayOnlineSwitchIsReadWhenItChanges) {
    const std::string ini = GetINIFileName();
    reg.Set({0x5023, 0x2150}, 0);
    reg.online = false;
    WritePrivateProfileString("General", "DISPLAY_ONLINE", "1", ini.c_str());
    calc->Invoke();
    EXPECT_EQ(calc->GetOnlineStatus(), 1u);
    WritePrivateProfileString("General", "DISPLAY_ONLINE", "0", ini.c_str());
    calc->Invoke();
    EXPECT_EQ(calc->GetOnlineStatus(), 1u);  // not read again
    calc->ReloadDisplayOnline();
    calc->Invoke();
    EXPECT_EQ(calc->GetOnlineStatus(), 0u);
    for (const char* value : std::initializer_list<const char*>{"99", nullptr, "5"}) {
        WritePrivateProfileString("General", "DISPLAY_ONLINE", value, ini.c_str());
        calc->ReloadDisplayOnline();
        calc->Invoke();
        EXPECT_EQ(calc->GetOnlineStatus(), value && std::string(value) == "5" ? 1u : 0u) << (value ? value : "absent");
    }
}

// A polled row's change notified on the registry's thread is handed to the
// GUI thread: the object reads the registry and sets the status text there.
TEST_F(QdOnline, NotificationsFromTheRegistryThreadRunOnTheGuiThread) {
    // The registry holds the node without owning it (its nodes have no
    // virtual destructor); the test owns it.
    auto watched = std::make_unique<WatchedNode>();
    WatchedNode* lines = watched.get();
    lines->attrs[ATTR_cvxValue] = 0;
    struct Lend {
        QdRegistry& reg;
        Address key;
        ~Lend() { reg.nodes[key].release(); }
    } lend{reg, Addr({0x509F, 0x23AB})};
    reg.nodes[lend.key].reset(lines);
    calc->ReleaseRegistry();
    calc->SetRegistry(&reg);
    calc->Invoke();
    lines->attrs[ATTR_cvxValue] = 1;
    std::atomic<bool> done{false};
    std::thread registry([&] {
        for (int i = 0; i < 200; ++i) calc->OnAttributeChange(ATTR_cvxValue, 6);
        done = true;
    });
    std::string seen;
    while (!done) seen = uapp.GetStatusText();  // the status bar keeps reading meanwhile
    registry.join();
    QElapsedTimer t;
    t.start();
    while (uapp.GetStatusText() != "Drive Ready" && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(uapp.GetStatusText(), "Drive Ready");
    {
        std::lock_guard<std::mutex> lock(lines->m);
        EXPECT_EQ(lines->threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
    calc->ReleaseRegistry();  // before the node goes
}

TEST(QdPollHolders, PollWhileEnabledAndNeverAgainAfterALateNotification) {
    App();
    QdRegistry reg(19, 30);
    const std::vector<Address> rows = {Addr({0x509B, 0x2093}), Addr({0x509B, 0x210C}), Addr({0x509B, 0x2300}),
                                       Addr({0x5022, 0x2149}), Addr({0x5022, 0x214A}), Addr({0x50A5, 0x2104})};
    for (const Address& a : rows) reg.Add(a);
    calcQdStatus status;
    calcOnlineTime time;
    status.SetRegistry(&reg);
    time.SetRegistry(&reg);
    auto polled = [&](const Address& a, IDataSubscriber* s) {
        for (const FakeNode::Sub& sub : reg.Find(a.data())->subs)
            if (sub.s == s && sub.poll == 1) return true;
        return false;
    };
    IDataSubscriber* statusSub = nullptr;
    IDataSubscriber* timeSub = nullptr;
    status.QueryInterfaceOf(IID_IDataSubscriber, reinterpret_cast<void**>(&statusSub));
    time.QueryInterfaceOf(IID_IDataSubscriber, reinterpret_cast<void**>(&timeSub));
    status.SetPollingEnable(1);
    time.SetPollingEnable(1);
    for (const Address& a : rows) EXPECT_TRUE(polled(a, statusSub));
    EXPECT_TRUE(polled(rows[0], timeSub));
    EXPECT_FALSE(polled(rows[3], timeSub));
    status.SetPollingEnable(2);  // anything but 1 lets go
    time.SetPollingEnable(0);
    for (const Address& a : rows) EXPECT_FALSE(polled(a, statusSub) || polled(a, timeSub));
    status.OnAttributeChange(ATTR_cvxValue, 0);  // late: nothing is subscribed again
    EXPECT_FALSE(status.IsPolling());
    EXPECT_FALSE(polled(rows[0], statusSub));
    // The module serial number belongs to registry type 19 only.
    reg.registryType = 11;
    status.SetPollingEnable(1);
    EXPECT_TRUE(polled(rows[3], statusSub));
    EXPECT_FALSE(polled(rows[4], statusSub));
    status.SetPollingEnable(0);
}

}  // namespace
