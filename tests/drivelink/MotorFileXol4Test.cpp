// Motor files of the motion option module: servo and vector sections in one
// file, the fallback servo motor, validation and the standard-file rules.
#include "Env.h"
#include "drivelink/MotorFileXol4.h"
#include "platform/gui/msgbox.h"

#include <gtest/gtest.h>

namespace {

// Holds the twelve keys of a servo section. The first "S1" must be the name, since a test renames
// the motor by replacing it.
const char* kServo =
    "name=S1\nfolder=200V|Servo\npeakCurrent=9\ncontinuousCurrent=3\nmotorPoles=8\nrotorInertia=0.001\n"
    "motorKE=40\nphaseResistanceRk=2.5\nphaseInductanceRk=10\nmaxOperatingSpeed=5000\n"
    "thermalTimeConstant=100\nencoderPhaseAngle=90\n";
// Lacks four keys that a servo section has: motorKE, phaseInductanceRk, continuousCurrent and
// encoderPhaseAngle. That makes it a vector motor, and a test that adds those four gets a section
// that could be either.
const char* kVector =
    "name=V1\nfolder=400V|Vector\nfullLoadRatedCurrent=10\nfullLoadRatedSpeed=1450\nmaxOperatingSpeed=3000\n"
    "motorKT=1.5\nmotorPoles=4\npeakCurrent=20\nphaseResistanceRk=1.2\nratedFrequency=50\n"
    "ratedPowerFactor=0.85\nratedVoltage=400\nrotorInertia=0.01\nsaturationBreakpt1=50\nsaturationBreakpt2=75\n"
    "statorInductance=100\nthermalTimeConstant=200\ntransientInductance=20\n";

std::string Ddf(const std::string& revision, int count, const std::string& sections) {
    return "[Definition]\nrevision=" + revision + "\nserial=1000\nnameCount=" + std::to_string(count) + "\n" +
           sections;
}
std::string Section(int n, const std::string& body) { return "[Motor" + std::to_string(n) + "]\n" + body; }
// Works on its own copy and returns it unchanged if the key is absent. The search is for plain
// text, so a key that is the end of a longer one, such as "Voltage", would cut into ratedVoltage.
std::string Without(std::string body, const std::string& key) {
    size_t at = body.find(key + "=");
    if (at != std::string::npos) body.erase(at, body.find('\n', at) - at + 1);
    return body;
}

class MotorFileXol4Test : public ::testing::Test {
protected:
    dltest::HomeEnv env;
    plat::ScopedMessageBoxAnswer answer{IDYES};
    MotorFileXol4 file;
};

TEST_F(MotorFileXol4Test, ServoAndVectorSectionsGoToTheirLists) {
    std::string path = env.File("rk.ddf");
    // A section with every servo key and vector keys besides is a servo motor.
    std::string both = std::string(kServo) + "motorKT=1.5\nratedVoltage=400\n";
    // A name of its own tells this section from the first one in the list.
    both.replace(both.find("S1"), 2, "S2");
    dltest::WriteText(path, Ddf("0x4132", 3, Section(0, kServo) + Section(1, kVector) + Section(2, both)));
    MotorDescXol4List servos;
    MotorDescXol4VectorList vectors;
    file.LoadFromFile(path, servos, vectors, 40, 0);
    ASSERT_EQ(servos.size(), 2u);
    ASSERT_EQ(vectors.size(), 1u);
    // The servo list keeps the order of the file: Motor0 comes first, then Motor2, with the vector
    // section between them going to the other list.
    EXPECT_EQ(servos[1]->m_name, "S2");
    EXPECT_EQ(vectors[0]->m_ratedVoltage, 400);
    EXPECT_EQ(vectors[0]->IsBrissen(), FALSE);
    EXPECT_EQ(servos[0]->m_minRevision, 21);
    EXPECT_TRUE(answer.Shown().empty());
}

TEST_F(MotorFileXol4Test, IncompleteSectionReportedOnceWithBothLists) {
    std::string path = env.File("rk.ddf");
    // Adds the four servo keys to the vector body, then takes out two others. A servo motor now
    // lacks one key and a vector motor two, so neither kind is complete and one box has to explain
    // both.
    std::string body = Without(Without(std::string(kVector) + "motorKE=40\nphaseInductanceRk=10\ncontinuousCurrent=3\n"
                                                              "encoderPhaseAngle=90\n",
                                       "thermalTimeConstant"),
                               "ratedVoltage");
    dltest::WriteText(path, Ddf("0x4132", 1, Section(0, body)));
    MotorDescXol4List servos;
    MotorDescXol4VectorList vectors;
    file.LoadFromFile(path, servos, vectors, 40, 0);
    EXPECT_TRUE(servos.empty());
    EXPECT_TRUE(vectors.empty());
    ASSERT_EQ(answer.Shown().size(), 1u);
    const std::string& t = answer.Shown()[0].text;
    // Part of the expected text are the comma before the first key and the two spaces after
    // "missing", which line the servo text up with the vector text.
    EXPECT_NE(t.find("For Servo mode, missing  {,thermalTimeConstant}"), std::string::npos) << t;
    EXPECT_NE(t.find("For Vector mode, missing {,ratedVoltage,thermalTimeConstant}"), std::string::npos) << t;
    EXPECT_EQ(plat::ProfileString("Motor0", "valid", "", path), "0");
    // The section now carries valid=0, so the second load skips it and the count stays at one box.
    file.LoadFromFile(path, servos, vectors, 40, 0);
    EXPECT_EQ(answer.Shown().size(), 1u);
}

TEST_F(MotorFileXol4Test, OnlyRevision4132IsAccepted) {
    std::string path = env.File("rk.ddf");
    // The section itself is good, so only the revision can be the reason for the refusal.
    dltest::WriteText(path, Ddf("0x4131", 1, Section(0, kServo)));
    MotorDescXol4List servos;
    MotorDescXol4VectorList vectors;
    file.LoadFromFile(path, servos, vectors, 40, 0);
    EXPECT_TRUE(servos.empty());
    EXPECT_EQ(file.IsValidFormat(path), 0);
}

TEST_F(MotorFileXol4Test, WithoutServoMotorsTheFallbackIsAdded) {
    // With this setting at 0 the standard file is left out, and its absence gives no box. The user
    // file has no motors either, so the servo list would stay empty without the fallback.
    env.Set("Motor", "UseRkStdMotorDDF", "0");
    MotorDescXol4List servos;
    MotorDescXol4VectorList vectors;
    file.Load(servos, vectors, 40);
    ASSERT_EQ(servos.size(), 1u);
    EXPECT_EQ(servos[0]->m_name, "GenericServo");
    EXPECT_EQ(servos[0]->m_folder, "200V|Servo");
    EXPECT_DOUBLE_EQ(servos[0]->m_rotorInertia, 0.000111);
    EXPECT_TRUE(answer.Shown().empty());
}

TEST_F(MotorFileXol4Test, ThermalTimeConstantRaisesRevision) {
    MotorDescXol4 m;
    m.LoadDummyServoMotor();
    // The fallback motor serves as a base, and this one value lifts the minimum to 33. Revision 32
    // is refused and 33, the exact minimum, is accepted.
    m.m_thermalTimeConstant = 1000;
    answer.SetAnswer(IDOK);
    EXPECT_EQ(m.IsValid(32, 0, 1), 0);
    EXPECT_EQ(m.m_minRevision, 33);
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_NE(answer.Shown()[0].text.find("33, the User Application is at Quadrel Interface rev 32 "),
              std::string::npos);
    EXPECT_EQ(m.IsValid(33, 0, 1), 1);
}

TEST_F(MotorFileXol4Test, OutOfRangeVectorFieldsAreNamed) {
    struct Case {
        const char* key;
        const char* value;
        // The name as the message spells it. For two of the fields it begins with a capital,
        // unlike the key in the file, so it cannot be derived from key.
        const char* reported;
    } cases[] = {{"ratedPowerFactor", "1.5", "RatedPowerFactor"},
                 {"ratedVoltage", "700", "RatedVoltage"},
                 {"motorPoles", "1", "motorPoles"},
                 {"thermalTimeConstant", "3001", "thermalTimeConstant"},
                 {"rotorInertia", "0.000001", "rotorInertia"}};
    answer.SetAnswer(IDOK);
    for (const Case& c : cases) {
        // Takes the old line out before adding the bad one, so the key stays unique. The section
        // still has all vector keys and fails on the range alone.
        std::string body = Without(kVector, c.key) + c.key + "=" + c.value + "\n";
        std::string path = env.File(std::string("v_") + c.key + ".ddf");
        dltest::WriteText(path, Ddf("0x4132", 1, Section(0, body)));
        size_t before = answer.Shown().size();
        MotorDescXol4List servos;
        MotorDescXol4VectorList vectors;
        file.LoadFromFile(path, servos, vectors, 40, 0);
        EXPECT_TRUE(vectors.empty()) << c.key;
        ASSERT_EQ(answer.Shown().size(), before + 1) << c.key;
        EXPECT_NE(answer.Shown().back().text.find(std::string("{") + c.reported + "} that is out of range"),
                  std::string::npos)
            << answer.Shown().back().text;
        EXPECT_EQ(plat::ProfileString("Motor0", "valid", "", path), "0");
    }
}

TEST_F(MotorFileXol4Test, StandardFileIsNeverWrittenNorOverwritten) {
    // A variable named std does not get in the way of the std:: below: before :: the compiler
    // looks only for namespaces, types and templates.
    std::string std = MotorFileXol4::GetStdMotorPath();
    // One good servo motor, a vector motor with an unknown key and a section lacking most keys.
    // Only the first loads, and the faulty two must not be marked in this file.
    std::string text = Ddf("0x4132", 3,
                           Section(0, kServo) + Section(1, std::string(kVector) + "colour=1\n") +
                               Section(2, "name=ABCDEFGHIJKLMNOP\n"));
    dltest::WriteText(std, text);
    MotorDescXol4List servos;
    MotorDescXol4VectorList vectors;
    file.Load(servos, vectors, 40);
    ASSERT_EQ(servos.size(), 1u);
    EXPECT_EQ(servos[0]->m_bStandard, 1);
    EXPECT_EQ(dltest::ReadText(std), text);
    MotorDescXol4 m = *servos[0];
    // The motor comes from the standard file, so overwriting it is refused with a message even
    // though the user would answer Yes.
    EXPECT_EQ(file.OverWriteDef(40, m), 0);
    EXPECT_NE(answer.Shown().back().text.find("You can not overwrite the Standard Motor DDF file"), std::string::npos);
    EXPECT_EQ(dltest::ReadText(std), text);
}

TEST_F(MotorFileXol4Test, StoreOverwriteAndReadBack) {
    // Keeps standard motors out of the lists, so the counts below are those of the stored motors.
    env.Set("Motor", "UseRkStdMotorDDF", "0");
    MotorDescXol4 s;
    s.LoadDummyServoMotor();
    s.m_name = "MyServo";
    ASSERT_EQ(file.StoreDef(40, s), 1);
    MotorDescXol4Vector v;
    {
        std::string path = env.File("tmpv.ddf");
        dltest::WriteText(path, Ddf("0x4132", 1, Section(0, kVector)));
        // Reads one section straight into the object, without going through the lists. The file is
        // a separate one, so the user file still gets the motor through StoreDef.
        ASSERT_EQ(v.ReadFromINIFile(path, 40, 0), 1);
    }
    // Servo and vector motors share one user file, so this becomes the second section there, and
    // Load later sorts the two by their keys.
    ASSERT_EQ(file.StoreDef(v), 1);
    v.m_ratedVoltage = 230;
    ASSERT_EQ(file.OverWriteDef(40, v), 1);
    MotorDescXol4List servos;
    MotorDescXol4VectorList vectors;
    file.Load(servos, vectors, 40);
    // Exactly one servo motor: with MyServo in the file the fallback is not added.
    ASSERT_EQ(servos.size(), 1u);
    ASSERT_EQ(vectors.size(), 1u);
    EXPECT_EQ(servos[0]->m_name, "MyServo");
    EXPECT_EQ(vectors[0]->m_ratedVoltage, 230);
    std::vector<std::string> diffs;
    EXPECT_TRUE(servos[0]->HasSameParameters(s, diffs));
    MotorDescXol4 pattern, out;
    // Only the name is filled in, as LoadDef searches by it and puts the full motor into out. The
    // 44 comes from LoadDummyServoMotor, whose values MyServo kept.
    pattern.m_name = "MyServo";
    EXPECT_EQ(file.LoadDef(MotorFileXol4::GetMotorPath(), pattern, out, 40), 1);
    EXPECT_DOUBLE_EQ(out.m_motorKE, 44);
}

TEST_F(MotorFileXol4Test, SerializeRoundTrip) {
    MotorDescXol4 s;
    s.LoadDummyServoMotor();
    s.m_motorId = 7;
    CArchive out;
    s.Serialize(out);
    // Reading starts from a copy of the written bytes' buffer in a second archive, and the fields
    // have to be read in the order they were written.
    CArchive in(out.Buffer());
    MotorDescXol4 back;
    back.Serialize(in);
    std::vector<std::string> d;
    EXPECT_TRUE(back.HasSameParameters(s, d));
    EXPECT_EQ(back.m_name, "GenericServo");
    EXPECT_EQ(back.m_motorId, 7);
}

}  // namespace
