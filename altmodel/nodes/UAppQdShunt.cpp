/*
 * Puts the shunt settings in the tree with their own page and prints three of them. They belong to
 * object 20649, which the setup nodes also print from, and neither page nor section depends on the
 * drive type.
 */
#include "altmodel/nodes/UAppQdShunt.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdShunt::UAppQdShunt(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idShunt);
    SetViewManager(qd::PageFactory::Create("vmQdShunt", 4465, this, view, resources));
    _Initialize();
}

UAppQdShunt::~UAppQdShunt() = default;

int UAppQdShunt::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 3, static_cast<int>(kHelpIdBase + 4465));
    return 1;
}

void UAppQdShunt::Print(PrintJob* job) {
    // A null job or a cleared bit 0x01 skips the section but not the base call.
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        qd::PrintItems(*this, job, {{1, 2, 20649, 8438}, {1, 2, 20649, 8439}, {1, 2, 20649, 8440}});
    }
    UAppNodeBase::Print(job);
}
