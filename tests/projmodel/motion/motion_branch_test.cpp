// The Motion branch in a project view over the real registry of a Kor-3
// module: its place in the tree, its collections with their instances, and
// its page.
#include "../UAppFixture.h"
#include "platform/gui/msgbox.h"
#include "projmodel/motion/UApp3Motion.h"
#include "registry/CoRegistry.h"
#include "tests/registry/RegistryFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace uapptest;

TEST(MotionBranch, SitsBetweenIoSetupAndProgramsWithItsCollectionsAndPage) {
    vkt::TestHome();
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    ProjectView pv;
    ASSERT_NE(pv.module, nullptr);
    auto reg = MakeRegistry(REG_KOR3, 28);
    TestContainer uapp;
    ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
    auto* motion = FindIn<UApp3Motion>(uapp.GetUappRoot());
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetCaption(), "Motion");
    EXPECT_EQ(motion->GetNodeID(), UAppNodeBase::idAllPrograms);
    // After the I/O setup branch, before the programs.
    auto* before = dynamic_cast<UAppNodeBase*>(motion->GetPrev());
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetNodeID(), UAppNodeBase::idIoSetup);
    std::vector<std::string> captions;
    for (TqlNode<>* n = motion->GetChild()->FindHead(); n; n = n->GetNext())
        captions.push_back(static_cast<UAppNodeBase*>(n)->GetCaption());
    ASSERT_GE(captions.size(), 3u);
    EXPECT_EQ(captions[0], "Jogs");
    EXPECT_EQ(captions[1], "Homes");
    EXPECT_EQ(captions[2], "Indexes");
    pv.Click(motion);
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == motion && motion->GetViewManager()->IsDialogLoaded(); }));
    EXPECT_EQ(pv.view.GetDialogId(), 4012u);
    uapp.ShutDown();
    for (const auto& b : boxes.Shown()) ADD_FAILURE() << b.text;
}

}  // namespace
