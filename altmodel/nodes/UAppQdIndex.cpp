/*
 * Represents one numbered index as a tree node and prints its settings. The number given to the
 * constructor is kept in m_nIndex and reused as the node instance, the end of the caption and the
 * instance of the registry items, so all of these must stay in step. Print lists the stored items
 * first, then spells out the bits of one control word as four lines of text.
 */
#include "altmodel/nodes/UAppQdIndex.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdIndex::UAppQdIndex(CUApp* uapp, CSoftView* view, HINSTANCE resources, int index)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idIndex);
    SetViewManager(qd::PageFactory::Create("vmQdIndex", 4403, this, view, resources));
    // Must be set before _Initialize, which appends the number to the caption; otherwise the row
    // would show the default 0.
    m_nIndex = static_cast<unsigned short>(index);
    SetNodeInstance(m_nIndex);
    _Initialize();
}

UAppQdIndex::~UAppQdIndex() = default;

int UAppQdIndex::_Initialize() {
    // Eight bytes are enough for the largest unsigned short, 65535, and its terminator.
    char number[8];
    std::snprintf(number, sizeof number, "%d", m_nIndex);
    qd::SetRow(*this, LoadStringA(kCaption) + number, 9, static_cast<int>(kHelpIdBase + 4403));
    return 1;
}

namespace {

// The text of the highest set bit of `bits` among the table's bits.
const char* HighestOf(unsigned bits, std::initializer_list<std::pair<unsigned, const char*>> table) {
    // Stays empty when none of the table's bits is set, so the caller prints a label with no text.
    const char* text = "";
    unsigned best = 0;
    // Bits are compared by value, so the table's order does not matter: 0x0005 matches both 0x0001
    // and 0x0004, and the text of 0x0004 is returned.
    for (const auto& [bit, name] : table)
        if ((bits & bit) && bit > best) {
            best = bit;
            text = name;
        }
    return text;
}

}  // namespace

void UAppQdIndex::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x08)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 100, 125, 300});
        constexpr RegistryIdType o = 20487, i = 0x80FF;
        const std::string number = std::to_string(m_nIndex);
        qd::PrintCells(*this, job, {{1, "Number"}, {4, number.c_str()}});
        qd::PrintItems(*this, job,
                       {{1, 4, o, i, 8194}, {1, 4, o, i, 8198}, {1, 4, o, i, 8197}, {1, 4, o, i, 8195}, {1, 4, o, i, 8196}},
                       m_nIndex);
        qd::PrintText(*this, job, 1, "Registration:", false);
        qd::PrintItems(*this, job,
                       {{2, 4, o, i, 8899}, {2, 4, o, i, 8523}, {2, 4, o, i, 8524}, {3, 4, o, i, 8199}, {3, 4, o, i, 8200}},
                       m_nIndex);
        qd::PrintText(*this, job, 1, "Index Chaining:", false);
        qd::PrintItems(*this, job, {{2, 4, o, i, 9056}, {2, 4, o, i, 9126}, {2, 4, o, i, 9030}, {1, 4, o, i, 9034}},
                       m_nIndex);
        IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
        const RegistryIdType templ[5] = {o, i, 9034, 0, 0};
        RegistryIdType address[5] = {};
        TqlVariant v;
        // The template has to be converted to this index's own address before the read. If there
        // is no registry, or either call fails, the four decoded lines are left out.
        if (reg && reg->ConvertInstance(templ, address, m_nIndex) == S_OK &&
            reg->GetAttribute(address, ATTR_cvxValue, v) == S_OK) {
            // Keeps the low 16 bits, which also drops the sign extension of a negative value: -1
            // becomes 0xFFFF.
            const unsigned control = static_cast<unsigned>(static_cast<int>(v)) & 0xFFFF;
            // For 0x0150 the reference is empty, the count is "Repeat Forever" (0x0010), the chain
            // setup is "Start next Index" (0x0040) and the offset is the specified one (0x0100).
            // In the count, 0x0010 wins over 0x0200.
            const char* lines[4][2] = {
                {"Registration Reference", HighestOf(control, {{0x0001, "Registration Sensor 1"},
                                                               {0x0002, "Registration Sensor 2"},
                                                               {0x0004, "Torque Level 1"},
                                                               {0x0008, "Torque Level 2"}})},
                {"Index Count", control & 0x0010   ? "Repeat Forever"
                                : control & 0x0200 ? "Repeat while Input Function Active"
                                                   : "Repeat For Count"},
                {"Chain Setup", HighestOf(control, {{0x0020, "Stop"},
                                                    {0x0040, "Start next Index"},
                                                    {0x0080, "Wait for \"Run Next Index\" input Function"},
                                                    {0x0400, "Compound into next Index"}})},
                {"Registration Offset", control & 0x0100 ? "Use Specified Offset" : "Use Calculated Offset"}};
            for (const auto& line : lines) {
                // 100 and 300 repeat the third and last columns given to Section above, so change
                // them together.
                job->AddLine(line[0], 100, job->GetY(), nullptr);
                job->AddLineAtCP(line[1], 300, nullptr);
            }
        }
    }
    UAppNodeBase::Print(job);
}
