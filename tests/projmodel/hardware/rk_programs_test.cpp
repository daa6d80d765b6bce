// The option module's drive-initialise and drive-mode programs: their
// nodes and the page with the program editor, the initialise program
// replaced by the user's own "RkInitialize.ini" only after the question
// that names the file, compile errors reported, the drive-mode page without
// the load button, a file holding a NUL byte and a missing file. Pictures
// kept.
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/hardware/UApp3RkInitialize.h"
#include "projmodel/hardware/vmRkInitialize.h"
#include "tests/projmodel/hardware/OptionPagesFixture.h"

#include <cstdio>
#include <fstream>

namespace {

using namespace optpages;

class RkPrograms : public OptionProject {
protected:
    void SetUp() override {
        Open(REG_XOL4, 36);
        // A new project's two special programs, as a new file makes them.
        RegistryIdType collection[5] = {UApp3RkSpecialProgram::kObject, 0, 0, 0, 0};
        for (short n : {0, 1})
            ASSERT_TRUE(SUCCEEDED(ir->CreateSpecificInstance(collection, UApp3RkSpecialProgram::kPlaceholder, n)));
        for (const char* name : {"UApp3RkInitialize", "UApp3RkDriveMode"}) {
            UAppNodeBase* node = UAppNodeFactory::Create(name, &uapp, &pv.view, pv.module.get());
            ASSERT_NE(node, nullptr) << name;
            uapp.GetUappRoot()->AddChild(node);
        }
        init = dynamic_cast<UApp3RkSpecialProgram*>(Node(UAppNodeBase::idRkInitialize));
        mode = dynamic_cast<UApp3RkSpecialProgram*>(Node(UAppNodeBase::idRkDriveMode));
        ASSERT_NE(init, nullptr);
        ASSERT_NE(mode, nullptr);
    }
    void TearDown() override {
        std::remove(vmRkInitialize::FilePath().c_str());
        OptionProject::TearDown();
    }
    vmRkInitialize* ShowPage(UApp3RkSpecialProgram* node) {
        uapp._ChangeView(node);
        auto* page = node->Page();
        if (!page || !vkt::PumpUntil([&] { return page->IsDialogLoaded() && page->IsEditorBound(); })) return nullptr;
        return page;
    }
    static void WriteFile(const std::string& text) { std::ofstream(vmRkInitialize::FilePath(), std::ios::binary) << text; }
    static int Press(vmRkInitialize* page) {
        TqlVariant v(1L);
        return page->SetAttribute(vmRkInitialize::kLoadButton, ATTR_cvxValue, v);
    }

    UApp3RkSpecialProgram* init = nullptr;
    UApp3RkSpecialProgram* mode = nullptr;
};

TEST_F(RkPrograms, TwoInstancesOfTheSpecialProgram) {
    EXPECT_EQ(init->GetInstance(), 0);
    EXPECT_EQ(mode->GetInstance(), 1);
    EXPECT_EQ(init->GetCompileKind(), 1);
    EXPECT_EQ(mode->GetCompileKind(), 2);
    EXPECT_EQ(init->GetCaption(), init->LoadStringA(UApp3RkSpecialProgram::kCaption));
    EXPECT_EQ(init->ElementAt(0).GetAttribute(UAppNodeBase::kAttrHelpId), 0x2103Cu);
    EXPECT_EQ(init->GetViewManager()->GetuiDialog(), 4156u);
    int toolBar = 0;
    init->GetToolBarId(&toolBar);
    EXPECT_EQ(toolBar, 4158);
    // The programs load from their instances.
    int ok = 1;
    std::string messages;
    init->InstanceLoadFromRegistry(ok, messages, 1);
    mode->InstanceLoadFromRegistry(ok, messages, 1);
    EXPECT_EQ(ok, 1) << messages;
    // An empty program compiles without errors.
    init->SetText("");
    EXPECT_EQ(init->Compile(), 1);
}

TEST_F(RkPrograms, TheInitialiseProgramLoadsTheUsersFileAfterAsking) {
    vmRkInitialize* page = ShowPage(init);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Visible(page, vmRkInitialize::kLoadButton));
    TqlVariant tip;
    page->GetAttribute(vmRkInitialize::kLoadButton, ATTR_HelpString, tip);
    EXPECT_EQ(tip.GetText(), "Erase and load the file from file: " + vmRkInitialize::FilePath());
    init->SetText("");
    page->PushText();
    const std::string program = "Menu.1.1 = 2\r\n";
    WriteFile(program);
    {
        plat::ScopedMessageBoxAnswer no(IDNO);
        EXPECT_EQ(Press(page), 1);
        ASSERT_EQ(no.Shown().size(), 1u);
        EXPECT_NE(no.Shown()[0].text.find(vmRkInitialize::FilePath()), std::string::npos)
            << "the question names the file: " << no.Shown()[0].text;
        EXPECT_EQ(init->GetText(), "") << "No leaves the program as it was";
    }
    {
        plat::ScopedMessageBoxAnswer yes(IDYES);
        uapp.ClearModified();
        EXPECT_EQ(Press(page), 1);
        EXPECT_EQ(yes.Shown().size(), 1u) << (yes.Shown().size() > 1 ? yes.Shown()[1].text : "");
        EXPECT_EQ(init->GetText(), program);
        EXPECT_TRUE(init->IsModified());
        ASSERT_TRUE(page->PullText());
        EXPECT_EQ(init->GetText(), program) << "the editor shows the loaded program";
    }
    Shot("rk_initialise_program");
    // A text with errors is loaded with its marks and reported.
    WriteFile("this is not a statement\r\n");
    {
        plat::ScopedMessageBoxAnswer yes(IDYES);
        Press(page);
        ASSERT_EQ(yes.Shown().size(), 2u);
        EXPECT_EQ(yes.Shown()[1].text, "RkInitialize.ini has red dot errors");
        int ok = 1;
        std::string messages;
        init->AmIValid(ok, 2, messages, 0);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(messages, init->GetCaption() + " has marked Errors.\n");
    }
    // A file holding a NUL byte is refused whole, with the reason; the
    // program is not cut at the byte.
    {
        const std::string before = init->GetText();
        WriteFile(std::string("Menu.1.1 = 2\r\n\0Menu.1.2 = 3\r\n", 29));
        plat::ScopedMessageBoxAnswer yes(IDYES);
        Press(page);
        ASSERT_EQ(yes.Shown().size(), 2u);
        EXPECT_EQ(yes.Shown()[1].text, "RkInitialize.ini was not loaded: it holds a NUL byte (at byte 15), which a "
                                       "program text cannot hold.\n" + vmRkInitialize::FilePath());
        EXPECT_EQ(init->GetText(), before);
    }
    // Without the file nothing changes.
    std::remove(vmRkInitialize::FilePath().c_str());
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    const std::string before = init->GetText();
    Press(page);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Unable to open RkInitialize.ini\n" + vmRkInitialize::FilePath());
    EXPECT_EQ(init->GetText(), before);
}

// The file holds the initialise program: the drive-mode page offers no
// load, and a press that reaches it changes nothing.
TEST_F(RkPrograms, TheDriveModePageDoesNotLoadTheFile) {
    vmRkInitialize* page = ShowPage(mode);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(Visible(page, vmRkInitialize::kLoadButton));
    EXPECT_FALSE(Enabled(page, vmRkInitialize::kLoadButton));
    WriteFile("Menu.1.1 = 2\r\n");
    mode->SetText("Menu.1.2 = 3\r\n");
    plat::ScopedMessageBoxAnswer boxes(IDYES);
    Press(page);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(mode->GetText(), "Menu.1.2 = 3\r\n");
    Shot("rk_drive_mode_program");
}

}  // namespace
