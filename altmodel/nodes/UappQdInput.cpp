/*
 * Makes a tree node on top of QdIoNode, which is given a constant table of object and parameter
 * numbers to work from. This class adds the node id, the page and the row, in that order, and
 * leaves printing to its base.
 */
#include "altmodel/nodes/UappQdInput.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

namespace {
const QdIoNode::Kind kInputIo = {true, 20639, 0x99FF, 8389, 20638, 0xA1FF};
}  // namespace

UappQdInput::UappQdInput(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : QdIoNode(uapp, view, resources, kInputIo) {
    SetNodeID(idInput);
    SetViewManager(qd::PageFactory::Create("vmQdInput", 4076, this, view, resources));
    _Initialize();
}

UappQdInput::~UappQdInput() = default;

int UappQdInput::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 4, static_cast<int>(kHelpIdBase + 4076));
    return 1;
}
