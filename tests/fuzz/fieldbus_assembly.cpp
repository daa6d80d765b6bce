// The DeviceNet assembly table as project files and devices hand it over:
// decoded at depth 4 or 5 into whole entries, encoded and decoded again to
// the same entries; then loaded into the assembly map over a small registry,
// where nothing lands outside the four words of a block, a 32-bit item
// always has its second word, and a table written back after a load with
// drops loads again without any.
#include "projmodel/fieldbus/FieldbusBlobCodec.h"
#include "projmodel/fieldbus/ZentarDeviceNet.h"
#include "tests/fuzz/FieldbusFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const unsigned depth = (data[0] & 1) ? 4 : 5;
    const CByteArray table(data + 1, data + size);
    std::vector<fieldbus::AssemblyEntry> entries, again;
    fieldbus::DecodeNotes notes;
    Check(fieldbus::DecodeAssemblyTable(table, depth, entries, notes));
    Check(entries.size() == table.size() / fieldbus::AssemblyEntryLength(depth));
    CByteArray out;
    for (const auto& e : entries) fieldbus::AppendAssemblyEntry(out, e, depth);
    Check(fieldbus::DecodeAssemblyTable(out, depth, again, notes) && again.size() == entries.size());
    for (size_t i = 0; i < again.size(); ++i)
        Check(again[i].code == entries[i].code && again[i].address == entries[i].address &&
              again[i].bitAddress == entries[i].bitAddress && again[i].size == entries[i].size);

    FieldbusRegistry reg;
    reg.depth = depth;
    CByteArray stored;
    reg.Table(Addr({ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly, ZentarDeviceNet::kAssemblyTable}),
              &stored);
    reg.Add(Addr({ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly, ZentarDeviceNet::kTableSize}))
        .attrs[ATTR_cvxValue] = 0;
    fieldbusfuzz::AddMixedVariables(reg);
    stored = table;
    ZentarDeviceNet map;
    map.SetRegistryPointer(&reg);
    for (int b = 0; b < ZentarDeviceNet::kBlocks; ++b) {
        const tagAssemblyBlock* block = map.GetAssemblyBlock(b);
        for (int w = 0; w < 4; ++w) {
            const int kind = block->words[w].kind;
            Check(kind >= kDnWordEmpty && kind <= kDnWord32Second);
            if (kind == kDnWord32First) Check(w < 3 && block->words[w + 1].kind == kDnWord32Second);
            if (kind == kDnWord32Second) Check(w > 0 && block->words[w - 1].kind == kDnWord32First);
        }
    }
    Check(map.GetAssemblyBlock(8) == nullptr && map.EncodeAssemblyTable(8) == 0);
    fieldbusfuzz::CheckReloadsClean(map);
    return 0;
}
