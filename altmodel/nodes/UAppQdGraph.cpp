/*
 * Builds the tree node of the graph page. The constructor attaches the view manager for page 4424
 * and then fills the row, whose help id is built from the same number.
 */
#include "altmodel/nodes/UAppQdGraph.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdGraph::UAppQdGraph(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3GraphBase(uapp, view, resources) {
    SetViewManager(qd::PageFactory::Create("vmQdGraph", 4424, this, view, resources));
    _Initialize();
}

UAppQdGraph::~UAppQdGraph() = default;

int UAppQdGraph::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 61, static_cast<int>(kHelpIdBase + 4424));
    return 1;
}

