/*
 * Shows the jog settings as a tree node with its own page and prints four parameters of object
 * 20509. The section depends on bit 0x08 of the print options, the same bit the home and index
 * nodes test.
 */
#include "altmodel/nodes/UAppQdJog.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdJog::UAppQdJog(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idJog);
    SetViewManager(qd::PageFactory::Create("vmQdJog", 4405, this, view, resources));
    _Initialize();
}

UAppQdJog::~UAppQdJog() = default;

int UAppQdJog::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 13, static_cast<int>(kHelpIdBase + 4405));
    return 1;
}

void UAppQdJog::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x08)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        qd::PrintItems(*this, job, {{1, 2, 20509, 8197}, {1, 2, 20509, 9064}, {1, 2, 20509, 8195}, {1, 2, 20509, 8196}});
    }
    // Outside the condition, so the base class runs even when this section is left out.
    UAppNodeBase::Print(job);
}
