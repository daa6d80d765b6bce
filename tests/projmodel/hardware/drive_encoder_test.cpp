// The option module's drive encoder and motor page, under the hardware
// branch of a project over the real registry: its dialog by revision and
// family, the drive models of the family, the encoder-port rules and the
// encoder tab that follows the encoder type (its refresh dies with the
// page), the motor switch and list, what validation and viewing leave
// alone, and the report.
#include "projmodel/setup/DriveEncoderPage.h"
#include "platform/gui/dialogbuilder.h"
#include "tests/projmodel/hardware/HardwareFixture.h"
#include "tests/projmodel/PageReadable.h"

#include <QLabel>

#include <algorithm>
#include <string>
#include <vector>

namespace drive_encoder {

using namespace hwtest;

class DriveEncoder : public HardwareProject {
protected:
    UApp3DriveEncoder* Node() {
        return dynamic_cast<UApp3DriveEncoder*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idDriveEncoder));
    }
    vmDriveEncoder* Page() { return Node() ? dynamic_cast<vmDriveEncoder*>(Node()->GetViewManager()) : nullptr; }
    int Write(UINT id, long value) {
        TqlVariant v(value);
        return Page()->SetAttribute(id, ATTR_cvxValue, v);
    }
    UINT TabDialog(size_t n) {
        auto* tab = Tab(Page());
        return tab && tab->PageCount() > n && tab->PageView(n) ? tab->PageView(n)->GetDialogId() : 0;
    }
};

TEST(DriveEncoderTables, DialogByRevisionAndFamily) {
    struct Case {
        int rev, type;
        UINT dialog;
    };
    for (const Case& c : {Case{20, 7, 4143}, Case{21, 7, 4207}, Case{29, 21, 4207}, Case{30, 7, 4251},
                          Case{30, 22, 4266}, Case{33, 21, 4266}, Case{34, 7, 4295}, Case{34, 21, 4296}})
        EXPECT_EQ(vmDriveEncoder::DialogFor(c.rev, c.type), c.dialog) << c.rev << " " << c.type;
    EXPECT_EQ(vmDriveEncoder::EncoderTabFor(19, 7), 4147u);
    EXPECT_EQ(vmDriveEncoder::EncoderTabFor(20, 7), 4206u);
    EXPECT_EQ(vmDriveEncoder::EncoderTabFor(30, 5), 4147u);
    EXPECT_EQ(vmDriveEncoder::EncoderTabFor(30, 11), 4206u);
    EXPECT_EQ(vmDriveEncoder::EncoderTabFor(30, 12), 4147u);
}

TEST(DriveEncoderTables, EncoderPortRules) {
    struct Case {
        int type;
        bool a;
        vmDriveEncoder::PortStates s;
    };
    const Case cases[] = {{6, false, {0, 0, 1, 0, 0}}, {7, false, {1, 1, 1, 2, 1}}, {7, true, {2, 2, 2, 2, 1}},
                          {8, true, {2, 2, 0, 1, 1}},  {9, true, {2, 2, 2, 1, 1}},  {10, true, {1, 1, 1, 1, 1}},
                          {3, true, {1, 1, 1, 1, 0}}};
    for (const Case& c : cases) {
        const auto s = vmDriveEncoder::PortStatesFor(c.type, c.a);
        EXPECT_EQ(std::vector<int>({s.turns, s.resolution, s.linesPerRev, s.baudRate, s.autoConfig}),
                  std::vector<int>({c.s.turns, c.s.resolution, c.s.linesPerRev, c.s.baudRate, c.s.autoConfig}))
            << c.type << " " << c.a;
    }
}

TEST(DriveEncoderTables, MotorNamesThatImplyFineEncoders) {
    for (const char* fine : {"HD115E", "95UMC300", "10 Motor"}) EXPECT_EQ(vmDriveEncoder::LinesForMotorName(fine), 4096) << fine;
    for (const char* coarse : {"MG205", "00AB", "H", "7", "hd100"}) EXPECT_EQ(vmDriveEncoder::LinesForMotorName(coarse), 2048) << coarse;
}

TEST(DriveEncoderTables, EachFamilyListsItsOwnDrives) {
    const auto rk = vmDriveEncoder::DriveModels(7);
    const auto b = vmDriveEncoder::DriveModels(21);
    const auto vrz = vmDriveEncoder::DriveModels(22);
    ASSERT_FALSE(rk.empty());
    EXPECT_EQ(b.size(), 9u);
    EXPECT_EQ(vrz.size(), 9u);
    for (const auto& m : b) EXPECT_TRUE(m.second >= 1 && m.second <= 9) << m.first;
    for (const auto& m : vrz) EXPECT_TRUE(m.second >= 10 && m.second <= 18) << m.first;
    for (const auto& m : rk) {
        EXPECT_TRUE(m.second == 0 || m.second > 18) << m.first;
        EXPECT_TRUE(m.first.rfind("Rk ", 0) == 0 || m.first == "Custom Rk") << m.first;
    }
    EXPECT_NE(std::find_if(rk.begin(), rk.end(), [](const auto& m) { return m.first == "Custom Rk"; }), rk.end());
    EXPECT_TRUE(vmDriveEncoder::DriveModels(3).empty());
}

TEST_F(DriveEncoder, TheNodeIsTheFirstOfTheHardwareBranch) {
    Open(REG_XOL4, 34);
    Set("RkDrive.DriveMode", 3);
    ASSERT_NE(Node(), nullptr);
    EXPECT_EQ(dynamic_cast<UAppNodeBase*>(hardware->GetChild()->FindHead()), Node());
    EXPECT_EQ(Node()->GetCaption(), "Drive Encoder");
    EXPECT_EQ(Node()->GetAt(0).GetAttribute(UAppNodeBase::kAttrImage), 51u);
    EXPECT_EQ(Node()->GetAt(0).GetAttribute(UAppNodeBase::kAttrHelpId), 135215u);
    ASSERT_TRUE(Show(Node()));
    EXPECT_EQ(pv.view.GetDialogId(), 4295u);
    EXPECT_EQ(TabDialog(0), 4147u);
    EXPECT_EQ(TabDialog(1), 4184u);
    EXPECT_EQ(TabDialog(2), 4314u);
    Shot("hardware_drive_encoder_4295");
}

// The encoder tab follows the encoder type a moment after the edit, keeping
// the tab the user is on; a page that dies first cancels the refresh.
TEST_F(DriveEncoder, TheEncoderTabFollowsTheEncoderTypeAndItsRefreshDiesWithThePage) {
    Open(REG_XOL4, 30);
    Set("RkDriveEncoder.EncoderType", 5);
    ASSERT_TRUE(Show(Node()));
    EXPECT_EQ(TabDialog(0), 4147u);
    auto* tab = Tab(Page());
    ASSERT_NE(tab, nullptr);
    tab->SelectLogicalPage(1);
    EXPECT_EQ(Write(vmDriveEncoder::kEncoderType, 7), 1);
    EXPECT_EQ(Value("RkDriveEncoder.EncoderType"), 7);
    EXPECT_TRUE(Page()->TabRefreshPending());
    EXPECT_TRUE(vkt::PumpUntil([&] { return TabDialog(0) == 4206u; }));
    int selected = -1;
    tab->GetCurSel(&selected);
    EXPECT_EQ(selected, 1);
    // Serial encoder 10: its SSI switch.
    Set("RkDriveEncoder.EncoderEnableAutoConfiguration", 0);
    EXPECT_EQ(Write(vmDriveEncoder::kEncoderType, 10), 1);
    ASSERT_TRUE(vkt::PumpUntil([&] { return !Page()->TabRefreshPending(); }));
    std::string title;
    if (IViewkit* c = Page()->GetControl(vmDriveEncoder::kAutoConfigTitle)) c->GetWindowText(title);
    EXPECT_EQ(title, "SSI Binary Format Select");
    Shot("hardware_drive_encoder_comms");

    // Again, and the project closes before the refresh.
    EXPECT_EQ(Write(vmDriveEncoder::kEncoderType, 3), 1);
    const UINT id = Page()->TabRefreshTimerId();
    ASSERT_NE(id, 0u);
    const size_t pending = setup::PageTimer::PendingCount();
    uapp.ShutDown();
    reg.reset();
    EXPECT_EQ(setup::PageTimer::PendingCount(), pending - 1);
    vmDriveEncoder::TabRefreshTimerProc(id);  // reaches nothing
}

TEST_F(DriveEncoder, AutoConfigurationGreysWhatTheEncoderReports) {
    Open(REG_XOL4, 30);
    Set("RkDriveEncoder.EncoderType", 7);
    Set("RkDriveEncoder.EncoderEnableAutoConfiguration", 0);
    Set("RkDrive.DriveMode", 3);
    ASSERT_TRUE(Show(Node()));
    ASSERT_EQ(TabDialog(0), 4206u);
    Tab()->SelectLogicalPage(0);
    EXPECT_TRUE(Enabled(Page(), 42656));  // turns
    EXPECT_FALSE(Enabled(Page(), 42647)); // baud rate: always shown disabled
    EXPECT_TRUE(Visible(Page(), 42647));
    EXPECT_EQ(Write(vmDriveEncoder::kAutoConfig, 1), 1);
    EXPECT_FALSE(Enabled(Page(), 42656));
    EXPECT_TRUE(Visible(Page(), 42656));
    EXPECT_FALSE(Enabled(Page(), 42654));
}

TEST_F(DriveEncoder, TheMotorSwitchRenamesAndWarnsOnTheEdit) {
    Open(REG_XOL4, 30);
    Set("RkDrive.DriveMode", 3);
    Set("Motor.UseDDF", 1);
    ASSERT_TRUE(Show(Node()));
    EXPECT_EQ(TabDialog(1), 4184u);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    Tab()->SelectLogicalPage(1);
    EXPECT_EQ(Write(vmDriveEncoder::kServoUseDDF, 0), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, vmDriveEncoder::kMotorNote);
    TqlVariant name;
    ASSERT_EQ(ir->GetAttribute("Motor.UserDefinedMotorName", ATTR_cvxValue, name), S_OK);
    EXPECT_EQ(name.GetText().substr(0, 9), "New Motor");
    EXPECT_TRUE(Visible(Page(), vmDriveEncoder::kNote));
    EXPECT_TRUE(Enabled(Page(), 41789));  // the motor's data is the project's now
    EXPECT_TRUE(Enabled(Page(), vmDriveEncoder::kWriteServo));
    EXPECT_FALSE(Visible(Page(), 40352));
    // The vector motor renames without a note.
    Set("RkDrive.DriveMode", 2);
    EXPECT_EQ(Write(vmDriveEncoder::kDriveMode, 2), 1);
    EXPECT_EQ(TabDialog(1), 4198u);
    Set("VectorMotor.UseDDF", 1);
    EXPECT_EQ(Write(vmDriveEncoder::kVectorUseDDF, 0), 1);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    ASSERT_EQ(ir->GetAttribute("VectorMotor.UserDefinedMotorName", ATTR_cvxValue, name), S_OK);
    EXPECT_EQ(name.GetText().substr(0, 9), "New Motor");
    Shot("hardware_drive_encoder_vector");
}

// Each motor tab shows the unit of each motor quantity beside its field,
// the values read back from the drive (Feed B) as the settings.
TEST_F(DriveEncoder, TheMotorTabsShowTheUnitsOfTheMotorsQuantities) {
    struct Field {
        UINT value;
        const char* unit;
    };
    const struct {
        long driveMode;
        UINT tab;
        std::vector<Field> fields;
    } tabs[] = {
        {3, 4184, {{41789, "A rms"}, {41772, "A rms"}, {41784, "Vrms/krpm"}, {41798, "ohms"}, {41801, "ohms"},
                   {41792, "mH"}, {41795, "mH"}}},
        {2, 4198, {{42911, "A rms"}, {42894, "A rms"}, {42914, "ohms"}, {42917, "ohms"}, {42956, "mH"},
                   {42959, "mH"}, {42947, "mH"}, {42950, "mH"}}},
    };
    Open(REG_XOL4, 30);
    Set("RkDrive.DriveMode", 3);
    ASSERT_TRUE(Show(Node()));
    Tab()->SelectLogicalPage(1);
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        Set("RkDrive.DriveMode", t.driveMode);
        EXPECT_EQ(Write(vmDriveEncoder::kDriveMode, t.driveMode), 1);
        ASSERT_EQ(TabDialog(1), t.tab);
        Tab()->SelectLogicalPage(1);
        vkt::Pump();
        for (const Field& f : t.fields) {
            SCOPED_TRACE(f.value);
            QWidget* value = plat::FindControl(pv.view.GetWindow(), static_cast<int>(f.value));
            ASSERT_NE(value, nullptr);
            QLabel* unit = UnitBeside(value);
            ASSERT_NE(unit, nullptr) << "no unit beside the field";
            EXPECT_EQ(unit->text().trimmed().toStdString(), f.unit);
        }
        Shot("hardware_drive_encoder_units_" + std::to_string(t.tab));
    }
}

// Each motor tab as the project view shows it, at its default width, on a
// smaller screen and in a narrow view: every caption of its buttons (the
// names the auto-tune steps refer to) shows whole, in the font the button
// has, and no control covers another or goes past the tab.
TEST_F(DriveEncoder, EachMotorTabCanBeReadAtTheDefaultSize) {
    const struct {
        long driveMode;
        UINT tab;
    } tabs[] = {{3, 4184}, {2, 4198}};
    Open(REG_XOL4, 30);
    Set("RkDrive.DriveMode", 3);
    ASSERT_TRUE(Show(Node()));
    QWidget* shown = pv.view.GetWindow();
    ASSERT_NE(shown, nullptr);
    const int height = shown->height();
    for (int width : {shown->width(), 640, 420}) {
        for (const auto& t : tabs) {
            const std::string name = "hardware_drive_encoder_readable_" + std::to_string(t.tab) + "_" + std::to_string(width);
            SCOPED_TRACE(name);
            Set("RkDrive.DriveMode", t.driveMode);
            EXPECT_EQ(Write(vmDriveEncoder::kDriveMode, t.driveMode), 1);
            ASSERT_EQ(TabDialog(1), t.tab);
            Tab()->SelectLogicalPage(1);
            shown->resize(width, height);
            vkt::Pump();      // the tab laid out for the view it is in
            pv.frame.grab();  // and painted, as a user sees it
            EXPECT_EQ(shown->width(), width);
            for (const std::string& finding : pagetest::Unreadable(shown)) ADD_FAILURE() << finding;
            Shot(name);
        }
    }
}

// Old revisions know one encoder type: validation leaves the project as it
// is, the edit stores that type; online, their drive buttons stay off.
TEST_F(DriveEncoder, OldRevisionsNeitherValidateNorViewIntoTheProject) {
    Open(REG_XOL4, 19);
    Set("RkDriveEncoder.EncoderType", 5);
    int ok = 1;
    std::string messages;
    Node()->AmIValid(ok, 0, messages, 1);
    EXPECT_EQ(Value("RkDriveEncoder.EncoderType"), 5);
    ASSERT_TRUE(Show(Node()));
    EXPECT_EQ(Value("RkDriveEncoder.EncoderType"), 5);
    EXPECT_EQ(Write(vmDriveEncoder::kEncoderType, 7), 1);
    EXPECT_EQ(Value("RkDriveEncoder.EncoderType"), 3);
    uapp.ChangeOnlineStatus(1);
    Page()->ChangeOnlineStatus(1);
    EXPECT_FALSE(Enabled(Page(), vmDriveEncoder::kLoadServo));
    EXPECT_FALSE(Enabled(Page(), vmDriveEncoder::kAutoTuneServo));
    uapp.ChangeOnlineStatus(0);
}

TEST_F(DriveEncoder, ViewingTheVectorMotorWritesNothing) {
    Open(REG_XOL4, 30);
    Set("RkDrive.DriveMode", 2);
    const auto before = reg->IsTargetModified();
    ASSERT_TRUE(Show(Node()));
    EXPECT_EQ(TabDialog(1), 4198u);
    EXPECT_EQ(reg->IsTargetModified(), before);
    EXPECT_EQ(Node()->IsModified(), 0);
}

TEST_F(DriveEncoder, ThePrintedGroups) {
    Open(REG_XOL4, 34);
    Set("RkDriveEncoder.EncoderType", 8);
    Set("RkDrive.DriveMode", 3);
    const auto texts = Printed(Node());
    for (const char* heading : {"Configuration:", "Drive Encoder Port:", "Motor (Servo):"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), heading), texts.end()) << heading;
    Set("RkDrive.DriveMode", 2);
    const auto vector = Printed(Node());
    EXPECT_NE(std::find(vector.begin(), vector.end(), "Motor (Vector):"), vector.end());
    EXPECT_TRUE(Printed(Node(), 0x04).empty());
}

}  // namespace drive_encoder
