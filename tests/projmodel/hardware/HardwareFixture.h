// An option-module project in a project view over the real registry of its
// type and revision: the hardware branch built by the root, the slots'
// modules fitted as the slot page fits them, pages shown from the tree,
// printed texts, and pictures kept in CALDX_SHOT_DIR.
#pragma once
#include "corelib/IRegistry.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/hardware/UApp3Hardware.h"
#include "projmodel/hardware/UApp3Slot.h"
#include "projmodel/hardware/vmXol4Slot.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/projmodel/RegistryProject.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/CoSvcTabCtrl.h"
#include "viewkit/IViewkit.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

namespace hwtest {

using namespace uapptest;

class HardwareProject : public RegistryProject {
protected:
    void Open(RegTypeEnum type, int rev) {
        ASSERT_NO_FATAL_FAILURE(OpenProject(type, rev));
        hardware = dynamic_cast<UApp3Hardware*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idHardware));
        ASSERT_NE(hardware, nullptr);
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
    // Shows a node's page by a click on its row in the project tree.
    bool Show(UAppNodeBase* node) {
        pv.Click(node);
        return ShownNow(node);
    }
    // A value under an address (ids then zeros).
    long At(std::initializer_list<RegistryIdType> ids, AttributeIdEnum attribute = ATTR_cvxValue) {
        TqlVariant v;
        return SUCCEEDED(ir->GetAttribute(Address(ids).ids, attribute, v)) ? static_cast<long>(v) : -12345;
    }
    void SetAt(std::initializer_list<RegistryIdType> ids, long value) {
        Address at(ids);
        RegistryIdType* a = at.ids;
        // The test may set any value its case needs.
        if (RegNode* node = reg->GetRegNode(a)) {
            node->SetAttribute(ATTR_Min, TqlVariant(static_cast<int>(INT32_MIN)));
            node->SetAttribute(ATTR_Max, TqlVariant(static_cast<int>(INT32_MAX)));
        }
        TqlVariant v(value);
        ASSERT_EQ(ir->SetAttribute(a, ATTR_cvxValue, v), S_OK) << a[0] << "." << a[1];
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

    UApp3Hardware* hardware = nullptr;
};

}  // namespace hwtest
