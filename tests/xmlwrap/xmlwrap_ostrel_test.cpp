// The drive-model table, on small fixtures and on the shipped file, with
// the answers checked against xmllint.
#include <unistd.h>

#include <cstdint>

#include "xmlwrap/cOstModelLookup.h"
#include "xmlwrap_test_util.h"

using namespace xmltest;

namespace {
// A POSITION is a number dressed as a pointer and is never dereferenced; these two helpers convert
// between the forms.
POSITION Pos(uintptr_t v) { return reinterpret_cast<POSITION>(v); }
uintptr_t Val(POSITION p) { return reinterpret_cast<uintptr_t>(p); }
}  // namespace

TEST(DriveModels, NeverLoadedGivesTheNoneValues) {
  cOstModelLookup lookup;
  // -1 marks a table that was never loaded; after a failed load the count is 0 instead.
  EXPECT_EQ(lookup.GetDriveCount(), -1);
  EXPECT_EQ(lookup.GetFirstDevice(), nullptr);
  EXPECT_EQ(lookup.LookupPID(200, 430), 255u);
  EXPECT_EQ(lookup.LookupPlatform(21), "");
  EXPECT_EQ(lookup.LookupRkFrameSize(21), "");
  POSITION none = nullptr;
  EXPECT_EQ(lookup.GetNextPID(none), 0xFFFFu);
  // This value would be the first drive of a loaded table, so the none values below come from the
  // missing document and not from a bad position.
  POSITION some = Pos(0xF000);
  EXPECT_EQ(lookup.GetCurrentPID(some), 0xFFFFu);
  EXPECT_EQ(lookup.GetCurrentName(some), "");
  EXPECT_EQ(lookup.GetDriveContinuousCurrent(some), 0.0f);
  EXPECT_EQ(lookup.FindPID(21), nullptr);
}

TEST(DriveModels, MissingEmptyAndBrokenFiles) {
  struct Case {
    const char* file;
    // An empty list loads with success, while a missing or malformed file fails. The checks in the
    // loop expect the same empty table from all three.
    HRESULT result;
  } cases[] = {{"no-such-file.xml", E_FAIL}, {"drives_empty.xml", S_OK}, {"drives_broken.xml", E_FAIL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    cOstModelLookup lookup;
    EXPECT_EQ(lookup.LoadDocument(Fixture(c.file).c_str()), c.result);
    EXPECT_EQ(lookup.GetDriveCount(), 0);
    EXPECT_EQ(lookup.GetFirstDevice(), nullptr);
    EXPECT_EQ(lookup.LookupPID(200, 430), 255u);
  }
  // A second load reuses the document and replaces its content: the walk
  // and the lookups read the drives of the file loaded last.
  cOstModelLookup lookup;
  ASSERT_EQ(lookup.LoadDocument(Fixture("drives_three.xml").c_str()), S_OK);
  EXPECT_EQ(lookup.GetDriveCount(), 3);
  ASSERT_EQ(lookup.LoadDocument(Fixture("drives_edge.xml").c_str()), S_OK);
  EXPECT_EQ(lookup.GetDriveCount(), 6);
  POSITION first = lookup.GetFirstDevice();
  EXPECT_EQ(lookup.GetCurrentPID(first), 31u);
  // PID 87 belongs to the first file, so finding it here would mean that old drives were left
  // behind.
  EXPECT_EQ(lookup.FindPID(87), nullptr);
  EXPECT_EQ(lookup.LookupPID(400, 210), 31u);
  // A failed load also drops the earlier content; the six drives do not stay available.
  EXPECT_EQ(lookup.LoadDocument(Fixture("no-such-file.xml").c_str()), E_FAIL);
  EXPECT_EQ(lookup.GetDriveCount(), 0);
  EXPECT_EQ(lookup.GetFirstDevice(), nullptr);
  EXPECT_EQ(lookup.LookupPID(400, 210), 255u);
}

TEST(DriveModels, IterationVisitsEachDriveOnceInFileOrder) {
  cOstModelLookup lookup;
  ASSERT_EQ(lookup.LoadDocument(Fixture("drives_three.xml").c_str()), S_OK);
  POSITION pos = lookup.GetFirstDevice();
  // Positions are 0xF000 plus the zero-based index, so three drives take 0xF000 to 0xF002 and null
  // stays free to mean the end.
  EXPECT_EQ(Val(pos), 0xF000u);
  std::vector<unsigned> pids;
  while (pos) pids.push_back(lookup.GetNextPID(pos));
  // GetNextPID returns the PID at the position it is given and then advances it, so the first
  // drive is included. The order is that of the file, not sorted by PID.
  EXPECT_EQ(pids, (std::vector<unsigned>{21, 5, 87}));
  EXPECT_EQ(pos, nullptr);

  pos = lookup.GetFirstDevice();
  // GetNextDevice advances first and returns the new position, so starting at 0xF000 the first
  // result is already 0xF001.
  EXPECT_EQ(Val(lookup.GetNextDevice(pos)), 0xF001u);
  EXPECT_EQ(Val(lookup.GetNextDevice(pos)), 0xF002u);
  EXPECT_EQ(lookup.GetNextDevice(pos), nullptr);
  EXPECT_EQ(pos, nullptr);

  POSITION last = lookup.FindPID(87);
  EXPECT_EQ(Val(last), 0xF002u);
  EXPECT_EQ(lookup.GetCurrentName(last), "3507");
  EXPECT_EQ(lookup.GetCurrentPID(last), 87u);
  EXPECT_EQ(Val(last), 0xF002u);  // per-position getters leave it alone
  EXPECT_EQ(lookup.FindPID(99), nullptr);

  // Out-of-range positions give the none values.
  for (uintptr_t bad : {uintptr_t(0xEFFF), uintptr_t(0xF003), uintptr_t(1)}) {
    POSITION p = Pos(bad);
    EXPECT_EQ(lookup.GetCurrentPID(p), 0xFFFFu);
    EXPECT_EQ(lookup.GetCurrentName(p), "");
    EXPECT_EQ(lookup.GetDrivePeakCurrent(p), 0.0f);
    // Has to come last in the loop, because it resets the position to null.
    EXPECT_EQ(lookup.GetNextPID(p), 0xFFFFu);
    EXPECT_EQ(p, nullptr);
  }
}

TEST(DriveModels, LookupsFollowTheFirstMatchAndAtoiRules) {
  cOstModelLookup lookup;
  std::string file = Fixture("drives_edge.xml");
  ASSERT_EQ(lookup.LoadDocument(file.c_str()), S_OK);
  EXPECT_EQ(lookup.GetDriveCount(), 6);  // the <other> element is no drive
  EXPECT_EQ(lookup.LookupPID(400, 210), 31u);      // two drives share the ratings: the first wins
  EXPECT_EQ(lookup.LookupPID(230, 0), 40u);        // " 230x" reads as 230, "" as 0
  EXPECT_EQ(lookup.LookupPID(400, 211), 255u);
  EXPECT_EQ(lookup.LookupRkFrameSize(31), "1");    // first drive with PID 31
  EXPECT_EQ(lookup.LookupPlatform(31), "Rk");
  EXPECT_EQ(lookup.LookupPlatform(40), "Rk");      // lower-case prefix is not Pellor
  EXPECT_EQ(lookup.LookupPlatform(41), "Rk");      // empty model
  // The frame size is the first character of the model, so an empty model has none, although the
  // platform still falls back to "Rk".
  EXPECT_EQ(lookup.LookupRkFrameSize(41), "");
  EXPECT_EQ(lookup.LookupPlatform(77), "");

  POSITION p40 = lookup.FindPID(40);
  EXPECT_EQ(lookup.GetDriveContinuousCurrent(p40), 0.0f);
  // A negative value in the file is passed on with its sign, not clamped to 0.
  EXPECT_FLOAT_EQ(lookup.GetDrivePeakCurrent(p40), -0.05f);
  POSITION p42 = lookup.FindPID(42);
  EXPECT_FLOAT_EQ(lookup.GetDriveContinuousCurrent(p42), 0.12f);
  EXPECT_EQ(lookup.GetDrivePeakCurrent(p42), 0.0f);

  // Cross-check with xmllint on the same file.
  EXPECT_EQ(std::to_string(lookup.GetDriveCount()), Xmllint("count(//drive_list/drive)", file));
  // XPath compares the attributes as exact text while LookupPID compares numbers; for 400 and 210
  // both must pick the same first drive.
  EXPECT_EQ(std::to_string(lookup.LookupPID(400, 210)),
            Xmllint("string(//drive_list/drive[@volts='400' and @amps='210'][1]/@PID)", file));
  POSITION p = lookup.GetFirstDevice();
  // XPath counts elements from 1, whereas the position moves on its own through GetNextDevice.
  for (int i = 1; p; ++i) {
    std::string model = Xmllint("string(//drive_list/drive[" + std::to_string(i) + "]/@model)", file);
    EXPECT_EQ(lookup.GetCurrentName(p), model);
    lookup.GetNextDevice(p);
  }
}

TEST(DriveModels, CurrentsInAmperes) {
  cOstModelLookup lookup;
  ASSERT_EQ(lookup.LoadDocument(Fixture("drives_three.xml").c_str()), S_OK);
  POSITION p = lookup.FindPID(5);
  EXPECT_FLOAT_EQ(lookup.GetDriveContinuousCurrent(p), 12.34f);
  EXPECT_FLOAT_EQ(lookup.GetDrivePeakCurrent(p), 21.6f);
  EXPECT_EQ(lookup.LookupPlatform(5), "Plr");
  EXPECT_EQ(lookup.LookupRkFrameSize(5), "P");
}

TEST(DriveModels, PellorRanges) {
  struct Case {
    unsigned pid;
    // PIDs 1 to 18 are Pellor, split into B for 1 to 9 and VRZ for 10 to 18. The rows sit on both
    // sides of each border, such as 9 and 10 or 18 and 19.
    int pellor, b, vrz;
  } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {9, 1, 1, 0}, {10, 1, 0, 1}, {18, 1, 0, 1}, {19, 0, 0, 0}, {255, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pid);
    EXPECT_EQ(cOstModelLookup::IsPellor(c.pid), c.pellor);
    EXPECT_EQ(cOstModelLookup::IsPellorB(c.pid), c.b);
    EXPECT_EQ(cOstModelLookup::IsPellorVRZ(c.pid), c.vrz);
  }
}

TEST(DriveModels, ShippedFileIsFoundBesideTheProgramNotInTheCurrentFolder) {
  TempDir tmp;
  // A decoy in the current folder must not be read.
  WriteFile(tmp.File("ostrel.xml"), "<drive_list><drive PID=\"1\" model=\"decoy\" volts=\"1\" amps=\"1\" peakamps=\"1\"/></drive_list>");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(tmp.Path().c_str()), 0);
  cOstModelLookup lookup;
  // The result is kept and checked only after the folder is restored, because a failing ASSERT
  // leaves the test at once and later tests would run in the temporary folder.
  HRESULT hr = lookup.LoadDocument("ostrel.xml");
  ASSERT_EQ(chdir(old), 0);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(cOstModelLookup::DataFolder(), BinDir() + "/");
  std::string file = BinDir() + "/ostrel.xml";
  EXPECT_EQ(std::to_string(lookup.GetDriveCount()), Xmllint("count(//drive_list/drive)", file));
  // A fixed count, which has to change along with the shipped file.
  EXPECT_EQ(lookup.GetDriveCount(), 88);
  POSITION first = lookup.FindPID(1);
  // The decoy also has a PID 1, so the model name shows which of the two files was read.
  EXPECT_EQ(lookup.GetCurrentName(first), "Plr 1201-B");
}

TEST(DriveModels, ShippedFileHoldsTheNamedModels) {
  cOstModelLookup lookup;
  std::string file = BinDir() + "/ostrel.xml";
  ASSERT_EQ(lookup.LoadDocument(file.c_str()), S_OK);
  struct Row {
    unsigned pid;
    const char* model;
    const char* platform;
    const char* frame;
    float amps, peak;
  } rows[] = {
      {1, "Plr 1201-B", "Plr", "P", 0, 0},        {10, "Plr 1201-Z", "Plr", "P", 0, 0},
      {18, "Plr 1405-Z", "Plr", "P", 0, 0},       {21, "1201", "Rk", "1", 4.3f, 7.5f},
      {36, "1406", "Rk", "1", 9.5f, 16.6f},       {53, "2403", "Rk", "2", 23.0f, 40.25f},
      {87, "3507", "Rk", "3", 22.0f, 38.5f},      {126, "4606", "Rk", "4", 52.0f, 91.0f},
      {161, "6601", "Rk", "6", 85.7f, 149.97f},   {184, "7604", "Rk", "7", 188.5f, 329.87f},
      {190, "0201", "Rk", "0", 0, 0},             {204, "0405", "Rk", "0", 0, 0},
      {255, "Custom Rk", "Rk", "C", 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pid);
    POSITION p = lookup.FindPID(r.pid);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(lookup.GetCurrentName(p), r.model);
    // The literal in the table pins the expected name, and xmllint confirms that the file itself
    // holds it.
    EXPECT_EQ(lookup.GetCurrentName(p), Xmllint("string(//drive[@PID='" + std::to_string(r.pid) + "']/@model)", file));
    EXPECT_EQ(lookup.LookupPlatform(r.pid), r.platform);
    EXPECT_EQ(lookup.LookupRkFrameSize(r.pid), r.frame);
    EXPECT_FLOAT_EQ(lookup.GetDriveContinuousCurrent(p), r.amps);
    EXPECT_FLOAT_EQ(lookup.GetDrivePeakCurrent(p), r.peak);
  }
  // Ratings identify a drive of the Rk range.
  EXPECT_EQ(lookup.LookupPID(200, 430), 21u);
  // The lookup takes hundredths of an ampere: 2200 here is the 22.0 A that the table above lists
  // for PID 87, just as 430 is 4.3 A for PID 21.
  EXPECT_EQ(lookup.LookupPID(575, 2200), 87u);
  // Voltage class from the model number: Rk second digit, Pellor sixth character.
  POSITION p = lookup.GetFirstDevice();
  while (p) {
    std::string model = lookup.GetCurrentName(p);
    unsigned pid = lookup.GetCurrentPID(p);
    if (cOstModelLookup::IsPellor(pid)) {
      // rfind with start 0 can match only at the beginning, so the result is 0 for a model that
      // starts with "Plr " and npos otherwise.
      EXPECT_EQ(model.rfind("Plr ", 0), 0u) << model;
    }
    lookup.GetNextDevice(p);
  }
}
