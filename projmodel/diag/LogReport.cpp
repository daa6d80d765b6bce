/*
 * Builds the fault report and the error report of a drive as comma-separated text and saves it
 * under a path the user picks. A report first reads its items from the device through
 * ReportBuilder::Read, which remembers the failures, and then writes tables of ReportRow entries
 * whose cells take their text from the ReportSource. The order matters, because a cell can only
 * show the failure text when its read was tried before its row is written. RegistryReportSource
 * serves the items from a project's registry and resolves instance placeholders. Lines are
 * gathered with a plain LF and turned into CR LF once, at the end.
 */
#include "projmodel/diag/LogReport.h"

#include "platform/eventloop.h"
#include "corelib/IRegistry.h"
#include "platform/atomicfile.h"
#include "platform/gui/msgbox.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/diag/LogCodes.h"
#include "trace/Utils.h"

#include <QApplication>
#include <QFileDialog>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <sys/stat.h>

namespace diag {

namespace {

constexpr RegistryIdType kProductRevInfo = 0x5022;
constexpr RegistryIdType kMotorAxis = 0x5006;
constexpr RegistryIdType kRkDrive = 0x5045;

// A registry address: up to four ids, with zeros after the last one used. An id with its top bit
// set in the second or third place, such as 0xA4FF, is a placeholder that the source replaces by
// an instance.
struct Addr {
    RegistryIdType id[5];
};
constexpr Addr A(RegistryIdType a, RegistryIdType b, RegistryIdType c = 0, RegistryIdType d = 0) { return {{a, b, c, d, 0}}; }

// Items of the reports.
constexpr Addr kDriveSerialNumber = A(kProductRevInfo, 0x2149);
constexpr Addr kDriveFirmwarePartNumber = A(kProductRevInfo, 0x253E);
constexpr Addr kDriveFirmwareRevision = A(kProductRevInfo, 0x210A);
constexpr Addr kDriveInterfaceRevision = A(kProductRevInfo, 0x2144);
constexpr Addr kModuleSerialNumber = A(kProductRevInfo, 0x214A);
constexpr Addr kFPGArevision = A(kProductRevInfo, 0x242F);
constexpr Addr kModuleFirmwarePartNumber = A(kProductRevInfo, 0x2143);
constexpr Addr kModuleFirmwareRevision = A(kProductRevInfo, 0x2141);
constexpr Addr kRegistryDatabaseRevision = A(kProductRevInfo, 0x2208);
constexpr Addr kRegistryRevision = A(kProductRevInfo, 0x21C3);
constexpr Addr kFWMaxRegRev = A(kProductRevInfo, 0x253F);
constexpr Addr kUserAppRegRev = A(kProductRevInfo, 0x2274);
constexpr Addr kFileName = A(kProductRevInfo, 0x2540);
constexpr Addr kDriveType = A(kMotorAxis, 0x20F0);
constexpr Addr kAxisName = A(kMotorAxis, 0x2001);
constexpr Addr kModbusId = A(0x500D, 0x20DF);
constexpr Addr kSoftwareVersion = A(kRkDrive, 0x223F);
constexpr Addr kSoftwareSubVersion = A(kRkDrive, 0x2240);
constexpr Addr kPowerUpCount = A(kMotorAxis, 0x2092);
constexpr Addr kPowerUpTime = A(kMotorAxis, 0x2093);
constexpr Addr kTotalPowerUpTime = A(kMotorAxis, 0x210C);
constexpr Addr kModulePowerUpCount = A(0x5014, 0x2300);
constexpr Addr kRkPowerUpYearsDays = A(kRkDrive, 0x2241);
constexpr Addr kRkPowerUpHoursMinutes = A(kRkDrive, 0x2242);
constexpr Addr kRkRunYearsDays = A(kRkDrive, 0x2244);
constexpr Addr kRkRunHoursMinutes = A(kRkDrive, 0x2243);
constexpr Addr kTrip0YearsDays = A(0x5067, 0x222D);
constexpr Addr kTrip0HoursMinutes = A(0x5067, 0x222E);
constexpr Addr kSlotType[3] = {A(0x5064, 0x2234), A(0x5065, 0x2234), A(0x5066, 0x2234)};
constexpr Addr kSlotError[3] = {A(0x5064, 0x223A), A(0x5065, 0x223A), A(0x5066, 0x223A)};
// Log entries (instance placeholders).
constexpr Addr kFaultLogType = A(0x5014, 0xA4FF, 0x2090);
constexpr Addr kFaultLogSub = A(0x5014, 0xA4FF, 0x20C6);
constexpr Addr kFaultLogCount = A(0x5014, 0xA4FF, 0x2092);
constexpr Addr kFaultLogTime = A(0x5014, 0xA4FF, 0x2093);
constexpr Addr kFaultLogValid = A(0x5014, 0xA4FF, 0x22F1);
// The instance node itself, one id shorter than its count item: CountTable takes the name from
// this one and the figure from kFaultCounts.
constexpr Addr kFaultInstance = A(0x5019, 0x9CFF);
constexpr Addr kFaultCounts = A(0x5019, 0x9CFF, 0x20A2);
constexpr Addr kDriveLogType = A(0x5091, 0x96FF, 0x2090);
constexpr Addr kDriveLogCount = A(0x5091, 0x96FF, 0x2092);
constexpr Addr kDriveLogTime = A(0x5091, 0x96FF, 0x2093);
constexpr Addr kErrorLogType = A(0x506A, 0x8DFF, 0x223B);
constexpr Addr kErrorInstance = A(0x5068, 0x8BFF);
constexpr Addr kErrorCounts = A(0x5068, 0x8BFF, 0x20A2);
constexpr Addr kTripCode = A(0x5067, 0x8AFF, 0x2230);
constexpr Addr kTripTime = A(0x5067, 0x8AFF, 0x222F);

// The all-zero address marks the row as text only, so Rows writes it without asking whether an
// item exists.
ReportRow Label(const char* text) { return {0, text, {}, ATTR_cvxValue, 1}; }
ReportRow Cell(short column, const Addr& a, AttributeIdEnum attribute, short newLine) {
    return {column, nullptr, {a.id[0], a.id[1], a.id[2], a.id[3], 0}, attribute, newLine};
}
// The title and the value of one item on one line, as ",,Title,Value". Both rows carry the same
// address, so Rows drops both when the project lacks the item and no half line is left.
void Pair(std::vector<ReportRow>& rows, const Addr& a, AttributeIdEnum attribute) {
    rows.push_back(Cell(2, a, ATTR_Title, 1));
    rows.push_back(Cell(3, a, attribute, 0));
}
// Rows walks a bare pointer and stops only at column -1, so a table built as a vector needs this
// row last.
void End(std::vector<ReportRow>& rows) { rows.push_back({-1, nullptr, {}, ATTR_cvxValue, 0}); }

// Digits, points, blanks and the letter E pass, so "12.5" is numeric. A sign does not pass: "-5"
// is left to CsvCell, which marks it by its first character. An empty text passes too, which is
// why the revision step in CellOf tests for it first.
bool IsNumericText(const std::string& text) {
    return text.find_first_not_of("0123456789E. ") == std::string::npos;
}

// The three groups of registry types do not overlap; type 7 is left out here because it belongs to
// OptionModule. Type 0, which RegistryType returns on failure, is in none of them, so such a
// report has only the header and the log sections.
bool ModuleFamily(int t) { return (t >= 1 && t <= 6) || t == 8 || t == 9; }
bool VyxP(int t) { return t == 16 || t == 17 || t == 20; }
bool OptionModule(int t) { return t == 7 || t == 21 || t == 22; }

// Parses the display text and does not touch the device, so the caller has to read the item first.
// A text that is empty or does not start with a number gives 0.
long DeviceNumber(ReportSource& src, const Addr& a, unsigned short instance) {
    return std::strtol(src.Text(a.id, ATTR_korValue, instance).c_str(), nullptr, 10);
}

void Header(ReportBuilder& b, const char* title) {
    b.Raw(std::string(title) + "\n\n");
    b.Raw("Date/Time printed:,," + CsvCell(b.Source().Now()) + "\n");
    b.Raw("RegistryType:,," + CsvCell(b.Source().RegistryTypeText()) + "\n");
}

// Meant to run once on the finished report, since a second pass would put another CR before each
// LF. Line breaks inside quoted cells are converted as well.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Entries 0 to 9 of a log whose first item has a drag string (and that
// `keep` lets through): the items read afresh from the device, then the
// entry number and the items' device values, one per column.
void EntryLog(ReportBuilder& b, ReportSource& src, std::initializer_list<const Addr*> items,
              const std::function<bool(unsigned short)>& keep = {}) {
    // The first item alone decides whether an entry exists, so the order of the list matters
    // beyond the order of the columns.
    const Addr& first = **items.begin();
    for (unsigned short i = 0; i < 10; ++i) {
        std::string drag;
        // A skipped entry does not end the loop, and the number written is the log's own index, so
        // the numbers in the report may have gaps. The filter runs only for entries with a drag
        // string, which spares the device read it may make.
        if (!src.DragString(first.id, i, drag) || (keep && !keep(i))) continue;
        for (const Addr* a : items) b.Read(a->id, i);
        // Leaves the line open for Rows to finish: for entry 3 this writes ",3", and the first
        // cell, in column 1, adds its comma and value. That row's newLine flag adds no break here,
        // because Rows has gathered no text yet.
        b.Raw("," + std::to_string(i));
        std::vector<ReportRow> rows;
        short column = 1;
        for (const Addr* a : items) {
            rows.push_back(Cell(column, *a, ATTR_korValue, column == 1 ? 1 : 0));
            ++column;
        }
        End(rows);
        b.Rows(rows.data(), i);
    }
}

// The instances 0 to 63 of a collection that have a drag string: the
// number, the name and the count read afresh from the device.
void CountTable(ReportBuilder& b, ReportSource& src, const Addr& instance, const Addr& counts) {
    for (unsigned short i = 0; i < 64; ++i) {
        std::string drag;
        if (!src.DragString(instance.id, i, drag)) continue;
        b.Read(counts.id, i);
        // Raw text is written as it stands, so the name has to go through CsvCell here; a comma in
        // it would otherwise shift the count by a column.
        b.Raw("," + std::to_string(i) + "," + CsvCell(drag));
        const ReportRow rows[] = {Cell(1, counts, ATTR_korValue, 0), {-1, nullptr, {}, ATTR_cvxValue, 0}};
        b.Rows(rows, i);
    }
}

// Guards g_answerer, which SetReportPathAnswerer swaps and SaveReport copies.
std::mutex g_answererLock;
ReportPathAnswerer g_answerer;

}  // namespace

std::string CsvCell(const std::string& text) {
    std::string cell = text;
    // The mark goes in before the quoting test, so that it ends up inside the quotes: =A,1 becomes
    // '=A,1 and then "'=A,1". The other order would leave the quote as the first character and the
    // test would miss the formula.
    if (!cell.empty() && std::string("=+-@\t\r").find(cell[0]) != std::string::npos) cell.insert(0, 1, '\'');
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// ---- the source over a registry ----

bool RegistryReportSource::AddressExists(const RegistryIdType* address, unsigned short instance) {
    if (!m_node || !m_reg) return false;
    RegistryIdType resolved[5] = {};
    // A placeholder has to become a real instance before the node can be asked; an instance the
    // registry cannot resolve counts as not existing.
    if ((address[1] & 0x8000) || (address[2] & 0x8000)) {
        if (!Resolve(address, instance, resolved)) return false;
        address = resolved;
    }
    return m_node->DoesAddressExist(address) == 1;
}

std::string RegistryReportSource::Text(const RegistryIdType* address, AttributeIdEnum attribute,
                                       unsigned short instance) {
    // The address goes to the node with its placeholder still in it and the instance beside it,
    // unlike the other calls, which resolve it first.
    if (!m_node) return {};
    return m_node->GetRegistryString(static_cast<unsigned short>(address[0]), static_cast<unsigned short>(address[1]),
                                     static_cast<unsigned short>(address[2]), static_cast<unsigned short>(address[3]),
                                     attribute, instance);
}

bool RegistryReportSource::Resolve(const RegistryIdType* address, unsigned short instance, RegistryIdType* out) {
    return m_reg && m_reg->ConvertInstance(address, out, instance) == S_OK;
}

bool RegistryReportSource::ReadDevice(const RegistryIdType* address, unsigned short instance) {
    if (!m_reg) return false;
    // An address without an instance placeholder (the drive's identity and
    // figures) is read as it stands.
    RegistryIdType resolved[5] = {address[0], address[1], address[2], address[3], address[4]};
    if (((address[1] & 0x8000) || (address[2] & 0x8000)) && !Resolve(address, instance, resolved)) return false;
    TqlVariant value;
    // Only the success of the read counts here. The value itself is dropped, and the report
    // fetches it afterwards through Text.
    return SUCCEEDED(m_reg->ReadDirect(resolved, value, static_cast<OnlineValueStorageEnum>(1), 1));
}

bool RegistryReportSource::DragString(const RegistryIdType* address, unsigned short instance, std::string& text) {
    RegistryIdType resolved[5] = {};
    TqlVariant value;
    // Resolve fails when there is no registry, so the call through m_reg after it is not reached
    // with a null pointer.
    if (!Resolve(address, instance, resolved) || FAILED(m_reg->GetAttribute(resolved, ATTR_DragString, value)))
        return false;
    text = value.GetText();
    return true;
}

int RegistryReportSource::RegistryType() {
    RegTypeEnum type{};
    // The 0 returned on failure matches no group of registry types, so the reports leave out the
    // sections that depend on the type.
    if (!m_reg || FAILED(m_reg->GetCurrentRegistryType(type))) return 0;
    return static_cast<int>(type);
}

std::string RegistryReportSource::RegistryTypeText() {
    RegTypeEnum type{};
    std::string text;
    if (!m_reg || FAILED(m_reg->GetCurrentRegistryType(type))) return text;
    m_reg->GetRegistryTypeString(type, text);
    return text;
}

std::string RegistryReportSource::Now() {
    std::string text;
    GetTimeDate(text);
    return text;
}

// ---- the row writer ----

void ReportBuilder::Read(const RegistryIdType* address, unsigned short instance) {
    // The key is the first four ids with the placeholder unresolved, plus the instance, exactly as
    // CellOf builds it. A failure of entry 3 therefore marks entry 3 only. A mark stays for the
    // life of the builder, even if a later read succeeds.
    if (!m_src.ReadDevice(address, instance))
        m_failed.insert({std::vector<RegistryIdType>(address, address + 4), instance});
}

std::string ReportBuilder::CellOf(const ReportRow& row, unsigned short instance) {
    if (row.text) return CsvCell(row.text);
    // Only the device value is replaced by the failure text; a title or a project value of the
    // same item is still shown.
    if (row.attribute == ATTR_korValue &&
        m_failed.count({std::vector<RegistryIdType>(row.address, row.address + 4), instance}))
        return kReadFailedText;
    std::string text = m_src.Text(row.address, row.attribute, instance);
    // A firmware revision the drive gives as its characters in a number is
    // named as the scanner names it ("A1").
    if (row.attribute == ATTR_korValue && !text.empty() && IsNumericText(text))
        text = RevisionText(m_src.RegistryType(), row.address, std::strtol(text.c_str(), nullptr, 10), text);
    // Keeps a spreadsheet from reformatting the figure: "1.10" is written as '1.10 and does not
    // turn into 1.1. This comes after the revision step, so 16689 is already "A1" and gets no
    // mark. CsvCell does not add a second one, because the text no longer starts with a sign or an
    // equals sign.
    if (IsNumericText(text)) text.insert(0, 1, '\'');
    return CsvCell(text);
}

// Gathers one line at a time and writes it when a row with newLine set, or the end of the table,
// follows. Lines left empty are not written.
void ReportBuilder::Rows(const ReportRow* rows, unsigned short instance) {
    std::string line;
    int current = 0;
    for (const ReportRow* r = rows; r->column != -1; ++r) {
        const bool placeholder = (r->address[1] & 0x8000) || (r->address[2] & 0x8000);
        const bool empty = r->address[0] == 0;
        // Rows with a placeholder are written unchecked, because the callers have already found
        // the instance by its drag string. Labels have no address to check. A skipped row does not
        // act on its newLine flag either.
        if (!placeholder && !empty && !m_src.AddressExists(r->address)) continue;
        if (r->newLine) {
            if (!line.empty()) m_out += line + "\n";
            line.clear();
            current = 0;
        }
        if (r->column < 0) continue;
        // Pads with commas up to the cell's column, so columns 2 and 3 give ",,Title,Value".
        // Columns have to rise within a line, since a cell whose column is not beyond the current
        // one gets no comma before it.
        for (; current < r->column; ++current) line += ',';
        line += CellOf(*r, instance);
    }
    if (!line.empty()) m_out += line + "\n";
}

// ---- the reports ----

std::string BuildFaultReport(ReportSource& src) {
    ReportBuilder b(src);
    const int type = src.RegistryType();
    Header(b, "Fault Report for Coldmere Drive");
    if (ModuleFamily(type) || VyxP(type)) {
        for (const Addr* a : {&kDriveSerialNumber, &kDriveFirmwarePartNumber, &kDriveFirmwareRevision,
                              &kDriveInterfaceRevision, &kModuleSerialNumber})
            b.Read(a->id);
        // Tested first, so that no device read is made for an item the project lacks; Rows drops
        // its pair from the table in that case.
        if (src.AddressExists(kFPGArevision.id)) b.Read(kFPGArevision.id);
        for (const Addr* a : {&kModuleFirmwarePartNumber, &kModuleFirmwareRevision, &kRegistryDatabaseRevision})
            b.Read(a->id);
        std::vector<ReportRow> rows{Label("Drive:")};
        Pair(rows, kDriveSerialNumber, ATTR_korValue);
        Pair(rows, kDriveType, ATTR_cvxValue);
        for (const Addr* a : {&kDriveFirmwarePartNumber, &kDriveFirmwareRevision, &kDriveInterfaceRevision})
            Pair(rows, *a, ATTR_korValue);
        rows.push_back(Label("Module:"));
        for (const Addr* a : {&kModuleSerialNumber, &kFPGArevision, &kModuleFirmwarePartNumber,
                              &kModuleFirmwareRevision, &kRegistryDatabaseRevision})
            Pair(rows, *a, ATTR_korValue);
        rows.push_back(Label("Application:"));
        // These four are shown by their project value, so none of them is read from the device
        // beforehand.
        for (const Addr* a : {&kFileName, &kAxisName, &kModbusId, &kRegistryRevision}) Pair(rows, *a, ATTR_cvxValue);
        End(rows);
        b.Rows(rows.data(), 0);
    }
    if (ModuleFamily(type) || VyxP(type)) {
        std::vector<const Addr*> items{&kPowerUpCount, &kPowerUpTime, &kTotalPowerUpTime};
        if (ModuleFamily(type)) items.push_back(&kModulePowerUpCount);
        std::vector<ReportRow> rows{Label("Power Up counts:")};
        for (const Addr* a : items) {
            b.Read(a->id);
            Pair(rows, *a, ATTR_korValue);
        }
        End(rows);
        b.Rows(rows.data(), 0);
    }
    // The log sections are written for any registry type, headings included. Entries the registry
    // does not know drop out through their missing drag strings.
    b.Raw("Fault Log:\n,#,Fault Code,Fault SubFault,PowerUp Count, PowerUp Time\n"
          ",------,-----------,--------------,----------------,------------------\n");
    // An entry whose ValidEntry is 0, or cannot be read, is left out.
    EntryLog(b, src, {&kFaultLogType, &kFaultLogSub, &kFaultLogCount, &kFaultLogTime}, [&src](unsigned short i) {
        // The existence test has to come first: a project without this item keeps its entries,
        // while a failed read of an existing item drops the entry.
        return !src.AddressExists(kFaultLogValid.id, i) ||
               (src.ReadDevice(kFaultLogValid.id, i) && DeviceNumber(src, kFaultLogValid, i) != 0);
    });
    b.Raw("Fault Counts:\n,#,Fault Code,Fault Count\n,------,-----------,--------------\n");
    CountTable(b, src, kFaultInstance, kFaultCounts);
    b.Raw("Drive Fault Log:\n,#,Fault Code,PowerUp Count, PowerUp Time\n"
          ",------,-----------,----------------,------------------\n");
    EntryLog(b, src, {&kDriveLogType, &kDriveLogCount, &kDriveLogTime});
    return WithCrLf(b.Text());
}

std::string BuildErrorReport(ReportSource& src) {
    ReportBuilder b(src);
    const int type = src.RegistryType();
    Header(b, "Error Report for Coldmere Drive");
    if (OptionModule(type)) {
        for (const Addr* a : {&kSoftwareVersion, &kSoftwareSubVersion, &kModuleFirmwarePartNumber,
                              &kModuleSerialNumber, &kModuleFirmwareRevision, &kFWMaxRegRev})
            b.Read(a->id);
        std::vector<ReportRow> rows{Label("Drive:")};
        Pair(rows, kDriveType, ATTR_cvxValue);
        Pair(rows, kSoftwareVersion, ATTR_korValue);
        Pair(rows, kSoftwareSubVersion, ATTR_korValue);
        rows.push_back(Label("Module:"));
        for (const Addr* a : {&kModuleSerialNumber, &kModuleFirmwarePartNumber, &kModuleFirmwareRevision, &kFWMaxRegRev})
            Pair(rows, *a, ATTR_korValue);
        rows.push_back(Label("Application:"));
        for (const Addr* a : {&kFileName, &kAxisName, &kModbusId, &kUserAppRegRev}) Pair(rows, *a, ATTR_cvxValue);
        End(rows);
        b.Rows(rows.data(), 0);

        // One list drives both the reads and the rows, so a figure added here is read afresh
        // before it is shown.
        const Addr* figures[] = {&kPowerUpCount, &kPowerUpTime, &kTotalPowerUpTime, &kRkPowerUpYearsDays,
                                 &kRkPowerUpHoursMinutes, &kRkRunYearsDays, &kRkRunHoursMinutes,
                                 &kTrip0YearsDays, &kTrip0HoursMinutes};
        for (const Addr* a : figures) b.Read(a->id);
        // Only the error codes are read from the device; the slot types below are shown by their
        // project value.
        for (const Addr& a : kSlotError) b.Read(a.id);
        // The assignment replaces the finished identity table, its end row included, so the vector
        // can be filled again.
        rows = {Label("Power Up counts:")};
        for (const Addr* a : figures) Pair(rows, *a, ATTR_korValue);
        rows.push_back(Label("Slot Types:"));
        for (const Addr& a : kSlotType) Pair(rows, a, ATTR_cvxValue);
        rows.push_back(Label("Slot Error Codes:"));
        for (const Addr& a : kSlotError) Pair(rows, a, ATTR_korValue);
        End(rows);
        b.Rows(rows.data(), 0);
    }
    b.Raw("Error Log:\n,#,Error Type\n,------,-----------\n");
    EntryLog(b, src, {&kErrorLogType});
    b.Raw("Error Counts:\n,#,Error Code,Error Count\n,------,-----------,--------------\n");
    CountTable(b, src, kErrorInstance, kErrorCounts);
    b.Raw("Drive Trip Log:\n,#,Trip Code,Time (hours.minutes)\n,------,-----------,----------------\n");
    for (unsigned short i = 0; i < 10; ++i) {
        std::string drag;
        if (!src.DragString(kTripCode.id, i, drag)) continue;
        // Read directly and not through the builder, because the code's cell is written as raw
        // text with its trip name and CellOf never sees it. The failure is therefore handled here.
        const bool codeRead = src.ReadDevice(kTripCode.id, i);
        b.Read(kTripTime.id, i);
        std::string trip = codeRead ? TripText(static_cast<unsigned short>(DeviceNumber(src, kTripCode, i)))
                                    : std::string(kReadFailedText);
        b.Raw("," + std::to_string(i) + "," + CsvCell(trip));
        const ReportRow rows[] = {Cell(1, kTripTime, ATTR_korValue, 0), {-1, nullptr, {}, ATTR_cvxValue, 0}};
        b.Rows(rows, i);
    }
    return WithCrLf(b.Text());
}

ReportPathAnswerer SetReportPathAnswerer(ReportPathAnswerer answerer) {
    std::lock_guard<std::mutex> g(g_answererLock);
    // The swap leaves the previous answerer in the parameter, which is returned so that a caller
    // can put it back later.
    std::swap(g_answerer, answerer);
    return answerer;
}

int SaveReport(const std::function<std::string()>& build) {
    ReportPathAnswerer answerer;
    {
        // Copied under the lock and called after it is released, so an answerer may itself call
        // SetReportPathAnswerer without a deadlock.
        std::lock_guard<std::mutex> g(g_answererLock);
        answerer = g_answerer;
    }
    std::string path;
    if (answerer) {
        path = answerer();
        if (path.empty()) return 1;
        struct stat st{};
        // lstat does not follow links, so a symbolic link counts as an existing file even when its
        // target is gone.
        if (::lstat(path.c_str(), &st) == 0) {
            char buf[600];
            // A path too long for the buffer is cut in the message only; the file is still written
            // under the full path.
            std::snprintf(buf, sizeof buf, "%s already exists.\nDo you want to replace it?", path.c_str());
            if (plat::MessageBox(buf, "Save As", MB_YESNO | MB_ICONWARNING) != IDYES) return 1;
        }
    } else {
        // The dialog asks before an existing file is replaced.
        QFileDialog dlg(QApplication::activeWindow(), QStringLiteral("Save As"), QString(),
                        QStringLiteral("Comma Seperated Values (*.csv);;All Files (*.*)"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setDefaultSuffix(QStringLiteral("csv"));
        plat::EnteringEventLoop("a dialog");
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return 1;
        path = dlg.selectedFiles().first().toLocal8Bit().toStdString();
    }
    // The override cursor needs a GUI application; under a plain QCoreApplication, or none, the
    // cursor is left alone.
    const bool cursor = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    // The report is built only now, after the path is settled, so a cancelled dialog costs no
    // device reads.
    const bool written = plat::ReplaceFileContents(path, build());
    if (cursor) QApplication::restoreOverrideCursor();
    if (!written) {
        char buf[600];
        std::snprintf(buf, sizeof buf, "Unable to open file - %s", path.c_str());
        plat::MessageBox(buf, {}, MB_OK | MB_ICONWARNING);
        return 0;
    }
    return 1;
}

}  // namespace diag
