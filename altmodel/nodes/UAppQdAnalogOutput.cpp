/*
 * Sets up the analog-output node and prints the settings of its two channels. The page is attached
 * before _Initialize, which derives the help id from it. Print goes through the channels in one
 * section, using the channel number as the registry instance.
 */
#include "altmodel/nodes/UAppQdAnalogOutput.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdAnalogOutput::UAppQdAnalogOutput(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idAnalogIn);
    const int t = qd::RegistryType(*this);
    if (qd::IsFamilyType(t))
        SetViewManager(qd::PageFactory::Create("vmQdAnalogOutput", 4407, this, view, resources));
    _Initialize();
}

UAppQdAnalogOutput::~UAppQdAnalogOutput() = default;

int UAppQdAnalogOutput::_Initialize() {
    // A node without a page gets -1 in place of a help id.
    const int help = GetViewManager() ? static_cast<int>(kHelpIdBase) + static_cast<int>(GetViewManager()->GetuiDialog()) : -1;
    qd::SetRow(*this, LoadStringA(kCaption), 23, help);
    return 1;
}

void UAppQdAnalogOutput::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x04)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        // Channels are numbered from 1, and n serves both as the printed number and as the
        // instance that selects the channel's three items.
        for (unsigned short n = 1; n <= 2; ++n) {
            const std::string channel = std::to_string(n);
            // Both cells are literal texts, so no instance is passed; the number lands in column
            // 2, above the values.
            qd::PrintCells(*this, job, {{0, "Channel"}, {2, channel.c_str()}});
            qd::PrintItems(*this, job,
                           {{1, 2, 0x501C, 0xA0FF, 0x20B7}, {1, 2, 0x501C, 0xA0FF, 0x203A}, {1, 2, 0x501C, 0xA0FF, 0x2045}},
                           n);
        }
    }
    UAppNodeBase::Print(job);
}
