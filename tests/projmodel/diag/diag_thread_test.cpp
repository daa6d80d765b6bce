// The log page's re-read flags under two threads: log changes reported from
// another thread while the GUI thread re-reads and leaves the page. Every
// suspension of polling is resumed exactly once. A log watcher whose page
// let go of it never calls that page again, while the reports go on.
#include "projmodel/diag/CalcLogObjects.h"
#include "projmodel/diag/vmLogPage.h"
#include "tests/corelib/FakeRegistry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

class CountingRegistry : public FakeRegistry {
public:
    HRESULT SuspendPolling(int suspend, const char*) override {
        std::lock_guard<std::mutex> g(lock);
        if (suspend) ++suspended;
        else ++resumed;
        return S_OK;
    }
    HRESULT WaitForPollToFinish(DWORD) override { return S_OK; }
    int Suspended() {
        std::lock_guard<std::mutex> g(lock);
        return suspended;
    }
    int Resumed() {
        std::lock_guard<std::mutex> g(lock);
        return resumed;
    }

    std::mutex lock;
    int suspended = 0;
    int resumed = 0;
};

class OneLogPage : public vmLogPage {
public:
    explicit OneLogPage(IRegistry* reg) : vmLogPage(4038, nullptr, nullptr, nullptr), m_reg(reg) {
        m_logs.push_back({4210, 1, "Log", 0x08, 44545, "Log_Window", {"#", "Code"}, {1.0f, 1.0f}, false, 0x5014,
                          0xA4FF, 0, {0x2090}, nullptr, "test-log"});
        m_fullMask = 0x0F;  // the three "Assignments" dialogs and the log's tab
    }
    IRegistry* Registry() const override { return m_reg; }

protected:
    void _EnableOnlineControls(BOOL) override {}
    int _CreateReport() override { return 1; }

private:
    IRegistry* m_reg;
};

TEST(LogPageFlags, EverySuspensionIsResumedOnce) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    CountingRegistry reg;
    reg.variablesAvailable = false;  // no rows: only the flags matter here
    OneLogPage page(&reg);
    page.DialogLoaded(4038);  // the page's own dialog: loaded
    page.DialogLoaded(4210);  // the last tab: active, the timer runs
    EXPECT_TRUE(page.IsTimerRunning());

    // Two changes before a tick suspend once; the tick resumes once.
    page.LogChanged(0);
    page.LogChanged(0);
    EXPECT_EQ(reg.Suspended(), 1);
    page.Tick();
    EXPECT_EQ(reg.Resumed(), 1);
    // The change that came during the read is read once more.
    EXPECT_TRUE(page.IsPending(0));
    page.Tick();
    EXPECT_FALSE(page.IsPending(0));
    EXPECT_EQ(reg.Suspended(), reg.Resumed());

    std::atomic<bool> stop{false};
    std::thread poller([&] {
        while (!stop.load()) page.LogChanged(0);
    });
    // Re-read while changes come in, until the other thread's changes have
    // been read a few times.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reg.Resumed() < 20 && std::chrono::steady_clock::now() < deadline) page.Tick();
    EXPECT_GE(reg.Resumed(), 20);
    page._CleanUpNode();  // left while changes still come in
    EXPECT_FALSE(page.IsTimerRunning());
    for (int i = 0; i < 50; ++i) page.Tick();
    stop = true;
    poller.join();
    EXPECT_FALSE(page.IsPending(0));
    EXPECT_EQ(reg.Suspended(), reg.Resumed());
    EXPECT_GT(reg.Suspended(), 2);
}

// A page left and shown again becomes active again: its log is followed
// and its timer runs on every visit.
TEST(LogPageFlags, ActiveAgainWhenShownAgain) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    CountingRegistry reg;
    reg.variablesAvailable = false;
    OneLogPage page(&reg);
    for (int visit = 0; visit < 2; ++visit) {
        page.DialogLoaded(4210);
        EXPECT_EQ(page.IsTimerRunning(), true) << visit;
        page.DialogLoaded(4038);
        page.LogChanged(0);
        EXPECT_TRUE(page.IsPending(0)) << visit;
        page._CleanUpNode();
        EXPECT_FALSE(page.IsTimerRunning());
        EXPECT_FALSE(page.IsPending(0));
    }
    EXPECT_EQ(reg.Suspended(), 2);
    EXPECT_EQ(reg.Resumed(), 2);
}

// Pages come and go while the registry thread keeps reporting changes of
// the watched log entry: once a page has let go of the watcher, the watcher
// never calls it, so the page may be deleted at once.
TEST(LogWatcher, APageThatLetGoIsNeverCalledAgain) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    CountingRegistry reg;
    reg.variablesAvailable = false;
    reg.interfaceRev = 28;
    const Address newest = Addr({0x5014, 0xA400, 0x2093});
    reg.Add(newest);
    CalcModuleFaultLogUpdate watcher;
    watcher.SetRegistry(&reg);
    ASSERT_EQ(watcher.Invoke(), 1);
    ASSERT_EQ(reg.Find(newest.data())->subs.size(), 1u);

    std::atomic<bool> stop{false};
    std::atomic<long> reports{0};
    std::thread registryThread([&] {
        for (long v = 1; !stop.load(); ++v) {
            TqlVariant value(v);
            reg.Find(newest.data())->Set(nullptr, ATTR_cvxValue, value);
            ++reports;
        }
    });
    // The registry thread ends with the test, also when an assertion ends it.
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join() {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    } join{stop, registryThread};
    // Waits for n more reports; false when the registry thread stopped
    // reporting (a broken watcher must fail the test, not hang it).
    auto moreReports = [&](long n) {
        const long target = reports.load() + n;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (reports.load() < target)
            if (std::chrono::steady_clock::now() > deadline) return false;
            else std::this_thread::yield();
        return true;
    };
    int calledWhileShown = 0;
    for (int round = 0; round < 100; ++round) {
        auto page = std::make_unique<OneLogPage>(&reg);
        page->DialogLoaded(4038);
        std::atomic<int> calls{0};
        watcher.SetOwner([p = page.get(), &calls] {
            ++calls;
            p->LogChanged(0);
        });
        // A few reports reach the page while it is shown.
        const bool came = moreReports(3);
        watcher.SetOwner({});
        ASSERT_TRUE(came) << round;
        const int seen = calls.load();
        page->_CleanUpNode();
        page.reset();
        if (seen > 0) ++calledWhileShown;
        // Reports keep coming: none reaches the page that let go.
        ASSERT_TRUE(moreReports(3)) << round;
        EXPECT_EQ(calls.load(), seen) << round;
    }
    stop = true;
    registryThread.join();
    EXPECT_GT(calledWhileShown, 0);
    EXPECT_EQ(reg.Suspended(), reg.Resumed());
    watcher.ReleaseRegistry();
}

}  // namespace
