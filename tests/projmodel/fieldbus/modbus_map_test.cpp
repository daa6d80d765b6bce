// The Modbus map: suggestions, area rules and reservations, the range
// allocator (the cases of its description and a seeded random sequence
// against a set of used addresses), the registry table against bytes
// written by hand from its layout, malformed and colliding tables, and the
// CSV file read back by Python's csv module and imported from files it wrote.
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/ZentarVariables.h"
#include "projmodel/fieldbus/FieldbusTableCodec.h"
#include "projmodel/fieldbus/ModbusCsv.h"
#include "projmodel/fieldbus/ZentarModBus.h"
#include "registry/VariantInt.h"
#include "tests/projmodel/fieldbus/FieldbusFakes.h"
#include "tests/projmodel/fieldbus/PythonCsv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <random>
#include <set>

namespace {

// The stored map is two registry items, the bytes and the number of entries. The size of an entry
// is not stored but follows from both: length / count = 4 + 2 * depth, which is 14 bytes at depth
// 5. Tests that plant bytes must therefore set the count as well.
const Address kTableAt = Addr({ZentarModBus::kObject, ZentarModBus::kMappingTable});
const Address kSizeAt = Addr({ZentarModBus::kObject, ZentarModBus::kTableSize});

using namespace fieldbustest;

// Holds a map bound to a fake registry that writes into an array of the test. The nine variables
// cover the combinations the area rules tell apart: bits and registers, read-only and read/write,
// one or two registers, a type without an area (7) and a variable with no Modbus access (8).
class ModbusMap : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry works on this array itself, so a test can read the written bytes, or
        // replace them and call LoadFromRegistry, without going through the registry.
        reg.Table(kTableAt, &table);
        reg.Add(kSizeAt).attrs[ATTR_cvxValue] = 0;
        // The comma in the device name makes the CSV export quote that field.
        reg.Add(Addr({0x5006, 0x2001})).attrs[ATTR_cvxValue] = "Axis, left";
        reg.Variable(1, "Io.RwBool", kBool, kRW);
        reg.Variable(2, "Io.RoBool", kBool, kRO);
        reg.Variable(3, "Axis.RoInt16", kInt16, kRO);
        reg.Variable(4, "Axis.RwInt32", kInt32, kRW);
        reg.Variable(5, "Axis.RwInt16", kInt16, kRW);
        reg.Variable(6, "Axis.RoInt32", kInt32, kRO);
        reg.Variable(7, "Axis.Blob", kBlob, kRW);
        reg.Variable(8, "Axis.Hidden", kInt16, kRW, 0);
        reg.Variable(9, "Axis.RwInt32b", kInt32, kRW);
        // Comes last because binding also loads the map, which needs the table, its count and the
        // variables in place.
        ASSERT_EQ(map.SetRegistryPointer(&reg), 1);
    }
    int64_t TableSize() {
        TqlVariant v;
        reg.Find(kSizeAt.data())->Get(ATTR_cvxValue, v);
        // Stays at -1 when the value can not be converted, so a failure does not look like a count
        // of 0.
        int64_t n = -1;
        VariantToInt64(v, n);
        return n;
    }
    // Lists the free addresses of one area singly; the area is named by its first address. An
    // insert that fails means two free ranges overlap, which would let one register be given out
    // twice.
    std::set<uint32_t> FreeAddresses(uint32_t area) {
        std::set<uint32_t> out;
        for (const auto& r : map.GetArea(area).FreeRanges())
            for (uint32_t a = r.first; a < r.End(); ++a) EXPECT_TRUE(out.insert(a).second) << "free twice: " << a;
        return out;
    }
    CByteArray table;
    FieldbusRegistry reg;
    ZentarModBus map;
};

TEST_F(ModbusMap, SuggestionsOfAFreshMapAndTheNextRegister) {
    EXPECT_EQ(map.SuggestAddress(1, 0), 1u);
    EXPECT_EQ(map.SuggestAddress(2, 0), 10001u);
    EXPECT_EQ(map.SuggestAddress(3, 0), 30001u);
    EXPECT_EQ(map.SuggestAddress(4, 0), 40001u);
    EXPECT_EQ(map.SuggestAddress(7, 0), 0u) << "a blob has no area";
    EXPECT_EQ(map.SuggestAddress(8, 0), 0u) << "no Modbus access";
    // Address 0 asks the map to use its own suggestion. The Int32 gets 40001 and 40002, so the
    // next free register is 40003.
    ASSERT_EQ(map.AssignVariable(4, 0), 1);
    EXPECT_EQ(map.FindAssignment(4)->count, 2);
    EXPECT_EQ(map.SuggestAddress(5, 0), 40003u);
    EXPECT_EQ(map.SuggestAddress(4, 0), 0u) << "assigned already";
}

TEST_F(ModbusMap, AreaRulesReservationsAndBlocks) {
    // A read/write register variable may go into the read-only area (4 at 30001), but not the
    // reverse (3 at 40001). The ends of the areas are reserved from 39900 and from 49500: the
    // one-register variable 3 fits at 39899, while variable 6 would need 39900 too. Here, unlike
    // in AssignVariable, address 0 is no request for a suggestion and is refused.
    struct Case {
        int handle;
        uint32_t address;
        int accepted;
    } cases[] = {
        {4, 30001, 1}, {4, 10001, 0}, {3, 40001, 0}, {1, 10001, 1}, {1, 30001, 0}, {2, 1, 0},
        {3, 39899, 1}, {6, 39899, 0}, {3, 39900, 0}, {3, 39998, 0}, {3, 39999, 0}, {5, 49499, 1},
        {5, 49500, 0}, {5, 49998, 0}, {5, 49999, 0}, {1, 9999, 0}, {2, 19999, 0}, {5, 0, 0},
        {5, 20000, 0}, {7, 40001, 0}, {8, 40001, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.CanAssign(c.handle, c.address, 0), c.accepted) << "handle " << c.handle << " at " << c.address;
    // Where the description states no Modbus access, a readable parameter is
    // reachable by its type; one that states none stays out.
    reg.Variable(12, "Axis.Unstated", kInt16, kRO, -1);
    // The -1 leaves the Modbus access unstated, so the ordinary access flags decide: variable 12
    // is readable and gets 30001, variable 13 has none and stays out.
    EXPECT_EQ(map.SuggestAddress(12, 0), 30001u);
    reg.Variable(13, "Axis.UnstatedNoAccess", kInt16, 0, -1);
    EXPECT_EQ(map.SuggestAddress(13, 0), 0u);
    uint32_t low = 0, high = 0;
    map.GetAddressRange(4, low, high);
    // These are outer bounds across both register areas, not a list of what is accepted: 49500 is
    // inside them and was refused above.
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(30001u, 49500u));
    map.GetAddressRange(7, low, high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(0u, 0u));
}

TEST_F(ModbusMap, ABlockMustLieWhollyInOneFreeRange) {
    // Leaves 40010 as a gap of one register. Variable 9 needs 40010 and 40011 and is refused, the
    // one-register variable 10 fits.
    ASSERT_EQ(map.AssignVariable(5, 40011), 1);
    EXPECT_EQ(map.CanAssign(9, 40010, 0), 0) << "its second register is used";
    EXPECT_EQ(map.CanAssign(3, 40010, 0), 0) << "read-only registers stay out of 40001";
    reg.Variable(10, "Axis.RwInt16b", kInt16, kRW);
    EXPECT_EQ(map.CanAssign(10, 40010, 0), 1);
    // A refused assignment must take nothing, or the next line would find 40010 used.
    EXPECT_EQ(map.AssignVariable(9, 40010), 0);
    EXPECT_EQ(map.AssignVariable(10, 40010), 1);
}

TEST_F(ModbusMap, FreeingBetweenTwoFreeRangesLeavesOne) {
    reg.Variable(10, "A.x", kInt16, kRW);
    reg.Variable(11, "A.y", kInt16, kRW);
    ASSERT_EQ(map.AssignVariable(5, 40001), 1);
    ASSERT_EQ(map.AssignVariable(10, 40002), 1);
    ASSERT_EQ(map.AssignVariable(11, 40003), 1);
    // The middle register is freed last on purpose. Freeing 40003 joins it to the free tail, which
    // leaves 40001 and the range from 40003 on either side of 40002; freeing 40002 has to merge
    // with both neighbours.
    ASSERT_EQ(map.UnassignVariable(5), 1);
    ASSERT_EQ(map.UnassignVariable(11), 1);
    ASSERT_EQ(map.UnassignVariable(10), 1);
    const auto& free = map.GetArea(40001).FreeRanges();
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(free[0].first, 40001u);
    // 40001 to 49499 is 9499 registers. With a missed merge there would be two or three ranges and
    // a long block could be refused although the registers are free.
    EXPECT_EQ(free[0].count, 9499u);  // up to the reservation at 49500
    EXPECT_EQ(map.UnassignVariable(10), 0);
    EXPECT_EQ(map.GetArea(40001).UsedRanges().size(), 1u) << "only the reservation";
}

TEST_F(ModbusMap, AVariableIsNeverAssignedTwice) {
    ASSERT_EQ(map.AssignVariable(5, 40001), 1);
    // To move a variable it has to be unassigned first: another address is refused, and so is 0,
    // which would otherwise pick a free one.
    EXPECT_EQ(map.CanAssign(5, 40100, 0), 0);
    EXPECT_EQ(map.AssignVariable(5, 40100), 0);
    EXPECT_EQ(map.AssignVariable(5, 0), 0);
    EXPECT_EQ(map.GetCount(), 1);
    ASSERT_EQ(map.UnassignVariable(5), 1);
    EXPECT_EQ(map.UnassignVariable(5), 0);
    // The full 9499 registers are back, so the refused attempts kept nothing.
    EXPECT_EQ(FreeAddresses(40001).size(), 9499u);
}

// Random assignments and removals of 1-, 2- and 4-byte and text variables,
// each answer checked against a set of used addresses kept beside the map.
TEST_F(ModbusMap, RandomSequenceAgreesWithAReferenceSet) {
    const int types[] = {kInt8, kInt16, kInt32, kString};
    // A fixed seed, and std::mt19937 gives the same numbers with each standard library, so a
    // failing step can be repeated.
    std::mt19937 random(20261214);
    std::map<int, uint32_t> sizes;
    for (int h = 100; h < 160; ++h) {
        auto& v = reg.Variable(h, "R.v" + std::to_string(h), types[h % 4], kRW);
        if (types[h % 4] == kString) v.attrs[ATTR_Max] = 5 + h % 7;
        // The sizes are taken from the map itself. The reference set therefore checks where blocks
        // are placed and freed, not how large a variable is.
        sizes[h] = map.GetVariableSize(h);
    }
    std::set<uint32_t> used;  // holding registers taken, reservation included
    // 500 reserved registers. With the 9499 free ones they make up the 9999 of the area.
    for (uint32_t a = 49500; a <= 49999; ++a) used.insert(a);
    std::map<int, uint32_t> placed;
    for (int step = 0; step < 3000; ++step) {
        const int h = 100 + static_cast<int>(random() % 60);
        // A placed variable is removed about one time in three. Otherwise it goes on to the other
        // branch, where assigning it again has to be refused.
        if (placed.count(h) && random() % 3 == 0) {
            ASSERT_EQ(map.UnassignVariable(h), 1);
            // Sizes are in bytes and a register holds two, so odd sizes round up: 5 bytes take (5
            // + 1) / 2 = 3 registers.
            for (uint32_t a = placed[h]; a < placed[h] + (sizes[h] + 1) / 2; ++a) used.erase(a);
            placed.erase(h);
        } else {
            // Sixty variables compete for start addresses 40001 to 40060, so refusals and gaps of
            // different lengths come up often. Over the whole area nearly every attempt would
            // succeed.
            const uint32_t at = 40001 + static_cast<uint32_t>(random() % 60);
            const uint32_t n = (sizes[h] + 1) / 2;
            // The expected answer is worked out without the map: the variable is not placed yet
            // and each register of its block is unused.
            bool fits = !placed.count(h);
            for (uint32_t a = at; fits && a < at + n; ++a) fits = !used.count(a) && a <= 49999;
            ASSERT_EQ(map.AssignVariable(h, at), fits ? 1 : 0) << "step " << step << " handle " << h << " at " << at;
            if (fits) {
                placed[h] = at;
                for (uint32_t a = at; a < at + n; ++a) used.insert(a);
            }
        }
        // Expanding the ranges into single addresses is slow, so it is done every 100 steps and
        // once more after the last.
        if (step % 100 == 0 || step == 2999) {
            const std::set<uint32_t> free = FreeAddresses(40001);
            // The right total alone would not do, as one address could be lost and another counted
            // twice. With the check below that no used address is free, the two sets split the
            // area exactly.
            ASSERT_EQ(free.size() + used.size(), 9999u) << "step " << step;
            for (uint32_t a : used) ASSERT_FALSE(free.count(a)) << a;
        }
    }
    // The chain is sorted and the table holds the same map, entry by entry.
    ASSERT_EQ(map.GetCount(), static_cast<int>(placed.size()));
    ASSERT_EQ(table.size(), placed.size() * 14);
    uint32_t previous = 0;
    for (size_t i = 0; i < map.GetAssignments().size(); ++i) {
        const auto& a = map.GetAssignments()[i];
        EXPECT_GT(a.address, previous);
        previous = a.address;
        EXPECT_EQ(placed.at(a.handle), a.address);
        // The address is stored high byte first: 0x9C 0x41 is 0x9C41 = 40001. The shift binds
        // tighter than the or, so no brackets are needed.
        EXPECT_EQ(table[i * 14] << 8 | table[i * 14 + 1], a.address);
    }
}

TEST_F(ModbusMap, TheTableIsTheRegistrysOwnArrayAndItsCount) {
    // Assigned out of order on purpose: the table has to come out sorted by address, 10001 ahead
    // of 40003.
    ASSERT_EQ(map.AssignVariable(4, 40003), 1);
    ASSERT_EQ(map.AssignVariable(2, 10001), 1);
    const CByteArray expected = {
        0x27, 0x11, 0x00, 0x01, 0x50, 0x01, 0x20, 0x02, 0, 0, 0, 0, 0, 0,  // 10001, 1, 0x5001 0x2002
        0x9C, 0x43, 0x00, 0x02, 0x50, 0x01, 0x20, 0x04, 0, 0, 0, 0, 0, 0,  // 40003, 2, 0x5001 0x2004
    };
    EXPECT_EQ(table, expected);
    EXPECT_EQ(TableSize(), 2);
    EXPECT_EQ(map.IsWritten(), 1);

    // Loaded again into a fresh map: the same assignments, nothing rewritten.
    ZentarModBus again;
    // Forgets the writes made so far, so that a write caused by the load alone would show up.
    reg.sets.clear();
    ASSERT_EQ(again.SetRegistryPointer(&reg), 1);
    ASSERT_EQ(again.GetCount(), 2);
    EXPECT_EQ(again.GetAssignments()[0].userName, "Io.RoBool");
    EXPECT_EQ(again.FindAssignment(4)->address, 40003);
    EXPECT_EQ(again.IsWritten(), 0);
    EXPECT_TRUE(reg.sets.empty());
    // 40001 is still free below the loaded block. 40004 is refused because the entry's count of 2
    // covers it, although no entry starts there.
    EXPECT_EQ(again.SuggestAddress(5, 0), 40001u);
    EXPECT_EQ(again.CanAssign(5, 40004, 0), 0);
}

TEST_F(ModbusMap, ATableOfDepthFourIsRewrittenAtDepthFive) {
    // 12 bytes for one entry give a depth of (12 - 4) / 2 = 4. The load accepts it and writes it
    // back with a fifth id of zero. The array was replaced after binding, hence the explicit load.
    table = {0x9C, 0x41, 0x00, 0x01, 0x50, 0x01, 0x20, 0x05, 0x00, 0x00, 0x00, 0x00};
    reg.Add(kSizeAt).attrs[ATTR_cvxValue] = 1;
    std::string error;
    map.LoadFromRegistry(error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(map.GetCount(), 1);
    const CByteArray expected = {0x9C, 0x41, 0x00, 0x01, 0x50, 0x01, 0x20, 0x05, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(table, expected);
}

TEST_F(ModbusMap, MalformedTablesAreReportedAndLeftAlone) {
    const CByteArray entry = {0x9C, 0x41, 0x00, 0x01, 0x50, 0x01, 0x20, 0x05, 0, 0, 0, 0, 0, 0};
    // Each case fails when the entry size is worked out. 42 bytes in 4 entries is no whole number,
    // 13 bytes leave an odd 9 for the ids, and 10, 16 and 18 bytes give depths 3, 6 and 7, where 4
    // and 5 are the ones accepted. Two bytes for 4 entries leave no room for an entry at all.
    struct Case {
        const char* what;
        CByteArray bytes;
        int count;
    } cases[] = {
        {"count 0", entry, 0},
        {"negative count", entry, -3},
        {"length not divided", CByteArray(entry.begin(), entry.end() - 1), 1},
        {"three entries of 14 counted as 4", CByteArray(42, 0x11), 4},
        {"depth 3", CByteArray(10, 0), 1},
        {"depth 6", CByteArray(16, 0x41), 1},
        {"depth 7", CByteArray(18, 0), 1},
        {"shorter than a head", CByteArray(3, 1), 1},
        {"more entries than bytes", CByteArray(2, 1), 4},
    };
    for (const Case& c : cases) {
        table = c.bytes;
        reg.Add(kSizeAt).attrs[ATTR_cvxValue] = c.count;
        std::string error;
        map.LoadFromRegistry(error);
        EXPECT_NE(error.find("The Modbus map was not loaded"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(map.GetCount(), 0) << c.what;
        // A table that could not be read is not written back, so its bytes survive the failed
        // load. The map itself is empty but usable and suggests as a fresh one does.
        EXPECT_EQ(table, c.bytes) << c.what;
        EXPECT_EQ(map.SuggestAddress(5, 0), 40001u) << c.what;
    }
}

TEST_F(ModbusMap, CollidingAndVanishedEntriesAreDroppedAndReported) {
    // 40001 Int32 (2), 40002 Int16 collides, 40001 again, a gone variable,
    // the same variable twice, and a count that does not match the size.
    auto entry = [](uint16_t address, uint16_t count, RegistryIdType item) {
        CByteArray e;
        fieldbus::AppendModbusEntry(e, {address, count, {0x5001, item, 0, 0, 0}}, 5);
        return e;
    };
    table.clear();
    for (const CByteArray& e : {entry(40001, 2, 0x2004), entry(40002, 1, 0x2005), entry(40001, 2, 0x2009),
                                entry(40020, 1, 0x2077), entry(40030, 2, 0x2004), entry(40040, 1, 0x2009),
                                entry(30005, 1, 0x2003)})
        table.insert(table.end(), e.begin(), e.end());
    // Has to match the seven entries above, or the whole table would be refused for its length
    // before a single entry is looked at.
    reg.Add(kSizeAt).attrs[ATTR_cvxValue] = 7;
    std::string error;
    map.LoadFromRegistry(error);
    // Of seven entries two remain. Variable 4 keeps its first place and loses the second at 40030.
    // The entry at 30005 comes last although its address is the lowest, and is still taken: the
    // stored order need not be sorted.
    ASSERT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map.FindAssignment(4)->address, 40001);
    EXPECT_EQ(map.FindAssignment(3)->address, 30005);
    for (const char* text : {"address 40002: Axis.RwInt16 collides", "address 40001: Axis.RwInt32b collides",
                             "address 40020: the variable is gone", "address 40030: Axis.RwInt32 collides",
                             "address 40040: Axis.RwInt32b collides"})
        EXPECT_NE(error.find(text), std::string::npos) << text << " in " << error;
    // Two entries of 14 bytes: the cleaned map was written back, along with its new count.
    EXPECT_EQ(table.size(), 28u);
    EXPECT_EQ(TableSize(), 2);
    // Every remaining assignment can be freed again.
    EXPECT_EQ(map.UnassignVariable(4), 1);
    EXPECT_EQ(map.UnassignVariable(3), 1);
    // The dropped entries left no register marked as used, or fewer than 9499 would be free.
    EXPECT_EQ(FreeAddresses(40001).size(), 9499u);
}

// Entries the map would not take by drag and drop: a read-only variable at
// a writable register, a register variable at a coil, a Boolean at a
// register, a variable without Modbus access. Each is dropped and reported;
// the table is written back without them.
TEST_F(ModbusMap, EntriesTheMapWouldRefuseAreDroppedAndReported) {
    auto entry = [](uint16_t address, uint16_t count, RegistryIdType item) {
        CByteArray e;
        fieldbus::AppendModbusEntry(e, {address, count, {0x5001, item, 0, 0, 0}}, 5);
        return e;
    };
    table.clear();
    for (const CByteArray& e : {entry(40001, 1, 0x2003), entry(5, 1, 0x2005), entry(40010, 1, 0x2001),
                                entry(40020, 1, 0x2008), entry(40030, 1, 0x2005)})
        table.insert(table.end(), e.begin(), e.end());
    reg.Add(kSizeAt).attrs[ATTR_cvxValue] = 5;
    std::string error;
    map.LoadFromRegistry(error);
    // Variable 5 appears twice. Its entry at coil 5 is refused without marking the variable as
    // assigned, so the later entry at 40030 is taken.
    ASSERT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.FindAssignment(5)->address, 40030);
    for (const char* text : {"address 40001: the map does not take Axis.RoInt16 there",
                             "address 5: the map does not take Axis.RwInt16 there",
                             "address 40010: the map does not take Io.RwBool there",
                             "address 40020: the map does not take Axis.Hidden there"})
        EXPECT_NE(error.find(text), std::string::npos) << text << " in " << error;
    EXPECT_EQ(TableSize(), 1);
}

TEST_F(ModbusMap, AssignManySumsIn32BitsAndReportsAPartialFailure) {
    // Three texts of 30000 bytes: 45000 registers, which a 16-bit sum would
    // have made 12232 and let through.
    for (int h = 20; h < 23; ++h) reg.Variable(h, "T.t" + std::to_string(h), kString, kRW).attrs[ATTR_Max] = 30000;
    // Each element is a handle, a size in bytes and an address. The sizes add up to 90000 bytes,
    // 45000 registers; in 16 bits that is 90000 - 65536 = 24464 bytes, or 12232. The sum is tested
    // before the first assignment, which is why nothing has been placed afterwards.
    std::vector<ZentarModBus::ModbusAddress> texts{{20, 30000, 0}, {21, 30000, 0}, {22, 30000, 0}};
    EXPECT_EQ(map.AssignVariables(texts, 40001), 0);
    EXPECT_EQ(map.GetCount(), 0);

    plat::ScopedMessageBoxAnswer boxes(IDOK);
    // Variable 5 takes 40001 and variable 3 is refused at 40002. The run stops there: variable 9
    // would be allowed in this area but is not tried, and what was placed before the failure
    // stays.
    std::vector<ZentarModBus::ModbusAddress> mixed{{5, 2, 0}, {3, 2, 0}, {9, 4, 0}};
    EXPECT_EQ(map.AssignVariables(mixed, 40001), 3) << "the read-only register cannot follow into 40001";
    EXPECT_EQ(map.GetCount(), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Failed to assign Modbus Address 40002 to the Variable - \"Axis.RoInt16\"");
    EXPECT_EQ(map.AssignVariables({}, 40001), 0);

    std::vector<ZentarModBus::ModbusAddress> bits, roBits, roRegs, rwRegs;
    // The read-only bits are the first list handed over, the writable ones the second. Variables 7
    // and 8 have no area to go to and turn up in none of the four lists.
    map.GroupUnassignedByArea({1, 2, 3, 4, 5, 6, 7, 8}, roBits, bits, roRegs, rwRegs);
    auto handles = [](const std::vector<ZentarModBus::ModbusAddress>& l) {
        std::vector<uint32_t> out;
        for (const auto& r : l) out.push_back(r.first);
        return out;
    };
    EXPECT_EQ(handles(bits), std::vector<uint32_t>{1});
    EXPECT_EQ(handles(roBits), std::vector<uint32_t>{2});
    EXPECT_EQ(handles(roRegs), (std::vector<uint32_t>{3, 6}));
    EXPECT_EQ(handles(rwRegs), std::vector<uint32_t>{4}) << "5 is assigned";
    // The count in these lists is in bytes, 4 for an Int32, whereas the count of an assignment is
    // in registers, 2 for the same variable.
    EXPECT_EQ(rwRegs[0].count, 4u);
}

TEST_F(ModbusMap, SendToRegistryDropsVanishedVariables) {
    ASSERT_EQ(map.AssignVariable(4, 40001), 1);
    ASSERT_EQ(map.AssignVariable(5, 40003), 1);
    // The variable disappears while the map still holds 40001 and 40002 for it. SendToRegistry
    // finds that out before it writes.
    reg.Remove(4);
    EXPECT_EQ(map.SendToRegistry(), 1);
    ASSERT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.GetAssignments()[0].handle, 5);
    EXPECT_EQ(table.size(), 14u);
    EXPECT_EQ(TableSize(), 1);
    // Variable 9 needs two registers and gets exactly the two that the vanished variable gave up.
    EXPECT_EQ(map.SuggestAddress(9, 0), 40001u);
}

TEST_F(ModbusMap, ClearAndNoVariablesInterface) {
    ASSERT_EQ(map.AssignVariable(4, 40001), 1);
    map.ClearAssignments();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(TableSize(), 0);
    // Clearing removes assignments but keeps the reservation at the end of the area.
    EXPECT_EQ(map.GetArea(30001).UsedRanges().size(), 1u);

    FieldbusRegistry none;
    // Without the variables interface no handle can be looked up. Binding then returns 0, a load
    // reports the reason and a suggestion answers 0, the same value as for a variable that has no
    // area.
    none.variablesAvailable = false;
    ZentarModBus lonely;
    EXPECT_EQ(lonely.SetRegistryPointer(&none), 0);
    std::string error;
    lonely.LoadFromRegistry(error);
    EXPECT_EQ(error, "Internal error: Must have a valid IVariable pointer");
    EXPECT_EQ(lonely.SuggestAddress(4, 0), 0u);
}

// ---- CSV ----

class ModbusCsvFile : public ModbusMap {
protected:
    void SetUp() override {
        // The base fixture goes first, since the dictionary is set up from an application that
        // already has the filled registry. The map gets the dictionary last and uses it to find
        // variables by name.
        ModbusMap::SetUp();
        app.Initialize(&reg, nullptr, nullptr, nullptr);
        ASSERT_EQ(dict.SetupZentarVariables(&app), 1);
        map.SetVariableDictionary(&dict);
        path = testing::TempDir() + "modbus_map.csv";
    }
    void TearDown() override { std::remove(path.c_str()); }
    CUApp app;
    ZentarVariables dict;
    std::string path;
};

TEST_F(ModbusCsvFile, ExportIsReadByPythonsCsvModule) {
    // A comma and quotes in the unit test the quoting. The comma in the help text is a different
    // case: the export turns it into a semicolon.
    reg.vars.vars[4].attrs[ATTR_UnitString] = "rev, \"mech\"";
    reg.vars.vars[4].attrs[ATTR_HelpString] = "Speed, scaled";
    ASSERT_EQ(map.AssignVariable(4, 40005), 1);
    ASSERT_EQ(map.AssignVariable(2, 10001), 1);
    ASSERT_EQ(map.ExportModbusCsv(path), 1);
    // Binary mode keeps the line ends as written, so the check of the first lines also covers the
    // CRLF.
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.rfind("; Coldmere Caldris Pro ModBus Table\r\n[MODBUS]  ; Table Format Type definition\r\n", 0), 0u);
    // The reader is Python's csv module and not the parser of this program, so an error made alike
    // in writing and reading would still be noticed. Comparing each row's length with the heading
    // catches a shifted column.
    const std::string out = RunPython(R"(import csv, sys
rows = [r for r in csv.reader(open(sys.argv[1], newline='')) if r and not r[0].startswith(';') and r[0] != '[MODBUS]  ; Table Format Type definition']
assert len(rows) == 2, rows
assert rows[0][0] == 'Io.RoBool' and rows[0][3] == '10001', rows[0]
assert rows[1][:4] == ['Axis.RwInt32', 'INT32', 'Axis, left', '40005'], rows[1]
assert rows[1][6] == 'rev, "mech"', rows[1]
assert rows[1][5] == 'RW', rows[1]
# Every field stands under its heading.
heading = next(r for r in csv.reader(open(sys.argv[1], newline='')) if r and r[0] == ';Variable')
heading[0] = heading[0][1:]
assert all(len(r) == len(heading) for r in rows), (heading, rows)
named = dict(zip(heading, rows[1]))
assert named['Initialize to'].strip().startswith('Initialized to'), named
assert named['Range'].strip().startswith('Range'), named
assert named['Help'] == 'Speed; scaled', named
print('ok')
)", path);
    EXPECT_EQ(out, "ok\n") << content;
}

TEST_F(ModbusCsvFile, ImportsAFileWrittenByPythonAndItsOwnExport) {
    const std::string out = RunPython(R"(import csv, sys
with open(sys.argv[1], 'w', newline='') as f:
    f.write('; written by a script\r\n[MODBUS]\r\n')
    w = csv.writer(f)
    w.writerow(['Axis.RwInt32', 'INT32', '', '40011', '0', 'RW', '', '', 'Initialized to: 1, 2', 'Range: n/a', 'help; more'])
    w.writerow(['Io.RwBool', 'BOOL', 'Axis, "left"', '7', '0', 'RW'])
    w.writerow([' Axis.RoInt16 ', 'INT16', 'x', ' 30002 '])
print('ok')
)", path);
    ASSERT_EQ(out, "ok\n");
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    // The first row has an empty device name, the second a quoted one with a comma, and the third
    // blanks around its name and address, which are trimmed.
    ASSERT_EQ(map.ImportModbusCsv(path), 1);
    // The message is built only when the check fails, that is when there is a first box to read.
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
    ASSERT_EQ(map.GetCount(), 3);
    EXPECT_EQ(map.FindAssignment(4)->address, 40011) << "an empty Device Name keeps the columns in place";
    EXPECT_EQ(map.FindAssignment(1)->address, 7);
    EXPECT_EQ(map.FindAssignment(3)->address, 30002);
    ASSERT_FALSE(reg.vars.levels.empty());
    EXPECT_EQ(reg.vars.levels.back(), std::make_pair(15, 2));

    // Our export, imported into an empty map, gives the same map.
    ASSERT_EQ(map.ExportModbusCsv(path), 1);
    // A copy is needed: clearing the map empties the registry's array, which is this same object.
    const CByteArray before = table;
    map.ClearAssignments();
    ASSERT_EQ(map.ImportModbusCsv(path), 1);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(table, before);
}

TEST_F(ModbusCsvFile, BadLinesAreReportedOnceInOneBox) {
    std::ofstream(path, std::ios::binary) << "[MODBUS]\r\n"
                                             "Axis.RwInt32,INT32,dev,105537,0\r\n"   // would wrap to 40001
                                             "Axis.RwInt32,INT32,dev,-40001,0\r\n"
                                             "Axis.RwInt32,INT32,dev,4e4,0\r\n"
                                             "Axis.RwInt32,INT32,dev\r\n"           // no address column
                                             "Nobody.Here,INT32,dev,40001\r\n"
                                             "Axis.RoInt16,INT16,dev,40001\r\n"      // read-only into 40001
                                             "Axis.RwInt16,INT16,dev,40021\r\n"
                                             "Axis.RwInt16,INT16,dev,40031\r\n"      // assigned already
                                             "\"Axis.RwInt32b\",INT32,\"a \"\"b\"\"\r\nc\",40040\r\n"
                                             ",,,\r\n"
                                             "\"Axis.RwInt32b\",INT32,\"a \"\"b\"\", c\",40050\r\n";
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    ASSERT_EQ(map.ImportModbusCsv(path), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].type & MB_ICONWARNING, MB_ICONWARNING);
    // The box text is split into lines and compared as a whole, so the order of the messages,
    // which is that of the file, is checked too.
    std::vector<std::string> texts;
    std::istringstream lines(boxes.Shown()[0].text);
    for (std::string line; std::getline(lines, line);) texts.push_back(line);
    const std::vector<std::string> expected = {
        "Modbus Address 105537 can not be assigned to the Variable - \"Axis.RwInt32\"",
        "Modbus Address -40001 can not be assigned to the Variable - \"Axis.RwInt32\"",
        "Modbus Address 4e4 can not be assigned to the Variable - \"Axis.RwInt32\"",
        "Modbus Address (none) can not be assigned to the Variable - \"Axis.RwInt32\"",
        "Unable to find Variable - \"Nobody.Here\"",
        "Modbus Address 40001 can not be assigned to the Variable - \"Axis.RoInt16\"",
        "Modbus Address 40031 can not be assigned to the Variable - \"Axis.RwInt16\"",
        "A quote is not closed on line 10 - \"Axis.RwInt32b\",INT32,\"a \"\"b\"\"",
        "Unable to find Variable - \"c\"\"",
        "Unable to find Variable - \"\"",
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map.FindAssignment(5)->address, 40021);
    EXPECT_EQ(map.FindAssignment(9)->address, 40050) << "a quoted field holds commas and doubled quotes";
    // Four rows name this variable and each has an unusable address. In 16 bits 105537 would be
    // 105537 - 65536 = 40001, a valid register.
    EXPECT_FALSE(map.IsVariableAssigned(4));
}

// Hostile files: thousands of bad rows, an unclosed quote, a key line that
// is a data row, a first record of megabytes. Each box stays small, each bad
// row is told once, and the good rows are kept.
TEST_F(ModbusCsvFile, HostileFilesGiveOneSmallBoxAndKeepTheGoodRows) {
    std::string content = "[MODBUS]\r\nAxis.RwInt16,INT16,dev,40021\r\n";
    for (int i = 0; i < 5000; ++i) content += "Nobody" + std::to_string(i) + ",INT16,dev,40001\r\n";
    content += "\"Axis.RwInt32\",INT32,\"dev,40041\r\n"  // never closed: ends at its line
               "Axis.RwInt32b,INT32,dev,40051\r\n";
    std::ofstream(path, std::ios::binary) << content;
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    ASSERT_EQ(map.ImportModbusCsv(path), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const std::string& text = boxes.Shown()[0].text;
    // Each listed message ends in a line break and the closing line has none, so the number of
    // breaks is the number of messages shown.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(fieldbus::kCsvLinesShown));
    EXPECT_EQ(text.rfind("Unable to find Variable - \"Nobody0\"\n", 0), 0u) << text;
    // 5000 unknown names and one unclosed quote make 5001 messages; ten are listed and 4991 are
    // left over.
    EXPECT_NE(text.find("\nand 4991 more"), std::string::npos) << text;
    EXPECT_EQ(map.FindAssignment(5)->address, 40021);
    ASSERT_NE(map.FindAssignment(9), nullptr) << "the row after the unclosed quote is read";
    EXPECT_EQ(map.FindAssignment(9)->address, 40051);
    EXPECT_FALSE(map.IsVariableAssigned(4)) << "the unclosed quote took the address into its field";

    // A data row holding the key word is no key line.
    map.ClearAssignments();
    // The key word stands in a later field, joined to a name, and inside a quoted field. In each
    // case the line is refused as a key line and the valid row after it is not assigned either.
    for (const char* first : {"Axis.RwInt16,INT16,[MODBUS],40021", "[MODBUS]Axis.RwInt16,INT16,dev,40021",
                              "\"a,[MODBUS]\",INT16,dev,40021"}) {
        SCOPED_TRACE(first);
        std::ofstream(path, std::ios::binary) << first << "\r\nAxis.RwInt32,INT32,dev,40041\r\n";
        // A nested recorder starts with its own empty list, so the box counted here is not the one
        // shown earlier in this test.
        plat::ScopedMessageBoxAnswer refused(IDOK);
        ASSERT_EQ(map.ImportModbusCsv(path), 1);
        ASSERT_EQ(refused.Shown().size(), 1u);
        EXPECT_EQ(refused.Shown()[0].text.rfind("The Modbus CSV file is missing the Key word [MODBUS]", 0), 0u);
        EXPECT_EQ(map.GetCount(), 0);
    }
    // The key line may carry empty fields and a comment.
    std::ofstream(path, std::ios::binary) << " [MODBUS] ,, ; key\r\nAxis.RwInt32,INT32,dev,40041\r\n";
    {
        plat::ScopedMessageBoxAnswer none(IDOK);
        ASSERT_EQ(map.ImportModbusCsv(path), 1);
        EXPECT_TRUE(none.Shown().empty());
        EXPECT_EQ(map.GetCount(), 1);
    }

    // A first record as large as a file may be, without the key word: the box shows its start.
    map.ClearAssignments();
    // The quote, the filling and the five closing characters add up to 4 bytes under the bound.
    // The file is therefore read and refused for its first record, not for its size.
    std::ofstream(path, std::ios::binary) << "\"" << std::string(fieldbus::kMaxModbusCsvBytes - 10, 'x') << "\",1\r\n";
    plat::ScopedMessageBoxAnswer big(IDOK);
    ASSERT_EQ(map.ImportModbusCsv(path), 1);
    ASSERT_EQ(big.Shown().size(), 1u);
    // Only the start of the record is quoted, so the box stays short however long the record is.
    EXPECT_LT(big.Shown()[0].text.size(), 300u);
    EXPECT_NE(big.Shown()[0].text.find("xxx... ."), std::string::npos);
    // A first record whose quote is not closed on its line is shown on one line.
    std::ofstream(path, std::ios::binary) << "\"a\r\n\r\nb\",1\r\n";
    plat::ScopedMessageBoxAnswer lines(IDOK);
    ASSERT_EQ(map.ImportModbusCsv(path), 1);
    ASSERT_EQ(lines.Shown().size(), 1u);
    // The message quotes a record that came from a broken line, and must not carry the line break
    // into the box.
    EXPECT_EQ(lines.Shown()[0].text.find('\n'), std::string::npos) << lines.Shown()[0].text;
}

TEST_F(ModbusCsvFile, TheExportReplacesTheFileWholeAndNeverThroughALink) {
    const std::string target = testing::TempDir() + "modbus_map_target.csv";
    std::ofstream(target, std::ios::binary) << "keep";
    // symlink fails when the path already exists, so a file left there has to go first.
    std::remove(path.c_str());
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ASSERT_EQ(map.AssignVariable(4, 40005), 1);
    ASSERT_EQ(map.ExportModbusCsv(path), 1);
    std::ifstream kept(target, std::ios::binary);
    // The target still holds its old text: the export did not write through the link.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "keep");
    struct stat st {};
    // lstat looks at the path itself. stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself was replaced by the file";
    std::remove(target.c_str());
}

TEST_F(ModbusCsvFile, AFileWithoutTheKeyWordAssignsNothing) {
    // The key word is in the file, but after the first data row. It has to come before any row
    // that is not a comment.
    std::ofstream(path, std::ios::binary) << "; comment only\r\n\r\nAxis.RwInt32,INT32,dev,40001\r\n[MODBUS]\r\n";
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    // The result says whether the file could be read, not whether anything was assigned: 1 here
    // with no assignment, 0 below for a path that can not be opened. Both failed opens add a box,
    // which makes three.
    ASSERT_EQ(map.ImportModbusCsv(path), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The Modbus CSV file is missing the Key word [MODBUS] before the uncommented "
                                     "line file format Axis.RwInt32,INT32,dev,40001 .");
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.ImportModbusCsv(testing::TempDir() + "no/such/file.csv"), 0);
    EXPECT_EQ(map.ExportModbusCsv(testing::TempDir() + "no/such/file.csv"), 0);
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[1].text.rfind("Unable to open file - ", 0), 0u);
}

// The file is read line by line: a stray quote, wherever it is closed or
// not, costs its own line only, told in the box; empty, blank and long lines
// cost nothing; a file above the bound is refused whole, naming the file.
TEST_F(ModbusCsvFile, AStrayQuoteCostsItsOwnLineOnly) {
    const std::string head = "; the \"drive\" map\r\n[MODBUS]\r\n";
    const std::string bool1 = "Io.RwBool,BOOL,dev,1\r\n", int32 = "Axis.RwInt32,INT32,dev,40001\r\n",
                      int16 = "Axis.RwInt16,INT16,dev,40021\r\n", int32b = "Axis.RwInt32b,INT32,dev,40041\r\n",
                      ro16 = "Axis.RoInt16,INT16,dev,30001\r\n";
    const std::string rest = int16 + int32b + ro16;
    std::string overBound = head + bool1 + int32 + rest;
    while (overBound.size() <= fieldbus::kMaxModbusCsvBytes) overBound += "; " + std::string(1000, '-') + "\r\n";
    std::string atBound = head + bool1 + int32 + rest;
    // One semicolon plus (bound - size - 1) blanks brings the file to exactly the bound, which is
    // still accepted. The loop above stops at the first size beyond it.
    atBound += ";" + std::string(fieldbus::kMaxModbusCsvBytes - atBound.size() - 1, ' ');
    // One megabyte. The long-line case uses it three times, which still leaves the file below the
    // bound.
    const std::string longText(1 << 20, 'x');
    struct Case {
        const char* what;
        std::string content;
        std::vector<int> lost;           // handles of the rows not taken
        std::vector<std::string> box;    // the lines of the one box, none when empty
    };
    // A stray quote that closes on its own line is no quote error but moves the columns. In
    // Axis.RwInt32,"INT32,dev",40001 the second field is INT32,dev, so 40001 is third and the
    // address column is empty: (none). Only a quote still open at the line's end gets the message
    // with the line number.
    const Case cases[] = {
        {"a stray quote closed in a later line's comment",
         head + bool1 + "Axis.RwInt32,INT32,\"dev,40001\r\n" + rest + "; the \"drive\" map\r\n",
         {4},
         {"A quote is not closed on line 4 - Axis.RwInt32,INT32,\"dev,40001"}},
        {"a stray quote closed in a comment on its line",
         head + bool1 + "Axis.RwInt32,INT32,\"dev,40001 ; the \"drive\" map\r\n" + rest,
         {4},
         {"Modbus Address (none) can not be assigned to the Variable - \"Axis.RwInt32\""}},
        {"a stray quote closed by a later line's field",
         head + bool1 + "Axis.RwInt32,\"INT32,dev,40001\r\nAxis.RwInt16,INT16,dev\",40021\r\n" + int32b + ro16,
         {4},
         {"A quote is not closed on line 4 - Axis.RwInt32,\"INT32,dev,40001"}},
        {"a stray quote closed by a later field on its line",
         head + bool1 + "Axis.RwInt32,\"INT32,dev\",40001\r\n" + rest,
         {4},
         {"Modbus Address (none) can not be assigned to the Variable - \"Axis.RwInt32\""}},
        {"a quote never closed, on the first row and the last",
         head + "Io.RwBool,BOOL,dev,1,\"0\r\n" + int32 + int16 + int32b + "Axis.RoInt16,INT16,dev,30001,0,\"RO",
         {1, 3},
         {"A quote is not closed on line 3 - Io.RwBool,BOOL,dev,1,\"0",
          "A quote is not closed on line 7 - Axis.RoInt16,INT16,dev,30001,0,\"RO"}},
        {"quotes inside a field that does not begin with one",
         head + bool1 + "Axis.RwInt32,INT32,d\"e\"v\",40001\r\n" + rest,
         {},
         {}},
        {"empty and blank lines", head + "\r\n\n" + bool1 + " \t \r\n\r\n" + int32 + "\n\n" + rest + "\r\n\r\n", {}, {}},
        {"long lines",
         head + bool1 + "Axis.RwInt32,INT32,dev,40001,0,RW,\"" + longText + "\"\r\n;" + longText + "\r\n" + rest +
             longText + ",INT16,dev,40031\r\n",
         {},
         {"Unable to find Variable - \"" + longText.substr(0, 120) + "...\""}},
        {"a file as large as allowed", atBound, {}, {}},
        {"a file above the bound",
         overBound,
         {1, 4, 5, 9, 3},
         {"The Modbus CSV file " + path + " is not read: it is larger than 4 MB, far more than any map."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assignments from the case before would make the same rows fail as assigned already.
        map.ClearAssignments();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        // The file above the bound is the one case that returns 0. Files with bad rows still
        // return 1.
        EXPECT_EQ(map.ImportModbusCsv(path), c.content.size() > fieldbus::kMaxModbusCsvBytes ? 0 : 1);
        for (int handle : {1, 4, 5, 9, 3}) {
            const bool lost = std::find(c.lost.begin(), c.lost.end(), handle) != c.lost.end();
            EXPECT_EQ(map.IsVariableAssigned(handle), lost ? 0 : 1) << "handle " << handle;
        }
        std::vector<std::string> texts;
        // However many rows fail there is at most one box, and none when each row was taken.
        ASSERT_EQ(boxes.Shown().size(), c.box.empty() ? 0u : 1u);
        if (!c.box.empty()) {
            std::istringstream lines(boxes.Shown()[0].text);
            for (std::string line; std::getline(lines, line);) texts.push_back(line);
        }
        EXPECT_EQ(texts, c.box);
    }
}

TEST(ModbusCsvParser, RecordsCommentsAndNumbers) {
    // The semicolon in quotes is data, the one after d starts a comment that swallows the comma
    // and e. The blank after d is kept, so trimming is left to the caller. The comment, empty and
    // blank lines give no record, which leaves two.
    const auto records = fieldbus::ParseModbusCsv("a,,\"b;c\",d ; comment, e\n;x\n\n \r\n\"q\"\"\",1");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields, (std::vector<std::string>{"a", "", "b;c", "d "}));
    EXPECT_EQ(records[1].fields, (std::vector<std::string>{"q\"", "1"}));
    // A quote never closed holds the rest of its line only; the next line is a record of its own.
    const auto open = fieldbus::ParseModbusCsv("V1,\"a, b\r\nV2,INT16,x,40001\r\n");
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].fields, (std::vector<std::string>{"V1", "a, b"}));
    EXPECT_TRUE(open[0].unclosedQuote);
    EXPECT_FALSE(open[1].unclosedQuote);
    // Lines are counted from 1. The row after the open quote keeps its true number, so a message
    // can point to the right place.
    EXPECT_EQ(open[1].line, 2u);
    EXPECT_EQ(open[1].fields, (std::vector<std::string>{"V2", "INT16", "x", "40001"}));
    const auto escaped = fieldbus::ParseModbusCsv("V3,\"\"\"x\r\nV4,1\r\n");
    ASSERT_EQ(escaped.size(), 2u);
    // The first quote opens the field, the next two stand for one quote character, and the line
    // ends with the field still open: it holds a quote and x.
    EXPECT_EQ(escaped[0].fields, (std::vector<std::string>{"V3", "\"x"}));
    EXPECT_EQ(escaped[1].fields, (std::vector<std::string>{"V4", "1"}));
    uint32_t n = 0;
    // The limit itself is allowed and blanks around the digits are ignored.
    EXPECT_TRUE(fieldbus::ParseCsvNumber(" 65535 ", 0xFFFF, n));
    EXPECT_EQ(n, 65535u);
    // Digits are all that may stand between the blanks: no sign, point, hex prefix or inner blank.
    // 65536 is one above the limit, and 99999999999 does not even fit in 32 bits and has to be
    // refused rather than wrapped.
    for (const char* bad : {"65536", "", "+1", "1.0", "99999999999", "0x10", "1 2"})
        EXPECT_FALSE(fieldbus::ParseCsvNumber(bad, 0xFFFF, n)) << bad;
}

}  // namespace
