/*
 * Maps user variables onto Modbus addresses in four areas and keeps the map in the registry. Each
 * area has a range list that knows its free and used addresses, while m_Assignments holds the
 * assignments in address order; the two must change together. Assigning checks area and free
 * space, allocates the block, inserts the record and writes the whole table. Loading, CSV import
 * and group assignment all go through the same allocator, so blocks cannot overlap. While
 * m_bLoading is set WriteTable does nothing, which lets a batch of changes end in a single write.
 */
#include "projmodel/fieldbus/ZentarModBus.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/ZentarVariables.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "projmodel/fieldbus/ModbusCsv.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace modbus_detail {

using Address5 = std::array<RegistryIdType, 5>;

// Builds the registry path of an item directly below the Modbus object; the unused levels are
// zero.
Address5 At(RegistryIdType item) { return {ZentarModBus::kObject, item, 0, 0, 0}; }

// The last address of each area is never assignable; the two reservations
// below are the device's own registers.
constexpr uint32_t kAreaSize = 9998;
struct Reservation {
    uint32_t first;
    uint32_t count;
};
// Both blocks run to the last assignable address of their area: 39900 + 99 - 1 = 39998 and 49500 +
// 499 - 1 = 49998, which equals 40001 + 9998 - 1.
constexpr Reservation kReservations[] = {{39900, 99}, {49500, 499}};

// The format must take the number first and the text second. Results longer than 511 characters
// are cut off.
std::string Format(const char* format, uint32_t number, const std::string& text) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, number, text.c_str());
    return buffer;
}

}  // namespace modbus_detail

ZentarModBus::ZentarModBus() { Reset(); }

ZentarModBus::~ZentarModBus() {
    // Gives back the reference on the variable interface; the registry pointer is not released
    // here.
    if (m_pVariables) m_pVariables->Release();
}

FieldbusRangeList* ZentarModBus::AreaList(uint32_t area) {
    for (size_t i = 0; i < 4; ++i)
        if (kAreas[i] == area) return &m_Areas[i];
    // Null means the value is not the start of an area, so callers must test the result or check
    // the area beforehand.
    return nullptr;
}

const FieldbusRangeList& ZentarModBus::GetArea(uint32_t area) const {
    for (size_t i = 0; i < 4; ++i)
        if (kAreas[i] == area) return m_Areas[i];
    // The caller gets a reference, so an unknown area is answered with a static empty list that
    // outlives the call.
    static const FieldbusRangeList kNone;
    return kNone;
}

void ZentarModBus::Reset() {
    for (size_t i = 0; i < 4; ++i) m_Areas[i].Reset(kAreas[i], modbus_detail::kAreaSize);
    m_Assignments.clear();
    // The reservations have to be allocated again after each reset, or variables could be placed
    // on them. The result of AreaList is used without a test, so each reservation must start
    // inside one of the four areas.
    for (const auto& r : modbus_detail::kReservations) AreaList(GetAddressArea(r.first))->Allocate(r.first, r.count, true);
}

unsigned ZentarModBus::Depth() const { return fieldbus::RegistryDepth(m_pRegistry); }

int ZentarModBus::SetRegistryPointer(IRegistry* registry) {
    if (!fieldbus::BindRegistry(registry, m_pRegistry, m_pVariables)) return 0;
    // LoadFromRegistry returns before its own Reset when there is no variable interface, so
    // assignments from the previous registry are removed here first.
    m_Assignments.clear();
    std::string error;
    LoadFromRegistry(error);
    if (!error.empty()) Warn(error);
    return 1;
}

// ---- classification ----

uint32_t ZentarModBus::GetAddressArea(uint32_t address) {
    // The gaps between the areas belong to none: 0, 10000, 20000 to 30000, 40000 and everything
    // from 50000 up give kNoArea. For example, 40005 gives 40001.
    if (address >= 1 && address <= 9999) return 1;
    if (address >= 10001 && address <= 19999) return 10001;
    if (address >= 30001 && address <= 39999) return 30001;
    if (address >= 40001 && address <= 49999) return 40001;
    return kNoArea;
}

std::string ZentarModBus::UserName(int handle) const { return fieldbus::VariableUserName(m_pVariables, handle); }

uint32_t ZentarModBus::GetVariableSize(int handle) { return fieldbus::VariableSize(m_pVariables, handle); }

uint32_t ZentarModBus::GetVariableArea(int handle) {
    if (!fieldbus::HasModbusAccess(m_pVariables, handle)) return kNoArea;
    // The type chooses between the bit areas and the register areas, and the access chooses the
    // read-only or writable one of the pair. Types not listed cannot be mapped.
    const bool readOnly = fieldbus::VariableAccess(m_pVariables, handle) == 1;
    switch (fieldbus::VariableType(m_pVariables, handle)) {
    case 5: case 6: case 7: return readOnly ? 10001 : 1;
    case 1: case 2: case 3: case 4: case 8: case 10: case 16: case 17: return readOnly ? 30001 : 40001;
    default: return kNoArea;
    }
}

void ZentarModBus::GetAddressRange(int handle, uint32_t& low, uint32_t& high) {
    switch (GetVariableArea(handle)) {
    // A read/write variable may also go to the read-only area of its kind, so its range spans two
    // areas. The range is only an outer bound: 10000 lies inside it but belongs to no area, and
    // CanAssign still decides.
    case 1: low = 1, high = 19999; break;
    case 10001: low = 10001, high = 19999; break;
    case 30001: low = 30001, high = 39900; break;
    case 40001: low = 30001, high = 49500; break;
    default: low = high = 0; break;
    }
}

// The rule works in one direction: a read/write variable fits a read-only area, but a read-only
// variable never fits a writable one. Bits and registers do not mix, so a variable of area 40001
// is taken at 30001 but refused at 10001.
bool ZentarModBus::AreasCompatible(uint32_t variableArea, uint32_t addressArea) {
    switch (variableArea) {
    case 1: return addressArea == 1 || addressArea == 10001;
    case 40001: return addressArea == 30001 || addressArea == 40001;
    case 10001:
    case 30001: return addressArea == variableArea;
    default: return false;
    }
}

// The pointer refers into m_Assignments and must not be kept across a call that adds or removes an
// assignment.
const ZentarModBus::ModbusAssignment* ZentarModBus::FindAssignment(int handle) const {
    for (const ModbusAssignment& a : m_Assignments)
        if (a.handle == handle) return &a;
    return nullptr;
}

// ---- assignment ----

uint32_t ZentarModBus::SuggestAddress(int handle, uint32_t size) {
    // 0 can stand for "no suggestion" because address 0 lies in no area.
    if (!m_pVariables || IsVariableAssigned(handle)) return 0;
    const uint32_t area = GetVariableArea(handle);
    FieldbusRangeList* list = AreaList(area);
    if (!list) return 0;
    if (size == 0) size = GetVariableSize(handle);
    // Only the variable's own area is searched, so a read/write variable is never offered a
    // read-only address although CanAssign would accept one. Sizes are in bytes and an address
    // holds two, rounded up: size 1 takes one address, size 4 takes two.
    return list->LowestFreeStart((size + 1) / 2);
}

int ZentarModBus::CanAssign(int handle, uint32_t address, uint32_t size) {
    if (IsVariableAssigned(handle)) return 0;
    const uint32_t variableArea = GetVariableArea(handle);
    const uint32_t addressArea = GetAddressArea(address);
    // The test for kNoArea must come before the allocator is asked below, where the result of
    // AreaList is used without a null check.
    if (variableArea == kNoArea || addressArea == kNoArea || !AreasCompatible(variableArea, addressArea)) return 0;
    // Size 0 stands for the variable's own size. AssignVariables passes the sum of a group
    // instead, to test the whole block against the first variable's area.
    if (size == 0) size = GetVariableSize(handle);
    const uint32_t n = (size + 1) / 2;
    // The whole block must fit in one free range: 4 bytes at 40010 need both 40010 and 40011. A
    // variable of size 0 is refused.
    return n && AreaList(addressArea)->FreeRangeHolding(address, n) ? 1 : 0;
}

void ZentarModBus::Insert(const ModbusAssignment& assignment) {
    // The order by address matters outside the class too, since table entries, CSV rows and list
    // nodes are produced by walking this vector.
    fieldbus::InsertInOrder(m_Assignments, assignment, &ModbusAssignment::address);
}

int ZentarModBus::AssignVariable(int handle, uint32_t address) {
    // Address 0 asks for the lowest fitting place; any other address has to pass CanAssign first.
    if (address == 0) address = SuggestAddress(handle, 0);
    else if (!CanAssign(handle, address, 0)) return 0;
    if (address == 0 || IsVariableAssigned(handle)) return 0;
    const uint32_t n = (GetVariableSize(handle) + 1) / 2;
    FieldbusRangeList* list = AreaList(GetAddressArea(address));
    // Allocation comes before the record is built, so a refusal leaves both the range list and
    // m_Assignments unchanged.
    if (!list || !list->Allocate(address, n, false)) return 0;
    ModbusAssignment a;
    a.address = static_cast<uint16_t>(address);
    a.count = static_cast<uint16_t>(list->UsedRangeAt(address)->count);
    a.handle = handle;
    a.userName = UserName(handle);
    // The variable's registry address is kept beside its handle because the table stores the
    // address, and SendToRegistry uses it to test whether the variable still exists.
    m_pVariables->GetVarHandleRegAddr(handle, a.regAddress.data(), static_cast<short>(Depth()));
    Insert(a);
    WriteTable();
    return 1;
}

int ZentarModBus::AssignVariables(const std::vector<ModbusAddress>& list, uint32_t start) {
    // The sizes are summed in 32 bits: a large branch must not wrap to a
    // small block that passes the check and then fails half-way.
    uint64_t sum = 0;
    // In these records first is a variable handle and count its size in bytes, as
    // GroupUnassignedByArea fills them.
    for (const ModbusAddress& r : list) sum += r.count;
    if (list.empty() || sum == 0 || sum > 0xFFFFFFFFu) return 0;
    if (!CanAssign(static_cast<int>(list.front().first), start, static_cast<uint32_t>(sum))) return 0;
    uint32_t address = start;
    int last = 0;
    for (const ModbusAddress& r : list) {
        last = static_cast<int>(r.first);
        if (!AssignVariable(last, address)) {
            Warn(modbus_detail::Format("Failed to assign Modbus Address %d to the Variable - \"%s\"", address,
                                       UserName(last)));
            // The group stops at the first refusal. Variables placed before it stay assigned, and
            // the handle of the refused one is returned.
            return last;
        }
        // Advances by the same rounded count that AssignVariable allocated: after a 4-byte
        // variable at 40001 the next one goes to 40003.
        address += (GetVariableSize(last) + 1) / 2;
    }
    return last;
}

int ZentarModBus::UnassignVariable(int handle) {
    // The addresses have to be freed in the list they came from, so the removal helper is given
    // this lookup from address to area list.
    const auto areaOf = [this](uint32_t address) { return AreaList(GetAddressArea(address)); };
    if (!fieldbus::RemoveAssignment(m_Assignments, handle, &ModbusAssignment::address, areaOf)) return 0;
    WriteTable();
    return 1;
}

void ZentarModBus::ClearAssignments() {
    // Reset also puts the reservations back, so the cleared map still refuses them; an empty table
    // and a count of 0 are then written.
    Reset();
    WriteTable();
}

void ZentarModBus::GroupUnassignedByArea(const std::vector<int>& handles, std::vector<ModbusAddress>& readOnlyBits,
                                         std::vector<ModbusAddress>& readWriteBits,
                                         std::vector<ModbusAddress>& readOnlyRegisters,
                                         std::vector<ModbusAddress>& readWriteRegisters) {
    for (int handle : handles) {
        if (IsVariableAssigned(handle)) continue;
        // The records are appended to the caller's lists, which are not emptied first. Assigned
        // variables and those without an area are left out.
        const ModbusAddress record{static_cast<uint32_t>(handle), GetVariableSize(handle), 0};
        switch (GetVariableArea(handle)) {
        case 10001: readOnlyBits.push_back(record); break;
        case 1: readWriteBits.push_back(record); break;
        case 30001: readOnlyRegisters.push_back(record); break;
        case 40001: readWriteRegisters.push_back(record); break;
        default: break;
        }
    }
}

void ZentarModBus::CreateAssignmentNodes(TqlNode<>*& head) const {
    for (const ModbusAssignment& a : m_Assignments) {
        auto* node = new TqlNode<>();
        TqlRes<std::string> name(a.userName);
        // The handle travels with the name as attribute 1, so a node can be traced back to its
        // variable.
        name.SetAttribute(1, static_cast<DWORD>(a.handle));
        node->Add(name);
        node->Add(TqlRes<std::string>(std::to_string(a.address)));
        // An existing list is extended at its tail, which keeps address order; an empty one starts
        // with the first node. The nodes are created with new and pass to the caller's list.
        if (!head) head = node;
        else head->FindTail()->InsertAfter(node);
    }
}

// ---- the registry table ----

int ZentarModBus::ReadTablePointer(CByteArray& table, int64_t& count) {
    count = 0;
    const auto tableAt = modbus_detail::At(kMappingTable);
    const auto sizeAt = modbus_detail::At(kTableSize);
    // On failure count stays 0, so the caller sees no entries.
    if (!fieldbus::ReadTableBytes(m_pRegistry, tableAt.data(), table)) return 0;
    fieldbus::ReadRegistryInt(m_pRegistry, sizeAt.data(), count);
    // A count without table bytes is inconsistent; it is corrected in the registry and for the
    // caller.
    if (table.empty() && count != 0) {
        fieldbus::WriteRegistryInt(m_pRegistry, sizeAt.data(), 0);
        count = 0;
    }
    return 1;
}

int ZentarModBus::WriteTable() {
    // Reports success without writing, so unassigning inside a batch goes on normally; the code
    // that set the flag writes once at the end.
    if (m_bLoading) return 1;
    if (!m_pRegistry) return 0;
    const unsigned depth = Depth();
    CByteArray bytes;
    for (const ModbusAssignment& a : m_Assignments)
        fieldbus::AppendModbusEntry(bytes, {a.address, a.count, a.regAddress}, depth);
    // The table goes first. If that fails, the stored count is not touched and m_bWritten keeps
    // its value.
    if (!fieldbus::WriteTableBytes(m_pRegistry, modbus_detail::At(kMappingTable).data(), bytes)) return 0;
    m_bWritten = 1;
    return fieldbus::WriteRegistryInt(m_pRegistry, modbus_detail::At(kTableSize).data(),
                                      static_cast<int>(m_Assignments.size())) ? 1 : 0;
}

void ZentarModBus::LoadFromRegistry(std::string& error) {
    if (!m_pVariables) {
        error = "Internal error: Must have a valid IVariable pointer";
        return;
    }
    Reset();
    CByteArray table;
    int64_t count = 0;
    ReadTablePointer(table, count);
    // Cleared before the entries are placed, so that a corrective write at the end of this load
    // sets it again.
    m_bWritten = 0;
    if (table.empty()) return;

    std::vector<fieldbus::ModbusTableEntry> entries;
    unsigned storedDepth = 0;
    std::string problem;
    if (!fieldbus::DecodeModbusTable(table, count, entries, storedDepth, problem)) {
        // Unreadable: nothing is mapped and the table is left for the user to
        // replace; it is not thrown away behind the user's back.
        error = problem + " The Modbus map was not loaded.";
        return;
    }
    m_bLoading = 1;
    std::vector<std::string> dropped;
    for (const fieldbus::ModbusTableEntry& e : entries) {
        int handle = 0;
        std::string name;
        // The table knows variables by registry address only; the handle and name are looked up
        // anew on each load.
        if (!fieldbus::ResolveMappedVariable(m_pVariables, e.variable.data(), handle, name)) {
            dropped.push_back("address " + std::to_string(e.address) + ": the variable is gone");
            continue;
        }
        // An entry whose block collides with an earlier one, lies outside the
        // areas, does not match the variable's size or repeats a variable
        // cannot be held by the allocator: it is dropped, never kept mapped.
        // An entry the map would not take by drag and drop (a read-only
        // variable at a writable address, a bit at a register) is dropped too.
        const uint32_t variableArea = GetVariableArea(handle);
        if (variableArea == kNoArea || !AreasCompatible(variableArea, GetAddressArea(e.address))) {
            dropped.push_back("address " + std::to_string(e.address) + ": the map does not take " + name + " there");
            continue;
        }
        const uint32_t n = (GetVariableSize(handle) + 1) / 2;
        FieldbusRangeList* list = AreaList(GetAddressArea(e.address));
        // Allocate must stay last because it changes the range list: it runs only once the other
        // tests have passed, so a dropped entry leaves no used block behind. The stored count must
        // equal the current need, so a 4-byte variable saved with count 1 is dropped. All these
        // cases share one message.
        if (IsVariableAssigned(handle) || !list || e.count == 0 || e.count != n || !list->Allocate(e.address, e.count, false)) {
            dropped.push_back("address " + std::to_string(e.address) + ": " + name + " collides with the map");
            continue;
        }
        ModbusAssignment a;
        a.address = e.address;
        a.count = e.count;
        a.regAddress = e.variable;
        a.handle = handle;
        a.userName = name;
        Insert(a);
    }
    // Has to be cleared before the write below, which would otherwise return without storing
    // anything.
    m_bLoading = 0;
    if (!dropped.empty()) error = fieldbus::DroppedEntriesReport("Modbus map entries were dropped", dropped);
    // The table is written back if fewer entries were kept than the stored count claims, if it was
    // stored at another address depth than this registry uses, or if anything was dropped.
    // Otherwise a load leaves the registry table alone.
    if (m_Assignments.size() < static_cast<size_t>(count) || storedDepth != Depth() || !dropped.empty()) WriteTable();
}

int ZentarModBus::SendToRegistry() {
    CByteArray table;
    int64_t count = 0;
    ReadTablePointer(table, count);
    // Each UnassignVariable below would otherwise rewrite the table; with the flag set, the single
    // write at the end covers them all.
    m_bLoading = 1;
    // Assignments whose variables are gone are dropped.
    for (size_t i = 0; i < m_Assignments.size();) {
        // The index moves on only when the assignment stays, because a removal shifts the next one
        // into position i.
        if (fieldbus::VariableInRegistry(m_pRegistry, m_Assignments[i].regAddress.data())) ++i;
        else UnassignVariable(m_Assignments[i].handle);
    }
    m_bLoading = 0;
    return WriteTable();
}

// ---- CSV ----

void ZentarModBus::Warn(const std::string& text) const { fieldbus::WarnCsv(text); }

int ZentarModBus::ExportModbusCsv(const std::string& path) {
    return fieldbus::WriteModbusCsvFile(
        path,
        ";Variable,DataType,Device Name,Modbus Address,Bit Number,Access,Units,Decimal,Initialize to,Range,Help\r\n"
        ";---------,---------,----------,-----------,-----------,-----------,----------,----------,--------,"
        "---------,---------\r\n",
        [this](std::ostream& out) {
            int number = 0;
            for (const ModbusAssignment& a : m_Assignments) {
                std::string row;
                if (m_pDictionary) m_pDictionary->GetVarHandleCSVString(a.handle, "", a.address, row, 1);
                // The line end is added below, so a newline already at the end of the row is
                // removed to avoid a blank line.
                if (!row.empty() && row.back() == '\n') row.pop_back();
                out << row << "\r\n";
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Export %d - %s", ++number,
                                               row.substr(0, 50).c_str());
            }
        });
}

int ZentarModBus::ImportModbusCsv(const std::string& path) {
    // The callback handles one row and answers with an empty string when the variable was
    // assigned, or with the message explaining the refusal.
    const fieldbus::CsvFileRead read =
        fieldbus::ReadModbusCsvFile(path, m_pVariables, [this](int handle, uint32_t address, const std::string& name) {
            const std::string shown = fieldbus::ShownCsvText(name);
            // This check also refuses address 0, so a row with that address never reaches the
            // automatic choice in AssignVariable.
            if (!CanAssign(handle, address, 0))
                return modbus_detail::Format("Modbus Address %d can not be assigned to the Variable - \"%s\"", address, shown);
            if (!AssignVariable(handle, address))
                return modbus_detail::Format("Failed to assign Modbus Address %d to the Variable - \"%s\"", address, shown);
            return std::string();
        });
    // A file without its key word was read: it assigned nothing, and the user was told.
    return read == fieldbus::CsvFileRead::kNotOpened ? 0 : 1;
}
