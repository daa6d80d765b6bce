// The option module's encoder counts per revolution: the motor's from the
// encoder the drive uses for speed feedback, the master's from the master
// encoder source (the drive's own encoder, an option slot's encoder module,
// a virtual master), with a warning on both selectors when motor and master
// use the same source. The registry holds one and runs it with the others.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcEncoderCounts : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcEncoderCounts)
public:
    CalcEncoderCounts();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

    // Counts per revolution of an encoder of lines and type: four edges per
    // line for types 0 and 3, one for any other type.
    static int Counts(int lines, int type);

private:
    void _FirstAcquisition();
    // Lines and type of a source 0 (the drive's encoder) or 1-3 (a slot's
    // encoder module); false when the source has no encoder.
    bool _SourceEncoder(int source, int& lines, int& type);
};
