// The container offscreen with an offline registry: its interfaces, page
// switching, the choice tree with secure mode and the advanced nodes, the
// commands, the online status from other threads, help and shutdown; and
// the view manager's binding through the control table.
#include "UAppFixture.h"
#include "appframe/MainFrame.h"
#include "corelib/CCmdUI.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/profile.h"
#include "projmodel/calcOnline.h"
#include "registry/CoRegistry.h"
#include "tests/registry/RegistryFixture.h"
#include "trace/Utils.h"
#include "viewkit/IViewkit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

namespace {

using namespace uapptest;

class ViewLess : public BaseViewManager {
public:
    using BaseViewManager::BaseViewManager;
    int _FirstChangeMapping(UINT id) override { return id == claimed; }
    UINT claimed = 0;
};

class Container : public ::testing::Test {
protected:
    void Start(RegTypeEnum type = REG_KOR3, int rev = 28) {
        reg = MakeRegistry(type, rev);
        ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
        ASSERT_TRUE(Shown(uapp.GetUappRoot()));
    }
    void TearDown() override { uapp.ShutDown(); }
    // Ticks until the node's page is current and loaded.
    bool Shown(UAppNodeBase* node) {
        return vkt::PumpUntil([&] {
            return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded();
        });
    }
    BranchNode* Branch(UAppNodeBase::enumTypeID id) {
        return dynamic_cast<BranchNode*>(uapp.GetUappRoot()->FindNode(id));
    }
    std::string Ini() {
        std::string path;
        GetINIFileName(path);
        return path;
    }

    UAppNodeFactory::Scoped setup{"UApp3Setup", BranchMaker(UAppNodeBase::idSetup, "Setup", 4011)};
    UAppNodeFactory::Scoped hardware{"UApp3Hardware", BranchMaker(UAppNodeBase::idHardware, "Hardware", 4012)};
    UAppNodeFactory::Scoped advance{"UApp3Advance", BranchMaker(UAppNodeBase::idAdvance, "Advance", 4012)};
    UAppNodeFactory::Scoped menu{"UApp3RkMenuParameters",
                                 BranchMaker(UAppNodeBase::idRkMenuParameters, "Drive menu", 4012)};
    ProjectView pv;
    plat::ScopedMessageBoxAnswer boxes;
    std::unique_ptr<CoRegistry> reg;
    TestContainer uapp;
};

TEST_F(Container, InterfacesStandForTheCurrentPage) {
    IDataPublisher* pub = uapp.GetIDataPublisher();
    INotification* note = uapp.GetINotification();
    TqlVariant v(7);
    // Without a page every forwarding call fails.
    EXPECT_EQ(pub->GetAttribute(HWND(nullptr), ATTR_cvxValue, v), E_FAIL);
    EXPECT_EQ(note->LeftClick(40001, 0), E_FAIL);
    void* found = nullptr;
    EXPECT_EQ(pub->QueryInterface(IID_INotification, &found), S_OK);
    EXPECT_EQ(found, note);
    EXPECT_EQ(note->QueryInterface(IID_IDataPublisher, &found), S_OK);
    EXPECT_EQ(found, pub);
    EXPECT_EQ(pub->QueryInterface(IID_IUnknown, &found), E_FAIL);
    EXPECT_EQ(found, nullptr);

    Start();
    // The main page answers the base results: reads fail and give 0,
    // subscriptions succeed.
    EXPECT_EQ(pub->GetAttribute(HWND(nullptr), ATTR_cvxValue, v), E_FAIL);
    EXPECT_EQ(static_cast<int>(v), 0);
    vkt::FakeNotification sink;
    EXPECT_EQ(pub->Subscribe(HWND(nullptr), ATTR_cvxValue, 1, 5), S_OK);
    EXPECT_EQ(pub->Unsubscribe(HWND(nullptr), ATTR_cvxValue), E_FAIL);
    void* reserved = &sink;
    EXPECT_EQ(pub->Reserved(reserved), E_FAIL);
    EXPECT_EQ(reserved, nullptr);

    // Control 101 is the choice tree: a click requests that node's page and
    // never reaches the page; an expansion is answered and dropped.
    BranchNode* setupNode = Branch(UAppNodeBase::idSetup);
    ASSERT_NE(setupNode, nullptr);
    const ULONG item = pv.tree.GetNodeValue(setupNode);
    ASSERT_NE(item, 0u);
    EXPECT_EQ(note->Expand(CUApp::kTreeControlId, item), S_OK);
    EXPECT_EQ(uapp.IsChangePending(), 0);
    for (auto click : {&INotification::LeftClick, &INotification::LeftButtonDown, &INotification::LeftButtonUp}) {
        EXPECT_EQ((note->*click)(CUApp::kTreeControlId, item), S_OK);
        EXPECT_EQ(uapp.GetPendingNode(), setupNode);
        uapp.ChangeView(uapp.GetUappRoot());
    }
    ASSERT_TRUE(Shown(uapp.GetUappRoot()));
    int type = -1, size = -1;
    EXPECT_EQ(note->GetDragDataType(0, item, type), S_OK);
    EXPECT_EQ(type, 0);  // a node without a drag code
    EXPECT_EQ(note->GetDragDataSize(0, item, size), S_OK);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(note->IsVectorMode(), reg->GetRegistryInterface()->IsVectorMode() == S_OK ? 1 : 0);
}

TEST_F(Container, PageChangesWaitForTheLoadAndAnInvalidNodeKeepsItsPage) {
    Start();
    BranchNode* setupNode = Branch(UAppNodeBase::idSetup);
    UAppNodeBase* root = uapp.GetUappRoot();
    uapp._ChangeView(setupNode);
    ASSERT_EQ(uapp.GetUappCurrent(), setupNode);

    // The page is built but not yet reported loaded: a click waits.
    uapp.DialogLoaded(0);  // another dialog: the flag stays
    setupNode->page->_CleanUpNode();
    uapp.ChangeView(root);
    uapp._ChangeView(root);
    EXPECT_EQ(uapp.GetUappCurrent(), setupNode);
    EXPECT_EQ(uapp.IsChangePending(), 1);
    uapp.DialogLoaded(4011);
    ASSERT_TRUE(Shown(root));  // the tick makes it

    // The current node again: only the pending mark goes.
    uapp.ChangeView(root);
    const size_t cleanups = setupNode->statuses.size();
    uapp._ChangeView(root);
    EXPECT_EQ(uapp.IsChangePending(), 0);
    EXPECT_EQ(setupNode->statuses.size(), cleanups);

    // A node that says its data is invalid keeps its page; the user is told.
    ASSERT_TRUE((uapp._ChangeView(setupNode), Shown(setupNode)));
    setupNode->invalidText = "Distance is out of range";
    uapp._ChangeView(root);
    EXPECT_EQ(uapp.GetUappCurrent(), setupNode);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_NE(boxes.Shown().back().text.find("Unable to change view - Distance is out of range"), std::string::npos);
    // A page that refuses to clean up keeps itself, silently.
    setupNode->invalidText.clear();
    setupNode->page->refuseCleanUp = true;
    const size_t shown = boxes.Shown().size();
    uapp._ChangeView(root);
    EXPECT_EQ(uapp.GetUappCurrent(), setupNode);
    EXPECT_EQ(boxes.Shown().size(), shown);
    setupNode->page->refuseCleanUp = false;
}

// The advanced nodes by registry type, added once, removed only once their
// page has really been left.
TEST_F(Container, AdvancedNodesFollowTheRegistryTypeAndLeaveTheirPageFirst) {
    struct Case {
        RegTypeEnum type;
        int rev;
        bool advance, menu;
    } cases[] = {{REG_KOR3, 28, true, false}, {REG_XOL4, 28, false, true}, {REG_KORWYB, 30, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Start(c.type, c.rev);
        uapp.ShowAdvanceTab(1);
        uapp.ShowAdvanceTab(1);
        UAppNodeBase* root = uapp.GetUappRoot();
        UAppNodeBase* adv = root->FindNode(UAppNodeBase::idAdvance);
        UAppNodeBase* menuNode = root->FindNode(UAppNodeBase::idRkMenuParameters);
        EXPECT_EQ(adv != nullptr, c.advance);
        EXPECT_EQ(menuNode != nullptr, c.menu);
        if (adv) {
            EXPECT_EQ(adv->GetParent(), root->FindNode(UAppNodeBase::idSetup));
            EXPECT_EQ(adv->GetNext(), nullptr);
            int advances = 0;  // one Advance node only, beside the setup branch's own nodes
            for (TqlNode<>* n = adv->FindHead(); n; n = n->GetNext())
                if (auto* node = dynamic_cast<UAppNodeBase*>(n); node && node->GetNodeID() == UAppNodeBase::idAdvance)
                    ++advances;
            EXPECT_EQ(advances, 1);
        }
        if (menuNode) { EXPECT_EQ(menuNode->GetParent(), root->FindNode(UAppNodeBase::idHardware)); }
        uapp.ShutDown();
    }

    // Hidden while its page is shown: the root's page comes first.
    Start();
    uapp.ShowAdvanceTab(1);
    auto* adv = Branch(UAppNodeBase::idAdvance);
    ASSERT_TRUE((uapp._ChangeView(adv), Shown(adv)));
    // A page that will not be left keeps its node: it is not deleted under
    // the container's feet.
    adv->page->refuseCleanUp = true;
    uapp.ShowAdvanceTab(0);
    EXPECT_EQ(uapp.GetUappRoot()->FindNode(UAppNodeBase::idAdvance), adv);
    EXPECT_EQ(uapp.GetUappCurrent(), adv);
    adv->page->refuseCleanUp = false;
    uapp.ShowAdvanceTab(0);
    EXPECT_EQ(uapp.GetUappRoot()->FindNode(UAppNodeBase::idAdvance), nullptr);
    EXPECT_EQ(uapp.GetUappCurrent(), uapp.GetUappRoot());
}

TEST_F(Container, SecureModeHidesTheTreeAndRefusesTheProjectsCommands) {
    Start();
    const auto full = pv.Rows();
    EXPECT_EQ(full, (std::vector<std::string>{"Axis", "Status", "Graph", "Setup", "Faults", "Devices / Vars",
                                              "Programmable Limit Switches", "Capture", "Queue", "Timers", "User Variables", "User Bits",
                                              "Packed Bits Control Words", "Packed Bits Status Words", "I/O Setup", "Assignments", "Selector", "Digital Inputs", "Digital Outputs",
                                              "Analog Input", "Analog Outputs", "Motion", "Jogs", "Homes", "Indexes", "Gearing", "Cam Tables", "Programs", "Cyclic Programs",
                                              "Motion Programs", "Real Time Programs", "Network", "Modbus"}));
    uapp.SetModeSecure(1);
    EXPECT_TRUE(pv.Rows().empty());
    BranchNode* setupNode = Branch(UAppNodeBase::idSetup);
    ASSERT_TRUE((uapp._ChangeView(setupNode), Shown(setupNode)));
    EXPECT_EQ(uapp.OnCommand(19300), 0);
    EXPECT_TRUE(setupNode->commands.empty());
    for (UINT id : {CUApp::kCmdNew, CUApp::kCmdPrint, CUApp::kCmdPrintPreview}) {
        CCmdUI ui(id);
        ui.m_bEnabled = TRUE;
        EXPECT_EQ(uapp.OnUpdateCommand(&ui), 1);
        EXPECT_FALSE(ui.m_bEnabled) << id;
    }
    uapp.SetModeSecure(0);
    EXPECT_EQ(pv.Rows(), full);
    CCmdUI print(CUApp::kCmdPrint);
    EXPECT_EQ(uapp.OnUpdateCommand(&print), 1);
    EXPECT_TRUE(print.m_bEnabled);
}

TEST_F(Container, CommandsGoToThePageThenTheNodeThenTheRoot) {
    Start();
    BranchNode* setupNode = Branch(UAppNodeBase::idSetup);
    ASSERT_TRUE((uapp._ChangeView(setupNode), Shown(setupNode)));

    // A page command the page does not handle reaches the node, then the
    // root, which asks its children (the node again).
    EXPECT_EQ(uapp.OnCommand(19257), 0);
    EXPECT_EQ(setupNode->page->commands, std::vector<UINT>{19257});
    EXPECT_EQ(setupNode->commands, (std::vector<UINT>{19257, 19257}));
    setupNode->page->handleCommands = 1;
    EXPECT_EQ(uapp.OnCommand(19257), 1);
    EXPECT_EQ(setupNode->commands.size(), 2u);

    // Stop motion: greyed and unchecked offline, whatever the flag says.
    EXPECT_EQ(uapp.OnCommand(CUApp::kCmdStopMotion), 1);
    EXPECT_EQ(uapp.IsMotionStopped(), 1);
    CCmdUI stop(CUApp::kCmdStopMotion);
    EXPECT_EQ(uapp.OnUpdateCommand(&stop), 1);
    EXPECT_FALSE(stop.m_bEnabled);
    EXPECT_EQ(stop.m_nCheck, 0);
    uapp.SimulateOnline(1);
    EXPECT_EQ(uapp.OnUpdateCommand(&stop), 1);
    EXPECT_TRUE(stop.m_bEnabled);
    EXPECT_EQ(stop.m_nCheck, 1);

    // The advanced views switch is kept in the INI file.
    EXPECT_EQ(uapp.OnCmdMsg(CUApp::kCmdAdvancedViews, 0), S_OK);
    EXPECT_EQ(uapp.AllowAdvancedViews(), 1);
    EXPECT_EQ(GetPrivateProfileInt("PreferencesCaldrOperation", "ShowAdvancedViews", 0, Ini().c_str()), 1u);
    EXPECT_NE(uapp.GetUappRoot()->FindNode(UAppNodeBase::idAdvance), nullptr);
    EXPECT_EQ(uapp.OnCmdMsg(CUApp::kCmdAdvancedViews, 1), S_OK);  // update request
    EXPECT_EQ(uapp.OnCmdMsg(CUApp::kCmdAdvancedViews, 0), S_OK);
    EXPECT_EQ(GetPrivateProfileInt("PreferencesCaldrOperation", "ShowAdvancedViews", 0, Ini().c_str()), 0u);
    EXPECT_EQ(uapp.OnCmdMsg(42, 7), E_NOTIMPL);
}

TEST_F(Container, OnlineStatusFromAnotherThreadIsAppliedOnTheGuiThread) {
    Start();
    BranchNode* setupNode = Branch(UAppNodeBase::idSetup);
    ASSERT_TRUE((uapp._ChangeView(setupNode), Shown(setupNode)));
    setupNode->statuses.clear();
    setupNode->page->statuses.clear();
    std::thread registryThread([&] { uapp.ChangeOnlineStatus(1); });
    registryThread.join();
    EXPECT_TRUE(setupNode->statuses.empty());  // nothing happened on the other thread
    ASSERT_TRUE(vkt::PumpUntil([&] { return !setupNode->statuses.empty(); }));
    EXPECT_EQ(setupNode->statuses, std::vector<UINT>{1});
    EXPECT_EQ(setupNode->page->statuses, std::vector<UINT>{1});
    EXPECT_EQ(setupNode->threads.at(0), std::this_thread::get_id());
    EXPECT_EQ(uapp.GetfLastOnlineStatus(), 1u);

    // Simulated online: status 1 for everyone; the 90 MHz bit is option 1's
    // bit 0 while online, 1 offline.
    uapp.ChangeOnlineStatus(0);
    uapp.SetOptionIDs(0x0002, 0);
    EXPECT_EQ(uapp.Is90MHz(), 1);
    uapp.SimulateOnline(1);
    EXPECT_EQ(uapp.GetOnlineStatus(), 1u);
    EXPECT_EQ(setupNode->statuses.back(), 1u);
    EXPECT_EQ(uapp.Is90MHz(), 0);
}

// The online calculation of a family reduced to what the container asks of
// it: the display-online switch and a device that was online.
class LineCalc : public calcOnline {
public:
    int Invoke() override {
        ReadDisplayOnline();
        return 1;
    }
    void WasOnline() { m_fOnlineStatus = 1; }
};

// With the online views shown while offline, a lost line leaves the project
// reading as online: the container answers what its online calculation
// answers, and a page opened after the loss is shown online. Without the
// switch both read offline.
TEST_F(Container, AfterALostLineTheContainerAnswersAsItsOnlineCalculation) {
    for (const char* display : {"1", "0"}) {
        SCOPED_TRACE(display);
        const UINT expected = std::string(display) == "1" ? 1u : 0u;
        WritePrivateProfileString("General", "DISPLAY_ONLINE", display, Ini().c_str());
        auto* calc = new LineCalc;
        calc->SetUApp(&uapp);
        uapp.UseOnlineCalc(calc);
        Start();
        calc->WasOnline();
        // The registry is offline: the next tick notices the loss.
        uapp.DoTick(100);
        EXPECT_EQ(uapp.GetfLastOnlineStatus(), 0u);
        EXPECT_EQ(calc->GetOnlineStatus(), expected);
        EXPECT_EQ(uapp.GetOnlineStatus(), expected);
        BranchNode* setupNode = Branch(UAppNodeBase::idSetup);
        ASSERT_TRUE((uapp._ChangeView(setupNode), Shown(setupNode)));
        ASSERT_FALSE(setupNode->page->statuses.empty());
        EXPECT_EQ(setupNode->page->statuses.back(), expected);
        EXPECT_EQ(setupNode->statuses.back(), expected);
        uapp.ShutDown();
        // Shut down, the container holds no registry for the calculation to read.
        EXPECT_EQ(uapp.GetOnlineStatus(), 0u);
    }
    WritePrivateProfileString("General", "DISPLAY_ONLINE", nullptr, Ini().c_str());
}

// The tree's own requests: a page asked for by node selects it in the tree,
// whose click then asks for the page; a disabled registry collapses the
// tree onto the root's page; the module name captions the root.
TEST_F(Container, TreeRequestsRegistryDisabledAndModuleName) {
    Start();
    BranchNode* setupNode = Branch(UAppNodeBase::idSetup);
    UAppNodeBase* root = uapp.GetUappRoot();
    EXPECT_EQ(uapp.RequestNodePage(setupNode), 1);
    ASSERT_TRUE(Shown(setupNode));

    EXPECT_EQ(uapp.RegistryEnabled(0), S_OK);
    EXPECT_EQ(uapp.IsRegistryDisabled(), 1);
    EXPECT_EQ(root->GetAt(0).GetAttribute(UAppNodeBase::kAttrExpanded), 0u);
    ASSERT_TRUE(Shown(root));
    EXPECT_EQ(uapp.RegistryEnabled(1), S_OK);
    EXPECT_EQ(uapp.IsRegistryDisabled(), 0);
    EXPECT_EQ(root->GetAt(0).GetAttribute(UAppNodeBase::kAttrExpanded), 1u);

    uapp.SetModuleName("Axis 7");
    ASSERT_TRUE(vkt::PumpUntil([&] { return !pv.Rows().empty() && pv.Rows().front() == "Axis 7"; }));

    // A kept drive-initialise node joins the hardware branch once, and is
    // detached (not deleted) when the advanced views go.
    uapp.ShutDown();
    Start(REG_XOL4, 28);
    auto* init = new BranchNode(&uapp, &pv.view, pv.module.get(), UAppNodeBase::idRkInitialize, "Init", 4012);
    uapp.KeepDriveInitNode(init);
    uapp.ShowAdvanceTab(1);
    uapp.ShowAdvanceTab(1);
    UAppNodeBase* hardware = uapp.GetUappRoot()->FindNode(UAppNodeBase::idHardware);
    ASSERT_NE(hardware, nullptr);
    EXPECT_EQ(init->GetParent(), hardware);
    EXPECT_EQ(init->GetNext(), nullptr);
    EXPECT_EQ(init->GetPrev() ? init->GetPrev()->GetPrev() : nullptr, nullptr);  // the menu node, then init
    uapp.ShowAdvanceTab(0);
    EXPECT_EQ(init->GetParent(), nullptr);
    EXPECT_EQ(hardware->FindNode(UAppNodeBase::idRkInitialize), nullptr);
    uapp.KeepDriveInitNode(nullptr);
    delete init;
}

TEST_F(Container, HelpGoesToTheMainWindowByContext) {
    std::vector<std::pair<WPARAM, LPARAM>> asked;
    plat::FunctionWindow main([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_COMMANDHELP) asked.emplace_back(w, l);
        return 1;
    });
    CWinApp app;
    app.SetMainWnd(&main, nullptr, nullptr);
    EXPECT_EQ(uapp.F1Help(), E_FAIL);  // before Initialize
    Start();
    EXPECT_EQ(uapp.F1Help(), S_OK);  // the main page's node
    BranchNode* setupNode = Branch(UAppNodeBase::idSetup);
    ASSERT_TRUE((uapp._ChangeView(setupNode), Shown(setupNode)));
    EXPECT_EQ(uapp.F1Help(), S_OK);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].second, 0x20000 + 4044);
    EXPECT_EQ(asked[1].second, 0x20000 + 4011);
    app.SetMainWnd(nullptr, nullptr, nullptr);
}

TEST_F(Container, ShutDownTwiceAndInitializeAgain) {
    Start();
    uapp.ShutDown();
    EXPECT_EQ(uapp.GetUappRoot(), nullptr);
    EXPECT_EQ(uapp.IsInitialized(), 0);
    EXPECT_TRUE(pv.Rows().empty());
    uapp.ShutDown();
    EXPECT_EQ(uapp.RefreshView(), E_FAIL);
    ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
    EXPECT_NE(uapp.GetUappRoot(), nullptr);
    ASSERT_TRUE(Shown(uapp.GetUappRoot()));
}

// Binding by the page's instance through the family's control table.
TEST_F(Container, ThePageBindsItsControlsThroughTheTable) {
    Start();
    BranchNode* setupNode = Branch(UAppNodeBase::idSetup);
    ASSERT_TRUE((uapp._ChangeView(setupNode), Shown(setupNode)));
    RecordingPage& page = *setupNode->page;
    // The distance units' decimal places: a list of what they look like.
    auto* list = qobject_cast<QComboBox*>(plat::FindControl(pv.view.GetWindow(), 40786));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEnabled());
    const Addr decimal{0x5001, 0x2018};
    ASSERT_EQ(reg->GetRegNode(decimal)->SetAttribute(ATTR_cvxValue, TqlVariant(4)), S_OK);
    ASSERT_TRUE(vkt::PumpUntil([&] { return list->currentText() == "0.0000"; }));

    // Value tests by the parameter's type and limits.
    TqlVariant max;
    ASSERT_EQ(reg->GetAttribute(decimal, ATTR_Max, max), S_OK);
    TqlVariant in(static_cast<int>(max)), out(static_cast<int>(max) + 1);
    EXPECT_EQ(page._IsValueValid(40786, ATTR_cvxValue, in), 1);
    EXPECT_EQ(page._IsValueValid(40786, ATTR_cvxValue, out), 0);
    EXPECT_EQ(page._IsValueValid(40786, ATTR_Title, in), 0);
    TqlVariant four = page._GetAttribute(40786, ATTR_cvxValue), five = four;
    five.ChangeType(VT_I4);
    five = TqlVariant(5);
    five.ChangeType(four.vt);
    EXPECT_EQ(page._HasValueChanged(40786, ATTR_cvxValue, four), 0);
    EXPECT_EQ(page._HasValueChanged(40786, ATTR_cvxValue, five), 1);
    EXPECT_EQ(page._SetAttribute(40786, ATTR_cvxValue, five), 1);
    EXPECT_EQ(static_cast<int>(page._GetAttribute(40786, ATTR_cvxValue)), 5);
    EXPECT_EQ(static_cast<int>(page._GetAttribute(1, ATTR_cvxValue)), 0);

    // The container's subscriber hears of a borrowed parameter with the
    // control id as its cookie, unpolled.
    RecordingSubscriber sub;
    sub.AddRef();  // the container releases it at shutdown
    uapp.UseSubscriber(&sub);
    page._SubscribeForUpdateNotification(40001, 40786, 0, ATTR_cvxValue);
    ASSERT_EQ(reg->GetRegNode(decimal)->SetAttribute(ATTR_cvxValue, TqlVariant(2)), S_OK);
    ASSERT_FALSE(sub.Changes().empty());
    EXPECT_EQ(sub.Changes().back().second, 40001u);
    EXPECT_EQ(reg->GetRegNode(decimal)->GetPollCount(), 0);
    reg->GetRegNode(decimal)->_UnSubscribe(&sub, ATTR_cvxValue);
    uapp.UseSubscriber(nullptr);
    // A source the table lacks disables and hides the control.
    page._SupportPhantomControl(40786, 1, 0);
    EXPECT_FALSE(list->isEnabled());
}

TEST(ViewManager, SupportSizeAndDisplayWithoutAView) {
    vkt::AppInit init;
    TestContainer uapp;
    UAppNodeBase node(&uapp, nullptr, nullptr);
    ViewLess page(4011, &node, nullptr, nullptr);
    EXPECT_EQ(page.DisplayDialog(3), 0);
    EXPECT_EQ(page.GetInstance(), 0);
    RECT empty{10, 10, 10, 50}, view{0, 0, 400, 300};
    EXPECT_EQ(page.SetSize(4011, empty), 0);
    EXPECT_EQ(page.SetSize(4044, view), 1);
    EXPECT_EQ(page.SetSize(4011, view), 0);  // no control 44001
    TqlVariant v(3);
    EXPECT_EQ(page.GetAttribute(HWND(nullptr), ATTR_cvxValue, v), 0);
    EXPECT_EQ(static_cast<int>(v), 0);
}

}  // namespace
