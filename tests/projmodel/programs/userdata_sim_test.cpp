// The user variables and user bits pages end to end: a module-family
// project online to the simulated device. Each node is reached from the
// project tree; offline its page changes the count and the rows follow the
// project's table, online it refuses a count change and its online rows
// bind the device's values. The pages are kept as PNGs.
#include "platform/gui/msgbox.h"
#include "projmodel/programs/userdata/UserDataPages.h"
#include "tests/projmodel/SimProject.h"

#include "platform/gui/dialogbuilder.h"

#include <QComboBox>
#include <QDir>

#include <gtest/gtest.h>

namespace {

using namespace uapptest;

class UserDataSim : public SimProjectTest<TestContainer> {
protected:
    long Stored(RegistryIdType object) {
        const RegistryIdType a[5] = {object, 0x20AE, 0, 0, 0};
        TqlVariant v;
        return SUCCEEDED(ir->GetAttribute(a, ATTR_cvxValue, v)) ? static_cast<long>(v) : -1;
    }
    // What the count choice shows.
    std::string Shown(UINT id) {
        auto* combo = qobject_cast<QComboBox*>(plat::FindControl(pv.view.GetWindow(), static_cast<int>(id)));
        return combo ? combo->currentText().toStdString() : "<none>";
    }
    BOOL Enabled(BaseViewManager* page, UINT id) {
        BOOL on = FALSE;
        if (IViewkit* c = page->GetControl(id)) c->IsWindowEnabled(&on);
        return on;
    }
};

TEST_F(UserDataSim, UserVariablesPageFromTheTree) {
    auto* node = FindIn<UApp3UserVariables>(uapp.GetUappRoot());
    ASSERT_NE(node, nullptr) << "the user variables node is in the project tree";
    auto* page = dynamic_cast<vmUserVariables*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    pv.Click(node);
    ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == node && page->IsDialogLoaded(); }));
    EXPECT_EQ(pv.view.GetDialogId(), vmUserVariables::kDialog);
    EXPECT_TRUE(Enabled(page, 44220));

    // Offline the count changes; the rows follow the project's table.
    plat::ScopedMessageBoxAnswer boxes(IDYES);
    const long before = Stored(vmUserVariables::kVariables);
    ASSERT_GE(before, 0);
    TqlVariant more(before + 2);
    ASSERT_EQ(page->SetAttribute(44220, ATTR_cvxValue, more), 1);
    EXPECT_EQ(Stored(vmUserVariables::kVariables), before + 2);
    EXPECT_EQ(Shown(44220), std::to_string(before + 2));
    EXPECT_TRUE(boxes.Shown().empty());
    const auto rows = page->RowInstances(false);
    ASSERT_EQ(rows.size(), userdata::ExistingInstances(ir, vmUserVariables::kVariables, vmUserVariables::kVariableInstance).size());
    TqlVariant fewer(before + 1);
    ASSERT_EQ(page->SetAttribute(44220, ATTR_cvxValue, fewer), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "You are deleting User Variables.\nDo you wish to continue?");
    EXPECT_EQ(Stored(vmUserVariables::kVariables), before + 1);
    EXPECT_EQ(Shown(44220), std::to_string(before + 1));
    Shot("userdata_variables_page");

    // Online: the choice goes off, a forced change is refused, and the
    // values are polled from the device.
    uapp.ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();
    ASSERT_TRUE(Until([&] { return page->IsPolling() && !Enabled(page, 44220); }));
    ASSERT_EQ(page->SetAttribute(44220, ATTR_cvxValue, more), 1);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, "You can not change the number of instances while online");
    EXPECT_EQ(Stored(vmUserVariables::kVariables), before + 1);
    Shot("userdata_variables_online");
    uapp.ChangeOnlineStatus(0);
    ASSERT_TRUE(Until([&] { return !page->IsPolling() && Enabled(page, 44220); }));
}

TEST_F(UserDataSim, UserBitsPageFromTheTree) {
    auto* node = FindIn<UApp3Bit>(uapp.GetUappRoot());
    ASSERT_NE(node, nullptr) << "the user bits node is in the project tree";
    auto* page = dynamic_cast<vmBit*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    pv.Click(node);
    ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == node && page->IsDialogLoaded(); }));
    EXPECT_EQ(pv.view.GetDialogId(), vmBit::kDialog);
    plat::ScopedMessageBoxAnswer boxes(IDYES);
    TqlVariant two(2L);
    ASSERT_EQ(page->SetAttribute(44292, ATTR_cvxValue, two), 1);
    EXPECT_EQ(Stored(vmBit::kBitRegister), 2);
    EXPECT_EQ(Shown(44292), "2");
    const auto rows = page->RowInstances(false);
    EXPECT_EQ(rows.size(), userdata::ExistingInstances(ir, vmBit::kBit, vmBit::kBitInstance).size());
    ASSERT_EQ(rows.size(), 64u);  // 32 bits to a register
    // Every row edits its bit's name and initial value, in the project.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c : {1u, 2u}) {
            RegistryIdType at[5] = {};
            int readOnly = 1;
            ASSERT_TRUE(page->RowAddress(false, r, c, at, readOnly)) << "row " << r << " column " << c;
            EXPECT_EQ(at[0], vmBit::kBit);
            EXPECT_EQ(at[1], static_cast<RegistryIdType>(0xDC00 | rows[r]));
            EXPECT_EQ(at[2], c == 1 ? RegistryIdType{0x2001} : vmBit::kBitValue);
            EXPECT_EQ(readOnly, 0);
        }
    const RegistryIdType name[5] = {vmBit::kBit, 0xDC01, 0x2001, 0, 0};
    const RegistryIdType value[5] = {vmBit::kBit, 0xDC01, vmBit::kBitValue, 0, 0};
    TqlVariant ready("Ready"), on(1L);
    ASSERT_EQ(ir->SetAttribute(const_cast<RegistryIdType*>(name), ATTR_cvxValue, ready), S_OK);
    ASSERT_EQ(ir->SetAttribute(const_cast<RegistryIdType*>(value), ATTR_cvxValue, on), S_OK);
    vkt::PumpUntil([] { return false; }, 200);
    Shot("userdata_bits_page");
}

}  // namespace
