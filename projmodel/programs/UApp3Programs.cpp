/*
 * Manages the motion programs in the tree, including the commands that add and delete them.
 * OnUpdateCommand enables the menu items and OnCommand carries them out; each asks the application
 * for its online status, and a missing application counts as offline. Nodes arrive by two ways:
 * CreateInstanceNode takes a number it is given, while AddProgram leaves the new node to
 * AddNewInstance.
 */
#include "projmodel/programs/UApp3Programs.h"

#include "corelib/CCmdUI.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/UApp3Program.h"

UApp3Programs::UApp3Programs(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3ProgramBaseCollection(uapp, view, resources, idPrograms) {
    UApp3Programs::_Initialize();
}

int UApp3Programs::_Initialize() {
    if (m_bInitialized) return 1;
    m_CommandItems.SetItem(0, kCmdNewProgram, "&New Program", 0, 1);
    m_CommandItems.SetItem(1, kCmdDeleteProgram, "&Delete Program", 1, 1);
    return InitializeOnce(kCaption, kImage);
}

UAppCommonInstance* UApp3Programs::CreateInstanceNode(int number) {
    UApp3Program* node = UApp3Program::Create(m_pUApp, m_pSoftView, m_hResources);
    if (!node) return nullptr;
    node->SetInstance(number);
    InsertInstance(node);
    return node;
}

// Returns 1 for a command whose state it has set and 0 for one it does not know.
int UApp3Programs::OnUpdateCommand(CCmdUI* ui, int flag) {
    if (!ui) return 0;
    const bool online = m_pUApp && m_pUApp->GetOnlineStatus() == 1;
    switch (ui->m_nID) {
    case 19250:
    case kCmdNewProgram: ui->Enable(!online); return 1;
    case kCmdDeleteProgram: {
        const UAppNodeBase* current = m_pUApp ? m_pUApp->GetUappCurrent() : nullptr;
        // Delete needs a program as its target: either the current node itself, or, when this
        // collection is current, its current instance.
        const bool program = current && (current->GetNodeID() == idProgram ||
                                          (current == this && GetCurrentInstance() &&
                                           GetCurrentInstance()->GetNodeID() == idProgram));
        ui->Enable(!online && program);
        return 1;
    }
    default: (void)flag; return 0;
    }
}

// The online state is asked again here, so a command that arrives while online brings a message
// and changes nothing. Both commands return 1 in either case.
int UApp3Programs::OnCommand(UINT id, LONG code) {
    const bool online = m_pUApp && m_pUApp->GetOnlineStatus() == 1;
    switch (id) {
    case kCmdNewProgram:
        if (online) {
            plat::MessageBox("Add New Program is only available when you are offline.", "Add New Program",
                             MB_OK | MB_ICONEXCLAMATION);
        } else {
            SetColumnAttribute(kAttrExpanded, 1);
            AddProgram();
        }
        return 1;
    case kCmdDeleteProgram:
        if (online) {
            plat::MessageBox("Delete Program is only available when you are offline.", "Delete Program",
                             MB_OK | MB_ICONEXCLAMATION);
        } else {
            SetColumnAttribute(kAttrExpanded, 1);
            DeleteCurrentInstance();
        }
        return 1;
    // The call names UAppNodeBase, so it passes over any override in the classes between.
    default: return UAppNodeBase::OnCommand(id, code);
    }
}

BOOL UApp3Programs::AddProgram() {
    // The programs are checked (each compiles, unused tasks go) before one
    // is added; a program with errors is kept as typed to be mended and does
    // not stop another from being added (the download refuses it).
    int valid = 1;
    std::string messages;
    // Run for its effect on the programs: neither valid nor messages is read afterwards, so errors
    // do not end the method.
    UAppNodeBase::AmIValid(valid, kValidSave, messages, 0);
    UApp3Program* node = UApp3Program::Create(m_pUApp, m_pSoftView, m_hResources);
    if (!node) return FALSE;
    // A refused node is deleted by AddNewInstance.
    return AddNewInstance(node) ? TRUE : FALSE;
}
