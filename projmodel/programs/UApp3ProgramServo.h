// A real-time program: the registry's RealTimeProgram object, run to
// completion in every control-loop cycle.
#pragma once
#include "projmodel/programs/UApp3ProgramLoop.h"

class UApp3ProgramServo : public UApp3ProgramLoop {
public:
    static constexpr Kind kKind = {idProgramServo, 20664, 42495, 3, 4257, 65, 135329, 19068, false,
                                   "Real time Program has marked Errors.\n", "Real Time Program has marked Errors.\n"};

    UApp3ProgramServo(CUApp* uapp, CSoftView* view, HINSTANCE resources)
        : UApp3ProgramLoop(uapp, view, resources, kKind) {}
};
