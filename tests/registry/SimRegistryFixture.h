// A registry test against the simulated device, run over Modbus TCP and over
// a pseudo-terminal: the settings point at the device, and every connection
// a test opens is closed when it ends.
#pragma once
#include "RegistryLink.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/sim/SimDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

template <class Stream>
class SimRegistryTest : public testing::TestWithParam<Link> {
protected:
    using Conn = SimConnection<Stream>;

    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        // Replies a loaded machine's simulated device gives in time, also after the
        // delays some cases ask of it: no case here tests the reply time-out.
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), kSimReplyMs);
        ini.Set("Commhub", "DirectReadTimeout", "5000");
    }
    void TearDown() override {
        for (auto& c : conns) c.Close();
    }
    // Binds the registry to the device's unit over this test's link and keeps
    // the connection; with waitPurge, first waits for the purge of a fresh line.
    CoRegistry& Open(std::unique_ptr<CoRegistry> reg, int unit, bool waitPurge) {
        Conn c;
        c.reg = std::move(reg);
        c.Open(this->GetParam(), unit, waitPurge);
        conns.push_back(std::move(c));
        return *conns.back().reg;
    }

    dltest::IniEnv ini;
    SimDevice sim;
    std::vector<Conn> conns;
};
