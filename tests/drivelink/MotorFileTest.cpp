// Servo motor-definition files: structure checks, reading, validation with
// minimum revisions, writing, and the rules that keep files intact.
#include "Env.h"
#include "drivelink/DdfUtil.h"
#include "drivelink/MotorFile.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A complete section body in which each key ends its own line, so tests can append a key or cut
// one out. Its name must stay the first "M1" in the text, because tests rename the motor by
// replacing the first match.
const char* kGoodMotor =
    "name=M1\nmotorPoles=8\nencoderLines=2048\nencoderMarker=10\nencoderU=20\nencoderRef=0\n"
    "rotorInertia=0.001\nmotorKE=40\nphaseResistance=2.5\nphaseInductance=10\npeakCurrent=9\n"
    "continuousCurrent=3\nmaxOperatingSpeed=5000\n";

// The count goes into nameCount as given and is not derived from the sections, so a test can
// announce 400 motors and supply none.
std::string Ddf(const std::string& revision, int count, const std::string& sections) {
    return "[Definition]\nrevision=" + revision + "\nserial=1000\nnameCount=" + std::to_string(count) + "\n" +
           sections;
}

std::string Section(int n, const std::string& body) { return "[Motor" + std::to_string(n) + "]\n" + body; }

MotorDesc GoodMotor(const std::string& name = "UP1") {
    return MotorDesc(name, 0xFFFF, 8, 2048, 0, 10, 20, 0, 0, 0, 0.001, 40, 2.5, 10, 9, 3, 5000, 1, 9999, "Unknown", -1);
}

// Looks through all boxes shown so far, which lets a test ask for a message without fixing its
// position or the number of boxes.
bool AnyShown(const plat::ScopedMessageBoxAnswer& a, const std::string& part) {
    for (const auto& r : a.Shown())
        if (r.text.find(part) != std::string::npos) return true;
    return false;
}

class MotorFileTest : public ::testing::Test {
protected:
    // Declared first, so the home environment is constructed before the MotorFile and destroyed
    // after it.
    dltest::HomeEnv env;
    // Answers Yes unless a test changes it. GoogleTest builds a new fixture for each test, so one
    // test's boxes are not counted in another.
    plat::ScopedMessageBoxAnswer answer{IDYES};
    MotorFile file;
};

TEST_F(MotorFileTest, RevisionOutsideTheValidSetLoadsNothing) {
    std::string path = env.File("r.ddf");
    // The first value is a number outside the accepted set, the second is no number at all. They
    // take different paths and give the two different messages checked after the loop.
    for (const char* rev : {"0x4134", "zz"}) {
        dltest::WriteText(path, Ddf(rev, 1, Section(0, kGoodMotor)));
        MotorDescList list;
        file.LoadFromFile(path, list, 100, 0);
        EXPECT_TRUE(list.empty()) << rev;
    }
    EXPECT_TRUE(AnyShown(answer, "(0x4134)"));
    EXPECT_TRUE(AnyShown(answer, "'revision' entry does not contain a valid numeric string"));
}

TEST_F(MotorFileTest, GoodSectionLoadsWithItsValues) {
    std::string path = env.File("g.ddf");
    dltest::WriteText(path, Ddf("0x4132", 1, Section(0, kGoodMotor)));
    MotorDescList list;
    file.LoadFromFile(path, list, 100, 1);
    // ASSERT rather than EXPECT: on an empty list the lines below would index past the end.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->m_name, "M1");
    EXPECT_EQ(list[0]->m_encoderLines, 2048);
    EXPECT_DOUBLE_EQ(list[0]->m_phaseResistance, 2.5);
    EXPECT_EQ(list[0]->m_bStandard, 1);
    // None of these values raises the minimum above 1. Compare the unused marker, which raises it
    // to 11.
    EXPECT_EQ(list[0]->m_minRevision, 1);
    EXPECT_TRUE(answer.Shown().empty());
}

TEST_F(MotorFileTest, UnknownKeyMarksUserSectionOnceAndIsIgnoredLater) {
    std::string path = env.File("u.ddf");
    dltest::WriteText(path, Ddf("0x4132", 1, Section(0, std::string(kGoodMotor) + "colour=red\n")));
    MotorDescList list;
    file.LoadFromFile(path, list, 100, 0);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_NE(answer.Shown()[0].text.find("'colour'"), std::string::npos);
    // Loading with 0 as the last argument writes valid=0 into the faulty section. That mark is
    // what lets the second load pass over the section without another box.
    EXPECT_EQ(plat::ProfileString("Motor0", "valid", "", path), "0");
    file.LoadFromFile(path, list, 100, 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(answer.Shown().size(), 1u);
}

TEST_F(MotorFileTest, CheckingAndLoadingAStandardFileNeverWritesIt) {
    std::string path = env.File("std.ddf");
    // Three different faults: an unknown key, a pole count out of range and a section with almost
    // all keys missing. Each would be a reason to mark the section if this were a user file.
    std::string text = Ddf("0x4132", 3,
                           Section(0, std::string(kGoodMotor) + "colour=red\n") +
                               Section(1, "name=Bad\nmotorPoles=7\n") + Section(2, "name=M2\n"));
    dltest::WriteText(path, text);
    // The check passes although all three sections are faulty: it answers for the structure of the
    // file, while the motors themselves are judged on loading.
    EXPECT_EQ(file.IsValidFormat(path), 1);
    MotorDescList list;
    file.LoadFromFile(path, list, 100, 1);
    EXPECT_TRUE(list.empty());
    // Compares the whole text, so an added valid=0 or even a changed line ending would show.
    EXPECT_EQ(dltest::ReadText(path), text);
    // The user file is only checked by IsValidFormat: that never writes either.
    std::string user = env.File("user.ddf");
    dltest::WriteText(user, text);
    // The result does not matter here, just that the call leaves the text as it was.
    file.IsValidFormat(user);
    EXPECT_EQ(dltest::ReadText(user), text);
}

TEST_F(MotorFileTest, HugeNameCountIsRefused) {
    std::string path = env.File("h.ddf");
    // Two billion still fits a 32-bit int (largest value 2147483647), so the refusal comes from
    // the size of the count and not from an overflow while reading it.
    dltest::WriteText(path, Ddf("0x4132", 2000000000, Section(0, kGoodMotor)));
    EXPECT_EQ(file.IsValidFormat(path), 0);
    MotorDescList list;
    file.LoadFromFile(path, list, 100, 0);
    EXPECT_TRUE(list.empty());
    // The limit covers both calls together. Without the refusal, the load would go looking for
    // sections Motor1, Motor2 and so on.
    EXPECT_LE(answer.Shown().size(), 2u);
}

// A file of many faulty sections asks for at most ten answers and tells how
// many more errors it holds in one box; each faulty section is still dealt
// with (marked, skipped) and every good one of a large file is loaded.
TEST_F(MotorFileTest, ManyFaultySectionsAskForTenAnswersAndAreStillDealtWith) {
    // Must stay above ddf::kMaxErrorBoxes by at least two, since the section of that index and the
    // last one are checked separately. With ten boxes, 390 errors are left for the closing box.
    const int count = 400;
    std::string good, faulty;
    for (int n = 0; n < count; ++n) {
        std::string body = kGoodMotor;
        // Gives the sections the names M0 to M399. Equal names would be reported as duplicates and
        // the good file would not load in full.
        body.replace(body.find("M1"), 2, "M" + std::to_string(n));
        good += Section(n, body);
        faulty += Section(n, body + "colour=red\n");
    }
    struct Case {
        const char* what;
        std::string sections;
        size_t loaded;
        int more;  // errors told in the closing box; 0: no closing box
    } cases[] = {
        {"no section at all", "", 0, count - ddf::kMaxErrorBoxes},
        {"an unknown key in each", faulty, 0, count - ddf::kMaxErrorBoxes},
        {"every section good", good, static_cast<size_t>(count), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate answerer for each case, so the box counts below belong to this case alone and
        // not to the fixture's answer.
        plat::ScopedMessageBoxAnswer boxes{IDOK};
        const std::string path = env.File("many.ddf");
        // Writes the same path anew, which removes the valid=0 marks the previous case left
        // behind.
        dltest::WriteText(path, Ddf("0x4132", count, c.sections));
        MotorDescList list;
        file.LoadFromFile(path, list, 100, 0);
        EXPECT_EQ(list.size(), c.loaded);
        if (c.more == 0) {
            EXPECT_TRUE(boxes.Shown().empty());
            continue;
        }
        // Ten boxes for single errors and one closing box with the rest: 11 in all, 390 errors in
        // the last.
        ASSERT_EQ(boxes.Shown().size(), static_cast<size_t>(ddf::kMaxErrorBoxes + 1));
        EXPECT_NE(boxes.Shown().back().text.find(std::to_string(c.more) + " more errors"), std::string::npos)
            << boxes.Shown().back().text;
        EXPECT_NE(boxes.Shown().back().text.find(path), std::string::npos);
        // The marks and the second load are checked just for the case that has sections to mark.
        if (c.sections.empty()) continue;
        // Every faulty section was marked, those not told one by one too.
        for (int n : {0, ddf::kMaxErrorBoxes, count - 1})
            EXPECT_EQ(plat::ProfileString("Motor" + std::to_string(n), "valid", "", path), "0") << n;
        MotorDescList again;
        file.LoadFromFile(path, again, 100, 0);
        // The count stays at 11 because the marked sections are skipped, so the second load adds
        // neither single boxes nor a closing one.
        EXPECT_EQ(boxes.Shown().size(), static_cast<size_t>(ddf::kMaxErrorBoxes + 1));  // nothing more to tell
    }
}

TEST_F(MotorFileTest, DuplicateNameDifferingInCaseIsReported) {
    std::string path = env.File("d.ddf");
    std::string a1 = kGoodMotor;
    std::string second = a1;
    // Only the case of the name changes; all parameters stay equal, so the name alone can cause
    // the report.
    second.replace(second.find("M1"), 2, "m1");
    dltest::WriteText(path, Ddf("0x4132", 2, Section(0, a1) + Section(1, second)));
    MotorDescList list;
    file.LoadFromFile(path, list, 100, 0);
    // The first section wins and stays loaded. The box names the later one by its zero-based
    // section number, Motor1.
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_NE(answer.Shown()[0].text.find("[Motor1]"), std::string::npos);
    EXPECT_NE(answer.Shown()[0].text.find("duplicate"), std::string::npos);
}

TEST_F(MotorFileTest, UnusedMarkerNeedsRevision11AndIsWrittenBack) {
    std::string path = env.File("m.ddf");
    std::string body = kGoodMotor;
    // 16 is the length of "encoderMarker=10". The word goes in as capitals and is expected back in
    // small letters, so reading ignores case and writing uses one fixed spelling.
    body.replace(body.find("encoderMarker=10"), 16, "encoderMarker=UNUSED");
    dltest::WriteText(path, Ddf("0x4132", 1, Section(0, body)));
    MotorDescList list;
    file.LoadFromFile(path, list, 100, 0);
    ASSERT_EQ(list.size(), 1u);
    // In memory the word becomes the number 360, and WriteToINIFile turns that number back into
    // the word. Code that uses the marker as an angle has to treat 360 separately.
    EXPECT_EQ(list[0]->m_encoderMarker, 360);
    EXPECT_EQ(list[0]->m_minRevision, 11);
    std::string out = env.File("out.ddf");
    ASSERT_EQ(list[0]->WriteToINIFile(out, 0), 1);
    EXPECT_EQ(plat::ProfileString("Motor0", "encoderMarker", "", out), "unused");
}

// Every parameter out of range gives the out-of-range message naming it.
TEST_F(MotorFileTest, EachOutOfRangeParameterIsNamed) {
    // One bad value for each key, tried one at a time on an otherwise good motor, so the single
    // expected box can come from that key only.
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {{"motorPoles", "7"},          {"encoderLines", "20000"},     {"encoderExponent", "40000"},
                 {"encoderMarker", "400"},     {"encoderU", "360"},           {"encoderRef", "2"},
                 {"rotorInertia", "0.9"},      {"motorKE", "600"},            {"phaseResistance", "250"},
                 {"phaseInductance", "0.5"},   {"peakCurrent", "600"},        {"continuousCurrent", "0.05"},
                 {"maxOperatingSpeed", "12000"}};
    for (const Case& c : cases) {
        std::string body = kGoodMotor;
        size_t at = body.find(std::string(c.key) + "=");
        // Cuts the old line including its newline, for example 13 characters for "motorPoles=8\n",
        // so the key does not occur twice. encoderExponent is not in kGoodMotor, hence the test
        // for npos.
        if (at != std::string::npos) body.erase(at, body.find('\n', at) - at + 1);
        body += std::string(c.key) + "=" + c.value + "\n";
        std::string path = env.File(std::string("oor_") + c.key + ".ddf");
        dltest::WriteText(path, Ddf("0x4132", 1, Section(0, body)));
        answer.SetAnswer(IDOK);
        // Boxes add up over the loop, so each pass compares with the count from before its own
        // load.
        size_t before = answer.Shown().size();
        MotorDescList list;
        file.LoadFromFile(path, list, 100, 0);
        EXPECT_TRUE(list.empty()) << c.key;
        ASSERT_EQ(answer.Shown().size(), before + 1) << c.key;
        const std::string& t = answer.Shown().back().text;
        EXPECT_NE(t.find("out of range"), std::string::npos) << c.key;
        // The braces make the match exact: "{encoderU}" cannot be found inside a longer key name.
        EXPECT_NE(t.find(std::string("{") + c.key + "}"), std::string::npos) << t;
        EXPECT_EQ(plat::ProfileString("Motor0", "valid", "", path), "0") << c.key;
    }
}

TEST_F(MotorFileTest, MissingParameterIsNamed) {
    std::string body = kGoodMotor;
    // Removes the line with its newline, leaving the neighbouring keys intact. The key is then
    // absent, which gives a different message from a value out of range.
    body.erase(body.find("motorKE="), std::string("motorKE=40\n").size());
    std::string path = env.File("miss.ddf");
    dltest::WriteText(path, Ddf("0x4132", 1, Section(0, body)));
    MotorDescList list;
    file.LoadFromFile(path, list, 100, 0);
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_NE(answer.Shown()[0].text.find("{motorKE} that is missing"), std::string::npos);
}

TEST_F(MotorFileTest, UploadedMotorNeedingNewerRevisionIsRefused) {
    MotorDesc m = MotorDesc("UP", 0xFFFF, 12, 1024, 0, 10, 20, 0, 0, 0, 0.001, 40, 30, 10, 9, 3, 5000, 1, 9999,
                            "Unknown", -1);
    // IsValid first works out m_minRevision from the values, then compares it with its first
    // argument. Here it finds 10 against 8 and refuses; the stored minimum remains readable
    // afterwards.
    EXPECT_EQ(m.IsValid(8, 0, 1), 0);
    EXPECT_EQ(m.m_minRevision, 10);
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_NE(answer.Shown()[0].text.find("at least Quadrel interface revision 10, the User Application is at"),
              std::string::npos);
    // A revision equal to the minimum is enough: 10 against 10 passes.
    EXPECT_EQ(m.IsValid(10, 0, 1), 1);
    // An uploaded motor out of range names the parameter, not the motor twice.
    m.m_motorKE = 900;
    EXPECT_EQ(m.IsValid(10, 0, 1), 0);
    EXPECT_NE(answer.Shown().back().text.find("(UP) contains a parameter {motorKE}"), std::string::npos);
}

TEST_F(MotorFileTest, LoadCreatesTheUserFileAndReportsMissingStandardFile) {
    MotorDescList list;
    // There is no motor file in the new home yet. Load writes an empty user file with a nameCount
    // of 0, ready for StoreDef, and tells of the standard file it cannot find.
    file.Load(list, 100, MotorFile::eStandardDDF);
    std::string user = MotorFile::GetMotorPath();
    EXPECT_EQ(plat::ProfileString("Definition", "revision", "", user), "0x4132");
    EXPECT_EQ(plat::ProfileString("Definition", "serial", "", user), "1000");
    EXPECT_EQ(plat::ProfileString("Definition", "nameCount", "", user), "0");
    EXPECT_TRUE(AnyShown(answer, "ERROR: Can not find Motor Definition file. {"));
}

TEST_F(MotorFileTest, StoreAndOverwriteRoundTrip) {
    MotorDesc m = GoodMotor("UP1");
    ASSERT_EQ(file.StoreDef(100, m), 1);
    MotorDesc m2 = GoodMotor("UP2");
    // The second store appends: nameCount goes from 1 to 2 and UP2 becomes section Motor1, while
    // UP1 stays in Motor0.
    ASSERT_EQ(file.StoreDef(m2), 1);
    std::string user = MotorFile::GetMotorPath();
    EXPECT_EQ(plat::ProfileString("Definition", "nameCount", "", user), "2");
    m2.m_peakCurrent = 12;
    // The section to replace is found by the motor's name, so the name must not change between
    // storing and overwriting. An unknown name adds nothing and returns 0, as NOPE shows below.
    ASSERT_EQ(file.OverWriteDef(100, m2), 1);
    MotorDescList list;
    file.LoadFromFile(user, list, 100, 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(*list[0] == m);
    EXPECT_DOUBLE_EQ(list[1]->m_peakCurrent, 12);
    // Starts at -1 so that the expected 1 must have been set by the call. The return value 1 means
    // found; n is the zero-based section number, and the two are equal here by chance.
    int n = -1;
    EXPECT_EQ(file.FindDDFMotorNumber(user, m2, n), 1);
    EXPECT_EQ(n, 1);
    MotorDesc other = GoodMotor("NOPE");
    EXPECT_EQ(file.OverWriteDef(100, other), 0);
    EXPECT_TRUE(AnyShown(answer, "Could not find matching motor name(NOPE)"));
}

TEST_F(MotorFileTest, RefusedAccessIsAFailureAndLeavesTheFileAlone) {
    MotorDesc m = GoodMotor();
    // The first store creates the file, so there is real content to compare after the refused
    // writes.
    ASSERT_EQ(file.StoreDef(m), 1);
    std::string user = MotorFile::GetMotorPath();
    std::string before = dltest::ReadText(user);
    // Read-only, the user answers No.
    ::chmod(user.c_str(), 0444);
    answer.SetAnswer(IDNO);
    MotorDesc m2 = GoodMotor("X2");
    EXPECT_EQ(file.StoreDef(m2), 0);
    // Overwriting takes the same access check as storing, so No must stop it as well.
    EXPECT_EQ(file.OverWriteDef(100, m), 0);
    EXPECT_EQ(dltest::ReadText(user), before);
    // Yes makes it writable and the store happens.
    answer.SetAnswer(IDYES);
    EXPECT_EQ(file.StoreDef(m2), 1);
    EXPECT_EQ(plat::ProfileString("Definition", "nameCount", "", user), "2");
}

TEST_F(MotorFileTest, FileOpenElsewhereIsRetriedUntilFreeOrRefused) {
    MotorDesc m = GoodMotor();
    // CheckAccess also creates the user file if there is none. The open below has no O_CREAT and
    // depends on that.
    ASSERT_EQ(file.CheckAccess(), 1);
    std::string user = MotorFile::GetMotorPath();
    int fd = ::open(user.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open of the file, not to the process, so an open made by StoreDef
    // in the same process still meets a conflict.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // No: a refusal is a failure.
    answer.SetAnswer(IDNO);
    EXPECT_EQ(file.StoreDef(m), 0);
    EXPECT_EQ(plat::ProfileString("Definition", "nameCount", "", user), "0");
    // Yes after the file was closed: the check is made again and passes.
    int asked = 0;
    // The first Yes leaves the lock in place, so the check fails again and asks again. The second
    // call closes fd, which releases the lock, and the third check passes; asked ends at 2.
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        EXPECT_NE(r.text.find("currently open"), std::string::npos);
        if (++asked == 2) ::close(fd);
        return IDYES;
    });
    EXPECT_EQ(file.StoreDef(m), 1);
    EXPECT_EQ(asked, 2);
    // The answerer holds references to asked and fd, so it has to be removed before these locals
    // go out of scope.
    plat::SetMessageBoxAnswerer({});
    EXPECT_EQ(plat::ProfileString("Definition", "nameCount", "", user), "1");
}

TEST_F(MotorFileTest, FailedStoreLeavesOldFileIntact) {
    MotorDesc m = GoodMotor();
    ASSERT_EQ(file.StoreDef(m), 1);
    std::string user = MotorFile::GetMotorPath();
    std::string before = dltest::ReadText(user);
    // Files may not grow beyond their present size: the new section cannot be
    // written, and the store must fail without touching the old file.
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the test
    // process. The old limit is kept to be put back.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit lim = old;
    // 16 more bytes are far too few for a motor section. Only the soft limit is lowered, because a
    // process without privileges could not raise the hard one again.
    lim.rlim_cur = before.size() + 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    MotorDesc m2 = GoodMotor("X2");
    // The result is kept and judged after the limit is restored, so that output of the test
    // program itself is not cut short by it.
    int r = file.StoreDef(m2);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(dltest::ReadText(user), before);
    // The temporary file of a failed store must be gone as well, so the directory is searched for
    // leftovers.
    for (const auto& e : std::filesystem::directory_iterator(user.substr(0, user.rfind('/'))))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(MotorFileTest, TheUsersMotorFileIsTheUsersAlone) {
    MotorDesc m = GoodMotor();
    ASSERT_EQ(file.StoreDef(m), 1);
    const std::string user = MotorFile::GetMotorPath();
    // Reads the file's mode afresh at each call and keeps just the read, write and execute bits of
    // owner, group and others.
    const auto mode = [&] { return std::filesystem::status(user).permissions() & std::filesystem::perms::all; };
    const auto privateMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    EXPECT_EQ(mode(), privateMode);
    // A file left readable by others is made private by the next store.
    std::filesystem::permissions(user, privateMode | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    MotorDesc second = GoodMotor("X2");
    ASSERT_EQ(file.StoreDef(second), 1);
    // The mode goes from 0644 back to 0600: an existing file does not pass its wider permissions
    // on.
    EXPECT_EQ(mode(), privateMode);
}

TEST_F(MotorFileTest, HasSameParametersScalesAndRounds) {
    MotorDesc a = GoodMotor(), b = GoodMotor();
    std::vector<std::string> d;
    // Inertia is compared as a rounded number: 0.001004 still counts as 0.00100, while 0.00101
    // below is a difference.
    b.m_rotorInertia = a.m_rotorInertia + 0.000004;
    EXPECT_TRUE(a.HasSameParameters(b, d));
    b.m_rotorInertia = a.m_rotorInertia + 0.00001;
    b.m_encoderType = 3;
    EXPECT_FALSE(a.HasSameParameters(b, d));
    // Both names are listed, so the comparison goes on after the first difference. The exact match
    // also shows that the earlier, successful call added nothing.
    EXPECT_EQ(d, (std::vector<std::string>{"Rotor Inertia", "Encoder Type"}));
}

TEST_F(MotorFileTest, SerializeRoundTripAndOlderRevisions) {
    MotorDesc m = GoodMotor();
    m.m_encoderExponent = 3;
    m.m_encoderType = 2;
    CArchive out;
    m.Serialize(out);
    // Set after writing and before reading, so the data of the current revision is read while 1009
    // is in force. The setting is shared by the whole process, hence the old value is put back at
    // the end.
    short old = SetSerializeRev(1009);
    CArchive in(out.Buffer());
    MotorDesc back;
    back.Serialize(in);
    EXPECT_TRUE(back == m);
    EXPECT_EQ(back.m_valid, 1);
    SetSerializeRev(old);
}

}  // namespace
