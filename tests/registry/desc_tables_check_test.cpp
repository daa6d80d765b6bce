// Checks that the generated description tables keep the invariants the
// readers rely on, and that every dotted name listed with the data resolves
// for the families that the data says it holds for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "registry/db/DbSource.h"
#include "tests/registry/SeekChild.h"
#include "registry/db/DbSourceKor3.h"
#include "registry/DescTables.h"
#include "tests/registry/VariantNum.h"

namespace {

struct NamedDb {
    const char* name;
    const desc::Database* db;
    // Compared with ReadsMain, so that a family is tested against the database on its own side and
    // skipped for the other.
    bool main;
};

// The pointers refer to the objects that the two accessors return by reference. A range-for over
// the returned temporary is sound, because the loop keeps the vector alive until it ends.
std::vector<NamedDb> Databases() {
    return {{"main", &desc::MainDatabase(), true}, {"second", &desc::SecondDatabase(), false}};
}

// The module and XOL4 categories belong to the main database; whatever falls into the default
// branch, including a category added later, is checked against the second one.
bool ReadsMain(RegTypeEnum t) {
    switch (RegistryCategoryOf(t)) {
    case REGCAT_MODULE:
    case REGCAT_XOL4: return true;
    default: return false;
    }
}

// A record holds when the revision lies in its inclusive range, it lists the reader's family and
// the reader has all the options it needs. With mask 0x00010006, a reader 0x00030002 passes:
// family 2 is within 6 and needed option 1 is within 3. Reader 0x00000002 fails, since option 1 is
// absent. Bit 0x8000 of the order switches a record off for every reader.
bool Holds(const desc::ValidityRec& r, uint32_t readerMask, int32_t rev) {
    uint32_t family = readerMask & 0xFFFF;
    // Bits 16 to 30 are the needed options. Bit 31 is cut off here, so a table that set it would
    // go unnoticed by this function; the table test requires it to be clear.
    uint32_t needed = (r.mask >> 16) & 0x7FFF;
    return r.lowest <= rev && rev <= r.highest && (r.mask & family) == family &&
           (needed & (readerMask >> 16)) == needed && (r.order & 0x8000) == 0;
}

}  // namespace

TEST(DescTablesCheck, NodeAttributeAndValidityTables) {
    for (const NamedDb& n : Databases()) {
        SCOPED_TRACE(n.name);
        const desc::Database& db = *n.db;
        ASSERT_GT(db.nodeCount, 0u);
        std::map<uint32_t, int> indexUse;
        for (uint32_t i = 0; i < db.nodeCount; ++i) {
            desc::NodeRec r = db.Node(i);
            // NoTwoVariantsHoldTogether narrows the index to 16 bits and uses it as a map key, so
            // a larger index would fall together with another one there.
            EXPECT_LE(r.index, 0xFFFFu);
            // The map creates a missing count as 0, so the first use gives 1 and a second use
            // gives 2 and fails.
            EXPECT_EQ(++indexUse[r.index], 1) << "description index used twice: " << r.index;
            if (i > 0) {
                // Equal parents are allowed because siblings share one. The order is that of
                // signed 32-bit numbers.
                EXPECT_LE(static_cast<int32_t>(db.Node(i - 1).parent), static_cast<int32_t>(r.parent));
            }
            EXPECT_NE(GetRegistryIdKind(r.id), RIDKIND_ATTRIBUTE);
            EXPECT_NE(r.id, static_cast<uint32_t>(RID_Root));
        }
        // records of one parent are contiguous follows from the sort order;
        // exactly one validity record per description index of a node
        std::map<uint32_t, int> validUse;
        for (uint32_t i = 0; i < db.validityCount; ++i) {
            desc::ValidityRec r = db.Validity(i);
            ++validUse[r.index];
            if (i > 0) {
                // Equal neighbours pass this order check; the count of uses after the loop is what
                // catches a second record for a node's index.
                EXPECT_LE(db.Validity(i - 1).index, r.index);
            }
            // A range with its ends swapped could hold at no revision, which would hide the
            // variant from every reader.
            EXPECT_LE(r.lowest, r.highest);
            EXPECT_EQ(r.mask & 0x80000000u, 0u);
        }
        // Looking up an index without a validity record yields 0, so a missing record fails just
        // as a doubled one does.
        for (auto& [index, uses] : indexUse) EXPECT_EQ(validUse[index], 1) << "index " << index;
        // attributes: ascending index, ascending id within a variant, known ids,
        // zero padding, an owning node, a text where the value type is text
        for (uint32_t i = 0; i < db.attributeCount; ++i) {
            desc::AttrRec r = db.Attribute(i);
            EXPECT_EQ(r.zero, 0);
            EXPECT_TRUE(indexUse.count(r.index)) << "attribute of no node: " << r.index;
            EXPECT_STRNE(AttributeIdName(r.attribute), "Unknown") << std::hex << r.attribute;
            if (i > 0) {
                desc::AttrRec p = db.Attribute(i - 1);
                EXPECT_LE(p.index, r.index);
                if (p.index == r.index) {
                    // Strictly ascending, so the same attribute given twice within one variant
                    // fails as well as a wrong order.
                    EXPECT_LT(p.attribute, r.attribute) << "index " << r.index;
                }
            }
            int vt = AttributeIdValueType(r.attribute);
            if (vt == DTA_STRING || vt == DTA_TEXT) {
                EXPECT_NE(desc::Text(r.text), nullptr);
            } else {
                // Zero stands for no text, so a leftover text reference on a number attribute is
                // reported.
                EXPECT_EQ(r.text, 0u);
            }
            EXPECT_NE(vt, DTA_UNKNOWN) << "attribute that never comes from the tables: " << std::hex << r.attribute;
        }
    }
}

TEST(DescTablesCheck, NoTwoVariantsHoldTogether) {
    for (const NamedDb& n : Databases()) {
        SCOPED_TRACE(n.name);
        const desc::Database& db = *n.db;
        std::map<uint16_t, desc::ValidityRec> valid;
        for (uint32_t i = 0; i < db.validityCount; ++i) valid[db.Validity(i).index] = db.Validity(i);
        // Nodes with the same parent and id are variants of one description, told apart by their
        // validity records.
        std::map<std::pair<uint32_t, uint32_t>, std::vector<uint16_t>> variants;
        for (uint32_t i = 0; i < db.nodeCount; ++i)
            variants[{db.Node(i).parent, db.Node(i).id}].push_back(static_cast<uint16_t>(db.Node(i).index));
        for (auto& [key, list] : variants) {
            for (size_t a = 0; a < list.size(); ++a)
                for (size_t b = a + 1; b < list.size(); ++b) {
                    // Both references stay good even if the second lookup inserts an entry,
                    // because std::map does not move its elements.
                    const desc::ValidityRec& x = valid[list[a]];
                    const desc::ValidityRec& y = valid[list[b]];
                    // The shared part of both ranges: 1 to 10 and 5 to 20 give 5 to 10, while 1 to
                    // 4 and 5 to 20 give 5 to 4, which is empty and skipped. Testing the revision
                    // lo is enough, since masks and order do not depend on the revision.
                    int32_t lo = std::max(x.lowest, y.lowest), hi = std::min(x.highest, y.highest);
                    if (lo > hi) continue;
                    for (const RegTypeInfo& t : kRegTypeInfo) {
                        if (ReadsMain(static_cast<RegTypeEnum>(t.type)) != n.main) continue;
                        EXPECT_FALSE(Holds(x, t.mask, lo) && Holds(y, t.mask, lo))
                            << std::hex << "parent 0x" << key.first << " id 0x" << key.second << " for "
                            << t.regText << std::dec << " at revision " << lo;
                    }
                }
        }
    }
}

TEST(DescTablesCheck, NameAndTextTables) {
    // Must stop the test on failure: with an empty table the count minus 1 below would wrap round
    // to a huge index.
    ASSERT_GT(desc::RidTextCount(), 2u);
    desc::RidTextRec first = desc::RidText(0), last = desc::RidText(desc::RidTextCount() - 1);
    EXPECT_EQ(first.id, 0);
    EXPECT_STREQ(desc::Text(first.text), "NULL");
    EXPECT_EQ(first.name, 0u);
    EXPECT_EQ(last.id, 0xFFFF);
    EXPECT_STREQ(desc::Text(last.text), "Root");
    EXPECT_EQ(last.name, 0u);
    std::map<uint32_t, std::string> upperNames;
    for (uint32_t i = 0; i < desc::RidTextCount(); ++i) {
        desc::RidTextRec r = desc::RidText(i);
        if (i > 0) {
            // Strict order makes the ids unique, so upperNames gets one entry for each record that
            // has a name.
            EXPECT_LT(desc::RidText(i - 1).id, r.id);
        }
        ASSERT_NE(desc::Text(r.text), nullptr);
        EXPECT_GT(std::strlen(desc::Text(r.text)), 0u);
        if (r.name) {
            std::string u = desc::Text(r.name);
            // Converts ASCII letters alone, whatever the locale, so that DriveType becomes
            // DRIVETYPE as the name table spells it.
            for (char& c : u)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            upperNames[static_cast<uint32_t>(r.id)] = u;
        }
    }
    // Equal counts, together with the match of each name by id below, keep a named id from being
    // left out of the name table.
    EXPECT_EQ(desc::NameCount(), upperNames.size());
    std::set<std::string> seen;
    for (uint32_t i = 0; i < desc::NameCount(); ++i) {
        desc::NameRec r = desc::Name(i);
        const char* name = desc::Text(r.name);
        ASSERT_NE(name, nullptr);
        for (const char* p = name; *p; ++p)
            EXPECT_TRUE(*p == ' ' || *p == '.' || *p == '_' || (*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'Z'))
                << name;
        if (i > 0) {
            // Byte order as strcmp sees it, in which a blank, a dot and the digits come before the
            // letters and the underscore after them.
            EXPECT_LT(std::strcmp(desc::Text(desc::Name(i - 1).name), name), 0) << name;
        }
        EXPECT_TRUE(seen.insert(name).second) << "name twice: " << name;
        // An id without a name in the text table gives an empty string here and so fails the
        // comparison.
        EXPECT_EQ(upperNames[r.id], name);
    }
    // every node of both databases has its text
    for (const NamedDb& n : Databases())
        for (uint32_t i = 0; i < n.db->nodeCount; ++i) {
            desc::NodeRec r = n.db->Node(i);
            DbSourceKor3 any;
            EXPECT_NE(any.RidToText(r.id), nullptr) << std::hex << r.id;
            // 0xFFFF is the id of the Root text record; nodes directly below it have no further
            // parent text to look up.
            if (r.parent != 0xFFFF) {
                EXPECT_NE(any.RidToText(r.parent), nullptr) << std::hex << r.parent;
            }
        }
}

TEST(DescTablesCheck, AttributeValueTypeTable) {
    // Must stop the test on failure, because the loop uses one index for both tables and would run
    // past the shorter one.
    ASSERT_EQ(desc::AttributeTypeCount(), kAttributeInfoCount);
    for (uint32_t i = 0; i < desc::AttributeTypeCount(); ++i) {
        EXPECT_EQ(desc::AttributeType(i).attribute, kAttributeInfo[i].id);
        EXPECT_EQ(static_cast<int>(desc::AttributeType(i).type), kAttributeInfo[i].valueType);
    }
}

namespace {

// Resolves a dotted name as a description tree would: identifiers through
// NameToRid, numbers through the collection's default instance.
std::string Resolve(RegTypeEnum type, int rev, const std::string& dotted) {
    // One source looks up names and children while the other is placed on the collection to walk
    // its attributes, so that the two searches do not share a position.
    std::unique_ptr<DbSource> src(CreateDbSource(type, static_cast<RevEnum>(rev)));
    std::unique_ptr<DbSource> attrs(CreateDbSource(type, static_cast<RevEnum>(rev)));
    RegistryIdType grand = 0, parent = RID_Root;
    std::stringstream ss(dotted);
    std::string seg;
    while (std::getline(ss, seg, '.')) {
        RegistryIdType rid = 0;
        // The number itself does not matter: in Index.3.Dist the 3 is replaced by the default
        // instance of Index, since the tables describe instances in general and not single ones.
        if (!seg.empty() && seg.find_first_not_of("0123456789") == std::string::npos) {
            if (!SeekChild(*attrs, grand, parent)) return "lost " + seg;
            AttributeIdEnum id;
            TqlVariant v;
            for (int r = attrs->FirstAttribute(id, v); r == 0; r = attrs->NextAttribute(id, v))
                if (id == ATTR_DefaultInstance) rid = static_cast<RegistryIdType>(Num(v));
            // The id stays 0 when the collection lists no default instance, which means that it
            // cannot be numbered.
            if (rid == 0) return "no default instance before " + seg;
        } else if (src->NameToRid(seg, rid) != S_OK) {
            return "unknown name " + seg;
        }
        if (!SeekChild(*src, parent, rid)) return "no child " + seg;
        // Both ids move down one level, because finding the collection again for a number segment
        // needs its own parent too.
        grand = parent;
        parent = rid;
    }
    return "";
}

}  // namespace

TEST(DescTablesCheck, DottedNamesResolve) {
    const char* dir = std::getenv("CALDX_SOURCE_DIR");
    ASSERT_NE(dir, nullptr);
    std::ifstream in(std::string(dir) + "/registry/data/dotted_names.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # carry no name and do not count as checked.
        if (line.empty() || line[0] == '#') continue;
        std::stringstream ls(line);
        std::string name, db, mask, rev;
        std::getline(ls, name, '\t');
        std::getline(ls, db, '\t');
        std::getline(ls, mask, '\t');
        std::getline(ls, rev, '\t');
        // Base 0 lets the prefix decide, so 0x10 is read as 16 and 10 as ten. A field that is no
        // number throws and fails the test.
        uint32_t families = static_cast<uint32_t>(std::stoul(mask, nullptr, 0));
        int revision = std::stoi(rev);
        int readers = 0;
        for (const RegTypeInfo& t : kRegTypeInfo) {
            RegTypeEnum type = static_cast<RegTypeEnum>(t.type);
            // The upper bits name the fieldbus options a name needs (DeviceNet, Profibus).
            if (ReadsMain(type) != (db == "main") || (t.mask & families & 0xFFFF) == 0 ||
                ((families >> 16) & ~(t.mask >> 16)) != 0)
                continue;
            ++readers;
            EXPECT_EQ(Resolve(type, revision, name), "") << name << " for " << t.regText << " at " << revision;
        }
        // Without this, a line whose mask matches no family would pass without having been
        // resolved at all.
        EXPECT_GT(readers, 0) << line;
        ++checked;
    }
    // Keeps a truncated or nearly empty list from passing.
    EXPECT_GT(checked, 500);
}
