// The soft view: pages built from templates, page changes, the fallback to
// the blank page, timers, help and tooltips; the soft-view dialog and the
// library setup.
#include "ViewkitFakes.h"
#include "viewkit/CSoftView.h"
#include "viewkit/ViewkitSetup.h"
#include "viewkit/tqlSoftViewDialog.h"
#include "platform/winstyles.h"

#include <algorithm>
#include <optional>

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

struct ViewFixture : ::testing::Test {
    vkt::AppInit init;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("ViewkitTest");
    QWidget frame;
    vkt::RecordingContainer container;
    CSoftView view;
    plat::ScopedMessageBoxAnswer boxes;
    void SetUp() override {
        vkt::App();
        ASSERT_TRUE(module);
        frame.resize(700, 500);
        view.SetModuleInstance(module.get());
        view.SetUApp(&container);
        ASSERT_TRUE(view.Create(&frame, QRect(0, 0, 640, 400)));
        frame.show();
    }
};

TEST_F(ViewFixture, BuildsOneControlPerItemKind) {
    ASSERT_EQ(view.ChangeDialog(4100, 0, TRUE), S_OK);
    // 15 items: the static without id, the table placeholder and the progress
    // bar (a page attaches its own) get no control.
    EXPECT_EQ(view.GetControlCount(), 12u);
    EXPECT_EQ(container.supported.size(), 12u);
    EXPECT_EQ(container.calls, (std::vector<std::string>{"DialogLoaded 4100", "SetSize 4100"}));
    std::vector<std::string> kinds;
    for (size_t i = 0; i < view.GetControlCount(); ++i) kinds.push_back(view.GetControlObject(i)->metaObject()->className());
    EXPECT_EQ(kinds, (std::vector<std::string>{"CoSvcEditCtrl", "CoSvcStaticCtrl", "CoSvcButtonCtrl", "CoSvcComboBoxCtrl",
                                               "CoSvcListBox", "CoSvcSpinCtrl", "CoSvcSliderCtrl", "CoSvcLedCtrl",
                                               "CoSvcIpAddressCtrl", "CoSvcActionButtonCtrl", "CoSvcStaticCtrl",
                                               "CoSvcEditCtrl"}));
    EXPECT_EQ(CSoftView::CurrentResourceModule(), module.get());
}

TEST_F(ViewFixture, PageChanges) {
    ASSERT_EQ(view.ChangeDialog(4100, 1, TRUE), S_OK);
    QWidget* first = view.GetWindow();
    container.calls.clear();
    // The page on show: only told again, controls kept.
    ASSERT_EQ(view.ChangeDialog(4100, 1, TRUE), S_OK);
    EXPECT_EQ(container.calls, (std::vector<std::string>{"DialogLoaded 4100"}));
    EXPECT_EQ(view.GetWindow(), first);
    // Another context rebuilds the whole page in a new window at the same place.
    ASSERT_EQ(view.ChangeDialog(4100, 2, TRUE), S_OK);
    EXPECT_NE(view.GetWindow(), first);
    EXPECT_EQ(view.GetWindow()->geometry(), QRect(0, 0, 640, 400));
    EXPECT_EQ(container.unsupported.size(), 12u);
    // Without the create flag: no controls, item windows disabled.
    ASSERT_EQ(view.ChangeDialog(4101, 0, FALSE), S_OK);
    EXPECT_EQ(view.GetControlCount(), 0u);
    auto* edit = view.GetWindow()->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->isEnabled());
}

TEST_F(ViewFixture, MissingTemplateShowsTheBlankPage) {
    ASSERT_EQ(view.ChangeDialog(4100, 0, TRUE), S_OK);
    container.calls.clear();
    EXPECT_EQ(view.ChangeDialog(4999, 0, TRUE), S_OK);
    ASSERT_TRUE(view.GetWindow());  // the view keeps a window
    EXPECT_EQ(view.GetControlCount(), 0u);
    EXPECT_EQ(container.calls.front(), "DialogLoaded 4999");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Global lock failed");
    // And the view goes on working.
    EXPECT_EQ(view.ChangeDialog(4101, 0, TRUE), S_OK);
    EXPECT_EQ(view.GetControlCount(), 1u);
}

TEST_F(ViewFixture, WithoutContainerOrWindowNothingChanges) {
    CSoftView bare;
    EXPECT_EQ(bare.ChangeDialog(4100, 0, TRUE), E_FAIL);
    bare.SetUApp(&container);
    EXPECT_EQ(bare.ChangeDialog(4100, 0, TRUE), E_FAIL);
    EXPECT_EQ(bare.CreateTimer(100, 10), E_FAIL);
    EXPECT_EQ(bare.GetDialogId(), CSoftView::kNoPage);
}

TEST_F(ViewFixture, HelpIdsAndTooltips) {
    EXPECT_EQ(view.OnHelpHitTest(QPoint(1, 1)), 0x203E7u);  // no page yet: 999 + 0x20000
    ASSERT_EQ(view.ChangeDialog(4100, 0, TRUE), S_OK);
    EXPECT_EQ(view.OnHelpHitTest(QPoint(630, 390)), 0x21004u);
    vkt::FakePublisher p(2, TqlVariant(5L));
    view.GetControl(0)->SetDataSource(&p, ATTR_cvxValue);  // the edit at 72,6 dialog units
    RECT r;
    view.GetControl(0)->GetWindowRect(&r);
    QPoint inside = view.GetWindow()->mapFromGlobal(QPoint(r.left + 2, r.top + 2));
    EXPECT_EQ(view.OnHelpHitTest(inside), 0x1234u);
    std::string tip;
    EXPECT_TRUE(view.OnToolTipNotify(40001, tip));
    EXPECT_EQ(tip, "Help text");
    EXPECT_FALSE(view.OnToolTipNotify(12345, tip));
    // While a page is being built tooltips are refused.
    BOOL duringBuild = TRUE;
    container.onSupport = [&](IViewkit*) { duringBuild = view.OnToolTipNotify(40001, tip); };
    view.GetControl(0)->SetDataSource(nullptr, 0);
    ASSERT_EQ(view.ChangeDialog(4100, 1, TRUE), S_OK);
    EXPECT_FALSE(duringBuild);
    EXPECT_EQ(view.OnCmdMsg(7, 0), S_OK);
    EXPECT_EQ(view.OnCmdMsg(8, 0), E_NOTIMPL);
}

TEST_F(ViewFixture, TimersTickAfterTheTickAndSurvivePageChanges) {
    std::vector<UINT> ticks;
    container.onTick = [&](UINT id) { ticks.push_back(id); };
    ASSERT_EQ(view.CreateTimer(100, 5), S_OK);
    ASSERT_TRUE(vkt::PumpUntil([&] { return ticks.size() >= 2; }));
    ASSERT_EQ(view.ChangeDialog(4101, 0, TRUE), S_OK);
    size_t before = ticks.size();
    ASSERT_TRUE(vkt::PumpUntil([&] { return ticks.size() >= before + 2; }));
    // A timer destroyed during its own tick is not re-armed.
    container.onTick = [&](UINT id) {
        ticks.push_back(id);
        view.DestroyTimer(id);
    };
    ASSERT_TRUE(vkt::PumpUntil([&] { return ticks.size() >= before + 3; }));
    size_t last = ticks.size();
    ASSERT_EQ(view.CreateTimer(101, 5), S_OK);  // a second timer shows time has passed
    ASSERT_TRUE(vkt::PumpUntil([&] { return ticks.back() == 101; }));
    EXPECT_EQ(std::count(ticks.begin() + static_cast<long>(last), ticks.end(), 100u), 0);
}

TEST_F(ViewFixture, EnableFollowsTheTemplate) {
    ASSERT_EQ(view.ChangeDialog(4100, 0, TRUE), S_OK);
    view.EnableWindow(TRUE);
    BOOL enabled = TRUE;
    view.GetControl(11)->IsWindowEnabled(&enabled);  // disabled in the template
    EXPECT_FALSE(enabled);
    view.EnableWindow(FALSE);
    view.GetControl(0)->IsWindowEnabled(&enabled);
    EXPECT_FALSE(enabled);
}

TEST(tqlSoftViewDialog, OwnerClosesAndHelpIds) {
    vkt::App();
    auto module = plat::ResModule::Load("ViewkitTest");
    vkt::RecordingContainer container;
    int closes = 0;
    plat::FunctionWindow owner([&](UINT m, WPARAM, LPARAM) {
        closes += m == WM_CLOSE;
        return 0;
    });
    tqlSoftViewDialog dlg(4101);
    EXPECT_FALSE(dlg.ChangeDialog(0));  // not initialised yet
    dlg.SetComParameters(&container);
    dlg.CreateMe(owner.Handle(), module.get());
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.ChangeDialog(3));
    EXPECT_EQ(dlg.View()->GetControlCount(), 1u);
    dlg.show();
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());  // the owner decides
    plat::PumpMessages();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(tqlSoftViewDialog(4200).OnCommandHelp(), 0x21068u);
    dlg.resize(300, 0);
    dlg.resize(320, 200);
    EXPECT_EQ(dlg.m_right - dlg.m_left, 320);
    dlg.Close();
    EXPECT_EQ(dlg.View(), nullptr);
}

TEST(ViewkitSetup, MessagesAndCamTables) {
    EXPECT_EQ(CoRegistryAttributeChangedMsg(), RegisterWindowMessage("CoRegistry::AttributeChanged"));
    EXPECT_EQ(ViewkitSetup::FindHelpMsg(), RegisterWindowMessage("Qd_FIND_HELP"));
    EXPECT_TRUE(ViewkitSetup::ResourcesLoaded());
    EXPECT_EQ(ViewkitSetup::TextOf(ViewkitSetup::CamInterpolations(), 4), "4 JerkFree");
    EXPECT_EQ(ViewkitSetup::TextOf(ViewkitSetup::SecondCamInterpolations(), 5), "5 Cubic");
    EXPECT_EQ(ViewkitSetup::TextOf(ViewkitSetup::SecondCamInterpolations(), 2), "");
    auto own = plat::ResModule::Load("Viewkit");
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->LoadDialog(3280));
    EXPECT_TRUE(own->Find(2, 3270));  // the tree list's image strip
    std::string xx;
    EXPECT_TRUE(own->LoadString(16820, xx));
    EXPECT_EQ(xx, "xx");
}

}  // namespace

namespace {

// Every family module carries the blank page and the choice tree's image strips.
TEST(FamilyResourceModules, BlankPageAndTreeImages) {
    for (const char* name : {"Kor3RZ", "QdRZ"}) {
        auto module = plat::ResModule::Load(name);
        ASSERT_TRUE(module) << name;
        EXPECT_TRUE(module->LoadDialog(4012)) << name;
        for (WORD bitmap : {4006, 4007}) {
            const std::vector<BYTE>* b = module->Find(2, bitmap);
            ASSERT_TRUE(b) << name << " " << bitmap;
            ASSERT_GE(b->size(), 12u);
            int32_t height = static_cast<int32_t>((*b)[8] | (*b)[9] << 8 | (*b)[10] << 16 | (*b)[11] << 24);
            EXPECT_EQ(height, 16) << "16-pixel images";
        }
    }
}

}  // namespace

// The dialogs that the family's code runs find the items they bind.
TEST(FamilyResourceModules, DialogsHoldTheItemsTheirCodeBinds) {
    struct Case {
        const char* module;
        WORD dialog;
        std::vector<DWORD> ids;
    };
    const Case cases[] = {
        {"Kor3RZ", 4044, {}},
        {"Kor3RZ", 4087, {44178, 44179, 44180, 44181, 44182, 44212, 44183, 44184, 1, 2}},
        {"Kor3RZ", 4104, {44224, 1, 2}},
        {"Kor3RZ", 4013, {44014, 44015, 44016, 44017, 44018, 44019, 44029, 44030, 44031, 44032, 1, 2}},
        {"Kor3RZ", 4109, {1, 2, 44237}},
        {"QdRZ", 4044, {}},
        {"QdRZ", 4087, {44178, 44179, 44180, 44181, 44182, 44212, 44183, 44184, 1, 2}},
    };
    for (const Case& c : cases) {
        auto module = plat::ResModule::Load(c.module);
        ASSERT_TRUE(module) << c.module;
        std::optional<plat::DialogTemplate> t = module->LoadDialog(c.dialog);
        ASSERT_TRUE(t) << c.module << " " << c.dialog;
        for (DWORD id : c.ids) {
            EXPECT_EQ(std::count_if(t->items.begin(), t->items.end(), [&](const plat::DialogItem& i) { return i.id == id; }), 1)
                << c.module << " " << c.dialog << " item " << id;
        }
    }
    // The list of tasks keeps the order of the tasks: its rows are found by index.
    std::optional<plat::DialogTemplate> tasks = plat::ResModule::Load("Kor3RZ")->LoadDialog(4104);
    ASSERT_TRUE(tasks);
    for (const plat::DialogItem& i : tasks->items)
        if (i.id == 44224) {
            EXPECT_EQ(i.style & LBS_SORT, 0u);
        }
}
