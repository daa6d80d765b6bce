// The acceleration and deceleration segments of a jog (distances and
// times, as texts) and the key data of its two initiate parameters. The
// move is long enough for both segments to reach full velocity.
#pragma once
#include "registry/calc/CalcIndex.h"

class CalcJog : public CalcIndex {
    CALDX_DECLARE_SERIAL(CalcJog)
public:
    CalcJog();
    int Invoke() override;
};
