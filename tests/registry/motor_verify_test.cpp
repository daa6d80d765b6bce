// Verifying the project motor against the motor files: new motors stored,
// identical ones followed, differing ones decided in the motor dialog,
// motors the firmware can't hold reported, and the firmware test before a
// download.
#include "MotorFixture.h"

#include <functional>

#include "platform/archive.h"

using namespace motortest;

namespace {

class VerifyTest : public MotorTest {
protected:
    // A module registry at a revision with UseDDF, its files holding Alpha.
    std::unique_ptr<CoRegistry> Module(unsigned short base = 30, int rev = 28) {
        dltest::WriteText(User(), Ddf({Servo("Alpha")}));
        return Make(REG_KOR3, rev, base);
    }
    int64_t UseDDF(CoRegistry& reg) { return IntOf(reg, Addr{RID_UserDefinedMotorData, RID_UseDDF}); }
    int64_t Selection(CoRegistry& reg) { return IntOf(reg, Addr{RID_MotorAxis, RID_cvxMotorType}); }
};

TEST_F(VerifyTest, NotACustomMotorIsNeverVerified) {
    auto reg = Module();
    PutServoRecord(*reg, ServoMotor("Alpha", 7));
    Set(*reg, {RID_UserDefinedMotorData, RID_CustomMotorFlag}, TqlVariant(0));
    const std::string before = dltest::ReadText(User());
    shown.clear();
    EXPECT_EQ(reg->VerifyMotor(FALSE, FALSE), S_OK);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(dltest::ReadText(User()), before);
}

TEST_F(VerifyTest, UnknownUploadedMotorIsStoredAndSelectedWithoutADialog) {
    auto reg = Module();
    PutServoRecord(*reg, ServoMotor("Newbie", 4));
    Set(*reg, {RID_UserDefinedMotorData, RID_UseDDF}, TqlVariant(0));
    shown.clear();
    EXPECT_EQ(reg->VerifyMotor(TRUE, FALSE), S_OK);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(reg->GetMotorList().size(), 2u);
    EXPECT_EQ(Selection(*reg), 0xC001);
    EXPECT_EQ(UseDDF(*reg), 1);

    // The motor round-trips: a new registry of the same files carries it
    // with the values the record had.
    auto again = Make(REG_KOR3, 28, 30);
    RegistryIdType id = 0;
    ASSERT_TRUE(again->_FindCustomServoMotorInstance("Newbie", id));
    EXPECT_EQ(IntOf(*again, Addr{RID_cvxUnits, RID_EnumMotorType, id, RID_ContinuousCurrentRating}), 400);
    MotorDesc stored;
    again->LoadCustomMotors(30);
    std::vector<std::string> differences;
    const MotorDesc& back = *again->GetMotorList()[1];
    EXPECT_TRUE(back.HasSameParameters(ServoMotor("Newbie", 4), differences)) << differences.size();
    EXPECT_EQ(back.m_name, "Newbie");
}

TEST_F(VerifyTest, IdenticalMotorFollowsTheFilesSilently) {
    auto reg = Module();
    PutServoRecord(*reg, ServoMotor("Alpha"));
    Set(*reg, {RID_UserDefinedMotorData, RID_UseDDF}, TqlVariant(0));
    const std::string before = dltest::ReadText(User());
    shown.clear();
    EXPECT_EQ(reg->_SaveDDFValues(), S_OK);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(UseDDF(*reg), 1);
    EXPECT_EQ(dltest::ReadText(User()), before);
}

TEST_F(VerifyTest, DifferingMotorIsDecidedInTheDialog) {
    struct Case {
        const char* recordName;  // the project motor's name (Alpha is in the file)
        DialogChoice choice;
        int64_t useDDF;
        int64_t selection;        // -1: unchanged
        const char* fileHas;      // a name the user file holds afterwards, or null
        const char* recordAfter;  // the record's name afterwards
        const char* box;          // a box expected besides the dialog, or null
    };
    const Case cases[] = {
        // Keep the project's own motor data: the files stay as they are.
        {"Alpha", {3, ""}, 0, -1, nullptr, "Alpha", nullptr},
        // A new entry under a new name.
        {"Alpha", {0, "Gamma"}, 1, 0xC001, "Gamma", "Gamma", nullptr},
        // Overwrite the file's entry.
        {"Alpha", {1, ""}, 1, 0xC000, nullptr, "Alpha", nullptr},
        // Use the file's motor: found although the letter case differs.
        {"ALPHA", {2, ""}, 1, 0xC000, nullptr, "ALPHA", nullptr},
        // Cancel does nothing.
        {"Alpha", {-1, ""}, 0, -1, nullptr, "Alpha", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recordName) + " option " + std::to_string(c.choice.option));
        auto reg = Module();
        PutServoRecord(*reg, ServoMotor(c.recordName, 5));
        Set(*reg, {RID_UserDefinedMotorData, RID_UseDDF}, TqlVariant(0));
        Set(*reg, {RID_MotorAxis, RID_cvxMotorType}, TqlVariant(7));
        const std::string before = dltest::ReadText(User());
        shown.clear();
        dialogs = 0;
        choice = c.choice;
        EXPECT_EQ(reg->VerifyMotor(FALSE, FALSE), S_OK);
        EXPECT_EQ(dialogs, 1);
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown[0].text.find("one or more of the parameter values do not match"), std::string::npos);
        EXPECT_NE(shown[0].text.find("Continuous Current"), std::string::npos);
        EXPECT_EQ(shown.size(), c.box ? 2u : 1u);
        EXPECT_EQ(UseDDF(*reg), c.useDDF);
        EXPECT_EQ(Selection(*reg), c.selection == -1 ? 7 : c.selection);
        EXPECT_EQ(Text(*reg, {RID_UserDefinedMotorData, RID_UserDefinedMotorName}), c.recordAfter);
        const std::string after = dltest::ReadText(User());
        if (c.choice.option == 1) {
            EXPECT_NE(after.find("continuousCurrent=5"), std::string::npos);
            EXPECT_EQ(IntOf(*reg, Addr{RID_cvxUnits, RID_EnumMotorType, 0xC000, RID_ContinuousCurrentRating}), 500);
        } else if (c.fileHas) {
            EXPECT_NE(after.find(std::string("name=") + c.fileHas), std::string::npos);
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(VerifyTest, OutOfRangeRecordIsReportedAndNeverWritten) {
    auto reg = Module();
    PutServoRecord(*reg, ServoMotor("Broken"));
    Set(*reg, {RID_UserDefinedMotorData, RID_MotorPoles}, TqlVariant(3));
    const std::string user = dltest::ReadText(User()), std = dltest::ReadText(Std());
    shown.clear();
    EXPECT_EQ(reg->VerifyMotor(TRUE, FALSE), S_OK);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("motorPoles"), std::string::npos);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(reg->IsCustomMotor());
    EXPECT_EQ(dltest::ReadText(User()), user);
    EXPECT_EQ(dltest::ReadText(Std()), std);
    EXPECT_EQ(reg->GetMotorList().size(), 1u);
}

TEST_F(VerifyTest, MotorNeedingNewerFirmwareSaysSoWithoutClaimingASelectionChange) {
    auto reg = Module(6);
    MotorDesc ten = ServoMotor("Ten");
    ten.m_motorPoles = 10;  // needs base revision 10
    PutServoRecord(*reg, ten);
    Set(*reg, {RID_MotorAxis, RID_cvxMotorType}, TqlVariant(7));
    shown.clear();
    EXPECT_EQ(reg->VerifyMotor(FALSE, FALSE), S_OK);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "ERROR: The motor settings require firmware of at least Quadrel interface Revision[ 10] The Firmware is "
              "at Quadrel interface revision [6].{OpenFileMotor}");
    EXPECT_EQ(Selection(*reg), 7);
    EXPECT_FALSE(reg->IsCustomMotor());

    // Before a download the firmware test refuses the motor.
    shown.clear();
    EXPECT_EQ(reg->_IsMotorFirmwareSupported(), E_FAIL);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "One or more Motor parameters requires at least Base Interface Revision 10 (Firmware supports revision "
              "6).");
    reg->SetBaseInterfaceRev(10);
    EXPECT_EQ(reg->_IsMotorFirmwareSupported(), S_OK);
}

TEST_F(VerifyTest, UseDDFOffSkipsOnlyTheAutomaticCheck) {
    auto reg = Module();
    PutServoRecord(*reg, ServoMotor("Fresh"));
    Set(*reg, {RID_UserDefinedMotorData, RID_UseDDF}, TqlVariant(0));
    EXPECT_EQ(reg->VerifyMotor(FALSE, TRUE), S_OK);
    EXPECT_EQ(reg->GetMotorList().size(), 1u);
    EXPECT_EQ(reg->GetRegistryInterface()->SaveDDFValues(), S_OK);
    EXPECT_EQ(reg->GetMotorList().size(), 2u);
    EXPECT_EQ(UseDDF(*reg), 1);

    // Below revision 25 there is no switch: the motor always follows the files.
    auto old = Module(30, 24);
    EXPECT_EQ(old->GetRegNode(Addr{RID_UserDefinedMotorData, RID_UseDDF}), nullptr);
    EXPECT_TRUE(old->_IsUseDDF());
    EXPECT_FALSE(old->_SetUseDDF(TRUE));
}

// A project read from its binary share or from an XML parameter file checks
// its motor as it ends: an unknown custom motor is stored and selected.
TEST_F(VerifyTest, LoadingAProjectOrFileChecksItsMotor) {
    using Load = std::function<void(CoRegistry&)>;
    const std::pair<const char*, Load> loads[] = {
        {"archive",
         [](CoRegistry& reg) {
             CArchive store;
             ASSERT_EQ(reg._Serialize(store), S_OK);
             CArchive load(store.Buffer());
             EXPECT_EQ(reg._Serialize(load), S_OK);
         }},
        {"XML file",
         [](CoRegistry& reg) {
             dltest::TempDir dir;
             const std::string path = dir.File("parms.xml");
             reg._EncodeFile(path.c_str());
             std::string errors;
             EXPECT_TRUE(reg._XMLMergeFile(path.c_str(), errors)) << errors;
         }},
    };
    for (const auto& [name, load] : loads) {
        SCOPED_TRACE(name);
        auto reg = Module();
        PutServoRecord(*reg, ServoMotor("Loaded", 5));
        shown.clear();
        load(*reg);
        EXPECT_TRUE(reg->IsCreated());
        EXPECT_EQ(dialogs, 0);
        ASSERT_EQ(reg->GetMotorList().size(), 2u);
        EXPECT_EQ(Selection(*reg), 0xC001);
        EXPECT_NE(dltest::ReadText(User()).find("Loaded"), std::string::npos);
    }
}

TEST_F(VerifyTest, OptionModuleMotorsAreVerifiedByDriveMode) {
    dltest::WriteText(RkUser(), Ddf({RkServo("S0"), RkVector("V0")}));
    auto reg = Make(REG_XOL4, 21, 21);
    // Vector mode: an unknown vector motor is stored in the user file.
    Set(*reg, {RID_RkDrive, RID_DriveMode}, TqlVariant(2));
    for (const auto& f : motorfields::Xol4Vector()) {
        TqlVariant v;
        ASSERT_EQ(reg->GetAttribute(Addr{RID_cvxUnits, RID_EnumVectorMotorType, 0x9300, f.id}, ATTR_cvxValue, v),
                  S_OK);
        ASSERT_EQ(reg->SetAttribute(Addr{RID_VectorMotor, f.id}, ATTR_cvxValue, v), S_OK);
    }
    Set(*reg, {RID_VectorMotor, RID_UserDefinedMotorName}, TqlVariant("V9"));
    shown.clear();
    EXPECT_EQ(reg->VerifyMotor(FALSE, TRUE), S_OK);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(reg->GetVectorMotorList().size(), 2u);
    EXPECT_NE(dltest::ReadText(RkUser()).find("name=V9"), std::string::npos);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_cvxVectorMotorType}), 0x9301);

    // Servo mode, same name with another value: the dialog; keep the project's data.
    Set(*reg, {RID_RkDrive, RID_DriveMode}, TqlVariant(3));
    reg->_SetcvxMotortypeUpload();
    for (const auto& f : motorfields::Xol4Servo()) {
        TqlVariant v;
        ASSERT_EQ(reg->GetAttribute(Addr{RID_cvxUnits, RID_EnumMotorType, 0xC000, f.id}, ATTR_cvxValue, v), S_OK);
        ASSERT_EQ(reg->SetAttribute(Addr{RID_Motor, f.id}, ATTR_cvxValue, v), S_OK);
    }
    Set(*reg, {RID_Motor, RID_PeakCurrent}, TqlVariant(1000));
    choice = {3, ""};
    shown.clear();
    EXPECT_EQ(reg->VerifyMotor(FALSE, TRUE), S_OK);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(IntOf(*reg, Addr{RID_Motor, RID_UseDDF}), 0);
    EXPECT_EQ(reg->_IsUseDDF(), FALSE);
}

}  // namespace
