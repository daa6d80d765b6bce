/*
 * Keeps eight assembly blocks in memory and converts them to and from one registry table. Loading
 * runs from SetRegistryPointer through Initialize, Reset and ReadFromRegistry to
 * DecodeAssemblyTable, which checks each entry and places it in its block. EncodeAssemblyTable
 * goes the other way and rebuilds the whole table from the blocks. Entries refused on load are
 * noted in m_Report, and the table is then written again from what was kept.
 */
#include "projmodel/fieldbus/ZentarDeviceNet.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"

namespace {

constexpr RegistryIdType kDnTableAt[5] = {ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly,
                                        ZentarDeviceNet::kAssemblyTable, 0, 0};
constexpr RegistryIdType kDnCountAt[5] = {ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly,
                                        ZentarDeviceNet::kTableSize, 0, 0};
// Indexed by block number for the load report, so the order has to match fieldbus::kAssemblyCodes,
// whose entry b is the code written for block b.
const char* const kDnBlockNames[8] = {"COS [Master Send]",     "COS [Master Receive]",    "Strobed [Master Send]",
                                    "Strobed [Master Receive]", "Cyclic [Master Send]", "Cyclic [Master Receive]",
                                    "Polled [Master Send]",  "Polled [Master Receive]"};

}  // namespace

ZentarDeviceNet::ZentarDeviceNet() {
    // The blocks are allocated once and later only assigned through these pointers, which lets
    // callers hold on to what GetAssemblyBlock returned.
    for (auto& b : m_Blocks) b = std::make_unique<tagAssemblyBlock>();
}

ZentarDeviceNet::~ZentarDeviceNet() {
    if (m_pVariables) m_pVariables->Release();
}

void ZentarDeviceNet::SetRegistryPointer(IRegistry* registry) {
    if (!fieldbus::BindRegistry(registry, m_pRegistry, m_pVariables)) return;
    int ok = 1;
    std::string error;
    // ok and error are not passed on; what was dropped during the load stays readable in m_Report.
    Initialize(ok, error, 0);
}

void ZentarDeviceNet::Initialize(int& ok, std::string& error, int) {
    m_Report.Clear();
    if (!fieldbus::HaveVariables(m_pVariables, ok, error)) return;
    // Decoding adds entries to whatever the blocks already hold, so they must be emptied before
    // the table is read.
    Reset();
    ReadFromRegistry();
}

void ZentarDeviceNet::Reset() {
    for (auto& b : m_Blocks) *b = tagAssemblyBlock{};
    m_bHaveTable = false;
    m_Table.clear();
    m_nEntries = 0;
}

unsigned ZentarDeviceNet::Depth() const { return fieldbus::RegistryDepth(m_pRegistry); }

tagAssemblyBlock* ZentarDeviceNet::GetAssemblyBlock(int block) {
    return block >= 0 && block < kBlocks ? m_Blocks[static_cast<size_t>(block)].get() : nullptr;
}

void ZentarDeviceNet::ReadFromRegistry() {
    m_Report.Clear();
    m_bHaveTable = fieldbus::ReadTableBytes(m_pRegistry, kDnTableAt, m_Table);
    if (!m_bHaveTable) {
        m_nEntries = 0;
        return;
    }
    int64_t stored = 0;
    fieldbus::ReadRegistryInt(m_pRegistry, kDnCountAt, stored);
    // An empty table with a nonzero stored count is inconsistent, so the count is put back to 0.
    if (m_Table.empty() && stored != 0) fieldbus::WriteRegistryInt(m_pRegistry, kDnCountAt, 0);
    DecodeAssemblyTable();
    // The table is rewritten only if something was dropped. The argument 0 merely passes the range
    // check; all eight blocks are encoded.
    if (!m_Report.dropped.empty()) m_Report.rewritten = EncodeAssemblyTable(0) == 1;
}

void ZentarDeviceNet::DecodeAssemblyTable() {
    if (!m_bHaveTable) return;
    fieldbus::DecodeNotes notes;
    std::vector<fieldbus::AssemblyEntry> entries;
    fieldbus::DecodeAssemblyTable(m_Table, Depth(), entries, notes);
    m_Report.Add(notes, "Assembly table");
    // This counts the dropped entries too; the rewrite in ReadFromRegistry then replaces it with
    // the number kept.
    m_nEntries = static_cast<int>(entries.size());
    const auto handleOf = fieldbus::HandleResolver(m_pVariables);
    for (size_t i = 0; i < entries.size(); ++i) {
        const fieldbus::AssemblyEntry& e = entries[i];
        const int block = fieldbus::AssemblyBlockOfCode(e.code);
        if (block < 0) {
            m_Report.dropped.push_back("Entry " + std::to_string(i + 1) + ": connection code " +
                                       std::to_string(e.code) + " names no assembly block");
            continue;
        }
        // The entry number is the position in the whole table counted from 1, not the position
        // within the block.
        const std::string where = std::string(kDnBlockNames[block]) + ", entry " + std::to_string(i + 1);
        const int handle = handleOf(e.address);
        std::string why;
        if (!handle)
            m_Report.dropped.push_back(where + ": no variable at " + fieldbus::AddressText(e.address));
        else if (why = fieldbus::AssemblyEntryRefusal(m_pVariables, handle, e.size); !why.empty())
            m_Report.dropped.push_back(where + ": " + fieldbus::AddressText(e.address) + ": " + why);
        else if (!fieldbus::PlaceAssemblyEntry(*m_Blocks[static_cast<size_t>(block)], handle, e.bitAddress, e.size,
                                               why))
            m_Report.dropped.push_back(where + ": " + why);
    }
}

int ZentarDeviceNet::EncodeAssemblyTable(unsigned block) {
    // The parameter is unsigned, so a negative block number becomes a large one and is refused
    // here as well.
    if (block >= kBlocks) return 0;
    if (!m_pRegistry) return 1;
    const unsigned depth = Depth();
    const auto addressOf = fieldbus::AddressResolver(m_pVariables, depth);
    CByteArray table;
    int count = 0;
    for (int b = 0; b < kBlocks; ++b) {
        const tagAssemblyBlock& blk = *m_Blocks[static_cast<size_t>(b)];
        for (int w = 0; w < 4; ++w) {
            const DnAssemblyWord& word = blk.words[w];
            fieldbus::AssemblyEntry e;
            e.code = fieldbus::kAssemblyCodes[b];
            if (word.kind == kDnWordBits) {
                for (int c = 0; c < 16; ++c) {
                    if (!word.cells[c].inUse) continue;
                    addressOf(word.cells[c].handle, e.address);  // a gone variable: an all-zero address
                    // Cell 0 is the highest bit of its word: in word 1, cell 0 gives 1 * 16 + 15 -
                    // 0 = 31 and cell 15 gives 16.
                    e.bitAddress = static_cast<uint16_t>(w * 16 + 15 - c);
                    e.size = 1;
                    fieldbus::AppendAssemblyEntry(table, e, depth);
                    ++count;
                }
            } else if (word.kind == kDnWord16 || word.kind == kDnWord32First) {
                addressOf(word.handle, e.address);
                e.bitAddress = static_cast<uint16_t>(w * 16);
                // A 32-bit variable yields one entry, taken from its first word; starting in word
                // 2 it has bit address 32 and size 32. Words of other kinds add nothing.
                e.size = word.kind == kDnWord16 ? 16 : 32;
                fieldbus::AppendAssemblyEntry(table, e, depth);
                ++count;
            }
        }
    }
    m_Table = table;
    m_bHaveTable = fieldbus::WriteTableBytes(m_pRegistry, kDnTableAt, table);
    m_nEntries = count;
    fieldbus::WriteRegistryInt(m_pRegistry, kDnCountAt, count);
    return 1;
}
