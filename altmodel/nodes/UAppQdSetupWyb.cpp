/*
 * Prints the setup of the base types, with a block of settings chosen by the operating mode. Print
 * reads the mode from the registry, writes the common items if the mode is known, and then
 * switches on it for the rest. Modes 30 and 50 share kModeTable30, and modes 31 and 50 share
 * PrintPresets, so a change to either shows in both modes.
 */
#include "altmodel/nodes/UAppQdSetupWyb.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdSetupWyb::UAppQdSetupWyb(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idSetup);
    const int t = qd::RegistryType(*this);
    if (qd::IsBaseType(t))
        SetViewManager(qd::PageFactory::Create("vmQdSetupWyb", 4442, this, view, resources));
    _Initialize();
}

UAppQdSetupWyb::~UAppQdSetupWyb() = default;

int UAppQdSetupWyb::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 2, static_cast<int>(kHelpIdBase + 4442));
    qd::HandAxisNameToContainer(*this);
    return 1;
}

namespace {

constexpr RegistryIdType kSetup = 20649;
const std::vector<qd::Item> kModeTable30 = {{1, 3, 20647, 9076}, {1, 3, 20606, 8475}};

// Prints presets 0 to 7, where n is both the number in the label and the registry instance. Each
// preset is its label with parameter 9111, then 9108, then a spacer line.
void PrintPresets(UAppNodeBase& node, PrintJob* job) {
    for (unsigned short n = 0; n < 8; ++n) {
        char label[32];
        std::snprintf(label, sizeof label, "Preset Velocity #%d", n);
        // Index 1 is 75 in the columns Print gives to Section, so Section must have run on this
        // node first.
        job->AddLine(label, node.ColumnPositions()[1], job->GetY(), nullptr);
        qd::PrintCells(node, job, {{3, nullptr, 20646, 0x9EFF, 9111}}, n);
        qd::PrintItems(node, job, {{1, 3, 20646, 0x9EFF, 9108}}, n);
        qd::PrintText(node, job, 0, " ", false);
    }
}

}  // namespace

void UAppQdSetupWyb::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 100, 300});
        IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
        RegistryIdType modeAddress[5] = {kSetup, 9096, 0, 0, 0};
        TqlVariant v;
        // -1 stands for no registry or a failed read. It is not a known mode, so the section then
        // has a heading but no items.
        const int mode = reg && reg->GetAttribute(modeAddress, ATTR_cvxValue, v) == S_OK ? static_cast<int>(v) : -1;
        // Guards the common items as well as the switch. A new mode must be added here too, or its
        // case is never reached.
        const bool known = mode == 0 || mode == 20 || mode == 30 || mode == 31 || mode == 40 || mode == 50 || mode == 80;
        if (known) {
            qd::PrintItems(*this, job,
                           {{1, 3, kSetup, 9017}, {1, 3, kSetup, 8432}, {1, 3, 20606, 8433}, {1, 3, kSetup, 8657},
                            {1, 3, kSetup, 8415}, {1, 3, kSetup, 8265}, {1, 3, kSetup, 9128}, {2, 3, kSetup, 8261}});
            qd::PrintText(*this, job, 0, " ", false);
            qd::PrintText(*this, job, 1, "Operating Mode", false);
            qd::PrintItems(*this, job, {{2, 3, kSetup, 9096}});
            qd::PrintText(*this, job, 0, " ", false);
            // Mode 0 is known but has no case, so it ends after the common items and the mode
            // itself. Mode 50 prints the two items of mode 30, a spacer and then the eight
            // presets.
            switch (mode) {
            case 20: qd::PrintItems(*this, job, {{1, 3, 20647, 9075}, {1, 3, 20650, 8641}}); break;
            case 30:
                qd::PrintItems(*this, job, kModeTable30);
                qd::PrintText(*this, job, 0, " ", false);
                break;
            case 31: PrintPresets(*this, job); break;
            case 40:
                qd::PrintItems(*this, job,
                               {{1, 3, 20647, 8391}, {1, 3, 20647, 9081}, {1, 3, 20647, 9122}, {1, 3, 20647, 9121}});
                break;
            case 50:
                qd::PrintItems(*this, job, kModeTable30);
                qd::PrintText(*this, job, 0, " ", false);
                PrintPresets(*this, job);
                break;
            case 80:
                // The two 20645 items are the same ones the position node prints for base types.
                qd::PrintItems(*this, job,
                               {{1, 3, 20658, 9170}, {2, 3, 20658, 9171}, {1, 3, 20658, 8242}, {1, 3, 20658, 8429},
                                {1, 3, 20645, 8525}, {2, 3, 20645, 8526}});
                break;
            default: break;
            }
        }
    }
    UAppNodeBase::Print(job);
}
