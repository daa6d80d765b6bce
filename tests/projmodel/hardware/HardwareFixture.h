// An option-module project in a project view over the real registry of its
// type and revision: the hardware branch built by the root, the slots'
// modules fitted as the slot page fits them, pages shown from the tree,
// printed texts, and pictures kept in CALDX_SHOT_DIR.
#pragma once
#include "appframe/PrintJob.h"
#include "appframe/Text.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/hardware/UApp3Hardware.h"
#include "projmodel/hardware/UApp3Slot.h"
#include "projmodel/hardware/vmXol4Slot.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/CoSvcTabCtrl.h"
#include "viewkit/IViewkit.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace hwtest {

using namespace uapptest;

class HardwareProject : public ::testing::Test {
protected:
    void Open(RegTypeEnum type, int rev) {
        vkt::TestHome();
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(type, rev);
        ir = reg->GetRegistryInterface();
        ASSERT_EQ(uapp.Initialize(ir, &pv.tree, &pv.view, pv.module.get()), 1);
        hardware = dynamic_cast<UApp3Hardware*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idHardware));
        ASSERT_NE(hardware, nullptr);
    }
    void TearDown() override {
        if (reg) uapp.ShutDown();
        for (const auto& box : unexpected.Shown()) ADD_FAILURE() << "box: " << box.text;
    }
    UApp3SlotBase* Slot(int n) {
        return dynamic_cast<UApp3SlotBase*>(
            uapp.GetUappRoot()->FindNode(static_cast<UAppNodeBase::enumTypeID>(UAppNodeBase::idSlot1 + n - 1)));
    }
    // Fits a module in a slot as the registry keeps it: the slot's parameter
    // in Hardware, the option-slot type and the slot's subtree.
    void Fit(int slot, int type) {
        const std::string name = "Hardware.Slot" + std::to_string(slot) + "ModuleType";
        TqlVariant v(static_cast<long>(type));
        ASSERT_EQ(ir->SetAttribute(name.c_str(), ATTR_cvxValue, v), S_OK) << name;
        ASSERT_EQ(ir->SetXol4SlotType(slot, static_cast<EnumXol4SlotType>(type)), S_OK);
        ASSERT_EQ(ir->SwapXol4SlotType(slot), S_OK);
        if (UApp3SlotBase* node = Slot(slot)) node->RefreshSlotNode();
    }
    bool Show(UAppNodeBase* node) {
        pv.Click(node);
        return vkt::PumpUntil([&] {
            return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded();
        });
    }
    long Value(const char* name) {
        TqlVariant v;
        return SUCCEEDED(ir->GetAttribute(name, ATTR_cvxValue, v)) ? static_cast<long>(v) : -12345;
    }
    // A value under an address (ids then zeros).
    long At(std::initializer_list<RegistryIdType> ids, AttributeIdEnum attribute = ATTR_cvxValue) {
        RegistryIdType a[5] = {};
        int i = 0;
        for (RegistryIdType id : ids) a[i++] = id;
        TqlVariant v;
        return SUCCEEDED(ir->GetAttribute(a, attribute, v)) ? static_cast<long>(v) : -12345;
    }
    void SetAt(std::initializer_list<RegistryIdType> ids, long value) {
        RegistryIdType a[5] = {};
        int i = 0;
        for (RegistryIdType id : ids) a[i++] = id;
        // The test may set any value its case needs.
        if (RegNode* node = reg->GetRegNode(a)) {
            node->SetAttribute(ATTR_Min, TqlVariant(static_cast<int>(INT32_MIN)));
            node->SetAttribute(ATTR_Max, TqlVariant(static_cast<int>(INT32_MAX)));
        }
        TqlVariant v(value);
        ASSERT_EQ(ir->SetAttribute(a, ATTR_cvxValue, v), S_OK) << a[0] << "." << a[1];
    }
    void Set(const char* name, long value) {
        TqlVariant v(value);
        ASSERT_EQ(ir->SetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
    }
    // The tab control 44001 of the page shown and the module page it shows.
    CoSvcTabCtrl* Tab(BaseViewManager* = nullptr) {
        for (size_t i = 0; i < pv.view.GetControlCount(); ++i)
            if (auto* tab = dynamic_cast<CoSvcTabCtrl*>(pv.view.GetControlObject(i))) {
                int id = 0;
                if (tab->GetViewkitInterface()->GetControlId(&id) == S_OK && id == 44001) return tab;
            }
        return nullptr;
    }
    UINT ModuleDialog(BaseViewManager* page) {
        CoSvcTabCtrl* tab = Tab(page);
        return tab && tab->PageCount() > 0 && tab->PageView(0) ? tab->PageView(0)->GetDialogId() : 0;
    }
    // The texts a node prints with the print sections given.
    std::vector<std::string> Printed(UAppNodeBase* node, DWORD sections = 0x01) {
        QImage image(850, 1100, QImage::Format_RGB32);
        image.setDotsPerMeterX(3937);
        image.setDotsPerMeterY(3937);
        CDC dc(nullptr, &image);
        PrintJob job(&dc);
        uapp.SetPrintOptions(sections);
        node->Print(&job);
        std::vector<std::string> texts;
        for (const auto& o : job.Objects())
            if (auto* t = dynamic_cast<const class Text*>(o.get())) texts.push_back(t->GetText());
        return texts;
    }
    void Shot(const std::string& name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(pv.frame.grab().save(QString("%1/%2.png").arg(dir, QString::fromStdString(name))));
        }
    }

    // No box may wait for an answer offscreen; a case that expects one
    // installs its own answerer.
    plat::ScopedMessageBoxAnswer unexpected{IDOK};
    ProjectView pv;
    CUAppKor3 uapp;
    std::unique_ptr<CoRegistry> reg;
    IRegistry* ir = nullptr;
    UApp3Hardware* hardware = nullptr;
};

}  // namespace hwtest
