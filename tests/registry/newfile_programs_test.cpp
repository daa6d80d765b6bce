// The program texts of new Xol4-family projects: the drive-initialise file
// from the shared user folder, the drive-mode file named in the settings
// (never outside the program folder), the built-in drive-mode program, and
// files that other users can change.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "PrivateHome.h"
#include "RegFilesFixture.h"
#include "platform/gui/msgbox.h"
#include "registry/ProgramBlob.h"

namespace {

// The settings folders of this process, made before anything reads them.
PrivateHome g_home("regfiles_home");

std::string Cabinet(CoRegistry& reg, RegistryIdType instance) {
    TqlVariant v;
    if (FAILED(reg.GetAttribute(Addr{RID_SpecialProgram, instance, RID_cvxCabinet}, ATTR_cvxValue, v)) || !v.pTqlBytes)
        return "<none>";
    return std::string(v.pTqlBytes->begin(), v.pTqlBytes->end());
}

}  // namespace

TEST(NewFilePrograms, DriveInitialiseAndDriveModeTexts) {
    plat::ScopedMessageBoxAnswer boxes;
    regfiles::WriteText(g_home.shared + "tql_kor3.ini", "[General]\nRkModeFile=../../etc/passwd\n");
    struct Case {
        RegTypeEnum type;
        std::string init;      // the file's text
        std::string stored0;   // special program 0 afterwards
        bool driveMode;        // special program 1 gets the built-in text
    };
    const std::vector<Case> cases = {
        {REG_XOL4, "Menu.1.1 = 2\n", "Menu.1.1 = 2\n", true},
        {REG_XOL4_PELLOR_B, "Menu.1.1 = 2", "Menu.1.1 = 2\r\n", false},
        {REG_XOL4_PELLOR_VRZ, "x", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        regfiles::WriteText(g_home.shared + "RkInitialize.ini", c.init);
        auto reg = MakeRegistry(c.type, 30);
        EXPECT_EQ(reg->GetRegistryInterface()->SetNewFileRkPrograms(), S_OK);
        EXPECT_EQ(Cabinet(*reg, 0x8400), c.stored0);
        const std::string mode = Cabinet(*reg, 0x8401);
        if (c.driveMode) {
            // The name from the settings leads out of the program folder: the
            // built-in program is used, not that file.
            EXPECT_EQ(mode.size(), 325u);
            EXPECT_EQ(mode.rfind("if (Menu.11.31 <> 2) AND (Menu.11.31 <> 3) then\t\r\n", 0), 0u);
            EXPECT_GE(IntOf(*reg, Addr{RID_SpecialProgram, RID_TableSize}), 2);
        } else {
            EXPECT_EQ(mode, "");
        }
    }
    auto other = MakeRegistry(REG_KOR3, 28);
    EXPECT_EQ(other->GetRegistryInterface()->SetNewFileRkPrograms(), S_OK);
}

TEST(NewFilePrograms, MissingOrForeignDriveInitialiseFileIsRefused) {
    plat::ScopedMessageBoxAnswer boxes;
    auto reg = MakeRegistry(REG_XOL4_PELLOR_B, 30);
    std::remove((g_home.shared + "RkInitialize.ini").c_str());
    EXPECT_EQ(reg->_SetNewFileRkInitialize(), E_FAIL);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().text, "Unable to open RkInitialize.ini");

    regfiles::WriteText(g_home.shared + "RkInitialize.ini", "Menu.1.1 = 2\r\n");
    ::chmod(g_home.shared.c_str(), 0777);
    EXPECT_EQ(reg->_SetNewFileRkInitialize(), E_FAIL);
    EXPECT_NE(boxes.Shown().back().text.find("other users"), std::string::npos);
    EXPECT_EQ(Cabinet(*reg, 0x8400), "<none>");
    ::chmod(g_home.shared.c_str(), 0755);
    EXPECT_EQ(reg->_SetNewFileRkInitialize(), S_OK);
    EXPECT_EQ(Cabinet(*reg, 0x8400), "Menu.1.1 = 2\r\n");
}
