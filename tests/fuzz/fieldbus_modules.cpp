// The module coding as project files and devices hand it over: the Profibus
// and EtherNet/IP assignments blob and the comms module's RegBlock, decoded
// at depth 4 or 5, encoded and decoded again to the same modules; then the
// blob loaded into a Profibus map over a small registry, where every module
// keeps its boundary entries, a 32-bit item always has its second word, and
// a blob written back after a load with drops loads again without any.
#include "projmodel/fieldbus/FieldbusBlobCodec.h"
#include "projmodel/fieldbus/ModuleBlobMap.h"
#include "tests/fuzz/FieldbusFuzz.h"

namespace {

bool SameEntries(const std::vector<fieldbus::ModuleEntry>& a, const std::vector<fieldbus::ModuleEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].address != b[i].address || a[i].bitAddress != b[i].bitAddress || a[i].size != b[i].size)
            return false;
    return true;
}

void CheckBlocks(const ModuleList& list) {
    for (const tagModuleBlock& m : list) {
        Check(m.wordCount >= 1 && m.wordCount <= 32);
        Check(m.words[0].type == kModWordBoundary && m.words[m.wordCount + 1].type == kModWordBoundary);
        for (int k = 1; k <= m.wordCount; ++k) {
            if (m.words[k].type == kModWord32First) Check(k < m.wordCount && m.words[k + 1].type == kModWord32Second);
            if (m.words[k].type == kModWord32Second) Check(m.words[k - 1].type == kModWord32First);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const unsigned depth = (data[0] & 1) ? 4 : 5;
    const CByteArray blob(data + 1, data + size);

    std::vector<fieldbus::ModuleRecord> modules, again;
    fieldbus::DecodeNotes notes;
    Check(fieldbus::DecodeModuleBlob(blob, depth, modules, notes));
    CByteArray out;
    for (const auto& m : modules) fieldbus::AppendModuleRecord(out, m, depth);
    Check(fieldbus::DecodeModuleBlob(out, depth, again, notes) && again.size() == modules.size());
    for (size_t i = 0; i < again.size(); ++i)
        Check(again[i].code == modules[i].code && SameEntries(again[i].entries, modules[i].entries));

    fieldbus::RegBlockRecord record, recordAgain;
    if (fieldbus::DecodeRegBlock(blob, depth, record, notes)) {
        out.clear();
        fieldbus::EncodeRegBlock(out, record, depth);
        Check(fieldbus::DecodeRegBlock(out, depth, recordAgain, notes));
        Check(recordAgain.words == record.words && SameEntries(recordAgain.entries, record.entries));
    }

    FieldbusRegistry reg;
    reg.depth = depth;
    CByteArray stored;
    reg.Table(Addr({ZentarProfibus::kProfibus, ZentarProfibus::kModules, ModuleBlobMap::kAssignments}), &stored);
    for (RegistryIdType p : {ModuleBlobMap::kSendWordCount, ModuleBlobMap::kRecvWordCount,
                             ModuleBlobMap::kNrModuleInstances})
        reg.Add(Addr({ZentarProfibus::kProfibus, ZentarProfibus::kModules, p})).attrs[ATTR_cvxValue] = 0;
    fieldbusfuzz::AddMixedVariables(reg);
    stored = blob;
    ZentarProfibus map;
    map.SetRegistryPointer(&reg);
    CheckBlocks(map.GetSendList());
    CheckBlocks(map.GetReceiveList());
    fieldbusfuzz::CheckReloadsClean(map);
    return 0;
}
