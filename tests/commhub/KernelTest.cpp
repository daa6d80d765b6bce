// The server end to end: a kernel with its tick thread, client channels and
// the engine, against a libmodbus RTU device on a pseudo-terminal.
#include "platform/folders.h"

#include <filesystem>
#include "CommhubEnv.h"
#include "commhub/CKernel.h"
#include "commhub/CommChannel.h"
#include "commhub/CommMessages.h"
#include "commhub/Modbus.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/MsgItem.h"
#include "datacell/UInt16.h"
#include "platform/gui/msgbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The device is started under this port number and the settings name the same one, which leads the
// kernel to the simulated line.
constexpr int kPort = 5;
// Lies within the MaxNode of 4 set below, so the search made for a broadcast channel finds it.
constexpr int kUnit = 2;

// The device is started once for the program; every test has its own kernel.
chtest::RtuDevice& Device() {
    // Runs once, on the first call, and the device is never deleted. A failed start is reported
    // but still returns the object, so the tests that follow fail at their own checks.
    static chtest::RtuDevice* device = [] {
        auto* d = new chtest::RtuDevice;
        if (!d->Start(chtest::Home().Dir(), kPort, kUnit)) ADD_FAILURE() << "no RTU device";
        return d;
    }();
    return *device;
}

using chtest::Client;

// Gives each test a fresh kernel on the shared device. A test connects a channel, queues items
// with OnRequest and then pumps messages, because answers and disconnect notices reach the client
// through its window. Channels are raw pointers that a test ends with DestroyWindow.
class Server : public ::testing::Test {
protected:
    void SetUp() override {
        Device();
        auto& env = chtest::Home();
        env.Reset();
        env.Set("Serial", "Port", std::to_string(kPort));
        env.Set("Serial", "Baud Rate", "19200");
        env.Set("Modbus", "MaxNode", "4");
        // A loaded machine may answer the 150 ms identity read late.
        env.Set("Commhub", "ExtraPacketTimeout", "2000");
        // No late replies come after a time-out here: the flush after one is short.
        env.Set("Commhub", "ErrorFlushTime", "20");
        // The settings above have to be in place before the kernel is created and initiated.
        kernel = std::make_unique<CKernel>();
        ASSERT_TRUE(kernel->Initiate());
    }
    void TearDown() override { kernel.reset(); }

    // Returns the channel even when the connection is refused, as the conflict test needs. The
    // state is checked with EXPECT, so a mismatch does not stop the caller.
    CommChannel* Connect(Client& client, AddressArray targets, BOOL exclusive = FALSE, CONNECT_STATE expect = CS_CONNECTED) {
        auto* channel = new CommChannel("Modbus");
        channel->SetClientWnd(client.wnd.Handle());
        EXPECT_EQ(channel->Connect(targets, nullptr, exclusive), expect);
        return channel;
    }

    // For a write the values are the data; for a read only their number matters, as the room for
    // the reply. An accepted item passes to the channel, while one that OnRequest refuses stays
    // with the caller.
    static MsgItem* Item(COMMAND command, int start, std::vector<uint16_t> values, DWORD id) {
        auto* item = new MsgItem;
        item->SetCommand(command);
        item->SetId(id);
        item->SetAtom(std::make_unique<UInt16>(static_cast<int>(values.size()), values.data()));
        item->SetPDI(std::make_unique<ModbusDataItem>("", start, static_cast<int>(values.size()), FG_HOLDING_REGISTER));
        return item;
    }

    std::unique_ptr<CKernel> kernel;
};

// Writes 777 and 778 to registers 21 and 22, then reads 20 to 23 to see that the neighbours were
// left alone. The device's registers start out holding their wire address, one less than the
// register number, so register 23 gives 22.
TEST_F(Server, ReadsAndWritesADeviceThroughTheTick) {
    Client client;
    CommChannel* channel = Connect(client, {kUnit});
    ASSERT_TRUE(channel->IsConnected());
    DevInfo info;
    ASSERT_TRUE(channel->GetDeviceInfo(kUnit, info));
    EXPECT_EQ(info.GetBrissenUniqueID(), 0x0B15);
    EXPECT_EQ(info.GetProductID(), 7);
    EXPECT_EQ(info.GetFirmwareRevBase(), 0x00010002u);
    WORD option1 = 0;
    EXPECT_TRUE(channel->GetDeviceOption1ID(kUnit, option1));
    EXPECT_EQ(option1, 11);
    // The channel was connected for unit 2 only, so nothing is known of unit 3.
    EXPECT_FALSE(channel->GetDeviceInfo(3, info));
    // The port is recorded in the settings while an engine uses it; it goes back to -1 when the
    // last channel leaves.
    EXPECT_EQ(chtest::Home().Get("Commhub", "ActivePort"), std::to_string(kPort));

    ASSERT_TRUE(channel->OnRequest(Item(MSG_WRITE, 21, {777, 778}, 1)));
    ASSERT_TRUE(chtest::PumpUntil([&] { return client.answers.size() == 1; }));
    EXPECT_EQ(client.answers[0]->GetStatus(), ER_OK);
    ASSERT_TRUE(channel->OnRequest(Item(MSG_READ, 20, {0, 0, 0, 0}, 2)));
    ASSERT_TRUE(chtest::PumpUntil([&] { return client.answers.size() == 2; }));
    const MsgItem& read = *client.answers[1];
    EXPECT_EQ(read.GetStatus(), ER_OK);
    EXPECT_EQ(read.GetId(), 2u);
    auto* atom = static_cast<UInt16*>(read.GetAtom());
    EXPECT_EQ(atom->GetData(0), 19);  // register 20 is wire address 19
    EXPECT_EQ(atom->GetData(1), 777);
    EXPECT_EQ(atom->GetData(2), 778);
    EXPECT_EQ(atom->GetData(3), 22);
    channel->DestroyWindow();
}

// Registers 100 to 109 and 115 to 119 are near enough to merge into one read of 20. Each item
// still gets its own answer: word 0 of the first is register 100, holding 99, and word 4 of the
// second is register 119, holding 118.
TEST_F(Server, ReadsQueuedInOneTickGoOutAsOneFrame) {
    Client client;
    CommChannel* channel = Connect(client, {kUnit});
    Modbus* engine = channel->GetProtocol();
    ASSERT_NE(engine, nullptr);
    // Traffic left over from connecting must end first, or its frames would be counted below.
    ASSERT_TRUE(chtest::PumpUntil([&] { return engine->GetSerialDevice().IsBusy() == FALSE; }));
    DWORD before = engine->GetInitiated();
    // Both reads are queued back to back, so that they wait together when the next frame is built.
    channel->OnRequest(Item(MSG_READ, 100, std::vector<uint16_t>(10), 1));
    channel->OnRequest(Item(MSG_READ, 115, std::vector<uint16_t>(5), 2));
    ASSERT_TRUE(chtest::PumpUntil([&] { return client.answers.size() == 2; }));
    EXPECT_EQ(engine->GetInitiated() - before, 1u);
    EXPECT_EQ(static_cast<UInt16*>(client.answers[0]->GetAtom())->GetData(0), 99);
    EXPECT_EQ(static_cast<UInt16*>(client.answers[1]->GetAtom())->GetData(4), 118);
    channel->DestroyWindow();
}

// An exception is still a reply, which proves that the line and the device work. Only the item
// fails, unlike a time-out, which costs the channel its connection.
TEST_F(Server, AnExceptionAnswersTheItemAndKeepsTheChannel) {
    Client client;
    CommChannel* channel = Connect(client, {kUnit});
    channel->OnRequest(Item(MSG_READ, 1500, {0}, 1));  // beyond the device's registers
    ASSERT_TRUE(chtest::PumpUntil([&] { return client.answers.size() == 1; }));
    EXPECT_EQ(client.answers[0]->GetStatus(), ER_EXCEPTION);
    EXPECT_TRUE(channel->IsConnected2());
    EXPECT_EQ(client.disconnects, 0);
    channel->DestroyWindow();
}

// The engine counts its channels. The first Disconnect leaves it running for the other channel;
// the second removes it and frees the port at once, without waiting for a tick.
TEST_F(Server, TwoChannelsShareOneEngineUntilBothLeave) {
    Client a, b;
    CommChannel* first = Connect(a, {kUnit});
    CommChannel* second = Connect(b, {kUnit});
    ASSERT_EQ(first->GetProtocol(), second->GetProtocol());
    EXPECT_EQ(first->GetProtocol()->m_nUseCount, 2);
    EXPECT_EQ(kernel->GetEngineCount(), 1u);
    first->Disconnect();
    EXPECT_EQ(kernel->GetEngineCount(), 1u);
    EXPECT_EQ(a.disconnects, 0);  // posted, not yet delivered
    second->Disconnect();
    EXPECT_EQ(kernel->GetEngineCount(), 0u);
    EXPECT_EQ(chtest::Home().Get("Commhub", "ActivePort"), "-1");
    ASSERT_TRUE(chtest::PumpUntil([&] { return a.disconnects == 1 && b.disconnects == 1; }));
    // Disconnecting clears the type but leaves the channel object alive, so DestroyWindow is still
    // needed.
    EXPECT_EQ(first->GetType(), "");
    first->DestroyWindow();
    second->DestroyWindow();
}

// Devices do not reply to a broadcast, so a read sent to address 0 could never be answered. The
// item comes back with ER_BROADCAST, and the channel stays usable for writes.
TEST_F(Server, ABroadcastReadIsAnsweredAtOnceAndNeverQueued) {
    Client client;
    CommChannel* channel = Connect(client, {0});
    ASSERT_TRUE(channel->IsConnected());  // one device found is enough for a broadcast channel
    channel->OnRequest(Item(MSG_READ, 1, {0}, 1));
    ASSERT_TRUE(chtest::PumpUntil([&] { return client.answers.size() == 1; }));
    EXPECT_EQ(client.answers[0]->GetStatus(), ER_BROADCAST);
    channel->DestroyWindow();
}

TEST_F(Server, ExclusiveChannelsRefuseSharedAddresses) {
    // Captures the message box of the refusal, which would otherwise wait for a user.
    plat::ScopedMessageBoxAnswer boxes;
    Client a, b, c;
    CommChannel* first = Connect(a, {kUnit}, TRUE);
    // One shared address is enough for a conflict, even though this channel does not ask for
    // exclusive use itself and unit 1 is free.
    CommChannel* second = Connect(b, {1, kUnit}, FALSE, CS_ADDRESS_CONFLICT);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The trailing space keeps an address such as 20 from matching.
    EXPECT_NE(boxes.Shown()[0].text.find("address 2 "), std::string::npos);
    EXPECT_EQ(boxes.Shown()[0].helpId, 14048u);
    EXPECT_FALSE(kernel->IsValidChannel(second));
    EXPECT_TRUE(kernel->IsConflict(kUnit));
    first->Disconnect();
    // With the exclusive holder gone, the same address can be connected again.
    CommChannel* third = Connect(c, {kUnit}, FALSE);
    EXPECT_TRUE(third->IsConnected2());
    first->DestroyWindow();
    second->DestroyWindow();
    third->DestroyWindow();
}

TEST_F(Server, ADeviceThatStopsAnsweringDropsTheChannelWithTheTimeOut) {
    Client client;
    CommChannel* channel = Connect(client, {kUnit});
    Device().Slave().Pause();
    // A short packet time-out of its own: the read gives up sooner, through
    // the same retries.
    MsgItem* read = Item(MSG_READ, 1, {0}, 1);
    read->GetPDI()->m_nPacketTimeout = 100;
    channel->OnRequest(read);
    bool done = chtest::PumpUntil([&] { return client.disconnects == 1; });
    // Resumes before the assertion, which would leave the test on failure and keep the shared
    // device paused for the tests after it.
    Device().Slave().Resume();
    ASSERT_TRUE(done);
    ASSERT_EQ(client.answers.size(), 1u);  // sent to the client before the drop
    EXPECT_EQ(client.answers[0]->GetStatus(), ER_TIMEOUT);
    EXPECT_FALSE(channel->IsConnected2());
    // The kernel has already dropped the channel, but the object lives on and can still tell the
    // reason until DestroyWindow.
    EXPECT_FALSE(kernel->IsValidChannel(channel));
    EXPECT_FALSE(channel->GetReasonForDisconnect().empty());
    // The engine lost its last channel and is gone after the tick.
    ASSERT_TRUE(chtest::PumpUntil([&] { return kernel->GetEngineCount() == 0; }));
    channel->DestroyWindow();
}

TEST_F(Server, AClientThatDropsItsChannelOnAFailedAnswerLeavesTheServerSound) {
    // As a document does: a failed answer makes the client destroy its
    // channel at once, from inside its handler.
    CommChannel* channel = nullptr;
    // These are declared before the window whose handler refers to them, so they are destroyed
    // after it.
    std::vector<std::unique_ptr<MsgItem>> answers;
    int disconnects = 0;
    plat::FunctionWindow client{[&](UINT msg, WPARAM, LPARAM l) -> LRESULT {
        if (msg == Qd_CC_EVENT) {
            // The message carries a raw pointer that the client now owns; wrapping it at once
            // frees it on every path.
            answers.emplace_back(reinterpret_cast<MsgItem*>(l));
            if (answers.back()->GetStatus() != ER_OK && channel) {
                // Destroys the channel while its own answer is being delivered, so the server must
                // not touch it after the handler returns. Clearing the pointer prevents a second
                // destruction.
                channel->DestroyWindow();
                channel = nullptr;
            }
            return 1;
        }
        if (msg == Qd_CC_DISCONNECT) ++disconnects;
        return 0;
    }};
    channel = new CommChannel("Modbus");
    channel->SetClientWnd(client.Handle());
    ASSERT_EQ(channel->Connect({kUnit}, nullptr, FALSE), CS_CONNECTED);
    Device().Slave().Pause();
    MsgItem* read = Item(MSG_READ, 1, {0}, 1);
    read->GetPDI()->m_nPacketTimeout = 100;
    channel->OnRequest(read);
    // The disconnect notice is expected as well, although the client has destroyed the channel by
    // then.
    const bool answered = chtest::PumpUntil([&] { return answers.size() == 1 && disconnects == 1; });
    Device().Slave().Resume();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answers[0]->GetStatus(), ER_TIMEOUT);
    // Shows that the handler really took the path that destroys the channel.
    EXPECT_EQ(channel, nullptr);
    ASSERT_TRUE(chtest::PumpUntil([&] { return kernel->GetEngineCount() == 0; }));
}

TEST_F(Server, ThePacketLogNeverShowsTheProgramKeyWords) {
    // The kernel from SetUp started without tracing. It is ended explicitly first, because
    // assigning directly would create the new kernel while the old one still runs.
    kernel.reset();
    chtest::Home().Set("Serial", "Trace", "1");
    kernel = std::make_unique<CKernel>();
    ASSERT_TRUE(kernel->Initiate());
    ASSERT_TRUE(kernel->IsTracing());
    Client client;
    CommChannel* channel = Connect(client, {kUnit});
    // The two writes differ in what the log may show: the data for register 9711 must be hidden,
    // the data for register 30 must appear.
    channel->OnRequest(Item(MSG_WRITE, 9711, {0x1234, 0x5678}, 1));
    channel->OnRequest(Item(MSG_WRITE, 30, {0x0ABC}, 2));
    ASSERT_TRUE(chtest::PumpUntil([&] { return client.answers.size() == 2; }));
    channel->DestroyWindow();
    kernel.reset();  // closes the log
    const std::string path = plat::PrivateLogFolder() + "modbus.log";
    // Only the owner may read or write the log, and nobody may execute it.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream in(path);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Proves that frames were logged at all; without this an empty log would pass the checks for
    // missing words.
    EXPECT_NE(log.find(" sent(queue): "), std::string::npos);
    EXPECT_NE(log.find("0a bc"), std::string::npos);  // other registers are shown
    EXPECT_EQ(log.find("12 34"), std::string::npos);
    EXPECT_EQ(log.find("56 78"), std::string::npos);
    // The unit and function code (2 and 16, a write of several registers) stay readable, and the
    // bytes after them are masked.
    EXPECT_NE(log.find("02 10 xx xx"), std::string::npos);
}

// A registry datagram written in several frames: the write of the key
// whose address and command are split across two frames is hidden in the
// packet log all the same, and the frames of other writes are shown.
TEST_F(Server, ThePacketLogHidesAGuardedWriteSplitAcrossTwoFrames) {
    kernel.reset();
    chtest::Home().Set("Serial", "Trace", "1");
    kernel = std::make_unique<CKernel>();
    ASSERT_TRUE(kernel->Initiate());
    Client client;
    CommChannel* channel = Connect(client, {kUnit});
    // The three writes cover registers 100 to 106 without a gap, but writes never combine, so each
    // has its own frame. The first ends with 0x50A9 in register 101 and the second goes on with
    // 0x2383 in 102. Neither frame shows the guarded write by itself, so the log has to remember
    // the end of one frame when it judges the next.
    channel->OnRequest(Item(MSG_WRITE, 100, {0x0ABC, 0x50A9}, 1));
    channel->OnRequest(Item(MSG_WRITE, 102, {0x2383, 0x0005, 0x5A3C, 0x7E81}, 2));
    channel->OnRequest(Item(MSG_WRITE, 106, {0x0DEF}, 3));
    ASSERT_TRUE(chtest::PumpUntil([&] { return client.answers.size() == 3; }));
    channel->DestroyWindow();
    kernel.reset();  // closes the log
    std::ifstream in(plat::PrivateLogFolder() + "modbus.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first frame is logged in full, although it carries the beginning of the guarded write.
    EXPECT_NE(log.find("0a bc 50 a9"), std::string::npos);
    EXPECT_EQ(log.find("5a 3c"), std::string::npos);
    EXPECT_EQ(log.find("7e 81"), std::string::npos);
}

TEST_F(Server, RequestsOnAnUnconnectedChannelStayWithTheCaller) {
    auto* channel = new CommChannel("Modbus");
    // Both calls get a borrowed pointer. Since a refusal leaves ownership here, the item is freed
    // exactly once, when the test ends.
    std::unique_ptr<MsgItem> item(Item(MSG_READ, 1, {0}, 1));
    EXPECT_FALSE(channel->OnRequest(item.get()));
    EXPECT_FALSE(channel->OnRequest(item.get(), kUnit));
    EXPECT_FALSE(channel->IsConnected());
    // Disconnecting a channel that was never connected is allowed and clears its type too.
    channel->Disconnect();
    EXPECT_EQ(channel->GetType(), "");
    channel->DestroyWindow();
}

TEST_F(Server, AnswersForAGoneClientAreDeleted) {
    auto client = std::make_unique<Client>();
    CommChannel* channel = Connect(*client, {kUnit});
    channel->OnRequest(Item(MSG_READ, 1, {0}, 1));
    client.reset();  // the window goes: the post fails and the channel deletes the item
    // No answer can arrive to wait for, so the engine is watched instead: a higher count shows
    // that the read went out, and an idle serial device that the exchange has ended.
    Modbus* engine = channel->GetProtocol();
    DWORD before = engine->GetInitiated();
    ASSERT_TRUE(chtest::PumpUntil([&] { return engine->GetInitiated() > before && !engine->GetSerialDevice().IsBusy(); }));
    channel->DestroyWindow();
}

}  // namespace
