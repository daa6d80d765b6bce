// The gateway with a libmodbus client in front of it.
#include "netbus/MbRemoteModbus.h"
#include "netbus/NetbusServer.h"
#include "scanner_test_util.h"

#include <gtest/gtest.h>
#include <modbus.h>

// Each request passes from the libmodbus client through the gateway to its master and on to the
// simulated device, and the reply returns the same way.
TEST(GatewayLibmodbus, ReadsWritesAndPassesExceptionsOn) {
    scantest::MakeHome("");
    scantest::SimDevice device("127.0.0.5");
    ASSERT_TRUE(device.Ready());
    const int devicePort = device.Port();
    MbRemoteModbus master;
    ASSERT_TRUE(master.openConnection(TRUE, "127.0.0.5", static_cast<WORD>(devicePort), 1000));
    NetbusServer server;
    const int port = scantest::FreePort();
    // The gateway gets a pointer to the master, which is declared first and so outlives it.
    ASSERT_TRUE(server.StartServer("127.0.0.1", static_cast<USHORT>(port), &master));

    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    ASSERT_NE(ctx, nullptr);
    modbus_set_slave(ctx, 1);
    ASSERT_EQ(modbus_connect(ctx), 0);
    uint16_t regs[2] = {};
    // On success libmodbus returns the number of registers, not zero.
    ASSERT_EQ(modbus_read_registers(ctx, 40, 2, regs), 2);
    EXPECT_EQ(regs[0], 1234);
    EXPECT_EQ(regs[1], 5678);
    ASSERT_EQ(modbus_write_register(ctx, 50, 777), 1);
    ASSERT_EQ(modbus_read_registers(ctx, 50, 1, regs), 1);
    EXPECT_EQ(regs[0], 777);
    // The device has no such address; its exception 2 must reach the client, where libmodbus
    // reports it as -1 with errno set.
    EXPECT_EQ(modbus_read_registers(ctx, 20000, 1, regs), -1);
    EXPECT_EQ(errno, EMBXILADD);
    modbus_close(ctx);
    modbus_free(ctx);

    // The client's record is freed when it leaves.
    for (int i = 0; i < 6000 && server.Clients().Count() != 0; ++i) ::usleep(10000);  // up to a minute
    EXPECT_EQ(server.Clients().Count(), 0);
    server.StopServer();
}
