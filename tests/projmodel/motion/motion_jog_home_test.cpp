// The jog and home pages in a project view over the real registry of a
// device whose jogs and homes were made as an upload makes them: the
// collections, the instance selectors, the jog buttons offline, the home's
// radio buttons and enable rules, the initiate button, and the reports.
#include "MotionFixture.h"
#include "projmodel/PressAndHold.h"
#include "platform/gui/dialogbuilder.h"
#include "projmodel/motion/vmJog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace {

using namespace motiontest;

class JogHomePages : public MotionPages {
protected:
    void OpenWith(int jogCount, int homeCount, bool assignments = true) {
        ASSERT_NO_FATAL_FAILURE(Open(REG_KOR3, 28, assignments));
        jogs = Find<UApp3Jogs>();
        homes = Find<UApp3Homes>();
        ASSERT_TRUE(jogs && homes);
        ASSERT_NO_FATAL_FAILURE(MakeInstances(jogs, jogCount));
        ASSERT_NO_FATAL_FAILURE(MakeInstances(homes, homeCount));
    }
    template <class Page>
    Page* ShowFirst(motion::MotionCollection* collection, int number = 0) {
        UAppCommonInstance* node = collection->FindInstance(number);
        if (!node || !Show(node)) return nullptr;
        return dynamic_cast<Page*>(node->GetViewManager());
    }
    QAbstractButton* Button(UINT id) {
        for (QWidget* w : pv.frame.findChildren<QWidget*>())
            if (w->property("ctrlId").toInt() == static_cast<int>(id))
                if (auto* b = w->findChild<QAbstractButton*>()) return b;
        return nullptr;
    }
    QStringList ComboItems(UINT id) {
        QStringList out;
        for (QComboBox* box : pv.frame.findChildren<QComboBox*>())
            for (QWidget* w = box; w; w = w->parentWidget())
                if (w->property("ctrlId").toInt() == int(id)) {
                    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
                    break;
                }
        return out;
    }
    UApp3Jogs* jogs = nullptr;
    UApp3Homes* homes = nullptr;
};

TEST_F(JogHomePages, CollectionsHoldTheDevicesInstancesAndShowTheirList) {
    ASSERT_NO_FATAL_FAILURE(OpenWith(2, 1));
    EXPECT_EQ(jogs->GetCaption(), "Jogs");
    EXPECT_EQ(homes->GetCaption(), "Homes");
    EXPECT_EQ(jogs->FindInstance(1)->GetCaption(), "Jog #1");
    EXPECT_EQ(homes->FindInstance(0)->GetCaption(), "Home #0");
    EXPECT_EQ(jogs->GetCommandItems(), nullptr);  // jogs are neither added nor deleted here
    // Help ids: the node base plus the page's dialog.
    const struct {
        UAppNodeBase* node;
        DWORD helpId;
        UAppNodeBase::enumTypeID type;
    } nodes[] = {{jogs, 0x20FE1, UAppNodeBase::idJogs},
                 {homes, 0x20FE1, UAppNodeBase::idHomes},
                 {Find<UApp3Indexes>(), 0x20FE1, UAppNodeBase::idIndexes},
                 {jogs->FindInstance(0), 0x20FB3, UAppNodeBase::idJog},
                 {homes->FindInstance(0), 0x20FB2, UAppNodeBase::idHome}};
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.node->GetCaption());
        EXPECT_EQ(n.node->GetAt(0).GetAttribute(UAppNodeBase::kAttrHelpId), n.helpId);
        EXPECT_EQ(n.node->GetNodeID(), n.type);
    }
    ASSERT_TRUE(Show(jogs));
    EXPECT_EQ(pv.view.GetDialogId(), vmCommonInstances::kDialog);
    Shot("motion_jogs_page");
    ASSERT_TRUE(Show(homes));
    EXPECT_EQ(jogs->GetViewManager()->GetInstance(), 1);
    EXPECT_EQ(homes->GetViewManager()->GetInstance(), 2);
}

TEST_F(JogHomePages, TheJogButtonsAreDisabledOfflineAndTheOnlineTabHidden) {
    ASSERT_NO_FATAL_FAILURE(OpenWith(2, 1));
    auto* page = ShowFirst<vmJog>(jogs, 1);
    ASSERT_NE(page, nullptr);
    // The drive's eight jogs, and no entry to create one.
    EXPECT_EQ(ComboItems(vmJog::kSelector), QStringList({"0", "1", "2", "3", "4", "5", "6", "7"}));
    ASSERT_NE(Button(vmJog::kMinus), nullptr);
    EXPECT_EQ(Button(vmJog::kMinus)->text(), "<");
    EXPECT_EQ(Button(vmJog::kPlus)->text(), ">");
    EXPECT_FALSE(Enabled(page, vmJog::kMinus));
    EXPECT_FALSE(Enabled(page, vmJog::kPlus));
    EXPECT_EQ(Tabs(), QStringList({"Calculations", "Assignments"}));
    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(vmJog::kPlus, ATTR_HelpString, v), 1);
    EXPECT_EQ(v.GetText(), "Initiate jog plus");
    ASSERT_EQ(page->GetAttribute(vmJog::kMinus, ATTR_AtomicDataType, v), 1);
    EXPECT_EQ(static_cast<long>(v), 7);
    // A press offline reaches nothing: no jog runs.
    page->LeftButtonDown(vmJog::kPlus, 0);
    EXPECT_EQ(page->GetJogState(), vmJog::kStopped);
    EXPECT_EQ(page->Hold().GetState(), PressAndHold::State::Idle);
    Shot("motion_jog_page");
    // Online the buttons and the Online tab come.
    uapp().SimulateOnline(1);
    uapp().ChangeOnlineStatus(1);
    EXPECT_TRUE(Enabled(page, vmJog::kMinus));
    EXPECT_TRUE(Enabled(page, vmJog::kPlus));
    EXPECT_EQ(Tabs(), QStringList({"Online", "Calculations", "Assignments"}));
    Shot("motion_jog_page_online");
}

// A new project's home: its radio buttons show values the home has (the
// first offset type and action), and its velocity, deceleration, offset
// and end position show in the project's units, as its acceleration does.
TEST_F(JogHomePages, ANewProjectsHomeShowsItsOwnValuesInTheProjectsUnits) {
    ASSERT_NO_FATAL_FAILURE(OpenWith(1, 1));
    EXPECT_EQ(Value("Home.OffsetType"), 1);
    EXPECT_EQ(Value("Home.OnSensorAction"), 1);
    auto* page = ShowFirst<vmHome>(homes);
    ASSERT_NE(page, nullptr);
    for (UINT checked : {vmHome::kOffsetCalculated, vmHome::kSensorAction1}) {
        TqlVariant v;
        ASSERT_EQ(page->GetAttribute(checked, ATTR_cvxValue, v), 1);
        EXPECT_EQ(static_cast<long>(v), 1) << checked;
    }
    const struct {
        UINT value, units;
        const char* unit;
    } fields[] = {{41212, 41213, "revs/m/s"},  // Accel
                  {41264, 41265, "revs/m"},    // Vel
                  {41229, 41230, "revs/m/s"},  // Decel
                  {41257, 41258, "revs"},      // SpecifiedOffset
                  {41246, 41247, "revs"}};     // EndPosn
    QWidget* root = pv.view.GetWindow();
    for (const auto& f : fields) {
        auto* units = qobject_cast<QLabel*>(plat::FindControl(root, f.units));
        ASSERT_NE(units, nullptr) << f.units;
        EXPECT_EQ(units->text().toStdString(), f.unit) << f.value;
    }
    // A project saved or a drive set up before keeps the 0 it holds.
    TqlVariant zero(0L);
    EXPECT_EQ(ir->SetAttribute("Home.OffsetType", ATTR_cvxValue, zero), S_OK);
    EXPECT_EQ(Value("Home.OffsetType"), 0);
}

TEST_F(JogHomePages, TheHomesRadioButtonsWriteTheirValuesAndRuleTheControls) {
    ASSERT_NO_FATAL_FAILURE(OpenWith(1, 1));
    auto* page = ShowFirst<vmHome>(homes);
    ASSERT_NE(page, nullptr);
    // The drive's eight homes, and no entry to create one.
    EXPECT_EQ(ComboItems(vmHome::kSelector), QStringList({"0", "1", "2", "3", "4", "5", "6", "7"}));
    const struct {
        UINT radio;
        const char* item;
        long value;
    } radios[] = {{vmHome::kOffsetSpecified, "OffsetType", 2},
                  {vmHome::kOffsetCalculated, "OffsetType", 1},
                  {vmHome::kSensorAction1, "OnSensorAction", 1},
                  {vmHome::kSensorAction2, "OnSensorAction", 2}};
    for (const auto& r : radios) {
        SCOPED_TRACE(r.radio);
        TqlVariant v(1L);
        ASSERT_EQ(page->SetAttribute(r.radio, ATTR_cvxValue, v), 1);
        EXPECT_EQ(Value((std::string("Home.") + r.item).c_str()) == r.value ||
                      Value((std::string("Home.0.") + r.item).c_str()) == r.value,
                  true);
        ASSERT_EQ(page->GetAttribute(r.radio, ATTR_cvxValue, v), 1);
        EXPECT_EQ(static_cast<long>(v), 1);
        if (r.radio == vmHome::kOffsetSpecified) { EXPECT_TRUE(Enabled(page, 41257)); }
        if (r.radio == vmHome::kOffsetCalculated) { EXPECT_FALSE(Enabled(page, 41257)); }
    }
    // A reference of 1 disables both on-sensor radio buttons.
    for (long reference : {1L, 2L}) {
        TqlVariant v(reference);
        ASSERT_EQ(page->SetAttribute(vmHome::kReference, ATTR_cvxValue, v), 1);
        EXPECT_EQ(Enabled(page, vmHome::kSensorAction1) != FALSE, reference != 1);
        EXPECT_EQ(Enabled(page, vmHome::kSensorAction2) != FALSE, reference != 1);
    }
    // The limit distance follows its switch.
    for (long on : {1L, 0L}) {
        TqlVariant v(on);
        ASSERT_EQ(page->SetAttribute(vmHome::kLimitDistEnable, ATTR_cvxValue, v), 1);
        EXPECT_EQ(Enabled(page, 41234) != FALSE, on != 0);
    }
    EXPECT_FALSE(Enabled(page, vmHome::kInitiate));
    EXPECT_EQ(Tabs(), QStringList({"Assignments"}));
    Shot("motion_home_page");
    uapp().SimulateOnline(1);
    uapp().ChangeOnlineStatus(1);
    EXPECT_TRUE(Enabled(page, vmHome::kInitiate));
}

TEST_F(JogHomePages, WithoutAssignmentsTheHomeAndJogPagesStillBecomeActive) {
    ASSERT_NO_FATAL_FAILURE(OpenWith(1, 1, false));
    auto* home = ShowFirst<vmHome>(homes);
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->Mask().Complete());
    EXPECT_TRUE(Tabs().isEmpty());
    auto* jog = ShowFirst<vmJog>(jogs);
    ASSERT_NE(jog, nullptr);
    EXPECT_TRUE(jog->Mask().Complete());
    EXPECT_EQ(Tabs(), QStringList({"Calculations"}));
}

// The name a registry value holds, as text without trailing blanks.
std::string NameIn(IRegistry* ir, const std::string& name) {
    TqlVariant v;
    if (FAILED(ir->GetAttribute(name.c_str(), ATTR_cvxValue, v))) return "<none>";
    std::string text = v.GetText();
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST_F(JogHomePages, AnUnnamedJogOrHomeTakesTheNameTheTreeShowsOfflineAndOnlineKeepsTheDrives) {
    ASSERT_NO_FATAL_FAILURE(OpenWith(2, 2));
    // Offline: the project holds the default names, and the jog's key data
    // begin with its name.
    const struct {
        motion::MotionCollection* collection;
        const char* object;
        const char* kind;
    } kinds[] = {{jogs, "Jog", "Jog #"}, {homes, "Home", "Home #"}};
    for (const auto& k : kinds)
        for (int n : {0, 1}) {
            const std::string name = k.kind + std::to_string(n);
            EXPECT_EQ(k.collection->FindInstance(n)->GetCaption(), name);
            EXPECT_EQ(NameIn(ir, std::string(k.object) + "." + std::to_string(n) + ".Name"), name);
        }
    EXPECT_EQ(jogs->FindInstance(1)->GetKeyDataText().rfind("Jog #1,", 0), 0u) << jogs->FindInstance(1)->GetKeyDataText();
    // A name the user gives is kept as it is.
    TqlVariant named("Feed");
    ASSERT_EQ(ir->SetAttribute("Jog.0.Name", ATTR_cvxValue, named), S_OK);
    // Online the drive's names are its own: a blank one stays blank in the
    // project, while the tree shows the default name.
    TqlVariant blank("");
    ASSERT_EQ(ir->SetAttribute("Jog.1.Name", ATTR_cvxValue, blank), S_OK);
    uapp().SimulateOnline(1);
    int ok = 1;
    std::string messages;
    jogs->CreateUappFromRegistry(ok, messages, 1);
    ASSERT_EQ(ok, 1) << messages;
    EXPECT_EQ(jogs->FindInstance(0)->GetCaption(), "Feed");
    EXPECT_EQ(jogs->FindInstance(1)->GetCaption(), "Jog #1");
    EXPECT_EQ(NameIn(ir, "Jog.1.Name"), "");
    uapp().SimulateOnline(0);
    jogs->CreateUappFromRegistry(ok, messages, 1);
    EXPECT_EQ(NameIn(ir, "Jog.0.Name"), "Feed");
    EXPECT_EQ(NameIn(ir, "Jog.1.Name"), "Jog #1");
}

TEST_F(JogHomePages, TheReportsPrintTheJogAndHomeRows) {
    ASSERT_NO_FATAL_FAILURE(OpenWith(1, 1));
    for (UAppNodeBase* node : {static_cast<UAppNodeBase*>(jogs->FindInstance(0)),
                               static_cast<UAppNodeBase*>(homes->FindInstance(0))}) {
        SCOPED_TRACE(node->GetCaption());
        EXPECT_TRUE(Printed(node, 0x01).empty());
        const std::vector<std::string> texts = Printed(node);
        auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
        ASSERT_LT(at("Number"), static_cast<long>(texts.size()) - 1);
        EXPECT_EQ(texts[static_cast<size_t>(at("Number")) + 1], "0");
        EXPECT_LT(at(node->GetCaption()), at("Number"));
        EXPECT_LT(at("Name"), static_cast<long>(texts.size()));
    }
    // The collection prints its table of instances on a page of its own.
    const std::vector<std::string> table = Printed(homes);
    EXPECT_NE(std::find(table.begin(), table.end(), "Key Data"), table.end());
}

}  // namespace
