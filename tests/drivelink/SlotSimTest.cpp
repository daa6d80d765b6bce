// Option slots end to end: the real serial and TCP masters against the
// simulated device (Ethernet module in slot 2, motion module in slot 3).
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "drivelink/cKor3Transport.h"
#include "platform/serialport.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/sim/SimDevice.h"

#include <gtest/gtest.h>

namespace {

struct SlotSimTest : ::testing::Test {
    dltest::IniEnv ini;
    SimDevice sim;
    cKor3Transport t;
    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        ini.Set("TCP", "Port", std::to_string(sim.TcpPort()));
        ini.Set("TCP", "NormalTimeout", "1000");
        ini.Set("Serial", "Port", "17");
        ini.Set("Serial", "Baud Rate", "38400");
        plat::MapComPort(17, sim.RtuPath());
        // The Ethernet module of slot 2: firmware 1.10, the loopback address.
        sim.Cmd(R"({"cmd":"set_param","menu":16,"param":2,"value":110})");
        int ip[4] = {127, 0, 0, 1};
        for (int i = 0; i < 4; ++i)
            sim.Cmd(R"({"cmd":"set_param","menu":16,"param":)" + std::to_string(10 + i) + R"(,"value":)" +
                    std::to_string(ip[i]) + "}");
        sim.Cmd(R"({"cmd":"set_param","menu":17,"param":51,"value":4})");
        sim.Cmd(R"({"cmd":"set_param","menu":11,"param":26,"value":0})");
        t.m_nSettleMs = 0;
        t.m_progressPeriods = dltest::kQuickProgress;
    }
};

TEST_F(SlotSimTest, TcpConnectPutsThePathOnTheEthernetModule) {
    sim.Cmd(R"({"cmd":"set_param","menu":16,"param":37,"value":0})");
    t.SetMode(CTransportLayer::MODE_TCP, TRUE);
    t.SetIpAddress("127.0.0.1");
    t.SetDeviceId(1);
    ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    EXPECT_EQ(t.GetEthernetSlot(), 2u);
    EXPECT_EQ(t.GetCmpSlot(), 3u);
    std::unique_ptr<DevInfo> info(t.GetDeviceInfo(1));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->m_nOption1Id, 9);
    EXPECT_EQ(info->GetInterfaceRevOption(), 4);
    // The switch was turned on and the drive moved its path to slot 2.
    EXPECT_NE(sim.Command(R"({"cmd":"get_param","menu":16,"param":37})").find("\"value\": 1"), std::string::npos);
    EXPECT_NE(sim.Command(R"({"cmd":"get_param","menu":6,"param":50})").find("\"value\": 2"), std::string::npos);

    // A file goes to the motion module (slot 3) with the priority switch
    // written before every block.
    std::string file = ini.Path() + ".bin";
    dltest::WriteFile(file, std::vector<unsigned char>(200, 0x5A));
    sim.Cmd(R"({"cmd":"clear_log"})");
    EXPECT_EQ(t.FileSend(0, file, "MOTION.BIN", 200), S_OK);
    EXPECT_EQ(sim.CountFrames("0140030001000031"), 1);
    EXPECT_EQ(sim.CountFrames("0140030001000032"), 4);
    EXPECT_EQ(sim.CountFrames("0140030001000035"), 1);
    EXPECT_EQ(sim.CountFrames("010606640001"), 4);  // 16.37 = register 1636
    EXPECT_EQ(t.SignalFirmware(cKor3Transport::eSignalCCF), S_OK);
    t.Disconnect();
}

TEST_F(SlotSimTest, SerialConnectSetsComPriority) {
    sim.Cmd(R"({"cmd":"set_param","menu":16,"param":37,"value":1})");
    sim.Cmd(R"({"cmd":"set_param","menu":6,"param":50,"value":2})");
    t.SetMode(CTransportLayer::MODE_SERIAL, TRUE);
    t.SetDeviceId(1);
    ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    EXPECT_NE(sim.Command(R"({"cmd":"get_param","menu":16,"param":37})").find("\"value\": 0"), std::string::npos);
    EXPECT_NE(sim.Command(R"({"cmd":"get_param","menu":6,"param":50})").find("\"value\": 0"), std::string::npos);
    EXPECT_EQ(t.GetCmpSlot(), 3u);
    EXPECT_EQ(t.SignalFirmware(7), E_FAIL);
    t.Disconnect();
}

TEST_F(SlotSimTest, SerialFileTransferAndSignals) {
    t.SetMode(CTransportLayer::MODE_SERIAL, TRUE);
    t.SetDeviceId(1);
    ASSERT_EQ(t.Connect(TRUE, TRUE), CTransportLayer::STATUS_OK);
    ASSERT_EQ(t.GetCmpSlot(), 3u);
    t.SetTimeout(800);

    // 200 bytes to the motion module in slot 3: open, three data blocks and
    // the empty last one, close; over the serial port the Ethernet priority
    // switch is never written.
    std::vector<unsigned char> content(200);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 13 + 1);
    std::string file = ini.Path() + ".bin";
    dltest::WriteFile(file, content);
    sim.Cmd(R"({"cmd":"clear_log"})");
    EXPECT_EQ(t.FileSend(0, file, "MOTION.BIN", 200), S_OK);
    EXPECT_EQ(sim.CountFrames("0140030001000031"), 1);
    EXPECT_EQ(sim.CountFrames("0140030001000032"), 4);
    EXPECT_EQ(sim.CountFrames("0140030001000035"), 1);
    EXPECT_EQ(sim.CountFrames("010606640001"), 0);
    EXPECT_NE(sim.Command(R"({"cmd":"files"})").find(SimDevice::Hex(content)), std::string::npos);

    EXPECT_EQ(t.SignalFirmware(cKor3Transport::eSignalCCF), S_OK);
    EXPECT_EQ(sim.CountFrames("01400300010000150243434600"), 1);
    // A module that never acknowledges: the signal fails once the polls run out.
    sim.Cmd(R"({"cmd":"set","key":"signals_acknowledged","value":false})");
    t.SetTimeout(20);
    t.m_nSignalPollMs = 1;
    EXPECT_EQ(t.SignalFirmware(cKor3Transport::eSignalDPF), E_FAIL);
    t.Disconnect();
}

}  // namespace
