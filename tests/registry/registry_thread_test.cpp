// The registry thread against a stream that takes requests and never
// answers: polling, the poll deadline, suspension, the go-offline request
// and destruction while the thread works.
#include "tests/registry/MemoryStreamIO.h"
#include "RegistryFixture.h"
#include "platform/gui/msgbox.h"
#include "registry/RegNode.h"
#include "tests/drivelink/Env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr RegistryIdType kUnits = 0x5001, kDecimal = 0x2018;
constexpr RegistryIdType kIndex = 0x5007, kIndexDistance = 0x2006;

// Tells the test of every packet the registry flushes.
class WatchedStream : public MemoryStreamIO {
public:
    WatchedStream() {
        SetAnswerer([this](const std::vector<BYTE>&) { flushed.Set(); });
    }
    plat::Event flushed{false, false};
};

class RegistryThread : public testing::Test {
protected:
    void SetUp() override {
        ini.Set("General", "POLL_RATE", "20");
        reg = MakeRegistry(REG_KOR3, 28);
        reg->SetStreamIO(&io);
    }
    void TearDown() override {
        reg.reset();  // the thread is joined before the stream goes
    }
    dltest::IniEnv ini;
    WatchedStream io;
    std::unique_ptr<CoRegistry> reg;
};

TEST_F(RegistryThread, OfflineItNeverTouchesTheStream) {
    RegNode* node = reg->GetRegNode(Addr{kUnits, kDecimal});
    RecordingSubscriber sub;
    node->Subscribe(&sub, ATTR_cvxValue, 1, 1);
    reg->SuspendPolling(0, "test");
    EXPECT_EQ(io.flushed.Wait(200), WAIT_TIMEOUT);
    EXPECT_TRUE(io.Sent().empty());
    EXPECT_EQ(reg->WaitForPollToFinish(0), S_OK);
    node->_UnSubscribe(&sub, ATTR_cvxValue);
}

TEST_F(RegistryThread, SuspensionCountsAndNeverGoesBelowZero) {
    EXPECT_EQ(reg->GetSuspendCount(), 0);
    reg->SuspendPolling(0, nullptr);
    EXPECT_EQ(reg->GetSuspendCount(), 0);
    ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    EXPECT_EQ(reg->GetSuspendCount(), 1);  // going online suspends polling
    EXPECT_FALSE(reg->IsPoll());
    EXPECT_EQ(reg->ForcePolling(1), 0);
    EXPECT_TRUE(reg->IsPoll());
    EXPECT_EQ(reg->ForcePolling(0), 1);
    reg->SuspendPolling(0, "a");
    reg->SuspendPolling(0, "b");
    EXPECT_EQ(reg->GetSuspendCount(), 0);
    EXPECT_TRUE(reg->IsPoll());
}

TEST_F(RegistryThread, ASilentDeviceEndsThePollCycleAfterItsDeadline) {
    // A short poll time-out keeps the wait for the silent device brief; it
    // is still long enough that a loaded machine, which may keep this thread
    // waiting a while, checks the cycle before it is given up and counts the
    // reads before the next one goes out.
    constexpr DWORD kPollTimeoutMs = 3000;
    reg = std::make_unique<CoRegistry>(nullptr, kPollTimeoutMs);
    ASSERT_EQ(reg->Create(REG_KOR3, static_cast<RevEnum>(28)), S_OK);
    reg->_SetCreated();
    reg->SetStreamIO(&io);
    RegNode* node = reg->GetRegNode(Addr{kUnits, kDecimal});
    RecordingSubscriber sub;
    // Polled for its device value, as a log list polls its entries.
    node->Subscribe(&sub, ATTR_korValue, 1, 1);
    ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    reg->SuspendPolling(0, "Release polling");
    ASSERT_EQ(io.flushed.Wait(60000), WAIT_OBJECT_0);
    // The cycle reads every polled node (calculation objects poll some too).
    const std::vector<BYTE> read{0x50, 0x01, 0x20, 0x18, 0x00, 0x04};
    const std::vector<BYTE> first = io.Sent().front();
    EXPECT_NE(std::search(first.begin(), first.end(), read.begin(), read.end()), first.end());
    EXPECT_GE(reg->GetPollCount(), 1u);
    EXPECT_EQ(reg->WaitForPollToFinish(0), S_FALSE);
    // Nothing ever comes back; the cycle is given up and the read sent again.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(io.flushed.Wait(60000), WAIT_OBJECT_0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kPollTimeoutMs / 2));
    EXPECT_EQ(io.Sent().size(), 2u);
    node->_UnSubscribe(&sub, ATTR_korValue);
}

// A node whose poll read is out when its instance is deleted never gets a
// reply its node could take: the cycle stops counting it at once, so the
// cycle ends with the replies of the nodes that remain instead of waiting
// out the poll time-out every time a selector or a program drops instances.
TEST_F(RegistryThread, AnInstanceDeletedWhileItsPollReadIsOutLeavesTheCycle) {
    // A poll time-out far beyond the test: only replies end a cycle.
    reg = std::make_unique<CoRegistry>(nullptr, 600000);
    ASSERT_EQ(reg->Create(REG_KOR3, static_cast<RevEnum>(28)), S_OK);
    reg->_SetCreated();
    reg->SetStreamIO(&io);
    RegistryIdType instance = 0;
    ASSERT_EQ(reg->CreateInstance(Addr{kIndex}, RID_IndexInstance, instance), S_OK);
    RegNode* distance = reg->GetRegNode(Addr{kIndex, instance, kIndexDistance});
    ASSERT_NE(distance, nullptr);
    RecordingSubscriber sub;
    distance->Subscribe(&sub, ATTR_korValue, 1, 1);
    ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    reg->SuspendPolling(0, "Release polling");
    ASSERT_EQ(io.flushed.Wait(60000), WAIT_OBJECT_0);
    const std::vector<BYTE> read = Words({kIndex, instance, kIndexDistance, RID_Read});
    const std::vector<BYTE> first = io.Sent().front();
    ASSERT_NE(std::search(first.begin(), first.end(), read.begin(), read.end()), first.end());
    const unsigned out = reg->GetPollCount();
    ASSERT_GE(out, 1u);
    distance->_UnSubscribe(&sub, ATTR_korValue);
    ASSERT_EQ(reg->DeleteInstance(Addr{kIndex, instance}), S_OK);
    EXPECT_EQ(reg->GetPollCount(), out - 1);
}

TEST_F(RegistryThread, AStreamErrorTakesItOfflineAtTheNextHeartbeat) {
    ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    EXPECT_EQ(reg->OnSysTimer(0, 0), S_OK);
    reg->SetStreamError("Connection lost", 1);
    EXPECT_FALSE(reg->IsOnline());
    EXPECT_EQ(reg->GetRequestOffline(), CoRegistry::REQ_GO_OFFLINE);
    std::vector<std::string> shown;
    auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    });
    EXPECT_EQ(reg->OnSysTimer(0, 0), E_FAIL);
    plat::SetMessageBoxAnswerer(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Disconnecting\n\nProblem: - Connection lost\n\nSolution: Check your connections.  Try again");
    EXPECT_EQ(reg->GetRegistrySubstate(), REGSUB_OFFLINE);
    EXPECT_EQ(IntOf(*reg, Addr{0x5023, 0x2150}), 0);
    // Online again: the request was handled, nothing is shown twice.
    ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    EXPECT_TRUE(reg->IsOnline());
    EXPECT_EQ(IntOf(*reg, Addr{0x5023, 0x2150}), 1);
}

// Sends like the document's device stream: a packet whenever its 240-byte
// out buffer fills, and on a flush. Each packet waits in the "device" until
// the test opens the gate.
class SlowDeviceStream : public MemoryStreamIO {
public:
    static constexpr int kPacketBytes = 240;
    SlowDeviceStream() {
        SetAnswerer([this](const std::vector<BYTE>&) {
            inDevice.Set();
            gate.Wait(120000);  // past the test's own wait for the lock
        });
    }
    HRESULT Write(const BYTE* data, int n) override {
        while (n > 0) {
            const int take = std::min(n, kPacketBytes - m_pending);
            MemoryStreamIO::Write(data, take);
            m_pending += take;
            data += take;
            n -= take;
            if (m_pending == kPacketBytes) Flush();
        }
        return S_OK;
    }
    HRESULT WriteArray(const std::vector<BYTE>* data) override {
        return Write(data->data(), static_cast<int>(data->size()));
    }
    HRESULT Flush() override {
        m_pending = 0;
        return MemoryStreamIO::Flush();
    }
    plat::Event inDevice{true, false};
    plat::Event gate{true, false};

private:
    int m_pending = 0;  // the registry thread's only
};

void CollectLeaves(RegNode* node, std::vector<RegNode*>& leaves) {
    if (node->Children().empty()) {
        leaves.push_back(node);
        return;
    }
    for (const auto& child : node->Children()) CollectLeaves(static_cast<RegNode*>(child.get()), leaves);
}

TEST_F(RegistryThread, APollCycleLargerThanAPacketNeverHoldsTheLockWhileTheDeviceAnswers) {
    SlowDeviceStream slow;
    reg->SetStreamIO(&slow);
    std::vector<RegNode*> polled;
    CollectLeaves(reg->GetDataRoot(), polled);
    // Enough reads for more than one packet (a read takes at least 6 bytes).
    ASSERT_GT(polled.size(), 100u);
    polled.resize(100);
    RecordingSubscriber sub;
    for (RegNode* node : polled) node->Subscribe(&sub, ATTR_cvxValue, 1, 1);
    ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    reg->SuspendPolling(0, "Release polling");
    ASSERT_EQ(slow.inDevice.Wait(60000), WAIT_OBJECT_0);
    // The device is answering the first packet; a getter on another thread
    // takes the registry lock meanwhile.
    plat::Event took(true, false);
    std::thread getter([&] {
        auto guard = reg->Lock();
        took.Set();
    });
    const bool tookIt = took.Wait(60000) == WAIT_OBJECT_0;
    slow.gate.Set();
    getter.join();
    EXPECT_TRUE(tookIt) << "the registry lock was held while the device answered";
    reg->_SetOnlineStatus(0);
    for (RegNode* node : polled) node->_UnSubscribe(&sub, ATTR_cvxValue);
    reg.reset();
}

TEST_F(RegistryThread, DestroyingWhileOnlineJoinsTheThread) {
    for (int i = 0; i < 10; ++i) {
        auto r = MakeRegistry(REG_KOR3, 28);
        WatchedStream s;
        r->SetStreamIO(&s);
        RegNode* node = r->GetRegNode(Addr{kUnits, kDecimal});
        RecordingSubscriber sub;
        node->Subscribe(&sub, ATTR_cvxValue, 1, 1);
        ASSERT_EQ(r->_SetOnlineStatus(1), S_OK);
        r->SuspendPolling(0, "Release polling");
        if (i % 2) s.flushed.Wait(1000);
        node->_UnSubscribe(&sub, ATTR_cvxValue);
        r.reset();
    }
}

}  // namespace
