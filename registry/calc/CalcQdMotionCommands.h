// Fills the opcodes of the fixed motion-command table of the drive families
// that have one (Wyi, Vyx-I, Kor2Ovd); on other devices it does nothing.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcQdMotionCommands : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcQdMotionCommands)
public:
    CalcQdMotionCommands();
    int Invoke() override;
};
