// The program branch of a Kor-3 project as the program shows it: the
// family's container over a module's registry in a project view, the
// branch in its tree, New and Delete from the container's commands and the
// download check compiling the program into the registry.
#include "corelib/CCmdUI.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/programs/UApp3Program.h"
#include "projmodel/programs/UApp3Programs.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace uapptest;

class ProgramTree : public ::testing::Test {
protected:
    void SetUp() override {
        TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(REG_KOR3, 28);
        uapp.SetModuleName("Axis 1");
        ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
    }
    void TearDown() override { uapp.ShutDown(); }
    bool Until(const std::function<bool()>& done) { return vkt::PumpUntil(done); }
    UApp3Programs* Motion() {
        return dynamic_cast<UApp3Programs*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idPrograms));
    }
    bool Shows(const std::string& row) {
        const std::vector<std::string> rows = pv.Rows();
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }

    ProjectView pv;
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    std::unique_ptr<CoRegistry> reg;
    CUAppKor3 uapp;
};

TEST_F(ProgramTree, TheProjectTreeAddsCompilesAndDeletesAMotionProgram) {
    for (const char* row : {"Programs", "Cyclic Programs", "Motion Programs", "Real Time Programs"})
        EXPECT_TRUE(Shows(row)) << row;
    // The branch is built without a word to the user, also for programs the
    // registry keeps no count of.
    for (const plat::MessageBoxRequest& box : boxes.Shown()) ADD_FAILURE() << box.text;
    UApp3Programs* motion = Motion();
    ASSERT_NE(motion, nullptr);
    pv.Click(motion);
    ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == motion; }));

    // New from the container, as the tree's context menu and the menu send it.
    CCmdUI ui(UApp3Programs::kCmdNewProgram);
    EXPECT_EQ(motion->OnUpdateCommand(&ui, 0), 1);
    EXPECT_TRUE(ui.m_bEnabled);
    uapp.OnCommand(CUApp::kCmdNew);
    ASSERT_EQ(motion->Instances().size(), 1u);
    auto* program = dynamic_cast<UApp3Program*>(motion->Instances()[0]);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == program; })) << "the new program's page is shown";

    // The download check compiles what the program holds into the registry;
    // while its page is shown, the program is what the page's editor holds.
    program->SetText("Wait For Time 5\nWait For Time 6\n");
    auto* page = dynamic_cast<ProgramPageBase*>(uapp.GetBvmCurrent());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->PutTextToEditor(FALSE));
    int ok = 1;
    std::string messages;
    uapp.AmIValid(ok, 2, messages, 0);
    EXPECT_EQ(ok, 1) << messages;
    RegistryIdType templ[5] = {20490, 34047, UApp3ProgramBase::kItemCode, 0, 0}, at[5] = {};
    ASSERT_EQ(reg->GetRegistryInterface()->ConvertInstance(templ, at, 0), S_OK);
    TqlVariant code;
    ASSERT_EQ(reg->GetRegistryInterface()->GetAttribute(at, ATTR_cvxValue, code), S_OK);
    ASSERT_EQ(code.vt, VT_TQLBYTEARRAY);
    EXPECT_GT(code.pTqlBytes->size(), 2u);
    EXPECT_EQ(program->GetCodeChecksum(), ProgramCodeChecksum(*code.pTqlBytes));

    // The global where-am-I follows the task to the line its program is at,
    // and takes the mark away when the task stops.
    const std::vector<PrgInstrMsg> records = program->Lines().Records();
    ASSERT_GE(records.size(), 2u);
    uapp.SimulateOnline(1);
    ASSERT_EQ(uapp.OnCommand(CUAppKor3::kCmdWhereAmI), 1);
    ASSERT_EQ(uapp.IsWhereAmIOn(), 1);
    uapp._ChangeView(motion);
    ASSERT_EQ(uapp.GetUappCurrent(), motion);
    uapp.SetGlobalWhereAmI(CUAppKor3::kTaskRunning | static_cast<UINT>(records[1].position), 0);
    uapp.UpdateStatusBarWithProgramControllerAndMotionProfile();
    EXPECT_EQ(uapp.GetUappCurrent(), program);
    EXPECT_EQ(program->GetWhereAmILine(), records[1].line);
    uapp.SetGlobalWhereAmI(0, 0);
    uapp.UpdateStatusBarWithProgramControllerAndMotionProfile();
    EXPECT_EQ(program->GetWhereAmILine(), -1);
    uapp.OnCommand(CUAppKor3::kCmdWhereAmI);
    uapp.SimulateOnline(0);

    // The editor's instance lists come from the collections through the root.
    std::vector<std::string> names;
    int found = 0;
    short programs[5] = {20490, 0, 0, 0, 0};
    EXPECT_EQ(program->GetProgPublisher()->GetCompletionList(programs, 2, &names, &found), S_OK);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(names, (std::vector<std::string>{"0\n" + program->GetName()}));

    // The program level reaches the dictionary the compiler asks.
    EXPECT_EQ(program->OnCommand(19292, 0), 1);
    EXPECT_EQ(uapp.GetVariables().GetXolAdvSysMode(), USER_LEVEL_DETAILED);
    EXPECT_EQ(program->OnCommand(19294, 0), 1);
    EXPECT_EQ(uapp.GetVariables().GetXolAdvSysMode(), USER_LEVEL_SYSTEM);

    // Delete from the program's own page.
    uapp.OnCommand(CUAppKor3::kCmdDeleteProgram);
    EXPECT_TRUE(motion->Instances().empty());
    EXPECT_EQ(reg->GetRegistryInterface()->ConvertInstance(templ, at, 0), S_FALSE);
}

}  // namespace
