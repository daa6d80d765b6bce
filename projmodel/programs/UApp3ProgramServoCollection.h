// The real-time programs of a project.
#pragma once
#include "projmodel/programs/UApp3ProgramLoopCollection.h"
#include "projmodel/programs/UApp3ProgramServo.h"

// Binds the template to the real-time node. The node class also supplies the registry ids, through
// its kKind row, so they are not repeated here.
class UApp3ProgramServoCollection : public UApp3ProgramLoopCollection<UApp3ProgramServo> {
public:
    static constexpr UINT kCaption = 19070;
    static constexpr int kImage = 64;

    UApp3ProgramServoCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources)
        : UApp3ProgramLoopCollection(uapp, view, resources, idProgramServoCollection, kCaption, kImage) {}
};
