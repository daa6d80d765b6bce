// Direct commands of the GUI thread against a device in memory: a command
// that gives up while its request still waits in the registry thread's queue
// leaves the queue, and a node deleted while a command waits for it (by the
// registry thread, by a message handled inside the wait) is never touched
// again.
#include "tests/registry/MemoryStreamIO.h"
#include "RegistryFixture.h"
#include "platform/winmsg.h"
#include "registry/RegNode.h"
#include "tests/drivelink/Env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

constexpr RegistryIdType kUnits = 0x5001, kName = 0x2001, kLength = 0x2017, kDecimal = 0x2018;
constexpr RegistryIdType kIndex = 0x5007, kIndexDistance = 0x2006;

bool Contains(const std::vector<BYTE>& packet, const std::vector<BYTE>& part) {
    return std::search(packet.begin(), packet.end(), part.begin(), part.end()) != packet.end();
}

// Answers the reads of DistUnits' length and decimal places; the first packet
// waits in the "device" until the test opens the gate, and a hook runs on the
// registry thread for every packet.
class GatedDevice : public MemoryStreamIO {
public:
    GatedDevice() {
        SetAnswerer([this](const std::vector<BYTE>& packet) {
            if (!m_first++) {
                inDevice.Set();
                gate.Wait(60000);
            }
            if (onPacket) onPacket(packet);
            if (Contains(packet, Words({kUnits, kLength, RID_Read})))
                Receive(Words({kUnits, kLength, RID_Read, 0, 5}));
            if (Contains(packet, Words({kUnits, kDecimal, RID_Read}))) Receive(Words({kUnits, kDecimal, RID_Read, 3}));
        });
    }
    plat::Event inDevice{true, false};
    plat::Event gate{true, false};
    std::function<void(const std::vector<BYTE>&)> onPacket;  // set before going online

private:
    int m_first = 0;  // the registry thread's only
};

class DirectWait : public testing::Test {
protected:
    void SetUp() override {
        // The device's answers (5 and 3) are within DistUnits' limits.
        reg = MakeRegistry(REG_KOR3, 28);
        reg->SetStreamIO(&io);
    }
    void TearDown() override {
        io.gate.Set();
        reg.reset();  // the thread is joined before the stream goes
    }
    dltest::IniEnv ini;
    GatedDevice io;
    std::unique_ptr<CoRegistry> reg;
};

TEST_F(DirectWait, AReadQueuedBehindOneThatGaveUpIsAnswered) {
    ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    // The registry thread is busy with the device (a read it sent waits for
    // its reply) while another read is queued and gives up.
    RegNode* length = reg->GetRegNode(Addr{kUnits, kLength});
    ASSERT_EQ(reg->_PutCmdDirect(*length, RID_Read, 0), S_OK);
    ASSERT_EQ(io.inDevice.Wait(60000), WAIT_OBJECT_0);
    ini.Set("Commhub", "DirectReadTimeout", "200");
    TqlVariant v;
    EXPECT_EQ(reg->_ReadDirect(Addr{kUnits, kName}, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0), E_FAIL);
    // A read queued behind it goes out as soon as the thread is free.
    RegNode* decimal = reg->GetRegNode(Addr{kUnits, kDecimal});
    ASSERT_EQ(reg->_PutCmdDirect(*decimal, RID_Read, 0), S_OK);
    std::shared_ptr<plat::Event> done;
    {
        auto guard = reg->Lock();
        done = decimal->GetCmdEventHandle();
    }
    io.gate.Set();
    ASSERT_EQ(done->Wait(60000), WAIT_OBJECT_0) << "the read behind the one that gave up was never sent";
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 3);
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kLength}), 5);
    // The read that gave up was never sent.
    for (const auto& packet : io.Sent()) EXPECT_FALSE(Contains(packet, Words({kUnits, kName, RID_Read})));
    ini.Set("Commhub", "DirectReadTimeout", "20000");
    EXPECT_EQ(reg->_ReadDirect(Addr{kUnits, kDecimal}, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0), S_OK);
}

// How the node goes while the command waits, and which command waits.
enum class Deleter { RegistryThread, MessageInTheWait };
enum class Command { Read, Write, WriteBehindPending, WriteNode };

struct DeletedCase {
    const char* name;
    Deleter deleter;
    Command command;
};

class DeletedWhileWaiting : public DirectWait, public testing::WithParamInterface<DeletedCase> {};

TEST_P(DeletedWhileWaiting, TheWaitEndsWithoutTouchingTheNode) {
    const DeletedCase c = GetParam();
    ini.Set("Commhub", "DirectReadTimeout", "20000");
    RegistryIdType instance = 0;
    ASSERT_EQ(reg->CreateInstance(Addr{kIndex}, RID_IndexInstance, instance), S_OK);
    const Addr distance{kIndex, instance, kIndexDistance};
    RegNode* node = reg->GetRegNode(distance);
    ASSERT_NE(node, nullptr);
    OpenLimits(*reg, distance);
    io.gate.Set();

    plat::Event deleted(true, false);
    auto remove = [&] {
        EXPECT_EQ(reg->DeleteInstance(Addr{kIndex, instance}), S_OK);
        deleted.Set();
    };
    // A handler of the GUI thread (a page's edit) deletes the instance when
    // the wait dispatches its message.
    plat::FunctionWindow page([&](UINT, WPARAM, LPARAM) -> LRESULT {
        remove();
        return 0;
    });
    if (c.deleter == Deleter::RegistryThread) {
        // The registry thread deletes it once the request went out.
        io.onPacket = [&](const std::vector<BYTE>&) {
            if (!deleted.IsSet()) remove();
        };
    }
    ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    if (c.command == Command::WriteBehindPending) {
        auto guard = reg->Lock();
        node->SetCmdPending(RID_Read, CMD_OTHER);  // busy: the write waits for it first
    }
    if (c.deleter == Deleter::MessageInTheWait) {
        ASSERT_TRUE(PostMessage(page.Handle(), WM_APP, 0, 0));
    }

    TqlVariant v(12);
    HRESULT hr = S_OK;
    switch (c.command) {
    case Command::Read: hr = reg->_ReadDirect(distance, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0); break;
    case Command::Write:
    case Command::WriteBehindPending: hr = reg->_WriteDirect(distance, v, 1); break;
    case Command::WriteNode: hr = reg->WriteNodeDirect(node, 1); break;
    }
    EXPECT_EQ(hr, E_HANDLE);
    // The wait ends as the node goes, inside DeleteInstance: a deleting
    // registry thread marks the deletion done a moment later.
    EXPECT_EQ(deleted.Wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(reg->GetRegNode(distance), nullptr);
    // The registry goes on: the next direct command is answered.
    EXPECT_EQ(reg->_ReadDirect(Addr{kUnits, kDecimal}, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0), S_OK);
    EXPECT_EQ(static_cast<int>(v), 3);
    reg.reset();  // joins the thread before the hook's captures go
}

std::string CaseName(const testing::TestParamInfo<DeletedCase>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Ways, DeletedWhileWaiting,
    testing::Values(DeletedCase{"ReadByTheRegistryThread", Deleter::RegistryThread, Command::Read},
                    DeletedCase{"ReadByAMessage", Deleter::MessageInTheWait, Command::Read},
                    DeletedCase{"WriteByTheRegistryThread", Deleter::RegistryThread, Command::Write},
                    DeletedCase{"WriteByAMessage", Deleter::MessageInTheWait, Command::Write},
                    DeletedCase{"BusyWriteByAMessage", Deleter::MessageInTheWait, Command::WriteBehindPending},
                    DeletedCase{"NodeWriteByTheRegistryThread", Deleter::RegistryThread, Command::WriteNode},
                    DeletedCase{"NodeWriteByAMessage", Deleter::MessageInTheWait, Command::WriteNode}),
    CaseName);

}  // namespace
