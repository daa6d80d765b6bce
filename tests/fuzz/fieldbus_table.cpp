// The packed tables of the fieldbus maps as project files and devices hand
// them over: the Modbus map's table with a fuzzed entry count and the
// drive-menu tables, decoded, encoded again and decoded to the same
// entries; the Modbus table loaded into a map over a small registry, after
// which every kept assignment frees back to the whole areas; and the text
// as a Modbus CSV file.
#include "platform/gui/msgbox.h"
#include "projmodel/fieldbus/FieldbusTableCodec.h"
#include "projmodel/fieldbus/ModbusCsv.h"
#include "projmodel/fieldbus/ZentarModBus.h"
#include "tests/fuzz/FieldbusFuzz.h"

namespace {

// Works at codec level only, with no registry or map: whatever decodes must encode to as many
// bytes as came in and decode again to equal entries. A refused Modbus table is checked as well,
// while a refused menu table is simply passed over.
void CodecRoundTrips(const CByteArray& bytes, int64_t count, unsigned depth) {
    std::vector<fieldbus::ModbusTableEntry> entries, again;
    unsigned stored = 0, storedAgain = 0;
    std::string error;
    if (fieldbus::DecodeModbusTable(bytes, count, entries, stored, error)) {
        // An empty table passes with whatever count came along. Otherwise a negative count cannot
        // pass, since cast to size_t it is larger than any entry list.
        Check(bytes.empty() || (fieldbus::IsKnownDepth(stored) && entries.size() == static_cast<size_t>(count)));
        CByteArray out;
        // While stored is still 0 there is no depth from the table to write with, so the caller's
        // depth stands in.
        for (const auto& e : entries) fieldbus::AppendModbusEntry(out, e, stored ? stored : depth);
        Check(out.size() == bytes.size());
        Check(fieldbus::DecodeModbusTable(out, count, again, storedAgain, error));
        Check(again.size() == entries.size());
        for (size_t i = 0; i < again.size(); ++i)
            Check(again[i].address == entries[i].address && again[i].count == entries[i].count &&
                  again[i].variable == entries[i].variable);
    } else {
        Check(!error.empty() && entries.empty());
    }
    std::vector<fieldbus::MenuTableEntry> menus, menusAgain;
    if (fieldbus::DecodeMenuTable(bytes, depth, menus, stored, error)) {
        CByteArray out;
        for (const auto& e : menus) fieldbus::AppendMenuEntry(out, e, stored ? stored : depth);
        Check(out.size() == bytes.size());
        Check(fieldbus::DecodeMenuTable(out, stored ? stored : depth, menusAgain, storedAgain, error));
        Check(menusAgain.size() == menus.size());
        for (size_t i = 0; i < menus.size(); ++i)
            Check(menusAgain[i].parameter == menus[i].parameter && menusAgain[i].variable == menus[i].variable);
    }
}

// The map is attached while the table is empty and its size 0, and only then are the fuzzed bytes
// put in, so the explicit load below is the one that meets them.
void LoadIntoAMap(const CByteArray& bytes, int64_t count, unsigned depth) {
    CByteArray table;
    FieldbusRegistry reg;
    reg.depth = depth;
    reg.Table(Addr({ZentarModBus::kObject, ZentarModBus::kMappingTable}), &table);
    reg.Add(Addr({ZentarModBus::kObject, ZentarModBus::kTableSize})).attrs[ATTR_cvxValue] = 0;
    const int types[] = {1, 2, 7, 8, 16};
    // Types and access vary with the handle: h = 5 gets types[0] = 1 and access 2, h = 6 gets
    // types[1] = 2 and access 1.
    for (int h = 1; h <= 16; ++h) reg.Variable(h, "V" + std::to_string(h), types[h % 5], 1 + h % 2).attrs[ATTR_Max] = h;
    ZentarModBus map;
    Check(map.SetRegistryPointer(&reg) == 1);
    table = bytes;
    reg.Add(Addr({ZentarModBus::kObject, ZentarModBus::kTableSize})).attrs[ATTR_cvxValue] = static_cast<int>(count);
    std::string error;
    // The result is not looked at: after a refused load the free total below must hold just the
    // same.
    map.LoadFromRegistry(error);
    std::vector<int> handles;
    // Handles are copied out first, because unassigning changes the list being walked.
    for (const auto& a : map.GetAssignments()) handles.push_back(a.handle);
    for (int h : handles) Check(map.UnassignVariable(h) == 1);
    uint32_t free = 0;
    for (uint32_t area : ZentarModBus::kAreas)
        for (const auto& r : map.GetArea(area).FreeRanges()) free += r.count;
    // The sum is 39992 - 99 - 499 = 39394; a range lost or freed twice would shift it.
    Check(free == 4 * 9998u - 99 - 499);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Allocated once and never deleted, so the answer stays in force for every later input.
    static plat::ScopedMessageBoxAnswer* boxes = new plat::ScopedMessageBoxAnswer(IDOK);
    (void)boxes;
    if (size < 2) return 0;
    const unsigned depth = (data[0] & 1) ? 4 : 5;
    // The signed cast gives counts from -128 to 127; a byte of 0xFF becomes -1.
    const int64_t count = static_cast<int8_t>(data[1]);
    const CByteArray bytes(data + 2, data + size);
    CodecRoundTrips(bytes, count, depth);
    // Only tables up to 896 bytes go into the map; longer ones still went through the codecs
    // above.
    if (bytes.size() <= 14 * 64) LoadIntoAMap(bytes, count, depth);
    // The CSV text is the whole input, including the two bytes used above for depth and count.
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& record : fieldbus::ParseModbusCsv(text)) {
        Check(!record.fields.empty());
        uint32_t n = 0;
        if (record.fields.size() > 3 && fieldbus::ParseCsvNumber(record.fields[3], 0xFFFF, n)) Check(n <= 0xFFFF);
    }
    return 0;
}
