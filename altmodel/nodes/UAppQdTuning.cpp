/*
 * Makes a tree node that picks one of two dialogs for the same page class by drive type, and
 * prints a parameter list that also varies with the type. The row's help id is taken from the
 * attached page, so the constructor must attach it before it calls _Initialize.
 */
#include "altmodel/nodes/UAppQdTuning.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdTuning::UAppQdTuning(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idTuning);
    const int t = qd::RegistryType(*this);
    if (qd::IsBaseType(t))
        SetViewManager(qd::PageFactory::Create("vmQdTuning", 4439, this, view, resources));
    else if (qd::IsIndexerType(t))
        SetViewManager(qd::PageFactory::Create("vmQdTuning", 4438, this, view, resources));
    _Initialize();
}

UAppQdTuning::~UAppQdTuning() = default;

int UAppQdTuning::_Initialize() {
    // With dialog 4438 the help id is kHelpIdBase + 4438; a type that got no page has -1.
    const int help = GetViewManager() ? static_cast<int>(kHelpIdBase) + static_cast<int>(GetViewManager()->GetuiDialog()) : -1;
    qd::SetRow(*this, LoadStringA(kCaption), 3, help);
    return 1;
}

void UAppQdTuning::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        const int t = qd::RegistryType(*this);
        if (qd::IsFamilyType(t))
            qd::PrintItems(*this, job,
                           {{1, 2, 20652, 8462}, {1, 2, 20652, 8463}, {1, 2, 20652, 9140}, {1, 2, 20652, 8469},
                            {1, 2, 20652, 8371}, {1, 2, 20652, 8380}, {1, 2, 20652, 8466}, {1, 2, 20652, 8465}});
        // Tested apart from the family check, so a type that passes both prints the eight items
        // first and then 8409.
        if (qd::IsBaseType(t)) qd::PrintItems(*this, job, {{1, 2, 20652, 8409}});
    }
    UAppNodeBase::Print(job);
}
