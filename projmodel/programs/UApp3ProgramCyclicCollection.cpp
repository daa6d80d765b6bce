/*
 * Builds the tree node that holds a project's cyclic programs and makes one child node for each
 * number it is given.
 */
#include "projmodel/programs/UApp3ProgramCyclicCollection.h"

#include "projmodel/programs/ProgramPages.h"
#include "projmodel/programs/UApp3ProgramCyclic.h"

UApp3ProgramCyclicCollection::UApp3ProgramCyclicCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3ProgramBaseCollection(uapp, view, resources) {
    SetNodeID(idProgramCyclicCollection);
    SetViewManager(MakeProgramPage(kCollectionDialog, this, view, resources));
    // The flag must be 0 before _Initialize runs, or the row and level menu would be skipped.
    m_bInitialized = 0;
    UApp3ProgramCyclicCollection::_Initialize();
}

int UApp3ProgramCyclicCollection::_Initialize() {
    if (m_bInitialized) return 1;
    InitializeRow(kCaption, kImage);
    m_bInitialized = 1;
    return _BuildLevelMenu();
}

// The number is set before _InitializeInstance, which builds the row for it, and the node is
// inserted only when complete. Without a node, nothing is inserted.
UAppCommonInstance* UApp3ProgramCyclicCollection::CreateInstanceNode(int number) {
    UApp3ProgramCyclic* node = UApp3ProgramCyclic::Create(m_pUApp, m_pSoftView, m_hResources);
    if (!node) return nullptr;
    node->SetInstance(number);
    node->_InitializeInstance();
    InsertInstance(node);
    SetColumnAttribute(kAttrExpanded, 0);
    return node;
}
