// The option module's drive-menu tables: suggestions and area rules per
// menu, the 32-bit half of menu 20 and menu 70 with their registers, kinds
// and reservations (fixed ones, and the drive's blocks that follow the slot
// modules), the tables against bytes written by hand from their layout
// (read-only flag, another registry depth, malformed lengths), imports
// through the allocator and the CSV rows.
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/ZentarVariables.h"
#include "projmodel/fieldbus/Xol4MenuMgr.h"
#include "registry/VariantInt.h"
#include "tests/projmodel/fieldbus/FieldbusFakes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace fieldbustest;
constexpr RegistryIdType kMenu = Xol4MenuMgr::kObject;

// Binds the menu classes to one fake registry whose table arrays belong to the test, so a test can
// both plant bytes before a load and read what a menu wrote. Variable n is stored in the tables as
// 0x5001, 0x2000 + n.
class MenuTables : public ::testing::Test {
protected:
    void SetUp() override {
        // Indexing creates the empty array, and its address is handed to the registry. A std::map
        // does not move its elements when others are added, so the pointers stay valid.
        for (RegistryIdType item : {0x2551u, 0x2552u, 0x2553u, 0x2554u, 0x20FCu}) reg.Table(Addr({kMenu, item}), &tables[item]);
        // The count is wrong on purpose, since the tables are empty: a menu that keeps the count
        // has to correct the 7, one that does not leaves it standing.
        reg.Add(Addr({kMenu, 0x2015})).attrs[ATTR_cvxValue] = 7;
        for (RegistryIdType slot : {0x2216u, 0x2217u, 0x2218u}) reg.Add(Addr({0x5042, slot})).attrs[ATTR_cvxValue] = 0;
        reg.Variable(1, "Axis.RwInt16", kInt16, kRW);
        reg.Variable(2, "Axis.RoInt16", kInt16, kRO);
        reg.Variable(3, "Axis.RwInt32", kInt32, kRW);
        reg.Variable(4, "Axis.RoInt32", kInt32, kRO);
        reg.Variable(5, "Axis.RwInt32b", kInt32, kRW);
        reg.Variable(6, "Axis.RwInt32c", kInt32, kRW);
    }
    template <class M>
    void Bind(M& m) {
        ASSERT_EQ(m.SetRegistryPointer(&reg), 1);
    }
    void Slots(int a, int b, int c) {
        int i = 0;
        // The increment is finished before the second condition is read: i is 0 for the first slot
        // (a), 2 when the second slot is tested (b) and 3 for the third (c).
        for (RegistryIdType slot : {0x2216u, 0x2217u, 0x2218u}) reg.Add(Addr({0x5042, slot})).attrs[ATTR_cvxValue] = (i++ == 0 ? a : i == 2 ? b : c);
    }
    int64_t Count() {
        TqlVariant v;
        reg.Find(Addr({kMenu, 0x2015}).data())->Get(ATTR_cvxValue, v);
        // Starts at -1 so that a failed conversion is not mistaken for an empty table.
        int64_t n = -1;
        VariantToInt64(v, n);
        return n;
    }
    std::map<RegistryIdType, CByteArray> tables;
    FieldbusRegistry reg;
};

TEST_F(MenuTables, SuggestionsAndAreaRules) {
    Xol4Menu18 m18;
    Xol4Menu20Short m20;
    Bind(m18);
    Bind(m20);
    // Menu 18 has a read-only part, where variable 2 starts at 1802, and a read/write part from
    // 1811 for variable 1. Menu 20 has no such split, so both variables get 2001.
    EXPECT_EQ(m18.SuggestParameter(1), 1811u);
    EXPECT_EQ(m18.SuggestParameter(2), 1802u);
    EXPECT_EQ(m20.SuggestParameter(1), 2001u);
    EXPECT_EQ(m20.SuggestParameter(2), 2001u);
    // A variable the master writes never goes to the drive's read-only
    // parameters; a read-only one stays in them where the menu has them.
    EXPECT_EQ(m18.CanAssign(1, 1805), 0);
    EXPECT_EQ(m18.CanAssign(2, 1811), 0);
    EXPECT_EQ(m18.CanAssign(2, 1805), 1);
    EXPECT_EQ(m18.CanAssign(1, 1831), 0) << "outside both ranges";
    // A 32-bit variable in 2-byte parameters takes two of them.
    EXPECT_EQ(m18.ParameterCount(3, 1811), 2u);
    // Two parameters from 1830 would reach 1831, past the end of the menu. From 1829 the variable
    // fills 1829 and 1830 exactly.
    EXPECT_EQ(m18.CanAssign(3, 1830), 0);
    ASSERT_EQ(m18.AssignVariable(3, 1829), 1);
    EXPECT_EQ(m18.FindHandle(3)->count, 2);
    EXPECT_EQ(m18.AssignVariable(3, 1812), 0) << "assigned already";
    uint32_t low = 0, high = 0;
    // The range gives the outer bounds of the menu and is no promise of acceptance: 1805 lies
    // inside it for variable 1 and was refused above.
    m18.GetParameterRange(1, low, high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(1802u, 1830u));
    m20.GetParameterRange(1, low, high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(2001u, 2020u));
}

TEST_F(MenuTables, RegistersKindsAndCsvRowsOfThe32BitParameters) {
    // A 32-bit parameter is addressed 16384 above its number: 2021 + 16384 = 18405 and 7599 +
    // 16384 = 23983. The others keep their number. 2041 belongs to no kind, so its text starts
    // with the blank that otherwise follows the kind.
    struct Case {
        uint32_t parameter;
        const char* kind;
        uint32_t modbus;
        const char* text;
    } cases[] = {
        {1805, "3:(16 bit)", 1805, "3: 1805 (0x70d)"},   {1811, "4:(16 bit)", 1811, "4: 1811 (0x713)"},
        {1935, "1:(1 bit)", 1935, "1: 1935 (0x78f)"},    {2021, "4L:(32 bit)", 18405, "4L: 18405 (0x47e5)"},
        {7599, "4L:(32 bit)", 23983, "4L: 23983 (0x5daf)"}, {2041, "", 2041, " 2041 (0x7f9)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuParameterKind(c.parameter), c.kind) << c.parameter;
        EXPECT_EQ(ModbusAddressFromMenuParameter(c.parameter), c.modbus) << c.parameter;
        EXPECT_EQ(MenuParameterFromModbusAddress(c.modbus), c.parameter) << c.parameter;
        EXPECT_EQ(MenuRegisterText(c.parameter), c.text) << c.parameter;
    }
    Xol4Menu20Long m;
    Bind(m);
    ASSERT_EQ(m.AssignVariable(3, 2021), 1);
    // A 32-bit parameter holds the whole INT32, so the count is 1 here where menu 18 needed 2.
    EXPECT_EQ(m.FindHandle(3)->count, 1);
    EXPECT_EQ(m.FindHandle(3)->ParameterText(), "#20.21");
    CUApp app;
    app.Initialize(&reg, nullptr, nullptr, nullptr);
    ZentarVariables dict;
    ASSERT_EQ(dict.SetupZentarVariables(&app), 1);
    std::ostringstream out;
    ASSERT_EQ(m.ExportModbusCsv(out, &dict), 1);
    // Finding the text at position 0 makes this a test of how the output starts; the columns after
    // the kind are left open. The address column carries 18405, not the parameter 2021.
    EXPECT_EQ(out.str().rfind("Axis.RwInt32,INT32,n/a,18405,0,RW,n/a,n/a,4L:(32 bit),", 0), 0u) << out.str();
}

TEST_F(MenuTables, Menu70KeepsTheDrivesParametersAndItsCount) {
    Xol4Menu70 m;
    Bind(m);
    EXPECT_EQ(Count(), 0) << "an empty table with a count of 7 is corrected";
    // The state is 2 at the first parameter of a reservation and 0 at those behind it. A state of
    // 0 therefore does not mean free: 7102 answers 0 and is still refused, so CanAssign has to be
    // asked.
    for (uint32_t p = 7101; p <= 7116; ++p) {
        EXPECT_EQ(m.CanAssign(3, p), 0) << p;
        EXPECT_EQ(m.GetParameterState(p), p == 7101 ? 2 : 0) << p;
    }
    EXPECT_EQ(m.FreeParameters(7101), 0) << "a fixed reservation is not freed";
    EXPECT_EQ(m.CanAssign(3, 7100), 1);
    ASSERT_EQ(m.AssignVariable(3, 7100), 1);
    EXPECT_EQ(Count(), 1);
    // An entry is the parameter modulo 100, the parameter divided by 100, then five 16-bit ids
    // with the high byte first: 2 + 5 * 2 = 12 bytes.
    const CByteArray expected = {0, 71, 0x50, 0x01, 0x20, 0x03, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(tables[0x20FC], expected) << "70.100: parameter byte 0, menu byte 71";
    m.ClearAssignments();
    EXPECT_EQ(m.GetParameterState(7101), 2) << "a reset keeps the reservation";
    EXPECT_EQ(Count(), 0);
}

TEST_F(MenuTables, Menu20LongFollowsTheSlotModules) {
    Xol4Menu20Long m;
    Bind(m);
    ASSERT_EQ(m.AssignVariable(3, 2036), 1);
    ASSERT_EQ(m.AssignVariable(5, 2039), 1);
    ASSERT_EQ(m.AssignVariable(6, 2030), 1);
    // Two slots in use reserve both blocks, 2035 to 2037 and 2038 to 2040. Variables 3 (2036) and
    // 5 (2039) lie inside them and are dropped by SendToRegistry; variable 6 at 2030 lies below
    // and stays.
    Slots(12, 0, 12);
    ASSERT_EQ(m.SendToRegistry(), 1);
    EXPECT_FALSE(m.IsVariableAssigned(3));
    EXPECT_FALSE(m.IsVariableAssigned(5));
    EXPECT_TRUE(m.IsVariableAssigned(6));
    EXPECT_EQ(m.GetParameterState(2035), 2);
    EXPECT_EQ(m.GetParameterState(2038), 2);
    for (uint32_t p = 2035; p <= 2040; ++p) EXPECT_EQ(m.CanAssign(3, p), 0) << p;
    // One entry of 12 bytes: the dropped variables have left the stored table too, not just the
    // list in memory.
    EXPECT_EQ(tables[0x2553].size(), 12u);
    // One module left: the lower block goes back to the user.
    Slots(0, 12, 0);
    // The module now sits in the middle slot, yet it is the upper block that stays reserved: the
    // blocks follow how many slots are in use, not which ones.
    ASSERT_EQ(m.SendToRegistry(), 1);
    EXPECT_EQ(m.GetParameterState(2035), 0);
    EXPECT_EQ(m.CanAssign(3, 2035), 1);
    EXPECT_EQ(m.GetParameterState(2038), 2);
    // None: both blocks are free again.
    Slots(0, 0, 0);
    ASSERT_EQ(m.SendToRegistry(), 1);
    EXPECT_EQ(m.CanAssign(3, 2040), 1);
    // Reservations count as used ranges, so a single range also proves that both blocks were
    // released.
    EXPECT_EQ(m.GetRanges(Xol4MenuMgr::kReadWrite).UsedRanges().size(), 1u) << "only variable 6";
}

TEST_F(MenuTables, TablesAreDecodedByTheirLength) {
    // 18.05 not read/write (menu byte 0x92) at depth 4, in a registry of depth 5.
    tables[0x2551] = {5, 0x92, 0x50, 0x01, 0x20, 0x02, 0, 0, 0, 0};
    Xol4Menu18 m;
    Bind(m);
    ASSERT_EQ(m.GetCount(), 1);
    EXPECT_EQ(m.FindHandle(2)->parameter, 1805);
    EXPECT_EQ(m.FindHandle(2)->readWrite, 0);
    // 0x92 is menu 18 (0x12) with bit 0x80 set for not read/write. The load keeps that byte and
    // pads the ids from four to five, 10 bytes becoming 12.
    const CByteArray rewritten = {5, 0x92, 0x50, 0x01, 0x20, 0x02, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(tables[0x2551], rewritten);
    EXPECT_EQ(Count(), 7) << "menu 18 keeps no count";

    struct Case {
        const char* what;
        CByteArray bytes;
        const char* error;
    } cases[] = {
        {"not whole entries", CByteArray(7, 1), "map was not loaded"},
        {"shorter than an entry", CByteArray(3, 1), "map was not loaded"},
        {"a parameter outside the menu", {45, 18, 0x50, 0x01, 0x20, 0x01, 0, 0, 0, 0, 0, 0}, "parameter 1845"},
        {"twice the same variable",
         {11, 18, 0x50, 0x01, 0x20, 0x01, 0, 0, 0, 0, 0, 0, 12, 18, 0x50, 0x01, 0x20, 0x01, 0, 0, 0, 0, 0, 0},
         "parameter 1812: Axis.RwInt16 collides"},
        {"a gone variable", {11, 18, 0x50, 0x01, 0x20, 0x77, 0, 0, 0, 0, 0, 0}, "parameter 1811: the variable is gone"},
        // What the map would not take by drag and drop: a read/write variable at
        // a read-only parameter, a read-only one at a read/write parameter.
        {"read/write at a read-only parameter", {5, 18, 0x50, 0x01, 0x20, 0x01, 0, 0, 0, 0, 0, 0},
         "parameter 1805: the map does not take Axis.RwInt16 there"},
        {"read-only at a read/write parameter", {11, 18, 0x50, 0x01, 0x20, 0x02, 0, 0, 0, 0, 0, 0},
         "parameter 1811: the map does not take Axis.RoInt16 there"},
    };
    for (const Case& c : cases) {
        // The same menu object is loaded again for each case, so a load has to start from an empty
        // map. At most one assignment can remain: the first entry of the case that names a
        // variable twice.
        tables[0x2551] = c.bytes;
        std::string error;
        m.LoadFromRegistry(error);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_LE(m.GetCount(), 1) << c.what;
    }
}

TEST_F(MenuTables, ImportsTakeTheirParametersFromTheAllocator) {
    Xol4Menu20Long m;
    Bind(m);
    // Imports give the Modbus address, not the parameter: 18405 - 16384 = 2021. The row for 1811
    // further down names a parameter of menu 18 and is refused here.
    EXPECT_EQ(m.AddImportedAssignment(3, 18405), 1);
    EXPECT_EQ(m.FindHandle(3)->parameter, 2021);
    EXPECT_EQ(tables[0x2553].size(), 12u) << "written at once";
    EXPECT_EQ(m.AddImportedAssignment(5, 18405), 0) << "the parameter is taken";
    EXPECT_EQ(m.SuggestParameter(5), 2022u);
    EXPECT_EQ(m.AddImportedAssignment(3, 18406), 0) << "assigned already";
    EXPECT_EQ(m.AddImportedAssignment(6, 1811), 0) << "not a parameter of this menu";

    std::vector<Xol4MenuMgr::tagMenuAssignment> list;
    m.GetUnassignedVariables({3, 5, 6}, list);
    // Variable 3 already has a parameter and is left out. The other two are then placed one after
    // the other from 2030, in list order.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(m.AssignVariables(list, 2030), 6);
    EXPECT_EQ(m.FindHandle(5)->parameter, 2030);
    EXPECT_EQ(m.FindHandle(6)->parameter, 2031);
    EXPECT_EQ(m.UnassignParameter(2030), 1);
    EXPECT_EQ(m.UnassignParameter(2030), 0);
}

}  // namespace
