/*
 * Reads sorted description tables by bisection. A walk starts in FindFirstChild, which finds the
 * run of node records of one parent, and FindNextChild steps through that run and passes over the
 * children that CheckValidity rejects. The current node's description index then leads to a run of
 * attribute records, which FirstAttribute and NextAttribute step through in the same way. The walk
 * state lies in three cursors for node, validity and attribute, so the calls have to come in that
 * order. Look-ups of names and texts use tables of their own and leave the cursors alone.
 */
#include "registry/db/DbSourceKor3.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceKor3, DbSource)

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

// Three-way comparison of a record's key with the key sought.
template <typename T>
int Order(const T& have, const T& want) {
    return have < want ? -1 : (want < have ? 1 : 0);
}

// Bisection over the records 0 .. count - 1 with the midpoint (lo + hi) / 2:
// the index of a record whose key compares equal (keyOrder(i) == 0), or -1.
// Every midpoint examined is shown to seen, for the readers that record it
// in a cursor.
template <typename KeyOrder, typename Seen>
int32_t Bisect(uint32_t count, KeyOrder keyOrder, Seen seen) {
    // Signed, because hi becomes -1 for an empty table or a key below the first record; the loop
    // then ends and no record is read.
    int32_t lo = 0, hi = static_cast<int32_t>(count) - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        // Called before the comparison, so a search that fails still leaves the caller's cursor on
        // the last midpoint.
        seen(mid);
        int c = keyOrder(static_cast<uint32_t>(mid));
        if (c == 0) return mid;
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

template <typename KeyOrder>
int32_t Bisect(uint32_t count, KeyOrder keyOrder) {
    return Bisect(count, keyOrder, [](int32_t) {});
}

}  // namespace

DbSourceKor3::DbSourceKor3() : DbSourceKor3(desc::MainDatabase()) {}

DbSourceKor3::DbSourceKor3(const desc::Database& db) : m_db(db) {}

// Gives the order key of validity record d if it suits this reader, else 0xFFFF. The search also
// moves m_validityCursor, from which GetChildOrderKey reads afterwards.
uint16_t DbSourceKor3::CheckValidity(uint16_t d) {
    int32_t at = Bisect(
        m_db.validityCount, [&](uint32_t i) { return Order(m_db.Validity(i).index, d); },
        [&](int32_t mid) { m_validityCursor = mid; });
    if (at < 0) return 0xFFFF;
    desc::ValidityRec r = m_db.Validity(static_cast<uint32_t>(at));
    bool revOk = r.lowest <= m_interfaceRev && m_interfaceRev <= r.highest;
    uint32_t family = m_familyMask & 0xFFFF;
    // The two halves of the mask are tested in opposite directions. Each family bit of the reader
    // has to be in the record, but each option the record needs has to be in the reader: a record
    // mask of 0x0001000C accepts family 0x0004 only if option bit 0x0001 is set as well.
    bool familyOk = (family & (r.mask & 0xFFFF)) == family;
    // 0x7FFF drops the top bit of the mask, so that bit has no say in the result.
    uint32_t needed = (r.mask >> 16) & 0x7FFF;
    uint32_t have = (m_familyMask >> 16) & 0x7FFF;
    bool optionsOk = (needed & have) == needed;
    return (revOk && familyOk && optionsOk) ? r.order : 0xFFFF;
}

int DbSourceKor3::FindFirstChild(RegistryIdType parent, RegistryIdType& child) {
    m_parentId = static_cast<int32_t>(parent);
    m_nodeCursor = NO_WALK;
    int32_t found = Bisect(m_db.nodeCount,
                           [&](uint32_t i) { return Order(static_cast<int32_t>(m_db.Node(i).parent), m_parentId); });
    if (found < 0) return 1;
    // Bisection may land anywhere in a run of equal parents, so step back to its first record.
    while (found > 0 && static_cast<int32_t>(m_db.Node(static_cast<uint32_t>(found - 1)).parent) == m_parentId)
        --found;
    // One before the run, as FindNextChild advances first; for a run at record 0 this is -1, which
    // is distinct from NO_WALK.
    m_nodeCursor = found - 1;
    return FindNextChild(child);
}

int DbSourceKor3::FindNextChild(RegistryIdType& child) {
    if (m_nodeCursor == NO_WALK) return 1;
    const int32_t count = static_cast<int32_t>(m_db.nodeCount);
    ++m_nodeCursor;
    while (m_nodeCursor < count) {
        desc::NodeRec r = m_db.Node(static_cast<uint32_t>(m_nodeCursor));
        // Children of one parent lie next to each other, so another parent means the end of the
        // walk.
        if (static_cast<int32_t>(r.parent) != m_parentId) break;
        // The top bit marks a rejected child. 0xFFFF has it set, and so has any order key from
        // 0x8000 up, so such a record is passed over even if its revision and mask fit.
        if ((CheckValidity(static_cast<uint16_t>(r.index)) & 0x8000) == 0) {
            child = r.id;
            return 0;
        }
        ++m_nodeCursor;
    }
    m_nodeCursor = NO_WALK;
    return 1;
}

uint16_t DbSourceKor3::GetChildOrderKey() {
    // Covers a cursor that points at no record, as with an empty validity table.
    if (m_validityCursor < 0 || static_cast<uint32_t>(m_validityCursor) >= m_db.validityCount) return 0xFFFF;
    return m_db.Validity(static_cast<uint32_t>(m_validityCursor)).order;
}

bool DbSourceKor3::GetCurrentDescriptionIndex(uint16_t& index) const {
    if (m_nodeCursor < 0 || static_cast<uint32_t>(m_nodeCursor) >= m_db.nodeCount) return false;
    index = static_cast<uint16_t>(m_db.Node(static_cast<uint32_t>(m_nodeCursor)).index);
    return true;
}

int DbSourceKor3::FirstAttribute(AttributeIdEnum& id, TqlVariant& value) {
    uint16_t d;
    if (!GetCurrentDescriptionIndex(d)) return 1;
    // The search moves m_attrCursor itself; on a hit it rests on the matching record, from where
    // the loop below goes back to the first attribute of the description.
    int32_t found = Bisect(
        m_db.attributeCount, [&](uint32_t i) { return Order(m_db.Attribute(i).index, d); },
        [&](int32_t mid) { m_attrCursor = mid; });
    if (found < 0) {
        // Makes a following NextAttribute return 1 instead of going on from a stray midpoint.
        m_attrCursor = -1;
        return 1;
    }
    while (m_attrCursor > 0 && m_db.Attribute(static_cast<uint32_t>(m_attrCursor - 1)).index == d) --m_attrCursor;
    id = static_cast<AttributeIdEnum>(m_db.Attribute(static_cast<uint32_t>(m_attrCursor)).attribute);
    GetCurrentAttributeValue(value);
    return 0;
}

int DbSourceKor3::NextAttribute(AttributeIdEnum& id, TqlVariant& value) {
    const int32_t count = static_cast<int32_t>(m_db.attributeCount);
    // The limit count - 2 keeps the record after the cursor inside the table; that record must
    // carry the same description index to belong to the child.
    if (m_attrCursor >= 0 && m_attrCursor <= count - 2 &&
        m_db.Attribute(static_cast<uint32_t>(m_attrCursor + 1)).index ==
            m_db.Attribute(static_cast<uint32_t>(m_attrCursor)).index) {
        ++m_attrCursor;
        id = static_cast<AttributeIdEnum>(m_db.Attribute(static_cast<uint32_t>(m_attrCursor)).attribute);
        GetCurrentAttributeValue(value);
        return 0;
    }
    m_attrCursor = -1;
    return 1;
}

int DbSourceKor3::GetAttributeValueType(AttributeIdEnum id) {
    const uint32_t want = static_cast<uint32_t>(id);
    int32_t at = Bisect(desc::AttributeTypeCount(), [&](uint32_t i) { return Order(desc::AttributeType(i).attribute, want); });
    // An attribute without an entry in the type table counts as DTA_BOOL, so its raw value is
    // handed out as an int.
    return at < 0 ? DTA_BOOL : static_cast<int>(desc::AttributeType(static_cast<uint32_t>(at)).type);
}

void DbSourceKor3::GetCurrentAttributeValue(TqlVariant& value) {
    if (m_attrCursor < 0 || static_cast<uint32_t>(m_attrCursor) >= m_db.attributeCount) return;
    desc::AttrRec r = m_db.Attribute(static_cast<uint32_t>(m_attrCursor));
    switch (GetAttributeValueType(static_cast<AttributeIdEnum>(r.attribute))) {
    // The cast decides the sign: a stored 0xFFFF becomes -1 here and 65535 under DTA_UINT16.
    case DTA_INT16: value = static_cast<short>(r.value & 0xFFFF); break;
    case DTA_INT32:
    case DTA_INPUT_EVENT:
    case DTA_OUTPUT_EVENT:
    case DTA_BOOL:
    case DTA_REGID: value = static_cast<int>(r.value); break;
    case DTA_UINT16:
    case DTA_SELECTION: value = static_cast<unsigned short>(r.value & 0xFFFF); break;
    case DTA_UINT32: value = static_cast<unsigned long>(r.value); break;
    case DTA_STRING:
    case DTA_TEXT: value = desc::Text(r.text); break;  // a null reference gives an empty text
    // Narrowed to int8_t first to keep the sign, so 0xFE gives -2 and not 254.
    case DTA_INT8: value = static_cast<int>(static_cast<int8_t>(r.value & 0xFF)); break;
    case DTA_UINT8: value = static_cast<unsigned char>(r.value & 0xFF); break;
    default: break;  // no value in the tables: the value keeps what it held
    }
}

namespace {

// Needs a name already in capitals and a table sorted in strcmp order.
int32_t BisectName(const char* upper) {
    return Bisect(desc::NameCount(), [&](uint32_t i) {
        const char* n = desc::Text(desc::Name(i).name);
        return std::strcmp(n ? n : "", upper);  // strcmp compares as unsigned char
    });
}

// Every name of the table with the record the bisection finds for it, made
// once: a parameter file looks up each segment of each parameter's name.
const std::unordered_map<std::string_view, int32_t>& NameIndex() {
    // Built on the first call; C++ makes other threads wait until the initialization is done. The
    // keys are views, so the table's texts must outlive the map.
    static const std::unordered_map<std::string_view, int32_t> index = [] {
        std::unordered_map<std::string_view, int32_t> made;
        for (uint32_t i = 0; i < desc::NameCount(); ++i) {
            const char* n = desc::Text(desc::Name(i).name);
            if (!n) n = "";
            // For a name that occurs twice, the stored record is the one the bisection hits, not
            // the first in the table. A name it cannot reach is stored as -1, which NameToRid
            // reports as E_FAIL.
            if (!made.count(n)) made.emplace(n, BisectName(n));
        }
        return made;
    }();
    return index;
}

}  // namespace

HRESULT DbSourceKor3::NameToRid(const std::string& name, RegistryIdType& rid) {
    // In capitals up to the first zero, as the table's names are compared.
    std::string upper(name.c_str());
    // Only a to z are changed, so the result does not depend on the locale.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto& index = NameIndex();
    const auto found = index.find(upper);
    const int32_t at = found == index.end() ? -1 : found->second;
    if (at < 0) return E_FAIL;
    rid = desc::Name(static_cast<uint32_t>(at)).id;
    return S_OK;
}

const char* DbSourceKor3::RidToText(RegistryIdType rid) {
    const int32_t want = static_cast<int32_t>(rid);
    int32_t at = Bisect(desc::RidTextCount(), [&](uint32_t i) { return Order(desc::RidText(i).id, want); });
    return at < 0 ? nullptr : desc::Text(desc::RidText(static_cast<uint32_t>(at)).text);
}

const char* DbSourceKor3::RidToName(RegistryIdType rid) {
    const int32_t want = static_cast<int32_t>(rid);
    uint32_t lo = 0, hi = desc::RidTextCount();
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        desc::RidTextRec r = desc::RidText(mid);
        if (r.id == want) {
            if (r.name != 0) return desc::Text(r.name);
            // The id is known but has no short name, so it gets the generated text too.
            break;
        }
        // With one record left, mid equals lo and has just failed to match, so the id is absent.
        if (hi - lo == 1) break;
        if (r.id < want) lo = mid + 1;
        else hi = mid;
    }
    thread_local char generated[32];
    // An id 0x5062 without a name gives {[0x5062]}; eight hex digits make 14 characters, well
    // within the buffer.
    std::snprintf(generated, sizeof generated, "{[0x%x]}", static_cast<unsigned>(rid));
    return generated;
}

RegTypeEnum DbSourceKor3::GetRegistryType() {
    // The first option found decides, so a mask with several of them is reported as EtherNet/IP
    // before PROFIBUS and PROFIBUS before DeviceNet.
    if (m_familyMask & OPTION_ETHERNETIP) return REG_KOR3EIP;
    if (m_familyMask & OPTION_PROFIBUS) return REG_KOR3PB;
    if (m_familyMask & OPTION_DEVICENET) return REG_KOR3DN;
    return REG_KOR3;
}
