// The flash handshakes, the diagnostic counters and the block stream end to
// end: a kernel with its tick thread and channels against the boot loaders
// and the registry stream of the simulated device on a pseudo-terminal, and
// the broadcast confirmation against a pymodbus device.
#include "CommhubEnv.h"
#include "commhub/CDefaults.h"
#include "commhub/CKernel.h"
#include "commhub/CommChannel.h"
#include "commhub/FlashProtocol.h"
#include "commhub/FshDevInfo.h"
#include "commhub/FshItem.h"
#include "commhub/ModbusDataItem.h"
#include "datacell/String.h"
#include "datacell/UInt16.h"
#include "tests/sim/SimDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPort = 7;
constexpr DWORD kBusyLimitMs = 1000;

SimDevice& Sim() { return SimDevice::Shared(); }

MsgItem* Flash(COMMAND command, int16_t key, std::vector<WORD> words) {
    auto* item = new FshItem(key, static_cast<int32_t>(words.size()));
    item->SetCommand(command);
    item->SetAtom(std::make_unique<UInt16>(static_cast<int>(words.size()), words.data()));
    return item;
}

// The counter requests as the upgrade worker builds them.
MsgItem* Counters(COMMAND command) {
    auto* item = new MsgItem;
    item->SetCommand(command);
    item->SetAtom(std::make_unique<UInt16>(1, nullptr));
    item->SetPDI(std::make_unique<ModbusDataItem>(command == FSH_CLEAR_DIAG_COUNT ? "ClearDiagCounters" : "QueryDiagCounters", 9999, 1,
                                                  FG_HOLDING_REGISTER));
    return item;
}

std::vector<WORD> Words(const MsgItem& item) {
    std::vector<WORD> out;
    if (const auto* atom = dynamic_cast<const UInt16*>(item.GetAtom()))
        for (int i = 0; i < atom->GetArraySize(); ++i) out.push_back(atom->GetData(i));
    return out;
}

class BootLine : public ::testing::Test {
protected:
    void SetUp() override {
        SimDevice& sim = Sim();
        ASSERT_TRUE(sim.Ok());
        auto& env = chtest::Home();
        env.Reset();
        plat::MapComPort(kPort, sim.RtuPath());
        env.Set("Serial", "Port", std::to_string(kPort));
        env.Set("Serial", "Baud Rate", "19200");
        env.Set("Modbus", "MaxNode", "5");
        env.Set("Commhub", "ExtraPacketTimeout", "2000");
        // No late replies come after a time-out here: the flush after one is short.
        env.Set("Commhub", "ErrorFlushTime", "20");
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"bootloader_clear"})"));
        // The drive and the register-mapped drive stay out of the search.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"unit","value":40})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"regmap_unit","value":41})"));
    }
    void TearDown() override { kernel.reset(); }

    void Loader(int unit, int revision, int group = 1, int subgroup = 2) {
        ASSERT_TRUE(Sim().Cmd("{\"cmd\":\"bootloader\",\"unit\":" + std::to_string(unit) + ",\"revision\":" + std::to_string(revision) +
                              ",\"group\":" + std::to_string(group) + ",\"subgroup\":" + std::to_string(subgroup) + "}"));
    }
    void LoaderSet(int unit, const char* key, const std::string& value) {
        ASSERT_TRUE(Sim().Cmd("{\"cmd\":\"bootloader_set\",\"unit\":" + std::to_string(unit) + ",\"key\":\"" + key + "\",\"value\":" + value +
                              "}"));
    }
    void StartKernel() {
        kernel = std::make_unique<CKernel>([] { return std::make_unique<FlashProtocol>(SerialDevice::DefaultSetupRunner(), kBusyLimitMs); });
        ASSERT_TRUE(kernel->Initiate());
    }
    // Searches of all devices stop at the last loader: every unit a search
    // asks answers, so none waits out its time-outs.
    static void SearchUpTo(int lastUnit) { chtest::Home().Set("Modbus", "MaxNode", std::to_string(lastUnit)); }
    CommChannel* Connect(AddressArray targets) {
        auto* channel = new CommChannel("Modbus");
        channel->SetClientWnd(client.wnd.Handle());
        EXPECT_EQ(channel->Connect(targets, nullptr, FALSE), CS_CONNECTED);
        return channel;
    }
    // Queues the item and waits for its answer.
    const MsgItem* Ask(CommChannel* channel, MsgItem* item, int limitMs = 60000) {
        const size_t before = client.answers.size();
        EXPECT_TRUE(channel->OnRequest(item));
        if (!chtest::PumpUntil([&] { return client.answers.size() > before; }, limitMs)) return nullptr;
        return client.answers.back().get();
    }
    std::vector<int32_t> Outcomes(CommChannel* channel, std::vector<WORD> addresses) {
        std::vector<std::unique_ptr<FshDevInfo>> records;
        std::list<CObject*> list;
        for (WORD a : addresses) {
            records.push_back(std::make_unique<FshDevInfo>(a));
            list.push_back(records.back().get());
        }
        EXPECT_TRUE(channel->GetBroadcastDevices(list));
        std::vector<int32_t> out;
        for (const auto& r : records) out.push_back(r->m_nStatus);
        return out;
    }

    chtest::Client client;
    std::unique_ptr<CKernel> kernel;
};

TEST_F(BootLine, TheSearchFindsTheLoadersWithTheirIdentity) {
    Loader(1, 1, 1, 2);
    Loader(3, 3, 1, 5);
    SearchUpTo(3);
    StartKernel();
    CommChannel* channel = Connect({0});
    EXPECT_EQ(channel->GetProtocol()->GetFoundDevices(), (AddressArray{1, 3}));
    DevInfo info;
    ASSERT_TRUE(channel->GetDeviceInfo(3, info));
    EXPECT_EQ(info.GetProductGroup(), 1);
    EXPECT_EQ(info.GetProductSubGroup(), 5);
    EXPECT_EQ(info.GetInterfaceRevBase(), 3);
    EXPECT_FALSE(channel->GetDeviceInfo(2, info));
    channel->DestroyWindow();
}

// One device: write (or read back) through the handshake of its revision,
// with the boot loader ending well, with an error, or staying busy.
TEST_F(BootLine, SingleHandshakeEndsWithTheLoadersStatus) {
    struct Case {
        int revision;
        WORD type;
        COMMAND command;
        const char* result;
        int busyPolls;
        int32_t status;
        std::vector<WORD> data;  // the words read back, when checked
    } cases[] = {
        {1, 0x0102, FSH_WRITE, "\"ok\"", 3, ER_OK, {}},
        {1, 0x0102, FSH_READ, "\"ok\"", 2, ER_OK, {100, 101, 102, 103, 104, 105, 106, 107}},
        {1, 0x0102, FSH_WRITE, "\"checksum\"", 1, ER_FSH_CHECKSUM, {}},
        {2, 0x0102, FSH_WRITE, "\"start\"", 0, ER_FSH_START, {}},
        {2, 0x0102, FSH_WRITE, "\"ok\"", -1, ER_FSH_DEVICE, {}},
        {3, 0x0105, FSH_WRITE, "\"ok\"", 4, ER_OK, {}},
        {3, 0x0105, FSH_WRITE, "\"write\"", 2, ER_FSH_WRITE, {}},
        {3, 0x0105, FSH_WRITE, "\"ok\"", -1, ER_FSH_BUSY, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.revision) + " " + c.result + " " + std::to_string(c.busyPolls));
        ASSERT_TRUE(Sim().Cmd(R"({"cmd":"bootloader_clear"})"));
        Loader(3, c.revision, c.type >> 8, c.type & 0xFF);
        LoaderSet(3, "result", c.result);
        LoaderSet(3, "busy_polls", std::to_string(c.busyPolls));
        StartKernel();
        CommChannel* channel = Connect({3});
        channel->SetFshProgrammingRev(static_cast<WORD>(c.revision), c.type);
        // Data blocks of more than 8 bytes go through the command register.
        const int words = c.revision >= 3 ? 3 : 8;
        channel->SetFshSectorSize(static_cast<WORD>(words));
        std::vector<WORD> payload = c.command == FSH_READ ? std::vector<WORD>{100} : std::vector<WORD>{0x1111, 0x2222, 0x3333};
        payload.resize(static_cast<size_t>(words));
        const MsgItem* answer = Ask(channel, Flash(c.command, 5, payload));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->GetStatus(), c.status);
        if (!c.data.empty()) {
            EXPECT_EQ(Words(*answer), c.data);
        }
        EXPECT_TRUE(channel->IsConnected2());  // later steps only answer the item
        if (c.status == ER_OK && c.command == FSH_WRITE) {
            std::string state = Sim().Command(R"({"cmd":"bootloader_get","unit":3})");
            EXPECT_NE(state.find("[4369, 8738, 13107"), std::string::npos) << state;
        }
        channel->DestroyWindow();
        kernel.reset();
        client.answers.clear();
    }
}

TEST_F(BootLine, AFirstWriteThatTimesOutDropsTheChannelWithItsStatus) {
    Loader(3, 1);
    StartKernel();
    CommChannel* channel = Connect({3});
    channel->SetFshProgrammingRev(1, 0x0102);
    ASSERT_TRUE(Sim().Cmd(R"({"cmd":"fault","kind":"timeout","fn":16,"count":-1})"));
    const MsgItem* answer = Ask(channel, Flash(FSH_WRITE, 5, {1, 2}));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetStatus(), ER_TIMEOUT);
    EXPECT_TRUE(chtest::PumpUntil([&] { return client.disconnects > 0; }));
    EXPECT_FALSE(channel->IsConnected2());
    channel->DestroyWindow();
}

// The broadcast handshake as the upgrade runs it: clear the counters, write
// to all, read each device's outcome, then check the counters. A device that
// missed the broadcasts ends well in the handshake (it never started) and is
// caught only by its counter.
TEST_F(BootLine, BroadcastHandshakeIsConfirmedDeviceByDevice) {
    for (int revision : {1, 3}) {
        SCOPED_TRACE(revision);
        const WORD type = revision >= 3 ? 0x0105 : 0x0102;
        ASSERT_TRUE(Sim().Cmd(R"({"cmd":"bootloader_clear"})"));
        for (int unit : {1, 2, 3}) Loader(unit, revision, type >> 8, type & 0xFF);
        LoaderSet(2, "busy_polls", "2");
        LoaderSet(3, "miss_broadcasts", "5");
        SearchUpTo(3);
        StartKernel();
        CommChannel* channel = Connect({0});
        channel->SetFshProgrammingRev(static_cast<WORD>(revision), type);
        const WORD words = revision >= 3 ? 3 : 8;
        channel->SetFshSectorSize(words);

        const MsgItem* cleared = Ask(channel, Counters(FSH_CLEAR_DIAG_COUNT));
        ASSERT_NE(cleared, nullptr);
        EXPECT_EQ(cleared->GetStatus(), ER_OK);
        const MsgItem* written = Ask(channel, Flash(FSH_WRITE, 5, std::vector<WORD>(words, 7)));
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->GetStatus(), ER_OK);
        EXPECT_EQ(Outcomes(channel, {1, 2, 3, 9}), (std::vector<int32_t>{ER_OK, ER_OK, ER_OK, ER_FSH_UNKNOWN}));
        const MsgItem* checked = Ask(channel, Counters(FSH_QUERY_DIAG_COUNT));
        ASSERT_NE(checked, nullptr);
        EXPECT_EQ(checked->GetStatus(), ER_OK);
        EXPECT_EQ(Outcomes(channel, {1, 2, 3}), (std::vector<int32_t>{ER_OK, ER_OK, ER_QUERY_DIAG}));
        channel->DestroyWindow();
        kernel.reset();
        client.answers.clear();
    }
}

TEST_F(BootLine, ABroadcastWithoutDevicesInGoodStandingIsAFailure) {
    Loader(1, 1);
    SearchUpTo(1);
    StartKernel();
    CommChannel* channel = Connect({0});
    channel->SetFshProgrammingRev(1, 0x0102);
    // No counters cleared: the engine has no flash devices yet.
    const MsgItem* written = Ask(channel, Flash(FSH_WRITE, 5, {1, 2}));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->GetStatus(), ER_BCAST_FAIL);
    const MsgItem* checked = Ask(channel, Counters(FSH_QUERY_DIAG_COUNT));
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->GetStatus(), ER_QUERY_DIAG);
    channel->DestroyWindow();
}

// A plain broadcast write is confirmed by the bus message counters: every
// device must have counted it.
TEST_F(BootLine, PlainBroadcastFailsWhenADeviceMissedIt) {
    for (bool miss : {false, true}) {
        ASSERT_TRUE(Sim().Cmd(R"({"cmd":"bootloader_clear"})"));
        Loader(1, 1);
        Loader(2, 1);
        if (miss) LoaderSet(2, "miss_broadcasts", "1");
        SearchUpTo(2);
        StartKernel();
        CommChannel* channel = Connect({0});
        auto* item = new MsgItem;
        item->SetCommand(MSG_WRITE);
        WORD value = 55;
        item->SetAtom(std::make_unique<UInt16>(1, &value));
        item->SetPDI(std::make_unique<ModbusDataItem>("", 100, 1, FG_HOLDING_REGISTER));
        const MsgItem* answer = Ask(channel, item);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->GetStatus(), miss ? ER_BCAST_FAIL : ER_OK);
        if (miss) {
            EXPECT_TRUE(chtest::PumpUntil([&] { return client.disconnects > 0; }));
            EXPECT_NE(channel->GetReasonForDisconnect().find("address 2"), std::string::npos) << channel->GetReasonForDisconnect();
        }
        channel->DestroyWindow();
        kernel.reset();
        client.answers.clear();
        client.disconnects = 0;
    }
}

// The block stream against the drive's registry stream, which the drive
// link's transport uses too.
TEST_F(BootLine, StreamBlocksAndMultiBlockAnswers) {
    ASSERT_TRUE(Sim().Cmd(R"({"cmd":"set","key":"unit","value":2})"));
    std::string longAnswer(600, 'a');
    for (size_t i = 0; i < longAnswer.size(); ++i) longAnswer[i] = "0123456789abcdef"[i % 16];
    ASSERT_TRUE(Sim().Cmd(R"({"cmd":"set_reply","prefix":"aa01","answer":")" + longAnswer + "\"}"));
    StartKernel();
    CommChannel* channel = Connect({2});
    auto stream = [](COMMAND command, std::string bytes) {
        auto* item = new MsgItem;
        item->SetCommand(command);
        if (!bytes.empty()) item->SetAtom(std::make_unique<String>(static_cast<int>(bytes.size()), bytes.data()));
        item->SetPDI(std::make_unique<ModbusDataItem>("", 1, 1, FG_HOLDING_REGISTER));
        return item;
    };
    // Without STREAM_INIT no stream is open: answered, never sent.
    const MsgItem* unopened = Ask(channel, stream(STREAM, "\x01\x02"));
    ASSERT_NE(unopened, nullptr);
    EXPECT_EQ(unopened->GetStatus(), ER_STREAM_SEVERE);

    const MsgItem* opened = Ask(channel, stream(STREAM_INIT, ""));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetStatus(), ER_OK);
    auto* engine = static_cast<FlashProtocol*>(channel->GetProtocol());
    EXPECT_EQ(engine->GetHostSequence(2), 2);
    EXPECT_EQ(engine->GetAckSequence(2), 1);

    // An echo of a short message; the device's first answer to it names
    // the previous block (as if it had answered an earlier request again):
    // retried, then in step.
    ASSERT_TRUE(Sim().Cmd(R"({"cmd":"fault","kind":"echo_previous","fn":90})"));
    const MsgItem* echo = Ask(channel, stream(STREAM, "\x10\x20\x30"));
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->GetStatus(), ER_OK);
    ASSERT_NE(echo->GetAtom(), nullptr);
    EXPECT_EQ(echo->GetAtom()->GetArraySize(), 3);
    EXPECT_TRUE(echo->IsStreamComplete());

    // 300 answer bytes come in blocks of 240 and 60: one partial copy, then the end.
    const size_t before = client.answers.size();
    ASSERT_TRUE(channel->OnRequest(stream(STREAM, std::string("\xaa\x01", 2))));
    ASSERT_TRUE(chtest::PumpUntil([&] { return client.answers.size() == before + 2; }));
    EXPECT_FALSE(client.answers[before]->IsStreamComplete());
    EXPECT_EQ(client.answers[before]->GetAtom()->GetArraySize(), 240);
    EXPECT_TRUE(client.answers[before + 1]->IsStreamComplete());
    EXPECT_EQ(client.answers[before + 1]->GetAtom()->GetArraySize(), 60);

    // Numbering that stays out of step closes the stream and drops the channel.
    ASSERT_TRUE(Sim().Cmd(R"({"cmd":"fault","kind":"bad_block_id","fn":90,"count":-1})"));
    const MsgItem* broken = Ask(channel, stream(STREAM, "\x01"));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->GetStatus(), ER_STREAM_SEVERE);
    EXPECT_TRUE(chtest::PumpUntil([&] { return client.disconnects > 0; }));
    channel->DestroyWindow();
}

// No Modbus device has an address above 247: a request for one would reach
// the device whose address the low byte names. Refused, and never sent.
TEST_F(BootLine, AddressesNoDeviceCanHaveAreRefused) {
    chtest::Home().Set("Modbus", "MaxNode", "300");
    EXPECT_EQ(CDefaults().GetMaxNode(), 247);
    chtest::Home().Set("Modbus", "MaxNode", "5");
    Loader(4, 1);
    StartKernel();
    CommChannel* channel = Connect({4});
    ASSERT_TRUE(Sim().Cmd(R"({"cmd":"clear_log"})"));
    for (auto [command, address] : {std::pair{STREAM_INIT, 248u}, std::pair{MSG_READ, 260u}}) {
        auto* item = new MsgItem;
        item->SetCommand(command);
        item->SetAtom(std::make_unique<UInt16>(1, nullptr));
        item->SetPDI(std::make_unique<ModbusDataItem>("", 1, 1, FG_HOLDING_REGISTER));
        const size_t before = client.answers.size();
        ASSERT_TRUE(channel->OnRequest(item, address));
        ASSERT_TRUE(chtest::PumpUntil([&] { return client.answers.size() > before; }));
        EXPECT_EQ(client.answers.back()->GetStatus(), ER_BAD_ADDRESS);
    }
    EXPECT_EQ(Sim().CountFrames("040300000001"), 0);  // 260 would have been 4
    EXPECT_EQ(Sim().CountFrames("f85a"), 0);
    channel->DestroyWindow();
}

// pymodbus clears and reports its bus message count (function 8, 10 and
// 14) but never counts: a broadcast it received still does not add up, and
// the engine reports the failure.
TEST(PymodbusCounters, ABroadcastThatDoesNotAddUpFails) {
    auto& env = chtest::Home();
    env.Reset();
    nbtest::PtyPair pty;
    ASSERT_TRUE(pty.Start(env.Dir(), "pycount"));
    plat::MapComPort(kPort, pty.A());
    nbtest::Process peer;
    ASSERT_TRUE(peer.Start({"/usr/bin/python3", nbtest::SourceDir() + "/tests/commhub/pymodbus_identity_peer.py", pty.B(), "1"}, true));
    std::string ready;
    ASSERT_TRUE(peer.ReadLine(ready, std::chrono::seconds(60)));
    env.Set("Serial", "Port", std::to_string(kPort));
    env.Set("Serial", "Baud Rate", "19200");
    env.Set("Modbus", "MaxNode", "1");
    env.Set("Commhub", "ExtraPacketTimeout", "2000");
    CKernel kernel;
    ASSERT_TRUE(kernel.Initiate());
    chtest::Client client;
    // The server may still be starting: search until it is found.
    ASSERT_TRUE(chtest::PumpUntil([&] {
        auto* probe = new CommChannel("Modbus");
        const bool found = probe->Connect({1}, nullptr, FALSE) == CS_CONNECTED && probe->IsConnected();
        probe->DestroyWindow();
        return found;
    }));
    auto* channel = new CommChannel("Modbus");
    channel->SetClientWnd(client.wnd.Handle());
    ASSERT_EQ(channel->Connect({0}, nullptr, FALSE), CS_CONNECTED);
    auto* item = new MsgItem;
    item->SetCommand(MSG_WRITE);
    WORD value = 9;
    item->SetAtom(std::make_unique<UInt16>(1, &value));
    item->SetPDI(std::make_unique<ModbusDataItem>("", 10, 1, FG_HOLDING_REGISTER));
    ASSERT_TRUE(channel->OnRequest(item));
    ASSERT_TRUE(chtest::PumpUntil([&] { return !client.answers.empty(); }));
    EXPECT_EQ(client.answers[0]->GetStatus(), ER_BCAST_FAIL);
    channel->DestroyWindow();
}

}  // namespace
