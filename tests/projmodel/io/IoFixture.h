// A Kor-3 (or other family) project in a project view for the I/O pages:
// the real parameter registry of the device kind, the family container with
// its wiring, and helpers to show a node's page and keep it as a PNG.
#pragma once
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/wiring/WireNode.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace iotest {

using namespace uapptest;

// Runs a project container over a real parameter registry inside a project view, so that page
// tests can drive it. A test calls Open first, since the helpers work on the registry and
// container it sets up; TearDown then shuts the container down while both still exist.
class IoProject : public ::testing::Test {
protected:
    void Open(RegTypeEnum type = REG_KOR3, int rev = 28) {
        vkt::TestHome();
        TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
        TqlWinRegistry().SetUserLevel("AssignmentLevel", USER_LEVEL_SYSTEM);
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(type, rev);
        ir = reg->GetRegistryInterface();
        uapp.SetModuleName("Axis 1");
        ASSERT_EQ(uapp.Initialize(ir, &pv.tree, &pv.view, pv.module.get()), 1);
    }
    // The registry is null when a test never opened a project, and then there is nothing to shut
    // down.
    void TearDown() override {
        if (reg) uapp.ShutDown();
    }
    // The page loads while events are pumped, so the current view is tested for null before its
    // dialog is asked.
    bool Show(UAppNodeBase* node) {
        uapp.RequestNodePage(node);
        return vkt::PumpUntil(
            [&] { return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded(); });
    }
    bool Until(const std::function<bool()>& done, int ms = 60000) { return vkt::PumpUntil(done, ms); }
    QWidget* Control(int id) { return plat::FindControl(pv.view.GetWindow(), id); }
    ZentarWireing* Wiring() { return dynamic_cast<ZentarWireing*>(uapp.GetWiring()); }
    TqlVariant Value(const char* dotted, AttributeIdEnum attribute = ATTR_cvxValue) {
        TqlVariant v;
        ir->GetAttribute(dotted, attribute, v);
        return v;
    }
    // Does nothing unless CALDX_SHOT_DIR is set, so ordinary runs write no pictures.
    void Shot(const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(pv.frame.grab().save(QString("%1/%2.png").arg(dir, name)));
        }
    }
    // Returns only the boxes shown since the last call: after two boxes the first call gives both
    // and moves seen to 2, the next gives none.
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (size_t i = seen; i < boxes.Shown().size(); ++i) out.push_back(boxes.Shown()[i].text);
        seen = boxes.Shown().size();
        return out;
    }

    ProjectView pv;
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    size_t seen = 0;
    // Declared before uapp, so it is destroyed after the container that uses it.
    std::unique_ptr<CoRegistry> reg;
    IRegistry* ir = nullptr;
    CUAppKor3 uapp;
};

}  // namespace iotest
