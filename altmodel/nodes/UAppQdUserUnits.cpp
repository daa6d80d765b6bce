/*
 * Makes a tree node that has its page on every drive type and prints its parameters under four
 * headings. The constructor attaches the page and then fills the row; Print writes its section
 * first and finishes in the base class.
 */
#include "altmodel/nodes/UAppQdUserUnits.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdUserUnits::UAppQdUserUnits(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idUserUnits);
    SetViewManager(qd::PageFactory::Create("vmQdUserUnits", 4400, this, view, resources));
    _Initialize();
}

UAppQdUserUnits::~UAppQdUserUnits() = default;

int UAppQdUserUnits::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 3, static_cast<int>(kHelpIdBase + 4400));
    return 1;
}

void UAppQdUserUnits::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 100, 300});
        // Headings and items are separate calls, so the order of the calls alone keeps an item
        // under its heading. The items pass columns 2 and 3, the headings 1.
        qd::PrintText(*this, job, 1, "Distance Units:", false);
        qd::PrintItems(*this, job, {{2, 3, 20653, 8193}, {2, 3, 20653, 9045}, {2, 3, 20653, 8261}});
        qd::PrintText(*this, job, 1, "Velocity Units:", false);
        qd::PrintItems(*this, job, {{2, 3, 20653, 8302}});
        qd::PrintText(*this, job, 1, "Acceleration Units:", false);
        qd::PrintItems(*this, job, {{2, 3, 20653, 8301}});
        qd::PrintText(*this, job, 1, "Time Scale:", false);
        qd::PrintItems(*this, job, {{2, 3, 20653, 8212}});
    }
    UAppNodeBase::Print(job);
}
