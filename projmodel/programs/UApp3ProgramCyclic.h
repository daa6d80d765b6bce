// A cyclic program: the registry's CyclicProgram object, started by the
// control loop every given number of loop cycles.
#pragma once
#include "projmodel/programs/UApp3ProgramLoop.h"

class UApp3ProgramCyclic : public UApp3ProgramLoop {
public:
    static constexpr Kind kKind = {idProgramCyclic, 20666, 42751, 4, 4259, 67, 135331, 19069, true,
                                   "Cyclic Program has marked Errors.\n", "Cyclic Program has marked Errors.\n"};

    UApp3ProgramCyclic(CUApp* uapp, CSoftView* view, HINSTANCE resources)
        : UApp3ProgramLoop(uapp, view, resources, kKind) {}
};
