// The planned velocity-over-time profile of one index on a chart: a
// trapezoid of acceleration, constant velocity and deceleration, and for a
// timed index whose time is shorter than the profile, the executed part
// (green) beside the part that is cut off (red).
//
// A change of an index parameter may come on the registry thread: the
// redraw is posted to the GUI thread, which alone touches the chart.
#pragma once
#include "projmodel/diag/CalcChartBase.h"
#include "projmodel/diag/GuiPost.h"
#include "viewkit/ViewkitTypes.h"


#include <vector>

class SvcChart;

class CalcIndexGraph : public CalcChartBase {
public:
    static constexpr COLORREF kExecuted = 0x008000;
    static constexpr COLORREF kCutOff = 0x0000FF;

    // The points of the profile: `subsets` runs of `points` (x, y) each.
    struct Profile {
        int subsets = 1;
        int points = 4;
        std::vector<float> x, y;
    };
    // The profile of peak velocity v with acceleration, constant-velocity
    // and deceleration times ta, tv, td; a timed index (timed) shorter than
    // the profile (time t) is split where it is cut. Negative: the index
    // runs backwards, so the velocities are negative.
    static Profile MakeProfile(double v, double ta, double tv, double td, bool timed, double t, bool negative);

    CalcIndexGraph();
    ~CalcIndexGraph() override;

    // Binds the chart (GUI thread), sets its fixed look and draws; 1.
    int SetGraph(SvcChart* chart);
    // Draws the profile now (GUI thread); 0 without chart or when nested.
    int Invoke() override;
    void ReleaseRegistry() override;
    // Any thread: the redraw runs on the GUI thread.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

private:
    double ReadReal(unsigned row, AttributeIdEnum attribute = ATTR_cvxValue);

    diag::GuiPoster m_post;
};
