// An option-module project online to the simulated device (its registry
// messages in datagram mode over Modbus TCP, the shared two seconds per
// reply), in a project view with the family's container: for the option
// module's pages that talk to the device straight (the drive menu watch,
// the analog inputs' set and read buttons).
#pragma once
#include "tests/drivelink/TransportFixture.h"
#include "tests/projmodel/hardware/OptionPagesFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/sim/SimDevice.h"
#include "zentar/cKor3Stream.h"

#include <string>

namespace optpages {

class OptionSimProject : public ::testing::Test {
protected:
    void SetUp() override {
        vkt::TestHome();
        ASSERT_TRUE(sim.Ok());
        ASSERT_NE(pv.module, nullptr);
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), kSimReplyMs);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        conn.reg = MakeRegistry(REG_XOL4, 28);
        conn.Open(Link::Tcp, 1, true);
        ASSERT_FALSE(HasFatalFailure());
        ir = conn.reg->GetRegistryInterface();
        uapp.SetModuleName("Axis 1");
        ASSERT_EQ(uapp.Initialize(ir, &pv.tree, &pv.view, pv.module.get()), 1);
    }
    void TearDown() override {
        uapp.ShutDown();
        conn.Close();
        for (const auto& box : unexpected.Shown()) ADD_FAILURE() << "box: " << box.text;
    }
    bool Show(UAppNodeBase* node) {
        if (!node) return false;
        pv.Click(node);
        return vkt::PumpUntil([&] {
            return uapp.GetUappCurrent() == node && node->GetViewManager() && node->GetViewManager()->IsDialogLoaded();
        });
    }
    UAppNodeBase* Node(UAppNodeBase::enumTypeID id) {
        return uapp.GetUappRoot() ? uapp.GetUappRoot()->FindNode(id) : nullptr;
    }
    // Gives the device an item with a value (the registry's size of it).
    void DeviceValue(const RegistryIdType* at, unsigned value) {
        TqlVariant v;
        ASSERT_EQ(ir->GetAttribute(at, ATTR_cvxValue, v), S_OK) << std::hex << at[0] << "." << at[1];
        const size_t size = static_cast<size_t>(v.GetSize());
        std::string hex, path;
        for (size_t i = 0; i < size; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", (value >> (8 * (size - 1 - i))) & 0xFF);
            hex += b;
        }
        for (int i = 0; i < 5 && at[i]; ++i) path += (i ? "," : "") + std::to_string(at[i]);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + path + R"(],"value":")" + hex + "\"}"));
    }
    static BOOL Enabled(BaseViewManager* page, UINT id) {
        BOOL on = FALSE;
        if (IViewkit* c = page ? page->GetControl(id) : nullptr) c->IsWindowEnabled(&on);
        return on;
    }
    // The device's writes since the last ask: [[path, hex, ms], ...].
    std::string Writes() { return sim.Command(R"({"cmd":"regdev_writes"})"); }
    void Shot(const std::string& name) { pv.Shot(name); }

    ProjectView pv;
    dltest::IniEnv ini;
    SimDevice sim;
    SimConnection<cKor3Stream> conn;
    IRegistry* ir = nullptr;
    CUAppKor3 uapp;
    plat::ScopedMessageBoxAnswer unexpected{IDOK};
};

}  // namespace optpages
