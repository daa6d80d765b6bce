/*
 * Keeps the assignment of variables to numbered drive-menu parameters and stores it as a table in
 * the registry. Each area, read-write and optionally read-only, has a range list that records
 * which parameters are taken, while m_Assignments holds the entries in parameter order; the two
 * must change together. Assigning checks the area and the free range, allocates, inserts the entry
 * and writes the table. Loading rebuilds both from the stored table and drops what no longer fits.
 * Sending first applies the drive's own reservations, then prunes vanished variables and writes
 * once more.
 */
#include "projmodel/fieldbus/Xol4MenuMgr.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/ZentarVariables.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cstdio>

namespace menu_detail {

// Both ends belong to the range.
bool In(uint32_t p, uint32_t first, uint32_t last) { return p >= first && p <= last; }

bool Is32Bit(uint32_t p) { return In(p, 2021, 2040) || In(p, 7017, 7599); }

}  // namespace menu_detail

using menu_detail::In;

// The texts carry the register class and size that the CSV export passes on. A parameter outside
// the listed ranges gives an empty text.
std::string MenuParameterKind(uint32_t p) {
    if (In(p, 1801, 1810) || In(p, 1901, 1910)) return "3:(16 bit)";
    if (In(p, 1811, 1830) || In(p, 1911, 1930) || In(p, 2001, 2020)) return "4:(16 bit)";
    if (In(p, 1831, 1850) || In(p, 1931, 1950)) return "1:(1 bit)";
    if (menu_detail::Is32Bit(p)) return "4L:(32 bit)";
    return {};
}

// Two parameter ranges are shifted by 0x4000 (16384) and the others map to themselves: 2021
// becomes 18405, and 2001 stays 2001.
uint32_t ModbusAddressFromMenuParameter(uint32_t p) {
    return In(p, 2021, 2040) || In(p, 7001, 7599) ? p + 0x4000 : p;
}

// The exact inverse; its bounds are the shifted ones, 2021 + 16384 = 18405 up to 7599 + 16384 =
// 23983. Change both functions together.
uint32_t MenuParameterFromModbusAddress(uint32_t a) {
    return In(a, 18405, 18424) || In(a, 23385, 23983) ? a - 0x4000 : a;
}

std::string MenuRegisterText(uint32_t p) {
    std::string kind = MenuParameterKind(p);
    // Keeps only the part before the bracket, so parameter 2021 reads "4L: 18405 (0x47e5)".
    // Without a bracket, find returns npos and the text stays as it is.
    kind = kind.substr(0, kind.find('('));
    const uint32_t r = ModbusAddressFromMenuParameter(p);
    char text[64];
    std::snprintf(text, sizeof text, "%s %u (0x%x)", kind.c_str(), r, r);
    return text;
}

std::string Xol4MenuMgr::MenuAssignmentCls::ParameterText() const {
    char text[32];
    // The last two digits become decimals: 2035 is shown as "#20.35".
    std::snprintf(text, sizeof text, "#%2.2f", parameter / 100.0);
    return text;
}

Xol4MenuMgr::Xol4MenuMgr(RegistryIdType table, RegistryIdType count, uint32_t first, uint32_t last, uint32_t unit)
    : m_nTable(table), m_nCount(count), m_nRwFirst(first), m_nRwLast(last), m_nRwUnit(unit) {
    Reset();
}

Xol4MenuMgr::Xol4MenuMgr(RegistryIdType table, RegistryIdType count, uint32_t roFirst, uint32_t roLast,
                         uint32_t roUnit, uint32_t rwFirst, uint32_t rwLast, uint32_t rwUnit)
    : m_nTable(table), m_nCount(count), m_nRwFirst(rwFirst), m_nRwLast(rwLast), m_nRwUnit(rwUnit), m_nRoFirst(roFirst),
      m_nRoLast(roLast), m_nRoUnit(roUnit) {
    Reset();
}

Xol4MenuMgr::~Xol4MenuMgr() {
    // Gives back the reference held on the variables interface; it may be null if no registry was
    // ever bound.
    if (m_pVariables) m_pVariables->Release();
}

// Null means that the parameter lies in no area of this menu, so callers must test the result
// before using it.
FieldbusRangeList* Xol4MenuMgr::RangesOf(uint32_t area) {
    if (area == kReadWrite) return &m_ReadWrite;
    if (area == kReadOnly && m_nRoUnit) return &m_ReadOnly;
    return nullptr;
}

uint32_t Xol4MenuMgr::UnitOf(uint32_t area) const {
    return area == kReadWrite ? m_nRwUnit : area == kReadOnly ? m_nRoUnit : 0;
}

void Xol4MenuMgr::Reset() {
    // Both bounds are inclusive, hence the + 1 in the count.
    m_ReadWrite.Reset(m_nRwFirst, m_nRwLast - m_nRwFirst + 1);
    if (m_nRoUnit) m_ReadOnly.Reset(m_nRoFirst, m_nRoLast - m_nRoFirst + 1);
    else m_ReadOnly.Clear();
    // Must follow the range resets, which would otherwise wipe the fixed blocks again.
    ReserveFixed();
    m_Assignments.clear();
}

unsigned Xol4MenuMgr::Depth() const { return fieldbus::RegistryDepth(m_pRegistry); }

// The result tells whether the registry could be bound, not whether the stored table loaded
// without problems.
int Xol4MenuMgr::SetRegistryPointer(IRegistry* registry) {
    if (!fieldbus::BindRegistry(registry, m_pRegistry, m_pVariables)) return 0;
    std::string error;
    LoadFromRegistry(error);
    return 1;
}

// ---- classification ----

uint32_t Xol4MenuMgr::GetParameterArea(uint32_t p) const {
    // The read-write area is tested first and wins if the two ranges overlap.
    if (In(p, m_nRwFirst, m_nRwLast)) return kReadWrite;
    if (m_nRoUnit && In(p, m_nRoFirst, m_nRoLast)) return kReadOnly;
    return kNoArea;
}

uint32_t Xol4MenuMgr::GetVariableSize(int handle) const { return fieldbus::VariableSize(m_pVariables, handle); }

uint32_t Xol4MenuMgr::GetVariableArea(int handle) const {
    if (!fieldbus::HasModbusAccess(m_pVariables, handle)) return kNoArea;
    const int type = fieldbus::VariableType(m_pVariables, handle);
    if (!((type >= 1 && type <= 8) || type == 10 || type == 16 || type == 17)) return kNoArea;
    // Only access 1 counts as read-only; any other value that passed the checks above is treated
    // as read-write.
    return fieldbus::VariableAccess(m_pVariables, handle) == 1 ? kReadOnly : kReadWrite;
}

void Xol4MenuMgr::GetParameterRange(int handle, uint32_t& low, uint32_t& high) const {
    if (GetVariableArea(handle) == kNoArea) {
        low = high = 0;
        return;
    }
    // One span from the start of the read-only area, if there is one, to the end of the read-write
    // area. It may cover numbers outside both areas, so CanAssign still has to decide on a single
    // parameter.
    low = m_nRoUnit ? m_nRoFirst : m_nRwFirst;
    high = m_nRwLast;
}

int Xol4MenuMgr::GetDriveSetting(int slot) const {
    static constexpr RegistryIdType kHardware = 0x5042;
    static constexpr RegistryIdType kSlots[] = {0x2216, 0x2217, 0x2218};
    // Slots count from 1, so slot 2 reads 0x2217. A bad slot and a failed read both give 0.
    if (slot < 1 || slot > 3) return 0;
    const RegistryIdType at[5] = {kHardware, kSlots[slot - 1], 0, 0, 0};
    int64_t v = 0;
    return fieldbus::ReadRegistryInt(m_pRegistry, at, v) ? static_cast<int>(v) : 0;
}

const Xol4MenuMgr::MenuAssignmentCls* Xol4MenuMgr::FindHandle(int handle) const {
    for (const auto& a : m_Assignments)
        if (a.handle == handle) return &a;
    return nullptr;
}

// 0 is free, 1 is taken by an ordinary allocation and 2 is a fixed reservation. Any parameter
// inside the range counts, not only its first.
int Xol4MenuMgr::GetParameterState(uint32_t p) const {
    const FieldbusRangeList& ranges = GetRanges(GetParameterArea(p));
    const FieldbusRangeList::Range* used = ranges.UsedRangeAt(p);
    return !used ? 0 : used->fixed ? 2 : 1;
}

uint32_t Xol4MenuMgr::ParameterCount(int handle, uint32_t p) const {
    const uint32_t unit = UnitOf(GetParameterArea(p));
    // Rounds to the nearest whole number of parameters. With a unit of 16, size 32 gives (32 + 8)
    // / 16 = 2 and size 16 gives 1, but size 1 gives 9 / 16 = 0, which callers treat as "does not
    // fit".
    return unit ? (GetVariableSize(handle) + unit / 2) / unit : 0;
}

// ---- assignment ----

uint32_t Xol4MenuMgr::TargetArea(int handle) const {
    // A menu without a read-only area takes read-only variables in its read-write area.
    const uint32_t area = GetVariableArea(handle);
    if (area == kReadOnly && !m_nRoUnit) return kReadWrite;
    return area;
}

// Returns 0 for "no suggestion": no variables interface, a variable already assigned, or one that
// takes no parameters in its area.
uint32_t Xol4MenuMgr::SuggestParameter(int handle) const {
    if (!m_pVariables || IsVariableAssigned(handle)) return 0;
    const uint32_t area = TargetArea(handle);
    const uint32_t unit = UnitOf(area);
    const uint32_t n = unit ? (GetVariableSize(handle) + unit / 2) / unit : 0;
    return n ? GetRanges(area).LowestFreeStart(n) : 0;
}

int Xol4MenuMgr::CanAssign(int handle, uint32_t p) const {
    if (IsVariableAssigned(handle)) return 0;
    const uint32_t target = TargetArea(handle);
    const uint32_t parameterArea = GetParameterArea(p);
    // As on the Modbus map: a variable the master writes never goes to the
    // drive's read-only parameters, and a read-only one stays in them where
    // the menu has them.
    if (target == kNoArea || parameterArea != target) return 0;
    // All n parameters are asked for, not just p: with a unit of 16, a variable of size 32 at 2001
    // also needs 2002.
    const uint32_t n = ParameterCount(handle, p);
    return n && GetRanges(parameterArea).FreeRangeHolding(p, n) ? 1 : 0;
}

void Xol4MenuMgr::Insert(const MenuAssignmentCls& a) {
    fieldbus::InsertInOrder(m_Assignments, a, &MenuAssignmentCls::parameter);
}

// Checks neither for a duplicate handle nor for a matching area; callers do that first. Allocate
// comes last in the condition, so nothing is taken when an earlier test fails, and an entry is
// added only for parameters that were really allocated.
bool Xol4MenuMgr::MakeAssignment(int handle, uint32_t p) {
    FieldbusRangeList* ranges = RangesOf(GetParameterArea(p));
    const uint32_t n = ParameterCount(handle, p);
    if (!ranges || !n || !ranges->Allocate(p, n, false)) return false;
    MenuAssignmentCls a;
    a.parameter = static_cast<uint16_t>(p);
    a.count = static_cast<uint16_t>(n);
    a.handle = handle;
    a.readWrite = fieldbus::VariableAccess(m_pVariables, handle) == 2 ? 1 : 0;
    a.userName = fieldbus::VariableUserName(m_pVariables, handle);
    m_pVariables->GetVarHandleRegAddr(handle, a.regAddress.data(), static_cast<short>(Depth()));
    Insert(a);
    return true;
}

int Xol4MenuMgr::AssignVariable(int handle, uint32_t p) {
    // Parameter 0 asks for the next suitable place. If none is found, p is still 0 and the test
    // below refuses.
    if (p == 0) p = SuggestParameter(handle);
    else if (!CanAssign(handle, p)) return 0;
    if (p == 0 || IsVariableAssigned(handle) || !MakeAssignment(handle, p)) return 0;
    WriteTable();
    return 1;
}

// Places the variables one after another: with a unit of 16, sizes 32 and 16 from 2001 take 2001
// to 2002 and then 2003. A refusal ends the run and returns that variable's handle, while those
// placed before it stay assigned. 0 means that nothing was placed.
int Xol4MenuMgr::AssignVariables(const std::vector<tagMenuAssignment>& list, uint32_t start) {
    if (list.empty() || !CanAssign(static_cast<int>(list.front().first), start)) return 0;
    uint32_t p = start;
    int last = 0;
    for (const auto& r : list) {
        last = static_cast<int>(r.first);
        const uint32_t n = ParameterCount(last, p);
        if (!AssignVariable(last, p)) return last;
        p += n;
    }
    return last;
}

int Xol4MenuMgr::UnassignVariable(int handle) {
    // Lets RemoveAssignment find the range list that the entry's parameters belong to, so entry
    // and allocation go together.
    const auto rangesOf = [this](uint32_t p) { return RangesOf(GetParameterArea(p)); };
    if (!fieldbus::RemoveAssignment(m_Assignments, handle, &MenuAssignmentCls::parameter, rangesOf)) return 0;
    WriteTable();
    return 1;
}

int Xol4MenuMgr::UnassignParameter(uint32_t p) {
    for (const auto& a : m_Assignments)
        if (a.parameter == p) return UnassignVariable(a.handle);
    return 0;
}

void Xol4MenuMgr::ClearAssignments() {
    // Reset also drops reservations made through ReserveParameters; only those of ReserveFixed
    // return here.
    Reset();
    WriteTable();
}

int Xol4MenuMgr::ReserveParameters(uint32_t p, uint32_t count) {
    FieldbusRangeList* ranges = RangesOf(GetParameterArea(p));
    // Reservations live only in the range list: they have no entry in m_Assignments and are not
    // stored in the table.
    return ranges && ranges->Allocate(p, count, true) ? 1 : 0;
}

int Xol4MenuMgr::FreeParameters(uint32_t p) {
    FieldbusRangeList* ranges = RangesOf(GetParameterArea(p));
    // Touches the range list only. To remove a variable, use UnassignVariable, which removes its
    // entry as well.
    return ranges && ranges->Free(p) ? 1 : 0;
}

int Xol4MenuMgr::ReleaseReservation(uint32_t p) {
    FieldbusRangeList* ranges = RangesOf(GetParameterArea(p));
    // The test for state 2 keeps this from releasing a variable's parameters while its entry is
    // still in m_Assignments.
    return ranges && GetParameterState(p) == 2 && ranges->Release(p) ? 1 : 0;
}

void Xol4MenuMgr::GetUnassignedVariables(const std::vector<int>& handles, std::vector<tagMenuAssignment>& list) const {
    for (int h : handles)
        if (!IsVariableAssigned(h)) list.push_back({static_cast<uint32_t>(h), 1, 0});
}

int Xol4MenuMgr::AddImportedAssignment(int handle, uint32_t modbusRegister) {
    // Imported files carry Modbus registers, so 18405 is turned back into parameter 2021 before
    // the checks.
    const uint32_t p = MenuParameterFromModbusAddress(modbusRegister);
    if (!CanAssign(handle, p) || fieldbus::VariableUserName(m_pVariables, handle).empty()) return 0;
    return AssignVariable(handle, p);
}

// ---- the registry table ----

int Xol4MenuMgr::WriteTable() {
    // Holds back the write for each single change during a batch; the caller writes once after
    // clearing the flag.
    if (m_bLoading) return 1;
    if (!m_pRegistry) return 0;
    const unsigned depth = Depth();
    CByteArray bytes;
    for (const auto& a : m_Assignments) fieldbus::AppendMenuEntry(bytes, {a.parameter, a.readWrite, a.regAddress}, depth);
    const RegistryIdType tableAt[5] = {kObject, m_nTable, 0, 0, 0};
    if (!fieldbus::WriteTableBytes(m_pRegistry, tableAt, bytes)) return 0;
    m_bWritten = 1;
    // A count id of 0 means that this menu stores no count. The count is written only after the
    // table was stored.
    if (m_nCount) {
        const RegistryIdType countAt[5] = {kObject, m_nCount, 0, 0, 0};
        return fieldbus::WriteRegistryInt(m_pRegistry, countAt, GetCount()) ? 1 : 0;
    }
    return 1;
}

void Xol4MenuMgr::LoadFromRegistry(std::string& error) {
    if (!m_pVariables) {
        error = "Internal error: Must have a valid IVariable pointer";
        // Leaves before Reset, so the map in memory stays as it was.
        return;
    }
    Reset();
    CByteArray table;
    const RegistryIdType tableAt[5] = {kObject, m_nTable, 0, 0, 0};
    fieldbus::ReadTableBytes(m_pRegistry, tableAt, table);
    if (m_nCount) {
        const RegistryIdType countAt[5] = {kObject, m_nCount, 0, 0, 0};
        int64_t count = 0;
        // An empty table with a leftover count is inconsistent, so the count is set to 0.
        if (table.empty() && fieldbus::ReadRegistryInt(m_pRegistry, countAt, count) && count != 0)
            fieldbus::WriteRegistryInt(m_pRegistry, countAt, 0);
    }
    m_bWritten = 0;
    if (table.empty()) return;
    std::vector<fieldbus::MenuTableEntry> entries;
    unsigned storedDepth = 0;
    std::string problem;
    if (!fieldbus::DecodeMenuTable(table, Depth(), entries, storedDepth, problem)) {
        // The map stays empty apart from fixed blocks, and the stored table is not overwritten.
        error = problem + " The drive-menu map was not loaded.";
        return;
    }
    m_bLoading = 1;
    std::vector<std::string> dropped;
    for (const auto& e : entries) {
        int handle = 0;
        std::string name;
        if (!fieldbus::ResolveMappedVariable(m_pVariables, e.variable.data(), handle, name)) {
            dropped.push_back("parameter " + std::to_string(e.parameter) + ": the variable is gone");
            continue;
        }
        // A parameter the map would not give the variable by drag and drop
        // (a variable the master writes at a read-only parameter, or the
        // other way round) is dropped too.
        const uint32_t area = GetParameterArea(e.parameter);
        if (area != kNoArea && TargetArea(handle) != area) {
            dropped.push_back("parameter " + std::to_string(e.parameter) + ": the map does not take " + name + " there");
            continue;
        }
        // Entries are taken in table order, so the earlier one wins. With a unit of 16, a variable
        // of size 32 at 2001 causes a later entry at 2002 to be dropped.
        if (IsVariableAssigned(handle) || area == kNoArea || !MakeAssignment(handle, e.parameter)) {
            dropped.push_back("parameter " + std::to_string(e.parameter) + ": " + name + " collides with the map");
            continue;
        }
    }
    // Must be cleared before WriteTable below, which would otherwise return without writing.
    m_bLoading = 0;
    if (!dropped.empty()) error = fieldbus::DroppedEntriesReport("Drive-menu map entries were dropped", dropped);
    // A table stored with another address depth is rewritten too, so that it matches the current
    // registry.
    if (!dropped.empty() || storedDepth != Depth()) WriteTable();
}

int Xol4MenuMgr::SendToRegistry() {
    // Runs before the pruning and outside the held-back writes, so each variable it displaces is
    // written at once.
    ApplyDriveReservations();
    m_bLoading = 1;
    // Assignments whose variables are gone are dropped.
    for (size_t i = 0; i < m_Assignments.size();) {
        // The index advances only past entries that are kept, because removing one moves the next
        // into its place.
        if (fieldbus::VariableInRegistry(m_pRegistry, m_Assignments[i].regAddress.data())) ++i;
        else UnassignVariable(m_Assignments[i].handle);
    }
    m_bLoading = 0;
    return WriteTable();
}

int Xol4MenuMgr::ExportModbusCsv(std::ostream& out, ZentarVariables* dictionary) const {
    int number = 0;
    for (const auto& a : m_Assignments) {
        std::string row;
        if (dictionary)
            dictionary->GetVarHandleCSVString(a.handle, MenuParameterKind(a.parameter),
                                              static_cast<int>(ModbusAddressFromMenuParameter(a.parameter)), row, 1);
        // Removes the row's own newline so that each line ends in exactly one "\r\n" added here.
        if (!row.empty() && row.back() == '\n') row.pop_back();
        out << row << "\r\n";
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Export %d - %s", ++number, row.substr(0, 50).c_str());
    }
    return out.good() ? 1 : 0;
}

// ---- the drive's reservations ----

void Xol4Menu20Long::ApplyDriveReservations() {
    int reserving = 0;
    // One reserving module claims 2038 to 2040; two or three also claim 2035 to 2037.
    for (int slot = 1; slot <= 3; ++slot)
        if (GetDriveSetting(slot) == kReservingModule) ++reserving;
    auto reserve = [&](uint32_t first) {
        // An already reserved block is left alone, so repeated sends change nothing.
        if (GetParameterState(first) == 2) return;
        for (uint32_t p = first; p < first + 3; ++p)
            if (GetParameterState(p) == 1) UnassignParameter(p);
        // A variable that started before the block may still reach into it.
        for (const auto& a : std::vector<MenuAssignmentCls>(GetAssignments()))
            if (a.parameter < first && a.parameter + a.count > first) UnassignVariable(a.handle);
        // The block has been emptied by now, which the allocation needs to succeed.
        ReserveParameters(first, 3);
    };
    // The drive's blocks follow the modules: a block whose module has gone
    // is given back to the user's variables.
    if (reserving >= 2) reserve(2035);
    else ReleaseReservation(2035);
    if (reserving >= 1) reserve(2038);
    else ReleaseReservation(2038);
}

// Takes 7101 to 7116. Reset runs this before stored entries are placed, so an entry in that block
// is dropped on loading.
void Xol4Menu70::ReserveFixed() { ReserveParameters(7101, 16); }
