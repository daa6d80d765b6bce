/*
 * Opens the list dialog under the context fixed at construction, whatever instance is asked for,
 * and reports tree control edits as handled without storing them.
 */
#include "projmodel/programs/vmPrograms.h"

#include "projmodel/UAppNodeBase.h"

vmPrograms::vmPrograms(UINT context, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                       std::string persistence)
    : vmCommonInstances(kDialog, node, view, resources, std::move(persistence)), m_nContext(context) {}

int vmPrograms::DisplayDialog(UINT) { return vmCommonInstances::DisplayDialog(m_nContext); }

int vmPrograms::SetValue(UINT controlId, UINT, DWORD) { return controlId == kTreeControl ? 1 : 0; }
