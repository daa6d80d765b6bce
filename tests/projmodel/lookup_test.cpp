// The control-lookup object over the generated tables: the rows every page
// relies on, the order rules of the stored tables, and the answers for ids
// without a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "projmodel/ZentarViewkitLookup.h"

namespace {

// One expected record: the table to load, the id to look up, and the attribute and address it must
// yield.
struct Row {
    int table;
    UINT id;
    AttributeIdEnum attr;
    // Held without trailing zeros, in the form Address() returns, so the two vectors compare
    // directly whatever the length.
    std::vector<RegistryIdType> address;
};

// The samples take in the lowest and highest id of each table (40000 and 43040, 47000 and 48104),
// the three attributes the tables use, and addresses of two to four ids.
const Row kTellingRows[] = {
    {0, 40000, ATTR_cvxValue, {0x5003, 0x2235}},
    {0, 40001, ATTR_cvxValue, {0x5003, 0x2018}},
    {0, 40002, ATTR_UnitString, {0x5003, 0x2018}},
    {0, 40003, ATTR_Title, {0x5003, 0x2018}},
    {0, 40054, ATTR_cvxValue, {0x501C, 0xA0FF, 0x23D7}},
    {0, 40146, ATTR_cvxValue, {0x5006, 0x0094}},
    {0, 40641, ATTR_cvxValue, {0x5031, 0xCCFF, 0x0050}},
    {0, 40704, ATTR_cvxValue, {0x502E, 0x502F, 0xBCFF, 0x218C}},
    {0, 43040, ATTR_Title, {0x50BD, 0x2417}},
    {1, 47000, ATTR_cvxValue, {0x509A, 0x2332}},
    {1, 47001, ATTR_Title, {0x509A, 0x2332}},
    {1, 47059, ATTR_cvxValue, {0x501C, 0xA0FF, 0x20E8}},
    {1, 47824, ATTR_cvxValue, {0x5100, 0x51AF, 0xC0FF, 0x2132}},
    {1, 48104, ATTR_Title, {0x50AE, 0x204F}},
};

// Turns a zero-terminated address of up to five slots into a vector. Slots 0x5003, 0x2235, 0 give
// two entries; the bound of five keeps the loop inside the array if no zero is found.
std::vector<RegistryIdType> Address(const RegistryIdType* a) {
    std::vector<RegistryIdType> out;
    for (int i = 0; i < 5 && a[i] != 0; ++i) out.push_back(a[i]);
    return out;
}

}  // namespace

TEST(ZentarViewkitLookup, TellingRowsReproduceExactly) {
    for (const Row& r : kTellingRows) {
        // A new lookup for each row, because the rows switch between tables 0 and 1.
        ZentarViewkitLookup lookup;
        ASSERT_EQ(lookup.InitializeMap(r.table), 1);
        const SvcDbItemStruct* item = lookup.GetItem(r.id);
        ASSERT_NE(item, nullptr) << r.id;
        EXPECT_EQ(item->controlId, r.id);
        EXPECT_EQ(item->kind, 1) << r.id;
        EXPECT_EQ(item->attribute, r.attr) << r.id;
        EXPECT_EQ(Address(item->address), r.address) << r.id;
        EXPECT_EQ(item->address[4], 0u) << r.id;  // the fifth slot always ends the address
        EXPECT_EQ(lookup.GetAttributeType(r.id), r.attr);
        // Both sides are pointers, so this demands the record's own array and not merely equal
        // ids.
        EXPECT_EQ(lookup.GetRegistryAddress(r.id), item->address);
        EXPECT_EQ(lookup.DoesControlExist(r.id), 1);
    }
}

// Rows whose object and parameter numbers the pages state: the record carries
// those numbers, not ids chosen for the names.
TEST(ZentarViewkitLookup, StatedObjectNumbersAreKept) {
    // Decimal here, hexadecimal in the rows above: 20587 is 0x506B and 8717 is 0x220D.
    const Row rows[] = {
        {0, 42440, ATTR_cvxValue, {20587, 8717}},  // the option module's menu word order
    };
    for (const Row& r : rows) {
        ZentarViewkitLookup lookup;
        ASSERT_EQ(lookup.InitializeMap(r.table), 1);
        const SvcDbItemStruct* item = lookup.GetItem(r.id);
        ASSERT_NE(item, nullptr) << r.id;
        EXPECT_EQ(item->attribute, r.attr) << r.id;
        EXPECT_EQ(Address(item->address), r.address) << r.id;
    }
}

TEST(ZentarViewkitLookup, EachTableServesOnlyItsOwnIdRange) {
    ZentarViewkitLookup lookup;
    ASSERT_EQ(lookup.InitializeMap(0), 1);
    EXPECT_EQ(lookup.GetItem(40002)->attribute, ATTR_UnitString);
    EXPECT_EQ(lookup.GetItem(47000), nullptr);
    ZentarViewkitLookup second;
    ASSERT_EQ(second.InitializeMap(1), 1);
    EXPECT_EQ(second.GetItem(40002), nullptr);
    // Both bounds are inclusive. Together with table 1 below, this leaves 43041 to 46999 in
    // neither table.
    for (const SvcDbItemStruct& r : ZentarViewkitLookup::Table(0)) {
        EXPECT_GE(r.controlId, 40000u);
        EXPECT_LE(r.controlId, 43040u);
    }
    for (const SvcDbItemStruct& r : ZentarViewkitLookup::Table(1)) {
        EXPECT_GE(r.controlId, 47000u);
        EXPECT_LE(r.controlId, 48104u);
    }
}

TEST(ZentarViewkitLookup, UnknownTableAndIdsAnswerNothing) {
    ZentarViewkitLookup lookup;
    for (int table : {2, -1, 100}) EXPECT_EQ(lookup.InitializeMap(table), 0);
    // The rejected numbers must leave the lookup empty, so even ids that tables 0 and 1 do hold
    // find nothing here.
    for (UINT id : {40000u, 40002u, 47000u, 0u, 0xFFFFFFFFu}) {
        EXPECT_EQ(lookup.DoesControlExist(id), 0) << id;
        EXPECT_EQ(lookup.GetItem(id), nullptr);
        EXPECT_EQ(lookup.GetRegistryAddress(id), nullptr);
        EXPECT_EQ(lookup.GetAttributeType(id), static_cast<AttributeIdEnum>(0));
    }
    // The same object must still load a valid table after its failed attempts.
    ASSERT_EQ(lookup.InitializeMap(0), 1);
    // One id just below table 0, one just above it, and one in the gap before table 1.
    for (UINT id : {39999u, 43041u, 44001u}) {
        EXPECT_EQ(lookup.DoesControlExist(id), 0) << id;
        EXPECT_EQ(lookup.GetAttributeType(id), static_cast<AttributeIdEnum>(0));
        EXPECT_EQ(lookup.GetRegistryAddress(id), nullptr);
    }
}

TEST(ZentarViewkitLookup, StoredTablesAreOrderedAndRepeatedIdsIdentical) {
    for (int table : {0, 1}) {
        auto rows = ZentarViewkitLookup::Table(table);
        // An empty table would pass the loops below without checking a single row.
        ASSERT_FALSE(rows.empty());
        for (size_t i = 1; i < rows.size(); ++i) {
            // Equal neighbours are allowed because an id may repeat. Ascending order puts repeats
            // side by side, so comparing each row with the one before it finds them all.
            ASSERT_LE(rows[i - 1].controlId, rows[i].controlId) << "table " << table << " row " << i;
            if (rows[i - 1].controlId == rows[i].controlId) {
                // Repeats must match byte for byte, so it makes no difference which of them a
                // lookup returns.
                EXPECT_EQ(std::memcmp(&rows[i - 1], &rows[i], sizeof(SvcDbItemStruct)), 0) << rows[i].controlId;
            }
        }
        for (const SvcDbItemStruct& r : rows) {
            EXPECT_EQ(r.kind, 1);
            EXPECT_TRUE(r.attribute == ATTR_cvxValue || r.attribute == ATTR_Title || r.attribute == ATTR_UnitString)
                << r.controlId;
            // With a nonzero first slot and a zero last one, a stored address has one to four ids;
            // 40704 uses all four.
            EXPECT_NE(r.address[0], 0u) << r.controlId;
            EXPECT_EQ(r.address[4], 0u) << r.controlId;
        }
    }
}

TEST(ZentarViewkitLookup, MapPointsAtTheStaticRecords) {
    ZentarViewkitLookup a, b;
    ASSERT_EQ(a.InitializeMap(0), 1);
    ASSERT_EQ(b.InitializeMap(0), 1);
    // Records are shared, never copied: two containers see the same record.
    EXPECT_EQ(a.GetItem(40003), b.GetItem(40003));
    auto rows = ZentarViewkitLookup::Table(0);
    const SvcDbItemStruct* item = a.GetItem(40003);
    // The pointer must lie between the first row and one past the last, which a copy held
    // elsewhere would not.
    EXPECT_GE(item, rows.data());
    EXPECT_LT(item, rows.data() + rows.size());
}
