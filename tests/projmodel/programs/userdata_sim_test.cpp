// The user variables, user bits and timers pages end to end: a module-family
// project online to the simulated device. Each node is reached from the
// project tree; offline its page changes the count and the rows follow the
// project's table, online it refuses a count change and its online rows
// bind the device's values. The pages are kept as PNGs.
#include "platform/gui/msgbox.h"
#include "projmodel/programs/userdata/UserDataPages.h"
#include "tests/projmodel/SimProject.h"

#include "platform/gui/dialogbuilder.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QTabBar>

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
    // Clicks the node of the page's kind in the project tree and waits for
    // its page; null (after the failure) when either is missing.
    template <typename Node, typename Page>
    Page* Open(const char* what) {
        auto* node = FindIn<Node>(uapp.GetUappRoot());
        EXPECT_NE(node, nullptr) << "the " << what << " node is in the project tree";
        auto* page = node ? dynamic_cast<Page*>(node->GetViewManager()) : nullptr;
        if (!page) return nullptr;
        pv.Click(node);
        if (!Until([&] { return uapp.GetUappCurrent() == node && page->IsDialogLoaded(); })) return nullptr;
        EXPECT_EQ(pv.view.GetDialogId(), Page::kDialog);
        return page;
    }
    // What the count choice shows.
    std::string Shown(UINT id) {
        auto* combo = qobject_cast<QComboBox*>(plat::FindControl(pv.view.GetWindow(), static_cast<int>(id)));
        return combo ? combo->currentText().toStdString() : "<none>";
    }
    // Whether a tree of the page shows text in a cell.
    bool TreeShows(int row, int column, const std::string& text) {
        for (auto* v : pv.view.GetWindow()->findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* m = v->model();
            if (m && m->rowCount() > row && m->columnCount() > column &&
                m->data(m->index(row, column)).toString().toStdString() == text)
                return true;
        }
        return false;
    }
    // Shows the page's tab of that caption.
    bool ShowTab(const char* caption) {
        for (auto* bar : pv.view.GetWindow()->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i) == caption) {
                    bar->setCurrentIndex(i);
                    return true;
                }
        return false;
    }
    BOOL Enabled(BaseViewManager* page, UINT id) {
        BOOL on = FALSE;
        if (IViewkit* c = page->GetControl(id)) c->IsWindowEnabled(&on);
        return on;
    }
};

TEST_F(UserDataSim, UserVariablesPageFromTheTree) {
    auto* page = Open<UApp3UserVariables, vmUserVariables>("user variables");
    ASSERT_NE(page, nullptr);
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
    auto* page = Open<UApp3Bit, vmBit>("user bits");
    ASSERT_NE(page, nullptr);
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
    ASSERT_TRUE(Until([&] { return TreeShows(1, 1, "Ready"); }));
    Shot("userdata_bits_page");

    // The masks of the registers that exist are shown and edited; those of
    // registers the count leaves out are hidden.
    ASSERT_TRUE(ShowTab("Mask"));
    for (int k = 0; k < vmBit::kMaxRegisters; ++k) {
        BOOL visible = FALSE;
        if (IViewkit* c = page->GetControl(vmBit::MaskControl(k))) c->IsWindowVisible(&visible);
        EXPECT_EQ(visible, k < 2 ? TRUE : FALSE) << "mask " << k;
    }
    TqlVariant mask(0x0F0FL);
    ASSERT_EQ(page->SetAttribute(vmBit::MaskControl(1), ATTR_cvxValue, mask), 1);
    const RegistryIdType register1[5] = {vmBit::kBitRegister, 0xD801, vmBit::kValueMask, 0, 0};
    TqlVariant stored;
    ASSERT_EQ(ir->GetAttribute(register1, ATTR_cvxValue, stored), S_OK);
    EXPECT_EQ(static_cast<long>(stored), 0x0F0F);
    Shot("userdata_bits_masks");
}

TEST_F(UserDataSim, TimersPageFromTheTree) {
    auto* page = Open<UApp3Timer, vmTimer>("timers");
    ASSERT_NE(page, nullptr);
    // A new project's table lists as many timers as the count shows, and
    // the project holds that count.
    const std::string count = Shown(44695);
    EXPECT_EQ(std::to_string(page->RowInstances(false).size()), count);
    EXPECT_EQ(std::to_string(Stored(vmTimer::kTimer)), count);
    plat::ScopedMessageBoxAnswer boxes(IDYES);
    TqlVariant three(3L), two(2L);
    ASSERT_EQ(page->SetAttribute(44695, ATTR_cvxValue, three), 1);
    EXPECT_EQ(Stored(vmTimer::kTimer), 3);
    EXPECT_EQ(Shown(44695), "3");
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_EQ(page->RowInstances(false), (std::vector<unsigned short>{0, 1, 2}));
    // Each row edits its timer's name, time base, type and preset.
    const RegistryIdType items[] = {0x2001, 0x23EB, 0x23EA, 0x23EC};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 1; c <= 4; ++c) {
            RegistryIdType at[5] = {};
            int readOnly = 1;
            ASSERT_TRUE(page->RowAddress(false, r, c, at, readOnly)) << "row " << r << " column " << c;
            EXPECT_EQ(at[1], static_cast<RegistryIdType>(0xA300 | r));
            EXPECT_EQ(at[2], items[c - 1]);
            EXPECT_EQ(readOnly, 0);
        }
    const RegistryIdType name[5] = {vmTimer::kTimer, 0xA302, 0x2001, 0, 0};
    TqlVariant dwell("Dwell");
    ASSERT_EQ(ir->SetAttribute(const_cast<RegistryIdType*>(name), ATTR_cvxValue, dwell), S_OK);
    ASSERT_TRUE(Until([&] { return TreeShows(2, 1, "Dwell"); }));
    Shot("userdata_timers_page");

    ASSERT_EQ(page->SetAttribute(44695, ATTR_cvxValue, two), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "You are deleting Timers.\nDo you wish to continue?");
    EXPECT_EQ(Stored(vmTimer::kTimer), 2);
    EXPECT_EQ(Shown(44695), "2");

    // Online the count is refused with this page's own message.
    uapp.ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();
    ASSERT_TRUE(Until([&] { return page->IsPolling() && !Enabled(page, 44695); }));
    ASSERT_EQ(page->SetAttribute(44695, ATTR_cvxValue, three), 1);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, "You can not change the number of instances while online.");
    EXPECT_EQ(Stored(vmTimer::kTimer), 2);
    ASSERT_TRUE(ShowTab("Online"));
    Shot("userdata_timers_online");
    uapp.ChangeOnlineStatus(0);
    ASSERT_TRUE(Until([&] { return !page->IsPolling() && Enabled(page, 44695); }));
}

}  // namespace
