// A module-family project in a project view, linked to the simulated device
// (a Kor-3 drive answering in datagram mode over Modbus TCP, the shared two
// seconds per reply): the registry, its connection and the family container.
// A test prepares the device further before the connection in
// PrepareDevice(), and keeps pictures of the view with Shot().
#pragma once
#include "tests/drivelink/TransportFixture.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/sim/SimDevice.h"
#include "zentar/cKor3Stream.h"


#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace uapptest {

template <class Container>
class SimProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        ASSERT_NE(pv.module, nullptr);
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), kSimReplyMs);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        PrepareDevice();
        ASSERT_FALSE(HasFatalFailure());
        conn.reg = MakeRegistry(REG_KOR3, 28);
        conn.Open(Link::Tcp, 1, true);
        ASSERT_FALSE(HasFatalFailure());
        ir = conn.reg->GetRegistryInterface();
        uapp.SetModuleName("Axis 1");
        ASSERT_EQ(uapp.Initialize(ir, &pv.tree, &pv.view, pv.module.get()), 1);
    }
    void TearDown() override {
        uapp.ShutDown();
        conn.Close();
    }
    virtual void PrepareDevice() {}
    bool Until(const std::function<bool()>& done, int ms = 60000) { return vkt::PumpUntil(done, ms); }
    // The project view as a PNG in CALDX_SHOT_DIR, when it is set.
    void Shot(const std::string& name) { pv.Shot(name); }

    ProjectView pv;
    dltest::IniEnv ini;
    SimDevice sim;
    SimConnection<cKor3Stream> conn;
    IRegistry* ir = nullptr;
    Container uapp;
};

}  // namespace uapptest
