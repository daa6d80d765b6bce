// The register-mapped families' pages offscreen, opened from the project
// tree as the user does and bound to the registry of an indexer drive: the
// alternate-mode page with its mode buttons, its setup tabs, its enable
// boxes, its captions and its "Online" tab.
#include "QdOpen.h"
#include "QdShot.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/pages/vmQdAltMode.h"
#include "altmodel/pages/vmQdDrivePages.h"
#include "altmodel/pages/vmQdHome.h"
#include "altmodel/pages/vmQdMotionPages.h"
#include "altmodel/pages/vmQdMotor.h"
#include "altmodel/pages/vmQdSetup.h"
#include "platform/gui/dialogbuilder.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTabCtrl.h"
#include "viewkit/IViewkit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QtTest/QTest>
#include <QDir>
#include <QLabel>

#include <functional>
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

    // Opens a node's page from the tree and waits until it is loaded.
    BaseViewManager* OpenNode(UAppNodeBase::enumTypeID id) {
        return OpenNodeWhere([id](UAppNodeBase& n) { return n.GetNodeID() == id; });
    }
    BaseViewManager* OpenNodeWhere(const std::function<bool(UAppNodeBase&)>& is) {
        if (uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, module.get()) != 1) return nullptr;
        if (!vkt::PumpUntil([&] { return uapp.GetUappCurrent() == uapp.GetUappRoot(); })) return nullptr;
        return qdtest::ShowNode(pv, uapp, qdtest::FindNode(uapp.GetUappRoot(), is));
    }
    vmQdAltMode* Open() { return dynamic_cast<vmQdAltMode*>(OpenNode(static_cast<UAppNodeBase::enumTypeID>(55))); }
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
    int Value(std::initializer_list<RegistryIdType> a) { return static_cast<int>(IntOf(*reg, Addr(a))); }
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

// The controls on the pulse-mode tab work from their widgets: the two
// pulse selectors are groups of their own, and the filter box enables the
// filter's setting.
TEST_F(QdPages, AltModeTabControlsWorkFromTheirWidgets) {
    ASSERT_EQ(Write(kAltModeDefault, 2), S_OK);
    vmQdAltMode* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Tabs(), QStringList({"Pulse Mode Setup"}));
    ASSERT_NE(Button(46011), nullptr);
    Button(46011)->click();
    ASSERT_TRUE(vkt::PumpUntil([&] { return Value(kInputSource) == 1; }));
    Button(46008)->click();
    ASSERT_TRUE(vkt::PumpUntil([&] { return Value(kInterpretation) == 2; }));
    EXPECT_TRUE(Button(46011)->isChecked());
    EXPECT_TRUE(Button(46008)->isChecked());
    EXPECT_FALSE(Enabled(page, 47002));
    ASSERT_NE(Button(47005), nullptr);
    Button(47005)->click();
    ASSERT_TRUE(vkt::PumpUntil([&] { return Enabled(page, 47002); }));
    Shot(&pv.frame, "qd_page_altmode_pulse");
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

// The torque page keeps its "Online" tab only while online; the ramps page
// is all table-bound and has no tab to follow the state.
TEST_F(QdPages, TorqueAndRampsPages) {
    uapp.SimulateOnline(1);
    auto* torque = dynamic_cast<vmQdTorque*>(OpenNode(UAppNodeBase::idCurrent));
    ASSERT_NE(torque, nullptr);
    EXPECT_EQ(torque->GetuiDialog(), vmQdTorque::kDialog);
    EXPECT_EQ(Tabs(), QStringList({"Online"}));
    Shot(&pv.frame, "qd_page_torque");
    EXPECT_EQ(torque->ChangeOnlineStatus(0), 1);
    EXPECT_TRUE(Tabs().isEmpty());
    TqlVariant v;
    EXPECT_EQ(torque->GetAttribute(44001, ATTR_cvxValue, v), 0);

    UAppNodeBase* rampsNode = uapp.GetUappRoot()->FindNode(UAppNodeBase::idAcceleration);
    ASSERT_NE(rampsNode, nullptr);
    auto* ramps = dynamic_cast<vmQdRamps*>(qdtest::ShowNode(pv, uapp, rampsNode));
    ASSERT_NE(ramps, nullptr);
    EXPECT_EQ(ramps->GetuiDialog(), vmQdRamps::kDialog);
    EXPECT_EQ(ramps->ChangeOnlineStatus(1), 0);
    Shot(&pv.frame, "qd_page_ramps");
}

}  // namespace

namespace {

constexpr RegistryIdType kFollowingErrorEnable[2] = {20645, 8525};
constexpr RegistryIdType kRolloverEnable[2] = {20645, 8430};
// AnalogPosition.TeachMaxBitmap (9172) and TeachMinBitmap (9173), the ids the report prints by.
constexpr RegistryIdType kTeachMax[2] = {0x50B2, 0x23D4};
constexpr RegistryIdType kTeachMin[2] = {0x50B2, 0x23D5};

// The position page: each limit is enabled by its box, and the drive's
// status is polled only while the page is shown online.
TEST_F(QdPages, PositionPageEnablesItsLimitsAndPollsOnlyOnline) {
    ASSERT_EQ(Write(kFollowingErrorEnable, 0), S_OK);
    ASSERT_EQ(Write(kRolloverEnable, 1), S_OK);
    auto* page = dynamic_cast<vmQdPosition*>(OpenNode(UAppNodeBase::idPosition));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdPosition::kDialogIndexer);
    for (UINT id : {47724u, 47725u, 47726u}) EXPECT_FALSE(Enabled(page, id)) << id;
    for (UINT id : {47747u, 47748u, 47749u}) EXPECT_TRUE(Enabled(page, id)) << id;
    TqlVariant on(1);
    EXPECT_EQ(page->SetAttribute(47716, ATTR_cvxValue, on), 1);
    EXPECT_EQ(Value(kFollowingErrorEnable), 1);
    for (UINT id : {47724u, 47725u, 47726u}) EXPECT_TRUE(Enabled(page, id)) << id;
    EXPECT_FALSE(page->IsPollingStatus());
    EXPECT_TRUE(Tabs().isEmpty());
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    EXPECT_TRUE(page->IsPollingStatus());
    EXPECT_EQ(Tabs(), QStringList({"Online"}));
    Shot(&pv.frame, "qd_page_position");
    EXPECT_EQ(page->ChangeOnlineStatus(0), 1);
    EXPECT_FALSE(page->IsPollingStatus());
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    page->CleanUp();
    EXPECT_FALSE(page->IsPollingStatus());
    EXPECT_EQ(page->ChangeOnlineStatus(1), 0);
    EXPECT_FALSE(page->IsPollingStatus());
}

// The velocity page of an indexer drive shows the alternate-mode analog
// velocity command with its title and units.
TEST_F(QdPages, VelocityPageShowsTheCommandOfTheDriveModel) {
    uapp.SimulateOnline(1);
    auto* page = dynamic_cast<vmQdVelocity*>(OpenNode(UAppNodeBase::idVelocity));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdVelocity::kDialog);
    EXPECT_EQ(Tabs(), QStringList({"Online"}));
    QLabel* title = nullptr;
    for (QLabel* l : pv.frame.findChildren<QLabel*>())
        if (l->property("ctrlId").toInt() == static_cast<int>(vmQdVelocity::kCommandTitle) ||
            (l->parentWidget() && l->parentWidget()->property("ctrlId").toInt() == static_cast<int>(vmQdVelocity::kCommandTitle)))
            title = l;
    ASSERT_NE(title, nullptr);
    TqlVariant own;
    ASSERT_EQ(reg->GetAttribute(Addr{20647, 9014}, ATTR_Title, own), S_OK);
    EXPECT_FALSE(own.GetText().empty());
    EXPECT_EQ(title->text().toStdString(), own.GetText());
    EXPECT_TRUE(Enabled(page, vmQdVelocity::kCommandValue));
    Shot(&pv.frame, "qd_page_velocity");
}

// The teach boxes: each one bit of the low byte of its bitmap.
TEST_F(QdPages, TeachBoxesEditOneBitEach) {
    ASSERT_EQ(Write(kTeachMax, 0x0011), S_OK);
    ASSERT_EQ(Write(kTeachMin, 0x0080), S_OK);
    // The teach node shares its node id with the alternate-mode node.
    auto* page = dynamic_cast<vmQdTeach*>(OpenNodeWhere(qdtest::Captioned("Teach")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdTeach::kDialog);
    EXPECT_EQ(Selected(page, 46160), 1);  // minimum, bit 7
    EXPECT_EQ(Selected(page, 46153), 0);
    EXPECT_EQ(Selected(page, 46161), 1);  // maximum, bit 0
    EXPECT_EQ(Selected(page, 46163), 0);
    QAbstractButton* box = Button(46163);
    ASSERT_NE(box, nullptr);
    box->click();
    ASSERT_TRUE(vkt::PumpUntil([&] { return Value(kTeachMax) == 0x0015; }));
    EXPECT_EQ(Selected(page, 46163), 1);
    TqlVariant two(2);  // any set value is one bit
    EXPECT_EQ(page->SetAttribute(46162, ATTR_cvxValue, two), 1);
    EXPECT_EQ(Value(kTeachMax), 0x0017);
    TqlVariant off(0);
    EXPECT_EQ(page->SetAttribute(46162, ATTR_cvxValue, off), 1);
    EXPECT_EQ(page->SetAttribute(46163, ATTR_cvxValue, off), 1);
    EXPECT_EQ(Value(kTeachMax), 0x0011);
    EXPECT_EQ(Value(kTeachMin), 0x0080);
    EXPECT_EQ(page->SetAttribute(46163, ATTR_Title, off), 0);
    TqlVariant help;
    ASSERT_EQ(page->GetAttribute(46163, ATTR_HelpId, help), 1);
    EXPECT_EQ(static_cast<unsigned long>(help), 0x50000ul + 46163);
    EXPECT_EQ(page->GetAttribute(46169, ATTR_cvxValue, help), 0);
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    RECT area{0, 0, 600, 500};
    EXPECT_EQ(page->SetSize(vmQdTeach::kDialog, area), 1);
    Shot(&pv.frame, "qd_page_teach");
}

}  // namespace

namespace {

constexpr RegistryIdType kDriveType[2] = {20649, 8432};

// The tuning page: the filter's and the integral's settings follow their boxes.
TEST_F(QdPages, TuningPageEnablesTheFilterAndTheIntegralByTheirBoxes) {
    auto* page = dynamic_cast<vmQdTuning*>(OpenNode(UAppNodeBase::idTuning));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdTuning::kDialogIndexer);
    TqlVariant off(0), on(1);
    EXPECT_EQ(page->SetAttribute(vmQdTuning::kLowPassFilterEnable, ATTR_cvxValue, off), 1);
    EXPECT_EQ(page->SetAttribute(vmQdTuning::kPosnIntegralEnable, ATTR_cvxValue, on), 1);
    for (UINT id : {48042u, 48043u, 48044u}) EXPECT_FALSE(Enabled(page, id)) << id;
    for (UINT id : {48048u, 48049u, 48050u}) EXPECT_TRUE(Enabled(page, id)) << id;
    EXPECT_EQ(page->SetAttribute(vmQdTuning::kLowPassFilterEnable, ATTR_cvxValue, on), 1);
    for (UINT id : {48042u, 48043u, 48044u}) EXPECT_TRUE(Enabled(page, id)) << id;
    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(vmQdTuning::kLowPassFilterEnable, ATTR_cvxValue, v), 1);
    EXPECT_EQ(static_cast<int>(v), 1);
    EXPECT_EQ(page->ChangeOnlineStatus(1), 0);
    Shot(&pv.frame, "qd_page_tuning");
}

// The shunt page: drive type 1 has no shunt settings to edit.
TEST_F(QdPages, ShuntPageFollowsTheDriveType) {
    for (int driveType : {0, 1}) {
        SCOPED_TRACE(driveType);
        ASSERT_EQ(Write(kDriveType, driveType), S_OK);
        uapp.ShutDown();
        auto* page = dynamic_cast<vmQdShunt*>(OpenNode(UAppNodeBase::idShunt));
        ASSERT_NE(page, nullptr);
        for (UINT id : {47952u, 47949u, 47955u}) EXPECT_EQ(Enabled(page, id), driveType != 1) << id;
        EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
        RECT empty{0, 0, 0, 10};
        EXPECT_EQ(page->SetSize(vmQdShunt::kDialog, empty), 0);
        if (driveType == 0) Shot(&pv.frame, "qd_page_shunt");
    }
}

// The status page of an indexer drive of revision 30: its online status and
// information tabs, the shunt power shown, the status polled only online.
TEST_F(QdPages, StatusPageTabsAndPolling) {
    auto* page = dynamic_cast<vmQdStatus*>(OpenNode(UAppNodeBase::idStatus));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdStatus::kDialog);
    EXPECT_EQ(Tabs(), QStringList({"Status Online", "Information"}));
    BOOL shown = FALSE;
    ASSERT_NE(page->GetControl(47152), nullptr);
    page->GetControl(47152)->IsWindowVisible(&shown);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(page->IsPollingStatus());
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    EXPECT_TRUE(page->IsPollingStatus());
    TqlVariant v(5);
    EXPECT_EQ(page->GetAttribute(vmQdStatus::kShuntNote, ATTR_HelpId, v), 0);
    EXPECT_EQ(static_cast<int>(v), 5);
    Shot(&pv.frame, "qd_page_status");
    page->CleanUp();
    EXPECT_FALSE(page->IsPollingStatus());
}

// The user-units page: every control table-bound; its tab control answers
// the online state only on a loaded page.
TEST_F(QdPages, UserUnitsPageIsTableBound) {
    auto* page = dynamic_cast<vmQdUserUnits*>(OpenNode(UAppNodeBase::idUserUnits));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    TqlVariant v;
    EXPECT_EQ(page->GetAttribute(47000, ATTR_cvxValue, v), 1);
    Shot(&pv.frame, "qd_page_userunits");
    page->CleanUp();
    EXPECT_EQ(page->ChangeOnlineStatus(1), 0);
}

}  // namespace

namespace {

constexpr RegistryIdType kHomeType[2] = {20499, 9080};
constexpr RegistryIdType kHomeReference[2] = {20499, 8255};
constexpr RegistryIdType kOffsetType[2] = {20499, 8251};

// The home page's rules: a one-side home homes to the sensor, a marker
// reference has no on-sensor action, the radios show only their own value.
TEST_F(QdPages, HomePageTiesItsSettingsTogether) {
    ASSERT_EQ(Write(kHomeType, 0), S_OK);
    ASSERT_EQ(Write(kHomeReference, 2), S_OK);
    ASSERT_EQ(Write(kOffsetType, 1), S_OK);
    auto* page = dynamic_cast<vmQdHome*>(OpenNode(UAppNodeBase::idHome));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdHome::kDialog);
    EXPECT_EQ(Selected(page, vmQdHome::kSpecifiedOffset), 1);
    EXPECT_EQ(Selected(page, vmQdHome::kCalculatedOffset), 0);
    EXPECT_TRUE(Enabled(page, 47388));
    EXPECT_TRUE(Enabled(page, vmQdHome::kHomeOnSensor));
    Shot(&pv.frame, "qd_page_home");

    // One Side Home: the reference becomes Sensor and is locked.
    TqlVariant oneSide(1), standard(0), marker(1);
    EXPECT_EQ(page->SetAttribute(47372, ATTR_cvxValue, oneSide), 1);
    EXPECT_EQ(Value(kHomeReference), 0);
    EXPECT_FALSE(Enabled(page, 47388));
    // Back to Standard Home: unlocked, the reference kept.
    EXPECT_EQ(page->SetAttribute(47372, ATTR_cvxValue, standard), 1);
    EXPECT_TRUE(Enabled(page, 47388));
    EXPECT_EQ(Value(kHomeReference), 0);
    // A marker reference: no on-sensor action to choose.
    EXPECT_EQ(page->SetAttribute(47388, ATTR_cvxValue, marker), 1);
    EXPECT_FALSE(Enabled(page, vmQdHome::kHomeOnSensor));
    EXPECT_FALSE(Enabled(page, vmQdHome::kBackOffSensor));

    // The radios write their own value whatever they are given.
    TqlVariant ignored(7);
    EXPECT_EQ(page->SetAttribute(vmQdHome::kBackOffSensor, ATTR_cvxValue, ignored), 1);
    EXPECT_EQ(Value({20499, 8254}), 1);
    EXPECT_EQ(page->SetAttribute(vmQdHome::kCalculatedOffset, ATTR_cvxValue, ignored), 1);
    EXPECT_EQ(Value(kOffsetType), 0);
    EXPECT_FALSE(Enabled(page, 47391));
    // An offset type of neither value sets neither radio.
    ASSERT_EQ(Write(kOffsetType, 3), S_OK);
    EXPECT_EQ(Selected(page, vmQdHome::kSpecifiedOffset), 0);
    EXPECT_EQ(Selected(page, vmQdHome::kCalculatedOffset), 0);
    TqlVariant help;
    ASSERT_EQ(page->GetAttribute(vmQdHome::kStartHome, ATTR_HelpId, help), 1);
    EXPECT_EQ(static_cast<unsigned long>(help), 373793ul);
    ASSERT_EQ(page->GetAttribute(vmQdHome::kSpecifiedOffset, ATTR_HelpString, help), 1);
    EXPECT_EQ(help.GetText(), "Select the type of offset to perform when the home reference activates");
}

// The home type and the home reference are lists of their names, as a user
// chooses them: choosing One Side Home by the arrow key stores its value,
// sets the reference to Sensor and locks the reference's list.
TEST_F(QdPages, HomeTypeAndReferenceAreChosenByName) {
    ASSERT_EQ(Write(kHomeType, 0), S_OK);
    ASSERT_EQ(Write(kHomeReference, 1), S_OK);
    auto* page = dynamic_cast<vmQdHome*>(OpenNode(UAppNodeBase::idHome));
    ASSERT_NE(page, nullptr);
    auto list = [&](int id) -> QComboBox* {
        for (QComboBox* c : pv.frame.findChildren<QComboBox*>())
            if (c->property("ctrlId").toInt() == id && c->isVisibleTo(&pv.frame)) return c;
        return nullptr;
    };
    const struct {
        int id;
        QStringList names;
        QString shown;
    } lists[] = {
        {47372, {"Standard Home", "One Side Home"}, "Standard Home"},
        {47388, {"Sensor", "Marker", "Sensor and Marker"}, "Marker"},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.id);
        QComboBox* box = list(l.id);
        ASSERT_NE(box, nullptr) << "no drop-down list";
        QStringList names;
        for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
        EXPECT_EQ(names, l.names);
        EXPECT_EQ(box->currentText(), l.shown);
    }
    QComboBox* type = list(47372);
    ASSERT_NE(type, nullptr);
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    ASSERT_TRUE(vkt::PumpUntil([&] { return Value(kHomeType) == 1; }));
    EXPECT_EQ(Value(kHomeReference), 0);
    EXPECT_FALSE(Enabled(page, 47388));
    ASSERT_TRUE(vkt::PumpUntil([&] { return list(47388) && list(47388)->currentText() == "Sensor"; }));
}

// The offset type shows once on the home page, as its two offset radios
// (its bare value field stays out of sight): a click on either sets it, and
// the specified offset can be typed only while it is used.
TEST_F(QdPages, HomeOffsetTypeShowsAsItsRadiosOnly) {
    ASSERT_EQ(Write(kHomeType, 0), S_OK);
    ASSERT_EQ(Write(kHomeReference, 0), S_OK);
    ASSERT_EQ(Write(kOffsetType, 0), S_OK);
    ASSERT_NE(OpenNode(UAppNodeBase::idHome), nullptr);
    QAbstractButton* specified = Button(vmQdHome::kSpecifiedOffset);
    QAbstractButton* calculated = Button(vmQdHome::kCalculatedOffset);
    QLineEdit* offset = qdtest::ShownField(pv, 47391);
    ASSERT_TRUE(specified && calculated && offset);
    EXPECT_EQ(qdtest::ShownField(pv, 47380), nullptr) << "the offset type shows as a bare number too";
    auto shows = [&](int value) {
        return specified->isChecked() == (value == 1) && calculated->isChecked() == (value == 0) &&
               offset->isEnabled() == (value == 1);
    };
    ASSERT_TRUE(shows(0));

    const struct {
        const char* what;
        std::function<void()> act;
        int value;
    } steps[] = {
        {"specified radio clicked", [&] { specified->click(); }, 1},
        {"calculated radio clicked", [&] { calculated->click(); }, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ASSERT_TRUE(vkt::PumpUntil([&] { return Value(kOffsetType) == s.value; }));
        EXPECT_TRUE(vkt::PumpUntil([&] { return shows(s.value); }))
            << "specified " << specified->isChecked() << ", calculated " << calculated->isChecked()
            << ", offset field enabled " << offset->isEnabled();
    }
}

}  // namespace

namespace {

// The motor page: the motor file's motor keeps the motor data locked;
// clearing the box defines a motor of the project's own; the drive's
// measured values load into it; the drive's buttons work online only.
TEST_F(QdPages, MotorPageDefinesAMotorOfTheProjectsOwn) {
    auto* page = dynamic_cast<vmQdMotor*>(OpenNode(UAppNodeBase::idKorMotor));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdMotor::kDialog);
    TqlVariant file(1);
    EXPECT_EQ(page->SetAttribute(vmQdMotor::kUseMotorFile, ATTR_cvxValue, file), 1);
    auto shown = [&](UINT id) {
        BOOL on = FALSE;
        IViewkit* c = page->GetControl(id);
        return c && SUCCEEDED(c->IsWindowVisible(&on)) && on;
    };
    for (UINT id : {47670u, 47635u, 47659u, 47605u, 46048u}) EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_TRUE(shown(47656));
    EXPECT_FALSE(shown(vmQdMotor::kDefinedInProject));
    EXPECT_FALSE(Enabled(page, vmQdMotor::kAutoTune));
    EXPECT_FALSE(Enabled(page, vmQdMotor::kLoadFromDrive));

    TqlVariant project(0);
    EXPECT_EQ(page->SetAttribute(vmQdMotor::kUseMotorFile, ATTR_cvxValue, project), 1);
    // The drive keeps the name in a fixed-length field padded with blanks.
    std::string name = page->_GetAttribute(47670, ATTR_cvxValue).GetText();
    name.erase(name.find_last_not_of(' ') + 1);
    EXPECT_EQ(name, "New Motor");
    EXPECT_EQ(static_cast<int>(page->_GetAttribute(47582, ATTR_cvxValue)), 1);
    EXPECT_EQ(static_cast<int>(page->_GetAttribute(47672, ATTR_cvxValue)), 0);
    for (UINT id : {47670u, 47635u, 47659u, 47605u, 46048u}) EXPECT_TRUE(Enabled(page, id)) << id;
    EXPECT_FALSE(shown(47656));
    EXPECT_TRUE(shown(vmQdMotor::kDefinedInProject));
    // The page is taller than the project view: the picture shows all of it.
    pv.frame.resize(1000, 1000);
    pv.view.GetWindow()->resize(720, 1000);
    vkt::Pump();
    Shot(&pv.frame, "qd_page_motor");

    // Online: the measured values load into the motor's own.
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    EXPECT_TRUE(Enabled(page, vmQdMotor::kLoadFromDrive));
    TqlVariant measured(1234);
    ASSERT_EQ(page->_SetAttribute(47662, ATTR_cvxValue, measured), 1);  // RotorInertiaFeedB
    TqlVariant press(1);
    EXPECT_EQ(page->SetAttribute(vmQdMotor::kLoadFromDrive, ATTR_cvxValue, press), 1);
    EXPECT_EQ(page->_GetAttribute(47659, ATTR_cvxValue).GetText(), page->_GetAttribute(47662, ATTR_cvxValue).GetText());
    TqlVariant help;
    ASSERT_EQ(page->GetAttribute(vmQdMotor::kDefinedInProject, ATTR_HelpId, help), 1);
    EXPECT_EQ(static_cast<unsigned long>(help), 373880ul);
    ASSERT_EQ(page->GetAttribute(vmQdMotor::kAutoTune, ATTR_HelpString, help), 1);
    EXPECT_EQ(help.GetText(), "Press to execute the drive Auto Tune");
}

}  // namespace

namespace {

// The motor's quantities and the shunt resistor show their units beside
// their fields, the values read back from the drive (Feed B) as the
// settings; the drive's power-up times are counted in minutes.
TEST_F(QdPages, TheMotorShuntAndFaultFieldsShowTheUnitsOfTheirQuantities) {
    const struct {
        UAppNodeBase::enumTypeID node;
        UINT value;
        const char* unit;
    } fields[] = {
        {UAppNodeBase::idKorMotor, 47635, "A rms"},     {UAppNodeBase::idKorMotor, 47579, "A rms"},
        {UAppNodeBase::idKorMotor, 47623, "Vrms/krpm"}, {UAppNodeBase::idKorMotor, 47626, "Vrms/krpm"},
        {UAppNodeBase::idKorMotor, 47644, "ohms"},      {UAppNodeBase::idKorMotor, 47647, "ohms"},
        {UAppNodeBase::idKorMotor, 47638, "mH"},        {UAppNodeBase::idKorMotor, 47641, "mH"},
        {UAppNodeBase::idShunt, 47955, "ohms"},
        {UAppNodeBase::idFaults, 47147, "minutes"},     {UAppNodeBase::idFaults, 47155, "minutes"},
    };
    UAppNodeBase::enumTypeID open = UAppNodeBase::enumTypeID{};
    bool opened = false;
    for (const auto& f : fields) {
        SCOPED_TRACE(f.value);
        if (!opened || f.node != open) {
            if (opened) uapp.ShutDown();
            ASSERT_NE(OpenNode(f.node), nullptr);
            vkt::Pump();
            open = f.node;
            opened = true;
        }
        QWidget* value = plat::FindControl(pv.view.GetWindow(), static_cast<int>(f.value));
        ASSERT_NE(value, nullptr);
        QLabel* unit = uapptest::UnitBeside(value);
        ASSERT_NE(unit, nullptr) << "no unit beside the field";
        EXPECT_EQ(unit->text().trimmed().toStdString(), f.unit);
    }
}

}  // namespace

namespace {

constexpr RegistryIdType kPositiveDirection[2] = {20649, 8265};
constexpr RegistryIdType kOperatingMode[2] = {20649, 9096};
constexpr RegistryIdType kUseMotorFile[2] = {20606, 8871};

// The setup page of an indexer drive: direction, scale, the axis name as
// the project's name, and what may change only offline.
TEST_F(QdPages, SetupPageOfAnIndexerDrive) {
    ASSERT_EQ(Write(kPositiveDirection, 1), S_OK);
    ASSERT_EQ(Write(kUseMotorFile, 1), S_OK);
    auto* page = dynamic_cast<vmQdSetup*>(OpenNode(UAppNodeBase::idSetup));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdSetup::kDialog);
    ASSERT_NE(Button(vmQdSetup::kDirectionReverse), nullptr);
    EXPECT_TRUE(Button(vmQdSetup::kDirectionForward)->isChecked());
    Button(vmQdSetup::kDirectionReverse)->click();
    ASSERT_TRUE(vkt::PumpUntil([&] { return Value(kPositiveDirection) == 0; }));
    EXPECT_TRUE(Button(vmQdSetup::kDirectionReverse)->isChecked());
    EXPECT_FALSE(Button(vmQdSetup::kDirectionForward)->isChecked());

    TqlVariant on(1);
    EXPECT_EQ(page->SetAttribute(vmQdSetup::kScaleEnable, ATTR_cvxValue, on), 1);
    EXPECT_TRUE(Enabled(page, 47942));
    TqlVariant name("Axis Q");
    EXPECT_EQ(page->SetAttribute(vmQdSetup::kAxisName, ATTR_cvxValue, name), 1);
    EXPECT_EQ(uapp.GetUappRoot()->GetCaption(), "Axis Q");

    // The motor file's motor: its type editable offline only.
    EXPECT_TRUE(Enabled(page, 47656));
    EXPECT_TRUE(Enabled(page, vmQdSetup::kDriveType));
    Shot(&pv.frame, "qd_page_setup");
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    for (UINT id : {47656u, 47912u, 47915u}) EXPECT_FALSE(Enabled(page, id)) << id;
    TqlVariant v;
    EXPECT_EQ(page->GetAttribute(vmQdSetup::kFrequencyNote, ATTR_HelpId, v), 0);
    ASSERT_EQ(page->GetAttribute(vmQdSetup::kDefinedInProject, ATTR_HelpId, v), 1);
    EXPECT_EQ(static_cast<unsigned long>(v), 373880ul);
}

// The setup page of a drive with operating modes: the velocity sub-mode is
// remembered, the tab of the chosen mode shown, mode 0 offered only while
// chosen, and the presets 0 to 7 edited one at a time.
TEST_F(QdPages, SetupPageWithOperatingModes) {
    reg = MakeRegistry(REG_VYXB, 30);
    ASSERT_EQ(Write(kOperatingMode, 0), S_OK);
    auto* page = dynamic_cast<vmQdSetupWyb*>(OpenNode(UAppNodeBase::idSetup));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdSetupWyb::kDialogWyb);
    EXPECT_EQ(page->GetVelocitySubMode(), 30);
    EXPECT_TRUE(Tabs().isEmpty());
    EXPECT_TRUE(Enabled(page, 46022));

    TqlVariant any(0);
    EXPECT_EQ(page->SetAttribute(46016, ATTR_cvxValue, any), 1);
    EXPECT_EQ(Value(kOperatingMode), 31);
    EXPECT_EQ(Tabs(), QStringList({"Velocity Mode Setup"}));
    EXPECT_FALSE(Enabled(page, 46022));
    EXPECT_FALSE(Enabled(page, 47854));  // analog scaling off for the presets
    EXPECT_TRUE(Enabled(page, vmQdSetupWyb::kPresetSelector));
    EXPECT_EQ(page->SetAttribute(46019, ATTR_cvxValue, any), 1);
    EXPECT_EQ(Value(kOperatingMode), 20);
    EXPECT_EQ(Tabs(), QStringList({"Torque Mode Setup"}));
    EXPECT_EQ(page->SetAttribute(vmQdSetupWyb::kVelocityMode, ATTR_cvxValue, any), 1);
    EXPECT_EQ(Value(kOperatingMode), 31);
    EXPECT_EQ(Selected(page, 46016), 1);
    EXPECT_EQ(Selected(page, vmQdSetupWyb::kVelocityMode), 1);

    // Velocity mode chosen again while in it writes nothing, the project is still marked changed.
    EXPECT_EQ(page->SetAttribute(46017, ATTR_cvxValue, any), 1);
    reg->GetRegistryInterface()->SetTargetModified(0);
    EXPECT_EQ(page->SetAttribute(vmQdSetupWyb::kVelocityMode, ATTR_cvxValue, any), 1);
    EXPECT_EQ(Value(kOperatingMode), 50);
    EXPECT_EQ(reg->GetRegistryInterface()->IsTargetModified(), S_OK);
    // The buttons on the velocity tab show the sub-mode too.
    ASSERT_NE(Button(46017), nullptr);
    EXPECT_TRUE(Button(46017)->isChecked());
    EXPECT_FALSE(Button(46016)->isChecked());

    // The presets: 0 to 7; there is no preset 8.
    TqlVariant limit;
    ASSERT_EQ(page->GetAttribute(vmQdSetupWyb::kPresetSelector, ATTR_Min, limit), 1);
    EXPECT_EQ(static_cast<int>(limit), 0);
    ASSERT_EQ(page->GetAttribute(vmQdSetupWyb::kPresetSelector, ATTR_Max, limit), 1);
    EXPECT_EQ(static_cast<int>(limit), 7);
    TqlVariant five(5), eight(8);
    EXPECT_EQ(page->SetAttribute(vmQdSetupWyb::kPresetSelector, ATTR_cvxValue, five), 1);
    EXPECT_EQ(page->GetPresetNumber(), 5);
    EXPECT_EQ(Selected(page, vmQdSetupWyb::kPresetSelector), 5);
    EXPECT_EQ(page->SetAttribute(vmQdSetupWyb::kPresetSelector, ATTR_cvxValue, eight), 1);
    EXPECT_EQ(page->GetPresetNumber(), 5);
    Shot(&pv.frame, "qd_page_setup_modes");

    // A fresh page starts from the first velocity sub-mode again.
    EXPECT_EQ(page->SetAttribute(46020, ATTR_cvxValue, any), 1);
    EXPECT_EQ(Tabs(), QStringList({"Pulse Mode Setup"}));
    uapp.ShutDown();
    auto* fresh = dynamic_cast<vmQdSetupWyb*>(OpenNode(UAppNodeBase::idSetup));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->SetAttribute(vmQdSetupWyb::kVelocityMode, ATTR_cvxValue, any), 1);
    EXPECT_EQ(Value(kOperatingMode), fresh == page ? 50 : 30);
}

}  // namespace

namespace {

// The status tabs of a Kor-2 drive by its module interface revision.
TEST_F(QdPages, StatusTabsOfTheKor2ByRevision) {
    for (int rev : {31, 29}) {
        SCOPED_TRACE(rev);
        uapp.ShutDown();
        reg = MakeRegistry(REG_KOR2OVD, rev);
        auto* page = dynamic_cast<vmQdStatus*>(OpenNode(UAppNodeBase::idStatus));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Tabs(), QStringList({"Status Online", "Information"}));
        // The shunt power is not a Kor-2's.
        BOOL shown = TRUE;
        if (IViewkit* shunt = page->GetControl(47152)) shunt->IsWindowVisible(&shown);
        EXPECT_FALSE(shown);
        // The templates of the two tabs: the online one by revision, the Kor-2's information.
        std::vector<UINT> dialogs;
        for (size_t i = 0; i < pv.view.GetControlCount(); ++i)
            if (const auto* tab = dynamic_cast<const CoSvcTabCtrl*>(pv.view.GetControlObject(i)))
                for (size_t p = 0; p < tab->PageCount(); ++p) dialogs.push_back(tab->PageView(p)->GetDialogId());
        EXPECT_EQ(dialogs, (std::vector<UINT>{rev >= 30 ? 4471u : 4421u, 4458u}));
    }
}

}  // namespace

namespace {

// The drive's own readings are shown read-only, offline as online: keys
// typed into one change neither the field nor the project. A setting's
// field takes what is typed and stores it with Enter.
TEST_F(QdPages, ReadingsRefuseTypingWhileSettingsTakeIt) {
    struct Case {
        const char* what;
        UAppNodeBase::enumTypeID node;
        const char* tab;  // the tab that shows it ("" on the page itself)
        UINT id;
        Addr address;
        bool reading;
    };
    const Case cases[] = {
        {"shunt power", UAppNodeBase::idStatus, "", 47152, Addr{20635, 8456}, true},
        {"bus voltage", UAppNodeBase::idStatus, "Status Online", 47138, Addr{20635, 8658}, true},
        {"position feedback", UAppNodeBase::idStatus, "Status Online", 47736, Addr{20645, 8270}, true},
        {"firmware revision", UAppNodeBase::idStatus, "Information", 47800, Addr{20514, 8458}, true},
        {"distance decimals", UAppNodeBase::idUserUnits, "", 48060, Addr{0x50AD, 0x2355}, false},
    };
    ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, module.get()), 1);
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == uapp.GetUappRoot(); }));
    auto text = [&](const Addr& a) {
        TqlVariant v;
        return reg->GetAttribute(a, ATTR_cvxValue, v) == S_OK ? v.GetText() : std::string("(none)");
    };
    for (int online : {0, 1}) {
        uapp.SimulateOnline(online);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (online ? " online" : " offline"));
            TqlVariant zero(0);
            if (!c.reading) {
                ASSERT_EQ(reg->SetAttribute(c.address, ATTR_cvxValue, zero), S_OK);
            }
            // The page shown afresh from the tree (another page first).
            ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idAcceleration)), nullptr);
            ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(c.node)), nullptr);
            for (QTabBar* bar : pv.frame.findChildren<QTabBar*>())
                for (int i = 0; i < bar->count(); ++i)
                    if (bar->tabText(i) == c.tab) bar->setCurrentIndex(i);
            QLineEdit* edit = qdtest::ShownField(pv, c.id);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->isReadOnly(), c.reading);
            const QString shown = edit->text();
            const std::string before = text(c.address);
            qdtest::TypeOver(edit, "2");
            if (c.reading) {
                EXPECT_EQ(edit->text(), shown);
                EXPECT_EQ(text(c.address), before);
            } else {
                EXPECT_EQ(edit->text(), "2");
                EXPECT_EQ(text(c.address), "2");
            }
        }
    }
}

}  // namespace
