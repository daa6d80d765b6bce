// An option-module project in a project view over the real registry of its
// type and revision, for the option module's own pages (menu Modbus map,
// drive programs, drive menu watch, analog I/O, absolute position, PID):
// the family's container, pages shown from the project tree, message boxes
// answered and recorded, pictures kept in CALDX_SHOT_DIR.
#pragma once
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/IViewkit.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace optpages {

using namespace uapptest;

class OptionProject : public ::testing::Test {
protected:
    void Open(RegTypeEnum type, int rev) {
        vkt::TestHome();
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(type, rev);
        ir = reg->GetRegistryInterface();
        uapp.SetModuleName("Axis 1");
        ASSERT_EQ(uapp.Initialize(ir, &pv.tree, &pv.view, pv.module.get()), 1);
    }
    void TearDown() override {
        if (reg) uapp.ShutDown();
        for (const auto& box : unexpected.Shown()) ADD_FAILURE() << "box: " << box.text;
    }
    UAppNodeBase* Node(UAppNodeBase::enumTypeID id) {
        return uapp.GetUappRoot() ? uapp.GetUappRoot()->FindNode(id) : nullptr;
    }
    // Shows a node's page from the project tree and waits until it is in.
    bool Show(UAppNodeBase* node) {
        if (!node) return false;
        pv.Click(node);
        return vkt::PumpUntil([&] {
            return uapp.GetUappCurrent() == node && node->GetViewManager() && node->GetViewManager()->IsDialogLoaded();
        });
    }
    long Value(const char* name) {
        TqlVariant v;
        return SUCCEEDED(ir->GetAttribute(name, ATTR_cvxValue, v)) ? static_cast<long>(v) : -12345;
    }
    void Set(const char* name, long value) {
        TqlVariant v(value);
        ASSERT_EQ(ir->SetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
    }
    static BOOL Enabled(BaseViewManager* page, UINT id) {
        BOOL on = FALSE;
        if (IViewkit* c = page ? page->GetControl(id) : nullptr) c->IsWindowEnabled(&on);
        return on;
    }
    static BOOL Visible(BaseViewManager* page, UINT id) {
        BOOL on = FALSE;
        if (IViewkit* c = page ? page->GetControl(id) : nullptr) c->IsWindowVisible(&on);
        return on;
    }
    void Shot(const std::string& name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(pv.frame.grab().save(QString("%1/%2.png").arg(dir, QString::fromStdString(name))));
        }
    }

    ProjectView pv;
    std::unique_ptr<CoRegistry> reg;
    IRegistry* ir = nullptr;
    CUAppKor3 uapp;
    // A box no case waits for fails the case instead of blocking it.
    plat::ScopedMessageBoxAnswer unexpected{IDOK};
};

}  // namespace optpages
