/*
 * Starts from the NoPage constructor, so the page choice of UApp3Graph is skipped and this node
 * sets its own before filling the entry.
 */
#include "projmodel/diag/UApp3GraphVyxP.h"

#include "projmodel/diag/vmGraphVyxP.h"

UApp3GraphVyxP::UApp3GraphVyxP(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3Graph(uapp, view, resources, NoPage{}) {
    const int t = RegistryType();
    if (t == 16 || t == 17 || t == 20) SetViewManager(new vmGraphVyxP(vmGraph::kDialog, this, view, resources));
    _Initialize();
}

UApp3GraphVyxP::~UApp3GraphVyxP() = default;
