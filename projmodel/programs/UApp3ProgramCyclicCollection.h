// The cyclic programs of a project.
#pragma once
#include "projmodel/programs/UApp3ProgramCyclic.h"
#include "projmodel/programs/UApp3ProgramLoopCollection.h"

// Names only what sets cyclic programs apart. An _Initialize override added here would not run
// during construction, because the template's constructor calls its own version by name.
class UApp3ProgramCyclicCollection : public UApp3ProgramLoopCollection<UApp3ProgramCyclic> {
public:
    static constexpr UINT kCaption = 19072;
    static constexpr int kImage = 66;

    UApp3ProgramCyclicCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources)
        : UApp3ProgramLoopCollection(uapp, view, resources, idProgramCyclicCollection, kCaption, kImage) {}
};
