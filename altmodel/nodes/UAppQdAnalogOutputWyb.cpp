/*
 * Sets up the analog-output node for drives with a user range and prints two groups of settings
 * for each of its two channels. One dialog serves base types and indexer types alike. Within a
 * channel the report goes from the channel number to the group titles and their items, each level
 * indented one column further.
 */
#include "altmodel/nodes/UAppQdAnalogOutputWyb.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdAnalogOutputWyb::UAppQdAnalogOutputWyb(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idAnalogIn);
    const int t = qd::RegistryType(*this);
    const int rev = qd::ModuleRev(*this);
    // This is the same condition as qd::HasUserRangePages, so a change to the revision limit has
    // to be made in both places.
    if (qd::IsBaseType(t) || (qd::IsIndexerType(t) && rev >= 30))
        SetViewManager(qd::PageFactory::Create("vmQdAnalogOutputWyb", 4460, this, view, resources));
    _Initialize();
}

UAppQdAnalogOutputWyb::~UAppQdAnalogOutputWyb() = default;

int UAppQdAnalogOutputWyb::_Initialize() {
    const int t = qd::RegistryType(*this);
    // Depends on the type group only; the number repeats the constructor's dialog, 4460.
    const int help = qd::IsFamilyType(t) ? static_cast<int>(kHelpIdBase) + 4460 : -1;
    qd::SetRow(*this, LoadStringA(kCaption), 23, help);
    return 1;
}

void UAppQdAnalogOutputWyb::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x04)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 100, 300});
        for (unsigned short n = 1; n <= 2; ++n) {
            const std::string channel = std::to_string(n);
            // The number goes to column 3, at 300, to line up with the values of the items below.
            qd::PrintCells(*this, job, {{0, "Channel"}, {3, channel.c_str()}});
            qd::PrintText(*this, job, 1, "Scale and Offset Mode Setup", false);
            qd::PrintItems(*this, job,
                           {{2, 3, 0x501C, 0xA0FF, 0x20B7}, {2, 3, 0x501C, 0xA0FF, 0x203A}, {2, 3, 0x501C, 0xA0FF, 0x2045}},
                           n);
            qd::PrintCells(*this, job, {{0, " "}, {1, "Min/Max Mode Setup"}});
            qd::PrintItems(*this, job,
                           {{2, 3, 0x501C, 0xA0FF, 0x23D6}, {2, 3, 0x501C, 0xA0FF, 0x21B6}, {2, 3, 0x501C, 0xA0FF, 0x21B8},
                            {2, 3, 0x501C, 0xA0FF, 0x21B7}, {2, 3, 0x501C, 0xA0FF, 0x21B9}},
                           n);
            // A blank text in column 0 leaves an empty line after each channel, the second
            // included.
            qd::PrintText(*this, job, 0, " ", false);
        }
    }
    UAppNodeBase::Print(job);
}
