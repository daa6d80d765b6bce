// The packed description tables: two description databases (node, attribute
// and validity tables each) and three shared tables (names, registry-id
// texts, attribute value types). The tables are generated at build time from
// the text sources in registry/data and are constant.
//
// Every record is packed little-endian; the accessors below read the fields
// byte by byte, so the layout does not depend on the host.
#pragma once
#include <cstddef>
#include <cstdint>

namespace desc_data {
extern const unsigned char kTextPool[];
extern const uint32_t kTextPoolSize;
extern const unsigned char k_main_nodes[], k_main_attributes[], k_main_validity[];
extern const uint32_t k_main_nodes_count, k_main_attributes_count, k_main_validity_count;
extern const unsigned char k_second_nodes[], k_second_attributes[], k_second_validity[];
extern const uint32_t k_second_nodes_count, k_second_attributes_count, k_second_validity_count;
extern const unsigned char k_rid_texts[], k_names[], k_attribute_types[];
extern const uint32_t k_rid_texts_count, k_names_count, k_attribute_types_count;
extern const unsigned char k_created_before[], k_created_since[];
extern const uint32_t k_created_before_count, k_created_since_count;
}  // namespace desc_data

namespace desc {

inline uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A text reference: 0 is null, otherwise the offset in the text pool plus one.
inline const char* Text(uint32_t ref) {
    if (ref == 0 || ref > desc_data::kTextPoolSize) return nullptr;
    return reinterpret_cast<const char*>(desc_data::kTextPool) + (ref - 1);
}

// Node record, 12 bytes: description index, parent id, node id.
struct NodeRec {
    uint32_t index;
    uint32_t parent;
    uint32_t id;
};
// Attribute record, 16 bytes: u16 index, u16 zero, attribute id, numeric value, text reference.
struct AttrRec {
    uint16_t index;
    uint16_t zero;
    uint32_t attribute;
    uint32_t value;
    uint32_t text;
};
// Validity record, 16 bytes: u16 index, u16 order key, lowest and highest revision, mask.
struct ValidityRec {
    uint16_t index;
    uint16_t order;
    int32_t lowest;
    int32_t highest;
    uint32_t mask;
};

struct Database {
    const unsigned char* nodes;
    uint32_t nodeCount;
    const unsigned char* attributes;
    uint32_t attributeCount;
    const unsigned char* validity;
    uint32_t validityCount;

    NodeRec Node(uint32_t i) const {
        const unsigned char* p = nodes + 12u * i;
        return {Le32(p), Le32(p + 4), Le32(p + 8)};
    }
    AttrRec Attribute(uint32_t i) const {
        const unsigned char* p = attributes + 16u * i;
        return {Le16(p), Le16(p + 2), Le32(p + 4), Le32(p + 8), Le32(p + 12)};
    }
    ValidityRec Validity(uint32_t i) const {
        const unsigned char* p = validity + 16u * i;
        return {Le16(p), Le16(p + 2), static_cast<int32_t>(Le32(p + 4)),
                static_cast<int32_t>(Le32(p + 8)), Le32(p + 12)};
    }
};

// The two databases. They are defined once, in registry/DescTables.cpp, and
// never inline: a copy inlined where the tables' definitions are in view
// takes its static for constant-initialised, and a program whose own copy
// (initialised at its first call) the dynamic linker picks instead would
// read it still empty.
const Database& MainDatabase();
const Database& SecondDatabase();

// Name record, 8 bytes: reference to an upper-case name, registry id.
struct NameRec {
    uint32_t name;
    uint32_t id;
};
inline uint32_t NameCount() { return desc_data::k_names_count; }
inline NameRec Name(uint32_t i) {
    const unsigned char* p = desc_data::k_names + 8u * i;
    return {Le32(p), Le32(p + 4)};
}

// Registry-id text record, 12 bytes: id, reference to the text, reference to the name or 0.
struct RidTextRec {
    int32_t id;
    uint32_t text;
    uint32_t name;
};
inline uint32_t RidTextCount() { return desc_data::k_rid_texts_count; }
inline RidTextRec RidText(uint32_t i) {
    const unsigned char* p = desc_data::k_rid_texts + 12u * i;
    return {static_cast<int32_t>(Le32(p)), Le32(p + 4), Le32(p + 8)};
}

// Attribute value-type record, 8 bytes: attribute id, value type.
struct AttrTypeRec {
    uint32_t attribute;
    uint32_t type;
};
inline uint32_t AttributeTypeCount() { return desc_data::k_attribute_types_count; }
inline AttrTypeRec AttributeType(uint32_t i) {
    const unsigned char* p = desc_data::k_attribute_types + 8u * i;
    return {Le32(p), Le32(p + 4)};
}

// Whether create data written before a parameter was kept out of its
// object's create data hold its value in its place (a present state of the
// device, which no longer travels): records of 4 bytes, the parent's id (an
// instance by its placeholder) and the parameter's id, ascending. The
// record of the pair, null when the table holds none; records are width
// bytes long, the pair first.
inline const unsigned char* FindParameterPair(const unsigned char* table, uint32_t count, uint32_t width,
                                              uint16_t parent, uint16_t id) {
    uint32_t lo = 0, hi = count;
    const uint32_t key = (static_cast<uint32_t>(parent) << 16) | id;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const unsigned char* p = table + width * mid;
        const uint32_t at = (static_cast<uint32_t>(Le16(p)) << 16) | Le16(p + 2);
        if (at == key) return p;
        if (at < key) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}
inline bool CreatedBefore(uint16_t parent, uint16_t id) {
    return FindParameterPair(desc_data::k_created_before, desc_data::k_created_before_count, 4, parent, id) != nullptr;
}

// Whether create data written before a parameter travelled lack it (its
// object creates it now): records of 6 bytes, the pair as above and the
// generation of create data that first held the parameter (from 1). The
// generation, 0 when older data lack nothing of the pair.
inline unsigned CreatedSince(uint16_t parent, uint16_t id) {
    const unsigned char* p =
        FindParameterPair(desc_data::k_created_since, desc_data::k_created_since_count, 6, parent, id);
    return p ? Le16(p + 4) : 0;
}

}  // namespace desc
