/*
 * Represents DeviceNet in the project tree: it registers a factory for the node, attaches the
 * page, keeps an assembly map loaded from the registry and prints the settings and assembly
 * blocks. _Initialize binds the map to the registry, and the later load methods reload it through
 * that binding before calling the base class. Print writes the general settings first and then
 * walks the connections, leaving the words of a block to PrintBlock.
 */
#include "projmodel/fieldbus/UApp3Dn.h"

#include "appframe/PrintJob.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/fieldbus/FieldbusNode.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "projmodel/fieldbus/vmDn.h"

#include <cstdio>

namespace dn_node {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UApp3Dn", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3Dn(u, v, r);
                                        }};
    return &node;
}
// Runs Register during start-up, so the factory exists before a project asks for the node by name.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

constexpr RegistryIdType kDnNodeDevicenet = 0x502E, kDnNodeDeviceNetObject = 0x5024;
constexpr RegistryIdType kDnNodeMacId = 0x2048, kDnNodeBaudRate = 0x202C, kDnNodeWordSwap = 0x220D;

}  // namespace dn_node

using namespace dn_node;

// Indexed by block number: even entries are sends and odd ones receives, in pairs per connection.
// Print relies on the same numbering, for example 6 and 7 for Polled.
const char* const UApp3Dn::kBlockNames[8] = {"COS [Master Send]",     "COS [Master Receive]",
                                              "Strobed [Master Send]", "Strobed [Master Receive]",
                                              "Cyclic [Master Send]",  "Cyclic [Master Receive]",
                                              "Polled [Master Send]",  "Polled [Master Receive]"};

UApp3Dn::UApp3Dn(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idDn);
    SetViewManager(new vmDn(this, view, resources));
    _Initialize();
}

// Called from the constructor, after the page has been attached. Binding the registry comes before
// the report, which describes what the map's load left out.
int UApp3Dn::_Initialize() {
    fieldbus::SetUpNodeItem(*this, fieldbus::NodeCaption(*this, kCaption, "DeviceNet"), kImage, kDialog);
    m_Map.SetRegistryPointer(_GetRegistryInterface());
    fieldbus::ReportLoad(GetUApp(), "DeviceNet", m_Map.GetLoadReport());
    return 1;
}

void UApp3Dn::LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    // Initialize is given no registry; it works on the one bound in _Initialize.
    m_Map.Initialize(ok, messages, continueOnFailure);
    fieldbus::ReportLoad(GetUApp(), "DeviceNet", m_Map.GetLoadReport());
    UAppNodeBase::LoadFromRegistry(ok, messages, continueOnFailure);
}

// After an upload the project is rebuilt from its registry: the assembly
// blocks are the ones the uploaded table holds.
void UApp3Dn::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    m_Map.Initialize(ok, messages, continueOnFailure);
    fieldbus::ReportLoad(GetUApp(), "DeviceNet", m_Map.GetLoadReport());
    UAppNodeBase::CreateUappFromRegistry(ok, messages, continueOnFailure);
}

// Prints the four words of one block, and nothing if the map has no such block. A word appears as
// sixteen bit lines, as one variable, as a pair sharing one variable, or as "Not defined".
void UApp3Dn::PrintBlock(PrintJob* job, int block, const fieldbus::ProjectVariables& vars) {
    const tagAssemblyBlock* b = m_Map.GetAssemblyBlock(block);
    if (!b) return;
    char label[32];
    // One line: the value at x 200 on the current line, then the label, which ends it.
    auto line = [job](const std::string& label, int x, const std::string& value) {
        job->AddLine(value.c_str(), 200, job->GetY(), nullptr);
        job->AddLineAtCP(label.c_str(), x, nullptr);
    };
    for (int w = 0; w < 4; ++w) {
        const DnAssemblyWord& word = b->words[w];
        // The second half of a 32-bit value was already covered by the line of its first half, so
        // printing it again would list the variable twice.
        if (word.kind == kDnWord32Second) continue;
        std::snprintf(label, sizeof label, "W%d", w);
        switch (word.kind) {
        case kDnWordBits:
            line(label, 100, "Bit Encoded");
            for (int bit = 0; bit < 16; ++bit) {
                // Cells are stored with the highest bit first: bit 0 is cell 15 and bit 15 is cell
                // 0.
                const DnAssemblyCell& cell = word.cells[15 - bit];
                std::snprintf(label, sizeof label, "B%d", bit);
                line(label, 125, cell.inUse ? vars.UserName(cell.handle) : "-");
            }
            break;
        case kDnWord16: line(label, 100, vars.UserName(word.handle)); break;
        case kDnWord32First:
            // A 32-bit value starting in word 2 is labelled "W2-W3".
            std::snprintf(label, sizeof label, "W%d-W%d", w, w + 1);
            line(label, 100, vars.UserName(word.handle));
            break;
        default: line(label, 100, "Not defined"); break;
        }
    }
    job->AddLineAtCP("", 50, nullptr);
}

void UApp3Dn::Print(PrintJob* job) {
    CUApp* uapp = GetUApp();
    if (job && uapp && (uapp->GetPrintOptions() & kPrintBit)) {
        job->CreateNewPage();
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        m_columnPositions = {50, 75, 300};
        // Each setting takes two rows, its title in column 1 and its value in column 2. The -1 row
        // ends the list, as PrintGroup gets no count.
        const tagPrintColumn rows[] = {
            {1, nullptr, {kDnNodeDevicenet, kDnNodeDeviceNetObject, kDnNodeMacId, 0, 0}, ATTR_Title, 1},
            {2, nullptr, {kDnNodeDevicenet, kDnNodeDeviceNetObject, kDnNodeMacId, 0, 0}, ATTR_cvxValue, 0},
            {1, nullptr, {kDnNodeDevicenet, kDnNodeDeviceNetObject, kDnNodeBaudRate, 0, 0}, ATTR_Title, 1},
            {2, nullptr, {kDnNodeDevicenet, kDnNodeDeviceNetObject, kDnNodeBaudRate, 0, 0}, ATTR_cvxValue, 0},
            {1, nullptr, {kDnNodeDevicenet, kDnNodeDeviceNetObject, kDnNodeWordSwap, 0, 0}, ATTR_Title, 1},
            {2, nullptr, {kDnNodeDevicenet, kDnNodeDeviceNetObject, kDnNodeWordSwap, 0, 0}, ATTR_cvxValue, 0},
            {-1, nullptr, {}, ATTR_cvxValue, 0},
        };
        PrintGroup(job, rows, 0);
        job->AddLineAtCP("", 50, nullptr);
        const fieldbus::ProjectVariables vars(_GetRegistryInterface());
        LOGFONT big{};
        big.lfHeight = 20;
        // A block number of -1 means that direction is not printed: Polled lists send and receive,
        // the other three list receive alone.
        const struct {
            const char* connection;
            int blocks[2];
        } parts[] = {{"Change of State", {-1, 1}}, {"Strobed", {-1, 3}}, {"Cyclic", {-1, 5}}, {"Polled", {6, 7}}};
        for (const auto& part : parts) {
            job->AddLineAtCP(part.connection, 50, &big);
            for (int block : part.blocks) {
                // The skip has to come before the parity test, because -1 % 2 is -1 in C++, which
                // counts as true and would print a receive heading.
                if (block < 0) continue;
                job->AddLineAtCP(block % 2 ? "[Master Receive]" : "[Master Send]", 75, nullptr);
                PrintBlock(job, block, vars);
            }
        }
    }
    UAppNodeBase::Print(job);
}
