/*
 * Keeps a module map both as two lists of blocks and as the registry's byte blob, and converts
 * between the two. SetRegistryPointer binds the interfaces and loads: the blob is read, decoded
 * into the lists, and whatever cannot be kept is noted in m_Report, which decides whether the blob
 * is written back. Adding or deleting a module goes the other way, encoding both lists afresh.
 * m_bHaveBlob links the two directions: until a read has succeeded, nothing is written.
 */
#include "projmodel/fieldbus/ModuleBlobMap.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"

#include <algorithm>
#include <cstdio>

ModuleBlobMap::ModuleBlobMap(RegistryIdType object, RegistryIdType modules) : m_Object(object), m_Modules(modules) {
    Reset();
}

// The map holds a reference on the variables interface, but releases none on the registry.
ModuleBlobMap::~ModuleBlobMap() {
    if (m_pVariables) m_pVariables->Release();
}

// Fills the last two of the five parts with 0: the assignments of ZentarProfibus are at 0x503B,
// 0x5151, 0x21FC, 0, 0.
void ModuleBlobMap::Address(RegistryIdType parameter, RegistryIdType (&address)[5]) const {
    address[0] = m_Object;
    address[1] = m_Modules;
    address[2] = parameter;
    address[3] = address[4] = 0;
}

unsigned ModuleBlobMap::Depth() const { return fieldbus::RegistryDepth(m_pRegistry); }

void ModuleBlobMap::SetRegistryPointer(IRegistry* registry) {
    if (!fieldbus::BindRegistry(registry, m_pRegistry, m_pVariables)) return;
    // The outcome of this load is not passed on; a caller that needs it calls Initialize itself.
    int ok = 1;
    std::string error;
    Initialize(ok, error, 0);
}

void ModuleBlobMap::Initialize(int& ok, std::string& error, int) {
    // Cleared before the check below, so a load that stops there does not show the report of an
    // earlier one.
    m_Report.Clear();
    if (!fieldbus::HaveVariables(m_pVariables, ok, error)) return;
    Reset();
    ReadFromRegistry();
    if (!m_bHaveBlob) return;
    if (m_Report.dropped.empty()) {
        // Nothing was left out: the stored blob stays as it is; the totals
        // are only computed, and the counts written where they differ.
        m_nSendTotal = m_nReceiveTotal = 0;
        for (const tagModuleBlock& m : m_Send) m_nSendTotal += m.wordCount;
        for (const tagModuleBlock& m : m_Receive) m_nReceiveTotal += m.wordCount;
        WriteWordCounts();
    } else {
        // SendToRegistry works out the totals itself while encoding, so they are not summed here.
        m_Report.rewritten = SendToRegistry() == TRUE;
    }
}

// The lists and totals stay as they are, but SendToRegistry refuses to write until the next
// successful read.
void ModuleBlobMap::Reset() {
    m_bHaveBlob = false;
    m_Blob.clear();
    m_nNextId = 1;
}

void ModuleBlobMap::ReadFromRegistry() {
    m_Report.Clear();
    if (!m_pRegistry) {
        Reset();
        return;
    }
    RegistryIdType at[5];
    Address(kAssignments, at);
    m_bHaveBlob = fieldbus::ReadTableBytes(m_pRegistry, at, m_Blob);
    // Emptied even when the read failed, so no modules of an earlier load remain. Ids start again
    // at 1 in blob order, so an id kept from before a reload may name another module.
    m_Send.clear();
    m_Receive.clear();
    m_nNextId = 1;
    DecodeModules();
}

void ModuleBlobMap::DecodeModules() {
    if (!m_bHaveBlob) return;
    fieldbus::DecodeNotes notes;
    std::vector<fieldbus::ModuleRecord> records;
    fieldbus::DecodeModuleBlob(m_Blob, Depth(), records, notes);
    m_Report.Add(notes, "Assignments");
    const auto handleOf = fieldbus::HandleResolver(m_pVariables);
    int sendIndex = 0, receiveIndex = 0, sendWords = 0, receiveWords = 0;
    for (const fieldbus::ModuleRecord& r : records) {
        const bool send = r.code >= fieldbus::kSendModuleCode;
        const int words = fieldbus::ModuleWordsOfCode(r.code);
        int& total = send ? sendWords : receiveWords;
        const std::string where =
            std::string(send ? "Send module #" : "Receive module #") + std::to_string(send ? sendIndex : receiveIndex);
        // Counted for modules left out as well, so the number in a message is the module's place
        // in its stored list, from 0.
        ++(send ? sendIndex : receiveIndex);
        // The page never lets a direction pass its words: a module beyond them is left out whole.
        if (total + words > kMaxTotal) {
            // With 100 words taken, a module of 32 would make 132 and is dropped. The total stays
            // at 100, so a later module of 22 still fits, at exactly 122.
            m_Report.dropped.push_back(where + ": its " + std::to_string(words) + " words take the list past " +
                                       std::to_string(kMaxTotal) + " words");
            continue;
        }
        total += words;
        tagModuleBlock block;
        block.id = m_nNextId++;
        block.SetWordCount(words);
        for (const fieldbus::ModuleEntry& e : r.entries) {
            const int handle = handleOf(e.address);
            // The tests run from lookup to placement, so an entry yields at most one reason. A
            // refused entry is left out alone; its module stays, at its full size.
            std::string why;
            if (!handle)
                m_Report.dropped.push_back(where + ": no variable at " + fieldbus::AddressText(e.address));
            else if (why = fieldbus::ModuleEntryRefusal(m_pVariables, send ? 1 : 0, handle, e.size); !why.empty())
                m_Report.dropped.push_back(where + ": " + fieldbus::AddressText(e.address) + ": " + why);
            else if (!fieldbus::PlaceModuleEntry(block, block.Words(), handle, e.bitAddress, e.size, why))
                m_Report.dropped.push_back(where + ": " + why);
        }
        (send ? m_Send : m_Receive).push_back(std::move(block));
    }
}

// Appends to m_Blob without clearing it, so the caller empties it first and encodes the send list
// before the receive list.
int ModuleBlobMap::EncodeModules(BOOL send) {
    const unsigned depth = Depth();
    const auto addressOf = fieldbus::AddressResolver(m_pVariables, depth);
    int total = 0;
    for (tagModuleBlock& m : send ? m_Send : m_Receive) {
        fieldbus::ModuleRecord r;
        r.code = fieldbus::ModuleSizeCode(m.wordCount);
        // The mark by which DecodeModules tells a send module from a receive module.
        if (send) r.code = static_cast<uint16_t>(r.code + fieldbus::kSendModuleCode);
        total += m.wordCount;
        int cleared = 0;
        r.entries = fieldbus::ModuleBlockEntries(m, m.Words(), addressOf, cleared);
        fieldbus::AppendModuleRecord(m_Blob, r, depth);
    }
    return total;
}

BOOL ModuleBlobMap::SendToRegistry() {
    // Without this check a map that has read nothing would replace the stored assignments with its
    // empty lists.
    if (!m_pVariables || !m_bHaveBlob) return FALSE;
    m_Blob.clear();
    m_nSendTotal = EncodeModules(TRUE);
    m_nReceiveTotal = EncodeModules(FALSE);
    RegistryIdType at[5];
    Address(kAssignments, at);
    fieldbus::WriteTableBytes(m_pRegistry, at, m_Blob);
    WriteWordCounts();
    return TRUE;
}

// Needs both totals up to date, as SendToRegistry and Initialize leave them. A send total of 38 is
// written as "38/122".
void ModuleBlobMap::WriteWordCounts() {
    char text[32];
    RegistryIdType at[5];
    std::snprintf(text, sizeof text, "%d/%d", m_nSendTotal, kMaxTotal);
    Address(kSendWordCount, at);
    fieldbus::WriteTextIfChanged(m_pRegistry, at, text);
    std::snprintf(text, sizeof text, "%d/%d", m_nReceiveTotal, kMaxTotal);
    Address(kRecvWordCount, at);
    fieldbus::WriteTextIfChanged(m_pRegistry, at, text);
    Address(kNrModuleInstances, at);
    fieldbus::WriteIntIfChanged(m_pRegistry, at, static_cast<int64_t>(m_Send.size() + m_Receive.size()));
}

// The words are not checked here against kMaxTotal, so the caller has to keep to it; the next load
// would leave out a module beyond it. The module joins the list even when SendToRegistry writes
// nothing.
int ModuleBlobMap::AddModule(BOOL send, int words) {
    tagModuleBlock block;
    block.id = m_nNextId++;
    block.SetWordCount(words);
    (send ? m_Send : m_Receive).push_back(std::move(block));
    SendToRegistry();
    // The id is read from the list because block has been moved from.
    return (send ? m_Send : m_Receive).back().id;
}

// Both lists draw ids from one counter, so the direction must match the id: an id from the other
// list, or an unknown one, removes nothing, though the map is still written.
void ModuleBlobMap::DeleteModule(BOOL send, int id) {
    ModuleList& list = send ? m_Send : m_Receive;
    auto it = std::find_if(list.begin(), list.end(), [id](const tagModuleBlock& m) { return m.id == id; });
    if (it != list.end()) list.erase(it);
    SendToRegistry();
}
