// The serial bus scan against devices on a pseudo-terminal line.
#include "Bus.h"
#include "drivelink/CDriveScan.h"
#include "platform/winmsg.h"

#include <gtest/gtest.h>

using namespace dltest;

namespace {

// A drive of the second kind at its address: ratings, three slot ids, firmware.
std::string Rk(int unit, int slot2Id, const char* fault = "null") {
    return "\"" + std::to_string(unit) + R"(": {"holding": {"1131": 25, "1132": 400, "1500": 0, "1600": )" +
           std::to_string(slot2Id) + R"(, "1700": 410, "1128": 10600, "1601": 305}, "fault": )" +
           (std::string(fault) == "null" ? "null" : "\"" + std::string(fault) + "\"") + "}";
}
std::string Quadrel(int unit) {
    std::string regs;
    int values[12] = {1, 2, 77, 3, 0, 0, 1, 2, 0, 5, 6, 7};
    for (int i = 0; i < 12; ++i) regs += (i ? ", " : "") + std::string("\"") + std::to_string(9981 + i) + "\": " + std::to_string(values[i]);
    return "\"" + std::to_string(unit) + R"(": {"input": {)" + regs + "}}";
}

struct DriveScanTest : ::testing::Test {
    HomeEnv env;
    // The simulated line may answer late on a busy machine; a drive answers
    // within the scan's own 200 ms.
    static constexpr DWORD kReplyWaitMs = 2000;
    void Settings(int port, int maxNode) {
        env.Set("Serial", "Port", std::to_string(port));
        env.Set("Serial", "Baud Rate", "19200");
        env.Set("Modbus", "MaxNode", std::to_string(maxNode));
    }
};

// The scan with its own drive-model table.
struct TableScan : CDriveScan {
    explicit TableScan(const std::string& table) { loaded = m_modelLookup._LoadDocument(table.c_str()); }
    HRESULT loaded;
};

TEST_F(DriveScanTest, MotionModuleInSlot3MovesOnlyFirstFamilyIds) {
    // Ratings (11.32 current, 11.33 voltage) and the module of slot 3.
    auto drive = [](int unit, int amps, int volts, int slot3) {
        return "\"" + std::to_string(unit) + R"(": {"holding": {"1131": )" + std::to_string(amps) + R"(, "1132": )" +
               std::to_string(volts) + R"(, "1500": 0, "1600": 0, "1700": )" + std::to_string(slot3) +
               R"(, "1128": 10600, "1701": 305}, "fault": null})";
    };
    Bus bus(env);
    ASSERT_TRUE(bus.Ok());
    ASSERT_TRUE(bus.SetConfig("{\"devices\": {" + drive(1, 500, 400, 303) + ", " + drive(2, 1200, 200, 303) + ", " +
                  drive(3, 500, 400, 0) + "}}"));
    Settings(43, 3);
    plat::MapComPort(43, bus.host);
    const std::string table = env.File("models.xml");
    WriteModelTable(table);
    TableScan scan(table);
    ASSERT_EQ(scan.loaded, S_OK);
    scan.SetPollRate(10);
    scan.SetReplyWait(kReplyWaitMs);
    ASSERT_EQ(scan.Start(), CDriveScan::eOk);
    for (int i = 0; i < 6000 && !scan.IsInitialScanComplete(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(scan.IsInitialScanComplete());
    auto devices = scan.GetDevices();
    ASSERT_EQ(devices.size(), 4u);
    const WORD expected[4] = {0, 14, 12, 5};
    for (int unit = 1; unit <= 3; ++unit) {
        EXPECT_EQ(devices[unit].present, 1) << unit;
        EXPECT_EQ(devices[unit].identity.GetProductID(), expected[unit]) << unit;
    }
    scan.Stop();
}

TEST_F(DriveScanTest, StartNeedsSettingsAndAPort) {
    CDriveScan scan;
    EXPECT_EQ(scan.Start(), CDriveScan::eNoSettings);
    EXPECT_EQ(scan.IsInitialScanComplete(), 0);
    Settings(41, 4);
    plat::MapComPort(41, env.File("no-such-port"));
    EXPECT_EQ(scan.Start(), CDriveScan::ePortError);
    EXPECT_EQ(scan.Start(), CDriveScan::ePortError);
    EXPECT_EQ(scan.GetDevices().size(), 5u);
    EXPECT_EQ(scan.GetScanMax(), 4u);
}

TEST_F(DriveScanTest, FindsDevicesFollowsChangesAndReadsInTheForeground) {
    Bus bus(env);
    ASSERT_TRUE(bus.Ok());
    ASSERT_TRUE(bus.SetConfig("{\"devices\": {" + Quadrel(1) + ", " + Rk(2, 303) + ", " + Rk(3, 0, "crc") + "}}"));
    Settings(42, 3);
    plat::MapComPort(42, bus.host);
    std::vector<std::pair<WPARAM, LPARAM>> notices;
    plat::FunctionWindow wnd([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == CDriveScan::ScanChangeMessage()) notices.push_back({w, l});
        return 0;
    });
    CDriveScan scan;
    scan.SetFeedbackAsMsg(wnd.Handle(), CDriveScan::ScanChangeMessage());
    scan.SetPollRate(10);
    scan.SetReplyWait(kReplyWaitMs);
    ASSERT_EQ(scan.Start(), CDriveScan::eOk);
    auto waitFor = [&](std::function<bool()> cond) {
        for (int i = 0; i < 6000 && !cond(); ++i) {
            plat::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return cond();
    };
    // The scan marks its first round complete, then posts the notice that
    // says so: the notice may arrive a moment after the mark.
    ASSERT_TRUE(waitFor([&] { return scan.IsInitialScanComplete() != 0 && notices.size() >= 3; }));
    auto devices = scan.GetDevices();
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].present, 0);
    EXPECT_EQ(devices[1].present, 1);
    EXPECT_EQ(devices[1].identity.GetProductID(), 77);
    EXPECT_EQ(devices[1].identity.GetInterfaceRevOption(), 7);
    EXPECT_EQ(devices[1].identity.GetFirmwareRevBase(), 0x10002u);
    EXPECT_EQ(devices[1].text1, "???");
    EXPECT_EQ(devices[2].present, 1);
    EXPECT_EQ(devices[2].identity.GetProductGroup(), 1);
    EXPECT_EQ(devices[2].identity.GetProductSubGroup(), 4);
    EXPECT_EQ(devices[2].vireoSlot, 2);
    EXPECT_EQ(devices[2].identity.m_nOption1Id, 9);
    EXPECT_EQ(devices[2].identity.GetFirmwareRevBase(), 10600u);
    EXPECT_EQ(devices[2].identity.GetFirmwareRevOption(), 305u);
    EXPECT_EQ(devices[2].text1, "N/A");
    // A reply with a bad CRC is no device.
    EXPECT_EQ(devices[3].present, 0);
    ASSERT_GE(notices.size(), 3u);
    EXPECT_EQ(notices[0].first, 1u);
    EXPECT_EQ(notices[1].first, 2u);
    EXPECT_EQ(notices[2].first, 0u);

    // A foreground read goes out as function 3 from address 0.
    std::vector<WORD> out;
    EXPECT_EQ(scan.ModbusRead(25, 25000, 2, out), E_FAIL);
    size_t before = bus.Requests().size();
    EXPECT_EQ(scan.ModbusRead(2, 41132, 2, out), S_OK);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 25);
    EXPECT_EQ(out[1], 400);
    bool sawRead = false;
    for (const auto& r : bus.Requests()) sawRead = sawRead || r.rfind("0203046b0002", 0) == 0;
    EXPECT_TRUE(sawRead);
    EXPECT_GE(bus.Requests().size(), before + 1);

    // The drive at 2 goes away (and the one at 3 answers for another unit):
    // one notice for 2, its record cleared.
    notices.clear();
    ASSERT_TRUE(bus.SetConfig("{\"devices\": {" + Quadrel(1) + ", " + Rk(3, 0, "unit") + "}}"));
    ASSERT_TRUE(waitFor([&] {
        for (auto& n : notices)
            if (n.first == 2) return true;
        return false;
    }));
    devices = scan.GetDevices();
    EXPECT_EQ(devices[2].present, 0);
    EXPECT_EQ(devices[2].identity.GetProductGroup(), 0);
    EXPECT_EQ(devices[2].identity.GetProductID(), 0);
    EXPECT_EQ(devices[3].present, 0);
    // And back again, answering with the wrong function first: still absent.
    ASSERT_TRUE(bus.SetConfig("{\"devices\": {" + Quadrel(1) + ", " + Rk(2, 303) + ", " + Rk(3, 0, "function") + "}}"));
    notices.clear();
    ASSERT_TRUE(waitFor([&] {
        for (auto& n : notices)
            if (n.first == 2) return true;
        return false;
    }));
    EXPECT_EQ(scan.GetDevices()[2].present, 1);
    EXPECT_EQ(scan.GetDevices()[3].present, 0);
    EXPECT_EQ(scan.Stop(), 1);
    EXPECT_EQ(scan.IsInitialScanComplete(), 0);
}

// Reaches the buffer form of the frame exchange.
struct BufferScan : CDriveScan {
    size_t Exchange(const std::vector<BYTE>& request, BYTE* reply) {
        return _ExchangePacket(request[0], request.data(), request.size(), reply);
    }
};

TEST_F(DriveScanTest, BufferExchangeCopiesTheCheckedReply) {
    Bus bus(env);
    ASSERT_TRUE(bus.Ok());
    ASSERT_TRUE(bus.SetConfig("{\"devices\": {" + Rk(2, 303) + ", " + Rk(3, 0, "unit") + "}}"));
    Settings(44, 1);
    plat::MapComPort(44, bus.host);
    BufferScan scan;
    scan.SetPollRate(10);
    scan.SetReplyWait(kReplyWaitMs);
    ASSERT_EQ(scan.Start(), CDriveScan::eOk);
    BYTE reply[256] = {};
    // The two rating registers at 1131 and 1132 (25 and 400).
    ASSERT_EQ(scan.Exchange({2, 3, 0x04, 0x6B, 0, 2}, reply), 9u);
    EXPECT_EQ(reply[0], 2);
    EXPECT_EQ(reply[1], 3);
    EXPECT_EQ(reply[2], 4);
    EXPECT_EQ((reply[3] << 8) | reply[4], 25);
    EXPECT_EQ((reply[5] << 8) | reply[6], 400);
    // A reply from another unit is no reply.
    EXPECT_EQ(scan.Exchange({3, 3, 0x04, 0x6B, 0, 2}, reply), 0u);
    scan.Stop();
}

}  // namespace
