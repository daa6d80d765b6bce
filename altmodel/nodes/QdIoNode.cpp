/*
 * Prints the report sections of a digital input or output node from one body of code, steered by
 * the Kind the derived node passes in. Print checks the option bit, prints the lines table, then
 * picks the functions table with or without the DeviceNet column from the registry type. Lines are
 * counted first and must be consecutive, while functions are probed one by one and may have gaps.
 * Each table sets the node's column positions before its cells go out, because the cells name
 * their columns by index.
 */
#include "altmodel/nodes/QdIoNode.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"

namespace {

constexpr RegistryIdType kForce = 8362, kForceEnable = 8361, kStatus = 8359;
constexpr RegistryIdType kLineMap = 9084, kDeviceNetLineMap = 9044, kAlwaysActive = 8428, kActiveOff = 9145;

// The consecutive line instances from 1 whose Force member exists.
unsigned short CountLines(IRegistry* reg, const QdIoNode::Kind& k) {
    // Without a registry the loop never starts and the count stays 0, so the table has a header
    // and no rows.
    unsigned short count = 0;
    const RegistryIdType templ[5] = {k.lines, k.lineInstance, kForce, 0, 0};
    for (unsigned short n = 1; reg && n < 255; ++n) {
        RegistryIdType address[5] = {};
        TqlVariant v;
        if (reg->ConvertInstance(templ, address, n) != S_OK || reg->GetAttribute(address, ATTR_AtomicDataType, v) != S_OK)
            break;
        count = n;
    }
    return count;
}

// The function's user name, when the function exists.
bool FunctionName(IRegistry* reg, const QdIoNode::Kind& k, unsigned short n, std::string& name) {
    // The third id stays 0 because the user name is read from the function itself, not from one of
    // its members.
    const RegistryIdType templ[5] = {k.functions, k.functionInstance, 0, 0, 0};
    RegistryIdType address[5] = {};
    TqlVariant v;
    if (!reg || reg->ConvertInstance(templ, address, n) != S_OK || reg->GetAttribute(address, ATTR_cvxUserName, v) != S_OK)
        return false;
    name = v.GetText();
    return true;
}

}  // namespace

// Only a reference to the Kind is kept, so the caller must pass one that outlives the node; a
// temporary would leave it dangling.
QdIoNode::QdIoNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, const Kind& kind)
    : UAppNodeBase(uapp, view, resources), m_kind(kind) {}

void QdIoNode::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x04)) {
        PrintLines(job);
        // Both DeviceNet models map functions onto DeviceNet bits.
        if (qd::IsDeviceNetType(qd::RegistryType(*this))) PrintFunctionsWithDeviceNet(job);
        else PrintFunctions(job);
    }
    // Runs even when the option bit is clear or there is no job, so the base class gets its turn
    // in every case.
    UAppNodeBase::Print(job);
}

void QdIoNode::PrintLines(PrintJob* job) {
    IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
    const unsigned short count = CountLines(reg, m_kind);
    qd::Section(*this, job, GetCaption(), {50, 150, 250, 350, 450});
    // Both headers sit over the same five cells; only the fourth heading differs, since lineThird
    // holds a different member for each kind.
    if (m_kind.inputs)
        qd::UnderlinedHeader(job, ColumnPositions(), {"Input Line", "ForceBit", "ForceEnable", "DebounceTime", "Status"});
    else qd::UnderlinedHeader(job, ColumnPositions(), {"Output Line", "ForceBit", "ForceEnable", "ActiveOff", "Status"});
    job->AddLineAtCP(nullptr, 0, nullptr);
    const bool online = qd::Online(*this);
    for (unsigned short n = 1; n <= count; ++n) {
        const std::string label = "Line" + std::to_string(n);
        // The instance n selects the line for the four registry cells. Offline, the status cell
        // carries a literal text in place of the value.
        qd::PrintCells(*this, job,
                       {{0, label.c_str()},
                        {1, nullptr, m_kind.lines, m_kind.lineInstance, kForce},
                        {2, nullptr, m_kind.lines, m_kind.lineInstance, kForceEnable},
                        {3, nullptr, m_kind.lines, m_kind.lineInstance, m_kind.lineThird},
                        {4, online ? nullptr : "offline", m_kind.lines, m_kind.lineInstance, kStatus}},
                       n);
    }
}

void QdIoNode::PrintFunctions(PrintJob* job) { _PrintFunctionTable(job, false); }

void QdIoNode::PrintFunctionsWithDeviceNet(PrintJob* job) { _PrintFunctionTable(job, true); }

// The functions 0 to 31 that exist; with the DeviceNet column in column 2.
void QdIoNode::_PrintFunctionTable(PrintJob* job, bool deviceNet) {
    IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
    job->AddLineAtCP(nullptr, 0, nullptr);
    job->PrintFooter();
    if (m_kind.inputs) ColumnPositions() = {50, 250, 350, 450, 550, 650};
    else ColumnPositions() = {50, 250, 350, 450, 550};
    job->AddLineAtCP(nullptr, 0, nullptr);
    const std::vector<int> x = ColumnPositions();
    // Without the DeviceNet column the headings skip x[2], because the cells below keep their
    // column numbers. An input's Status is therefore at x[5], 650, and an output's at x[3], 450,
    // in both forms of the table.
    if (m_kind.inputs && deviceNet)
        qd::UnderlinedHeader(job, x, {"Input Function", "Mapped Line", "Mapped Dn Bit", "Always Active", "Active Off", "Status"});
    else if (m_kind.inputs)
        qd::UnderlinedHeader(job, {x[0], x[1], x[3], x[4], x[5]},
                             {"Input Function", "Mapped Line", "Always Active", "Active Off", "Status"});
    else if (deviceNet) qd::UnderlinedHeader(job, x, {"Output Function", "Line", "DN Bit", "Status"});
    else qd::UnderlinedHeader(job, {x[0], x[1], x[3]}, {"Output Function", "Mapped Line", "Status"});
    job->AddLineAtCP(nullptr, 0, nullptr);
    const char* status = qd::Online(*this) ? nullptr : "offline";
    const RegistryIdType f = m_kind.functions, i = m_kind.functionInstance;
    for (unsigned short n = 0; n < 32; ++n) {
        std::string name;
        // A missing function is skipped rather than ending the loop, so functions 0 and 5 both
        // print when 1 to 4 do not exist.
        if (!FunctionName(reg, m_kind, n, name)) continue;
        // The first cell points into name, which must stay alive and unchanged until PrintCells
        // has run at the end of this pass.
        std::vector<qd::Cell> cells = {{0, name.c_str()}, {1, nullptr, f, i, kLineMap}};
        if (deviceNet) cells.push_back({2, nullptr, f, i, kDeviceNetLineMap});
        if (m_kind.inputs) {
            cells.push_back({3, nullptr, f, i, kAlwaysActive});
            cells.push_back({4, nullptr, f, i, kActiveOff});
            cells.push_back({5, status, f, i, kStatus});
        } else {
            cells.push_back({3, status, f, i, kStatus});
        }
        qd::PrintCells(*this, job, cells, n);
    }
}
