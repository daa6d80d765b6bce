/*
 * Checks two kinds of table lookup: interface revision numbers to flash or loader revision texts,
 * and menu and parameter pairs to catalogue rows. The revision cases run through function
 * pointers, so one loop covers many lookup functions. For CLibraDB, GetHandle turns a pair into a
 * row index, and that index is what GetMenu, GetParm, GetName and GetBitSize accept. GetHandle
 * searches by halving and so depends on sorted rows, which is why the tests verify the order of a
 * catalogue as well as the lookups. A generated catalogue pins down exact indices, and the two
 * carried ones are then walked row by row.
 */
#include "corelib/CLibraDB.h"
#include "corelib/ZentarRevisionInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Lets the table hold plain integers, including -1 and 37, for which the lookups must answer
// "Unknown revision".
RevEnum R(int r) { return static_cast<RevEnum>(r); }
using Z = ZentarRevisionInfo;

TEST(RevisionInfo, TablesAsUsersKnowThem) {
    struct Case {
        std::string (*get)(RevEnum);
        int rev;
        // Compared character for character, so a text such as "IRev26" for revision 27 is held
        // fixed exactly as listed.
        const char* text;
    } cases[] = {
        {Z::GetKorFlashRevFromInterfaceRevZentar, 3, "A1,A2"},
        {Z::GetCaldrRevFromInterfaceRevZentar, 3, "1.0 A1"},
        {Z::GetCaldrRevFromInterfaceRevZentar, 0, "I-Rrev0"},
        {Z::GetXolFlashRevFromInterfaceRevZentar, 22, "A3,A4"},
        {Z::GetKoreFlashRevFromInterfaceRevZentar, 26, "A4,A5,A6,A7"},
        {Z::GetKorFlashRevFromInterfaceRevZentar, 26, "B7,B8,B8,C1"},
        {Z::GetKorFlashRevFromInterfaceRevZentar, 27, "IRev26"},
        {Z::GetVyxpFlashRevFromInterfaceRevZentar, 34, "A5,A5,A7"},
        {Z::GetVyxbFlashRevFromInterfaceRevZentar, 28, "A1,A2"},
        {Z::GetVyxiFlashRevFromInterfaceRevZentar, 30, "A2"},
        {Z::GetVyxidnFlashRevFromInterfaceRevZentar, 36, "IRev36"},
        {Z::GetVyxpFlashRevFromInterfaceRevZentar, 27, "n/a"},
        {Z::GetCaldrRevFromInterfaceRevZentar, 36, "5.2"},
        {Z::GetWybFlashRevFromInterfaceRevQuadrel, 28, "E1"},
        {Z::GetKor2FlashRevFromInterfaceRevQuadrel, 28, "E3"},
        {Z::GetOvdFlashRevFromInterfaceRevQuadrel, 28, "D7"},
        {Z::GetNyrFlashRevFromInterfaceRevQuadrel, 30, "n/a"},
        {Z::GetWyiDnFlashRevFromInterfaceRevQuadrel, 35, "IRev35"},
        {Z::GetKor1FlashRevFromInterfaceRevQuadrel, 36, "n/a"},
        {Z::GetWyiFlashRevFromInterfaceRevQuadrel, 29, "IRev29"},
        {Z::GetWybFlashRevFromInterfaceRevQuadrel, 27, "Unknown revision"},
        {Z::GetKorFlashRevFromInterfaceRevZentar, 37, "Unknown revision"},
        {Z::GetWyiFlashRevFromInterfaceRevQuadrel, 37, "Unknown revision"},
        {Z::GetKorFlashRevFromInterfaceRevZentar, -1, "Unknown revision"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.get(R(c.rev)), c.text) << c.rev;
    // Each helper turns a revision into a table index, or -1 outside its range. The drive form
    // subtracts one and accepts 34 but not 35, the general one maps 36 to itself, and the Quadrel
    // one counts from 28.
    EXPECT_EQ(Z::_GetiFromDriveInterfaceRev(0), -1);
    EXPECT_EQ(Z::_GetiFromDriveInterfaceRev(1), 0);
    EXPECT_EQ(Z::_GetiFromDriveInterfaceRev(34), 33);
    EXPECT_EQ(Z::_GetiFromDriveInterfaceRev(35), -1);
    EXPECT_EQ(Z::_GetiFromInterfaceRev(36), 36);
    EXPECT_EQ(Z::_GetiFromInterfaceRevQuadrel(28), 0);
    EXPECT_EQ(Z::_GetiFromInterfaceRevQuadrel(27), -1);
}

// A catalogue laid out as the full servo one: 691 rows, 2.08 in rows 59-63.
std::vector<RkMenuItemStruct> FullSizeCatalogue() {
    std::vector<RkMenuItemStruct> rows;
    for (int i = 0; i < 691; ++i) {
        RkMenuItemStruct r{};
        if (i < 59) {
            r.menu = 1;
            r.parameter = static_cast<uint16_t>(i);
        } else if (i <= 63) {
            // Five rows share the key 2.08, so a search for it has several correct rows to land
            // on.
            r.menu = 2;
            r.parameter = 8;
        } else {
            // A running number split into menu and parameter by hundreds: row 64 gives 9, which is
            // 2.09; row 155 gives 100, which is 3.00; the last row, 690, gives 635, which is 8.35.
            int index = 9 + (i - 64);  // 2.09 onwards
            r.menu = static_cast<uint16_t>(2 + index / 100);
            r.parameter = static_cast<uint16_t>(index % 100);
        }
        r.name = "x";
        r.bitSize = 16;
        rows.push_back(r);
    }
    return rows;
}

TEST(LibraDB, BinarySearchAsTheCatalogueIsLaidOut) {
    std::vector<RkMenuItemStruct> rows = FullSizeCatalogue();
    // The search is only meaningful on ascending keys. Equal neighbours are allowed because of the
    // repeated 2.08.
    for (size_t i = 1; i < rows.size(); ++i)
        ASSERT_TRUE(rows[i - 1].menu < rows[i].menu ||
                    (rows[i - 1].menu == rows[i].menu && rows[i - 1].parameter <= rows[i].parameter));
    CLibraDB db(rows.data(), static_cast<unsigned>(rows.size()), nullptr, 0, TRUE);
    // Rows 59 to 63 all match, and 61 is neither the first nor the last of them. The result
    // depends on the exact sequence of probes, so a different way of halving the range could
    // return another row.
    EXPECT_EQ(db.GetHandle(2, 8), 61);  // the row the search meets first
    EXPECT_EQ(db.GetHandle(1, 0), 0);
    EXPECT_EQ(db.GetHandle(1, 1), 1);
    // The first and last rows must be reachable, and keys below and above the whole catalogue must
    // give -1.
    EXPECT_EQ(db.GetHandle(rows.back().menu, rows.back().parameter), 690);
    EXPECT_EQ(db.GetHandle(99, 99), -1);
    EXPECT_EQ(db.GetHandle(0, 0), -1);
    // These rows lie outside the repeated group, so their keys are unique and the handle must
    // equal the row index.
    for (int i : {0, 5, 58, 64, 300, 689, 690}) EXPECT_EQ(db.GetHandle(rows[i].menu, rows[i].parameter), i);
    // A null table with a count of zero is a valid empty catalogue.
    CLibraDB empty(nullptr, 0, nullptr, 0, TRUE);
    EXPECT_EQ(empty.GetHandle(1, 1), -1);
    EXPECT_EQ(empty.GetMaxMenus(), 0);
}

TEST(LibraDB, CarriedCatalogues) {
    for (BOOL servo : {TRUE, FALSE}) {
        CLibraDB db(servo);
        ASSERT_GT(db.GetTotalCount(), 2u);
        for (unsigned i = 1; i < db.GetTotalCount(); ++i) {
            int pm = db.GetMenu(i - 1), pp = db.GetParm(i - 1), m = db.GetMenu(i), p = db.GetParm(i);
            ASSERT_TRUE(pm < m || (pm == m && pp <= p)) << i;
            // Menus 15 to 17 do not occur, which is why looking up 15.01 gives -1 below.
            ASSERT_TRUE((m >= 1 && m <= 14) || (m >= 18 && m <= 21)) << m;
        }
        for (unsigned i = 0; i < db.GetTotalCount(); ++i) {
            // With repeated keys the handle may name another row than i, so the menu is compared
            // and not the index.
            int handle = db.GetHandle(static_cast<unsigned short>(db.GetMenu(i)), static_cast<unsigned short>(db.GetParm(i)));
            ASSERT_GE(handle, 0);
            EXPECT_EQ(db.GetMenu(static_cast<unsigned>(handle)), db.GetMenu(i));
            int bits = db.GetBitSize(i);
            EXPECT_TRUE(bits == 1 || bits == 8 || bits == 16 || bits == 32);
        }
        EXPECT_EQ(db.GetHandle(1, 0), 0);
        EXPECT_STREQ(db.GetName(0), "Parameter 0");
        EXPECT_EQ(db.GetBitSize(0), 16);
        EXPECT_EQ(db.GetHandle(1, 1), 1);
        EXPECT_STREQ(db.GetName(1), "Freq speed ref");
        EXPECT_EQ(db.GetBitSize(1), 32);
        EXPECT_EQ(db.GetHandle(15, 1), -1);
        // One past the last row. Each getter has its own answer for a missing row: a null name, -1
        // for menu and parameter, and 0 for the bit size.
        unsigned n = db.GetTotalCount();
        EXPECT_EQ(db.GetName(n), nullptr);
        EXPECT_EQ(db.GetMenu(n), -1);
        EXPECT_EQ(db.GetParm(n), -1);
        EXPECT_EQ(db.GetBitSize(n), 0);
        EXPECT_EQ(db.GetMaxMenus(), 21);
        // Menu-0 shortcuts: 0.11 to 0.30 are set up by menu 11.
        ASSERT_EQ(db.GetZeroMenuCount(), servo ? 48u : 50u);
        const RkZeroMenuItem* z = db.GetZeroMenu();
        for (unsigned i = 0; i < db.GetZeroMenuCount(); ++i) {
            if (z[i].zeroParameter >= 11 && z[i].zeroParameter <= 30) {
                // 65525 is -11 held in sixteen unsigned bits. It marks menu 11 and is no catalogue
                // menu, so these entries are not looked up; 0.11 carries parameter 1 and 0.30
                // carries parameter 20.
                EXPECT_EQ(z[i].menu, 65525);
                EXPECT_EQ(z[i].parameter, z[i].zeroParameter - 10);
            } else {
                EXPECT_GE(db.GetHandle(z[i].menu, z[i].parameter), 0) << z[i].zeroParameter;
            }
        }
    }
    CLibraDB servo(TRUE);
    int last = static_cast<int>(servo.GetTotalCount()) - 1;
    EXPECT_EQ(servo.GetHandle(21, 30), last);
    EXPECT_STREQ(servo.GetName(static_cast<unsigned>(last)), "Motor volts per 1000rpm");
    int h = servo.GetHandle(3, 9);
    EXPECT_STREQ(servo.GetName(static_cast<unsigned>(h)), "Absolute at speed det");
    EXPECT_EQ(servo.GetBitSize(static_cast<unsigned>(h)), 1);
    int first208 = servo.GetHandle(2, 8);
    ASSERT_GE(first208, 0);
    int same = 0;
    // Each matching row adds one, giving the same five rows for 2.08 that the generated catalogue
    // imitates.
    for (unsigned i = 0; i < servo.GetTotalCount(); ++i) same += servo.GetMenu(i) == 2 && servo.GetParm(i) == 8;
    EXPECT_EQ(same, 5);

    CLibraDB vector(FALSE);
    EXPECT_EQ(vector.GetHandle(21, 30), -1);
    EXPECT_STREQ(vector.GetName(vector.GetTotalCount() - 1), "M2 Symm Current Limit");
    unsigned servoCount = servo.GetTotalCount();
    // Passing FALSE selects the other catalogue: here the vector one, and FALSE to
    // SetToClosedLoopVectorDB brings the servo one back.
    servo.SetToServoDB(FALSE);
    EXPECT_EQ(servo.GetTotalCount(), vector.GetTotalCount());
    EXPECT_NE(servoCount, vector.GetTotalCount());
    servo.SetToClosedLoopVectorDB(FALSE);
    EXPECT_EQ(servo.GetTotalCount(), servoCount);
    CLibraDB copy = vector;
    // Equal addresses show that a copy refers to the same rows and does not duplicate them.
    EXPECT_EQ(&copy[0], &vector[0]);  // the same compiled-in table
}

}  // namespace
