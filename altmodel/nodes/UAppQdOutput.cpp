/*
 * Sets up the digital-output node on top of QdIoNode. kOutputIo hands the base class the ids for
 * outputs, while this class adds the node id, page and row; it overrides no Print, so printing is
 * left to the base.
 */
#include "altmodel/nodes/UAppQdOutput.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

namespace {
const QdIoNode::Kind kOutputIo = {false, 20644, 0x9DFF, 9145, 20643, 0x9BFF};
}  // namespace

UAppQdOutput::UAppQdOutput(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : QdIoNode(uapp, view, resources, kOutputIo) {
    SetNodeID(idOutput);
    SetViewManager(qd::PageFactory::Create("vmQdOutput", 4451, this, view, resources));
    _Initialize();
}

UAppQdOutput::~UAppQdOutput() = default;

int UAppQdOutput::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 6, static_cast<int>(kHelpIdBase + 4451));
    return 1;
}
