/*
 * Sets up the DeviceNet node and prints five of its registry items. The page is attached for
 * DeviceNet types only, while the caption and help id are set for every type.
 */
#include "altmodel/nodes/UAppQdDeviceNet.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdDeviceNet::UAppQdDeviceNet(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idDn);
    const int t = qd::RegistryType(*this);
    if (qd::IsDeviceNetType(t))
        SetViewManager(qd::PageFactory::Create("vmQdDeviceNet", 4418, this, view, resources));
    _Initialize();
}

UAppQdDeviceNet::~UAppQdDeviceNet() = default;

int UAppQdDeviceNet::_Initialize() {
    // The help id repeats the dialog number 4418 from the constructor; it is not read from the
    // page.
    qd::SetRow(*this, LoadStringA(kCaption), 39, static_cast<int>(kHelpIdBase + 4418));
    return 1;
}

void UAppQdDeviceNet::Print(PrintJob* job) {
    // This section has its own option bit, 0x20, apart from the 0x04 that the analog and digital
    // nodes test.
    if (job && (qd::PrintOptions(*this) & 0x20)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        qd::PrintItems(*this, job, {{1, 2, 20526, 8264}, {1, 2, 20526, 8236}, {1, 2, 20526, 9048}, {1, 2, 20526, 9050}, {1, 2, 20526, 9052}});
    }
    UAppNodeBase::Print(job);
}
