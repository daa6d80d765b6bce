// Custom motors: motor files loaded into instances, the scaling of the three
// motor kinds, finding a motor by name, the range-error report, the motor
// name by category, and the motor-type selections.
#include "MotorFixture.h"

using namespace motortest;

namespace {

// Parent node of the servo motor instances. Instances made from motor files or added by hand are
// its children, numbered from 0xC000 up.
const Addr kServoList{RID_cvxUnits, RID_EnumMotorType};

// The user file must be written before Make, because creating the registry already loads the motor
// files. Motors take their instance numbers in file order: Alpha gets 0xC000 and Beta 0xC001.
// Instances hold scaled integers, while a MotorDesc holds the real values.
TEST_F(MotorTest, MotorFilesBecomeInstancesWithScaledValues) {
    dltest::WriteText(User(), Ddf({Servo("Alpha", 2.5), Servo("Beta", 1.62)}));
    auto reg = Make(REG_KOR3, 28, 30);
    ASSERT_EQ(reg->GetMotorList().size(), 2u);
    // 2.5 A is stored as 250; 1.62 A as 162 (not 161, which a truncated
    // product of the real value would give).
    EXPECT_EQ(IntOf(*reg, Addr{RID_cvxUnits, RID_EnumMotorType, 0xC000, RID_ContinuousCurrentRating}), 250);
    EXPECT_EQ(IntOf(*reg, Addr{RID_cvxUnits, RID_EnumMotorType, 0xC001, RID_ContinuousCurrentRating}), 162);
    EXPECT_EQ(IntOf(*reg, Addr{RID_cvxUnits, RID_EnumMotorType, 0xC000, RID_MotorKE}), 400);
    EXPECT_EQ(IntOf(*reg, Addr{RID_cvxUnits, RID_EnumMotorType, 0xC000, RID_RotorInertia}), 100);
    EXPECT_EQ(Text(*reg, {RID_cvxUnits, RID_EnumMotorType, 0xC001, RID_UserDefinedMotorName}), "Beta");
    // The title attribute of the instance node carries the motor name as well, next to the name
    // parameter below the node.
    TqlVariant title;
    ASSERT_EQ(reg->GetAttribute(Addr{RID_cvxUnits, RID_EnumMotorType, 0xC001}, ATTR_Title, title), S_OK);
    EXPECT_EQ(title.bstrVal, "Beta");
    EXPECT_EQ(reg->GetBaseInterfaceRev(), 30);

    // Reading the record back divides by the factors.
    MotorDesc back;
    // These two writes fill just part of the project's record, so just these two fields are
    // compared after reading: 250 / 100 gives 2.5.
    Set(*reg, {RID_UserDefinedMotorData, RID_ContinuousCurrentRating}, TqlVariant(250));
    Set(*reg, {RID_UserDefinedMotorData, RID_UserDefinedMotorName}, TqlVariant("Alpha"));
    ASSERT_EQ(reg->GetUserDefinedMotor(back), S_OK);
    EXPECT_DOUBLE_EQ(back.m_continuousCurrent, 2.5);
    EXPECT_EQ(back.m_name, "Alpha");

    // Loading again rebuilds one set of instances.
    ASSERT_EQ(reg->LoadCustomMotors(30), S_OK);
    // A load that added to the old instances instead of replacing them would put Alpha and Beta a
    // second time at 0xC002 and 0xC003. So 0xC001 must exist and 0xC002 must not.
    EXPECT_NE(reg->GetRegNode(Addr{RID_cvxUnits, RID_EnumMotorType, 0xC001}), nullptr);
    EXPECT_EQ(reg->GetRegNode(Addr{RID_cvxUnits, RID_EnumMotorType, 0xC002}), nullptr);
}

TEST_F(MotorTest, MotorOutsideItsBaseRevisionWindowGetsNoInstance) {
    // A ten-pole motor needs base revision 10.
    dltest::WriteText(User(), Ddf({Servo("Old"), Servo("Ten", 3, 10)}));
    auto reg = Make(REG_KOR3, 28, 6);
    // The list keeps both motors, whatever the base revision. The window is applied when instances
    // are made, which is why a motor can be listed and still not be found by name.
    ASSERT_EQ(reg->GetMotorList().size(), 2u);
    RegistryIdType found = 0;
    EXPECT_TRUE(reg->_FindCustomServoMotorInstance("Old", found));
    EXPECT_FALSE(reg->_FindCustomServoMotorInstance("Ten", found));
    // Loading with another base revision tests the window again. The lower bound is inclusive, so
    // 10 is enough, and Ten takes the number after Old.
    ASSERT_EQ(reg->LoadCustomMotors(10), S_OK);
    EXPECT_TRUE(reg->_FindCustomServoMotorInstance("Ten", found));
    EXPECT_EQ(found, 0xC001);
}

// A device newer than the description data gets the highest registry this
// build has, created and usable, and the caller hears that it is limited.
TEST_F(MotorTest, ANewerDeviceRevisionIsBuiltAtTheHighestAndSaidSo) {
    dltest::WriteText(User(), Ddf({Servo("Old")}));
    // The last argument is the result that creation is expected to give. Being limited is not a
    // failure: the registry is created, and its motor files are loaded as usual.
    auto reg = Make(REG_KOR3, 40, 30, CoRegistry::S_REG_REVISION_LIMITED);
    EXPECT_TRUE(reg->IsCreated());
    // The registry reports the revision it was built at, 36, and not the 40 that was asked for.
    EXPECT_EQ(reg->GetInterfaceRevision(), 36);
    RegistryIdType found = 0;
    EXPECT_TRUE(reg->_FindCustomServoMotorInstance("Old", found));
}

// The limit here is the interface revision, not the base revision of the motor windows. 13 and 14
// lie on either side of it. Adding the motor still succeeds at 13; the two values are left out
// without an error.
TEST_F(MotorTest, BelowRevision14TheEncoderTypeAndGainStayUnset) {
    MotorDesc motor = ServoMotor("Enc");
    motor.m_encoderType = 3;
    motor.m_variableGain = 1;
    for (int rev : {13, 14}) {
        SCOPED_TRACE(rev);
        auto reg = MakeRegistry(REG_KOR3, rev);
        ASSERT_EQ(reg->AddCustomMotorInstance(motor), S_OK);
        const bool written = rev >= 14;
        EXPECT_EQ(IntOf(*reg, Addr{RID_cvxUnits, RID_EnumMotorType, 0xC000, RID_EncoderType}), written ? 3 : 0);
        PutServoRecord(*reg, motor);
        MotorDesc back;
        // The preset 7 differs from both expected results. If reading skipped the two fields below
        // revision 14, the 7 would remain, so the test shows that they are set to 0.
        back.m_encoderType = back.m_variableGain = 7;
        ASSERT_EQ(reg->GetUserDefinedMotor(back), S_OK);
        EXPECT_EQ(back.m_encoderType, written ? 3 : 0);
        EXPECT_EQ(back.m_variableGain, written ? 1 : 0);
    }
}

// The four motors get 0xC000 to 0xC003. The cases fix the name rule: trailing blanks and letter
// case don't count, but the whole name must match, so "M" finds nothing.
TEST_F(MotorTest, OneNameRuleFindsEveryMotorThatExists) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    for (const char* name : {"M0", "M1", "M2", "M3"}) {
        MotorDesc m = ServoMotor(name);
        ASSERT_EQ(reg->AddCustomMotorInstance(m), S_OK);
    }
    // A gap in the numbering hides nothing.
    ASSERT_EQ(reg->DeleteInstance(Addr{RID_cvxUnits, RID_EnumMotorType, 0xC002}), S_OK);
    struct Case {
        const char* search;
        bool found;
        RegistryIdType id;
    };
    const Case cases[] = {
        {"M1", true, 0xC001}, {"M1   ", true, 0xC001}, {"m1", true, 0xC001},
        {"M3", true, 0xC003}, {"M2", false, 0},       {"M", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        RegistryIdType id = 0;
        EXPECT_EQ(reg->_FindCustomServoMotorInstance(c.search, id), c.found ? TRUE : FALSE);
        // The id is compared just for a hit; the test sets no rule for its content after a miss.
        if (c.found) {
            EXPECT_EQ(id, c.id);
        }
    }
}

TEST_F(MotorTest, RefusedValueIsReportedWithItsRangeAndTheInstanceGoes) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    MotorDesc bad = ServoMotor("Hot", 150);  // 15000, above 100.00 A
    // Section number and source play no part in the range test. They show up in the message, as
    // [Motor4 (Hot)] and as the path in braces, so that the user can find the entry.
    bad.m_sectionNumber = 4;
    bad.m_source = "/x/motor.ddf";
    EXPECT_EQ(reg->AddCustomMotorInstance(bad), E_FAIL);
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match just at the start, so this tests a prefix, and
    // further text may follow. The limits appear in real units, 0.10 to 100.00, not as scaled
    // integers.
    EXPECT_EQ(shown[0].text.rfind(
                  "ERROR: In the [Motor4 (Hot)] section, the parameter'ContinuousCurrentRating' value is out of range."
                  "The valid range is 0.10 to 100.00.{/x/motor.ddf}",
                  0),
              0u);
    EXPECT_EQ(shown[0].helpId, 14463u);
    // The value is refused after the motor's instance has been started, so the half-filled node
    // has to go. Left behind, it would hold 0xC000 and could be found as a motor.
    EXPECT_EQ(reg->GetRegNode(Addr{RID_cvxUnits, RID_EnumMotorType, 0xC000}), nullptr);
    // The freed number goes to the next motor.
    MotorDesc good = ServoMotor("Cool");
    EXPECT_EQ(reg->AddCustomMotorInstance(good), S_OK);
    EXPECT_EQ(Text(*reg, {RID_cvxUnits, RID_EnumMotorType, 0xC000, RID_UserDefinedMotorName}), "Cool");
}

// One file feeds two tables with separate numbering, servo motors from 0xC000 and vector motors
// from 0x9300. V1 stands between S1 and S2 in the file, yet S2 gets 0xC001 without a gap.
TEST_F(MotorTest, OptionModuleMotorsFillTheirOwnTables) {
    dltest::WriteText(RkUser(), Ddf({RkServo("S1"), RkVector("V1"), RkServo("S2")}));
    auto reg = Make(REG_XOL4, 21, 21);
    ASSERT_EQ(reg->GetMotorListXol4().size(), 2u);
    ASSERT_EQ(reg->GetVectorMotorList().size(), 1u);
    EXPECT_EQ(IntOf(*reg, Addr{RID_cvxUnits, RID_EnumMotorType, 0xC001, 0x2269}), 10000);  // 10 * 1000
    EXPECT_EQ(IntOf(*reg, Addr{RID_cvxUnits, RID_EnumMotorType, 0xC001, RID_MaxOperatingSpeed}), 50000);
    EXPECT_EQ(IntOf(*reg, Addr{RID_cvxUnits, RID_EnumVectorMotorType, 0x9300, 0x22AC}), 850);
    EXPECT_EQ(IntOf(*reg, Addr{RID_cvxUnits, RID_EnumVectorMotorType, 0x9300, 0x2268}), 400);
    // A new project of the family starts on the first motor.
    EXPECT_EQ(Text(*reg, {RID_Motor, RID_UserDefinedMotorName}), "S1");
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_cvxMotorType}), 0xC000);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_cvxVectorMotorType}), 0x9300);

    // The vector record reads back through its table.
    for (const auto& f : motorfields::Xol4Vector()) {
        TqlVariant v;
        ASSERT_EQ(reg->GetAttribute(Addr{RID_cvxUnits, RID_EnumVectorMotorType, 0x9300, f.id}, ATTR_cvxValue, v),
                  S_OK);
        ASSERT_EQ(reg->SetAttribute(Addr{RID_VectorMotor, f.id}, ATTR_cvxValue, v), S_OK);
    }
    MotorDescXol4Vector back;
    ASSERT_EQ(reg->GetUserDefinedMotorXol4Vector(back), S_OK);
    std::vector<std::string> differences;
    EXPECT_TRUE(back.HasSameParameters(*reg->GetVectorMotorList()[0], differences));
    EXPECT_EQ(back.m_name, "V1");
    EXPECT_EQ(back.m_folder, "UploadedMotor");
}

TEST_F(MotorTest, OptionModuleWithoutMotorFilesStartsOnTheFallbackMotor) {
    // No motor file is written in this test, so the name checked below can't come from one.
    auto reg = Make(REG_XOL4_PELLOR_VRZ, 28, 21);
    EXPECT_TRUE(reg->IsCreated());
    EXPECT_EQ(Text(*reg, {RID_Motor, RID_UserDefinedMotorName}), "GenericServo");
    // Base revision 0 lies below every motor's window: no motor, no registry.
    auto none = Make(REG_XOL4, 28, 0, E_FAIL);
    EXPECT_EQ(Shown("requires at least one valid motor definition"), 1);
}

// Drive mode 3 uses the servo record, mode 2 the vector record, and mode 0 neither. In mode 0
// setting the name still returns S_OK but writes nothing, and reading gives an empty name.
TEST_F(MotorTest, MotorNameFollowsTheDriveMode) {
    auto reg = Make(REG_XOL4, 21, 21);
    struct Case {
        int mode;
        const char* expectGet;
        RegistryIdType record;  // 0: none written
    };
    const Case cases[] = {{3, "A", RID_Motor}, {2, "A", RID_VectorMotor}, {0, "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both records are reset in each round, so a name written to the wrong one, or left from
        // the round before, shows up.
        Set(*reg, {RID_Motor, RID_UserDefinedMotorName}, TqlVariant("before"));
        Set(*reg, {RID_VectorMotor, RID_UserDefinedMotorName}, TqlVariant("before"));
        Set(*reg, {RID_RkDrive, RID_DriveMode}, TqlVariant(c.mode));
        EXPECT_EQ(reg->SetUserDefinedMotorName("A"), S_OK);
        std::string name = "x";
        EXPECT_EQ(reg->_GetUserDefinedMotorName(name), S_OK);
        // Cuts the name at its first blank, so padding after it doesn't matter. The preset "x"
        // would show if mode 0 left the string untouched.
        EXPECT_EQ(name.substr(0, name.find(' ')), c.expectGet);
        EXPECT_EQ(Text(*reg, {RID_Motor, RID_UserDefinedMotorName}), c.record == RID_Motor ? "A" : "before");
        EXPECT_EQ(Text(*reg, {RID_VectorMotor, RID_UserDefinedMotorName}), c.record == RID_VectorMotor ? "A" : "before");
        EXPECT_EQ(reg->_IsVectorMode(), c.mode == 2 ? TRUE : FALSE);
    }
}

TEST_F(MotorTest, UploadRepointsTheSelectionsByName) {
    dltest::WriteText(RkUser(), Ddf({RkServo("S0"), RkServo("S1"), RkServo("S2"), RkVector("V0")}));
    auto reg = Make(REG_XOL4, 21, 21);
    struct Case {
        const char* servo;
        const char* vector;
        int64_t servoSel, vectorSel;
    };
    // The order matters, as the registry is shared by the cases. After "s2" the servo selection is
    // 0xC002; the unknown name must then move it back to the first motor, 0xC000, and not just
    // leave it alone.
    const Case cases[] = {{"s2", "V0", 0xC002, 0x9300}, {"none", "none", 0xC000, 0x9300}, {"S1", "V0", 0xC001, 0x9300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.servo);
        Set(*reg, {RID_Motor, RID_UserDefinedMotorName}, TqlVariant(c.servo));
        Set(*reg, {RID_VectorMotor, RID_UserDefinedMotorName}, TqlVariant(c.vector));
        EXPECT_TRUE(reg->_SetcvxMotortypeUpload());
        EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_cvxMotorType}), c.servoSel);
        EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_cvxVectorMotorType}), c.vectorSel);
    }
}

TEST_F(MotorTest, SelectionByNameTakesOnlyTheKindOfTheDriveMode) {
    dltest::WriteText(RkUser(), Ddf({RkServo("S0"), RkServo("S1"), RkVector("V0")}));
    auto reg = Make(REG_XOL4, 21, 21);
    IRegistry* ir = reg->GetRegistryInterface();
    Set(*reg, {RID_RkDrive, RID_DriveMode}, TqlVariant(2));
    // S1 exists, but it is a servo motor and mode 2 accepts vector motors. The refused call must
    // leave the servo selection where it was.
    EXPECT_EQ(ir->SetXol4cvxMotorType("S1"), E_FAIL);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_cvxMotorType}), 0xC000);
    EXPECT_EQ(ir->SetXol4cvxMotorType("v0"), S_OK);
    Set(*reg, {RID_RkDrive, RID_DriveMode}, TqlVariant(3));
    EXPECT_EQ(ir->SetXol4cvxMotorType("S1"), S_OK);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_cvxMotorType}), 0xC001);
    EXPECT_EQ(ir->SetcvxMotorType("s0"), S_OK);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_cvxMotorType}), 0xC000);
    EXPECT_EQ(ir->SetcvxMotorType("nothing"), E_FAIL);

    // At revision 20 the default leaves the vector selection alone.
    auto old = Make(REG_XOL4, 20, 21);
    EXPECT_EQ(IntOf(*old, Addr{RID_MotorAxis, RID_cvxMotorType}), 0xC000);
    EXPECT_NE(IntOf(*old, Addr{RID_MotorAxis, RID_cvxVectorMotorType}), 0x9300);
    EXPECT_EQ(old->GetRegistryInterface()->SetXol4cvxMotorType("S0"), S_OK);

    // Outside the family there is no Xol4 selection.
    auto kor = Make(REG_KOR3, 28, 30);
    EXPECT_EQ(kor->GetRegistryInterface()->SetXol4cvxMotorType("S0"), E_FAIL);
}

TEST_F(MotorTest, SelectionByNameWritesTheAxisObjectOfTheCategory) {
    // The module family keeps its selection in MotorAxis; the register-mapped
    // drives keep it in Motor, their only axis object.
    dltest::WriteText(User(), Ddf({Servo("Alpha"), Servo("Beta")}));
    // The files and names are the same for the four types; what differs is the object that holds
    // the selection.
    const struct {
        RegTypeEnum type;
        RegistryIdType axis;
    } cases[] = {{REG_KOR3, RID_MotorAxis}, {REG_KORWYB, RID_Motor}, {REG_VYXB, RID_Motor}, {REG_OVM, RID_Motor}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto reg = Make(c.type, 28, 30);
        IRegistry* ir = reg->GetRegistryInterface();
        // Going to Beta and then back to Alpha changes the value both times, 0xC001 and then
        // 0xC000, so a call that wrote nothing or wrote to another object would be noticed. The
        // unknown name afterwards must leave 0xC000 in place.
        EXPECT_EQ(ir->SetcvxMotorType("Beta"), S_OK);
        EXPECT_EQ(IntOf(*reg, Addr{c.axis, RID_cvxMotorType}), 0xC001);
        EXPECT_EQ(ir->SetcvxMotorType("alpha"), S_OK);
        EXPECT_EQ(IntOf(*reg, Addr{c.axis, RID_cvxMotorType}), 0xC000);
        EXPECT_EQ(ir->SetcvxMotorType("Gamma"), E_FAIL);
        EXPECT_EQ(IntOf(*reg, Addr{c.axis, RID_cvxMotorType}), 0xC000);
    }
}

TEST_F(MotorTest, StandardMotorNamesLeaveCustomMotorsOut) {
    dltest::WriteText(User(), Ddf({Servo("Custom")}));
    auto reg = Make(REG_KOR3, 28, 30);
    // Two standard motors as the description tables would give them.
    RegNode* list = reg->GetRegNode(kServoList);
    ASSERT_NE(list, nullptr);
    // Std B is added first although it has the higher id, so the expected order A, B can't simply
    // be the order of insertion. The nodes get a title and no parameters, which means the names
    // are taken from the title.
    for (auto [id, title] : {std::pair<RegistryIdType, const char*>{0x6F01, "Std B"}, {0x6F00, "Std A"}}) {
        auto item = std::make_unique<RegNode>();
        item->Initialize(id, 0);
        item->SetAttribute(ATTR_Title, TqlVariant(title));
        list->AddChild(std::move(item), static_cast<int>(id));
    }
    std::vector<std::string> names;
    EXPECT_EQ(reg->_LoadListStdMotorNames(names), S_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"Std A", "Std B"}));

    // This category has no such list: the call fails and adds nothing. The vector is emptied
    // first, so names from the call above can't be mistaken for its result.
    auto qd = Make(REG_KORWYB, 28, 30);
    names.clear();
    EXPECT_EQ(qd->_LoadListStdMotorNames(names), E_FAIL);
    EXPECT_TRUE(names.empty());
}

}  // namespace
