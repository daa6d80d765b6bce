// The fault and error reports: comma-separated files a spreadsheet opens,
// with the device's identity, its power-up figures and every entry of its
// logs, read afresh from the device. Each section is a table of rows written
// by one row writer. Cells are quoted as RFC 4180 asks, a registry text that
// a spreadsheet would take for a formula or a number is kept as text, and a
// cell whose device read failed says so instead of showing a stale value.
#pragma once
#include "corelib/RegistryEnums.h"

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class IRegistry;
class UAppNodeBase;

namespace diag {

struct ReportRow {
    short column;  // -1 ends the table; other negative values only end the line
    const char* text;  // null: the text comes from the registry
    RegistryIdType address[5];
    AttributeIdEnum attribute;
    short newLine;
};

// What a report reads. Addresses may hold an instance placeholder, which
// the source resolves with the instance given.
class ReportSource {
public:
    virtual ~ReportSource() = default;
    // Whether the item exists in the project (an address with an instance
    // placeholder resolved with the instance given).
    virtual bool AddressExists(const RegistryIdType* address, unsigned short instance = 0) = 0;
    // The display text of an attribute; empty when it cannot be read.
    virtual std::string Text(const RegistryIdType* address, AttributeIdEnum attribute, unsigned short instance) = 0;
    // Reads the item from the device into its device-side value.
    virtual bool ReadDevice(const RegistryIdType* address, unsigned short instance) = 0;
    virtual bool DragString(const RegistryIdType* address, unsigned short instance, std::string& text) = 0;
    virtual int RegistryType() = 0;
    virtual std::string RegistryTypeText() = 0;
    virtual std::string Now() = 0;
};

// A source over a project's registry; texts come through the node.
class RegistryReportSource : public ReportSource {
public:
    RegistryReportSource(IRegistry* registry, const UAppNodeBase* node) : m_reg(registry), m_node(node) {}
    bool AddressExists(const RegistryIdType* address, unsigned short instance = 0) override;
    std::string Text(const RegistryIdType* address, AttributeIdEnum attribute, unsigned short instance) override;
    bool ReadDevice(const RegistryIdType* address, unsigned short instance) override;
    bool DragString(const RegistryIdType* address, unsigned short instance, std::string& text) override;
    int RegistryType() override;
    std::string RegistryTypeText() override;
    std::string Now() override;

private:
    // The address with its instance placeholder replaced by the instance;
    // false when the registry has no such node.
    bool Resolve(const RegistryIdType* address, unsigned short instance, RegistryIdType* out);

    IRegistry* m_reg;
    const UAppNodeBase* m_node;
};

// One cell of a report line: quoted when it holds a comma, a quote or a
// line break; a text that starts like a formula gets "'" in front.
std::string CsvCell(const std::string& text);

// The text shown in a cell whose device read failed.
inline constexpr const char* kReadFailedText = "read failed";

class ReportBuilder {
public:
    explicit ReportBuilder(ReportSource& source) : m_src(source) {}
    // Reads one item from the device; a failure marks its cells.
    void Read(const RegistryIdType* address, unsigned short instance = 0);
    void Raw(const std::string& text) { m_out += text; }
    // Writes one table for one registry instance.
    void Rows(const ReportRow* rows, unsigned short instance);
    const std::string& Text() const { return m_out; }
    ReportSource& Source() { return m_src; }

private:
    std::string CellOf(const ReportRow& row, unsigned short instance);

    ReportSource& m_src;
    std::string m_out;
    std::set<std::pair<std::vector<RegistryIdType>, unsigned short>> m_failed;
};

// The whole report as text, lines ended by CR LF.
std::string BuildFaultReport(ReportSource& source);
std::string BuildErrorReport(ReportSource& source);

// Asks for the file (Save As, with a prompt before an existing file is
// replaced), then builds the text, writes it and reports a failure. 1 when
// written or cancelled, 0 when the file could not be written.
int SaveReport(const std::function<std::string()>& build);

// Tests answer the Save As dialog: the path chosen, or empty for Cancel.
using ReportPathAnswerer = std::function<std::string()>;
ReportPathAnswerer SetReportPathAnswerer(ReportPathAnswerer answerer);

}  // namespace diag
