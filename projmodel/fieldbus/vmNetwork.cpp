/*
 * Passes the blank page's dialog to BaseViewManager and adds no behaviour.
 */
#include "projmodel/fieldbus/vmNetwork.h"

#include "projmodel/UAppNodeBase.h"

vmNetwork::vmNetwork(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(UAppNodeBase::kBlankPage, node, view, resources) {}

vmNetwork::~vmNetwork() = default;
