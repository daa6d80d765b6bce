/*
 * Sets up the faults node and prints up to three sections: fault settings with the power-up
 * counters, a count for each known fault, and the fault log. The last two are printed only online.
 * Values that must come from the drive are first requested with ReadFromDevice, and the outcome
 * decides whether the cell shows the registry value or a marker text. Whether the drive is online
 * is determined once, at the start of Print.
 */
#include "altmodel/nodes/UAppQdFaults.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdFaults::UAppQdFaults(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idFaults);
    // The page is attached without a type check, so every registry type gets it.
    SetViewManager(qd::PageFactory::Create("vmQdFaults", 4408, this, view, resources));
    _Initialize();
}

UAppQdFaults::~UAppQdFaults() = default;

int UAppQdFaults::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 45, static_cast<int>(kHelpIdBase + 4408));
    return 1;
}

namespace {

constexpr RegistryIdType kFault = 20505, kAxisStatus = 20635, kFaultLog = 20500;
constexpr OnlineValueStorageEnum kDeviceValue = static_cast<OnlineValueStorageEnum>(1);

}  // namespace

void UAppQdFaults::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
        const bool online = qd::Online(*this);
        // Fault settings, and the power-up counters as the drive gives them
        // now: a counter the drive did not give is marked, never printed
        // from what the project last held.
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        std::vector<qd::Item> items = {{1, 2, kFault, 8660}, {1, 2, kFault, 8381}, {1, 2, kFault, 9033},
                                       {1, 2, kFault, 9264}};
        for (RegistryIdType counter : {8960, 8339, 8460}) {
            const RegistryIdType address[5] = {kAxisStatus, counter, 0, 0, 0};
            // The online test comes first, so no device read is attempted offline.
            const bool fresh = online && qd::ReadFromDevice(reg, address, kDeviceValue, 1);
            // A null text lets the value itself print. A good read thus shows the value, a failed
            // read while online shows "n/a", and with no connection the row shows "offline".
            items.push_back({1, 2, kAxisStatus, counter, 0, ATTR_korValue,
                             fresh ? nullptr : online ? qd::kReadFailed : "offline"});
        }
        qd::PrintItems(*this, job, items);
        if (online) {
            // The count of every fault the drive knows.
            qd::Section(*this, job, GetCaption(), {50, 100, 300});
            qd::UnderlinedHeader(job, ColumnPositions(), {"#", "Fault Code", "Fault Count"});
            job->AddLineAtCP(nullptr, 0, nullptr);
            // Two templates for the same fault: the first addresses the fault itself, to look up
            // its name, and the second its count member.
            const RegistryIdType fault[5] = {kFault, 0x9CFF, 0, 0, 0};
            const RegistryIdType counts[5] = {kFault, 0x9CFF, 8354, 0, 0};
            for (unsigned short n = 0; n < 32; ++n) {
                RegistryIdType address[5] = {};
                TqlVariant name;
                // A number without a known fault is skipped and the loop goes on, so gaps in the
                // numbering do not cut the table short.
                if (!reg || reg->ConvertInstance(fault, address, n) != S_OK ||
                    reg->GetAttribute(address, ATTR_cvxAbbrevName, name) != S_OK)
                    continue;
                // The template is passed unconverted, because ReadFromDevice puts the instance n
                // in itself.
                const bool fresh = qd::ReadFromDevice(reg, counts, kDeviceValue, 1, n);
                const std::string number = std::to_string(n);
                const std::string code = name.GetText();
                // The cells hold pointers into number and code, so both strings have to live until
                // this call returns.
                qd::PrintCells(*this, job,
                               {{0, number.c_str()},
                                {1, code.c_str()},
                                {2, fresh ? nullptr : qd::kReadFailed, kFault, 0x9CFF, 8354, ATTR_korValue}},
                               n);
            }
            // The drive's fault log.
            qd::Section(*this, job, "FaultLog", {50, 100, 300, 500});
            qd::UnderlinedHeader(job, ColumnPositions(), {"#", "Fault Code", "PowerUp Count", "PowerUp Time"});
            job->AddLineAtCP(nullptr, 0, nullptr);
            const RegistryIdType type[5] = {kFaultLog, 0xA4FF, 8336, 0, 0};
            for (unsigned short n = 0; n < 10; ++n) {
                RegistryIdType address[5] = {};
                TqlVariant drag;
                // This only tests whether log entry n can be addressed and described; the string
                // read into drag is not printed.
                if (!reg || reg->ConvertInstance(type, address, n) != S_OK ||
                    reg->GetAttribute(address, ATTR_DragString, drag) != S_OK)
                    continue;
                std::vector<qd::Cell> cells;
                const std::string number = std::to_string(n);
                cells.push_back({0, number.c_str()});
                short column = 1;
                // The order of the members must match the headings: 8336 goes under the fault
                // code, 8338 under the power-up count and 8339 under the power-up time.
                for (RegistryIdType member : {8336, 8338, 8339}) {
                    const RegistryIdType entry[5] = {kFaultLog, 0xA4FF, member, 0, 0};
                    // Each member is read on its own, so one failed read marks only its own cell
                    // and the rest of the entry still prints.
                    const bool fresh = qd::ReadFromDevice(reg, entry, kDeviceValue, 1, n);
                    cells.push_back({column++, fresh ? nullptr : qd::kReadFailed, kFaultLog, 0xA4FF, member, ATTR_korValue});
                }
                qd::PrintCells(*this, job, cells, n);
            }
        }
    }
    UAppNodeBase::Print(job);
}
