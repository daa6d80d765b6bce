// The register-mapped families' pages offscreen, opened from the project
// tree as the user does and bound to the registry of an indexer drive: the
// alternate-mode page with its mode buttons, its setup tabs, its enable
// boxes, its captions and its "Online" tab.
#include "QdShot.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/pages/vmQdAltMode.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/IViewkit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QTabBar>

namespace {

using qdtest::Shot;

constexpr RegistryIdType kAltModeDefault[2] = {20649, 9011};
constexpr RegistryIdType kInterpretation[2] = {20647, 8391};
constexpr RegistryIdType kInputSource[2] = {20647, 9081};

class QdPages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Write(kAltModeDefault, 3), S_OK);
        ASSERT_EQ(Write(kInterpretation, 1), S_OK);
        ASSERT_EQ(Write(kInputSource, 0), S_OK);
    }
    void TearDown() override { uapp.ShutDown(); }

    // Opens the page from the tree and waits until it is loaded.
    vmQdAltMode* Open() {
        if (uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, module.get()) != 1) return nullptr;
        if (!vkt::PumpUntil([&] { return uapp.GetUappCurrent() == uapp.GetUappRoot(); })) return nullptr;
        UAppNodeBase* node = uapp.GetUappRoot()->FindNode(static_cast<UAppNodeBase::enumTypeID>(55));
        if (!node) return nullptr;
        pv.Click(node);
        if (!vkt::PumpUntil([&] {
                return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded();
            }))
            return nullptr;
        return dynamic_cast<vmQdAltMode*>(uapp.GetBvmCurrent());
    }
    QStringList Tabs() {
        QStringList out;
        for (QTabBar* bar : pv.frame.findChildren<QTabBar*>())
            if (bar->isVisibleTo(&pv.frame))
                for (int i = 0; i < bar->count(); ++i) out << bar->tabText(i);
        return out;
    }
    QAbstractButton* Button(int id) {
        for (QAbstractButton* b : pv.frame.findChildren<QAbstractButton*>())
            if (b->property("ctrlId").toInt() == id) return b;
        return nullptr;
    }
    bool Enabled(vmQdPage* page, UINT id) {
        BOOL on = FALSE;
        IViewkit* c = page->GetControl(id);
        return c && SUCCEEDED(c->IsWindowEnabled(&on)) && on;
    }
    int Value(const RegistryIdType* a) { return static_cast<int>(IntOf(*reg, Addr{a[0], a[1]})); }
    HRESULT Write(const RegistryIdType* a, int value) {
        TqlVariant v(value);
        return reg->SetAttribute(Addr{a[0], a[1]}, ATTR_cvxValue, v);
    }
    int Selected(vmQdPage* page, UINT id) {
        TqlVariant v;
        return page->GetAttribute(id, ATTR_cvxValue, v) ? static_cast<int>(v) : -1;
    }

    uapptest::ProjectView pv;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    std::unique_ptr<CoRegistry> reg = MakeRegistry(REG_VYXI, 30);
    CUAppQd uapp;
};

TEST_F(QdPages, AltModeButtonsChooseTheModeAndItsSetupTab) {
    vmQdAltMode* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), 4433u);
    // Offline: no "Online" tab; the velocity mode shows its setup tab only.
    EXPECT_EQ(Tabs(), QStringList({"Velocity Mode Setup"}));

    QAbstractButton* torque = Button(46001);
    ASSERT_NE(torque, nullptr);
    torque->click();
    ASSERT_TRUE(vkt::PumpUntil([&] { return Value(kAltModeDefault) == 4; }));
    EXPECT_EQ(Selected(page, 46000), 0);
    EXPECT_EQ(Selected(page, 46001), 1);
    EXPECT_EQ(Selected(page, 46002), 0);
    EXPECT_EQ(Tabs(), QStringList({"Torque Mode Setup"}));
    Shot(&pv.frame, "qd_page_altmode");

    // The selector answers the parameter's own title; a value no button
    // stands for selects none.
    TqlVariant title;
    ASSERT_EQ(page->GetAttribute(46000, ATTR_Title, title), 1);
    TqlVariant own;
    ASSERT_EQ(reg->GetAttribute(Addr{kAltModeDefault[0], kAltModeDefault[1]}, ATTR_Title, own), S_OK);
    EXPECT_FALSE(own.GetText().empty());
    EXPECT_EQ(title.GetText(), own.GetText());
    ASSERT_EQ(Write(kInterpretation, 3), S_OK);
    for (UINT id : {46007u, 46008u, 46009u}) EXPECT_EQ(Selected(page, id), 0) << id;
    TqlVariant ignored(7);
    EXPECT_EQ(page->SetAttribute(46009, ATTR_cvxValue, ignored), 1);
    EXPECT_EQ(Value(kInterpretation), 0);
    EXPECT_EQ(Selected(page, 46009), 1);
    EXPECT_EQ(page->SetAttribute(46011, ATTR_cvxValue, ignored), 1);
    EXPECT_EQ(Value(kInputSource), 1);
    // An id the page does not serve is left to the base.
    EXPECT_EQ(page->SetAttribute(47013, ATTR_cvxValue, ignored), 0);
}

TEST_F(QdPages, AltModeEnableBoxesEnableTheirSettingsOnly) {
    vmQdAltMode* page = Open();
    ASSERT_NE(page, nullptr);
    // All boxes off: their settings are disabled.
    for (UINT id : {47013u, 47014u, 47015u, 47002u, 47004u, 47021u, 47026u, 47117u, 47119u})
        EXPECT_FALSE(Enabled(page, id)) << id;
    TqlVariant on(1);
    EXPECT_EQ(page->SetAttribute(47019, ATTR_cvxValue, on), 1);
    for (UINT id : {47013u, 47014u, 47015u}) EXPECT_TRUE(Enabled(page, id)) << id;
    for (UINT id : {47002u, 47021u, 47117u}) EXPECT_FALSE(Enabled(page, id)) << id;
    TqlVariant box;
    ASSERT_EQ(page->GetAttribute(47019, ATTR_cvxValue, box), 1);
    EXPECT_EQ(static_cast<int>(box), 1);
}

TEST_F(QdPages, AltModeCaptionsAndTheOnlineTab) {
    vmQdAltMode* page = Open();
    ASSERT_NE(page, nullptr);
    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(46003, ATTR_HelpId, v), 1);
    EXPECT_EQ(static_cast<unsigned long>(v), 0x5B3B3ul);
    ASSERT_EQ(page->GetAttribute(46003, ATTR_cvxValue, v), 1);
    EXPECT_EQ(v.GetText(), "Alternate Mode Enabled");
    ASSERT_EQ(page->GetAttribute(46004, ATTR_HelpString, v), 1);
    EXPECT_EQ(v.GetText(), "LED turns ON when torque mode velocity limit is active");
    ASSERT_EQ(page->GetAttribute(46003, ATTR_Max, v), 1);
    EXPECT_EQ(static_cast<int>(v), 100);
    TqlVariant untouched(42);
    ASSERT_EQ(page->GetAttribute(46003, ATTR_UnitString, untouched), 1);
    EXPECT_EQ(static_cast<int>(untouched), 42);
    EXPECT_EQ(page->GetAttribute(47013, ATTR_cvxValue, v), 0);

    // Offline the "Online" tab goes; online it comes back.
    EXPECT_EQ(page->ChangeOnlineStatus(0), 1);
    EXPECT_FALSE(Tabs().contains("Online"));
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    EXPECT_TRUE(Tabs().contains("Online"));

    // Sizing: an empty rectangle is refused, a tab page's id changes nothing.
    RECT empty{10, 10, 10, 200};
    EXPECT_EQ(page->SetSize(4433, empty), 0);
    IViewkit* tab = page->GetControl(vmQdPage::kTabControl);
    ASSERT_NE(tab, nullptr);
    RECT before{}, after{};
    tab->GetWindowRect(&before);
    RECT area{0, 0, 600, 500};
    EXPECT_EQ(page->SetSize(4434, area), 1);
    tab->GetWindowRect(&after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);

    // Not loaded: nothing changes.
    page->CleanUp();
    EXPECT_EQ(page->ChangeOnlineStatus(0), 0);
    EXPECT_EQ(page->SetSize(4433, area), 0);
}

}  // namespace
