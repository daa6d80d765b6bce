/*
 * Reads one cam's timed-index parameters from the registry, passes them to the solver, samples the
 * solved profile and plots it as four chart subsets. Recalculate and Update both run _Recalculate,
 * whose steps hand results on through m_cam, m_solver, m_profile, the unit texts and the two
 * display scales, so their order matters. The chart is made by the QWidget form of AttachControl
 * and removed by _CleanUp, which first stores its colours and line styles; the chart steps do
 * nothing while there is no chart. A failed run leaves its reason in m_error, which GetWindowText
 * returns.
 */
#include "viewkit/editors/CoSvcGraphCamIndexCtrl.h"
#include "platform/trim.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/editors/CamIni.h"
#include "viewkit/editors/CamRegistryIds.h"
#include "viewkit/editors/SvcChart.h"

#include <QDialog>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
using camrid::kDepth;
// The index in these three arrays is also the chart subset number and the bit number in
// m_plotMask. _Chart_Create and _CleanUp walk them together from 0 to 3, so an entry moved in one
// has to move in the others.
const char* const kTiColorKeys[] = {"PosnColor", "VelColor", "AccelColor", "JerkColor"};
const char* const kTiStyleKeys[] = {"PosnStyle", "VelStyle", "AccelStyle", "JerkStyle"};
// COLORREF values, with red in the lowest byte: 25600 is 0x006400, a green of 100, and 255 is full
// red.
const int kDefaultColors[] = {0xCD0000, 25600, 255, 13828244};

}  // namespace

// The control's IGraphCamTimedIndex face, which forwards to the owner. AddRef and Release count
// nothing: m_xGraph owns the object, so a pointer got from QueryInterface or GetGraphInterface is
// good only as long as the control lives.
class CoSvcGraphCamIndexCtrl::XGraphCls final : public IGraphCamTimedIndex {
public:
    explicit XGraphCls(CoSvcGraphCamIndexCtrl& owner) : m(owner) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetChartHandle(SvcChart** chart) override { return m.GetChartHandle(chart); }
    HRESULT SetMenu(TqlOnCmdItem* items) override { return m.SetMenu(items); }
    HRESULT SetRegistry(IRegistry* registry) override { return m.SetRegistry(registry); }
    HRESULT SetIndexNumber(WORD number) override { return m.SetIndexNumber(number); }
    HRESULT Recalculate() override { return m.Recalculate(); }

private:
    CoSvcGraphCamIndexCtrl& m;
};

CoSvcGraphCamIndexCtrl::CoSvcGraphCamIndexCtrl()
    : m_xGraph(std::make_unique<XGraphCls>(*this)),
      m_profile(camini::Get("Cam", "PointsPerIndexSegment", CamTimedIndexProfile::kDefaultPointsPerSegment,
                             CamTimedIndexProfile::kMinPointsPerSegment, CamTimedIndexProfile::kMaxPointsPerSegment)) {
    // The handler captures nothing, so the profile can keep it without depending on the control's
    // lifetime. The text buffer bounds the message to 159 characters.
    m_profile.SetInvalidShapeHandler([](int value, int segment) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Error. Interpolation Value (%d) in segment %d is not valid, it is defaulted to linear.", value,
                      segment);
        plat::MessageBox(text, {}, MB_OK);
    });
}

// Covers a control destroyed without UnattachWindow, whose chart settings would otherwise not be
// stored; _CleanUp returns at once when no chart is left.
CoSvcGraphCamIndexCtrl::~CoSvcGraphCamIndexCtrl() { _CleanUp(); }

HRESULT CoSvcGraphCamIndexCtrl::QueryInterface(const GUID& iid, void** out) {
    return QueryOwn(iid, out, IID_IGraphCamTimedIndex, static_cast<IGraphCamTimedIndex*>(m_xGraph.get()));
}

IGraphCamTimedIndex* CoSvcGraphCamIndexCtrl::GetGraphInterface() { return m_xGraph.get(); }

// Only stores the registry, as SetIndexNumber only stores the number. Nothing is read or plotted
// until Recalculate or Update is called.
HRESULT CoSvcGraphCamIndexCtrl::SetRegistry(IRegistry* registry) {
    if (!IsAttached()) return E_FAIL;
    m_cam.registry = registry;
    return S_OK;
}

HRESULT CoSvcGraphCamIndexCtrl::SetIndexNumber(WORD number) {
    if (!IsAttached()) return E_FAIL;
    m_cam.cam = number;
    return S_OK;
}

HRESULT CoSvcGraphCamIndexCtrl::Recalculate() {
    if (!IsAttached()) return E_FAIL;
    return _Recalculate() ? S_OK : E_FAIL;
}

HRESULT CoSvcGraphCamIndexCtrl::AttachControl(QWidget* parent, int id) {
    if (IsAttached()) return E_FAIL;
    const HRESULT hr = SvcSoftControl::AttachControl(parent, id);
    // The chart is made only after the base attach has succeeded. A second attach fails above,
    // before it could place another chart.
    if (SUCCEEDED(hr)) _Chart_Create();
    return hr;
}

HRESULT CoSvcGraphCamIndexCtrl::AttachControl(QDialog* parent, int id) {
    if (IsAttached()) return E_FAIL;
    // The qualified call goes straight to the base class, so the QWidget overload above and its
    // _Chart_Create are not run from here.
    return SvcSoftControl::AttachControl(static_cast<QWidget*>(parent), id);
}

HRESULT CoSvcGraphCamIndexCtrl::UnattachWindow() {
    if (!IsAttached()) return E_FAIL;
    // Must come before the base call: the chart's colours and styles are read and the chart
    // removed while the control is still attached.
    _CleanUp();
    return SvcSoftControl::UnattachWindow();
}

// Keeps the publisher and subscribes the attribute alone; no update follows.
HRESULT CoSvcGraphCamIndexCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!IsAttached()) return E_FAIL;
    // The old binding goes first, whatever follows, so a null publisher simply unbinds and counts
    // as success.
    DropBinding();
    if (!publisher) return S_OK;
    m_publisher = publisher;
    m_attribute = attribute;
    void* notification = nullptr;
    // A publisher without INotification is still accepted; the control then has no notification
    // set from it.
    if (SUCCEEDED(publisher->QueryInterface(IID_INotification, &notification)) && notification)
        SetNotification(static_cast<INotification*>(notification));
    // Attribute 0 means no subscription, though the publisher stays stored.
    if (attribute != 0) SubscribeTo(attribute);
    return S_OK;
}

HRESULT CoSvcGraphCamIndexCtrl::Update() {
    if (!IsAttached()) return E_FAIL;
    return _Recalculate() ? S_OK : E_FAIL;
}

HRESULT CoSvcGraphCamIndexCtrl::GetToolTipText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    text = "Graph";
    return E_NOTIMPL;
}

HRESULT CoSvcGraphCamIndexCtrl::GetWindowText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    text = m_error;
    return S_OK;
}

// A page's sizes leave room for the chart's frame and the message line.
HRESULT CoSvcGraphCamIndexCtrl::SetWindowPos(const RECT& rect) {
    // Moving only the right and bottom edges keeps the position: a rectangle of 0, 0, 400, 300
    // becomes 395 wide and 270 high.
    RECT r = rect;
    r.right -= 5;
    r.bottom -= 30;
    return SvcSoftControl::SetWindowPos(r);
}
HRESULT CoSvcGraphCamIndexCtrl::SetWindowPos(int x, int y, int cx, int cy) {
    return SvcSoftControl::SetWindowPos(x, y, cx - 5, cy - 30);
}
HRESULT CoSvcGraphCamIndexCtrl::SetSize(int cx, int cy) { return SvcSoftControl::SetSize(cx - 5, cy - 30); }
// Goes through the overload above, which takes the margin off; subtracting here too would take it
// twice.
HRESULT CoSvcGraphCamIndexCtrl::SetSize(const SIZE& size) { return SetSize(size.cx, size.cy); }

// ---- registry

double CoSvcGraphCamIndexCtrl::ReadScaled(RegistryIdType parameter, RegistryIdType digitsFrom) const {
    // The registry holds a raw number and, separately, a count of decimal digits, which may belong
    // to another parameter. Raw 12345 with 3 digits gives 12345 / 10^3 = 12.345. When an address
    // cannot be built its part stays 0: no value gives 0, no digit count divides by 1.
    RegistryIdType value[kDepth] = {}, digits[kDepth] = {};
    double v = 0, d = 0;
    if (m_cam.CamAddress(parameter, value)) m_cam.ReadNumber(value, ATTR_cvxValue, v);
    if (m_cam.CamAddress(digitsFrom, digits)) m_cam.ReadNumber(digits, ATTR_LSBDigits, d);
    return v / std::pow(10.0, d);
}

// Units objects are addressed directly, not below the cam. An absent registry, a failed read and a
// value whose GetText throws all end as an empty string, which _Plot_SetUnits shows as "?".
std::string CoSvcGraphCamIndexCtrl::ReadName(RegistryIdType object) const {
    const RegistryIdType address[kDepth] = {object, camrid::Name, 0, 0, 0};
    TqlVariant v;
    if (!m_cam.registry || FAILED(m_cam.registry->GetAttribute(address, ATTR_cvxValue, v))) return {};
    try {
        return plat::TrimRight(v.GetText(), plat::kBlanksAndPadding);
    } catch (...) {
        return {};
    }
}

bool CoSvcGraphCamIndexCtrl::_Step_1_CalculatePoints() {
    CamTimedIndexInputs in;
    in.distance = ReadScaled(camrid::Distance, camrid::Distance);
    in.velocity = ReadScaled(camrid::Velocity, camrid::Velocity);
    in.acceleration = ReadScaled(camrid::Acceleration, camrid::Acceleration);
    // Deceleration is scaled with the digits of Acceleration, and the initial and final velocities
    // below with those of Velocity.
    in.deceleration = ReadScaled(camrid::Deceleration, camrid::Acceleration);
    in.initialVelocity = ReadScaled(camrid::InitialVelocity, camrid::Velocity);
    in.finalVelocity = ReadScaled(camrid::FinalVelocity, camrid::Velocity);
    in.time = ReadScaled(camrid::TimedIndexTime, camrid::TimedIndexTime);
    RegistryIdType address[kDepth] = {};
    double interpolation = 0, timeBase = 0;
    if (m_cam.CamAddress(camrid::Interpolation, address)) m_cam.ReadNumber(address, ATTR_cvxValue, interpolation);
    if (m_cam.CamAddress(camrid::TimeBase, address)) m_cam.ReadNumber(address, ATTR_cvxValue, timeBase);
    in.interpolation = static_cast<int>(interpolation);
    // Time base 2 is the one whose master axis _Plot_SetUnits labels in seconds. Only then are the
    // rates converted; otherwise they go to the solver as read.
    if (timeBase == 2) {
        double velocityScale = 0, accelerationScale = 0, enable = 0, factor = 1;
        const RegistryIdType vts[kDepth] = {camrid::VelocityUnits, camrid::TimeScale, 0, 0, 0};
        const RegistryIdType ats[kDepth] = {camrid::AccelerationUnits, camrid::TimeScale, 0, 0, 0};
        const RegistryIdType en[kDepth] = {camrid::VelocityUnits, camrid::EnableScaling, 0, 0, 0};
        const RegistryIdType dvs[kDepth] = {camrid::VelocityUnits, camrid::DistanceVelocityScale, 0, 0, 0};
        m_cam.ReadNumber(vts, ATTR_cvxValue, velocityScale);
        m_cam.ReadNumber(ats, ATTR_cvxValue, accelerationScale);
        // A time scale of 3 divides by 60, so a velocity of 120 becomes 2; a scale of 1 multiplies
        // by 1000.
        const double vf = velocityScale == 1 ? 1000 : velocityScale == 3 ? 1.0 / 60 : 1;
        // The velocity factor is applied to the accelerations as well, and the acceleration's own
        // factor comes on top, because an acceleration contains time twice. With both scales 3, an
        // acceleration of 3600 becomes 60 here and 1 after the next step.
        for (double* v : {&in.velocity, &in.acceleration, &in.deceleration, &in.initialVelocity, &in.finalVelocity})
            *v *= vf;
        const double af = accelerationScale == 1 ? 1000 : accelerationScale == 3 ? 1.0 / 60 : 1;
        in.acceleration *= af;
        in.deceleration *= af;
        // The distance-to-velocity factor is read only when scaling is enabled, and applied only
        // when that read succeeds. Distance and time stay as they are.
        if (m_cam.ReadNumber(en, ATTR_cvxValue, enable) && enable != 0 && m_cam.ReadNumber(dvs, ATTR_cvxValue, factor))
            for (double* v : {&in.velocity, &in.acceleration, &in.deceleration, &in.initialVelocity, &in.finalVelocity})
                *v *= factor;
    }
    // The solver gets the velocities as read, while the profile needs a start velocity signed by
    // the direction of travel: distance -10 with initial velocity 2 starts at -2.
    m_startVelocity = in.distance < 0 ? -in.initialVelocity : in.initialVelocity;
    m_endVelocity = in.distance < 0 ? -in.finalVelocity : in.finalVelocity;
    tqlTraceDlg::PostMsg(
        "[::_Step_1_CalculatePoints] - dist(%f),vel(%f),acc(%f), decel(%f), initvel(%f), finalvel(%f),ad_time(%f),ai_interp(%d)",
        in.distance, in.velocity, in.acceleration, in.deceleration, in.initialVelocity, in.finalVelocity, in.time,
        in.interpolation);
    const bool ok = m_solver.Solve(in);
    // Taken after success and failure alike, so that after a failed solve GetWindowText can give
    // the reason.
    m_error = m_solver.ErrorText();
    for (int i = 0; i < m_solver.SegmentCount(); ++i)
        tqlTraceDlg::PostMsg("[CoSvcGraphCamIndexCtrl::_Step_1_CalculatePoints]Point:%d, master:%f,follower:%f, interpolation: %d",
                             i, m_solver.Segment(i).duration, m_solver.Segment(i).distance, m_solver.Segment(i).shape);
    return ok;
}

void CoSvcGraphCamIndexCtrl::_WriteDistanceLimits() {
    RegistryIdType maxAddr[kDepth] = {}, minAddr[kDepth] = {};
    // Both addresses are needed before anything is stored, so one limit is not written without the
    // other's address being known.
    if (!m_cam.CamAddress(camrid::cvxMaxDist, maxAddr) || !m_cam.CamAddress(camrid::cvxMinDist, minAddr)) return;
    double maxDigits = 0, minDigits = 0;
    m_cam.ReadNumber(maxAddr, ATTR_LSBDigits, maxDigits);
    m_cam.ReadNumber(minAddr, ATTR_LSBDigits, minDigits);
    // The reverse of ReadScaled: a distance of 12.345 with 3 digits is stored as 12345.
    const double maxFactor = std::pow(10.0, maxDigits), minFactor = std::pow(10.0, minDigits);
    double largest = 0, smallest = 0;
    const bool haveMax = m_solver._GetMaxDistance(largest), haveMin = m_solver._GetMinDistance(smallest);
    const double dlin = m_solver.LinearDistance();
    // When the solver gives neither limit, both stay 0 and are stored as 0.
    double maxValue = 0, minValue = 0;
    if (haveMax && haveMin) {
        maxValue = largest * maxFactor;
        minValue = smallest * minFactor;
    } else if (haveMax) {
        // Without a lower limit the linear distance takes its place.
        maxValue = largest * maxFactor;
        minValue = dlin * minFactor;
    } else if (haveMin) {
        // Without an upper limit the maximum is the linear distance moved by one raw unit. For a
        // positive move with linear distance 5 and 2 digits, 500 becomes 499; for a negative move
        // the unit is added instead.
        minValue = smallest * minFactor;
        maxValue = dlin * maxFactor + (m_solver.Negative() ? 1 : -1);
    }
    // A result that is infinite or not a number stores neither limit, so the two stored values
    // stay a pair.
    if (!std::isfinite(maxValue) || !std::isfinite(minValue)) return;
    TqlVariant a(minValue), b(maxValue);
    m_cam.registry->SetAttribute(minAddr, ATTR_cvxValue, a);
    m_cam.registry->SetAttribute(maxAddr, ATTR_cvxValue, b);
}

bool CoSvcGraphCamIndexCtrl::_Recalculate() {
    // Cleared first so that the text of an earlier failure does not outlast it.
    m_error.clear();
    if (!m_cam.HasCam()) {
        m_error = "Error: No Cam selected";
        return false;
    }
    // A failure here skips the chart steps, so the chart goes on showing the last successful
    // profile.
    if (!_Step_1_CalculatePoints()) {
        // After a failed check nothing is stored: the limits of other inputs are not written.
        if (m_solver.CheckPassed()) _WriteDistanceLimits();
        return false;
    }
    m_profile.Compute(m_solver, m_startVelocity);
    _WriteDistanceLimits();
    // Has to run before the plot and the axes: _Chart_PlotData multiplies by the scales set here,
    // and _Chart_SetupAxes prints the unit texts.
    _Plot_SetUnits();
    _Chart_Options();
    _Chart_PlotData();
    _Chart_SetupAxes();
    _Chart_Refresh();
    return true;
}

// ---- chart

void CoSvcGraphCamIndexCtrl::_Chart_Create() {
    SvcChart* chart = PlaceChart(SvcChart::LineGraph, kChartId);
    if (!chart) return;
    chart->SetSubsets(4);
    // A start size only. m_lastPoints is still 0, so the first plot with any points sets the real
    // count.
    Chart()->SetPointsPerSubset(4);
    // Position keeps the left axis and the other three curves share the right one, matching the
    // two ranges set in _Chart_PlotData.
    Chart()->SetRightAxisSubsets(3);
    for (int i = 0; i < 4; ++i) {
        Chart()->SetSubsetLineStyle(i, camini::Get("CamTI", kTiStyleKeys[i], 5, 0, 9));
        Chart()->SetSubsetColor(i, static_cast<COLORREF>(camini::Color("CamTI", kTiColorKeys[i], kDefaultColors[i])));
    }
    Chart()->SetSubsetLabels("Position\tVelocity\tAcceleration\tJerk\t");
    Chart()->SetAnnotationsShown(false);
    _Chart_Options();
    Chart()->Refresh();
}

// Stores what the chart shows now under the keys _Chart_Create reads, so the next chart starts
// with the same look. This has to precede RemoveChart, after which there is nothing to ask.
void CoSvcGraphCamIndexCtrl::_CleanUp() {
    if (!Chart()) return;
    for (int i = 0; i < 4; ++i) {
        camini::Put("CamTI", kTiColorKeys[i], static_cast<int>(Chart()->SubsetColor(i)));
        camini::Put("CamTI", kTiStyleKeys[i], Chart()->SubsetLineStyle(i));
    }
    RemoveChart();
}

void CoSvcGraphCamIndexCtrl::_Plot_SetUnits() {
    // A units object the registry does not have is named "?".
    auto name = [this](RegistryIdType object) {
        const std::string n = ReadName(object);
        return n.empty() ? std::string("?") : n;
    };
    const std::string master = name(camrid::MasterDistUnits), distance = name(camrid::DistanceUnits),
                      velocity = name(camrid::VelocityUnits), acceleration = name(camrid::AccelerationUnits);
    double vts = 0, ats = 0, enable = 0, s = 1, timeBase = 0;
    const RegistryIdType vtsAddr[kDepth] = {camrid::VelocityUnits, camrid::TimeScale, 0, 0, 0};
    const RegistryIdType atsAddr[kDepth] = {camrid::AccelerationUnits, camrid::TimeScale, 0, 0, 0};
    const RegistryIdType enAddr[kDepth] = {camrid::VelocityUnits, camrid::EnableScaling, 0, 0, 0};
    const RegistryIdType dvsAddr[kDepth] = {camrid::VelocityUnits, camrid::DistanceVelocityScale, 0, 0, 0};
    m_cam.ReadNumber(vtsAddr, ATTR_cvxValue, vts);
    m_cam.ReadNumber(atsAddr, ATTR_cvxValue, ats);
    if (m_cam.ReadNumber(enAddr, ATTR_cvxValue, enable) && enable != 0) m_cam.ReadNumber(dvsAddr, ATTR_cvxValue, s);
    // The scale is a divisor below, so a stored 0 counts as 1.
    if (s == 0) s = 1;
    RegistryIdType tb[kDepth] = {};
    if (m_cam.CamAddress(camrid::TimeBase, tb)) m_cam.ReadNumber(tb, ATTR_cvxValue, timeBase);
    m_positionText = distance;
    if (timeBase == 2) {
        m_masterText = "s";
        m_velocityText = velocity;
        m_accelerationText = acceleration;
        // Takes back the conversion made for the solver. With time scale 3 and factor 2, a
        // registry velocity of 120 was solved as 120 / 60 * 2 = 4; the display scale 60 / 2 = 30
        // brings it back to 120.
        m_velocityScale = (vts == 2 ? 1.0 : 60.0) / s;
        m_accelerationScale = ats == 1 ? m_velocityScale / 1000 : m_velocityScale;
    } else {
        m_masterText = master;
        // With distance "revs" and master "deg" the texts become "revs/deg" and "revs/deg/deg".
        // The scales are set back to 1 because they are members and could still hold those of an
        // earlier time-based run.
        m_velocityText = distance + "/" + master;
        m_accelerationText = distance + "/" + master + "/" + master;
        m_velocityScale = m_accelerationScale = 1;
    }
    tqlTraceDlg::PostMsg("[CoSvcGraphCamIndexCtrl::_Plot_SetUnits] - Velocity Scale (%f %s), Accel Scale (%f %s)",
                         m_velocityScale, m_velocityText.c_str(), m_accelerationScale, m_accelerationText.c_str());
}

// The settings are read again on each call, so a changed legend or zoom setting shows with the
// next successful recalculation.
void CoSvcGraphCamIndexCtrl::_Chart_Options() {
    if (!Chart()) return;
    Chart()->SetLegend(camini::Flag("Cam", "Legend", 1) != 0);
    Chart()->SetCrossHairs(false);
    Chart()->SetZoom(camini::Flag("Cam", "ZoomEnable", 1) != 0 ? 3 : 0);
}

void CoSvcGraphCamIndexCtrl::_Chart_PlotData() {
    if (!Chart()) return;
    const bool plotVel = camini::Flag("Cam", "PlotVel", 1) != 0;
    const bool plotAccel = camini::Flag("Cam", "PlotAccel", 1) != 0;
    const bool plotJerk = camini::Flag("Cam", "PlotJerk", 1) != 0;
    const int n = m_profile.PointCount();
    if (n != m_lastPoints) {
        Chart()->SetPointsPerSubset(n);
        m_lastPoints = n;
    }
    const auto& x = m_profile.Master();
    const auto& pos = m_profile.Position();
    const auto& vel = m_profile.Velocity();
    const auto& acc = m_profile.Acceleration();
    const auto& jerk = m_profile.Jerk();
    // Values are narrowed to float precision once, before the range, the kNoValue tests and the
    // plot use them. The master values go in unrounded.
    auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    for (int j = 0; j < n; ++j) {
        const auto k = static_cast<size_t>(j);
        const double p = f(pos[k]), v = f(vel[k]), a = f(acc[k]), jk = f(jerk[k]);
        // The first point restarts the ranges, so nothing of an earlier profile widens the axes.
        if (j == 0) {
            m_maxPos = m_minPos = p;
            m_maxVel = m_minVel = v;
            m_maxAcc = m_minAcc = a;
            m_maxJerk = m_minJerk = jk;
            // The velocity range takes in 0 and the solver's top velocity even if no sample hits
            // them exactly. For a negative move with a top velocity of 8, it reaches at least from
            // -8 to 0.
            if (v != SvcChart::kNoValue) {
                const double vmax = m_solver.Negative() ? -m_solver.MaxVelocity() : m_solver.MaxVelocity();
                m_maxVel = std::max({m_maxVel, 0.0, vmax});
                m_minVel = std::min({m_minVel, 0.0, vmax});
            }
        }
        m_maxPos = std::max(m_maxPos, p);
        m_minPos = std::min(m_minPos, p);
        if (v != SvcChart::kNoValue) m_maxVel = std::max(m_maxVel, v), m_minVel = std::min(m_minVel, v);
        if (a != SvcChart::kNoValue) m_maxAcc = std::max(m_maxAcc, a), m_minAcc = std::min(m_minAcc, a);
        if (jk != SvcChart::kNoValue) m_maxJerk = std::max(m_maxJerk, jk), m_minJerk = std::min(m_minJerk, jk);
        Chart()->SetData(0, j, x[k], p);
        Chart()->SetData(1, j, x[k], v * m_velocityScale);
        // kNoValue marks a point without a value and must reach the chart unchanged; scaled, it
        // would become an ordinary number.
        Chart()->SetData(2, j, x[k], a == SvcChart::kNoValue ? a : a * m_accelerationScale);
        Chart()->SetData(3, j, x[k], jk == SvcChart::kNoValue ? jk : jk * m_accelerationScale);
    }
    Chart()->SetYRangeWithMargin(m_minPos, m_maxPos);
    SvcAxisRange right;
    // Only curves switched on widen the shared right axis, so a hidden one cannot flatten those
    // shown. The ranges were collected unscaled, hence the scale passed along.
    if (plotVel) right.Widen(m_minVel, m_maxVel, m_velocityScale);
    if (plotAccel) right.Widen(m_minAcc, m_maxAcc, m_accelerationScale);
    if (plotJerk) right.Widen(m_minJerk, m_maxJerk, m_accelerationScale);
    Chart()->SetRightYRangeWithMargin(right.lo, right.hi);
}

void CoSvcGraphCamIndexCtrl::_Chart_SetupAxes() {
    if (!Chart()) return;
    // Bit i stands for subset i, so all four curves give 1 + 2 + 4 + 8 = 15.
    m_plotMask = (camini::Flag("Cam", "PlotPosn", 1) & 1) | (camini::Flag("Cam", "PlotVel", 1) & 1) << 1 |
                 (camini::Flag("Cam", "PlotAccel", 1) & 1) << 2 | (camini::Flag("Cam", "PlotJerk", 1) & 1) << 3;
    char buf[256];
    std::snprintf(buf, sizeof buf, "Master (%s)", m_masterText.c_str());
    Chart()->SetXTitle(buf);
    std::snprintf(buf, sizeof buf, "Follower Position (%s)", m_positionText.c_str());
    Chart()->SetYTitle(buf);
    // The right axis has one title for up to three curves: the first one shown, in the order
    // velocity, acceleration, jerk, names it.
    if (m_plotMask & 2) std::snprintf(buf, sizeof buf, "Follower Velocity (%s)", m_velocityText.c_str());
    else if (m_plotMask & 4) std::snprintf(buf, sizeof buf, "Follower Acceleration (%s)", m_accelerationText.c_str());
    else if (m_plotMask & 8)
        std::snprintf(buf, sizeof buf, "Follower Jerk (%s/%s)", m_accelerationText.c_str(), m_masterText.c_str());
    // 14 covers the three right-axis bits. With none set, buf still holds the position title and
    // must not go to the right axis.
    if (m_plotMask & 14) Chart()->SetRightYTitle(buf);
    std::vector<int> drawn;
    for (int i = 0; i < 4; ++i)
        if (m_plotMask & (1 << i)) drawn.push_back(i);
    // With every curve switched off, position is drawn anyway, so the chart never gets an empty
    // list.
    if (drawn.empty()) drawn.push_back(0);
    Chart()->SetDrawnSubsets(drawn);
}

// Also while the chart is not shown yet (a page shows it after binding), so
// that it shows the last recalculation when it appears.
void CoSvcGraphCamIndexCtrl::_Chart_Refresh() {
    if (Chart()) Chart()->Refresh();
}
