// Draws the velocity profile of one index into the index page's chart: the
// trapezoid of its acceleration, run and deceleration times at its peak
// velocity, below the axis for a negative distance, up to the motor's
// highest speed in the index's velocity units.
//
// Changes notified on the registry's thread are drawn on the GUI thread.
#pragma once
#include "corelib/KorBaseCalculationObject.h"
#include "projmodel/diag/GuiPost.h"

class SvcChart;

class CalcQdIndexGraph : public KorBaseCalculationObject {
public:
    CalcQdIndexGraph();
    ~CalcQdIndexGraph() override;
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    void ReleaseRegistry() override;
    // Binds the chart (null: none) and draws the profile.
    void SetGraph(SvcChart* chart);

private:
    SvcChart* m_pChart = nullptr;
    diag::GuiPoster m_poster;
};
