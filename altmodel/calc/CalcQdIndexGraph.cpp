#include "altmodel/calc/CalcQdIndexGraph.h"

#include "altmodel/calc/QdGuiThread.h"
#include "viewkit/editors/SvcChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr RegistryIdType kIndex = 0x5007, kInstance = 0x80FF;
const CalcPublisherItem kGraphTable[] = {
    {0, 1, 0, 28, 32000, 0x3FF, {kIndex, kInstance, 0x211F, 0, 0}},  // cvxAccelDist
    {1, 1, 0, 28, 32000, 0x3FF, {kIndex, kInstance, 0x2120, 0, 0}},  // cvxAtVelDist
    {2, 1, 0, 28, 32000, 0x3FF, {kIndex, kInstance, 0x2121, 0, 0}},  // cvxDecelDist
    {3, 1, 0, 28, 32000, 0x3FF, {kIndex, kInstance, 0x2124, 0, 0}},  // cvxAccelTime
    {4, 1, 0, 28, 32000, 0x3FF, {kIndex, kInstance, 0x2125, 0, 0}},  // cvxAtVelTime
    {5, 1, 0, 28, 32000, 0x3FF, {kIndex, kInstance, 0x2126, 0, 0}},  // cvxDecelTime
    {6, 1, 0, 28, 32000, 0x3FF, {kIndex, kInstance, 0x2122, 0, 0}},  // cvxPeakVel
    {7, 1, 0, 28, 32000, 0x3FF, {0x50AD, 0x206E, 0, 0, 0}},          // UserUnit.VelDecimal
    {8, 0, 0, 28, 32000, 0x3FF, {kIndex, kInstance, 0x2123, 0, 0}},  // cvxIdxTime
    {9, 1, 0, 28, 32000, 0x3FF, {kIndex, kInstance, 0x2006, 0, 0}},  // Dist
    {10, 0, 0, 28, 32000, 0x3FF, {kIndex, kInstance, 0x2005, 0, 0}}, // Vel
    {11, 1, 0, 28, 32000, 0x3FF, {0x507E, 0x211B, 0, 0, 0}},         // Motor.cvxMaxMotorSpeed
    // The user velocity units, which the profile's velocities are worked out in.
    {12, 0, 0, 28, 32000, 0x3FF, {0x5100, 0x51C4, 0, 0, 0}},         // cvxUnits.UVelKor
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};

}  // namespace

CalcQdIndexGraph::CalcQdIndexGraph() { m_strClassName = "CalcQdIndexGraph"; }

CalcQdIndexGraph::~CalcQdIndexGraph() = default;

void CalcQdIndexGraph::ReleaseRegistry() {
    KorBaseCalculationObject::ReleaseRegistry();
    m_pChart = nullptr;
}

HRESULT CalcQdIndexGraph::OnAttributeChange(AttributeIdEnum, ULONG) {
    qd::RunOnGuiThread(m_poster, [this] { Invoke(); });
    return S_OK;
}

void CalcQdIndexGraph::SetGraph(SvcChart* chart) {
    m_pChart = chart;
    Invoke();
}

int CalcQdIndexGraph::Invoke() {
    if (!m_pChart || _EnterInvoke()) return 0;
    if (!m_pPublisherTable && m_pIRegistry) _AquirePublishers(kGraphTable);
    double accel = 0, run = 0, decel = 0, peak = 0, distance = 0, maxSpeed = 0;
    unsigned short decimals = 0;
    _Read(3, accel, ATTR_cvxValue);
    _Read(4, run, ATTR_cvxValue);
    _Read(5, decel, ATTR_cvxValue);
    _Read(6, peak, ATTR_cvxValue);
    _Read(9, distance, ATTR_cvxValue);
    _Read(7, decimals, ATTR_cvxValue);
    _Read(11, maxSpeed, ATTR_cvxValue);
    const float times[4] = {0.0f, static_cast<float>(accel), static_cast<float>(accel + run),
                            static_cast<float>(accel + run + decel)};
    const double sign = distance < 0 ? -1.0 : 1.0;
    const float velocities[4] = {0.0f, static_cast<float>(peak * sign), static_cast<float>(peak * sign), 0.0f};
    m_pChart->SetSubsets(1);
    m_pChart->SetPointsPerSubset(4);
    for (int i = 0; i < 4; ++i) m_pChart->SetData(0, i, times[i], velocities[i]);
    // The profile's velocities are in the user velocity units (the index
    // calculation works them out at those units' decimals): where the index's
    // velocity names no units of its own, the axis is titled with those.
    std::string units;
    if (!_Read(10, units, ATTR_UnitString) || units.empty()) _Read(12, units, ATTR_UnitString);
    units = units == "?" ? std::string() : units;
    m_pChart->SetYTitle(units.empty() ? "Velocity" : "Velocity [" + units + "]");
    m_pChart->SetXTitle("Time [Seconds]");
    for (unsigned short i = 0; i < decimals && i < 15; ++i) maxSpeed /= 10.0;
    // The motor's top speed with a little room above; a project whose motor is
    // defined within the application has none, and the axis then fits the
    // profile itself, as it does when the profile runs faster than the motor.
    const double top = maxSpeed * 1.05;
    if (top > 0 && top >= std::abs(peak))
        m_pChart->SetYRange(sign < 0 ? -top : 0.0, sign < 0 ? 0.0 : top);
    else
        m_pChart->SetYRangeWithMargin(std::min(0.0, peak * sign), std::max(0.0, peak * sign));
    m_pChart->Refresh();
    m_pChart->update();
    _ExitInvoke();
    return 1;
}
