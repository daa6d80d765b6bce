/*
 * Sets up the analog-input node and prints three of its registry items. The constructor must
 * attach the page before it calls _Initialize, because the row's help id is taken from that page.
 */
#include "altmodel/nodes/UAppQdAnalogInput.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdAnalogInput::UAppQdAnalogInput(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idAnalogIn);
    const int t = qd::RegistryType(*this);
    if (qd::IsFamilyType(t))
        SetViewManager(qd::PageFactory::Create("vmQdAnalogInput", 4440, this, view, resources));
    _Initialize();
}

UAppQdAnalogInput::~UAppQdAnalogInput() = default;

int UAppQdAnalogInput::_Initialize() {
    // Any type outside the family has no page and gets -1 here; otherwise the help id follows the
    // page's dialog number without a second constant to maintain.
    const int help = GetViewManager() ? static_cast<int>(kHelpIdBase) + static_cast<int>(GetViewManager()->GetuiDialog()) : -1;
    qd::SetRow(*this, LoadStringA(kCaption), 21, help);
    return 1;
}

void UAppQdAnalogInput::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x04)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 100, 300});
        qd::PrintItems(*this, job, {{1, 3, 20533, 9018}, {1, 3, 20533, 8261}, {1, 3, 20533, 8250}});
    }
    UAppNodeBase::Print(job);
}
