// The option-slot page over the real registry of an option-module project
// in a project view: the module page each module type gets at each
// revision, the change of a slot's module type from the page, the selector,
// and the forced rebuild of the module page, which never outlives its page.
#include "projmodel/hardware/SlotEncoderSupportClass.h"
#include "projmodel/hardware/SlotEthernetSupportClass.h"
#include "projmodel/hardware/SlotIoSupportClass.h"
#include "tests/projmodel/hardware/HardwareFixture.h"

#include <QComboBox>
#include <QTabBar>

namespace slot_page {

using namespace hwtest;
using Support = vmXol4SlotBase::Support;

class SlotPage : public HardwareProject {
protected:
    vmXol4SlotBase* Page(int n) { return Slot(n) ? Slot(n)->SlotPage() : nullptr; }
    // Writes a control of the shown page as the control does.
    int Write(BaseViewManager* page, UINT id, long value) {
        TqlVariant v(value);
        return page->SetAttribute(id, ATTR_cvxValue, v);
    }
    std::string TabCaption(BaseViewManager* page) {
        CoSvcTabCtrl* tab = Tab(page);
        QWidget* w = tab ? tab->GetWindow() : nullptr;
        QTabBar* bar = qobject_cast<QTabBar*>(w);
        if (!bar && w) bar = w->findChild<QTabBar*>();
        return bar && bar->count() > 0 ? bar->tabText(0).toStdString() : std::string();
    }
};

// Each threshold of the module table at (n-1, n).
TEST(SlotModuleTable, ModulePagesByTypeAndRevision) {
    struct Case {
        int type, rev;
        UINT dialog;
        const char* caption;
        Support support;
    };
    const Case cases[] = {
        {1, 30, 4190, "empty", Support::None},
        {3, 19, 4154, "Xol-I/O Plus", Support::XIO},
        {4, 30, 0, "Xol-Universal Encoder Plus", Support::Encoder},
        {5, 19, 4191, "Xol-Resolver", Support::Encoder},
        {6, 26, 4190, "Xol-DeviceNet", Support::None},
        {6, 27, 4192, "Xol-DeviceNet", Support::Comms},
        {7, 26, 4190, "Xol-Profibus", Support::None},
        {7, 27, 4193, "Xol-Profibus", Support::Comms},
        {9, 25, 4190, "Xol-Ethernet", Support::None},
        {9, 26, 4224, "Xol-Ethernet", Support::Ethernet},
        {11, 25, 4190, "Xol-I/O 120V", Support::None},
        {11, 26, 4225, "Xol-I/O 120V", Support::XIO},
        {12, 30, 4190, "Xol-I/O 32", Support::None},
        {12, 31, 4274, "Xol-I/O 32", Support::XIO32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.rev));
        const auto m = vmXol4SlotBase::ChooseModule(c.type, c.rev);
        EXPECT_EQ(m.dialog, c.dialog);
        ASSERT_NE(m.caption, nullptr);
        EXPECT_STREQ(m.caption, c.caption);
        EXPECT_EQ(m.support, c.support);
    }
    for (int none : {0, 2, 8, 10, 13}) EXPECT_EQ(vmXol4SlotBase::ChooseModule(none, 36).caption, nullptr) << none;
}

TEST_F(SlotPage, TheSlotsModulePageIsHostedInItsTab) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 9));
    ASSERT_TRUE(Show(Slot(1)));
    vmXol4SlotBase* page = Page(1);
    EXPECT_EQ(pv.view.GetDialogId(), 4144u);
    EXPECT_EQ(page->GetCurrentModuleType(), 9);
    EXPECT_EQ(ModuleDialog(page), 4224u);
    EXPECT_EQ(TabCaption(page), "Xol-Ethernet");
    EXPECT_NE(dynamic_cast<SlotEthernetSupportClass*>(page->GetSupport()), nullptr);
    // The module page's controls are the slot page's.
    EXPECT_NE(page->GetControl(SlotEthernetSupportClass::kIpAddress), nullptr);
    Shot("hardware_slot_ethernet");
}

// The module type is picked by name: the list offers the module types that
// the project's revision knows, and a pick changes the slot as a typed
// number did.
TEST_F(SlotPage, TheModuleTypeIsPickedByNameFromTheList) {
    const std::vector<std::string> all = {"Empty", "Xol-Vireo", "Xol-I/O Plus", "Xol-Universal Encoder Plus",
                                          "Xol-Resolver", "Xol-DeviceNet", "Xol-Profibus", "Xol-Applications",
                                          "Xol-Ethernet", "Xol-Interbus", "Xol-I/O 120V", "Xol-I/O 32"};
    for (int rev : {19, 30}) {
        SCOPED_TRACE(rev);
        Open(REG_XOL4, rev);
        ASSERT_TRUE(Show(Slot(2)));
        QComboBox* box = nullptr;
        for (QComboBox* c : pv.frame.findChildren<QComboBox*>())
            if (c->property("ctrlId").toInt() == 41202) box = c;
        ASSERT_NE(box, nullptr);
        std::vector<std::string> names;
        std::vector<int> values;
        for (int i = 0; i < box->count(); ++i) {
            names.push_back(box->itemText(i).toStdString());
            values.push_back(static_cast<int>(box->itemData(i).value<quint32>()));
        }
        std::vector<std::string> offered = all;
        std::vector<int> types = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        if (rev < 20) {  // no resolver before revision 20
            offered.erase(offered.begin() + 4);
            types.erase(types.begin() + 4);
        }
        EXPECT_EQ(names, offered);
        EXPECT_EQ(values, types);
        EXPECT_EQ(box->currentText().toStdString(), "Empty");

        const int ethernet = box->findText("Xol-Ethernet");
        ASSERT_GE(ethernet, 0);
        box->setCurrentIndex(ethernet);
        emit box->activated(ethernet);
        EnumXol4SlotType type{};
        ASSERT_EQ(ir->GetXol4SlotType(2, type), S_OK);
        EXPECT_EQ(static_cast<int>(type), 9);
        EXPECT_EQ(Value("Hardware.Slot2ModuleType"), 9);
        EXPECT_EQ(Slot(2)->GetCaption(), "Slot 2 - Xol-Ethernet");
        EXPECT_EQ(TabCaption(Page(2)), "Xol-Ethernet");
        if (rev == 30) Shot("hardware_slot_module_list");
        uapp.ShutDown();
        reg.reset();
    }
}

TEST_F(SlotPage, TheMotionModuleItselfShowsAnEmptyTabUntilTheSlotIsEmptied) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 2));
    ASSERT_TRUE(Show(Slot(1)));
    vmXol4SlotBase* page = Page(1);
    EXPECT_EQ(ModuleDialog(page), 0u);
    EXPECT_EQ(page->GetSupport(), nullptr);
    // The user empties the slot on the page.
    EXPECT_EQ(Write(page, 41199, 1), 1);
    EnumXol4SlotType type{};
    ASSERT_EQ(ir->GetXol4SlotType(1, type), S_OK);
    EXPECT_EQ(static_cast<int>(type), 1);
    EXPECT_EQ(Value("Hardware.Slot1ModuleType"), 1);
    EXPECT_EQ(ModuleDialog(page), 4190u);
    EXPECT_EQ(TabCaption(page), "empty");
    EXPECT_EQ(Slot(1)->GetCaption(), "Slot 1 - Empty");
    Shot("hardware_slot_empty");
}

TEST_F(SlotPage, ChangingAnotherSlotRebuildsOnlyWhatChanged) {
    Open(REG_XOL4, 31);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 3));
    ASSERT_NO_FATAL_FAILURE(Fit(2, 1));
    ASSERT_TRUE(Show(Slot(1)));
    vmXol4SlotBase* page = Page(1);
    SlotSupportClass* before = page->GetSupport();
    ASSERT_NE(dynamic_cast<SlotXIOSupportClass*>(before), nullptr);
    // Slot 2's type from slot 1's page (its dialog holds every slot's
    // control): the registry and slot 2's node follow, slot 1's module
    // page stays.
    EXPECT_EQ(Write(page, 41202, 9), 1);
    EnumXol4SlotType type{};
    ASSERT_EQ(ir->GetXol4SlotType(2, type), S_OK);
    EXPECT_EQ(static_cast<int>(type), 9);
    EXPECT_EQ(Slot(2)->GetCaption(), "Slot 2 - Xol-Ethernet");
    EXPECT_EQ(page->GetSupport(), before);
    EXPECT_EQ(ModuleDialog(page), 4154u);
    // Its own type rebuilds it.
    EXPECT_EQ(Write(page, 41199, 12), 1);
    EXPECT_NE(dynamic_cast<SlotXIO32SupportClass*>(page->GetSupport()), nullptr);
    EXPECT_EQ(ModuleDialog(page), 4274u);
    EXPECT_EQ(Slot(1)->GetCaption(), "Slot 1 - Xol-I/O 32");
}

TEST_F(SlotPage, TheSelectorGoesToAnotherSlotsPage) {
    Open(REG_XOL4, 30);
    ASSERT_TRUE(Show(Slot(1)));
    TqlVariant v;
    ASSERT_EQ(Page(1)->GetAttribute(vmXol4SlotBase::kSelector, ATTR_cvxValue, v), 1);
    EXPECT_EQ(static_cast<long>(v), 1);
    ASSERT_EQ(Page(1)->GetAttribute(vmXol4SlotBase::kSelector, ATTR_HelpString, v), 1);
    EXPECT_EQ(v.GetText(), "Go to a different slot");
    EXPECT_EQ(Write(Page(1), vmXol4SlotBase::kSelector, 3), 1);
    EXPECT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == Slot(3) && Page(3)->IsDialogLoaded(); }));
    EXPECT_EQ(pv.view.GetDialogId(), 4146u);
}

TEST_F(SlotPage, APellorProjectsSelectorHasNoThirdSlotToGoTo) {
    Open(REG_XOL4_PELLOR_B, 30);
    ASSERT_TRUE(Show(Slot(1)));
    EXPECT_EQ(Write(Page(1), vmXol4SlotBase::kSelector, 3), 1);
    vkt::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(uapp.GetUappCurrent(), Slot(1));
}

// A reload scheduled by the encoder page rebuilds the module page a moment
// later; a page that dies before cancels it, and its timer id then does
// nothing.
TEST_F(SlotPage, AScheduledReloadRebuildsItsPageAndDiesWithIt) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 4));
    SetAt({20580, 8655}, 3);
    ASSERT_TRUE(Show(Slot(1)));
    vmXol4SlotBase* page = Page(1);
    EXPECT_EQ(ModuleDialog(page), 4183u);
    // Encoder type 7 (a serial encoder) over 3 through the encoder page.
    EXPECT_EQ(Write(page, 42239, 7), 1);
    EXPECT_EQ(At({20580, 8655}), 7);
    EXPECT_TRUE(page->ReloadPending());
    EXPECT_EQ(ModuleDialog(page), 4183u);  // not while the control handles its change
    EXPECT_TRUE(vkt::PumpUntil([&] { return ModuleDialog(page) == 4197u; }));
    EXPECT_FALSE(page->ReloadPending());

    // Again, and the project closes before the shot.
    EXPECT_EQ(Write(page, 42239, 3), 1);
    ASSERT_TRUE(page->ReloadPending());
    const UINT id = page->ReloadTimerId();
    const size_t pending = setup::PageTimer::PendingCount();
    uapp.ShutDown();
    reg.reset();
    EXPECT_EQ(setup::PageTimer::PendingCount(), pending - 1);
    vmXol4SlotBase::SlotReloadTimerProc(id);  // a late shot reaches nothing
    vkt::PumpUntil([] { return false; }, 250);
}

TEST_F(SlotPage, ModulePageSizesReachOnlyASupportObject) {
    Open(REG_XOL4, 30);
    ASSERT_NO_FATAL_FAILURE(Fit(1, 1));
    ASSERT_TRUE(Show(Slot(1)));
    RECT area{0, 0, 600, 400};
    EXPECT_EQ(Page(1)->GetSupport(), nullptr);
    EXPECT_EQ(Page(1)->SetSize(4190, area), 1);
    RECT empty{0, 0, 0, 400};
    EXPECT_EQ(Page(1)->SetSize(4144, empty), 0);
}

}  // namespace slot_page
