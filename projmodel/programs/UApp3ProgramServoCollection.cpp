/*
 * Builds the tree node that holds a project's real-time programs and makes one child node for each
 * number it is given.
 */
#include "projmodel/programs/UApp3ProgramServoCollection.h"

#include "projmodel/programs/ProgramPages.h"
#include "projmodel/programs/UApp3ProgramServo.h"

UApp3ProgramServoCollection::UApp3ProgramServoCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3ProgramBaseCollection(uapp, view, resources) {
    SetNodeID(idProgramServoCollection);
    SetViewManager(MakeProgramPage(kCollectionDialog, this, view, resources));
    m_bInitialized = 0;
    UApp3ProgramServoCollection::_Initialize();
}

int UApp3ProgramServoCollection::_Initialize() {
    // A repeated call returns 1 at once, so the row and the level menu are not built twice.
    if (m_bInitialized) return 1;
    InitializeRow(kCaption, kImage);
    m_bInitialized = 1;
    return _BuildLevelMenu();
}

// SetInstance comes before _InitializeInstance because the row depends on the number. A failed
// Create returns null and leaves the collection as it was.
UAppCommonInstance* UApp3ProgramServoCollection::CreateInstanceNode(int number) {
    UApp3ProgramServo* node = UApp3ProgramServo::Create(m_pUApp, m_pSoftView, m_hResources);
    if (!node) return nullptr;
    node->SetInstance(number);
    node->_InitializeInstance();
    InsertInstance(node);
    SetColumnAttribute(kAttrExpanded, 0);
    return node;
}
