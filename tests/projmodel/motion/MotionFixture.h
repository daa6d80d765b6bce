// A project view over the real parameter registry of a device for the
// motion pages: the module family's container, its Motion branch, and the
// helpers the page tests share (showing a node, reading and writing
// registry values, the state of a control, the report a node prints and a
// PNG of the view).
#pragma once
#include "../RegistryProject.h"
#include "appframe/PrintJob.h"
#include "appframe/Text.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/motion/UApp3Homes.h"
#include "projmodel/motion/UApp3Indexes.h"
#include "projmodel/motion/UApp3Jogs.h"
#include "projmodel/motion/UApp3Motion.h"
#include "registry/CoRegistry.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/IViewkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace motiontest {

using namespace uapptest;

class MotionPages : public ::testing::Test {
protected:
    // assignments: the user shows the assignment tabs (read when the
    // container is made).
    void Open(RegTypeEnum type = REG_KOR3, int rev = 28, bool assignments = true) {
        vkt::TestHome();
        ASSERT_NE(pv.module, nullptr);
        std::string ini;
        GetINIFileName(ini);
        WritePrivateProfileString("General", "DISPLAY_ASSIGNMENTS", assignments ? "1" : "0", ini.c_str());
        holder = std::make_unique<CUAppKor3>();
        reg = MakeRegistry(type, rev);
        ir = reg->GetRegistryInterface();
        ASSERT_EQ(uapp().Initialize(ir, &pv.tree, &pv.view, pv.module.get()), 1);
        motion = FindIn<UApp3Motion>(uapp().GetUappRoot());
        ASSERT_NE(motion, nullptr);
    }
    void Close() {
        if (reg && holder) uapp().ShutDown();
        holder.reset();
        reg.reset();
    }
    CUAppKor3& uapp() { return *holder; }
    // Instances of a collection the device has (an upload brings them):
    // made in the registry where it holds none of that number yet, then the
    // collection is built again from it. A fixed set the project holds from
    // the start (the jogs, the homes) keeps all its instances.
    void MakeInstances(motion::MotionCollection* collection, int count) {
        RegistryIdType object[5] = {collection->GetRegistryObjectId(), 0, 0, 0, 0};
        const RegistryIdType templ[5] = {collection->GetRegistryObjectId(), collection->GetInstanceParameterId(), 0, 0, 0};
        int held = 0;
        for (int n = 0; n < 0xFF; ++n) {
            RegistryIdType at[5] = {};
            if (ir->ConvertInstance(templ, at, static_cast<unsigned short>(n)) == S_OK) held = n + 1;
        }
        for (int n = held; n < count; ++n)
            ASSERT_EQ(ir->CreateSpecificInstance(object, collection->GetInstanceParameterId(), static_cast<short>(n)), S_OK);
        int ok = 1;
        std::string messages;
        collection->CreateUappFromRegistry(ok, messages, 1);
        ASSERT_EQ(collection->GetInstanceCount(), std::max(count, held)) << messages;
        uapp().RefreshChoiceTreeView();
    }
    void TearDown() override {
        Close();
        for (const auto& box : unexpected.Shown()) ADD_FAILURE() << "box: " << box.text;
    }
    template <class Node>
    Node* Find() {
        return FindIn<Node>(motion);
    }
    bool Show(UAppNodeBase* node) {
        uapp().RequestNodePage(node);
        return vkt::PumpUntil([&] {
            return uapp().GetUappCurrent() == node && uapp().GetBvmCurrent() && uapp().GetBvmCurrent()->IsDialogLoaded();
        });
    }
    long Value(const char* name) { return ValueOf(ir, name); }
    void Set(const char* name, long value) { SetValueOf(ir, name, value); }
    // The captions of the tab bars the page shows.
    QStringList Tabs() {
        QStringList out;
        for (QTabBar* bar : pv.frame.findChildren<QTabBar*>())
            if (bar->isVisibleTo(&pv.frame))
                for (int i = 0; i < bar->count(); ++i)
                    if (bar->isTabVisible(i)) out << bar->tabText(i);
        return out;
    }
    // The texts a node prints with the motion objects chosen.
    std::vector<std::string> Printed(UAppNodeBase* node, DWORD options = 0x08) {
        return PrintedTexts(uapp(), node, options);
    }
    void Shot(const std::string& name) { pv.Shot(name); }

    // No box may wait for an answer offscreen; a case that expects one
    // installs its own answerer.
    plat::ScopedMessageBoxAnswer unexpected{IDOK};
    ProjectView pv;
    std::unique_ptr<CUAppKor3> holder;
    std::unique_ptr<CoRegistry> reg;
    IRegistry* ir = nullptr;
    UApp3Motion* motion = nullptr;
};

}  // namespace motiontest
