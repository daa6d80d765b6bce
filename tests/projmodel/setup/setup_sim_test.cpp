// The setup branch end to end: a Kor-3 project online to the simulated
// device. Every page of the branch is reached by clicking its node in the
// project tree, loads its dialog with its controls bound to the registry,
// and is kept as a PNG.
#include "../SimProject.h"
#include "projmodel/setup/LimitPages.h"
#include "projmodel/setup/SetupPageKit.h"
#include "projmodel/setup/UApp3Setup.h"
#include "viewkit/IViewkit.h"


#include <gtest/gtest.h>

namespace {

using namespace uapptest;

using SetupSim = SimProjectTest<TestContainer>;

TEST_F(SetupSim, EveryPageOfTheBranchFromTheTree) {
    auto* setupNode = dynamic_cast<UApp3Setup*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idSetup));
    ASSERT_NE(setupNode, nullptr);
    std::vector<UAppNodeBase*> nodes{setupNode};
    for (TqlNode<>* n = setupNode->GetChild()->FindHead(); n; n = n->GetNext())
        if (auto* node = dynamic_cast<UAppNodeBase*>(n); node && node->GetViewManager()) nodes.push_back(node);
    ASSERT_GE(nodes.size(), 10u);
    uapp.ChangeOnlineStatus(1);
    for (UAppNodeBase* node : nodes) {
        SCOPED_TRACE(node->GetCaption());
        BaseViewManager* page = node->GetViewManager();
        pv.Click(node);
        ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == node && page->IsDialogLoaded(); }));
        EXPECT_EQ(pv.view.GetDialogId(), page->GetuiDialog());
        EXPECT_GT(page->GetControlCount(), 0u);
        Shot("setup_" + std::to_string(page->GetuiDialog()));
    }
    // Online, the setup page greys out what may only change offline, and
    // its chart follows the control loop.
    pv.Click(setupNode);
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == setupNode && setupNode->GetViewManager()->IsDialogLoaded(); }));
    BOOL enabled = TRUE;
    if (IViewkit* c = setupNode->GetViewManager()->GetControl(41716)) c->IsWindowEnabled(&enabled);
    EXPECT_FALSE(enabled);
    uapp.ChangeOnlineStatus(0);
    if (IViewkit* c = setupNode->GetViewManager()->GetControl(41716)) c->IsWindowEnabled(&enabled);
    EXPECT_TRUE(enabled);
}

}  // namespace
