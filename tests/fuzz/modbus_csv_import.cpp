// The Modbus CSV import as a whole: a fuzzed file imported into an empty
// Modbus map over a small registry, with the variables found by name. Every
// import shows at most one box, of bounded size (the first lines, then "and
// n more"), and keeps only assignments the map can free again.
#include "FuzzFiles.h"
#include "platform/gui/msgbox.h"
#include "projmodel/fieldbus/ModbusCsv.h"
#include "projmodel/fieldbus/ZentarModBus.h"
#include "tests/fuzz/FieldbusFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::Path("import.csv");
    fuzz::WriteFile(path, data, size);
    CByteArray table;
    FieldbusRegistry reg;
    reg.Table(Addr({ZentarModBus::kObject, ZentarModBus::kMappingTable}), &table);
    reg.Add(Addr({ZentarModBus::kObject, ZentarModBus::kTableSize})).attrs[ATTR_cvxValue] = 0;
    const int types[] = {1, 2, 7, 8, 16};
    for (int h = 1; h <= 16; ++h) reg.Variable(h, "V" + std::to_string(h), types[h % 5], 1 + h % 2);
    ZentarModBus map;
    Check(map.SetRegistryPointer(&reg) == 1);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    // A file over the bound is refused whole, as one that cannot be opened.
    Check(map.ImportModbusCsv(path) == (size > fieldbus::kMaxModbusCsvBytes ? 0 : 1));
    Check(boxes.Shown().size() <= 1);
    for (const auto& box : boxes.Shown()) {
        size_t lines = 1;
        for (char c : box.text) lines += c == '\n';
        Check(lines <= fieldbus::kCsvLinesShown + 1);
        Check(box.text.size() <= (fieldbus::kCsvLinesShown + 1) * 400);
    }
    Check(map.GetCount() <= 16);
    std::vector<int> handles;
    for (const auto& a : map.GetAssignments()) handles.push_back(a.handle);
    for (int h : handles) Check(map.UnassignVariable(h) == 1);
    return 0;
}
