// The transport end to end against the simulated device, over Modbus TCP on
// 127.0.0.1 and over Modbus RTU on a socat pseudo-terminal pair.
#include "TransportFixture.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "netbus/MbLocalModbus.h"
#include "platform/serialport.h"
#include "tests/sim/SimDevice.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

using namespace dltest;

namespace {

enum class Link { Tcp, Rtu };

std::string Name(const testing::TestParamInfo<Link>& i) { return i.param == Link::Tcp ? "Tcp" : "Rtu"; }

int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

std::vector<BYTE> Pattern(size_t n) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>(i * 7 + 3);
    return v;
}

// Once the device has received a frame that starts with `prefix` (the call
// running on another thread is inside its exchange), disconnects from a
// further thread; both must end within `limit`, else the test process ends
// (their threads cannot be joined).
template <class T>
void DisconnectAfterFrame(SimDevice& sim, const char* prefix, TestTransport& t, std::future<T>& running,
                          std::chrono::seconds limit, const char* failure) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         sim.CountFrames(prefix) == 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::yield();
    auto disconnect = std::async(std::launch::async, [&] { t.Disconnect(); });
    if (running.wait_for(limit) != std::future_status::ready || disconnect.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << failure;
        std::_Exit(1);
    }
}

// How long the link waits for a reply the device gives: far beyond what a
// loaded machine adds to an answer.
constexpr DWORD kLinkTimeoutMs = 10000;

// While it lives, requests the device leaves unanswered on purpose wait out a
// short time-out, through the same retries; the link's own time-out is back
// when it goes, before requests that the device answers.
class ShortTimeout {
public:
    static constexpr DWORD kMs = 250;
    explicit ShortTimeout(TestTransport& t) : m_t(t), m_normal(t.GetTimeout()) { t.SetTimeout(kMs); }
    ~ShortTimeout() { m_t.SetTimeout(m_normal); }
    ShortTimeout(const ShortTimeout&) = delete;
    ShortTimeout& operator=(const ShortTimeout&) = delete;

private:
    TestTransport& m_t;
    const DWORD m_normal;
};

class SimTransport : public testing::TestWithParam<Link> {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        ini.Set("TCP", "Port", std::to_string(sim.TcpPort()));
        ini.Set("TCP", "NormalTimeout", std::to_string(kLinkTimeoutMs));
        ini.Set("Serial", "Port", "7");
        ini.Set("Serial", "Baud Rate", "38400");
        plat::MapComPort(7, sim.RtuPath());
    }

    void Open(BOOL useCmp = FALSE) {
        t.SetMode(GetParam() == Link::Tcp ? CTransportLayer::MODE_TCP : CTransportLayer::MODE_SERIAL, useCmp);
        t.SetIpAddress("127.0.0.1");
        t.SetDeviceId(1);
        ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
        ASSERT_TRUE(t.IsConnected());
        if (GetParam() == Link::Rtu) t.SetTimeout(kLinkTimeoutMs);
        sim.Cmd(R"({"cmd":"clear_log"})");
    }


    IniEnv ini;
    SimDevice sim;
    TestTransport t;
};

TEST_P(SimTransport, DriveParametersAsHoldingRegisters) {
    Open();
    EXPECT_EQ(t.ReadParameterMB(1, 11, 29), 106u);
    t.WriteParameterMB(1, 6, 50, 0xBEEF);
    EXPECT_NE(sim.Command(R"({"cmd":"get_param","menu":6,"param":50})").find("48879"), std::string::npos);
    EXPECT_EQ(t.ReadParameterMB(1, 6, 50), 0xBEEFu);
    // 6.50 is register 649 = 0x0289.
    EXPECT_EQ(sim.CountFrames("01030289"), 1);
    EXPECT_EQ(sim.CountFrames("01060289beef"), 1);
    if (GetParam() == Link::Rtu) {
        // A damaged reply is retried; the report names it.
        sim.Cmd(R"({"cmd":"fault","kind":"crc","fn":3})");
        EXPECT_EQ(t.ReadParameterMB(1, 11, 29), 106u);
        EXPECT_EQ(t.GetLastReportError().rfind("ERR_CRC- [", 0), 0u) << t.GetLastReportError();
    }
}

TEST_P(SimTransport, TimeoutsExhaustTriesAndExceptionsEndAtOnce) {
    Open();
    sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":3,"count":4})");
    std::string problem;
    {
        ShortTimeout silent(t);
        problem = ProblemOf([&] { t.ReadParameterMB(1, 11, 29); });
    }
    if (GetParam() == Link::Rtu) {
        EXPECT_EQ(problem,
                  "Modbus Protocol, Failed reading Drive Menu.11.29\n - ERR_TIMEOUT\n - Retries exhausted(total retries executed 3)");
    } else {  // the TCP master reports a silent peer as a socket error and reconnects
        EXPECT_NE(problem.find("ERR_SOCKET_ERROR"), std::string::npos) << problem;
    }
    EXPECT_NE(problem.find("\n - Retries exhausted(total retries executed 3)"), std::string::npos) << problem;
    EXPECT_EQ(sim.CountFrames("0103"), 4);

    sim.Cmd(R"({"cmd":"clear_log"})");
    problem = ProblemOf([&] { t.ReadParameterMB(1, 50, 1); });  // no such register
    EXPECT_NE(problem.find("0x8002 ERR_ILLEGAL_ADDRESS"), std::string::npos) << problem;
    EXPECT_EQ(sim.CountFrames("0103"), 1);

    sim.Cmd(R"({"cmd":"fault","kind":"exception","code":6,"fn":6})");
    t.WriteParameterMB(1, 6, 50, 3);
    EXPECT_EQ(t.busyCalls, 1);
    EXPECT_EQ(t.ReadParameterMB(1, 6, 50), 3u);
}

TEST_P(SimTransport, IdentityBlock) {
    Open();
    std::unique_ptr<DevInfo> info(t.GetDeviceInfo(1));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetProductSubGroup(), 4);
    EXPECT_EQ(info->GetProductID(), 21);
    EXPECT_EQ(info->GetOption1ID(), 9);
    EXPECT_EQ(info->GetFirmwareRevBase(), 0x41312020u);
    EXPECT_EQ(info->GetInterfaceRevOption(), 6);
    EXPECT_EQ(info->GetBrissenUniqueID(), 0x0B15);  // the block's vendor id tells the maker's devices
    sim.Cmd(R"({"cmd":"fault","kind":"exception","code":2,"fn":4})");
    std::string problem = ProblemOf([&] { delete t.GetDeviceInfo(1); });
    EXPECT_EQ(problem, "[ModbusID:1, Modbus 39981-39995] Failed read - Drive Identification information");
    EXPECT_FALSE(t.IslockedModbus());
    EXPECT_EQ(t.m_bTransferBusy, 0);
}

TEST_P(SimTransport, CmpParameterChannel) {
    Open(TRUE);
    UINT type = 99;
    EXPECT_EQ(t.ReadParameter(1, 11, 29, type), 106u);
    EXPECT_EQ(type, 2u);  // byte 4
    // Request: unit, 0x40, slot, 0, class 0x10, 0, 0, command 1, parameter, menu, 0.
    EXPECT_EQ(sim.CountFrames("01400000100000011d0b00"), 1);
    sim.Cmd(R"({"cmd":"set_param","slot":3,"menu":1,"param":1,"value":305419896,"data_type":5})");
    EXPECT_EQ(t.ReadParameter(1, 3, 1, 1, type), 305419896u);
    EXPECT_EQ(type, 3u);
    sim.Cmd(R"({"cmd":"set_param","slot":3,"menu":1,"param":2,"value":1,"data_type":9})");
    t.ReadParameter(1, 3, 1, 2, type);
    EXPECT_EQ(type, 0u);

    t.WriteParameter(1, 3, 1, 1, 0x01020304);
    EXPECT_EQ(t.ReadParameter(1, 3, 1, 1, type), 0x01020304u);
    EXPECT_EQ(sim.CountFrames("01400300110000010101000204030201"), 1);

    // Unknown parameter: the device's status byte.
    EXPECT_NE(ProblemOf([&] { t.ReadParameter(1, 3, 9, 9, type); }).find("(CMP error code = 0x2)"), std::string::npos);
    EXPECT_TRUE(t.LastReadWasRefused());
    EXPECT_EQ(t.m_eLastError, 4);
    // A refused write is a failure too.
    EXPECT_NE(ProblemOf([&] { t.WriteParameter(1, 3, 9, 9, 1); }).find("(CMP error code = 0x2)"), std::string::npos);
    sim.Cmd(R"({"cmd":"fault","kind":"cmp_status","status":5,"cls":17})");
    EXPECT_NE(ProblemOf([&] { t.WriteParameter(1, 3, 1, 1, 2); }).find("(CMP error code = 0x5)"), std::string::npos);
}

TEST_P(SimTransport, CmpBadRepliesFailAtOnceAndWritesRetryTimeouts) {
    Open(TRUE);
    UINT type = 0;
    for (int length : {15, 17}) {
        sim.Cmd(R"({"cmd":"clear_log"})");
        sim.Cmd(length == 15 ? R"({"cmd":"fault","kind":"short","length":15})" : R"({"cmd":"fault","kind":"long"})");
        std::string problem = ProblemOf([&] { t.ReadParameter(1, 11, 29, type); });
        EXPECT_NE(problem.find("(response of " + std::to_string(length) + " chars is not the CMP protocol response of 16)"),
                  std::string::npos)
            << problem;
        EXPECT_EQ(sim.CountFrames("0140"), 1);
    }
    // A write whose replies are lost is retried, then fails.
    sim.Cmd(R"({"cmd":"clear_log"})");
    ShortTimeout silent(t);
    sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":64,"count":2})");
    t.WriteParameter(1, 6, 50, 4);
    EXPECT_EQ(sim.CountFrames("0140000011"), 3);
    sim.Cmd(R"({"cmd":"fault","kind":"drop","fn":64,"count":-1})");
    std::string problem = ProblemOf([&] { t.WriteParameter(1, 6, 50, 5); });
    EXPECT_NE(problem.find("\n - Retries exhausted"), std::string::npos) << problem;
    EXPECT_LE(sim.CountFrames("0140000011"), 3 + cKor3Transport::kMaxFreeRecoveries + 4);
}

TEST_P(SimTransport, PendingReadAndDeviceCheck) {
    Open(TRUE);
    int type = 0, value = 0;
    CCmpItemStatusEnum none = CMP_ITEM_DONE;
    EXPECT_EQ(t.GetLastError(none), E_FAIL);  // no item yet
    EXPECT_EQ(t.RequestReadParameter(11, 29), S_OK);
    ASSERT_TRUE(t.IsRequestMenuParam());
    CTransportLayerItem* item = t.GetCCmpItem();
    EXPECT_EQ(item->GetReadParameter(type, value), E_FAIL);
    EXPECT_EQ(item->ReadParameter(1), 106u);
    EXPECT_EQ(item->GetReadParameter(type, value), S_OK);
    EXPECT_EQ(value, 106);
    // Refused by the device: pending, not thrown.
    t.RequestReadParameter(88, 8);
    EXPECT_NO_THROW(item->ReadParameter(1));
    CCmpItemStatusEnum status = CMP_ITEM_DONE;
    EXPECT_EQ(t.GetLastError(status), S_OK);
    EXPECT_EQ(status, CMP_ITEM_PENDING);
    // Lost: the caller's disconnect handling sees it.
    t.RequestReadParameter(11, 29);
    sim.Cmd(R"({"cmd":"fault","kind":"drop","count":4})");
    {
        ShortTimeout silent(t);
        EXPECT_THROW(item->ReadParameter(1), CDisconnectException3);
    }
    EXPECT_EQ(item->GetLastError(), CMP_ITEM_PENDING);

    EXPECT_EQ(t.DoesDeviceExist(1), CTransportLayer::STATUS_OK);
    sim.Cmd(R"({"cmd":"fault","kind":"drop","count":4})");
    ShortTimeout silent(t);
    EXPECT_EQ(t.DoesDeviceExist(1), CTransportLayer::STATUS_FAILED);
}

TEST_P(SimTransport, RegistryMessageInBlocksWithContinuedReply) {
    Open(FALSE);
    ASSERT_TRUE(t.ResetStreamIds());
    std::vector<BYTE> message = Pattern(500), reply;
    ASSERT_EQ(t.SendRegistryPacket(message, reply), S_OK);
    EXPECT_EQ(reply, message);  // the device echoes; its reply came in three blocks
    EXPECT_EQ(sim.Messages(), std::vector<std::string>{SimDevice::Hex(message)});
    // The connect's reset (1, 0) stands (no second one right behind it):
    // over TCP it goes ahead of the first block, in that block's round trip;
    // over RTU it went at the connect. Then blocks (2, 1) (3, 2) (4, 3) with
    // 240, 240, 20 bytes, then header-only continuations (5, 4) and (6, 5).
    const bool tcp = GetParam() == Link::Tcp;
    EXPECT_EQ(sim.CountFrames("015a00010000"), tcp ? 1 : 0);
    EXPECT_EQ(sim.CountFramesAhead("015a000201f0"), tcp ? 1 : 0);
    EXPECT_EQ(sim.CountFramesAhead("015a"), tcp ? 1 : 0);
    EXPECT_EQ(sim.CountFrames("015a000201f0"), 1);
    EXPECT_EQ(sim.CountFrames("015a000302f0"), 1);
    EXPECT_EQ(sim.CountFrames("015a00040314"), 1);
    EXPECT_EQ(sim.CountFrames("015a00050400\""), 1);
    EXPECT_EQ(sim.CountFrames("015a00060500\""), 1);

    // An empty message is one header-only packet.
    sim.Cmd(R"({"cmd":"clear_log"})");
    reply.clear();
    EXPECT_EQ(t.SendRegistryPacket({}, reply), S_OK);
    EXPECT_EQ(sim.CountFrames("015a"), 1);
    EXPECT_EQ(sim.CountFrames("015a00070600\""), 1);
}

// A restart of the numbering goes to the device unless one already stands
// on this connection with no block sent since: the connect's own, or one
// just sent. A block, a failed message or a new connection needs it again.
// The restart that a caller asks for only where the numbering may be out of
// step is also left out behind a message that had its whole reply (one the
// device put back in step along the way included).
TEST_P(SimTransport, ARestartRightBehindAnotherSendsNothing) {
    Open(FALSE);
    const bool tcp = GetParam() == Link::Tcp;
    const std::string reset = "015a00010000";
    std::vector<BYTE> reply;
    struct Step {
        const char* what;
        std::function<void()> before;
        int resets;          // restarts the device sees for the step and ResetStreamIds
        int resetsUnlessInStep;  // the same with ResetStreamIdsUnlessInStep
        int resetsAhead = 0;     // restarts that go ahead of the next message's first block
    };
    for (bool unlessInStep : {false, true}) {
        // Over TCP the connect's restart goes ahead of the first message.
        const Step steps[] = {
            {"right after the connect", [] {}, 0, 0, tcp && !unlessInStep ? 1 : 0},
            {"right after a restart", [] {}, 0, 0},
            {"after a message", [&] { ASSERT_EQ(t.SendRegistryPacket(Pattern(10), reply), S_OK); }, 1, 0},
            {"after a message that lost step on its way",
             [&] {
                 sim.Cmd(R"({"cmd":"fault","kind":"bad_block_id","fn":90})");
                 ASSERT_EQ(t.SendRegistryPacket(Pattern(300), reply), S_OK);
             },
             2, 1},  // the one inside the message
            {"after a failed message",
             [&] {
                 sim.Cmd(R"({"cmd":"fault","kind":"bad_size","fn":90})");
                 EXPECT_EQ(t.SendRegistryPacket(Pattern(10), reply), E_FAIL);
             },
             1, 1},
            // The connect's own: over TCP ahead of the next message's first block.
            {"after a reconnect", [&] {
                 t.Disconnect();
                 ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
             }, tcp ? 0 : 1, tcp ? 0 : 1, tcp ? 1 : 0},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(unlessInStep ? "unless in step" : "always");
            sim.Cmd(R"({"cmd":"clear_log"})");
            s.before();
            ASSERT_TRUE(unlessInStep ? t.ResetStreamIdsUnlessInStep() : t.ResetStreamIds()) << s.what;
            const int resets = unlessInStep ? s.resetsUnlessInStep : s.resets;
            EXPECT_EQ(sim.CountFrames(reset), resets) << s.what;
            // Whichever way, the numbering is in step with the device.
            reply.clear();
            ASSERT_EQ(t.SendRegistryPacket(Pattern(10), reply), S_OK) << s.what;
            EXPECT_EQ(reply, Pattern(10)) << s.what;
            EXPECT_EQ(sim.CountFrames(reset), resets + s.resetsAhead) << s.what;
            EXPECT_EQ(sim.CountFramesAhead("015a"), s.resetsAhead) << s.what;
            ASSERT_TRUE(t.ResetStreamIds()) << s.what;
        }
    }
}

// The restart a connect owes the device: over TCP it goes ahead of the next
// message's first block, in that block's round trip; over RTU at the connect.
// A restart the device answers wrongly, or (over TCP, where the block is on
// the line already) not at all, still lets the message reach the device
// whole and once: a device that did not take the restart answers the block
// out of step, and the numbering is restarted and the message sent anew.
TEST_P(SimTransport, AConnectsRestartThatFailsStillLetsTheMessageThrough) {
    const bool tcp = GetParam() == Link::Tcp;
    Open(FALSE);
    std::vector<BYTE> reply;
    // The device's numbering stands elsewhere than at a restart.
    ASSERT_EQ(t.SendRegistryPacket(Pattern(10), reply), S_OK);
    struct Case {
        const char* kind;
        bool tcpOnly;
    } cases[] = {{"bad_size", false}, {"timeout", true}, {"none", false}};
    for (const Case& c : cases) {
        if (c.tcpOnly && !tcp) continue;
        SCOPED_TRACE(c.kind);
        t.Disconnect();
        sim.Cmd(R"({"cmd":"clear_log"})");
        if (std::string(c.kind) != "none")
            sim.Cmd(std::string(R"({"cmd":"fault","kind":")") + c.kind + R"(","fn":90,"contains":"5a00010000"})");
        ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
        EXPECT_EQ(sim.CountFrames("015a"), tcp ? 0 : 1);  // nothing on the stream yet over TCP
        {
            ShortTimeout silent(t);
            reply.clear();
            const std::vector<BYTE> message = Pattern(300);
            ASSERT_EQ(t.SendRegistryPacket(message, reply), S_OK);
            EXPECT_EQ(reply, message);
            EXPECT_EQ(sim.Messages(), std::vector<std::string>{SimDevice::Hex(message)});
        }
        // Over TCP the restart went ahead of the first block, once.
        EXPECT_EQ(sim.CountFramesAhead("015a000201f0"), tcp ? 1 : 0);
        EXPECT_EQ(sim.CountFramesAhead("015a"), tcp ? 1 : 0);
        sim.Cmd(R"({"cmd":"clear_faults"})");
        // The numbering is in step afterwards.
        reply.clear();
        ASSERT_EQ(t.SendRegistryPacket(Pattern(20), reply), S_OK);
        EXPECT_EQ(reply, Pattern(20));
    }
}

// A device that answers the restart sent ahead but not the block behind it
// (as one that drops a request coming before its answer to the one before):
// the block is tried again alone and the message goes through; from then on
// the transport's restarts go alone, at the connect, so that such a device
// costs one try once.
TEST_P(SimTransport, ADeviceThatDropsTheBlockBehindTheRestartGetsItsRestartsAlone) {
    if (GetParam() != Link::Tcp) return;  // RTU sends nothing ahead
    Open(FALSE);
    sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":90,"contains":"5a000201"})");
    std::vector<BYTE> reply;
    {
        ShortTimeout silent(t);
        ASSERT_EQ(t.SendRegistryPacket(Pattern(20), reply), S_OK);
    }
    EXPECT_EQ(reply, Pattern(20));
    EXPECT_EQ(sim.Messages(), std::vector<std::string>{SimDevice::Hex(Pattern(20))});
    EXPECT_EQ(sim.CountFramesAhead("015a000201"), 1);
    EXPECT_EQ(sim.CountFrames("015a000201"), 2);  // ahead, then alone
    t.Disconnect();
    sim.Cmd(R"({"cmd":"clear_log"})");
    ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    EXPECT_EQ(sim.CountFrames("015a00010000"), 1);  // at the connect, alone
    reply.clear();
    ASSERT_EQ(t.SendRegistryPacket(Pattern(20), reply), S_OK);
    EXPECT_EQ(reply, Pattern(20));
    EXPECT_EQ(sim.CountFramesAhead("015a"), 0);
}

// A request of whole blocks goes out as the blocks alone: the device knows
// its end from the datagrams. Here one write datagram of 240 bytes, one full
// block, is taken and answered at once.
TEST_P(SimTransport, ARequestOfWholeBlocksIsSentAsTheBlocksAlone) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
    Open(FALSE);
    ASSERT_TRUE(t.ResetStreamIds());
    // Address 0x500D.0x8001, command 5 (write), length 232, 232 bytes.
    std::vector<BYTE> message{0x50, 0x0D, 0x80, 0x01, 0x00, 0x05, 0x00, 232};
    for (BYTE b : Pattern(232)) message.push_back(b);
    ASSERT_EQ(message.size(), 240u);
    sim.Cmd(R"({"cmd":"clear_log"})");
    std::vector<BYTE> reply;
    ASSERT_EQ(t.SendRegistryPacket(message, reply), S_OK);
    EXPECT_EQ(reply, (std::vector<BYTE>{0x50, 0x0D, 0x80, 0x01, 0x00, 0x05}));
    EXPECT_EQ(sim.Messages(), std::vector<std::string>{SimDevice::Hex(message)});
    EXPECT_EQ(sim.CountFrames("015a000201f0"), 1);
    // Over TCP the connect's restart goes ahead of it, in its round trip.
    const bool tcp = GetParam() == Link::Tcp;
    EXPECT_EQ(sim.CountFrames("015a"), tcp ? 2 : 1);
    EXPECT_EQ(sim.CountFramesAhead("015a000201f0"), tcp ? 1 : 0);
}

TEST_P(SimTransport, RegistryMessageInsideCmp) {
    // No motion module in slot 3: CMP traffic goes to the drive (slot 0).
    sim.Cmd(R"({"cmd":"set_param","menu":17,"param":1,"value":0})");
    Open(TRUE);
    ASSERT_TRUE(t.ResetStreamIds());
    std::vector<BYTE> message = Pattern(170), reply;
    ASSERT_EQ(t.SendRegistryPacket(message, reply), S_OK);
    EXPECT_EQ(reply, message);
    EXPECT_EQ(sim.Messages(), std::vector<std::string>{SimDevice::Hex(message)});
    // CMP header with class 1, command 0x50, then status, Id1, Id2, size.
    EXPECT_EQ(sim.CountFrames("0140000001000050000201" "50"), 1);
    EXPECT_EQ(sim.CountFrames("0140000001000050000403" "0a"), 1);
}

TEST_P(SimTransport, OutOfStepReplyRestartsTheMessage) {
    Open(FALSE);
    ASSERT_TRUE(t.ResetStreamIds());
    sim.Cmd(R"({"cmd":"clear_log"})");
    // The device takes the second block but its reply names an older id
    // (over TCP the connect's restart goes ahead of the first block).
    const bool tcp = GetParam() == Link::Tcp;
    sim.Cmd(tcp ? R"({"cmd":"fault","kind":"bad_block_id","fn":90,"skip":2})"
                : R"({"cmd":"fault","kind":"bad_block_id","fn":90,"skip":1})");
    std::vector<BYTE> message = Pattern(600), reply;
    ASSERT_EQ(t.SendRegistryPacket(message, reply), S_OK);
    EXPECT_EQ(reply, message);
    // Exactly the message, once, with no block twice.
    EXPECT_EQ(sim.Messages(), std::vector<std::string>{SimDevice::Hex(message)});
    EXPECT_EQ(sim.CountFrames("015a00010000"), tcp ? 2 : 1);  // the reset (and the connect's)
}

TEST_P(SimTransport, RegistryFailuresAreBounded) {
    Open(FALSE);
    ASSERT_TRUE(t.ResetStreamIds());
    std::vector<BYTE> reply;
    // Over TCP the connect's restart goes ahead of the first block.
    sim.Cmd(GetParam() == Link::Tcp ? R"({"cmd":"fault","kind":"bad_size","fn":90,"skip":1})"
                                    : R"({"cmd":"fault","kind":"bad_size","fn":90})");
    EXPECT_EQ(t.SendRegistryPacket(Pattern(10), reply), E_FAIL);

    ASSERT_TRUE(t.ResetStreamIds());
    sim.Cmd(R"({"cmd":"clear_log"})");
    sim.Cmd(R"({"cmd":"fault","kind":"bad_block_id","fn":90,"count":-1})");
    EXPECT_EQ(t.SendRegistryPacket(Pattern(10), reply), E_FAIL);
    EXPECT_LE(sim.CountFrames("015a"), 2 * (cKor3Transport::kMaxResyncs + 1));
    sim.Cmd(R"({"cmd":"clear_faults"})");

    if (GetParam() == Link::Tcp) {  // a thousand exchanges: once is enough
        ASSERT_TRUE(t.ResetStreamIds());
        sim.Cmd(R"({"cmd":"clear_log"})");
        sim.Cmd(R"({"cmd":"fault","kind":"more_forever","fn":90,"count":-1})");
        // Only the bound on continuations may end it: on a loaded machine one
        // of a thousand replies can come later than the link's time-out,
        // which ends the message early for another reason.
        const DWORD normal = t.GetTimeout();
        t.SetTimeout(60000);
        EXPECT_EQ(t.SendRegistryPacket(Pattern(10), reply), E_FAIL);
        t.SetTimeout(normal);
        EXPECT_EQ(t.GetLastReportError(), "Registry Stream reply never ended");
        EXPECT_EQ(sim.CountFrames("015a"), cKor3Transport::kMaxContinuations + 1);
        sim.Cmd(R"({"cmd":"clear_faults"})");
    }
    // The stream still works afterwards.
    ASSERT_TRUE(t.ResetStreamIds());
    reply.clear();
    EXPECT_EQ(t.SendRegistryPacket(Pattern(10), reply), S_OK);
    EXPECT_EQ(reply, Pattern(10));
}

TEST_P(SimTransport, WarmStartPollsUntilStarted) {
    Open(FALSE);
    ASSERT_TRUE(t.ResetStreamIds());
    sim.Cmd(R"({"cmd":"clear_log"})");
    sim.Cmd(R"({"cmd":"set","key":"warm_start_polls","value":2})");
    EXPECT_TRUE(t.WarmStart());
    EXPECT_EQ(sim.Messages(), (std::vector<std::string>{"5012200b00050001", "500621b30004", "500621b30004"}));
}

TEST_P(SimTransport, WarmStartOutcomeOfEveryPath) {
    Open(FALSE);
    struct Case {
        const char* what;
        int startedAfter;     // polls the device needs
        const char* fault;    // a registry-stream fault, or none
        bool started;
    } cases[] = {
        {"started on the last poll", cKor3Transport::kWarmStartPolls, nullptr, true},
        {"never started", cKor3Transport::kWarmStartPolls + 1, nullptr, false},
        {"command unanswered", 1, R"({"cmd":"fault","kind":"timeout","fn":90,"count":-1})", false},
        {"poll unanswered", 1, R"({"cmd":"fault","kind":"timeout","fn":90,"skip":1,"count":-1})", false},
    };
    for (const Case& c : cases) {
        sim.Cmd(R"({"cmd":"clear_faults"})");
        ASSERT_TRUE(t.ResetStreamIds());
        sim.Cmd(R"({"cmd":"set","key":"warm_start_polls","value":)" + std::to_string(c.startedAfter) + "}");
        if (c.fault) sim.Cmd(c.fault);
        std::optional<ShortTimeout> silent;
        if (c.fault) silent.emplace(t);
        EXPECT_EQ(t.WarmStart(), c.started ? TRUE : FALSE) << c.what;
    }
}

TEST_P(SimTransport, DisconnectDuringAMultiBlockMessageWaitsForIt) {
    Open(FALSE);
    ASSERT_TRUE(t.ResetStreamIds());
    sim.Cmd(R"({"cmd":"clear_log"})");
    // Each block after the first is answered late, so the disconnect comes
    // while the message is still being sent.
    sim.Cmd(R"({"cmd":"fault","kind":"delay","ms":60,"fn":90,"skip":1,"count":-1})");
    const std::vector<BYTE> message = Pattern(1300);  // six blocks
    std::vector<BYTE> reply;
    auto send = std::async(std::launch::async, [&] { return t.SendRegistryPacket(message, reply); });
    // Once the first block has reached the device.
    DisconnectAfterFrame(sim, "015a000201f0", t, send, std::chrono::seconds(3),
                         "the message and the disconnect wait for each other");
    EXPECT_EQ(send.get(), S_OK);  // the disconnect let the message finish
    EXPECT_EQ(reply, message);
    EXPECT_FALSE(t.IsConnected());
}

TEST_P(SimTransport, IdentityReadRegistryMessageAndDisconnectNeverWaitForEachOther) {
    Open(TRUE);  // through CMP the identity is read as several drive parameters
    ASSERT_TRUE(t.ResetStreamIds());
    // The motion module's interface revision, which the identity ends with.
    sim.Cmd(R"({"cmd":"set_param","menu":17,"param":51,"value":5})");
    sim.Cmd(R"({"cmd":"clear_log"})");
    // The identity's first parameter read is answered late, well within the
    // link's time-out.
    sim.Cmd(R"({"cmd":"fault","kind":"delay","ms":600,"fn":64,"count":1})");
    auto identity = std::async(std::launch::async, [&] {
        try {
            std::unique_ptr<DevInfo> info(t.GetDeviceInfo(1));
            return info != nullptr;
        } catch (const CDisconnectExceptionBase& e) {
            ADD_FAILURE() << e.what();
            return false;
        }
    });
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         sim.CountFrames("0140") == 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::yield();
    // The stream thread holds a use of the master around its registry
    // message, which waits for the identity read to end.
    plat::Event holding(true, false);
    auto message = std::async(std::launch::async, [&] {
        CTransportLayer::ModbusUse use(t);
        holding.Set();
        std::vector<BYTE> reply;
        try {
            return t.SendRegistryPacket(Pattern(20), reply);
        } catch (const CDisconnectExceptionBase&) {
            return E_FAIL;
        }
    });
    ASSERT_EQ(holding.Wait(60000), WAIT_OBJECT_0);
    DisconnectAfterFrame(sim, "0140", t, identity, std::chrono::seconds(20),
                         "the identity read, the registry message and the disconnect wait for each other");
    if (message.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the registry message never ended";
        std::_Exit(1);
    }
    EXPECT_TRUE(identity.get());  // the disconnect let the identity read finish
    EXPECT_EQ(message.get(), S_OK);
    EXPECT_FALSE(t.IsConnected());
    EXPECT_EQ(t.m_bTransferBusy, 0);
}

TEST_P(SimTransport, TheTwoThreadsOfOneMasterEachSeeTheirOwnFailures) {
    Open(FALSE);
    ASSERT_TRUE(t.ResetStreamIds());
    // The device refuses every registry message and every CMP read, each
    // with an exception of its own.
    sim.Cmd(R"({"cmd":"fault","kind":"exception","code":4,"fn":90,"count":-1})");
    sim.Cmd(R"({"cmd":"fault","kind":"exception","code":1,"fn":64,"count":-1})");
    constexpr int kRounds = 40;
    // The registry thread's messages.
    auto registry = std::async(std::launch::async, [&] {
        std::vector<std::string> seen;
        for (int i = 0; i < kRounds; ++i) {
            std::vector<BYTE> reply;
            if (t.SendRegistryPacket(Pattern(20), reply) != S_OK) seen.push_back(t.GetLastReportError());
        }
        return seen;
    });
    // The stream thread's parameter reads.
    auto stream = std::async(std::launch::async, [&] {
        std::vector<std::string> seen;
        for (int i = 0; i < kRounds; ++i) {
            UINT type = 0;
            try {
                t.ReadParameter(1, 11, 29, type);
            } catch (const CDisconnectExceptionBase&) {
                seen.push_back(t.GetLastReportError() + (t.LastReadWasRefused() ? " refused" : ""));
            }
        }
        return seen;
    });
    const auto registryFailures = registry.get();
    const auto streamFailures = stream.get();
    EXPECT_EQ(registryFailures.size(), static_cast<size_t>(kRounds));
    for (const std::string& text : registryFailures) EXPECT_EQ(text, "ERR_SERVER_FAILURE");
    EXPECT_EQ(streamFailures.size(), static_cast<size_t>(kRounds));
    for (const std::string& text : streamFailures) EXPECT_EQ(text, "ERR_ILLEGAL_FUNCTION_CODE");
    sim.Cmd(R"({"cmd":"clear_faults"})");
    std::vector<BYTE> reply;
    EXPECT_EQ(t.SendRegistryPacket(Pattern(20), reply), S_OK);
    EXPECT_EQ(reply, Pattern(20));
}

TEST_P(SimTransport, DisconnectClosesAndReconnectWorks) {
    Open();
    t.Disconnect();
    EXPECT_FALSE(t.IsConnected());
    EXPECT_EQ(t.GetModbus(), nullptr);
    EXPECT_EQ(t.GetDisconnectPhase(), CTransportLayer::eDisconnected);
    ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    EXPECT_EQ(t.ReadParameterMB(1, 11, 29), 106u);
}

INSTANTIATE_TEST_SUITE_P(Links, SimTransport, testing::Values(Link::Tcp, Link::Rtu), Name);

// Connection set-up without a device.

TEST(TransportConnect, FailedTcpOpenIsNotConnected) {
    IniEnv ini;
    ini.Set("TCP", "Port", std::to_string(FreePort()));
    TestTransport t;
    t.SetDeviceId(1);  // the device's unit: unit 0 is a broadcast that nothing answers
    t.SetMode(CTransportLayer::MODE_TCP, FALSE);
    t.SetIpAddress("127.0.0.1");
    EXPECT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_CONNECT_FAILED);
    EXPECT_FALSE(t.IsConnected());
    EXPECT_NE(t.GetModbus(), nullptr);  // kept for the next attempt
    EXPECT_FALSE(t.IslockedModbus());
    // The next attempt reuses it.
    SimDevice sim(false);
    ASSERT_TRUE(sim.Ok());
    ini.Set("TCP", "Port", std::to_string(sim.TcpPort()));
    MbModbus* kept = t.GetModbus();
    EXPECT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    EXPECT_EQ(t.GetModbus(), kept);
    EXPECT_TRUE(t.IsConnected());
    EXPECT_EQ(t.GetTimeout(), 2000u);
}

// Both threads of one TCP master lose the connection the device drops: each
// recovers the socket under the master's lock and goes on.
TEST(TransportConnect, ADroppedConnectionIsRecoveredUnderTwoThreads) {
    IniEnv ini;
    SimDevice sim(false);
    ASSERT_TRUE(sim.Ok());
    ini.Set("TCP", "Port", std::to_string(sim.TcpPort()));
    ini.Set("TCP", "NormalTimeout", std::to_string(kLinkTimeoutMs));
    TestTransport t;
    t.SetDeviceId(1);
    t.SetMode(CTransportLayer::MODE_TCP, FALSE);
    t.SetIpAddress("127.0.0.1");
    ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    ASSERT_TRUE(t.ResetStreamIds());
    std::atomic<int> started{0};
    std::atomic<bool> dropped{false};
    // Each thread goes on until it has had five exchanges after the drop
    // (at most a minute); it counts its failures.
    auto run = [&](const std::function<bool()>& exchange) {
        int failures = 0, afterDrop = 0, rounds = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (afterDrop < 5 && std::chrono::steady_clock::now() < until) {
            const bool wasDropped = dropped.load();
            if (!exchange()) ++failures;
            else if (wasDropped) ++afterDrop;
            if (++rounds == 5) ++started;
        }
        return std::make_pair(failures, afterDrop);
    };
    auto registry = std::async(std::launch::async, [&] {
        return run([&] {
            std::vector<BYTE> reply;
            return t.SendRegistryPacket(Pattern(20), reply) == S_OK && reply == Pattern(20);
        });
    });
    auto stream = std::async(std::launch::async, [&] {
        return run([&] {
            UINT type = 0;
            try {
                return t.ReadParameter(1, 11, 29, type) == 106u;
            } catch (const CDisconnectExceptionBase&) {
                return false;
            }
        });
    });
    // Once both are under way, the device drops the connection.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         started.load() < 2 && std::chrono::steady_clock::now() < until;)
        std::this_thread::yield();
    sim.Cmd(R"({"cmd":"drop"})");
    dropped = true;
    const auto [registryFailures, registryAfter] = registry.get();
    const auto [streamFailures, streamAfter] = stream.get();
    // An exchange caught in the drop may fail; the others recover.
    EXPECT_LE(registryFailures, 1);
    EXPECT_LE(streamFailures, 1);
    EXPECT_EQ(registryAfter, 5);
    EXPECT_EQ(streamAfter, 5);
    UINT type = 0;
    EXPECT_EQ(t.ReadParameter(1, 11, 29, type), 106u);
}

// A read whose connection the device dropped waits to reconnect; a
// disconnect from another thread ends that pause instead of waiting it out.
TEST(TransportConnect, DisconnectEndsTheReconnectPause) {
    IniEnv ini;
    SimDevice sim(false);
    ASSERT_TRUE(sim.Ok());
    ini.Set("TCP", "Port", std::to_string(sim.TcpPort()));
    ini.Set("TCP", "NormalTimeout", std::to_string(kLinkTimeoutMs));
    TestTransport t;
    t.m_nRecoverPauseMs = 60000;
    t.SetMode(CTransportLayer::MODE_TCP, FALSE);
    t.SetIpAddress("127.0.0.1");
    t.SetDeviceId(1);
    ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    sim.Cmd(R"({"cmd":"clear_log"})");
    sim.Cmd(R"({"cmd":"fault","kind":"drop","fn":3,"count":-1})");
    auto read = std::async(std::launch::async, [&] { return ProblemOf([&] { t.ReadParameterMB(1, 11, 29); }); });
    // Once the device has taken the request and dropped the connection.
    DisconnectAfterFrame(sim, "0103", t, read, std::chrono::seconds(5), "the disconnect waits out the reconnect pause");
    EXPECT_NE(read.get(), "<no exception>");
    EXPECT_FALSE(t.IsConnected());
    EXPECT_EQ(t.GetModbus(), nullptr);
}

// A port that was open and closed under the transport, and cannot be opened
// again, leaves the transport not connected until a later connect succeeds.
TEST(TransportConnect, FailedSerialReopenIsNotConnected) {
    IniEnv ini;
    SimDevice sim;
    ASSERT_TRUE(sim.Ok());
    plat::MapComPort(6, sim.RtuPath());
    ini.Set("Serial", "Port", "6");
    ini.Set("Serial", "Baud Rate", "38400");
    TestTransport t;
    t.SetMode(CTransportLayer::MODE_SERIAL, FALSE);
    t.SetDeviceId(1);
    ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    ASSERT_TRUE(t.IsConnected());
    auto* serial = dynamic_cast<MbLocalModbus*>(t.GetModbus());
    ASSERT_NE(serial, nullptr);
    serial->CloseCommPort();
    plat::MapComPort(6, sim.RtuPath() + ".missing");
    EXPECT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_CONNECT_FAILED);
    EXPECT_FALSE(t.IsConnected());
    EXPECT_FALSE(t.IslockedModbus());
    plat::MapComPort(6, sim.RtuPath());
    EXPECT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    EXPECT_TRUE(t.IsConnected());
}

TEST(TransportConnect, SerialSettingsAndModes) {
    IniEnv ini;
    TestTransport t;
    t.SetMode(CTransportLayer::MODE_SERIAL, FALSE);
    EXPECT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_NO_SERIAL_SETTINGS);
    EXPECT_FALSE(t.IsConnected());

    TestTransport odd;
    odd.SetMode(static_cast<CTransportLayer::enumMode>(3), FALSE);
    EXPECT_EQ(odd.GetMode(), 3);
    EXPECT_EQ(odd.Connect(TRUE, TRUE), CTransportLayer::STATUS_CONNECT_FAILED);
    EXPECT_EQ(odd.GetModbus(), nullptr);
    odd.Disconnect();  // no master: nothing happens
    EXPECT_EQ(odd.GetDisconnectPhase(), CTransportLayer::eNeverConnected);
}

TEST(TransportConnect, SerialBaudDefaultAndFlashTimeouts) {
    IniEnv ini;
    SimDevice sim;
    ASSERT_TRUE(sim.Ok());
    plat::MapComPort(5, sim.RtuPath());
    ini.Set("Serial", "Port", "5");
    ini.Set("Serial", "FlashErase", "12345");
    ini.Set("Serial", "FlashTimeout", "1500");
    TestTransport t;
    t.SetMode(CTransportLayer::MODE_SERIAL, FALSE);
    t.SetBaudRate(38400);
    t.SetDeviceId(1);
    ASSERT_EQ(t.Connect(FALSE, TRUE), CTransportLayer::STATUS_OK);
    auto* serial = dynamic_cast<MbLocalModbus*>(t.GetModbus());
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->BaudRate(), 38400u);
    EXPECT_EQ(t.GetTimeout(), 1500u);  // "FlashTimeout"
    EXPECT_EQ(t.GetFlashEraseTimeout(), 12345u);
    // The first exchange of every connect reads register 1115.
    EXPECT_EQ(sim.CountFrames("0103045b0001"), 1);
    // A second connect on the open port goes straight to the dummy read.
    EXPECT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    EXPECT_EQ(sim.CountFrames("0103045b0001"), 2);
}

}  // namespace
