// The motor lists: drive currents from the table and the drive-model file,
// the motor's data copied from its instance, peak torque, currents and the
// maximum motor speed, and the replacement of a motor the list no longer
// offers.
#include "MotorFixture.h"
#include "UnitsFixture.h"
#include "registry/units/UnitsEnumMotor.h"

using namespace motortest;

namespace {

class MotorListTest : public MotorTest {
protected:
    // A registry created as a document creates it, its units objects run.
    std::unique_ptr<CoRegistry> Units(RegTypeEnum type, int rev, unsigned short base) {
        auto reg = Make(type, rev, base);
        reg->_InvokeNewCalcObjects();
        reg->_InvokeAllCalcs(1);
        return reg;
    }
    static void SetInt(CoRegistry& reg, std::initializer_list<RegistryIdType> path, int value) {
        TqlVariant v(value);
        ASSERT_EQ(reg.SetAttribute(Addr(path), ATTR_cvxValue, v), S_OK);
    }
};

TEST_F(MotorListTest, DriveAndMotorCurrentsGivePeakTorqueAndCurrents) {
    struct Case {
        RegTypeEnum type;
        int rev;
        int driveType;
        std::string motor;  // a section whose currents are 6/12 (module) or 3/9 (option module)
        int64_t torque;
        std::vector<int64_t> currents;  // drive cont, drive peak, system cont, system peak, motor cont, motor peak
    };
    const Case cases[] = {
        {REG_KOR3, 28, 2, Servo("Six", 6), 200, {}},
        {REG_XOL4, 21, 21, RkServo("Three"), 250, {430, 750, 300, 750, 300, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::string section = c.motor;
        if (c.type == REG_KOR3) section.replace(section.find("peakCurrent=9"), 13, "peakCurrent=12");
        dltest::WriteText(c.type == REG_KOR3 ? User() : RkUser(), Ddf({section}));
        auto reg = Units(c.type, c.rev, 30);
        if (c.type == REG_XOL4) SetInt(*reg, {RID_RkDrive, RID_DriveMode}, 3);  // servo mode
        SetInt(*reg, {RID_MotorAxis, RID_DriveType}, c.driveType);
        SetInt(*reg, {RID_MotorAxis, RID_cvxMotorType}, 0xC000);
        EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, 0x21C1}), c.torque);
        const RegistryIdType ids[] = {0x2536, 0x2537, 0x2580, 0x2581, 0x2582, 0x2583};
        for (size_t i = 0; i < c.currents.size(); ++i)
            EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, ids[i]}), c.currents[i]) << i;
    }
}

TEST_F(MotorListTest, SelectedMotorIsCopiedIntoTheRecord) {
    dltest::WriteText(User(), Ddf({Servo("First", 2), Servo("Second", 5)}));
    auto reg = Units(REG_KOR3, 28, 30);
    SetInt(*reg, {RID_MotorAxis, RID_cvxMotorType}, 0xC001);
    EXPECT_EQ(IntOf(*reg, Addr{RID_UserDefinedMotorData, RID_ContinuousCurrentRating}), 500);
    EXPECT_EQ(Text(*reg, {RID_UserDefinedMotorData, RID_UserDefinedMotorName}), "Second");
    EXPECT_EQ(IntOf(*reg, Addr{RID_UserDefinedMotorData, RID_CustomMotorFlag}), 1);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_MotorType}), 0xC001);

    UnitsEnumMotor list(*reg);
    std::string name = "unchanged";
    EXPECT_TRUE(list.GetMotorName(reg->GetRegistryInterface(), 0xC000, name));
    EXPECT_EQ(name, "First");
    name = "unchanged";
    EXPECT_FALSE(list.GetMotorName(reg->GetRegistryInterface(), 30, name));
    EXPECT_EQ(name, "unchanged");
}

TEST_F(MotorListTest, UnlistedMotorIsReplacedByTheFirstAfterADriveChange) {
    dltest::WriteText(User(), Ddf({Servo("Only")}));
    auto reg = Units(REG_KOR3, 28, 30);
    shown.clear();
    SetInt(*reg, {RID_MotorAxis, RID_cvxMotorType}, 0xC005);
    SetInt(*reg, {RID_MotorAxis, RID_DriveType}, 3);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_cvxMotorType}), 0xC000);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_MotorType}), 0xC000);
    EXPECT_EQ(Shown("The selected motor is not supported by the drive type selected."), 1);
}

TEST_F(MotorListTest, OptionModuleDrivesOutsideTheTable) {
    dltest::WriteText(RkUser(), Ddf({RkServo("Three")}));
    auto reg = Units(REG_XOL4, 21, 30);
    SetInt(*reg, {RID_RkDrive, RID_DriveMode}, 3);
    shown.clear();
    // The custom drive while offline: no drive current.
    SetInt(*reg, {RID_MotorAxis, RID_DriveType}, 255);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, 0x2536}), 0);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, 0x2537}), 0);
    // A drive type neither table nor drive-model file knows.
    SetInt(*reg, {RID_MotorAxis, RID_DriveType}, 250);
    EXPECT_EQ(Shown("Error:  Drive PID 250 is not found in ostrel.xml  Check if you have the latest ostrel.xml file."),
              1);
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, 0x2536}), 0);
}

TEST_F(MotorListTest, MaximumMotorSpeedInVelocityUnits) {
    dltest::WriteText(User(), Ddf({Servo("Fast")}));  // 5000 rpm
    auto reg = Units(REG_KOR3, 28, 30);
    SetInt(*reg, {RID_MotorAxis, RID_cvxMotorType}, 0xC000);
    OpenLimits(*reg, Addr{0x5001, 0x212F});
    OpenLimits(*reg, Addr{0x5001, 0x2018});
    SetInt(*reg, {0x5001, 0x2018}, 4);      // distance decimals
    SetInt(*reg, {0x5001, 0x2017}, 1);      // characteristic length
    SetInt(*reg, {0x5002, 0x2018}, 0);      // velocity decimals
    SetInt(*reg, {0x5002, 0x2019}, 2);      // per second
    SetInt(*reg, {0x5001, 0x212F}, 10000);  // 1.0000 distance units per revolution
    TqlVariant v;
    ASSERT_EQ(reg->GetAttribute(Addr{RID_MotorAxis, 0x211B}, ATTR_cvxValue, v), S_OK);
    EXPECT_NEAR(static_cast<double>(v), 5000.0 / 60, 1);
}

}  // namespace
