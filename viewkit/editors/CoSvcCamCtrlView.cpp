// The cam editor's point grid and charts.
#include "viewkit/editors/CoSvcCamCtrl.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "viewkit/editors/CamIni.h"
#include "viewkit/editors/CamRegistryIds.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Grid units per pixel of the stored column widths.
constexpr int kGridUnitsPerPixel = 8;
// The widest a grid column may be stored (in the units above).
constexpr int kMostGridUnits = 8 * 4096;
// Row heights are kept in units of 1/15 pixel, so the 350 that _Grid_Update uses comes out as 23
// pixels after integer division.
constexpr int kRowUnitsPerPixel = 15;
constexpr COLORREF kHotSpotColor = 0x4D4D4D;
// Differs from each value SymbolOf returns, so the point being dragged stands out from its
// neighbours.
constexpr int kDraggedSymbol = 8;
constexpr int kMainChartPieces = 8;
// Indexed by chart subset (0 position, 1 velocity, 2 acceleration, 3 jerk). The two key tables
// below run in the same order and must keep it.
const COLORREF kCurveColors[] = {0xCD0000, 0x006400, 0x0000FF, 0xD30094};
const char* const kCamColorKeys[] = {"PosnColor", "VelColor", "AccelColor", "JerkColor"};
const char* const kCamStyleKeys[] = {"PosnStyle", "VelStyle", "AccelStyle", "JerkStyle"};

// These symbols must agree with the list in _Chart_Options, which pairs them with the legend names
// by position. Number 0 and unknown numbers share symbol 16.
int SymbolOf(int interpolation) {
    switch (interpolation) {
        case 1: return 18;
        case 2: return 22;
        case 3: return 24;
        case 4: return 20;
        case 5: return 4;
        default: return 16;
    }
}

// The format may hold at most two %s. With one, the second argument is simply ignored. Results
// longer than 255 characters are cut off.
std::string Fmt(const char* format, const std::string& a, const std::string& b = {}) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
    return buf;
}

// The interpolation drop-down of the grid.
class InterpolationDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference, so the table must outlive the delegate. Assigning a new value to the
    // table, as the end of a failed drag does, leaves the reference valid.
    explicit InterpolationDelegate(const CamTable& table, QObject* parent) : QStyledItemDelegate(parent), m_table(table) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != 3) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->setObjectName("camInterpolation");
        // The list is asked for each time an editor opens, so it follows the table's present type.
        // The number travels as item data beside the name, and setModelData hands that number on.
        for (const auto& [n, name] : CamPointModel::InterpolationList(m_table.GetType()))
            box->addItem(QString::fromLatin1(name.c_str()), n);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // A number that the list for this table type does not have shows the first entry
            // instead of an empty box.
            const int i = box->findData(index.data(Qt::EditRole).toInt());
            box->setCurrentIndex(i < 0 ? 0 : i);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, box->currentData(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    const CamTable& m_table;
};
}  // namespace

// ---- grid

void CoSvcCamCtrl::_SelectRow(int row) {
    if (!m_grid || row < 0 || row >= m_model->rowCount()) return;
    // The former value is put back at the end rather than false, so a call made while an update is
    // under way does not end that update's guard.
    const bool was = m_updating;
    m_updating = true;
    const QModelIndex at = m_model->index(row, 0);
    m_grid->scrollTo(at);
    m_grid->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_updating = was;
}

// Brings the grid in line with the table. A change of shape costs a full reload, other changes
// only refresh the rows. The m_updating test stops a selection or model change made in here from
// starting another update.
void CoSvcCamCtrl::_Grid_Update() {
    if (m_updating || !m_grid) return;
    if (m_gridHidden) {
        m_grid->hide();
        return;
    }
    m_grid->show();
    if (m_dragging) return;  // redrawn when the drag ends
    m_updating = true;
    // Installed once. The view does not take ownership of a delegate, so the grid is made its
    // parent to have it deleted.
    if (!m_grid->itemDelegateForColumn(3)) m_grid->setItemDelegateForColumn(3, new InterpolationDelegate(m_table, m_grid));
    CamPointModel::Format format;
    format.masterUnits = m_masterUnits;
    format.followerUnits = m_followerUnits;
    format.masterDecimals = m_masterDecimals;
    format.followerDecimals = m_followerDecimals;
    format.readOnly = m_readOnly;
    // A kMF table has no interpolation column, so column 3 exists only for the other types.
    const int columns = m_table.GetType() == CamTable::kMF ? 3 : 4;
    if (m_headersPending || m_model->Columns() != columns || m_model->rowCount() != m_table.Count()) {
        m_model->Reload(format);
        for (int c = 0; c < m_model->Columns(); ++c) {
            const std::string key = "Col" + std::to_string(c);
            // Without a stored width the default of 960 units gives 120 pixels, and the upper
            // limit gives 4096 pixels. Widths are read only after a reload, so a column the user
            // has resized keeps its width through plain refreshes.
            m_grid->setColumnWidth(c, camini::Get("CamGrid", key.c_str(), 960, 0, kMostGridUnits) / kGridUnitsPerPixel);
        }
    } else {
        m_model->RefreshRows();
    }
    m_grid->verticalHeader()->setMinimumSectionSize(350 / kRowUnitsPerPixel);
    m_grid->verticalHeader()->setDefaultSectionSize(350 / kRowUnitsPerPixel);
    m_updating = false;
    // Selected after the guard is dropped, since _SelectRow raises it again by itself. A current
    // point beyond the last row is ignored there.
    _SelectRow(m_currentPoint);
}

// Reverses the conversion in _Grid_Update: a column 120 pixels wide is stored as 960. At most Col0
// to Col4 are written.
void CoSvcCamCtrl::_SaveSettingsToIni() {
    if (!m_grid || !m_model) return;
    for (int c = 0; c < std::min(m_model->Columns(), 5); ++c) {
        const std::string key = "Col" + std::to_string(c);
        camini::Put("CamGrid", key.c_str(), m_grid->columnWidth(c) * kGridUnitsPerPixel);
    }
}

// The value arrives as a double for every column, so an interpolation number is cast back to int.
// Other columns change nothing in the table, though _ApplyEdit still runs.
void CoSvcCamCtrl::_GridCommit(int point, int column, double value) {
    _ApplyEdit([&]() {
        if (column == 1) m_table.SetMaster(point, value);
        else if (column == 2) m_table.SetFollower(point, value);
        else if (column == 3) m_table.SetInterpolation(point, static_cast<int>(value));
    });
}

void CoSvcCamCtrl::_InsertDataPoint() {
    // The grid's current row wins over the remembered point, which may have been set from a chart.
    if (m_grid && m_grid->currentIndex().isValid()) m_currentPoint = m_grid->currentIndex().row();
    // A timed index table takes no inserted points, and an empty one has no point to copy. Both
    // only get their views updated.
    if (m_table.GetType() == CamTable::kTimedIndex || m_table.Count() == 0) {
        __UpdateAll(TRUE);
        return;
    }
    const int at = std::min(m_currentPoint, m_table.Count() - 1);
    // The new point copies the master and follower of the one before it, with interpolation 0, and
    // becomes the current point. If the edit is refused, the current point goes back to the one it
    // was copied from.
    if (_ApplyEdit([&]() {
            m_table.InsertPointAfter(at, m_table.GetMaster(at), m_table.GetFollower(at), 0);
            m_currentPoint = at + 1;
        })) {
        _SelectRow(m_currentPoint);
    } else {
        m_currentPoint = at;
    }
}

void CoSvcCamCtrl::_DeleteDataPoint() {
    // At least one point stays in the table, which also keeps the index computed below from
    // becoming negative.
    if (m_table.Count() < 2) {
        plat::MessageBox("Cannot remove any more datapoints", {}, MB_OK);
        return;
    }
    if (m_grid && m_grid->currentIndex().isValid()) m_currentPoint = m_grid->currentIndex().row();
    const int at = std::min(m_currentPoint, m_table.Count() - 1);
    _ApplyEdit([&]() {
        m_table.RemovePoint(at);
        // The point before the removed one becomes current: removing point 4 selects point 3.
        // Removing point 0 selects the new point 0.
        m_currentPoint = at > 0 ? at - 1 : 0;
    });
    _SelectRow(m_currentPoint);
}

// Handles Alt+arrow in the grid and both charts, and Insert and Delete in the grid alone. Whatever
// it does not use goes on to the base class.
bool CoSvcCamCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && m_setUp) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        const bool inGrid = watched == m_grid;
        const bool inChart = watched == m_mainChart || watched == m_secondChart;
        if (alt && (inGrid || inChart)) {
            int dm = 0, df = 0;
            switch (key->key()) {
                case Qt::Key_Left: dm = -1; break;
                case Qt::Key_Right: dm = 1; break;
                case Qt::Key_Up: df = 1; break;
                case Qt::Key_Down: df = -1; break;
                default: return SvcSoftControl::eventFilter(watched, event);
            }
            // From the grid the current row decides which point moves. From a chart only the focus
            // is set, and the point last chosen by cursor or mouse is the one that moves.
            if (inGrid) _GridSetWhereAmI();
            else m_chartFocus = watched == m_mainChart ? kFocusMain : kFocusSecond;
            _AltArrowOperation(dm, df);
            // Reporting the key as handled keeps the grid or chart from also moving its own
            // selection or cursor with it.
            return true;
        }
        if (inGrid) {  // keys of an open cell editor go to the editor, not here
            if (key->key() == Qt::Key_Insert) {
                _InsertDataPoint();
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                _DeleteDataPoint();
                return true;
            }
        }
    }
    return SvcSoftControl::eventFilter(watched, event);
}

// ---- charts: configuration

void CoSvcCamCtrl::_Plot_RestoreLineColorStyle(SvcChart* chart) {
    // Curves without a stored setting fall back to kCurveColors and line style 5. Stored styles
    // are read with the limits 0 and 9.
    for (int i = 0; i < 4; ++i) {
        chart->SetSubsetColor(i, static_cast<COLORREF>(camini::Color("CamMF", kCamColorKeys[i], static_cast<int>(kCurveColors[i]))));
        chart->SetSubsetLineStyle(i, camini::Get("CamMF", kCamStyleKeys[i], 5, 0, 9));
    }
}

void CoSvcCamCtrl::_Plot_SaveLineColorStyle(SvcChart* chart) {
    if (!chart) return;
    // A chart with fewer than four subsets writes only those it has, so the stored settings of the
    // other curves survive.
    for (int i = 0; i < std::min(chart->Subsets(), 4); ++i) {
        camini::Put("CamMF", kCamColorKeys[i], static_cast<int>(chart->SubsetColor(i)));
        camini::Put("CamMF", kCamStyleKeys[i], chart->SubsetLineStyle(i));
    }
}

void CoSvcCamCtrl::_Chart_Configure(SvcChart* chart, const std::vector<COLORREF>& colors, int subsets) {
    // Comes first so that the settings below are made on a reset chart and are not lost again.
    chart->Reset();
    // A dragged point changes a stretch of the curve: the rest of it is left as it is drawn.
    if (chart == m_mainChart) chart->SetLinePieces(kMainChartPieces);
    chart->SetSubsets(subsets);
    // Everything but position goes to the right axis: three subsets in the main chart, none in the
    // second, which has a single curve.
    chart->SetRightAxisSubsets(subsets - 1);
    // Only a starting size. _Chart_PlotData sets the real number of samples once the table is
    // computed.
    chart->SetPointsPerSubset(10);
    chart->SetMainTitle("");
    chart->SetSubTitle("");
    chart->SetXTitle("");
    chart->SetCrossHairs(true);
    chart->SetAnnotationsShown(true);
    if (chart == m_mainChart) {
        _Plot_RestoreLineColorStyle(chart);
        chart->SetSubsetLabels("Position\tVelocity\tAcceleration\tJerk\t");
    } else {
        chart->SetSubsetColor(0, colors.empty() ? 0 : colors[0]);
        chart->SetSubsetLineStyle(0, 5);
        chart->SetSubsetLabels("Position\t");
    }
}

void CoSvcCamCtrl::_Chart_ConfigureAll() {
    const std::vector<COLORREF> colors(std::begin(kCurveColors), std::end(kCurveColors));
    _Chart_Configure(m_mainChart, colors, 4);
    _Chart_Configure(m_secondChart, {colors[0]}, 1);
    // New charts hold no samples of the table and no hot spots.
    m_lastPlotted = -1;
    // With both records emptied, the next _Chart_PlotData and _UpdateHotspots write everything
    // instead of only what the last computation changed. The -1 above can match no sample count,
    // so the charts are also resized.
    m_plotted = {};
    m_hotSpotsSet = {};
    _Chart_Options();
    _ChartsSetup();
}

void CoSvcCamCtrl::_Chart_Options() {
    if (!m_mainChart) return;
    const bool legend = camini::Flag("Cam", "Legend", 1) != 0;
    const bool crossHairs = camini::Flag("Cam", "CrossHairs", 1) != 0;
    const bool zoom = camini::Flag("Cam", "ZoomEnable", 1) != 0;
    // Takes effect in _UpdateHotspots, which shows or hides the annotations by it.
    m_hotSpots = camini::Flag("Cam", "PlotHotSpots", 1) != 0;
    HidePlots();
    // Entry i belongs to name i in the legend text and to interpolation i in SymbolOf, so all
    // three must change together.
    const std::vector<int> symbols = {16, 18, 22, 24, 20, 4};
    for (SvcChart* chart : {m_mainChart, m_secondChart}) {
        chart->SetSymbolLegend(symbols, "0-Linear\t1-Square\t2-SCurve\t3-Cosine\t4-JerkFree\t5-Cubic\t");
        chart->SetCrossHairs(crossHairs);
        chart->SetZoom(zoom ? 1 : 0);
    }
    m_mainChart->SetLegend(legend);
    m_secondChart->SetLegend(false);
}

// Bit i stands for subset i, so position and acceleration alone give 1 + 4 = 5. A kMF table loses
// acceleration and jerk whatever the settings say: 15 becomes 3.
int CoSvcCamCtrl::_DefineUserPlotSelection() const {
    int mask = 0;
    if (camini::Flag("Cam", "PlotPosn", 1)) mask |= 1;
    if (camini::Flag("Cam", "PlotVel", 1)) mask |= 2;
    if (camini::Flag("Cam", "PlotAccel", 1)) mask |= 4;
    if (camini::Flag("Cam", "PlotJerk", 1)) mask |= 8;
    if (m_table.GetType() == CamTable::kMF) mask &= ~(4 | 8);
    return mask;
}

void CoSvcCamCtrl::_ChartsSetup() {
    if (!m_mainChart) return;
    m_plotMask = _DefineUserPlotSelection();
    std::vector<int> drawn;
    for (int i = 0; i < 4; ++i)
        if (m_plotMask & (1 << i)) drawn.push_back(i);
    // With no curve chosen the position is drawn all the same, while m_plotMask stays 0.
    if (drawn.empty()) drawn.push_back(0);
    m_mainChart->SetDrawnSubsets(drawn);
    m_secondChart->SetDrawnSubsets({0});
    m_mainChart->SetXTitle(Fmt("Master (%s)", m_masterUnits));
    m_mainChart->SetYTitle(Fmt("Follower Position (%s)", m_followerUnits));
    // Up to three curves share the right axis but it has one title, so the first plotted of
    // velocity, acceleration and jerk names it.
    std::string right;
    if (m_plotMask & 2) right = Fmt("Follower Velocity (%s)", m_velocityUnits);
    else if (m_plotMask & 4) right = Fmt("Follower Acceleration (%s)", m_accelerationUnits);
    else if (m_plotMask & 8) right = Fmt("Follower Jerk (%s/%s)", m_accelerationUnits, m_masterUnits);
    m_mainChart->SetRightYTitle(right);
}

// ---- charts: drawing

int CoSvcCamCtrl::_Chart_GetPlotPoint(int point) const {
    // Gives the last sample of the segment that ends at the point. With a first segment of 1 and
    // 100 samples per segment, point 3 gives (3 - 1 + 1) * 100 - 1 = 299. Point 0 then gives -1,
    // which becomes 0. _Chart_MoveCursor does the reverse.
    const int s = (point - m_table.FirstSegment() + 1) * m_table.PointsPerSegment() - 1;
    return s < 0 ? 0 : s;
}

int CoSvcCamCtrl::_Chart_GetMaxPlotPoint() const {
    // Returns a count, not an index: 5 points with a first segment of 1 and 100 samples each make
    // 400, so the last sample is 399.
    return std::max(0, (m_table.Count() - m_table.FirstSegment()) * m_table.PointsPerSegment());
}

void CoSvcCamCtrl::_Chart_SetYAxis(SvcChart* chart, double minimum, double maximum) {
    chart->SetYRangeWithMargin(minimum, maximum);
}

void CoSvcCamCtrl::_Chart_SetRightYAxis(SvcChart* chart, double minimum, double maximum) {
    chart->SetRightYRangeWithMargin(minimum, maximum);
}

// Computes the table, writes its samples to the charts and, outside a drag, fits the axes. What
// was written is remembered in m_plotted, so that the next step of a drag can send only the
// difference.
void CoSvcCamCtrl::_Chart_PlotData() {
    if (!m_mainChart) return;
    // A spline table that does not pass the check gets only its master samples computed. Other
    // table types are computed in full without the check.
    if (m_table.GetType() == CamTable::kSpline && !_CheckForErrors(FALSE)) m_table.ComputeMasterOnly();
    else m_table.ComputeProfile();
    const int n = std::min(_Chart_GetMaxPlotPoint(), m_table.SampleCount());
    // Once the charts change size, their old samples no longer count as a base for a partial
    // rewrite, so m_plotted is emptied and the test below fails.
    if (n != m_lastPlotted) {
        m_mainChart->SetPointsPerSubset(n);
        m_secondChart->SetPointsPerSubset(n);
        m_lastPlotted = n;
        m_plotted = {};
    }
    const auto& x = m_table.MasterSamples();
    const auto& pos = m_table.PositionSamples();
    const auto& vel = m_table.VelocitySamples();
    const auto& acc = m_table.AccelerationSamples();
    const auto& jerk = m_table.JerkSamples();
    const double first = m_table.FirstMaster(), span = m_table.TotalMasterSpan();
    // A table without master length has no angle: its polar plot stays at 0 degrees.
    const double factor = span != 0 ? 360.0 / span : 0;
    // The main chart holds the computation before this one (with the same
    // scales): a drag rewrites only the samples this one changed, the
    // segments beside the dragged point.
    const CamTable::Changes& changes = m_table.LastChanges();
    const Plotted now{m_table.Computation(), m_velocityScale, m_accelerationScale};
    // The partial rewrite is right only if the charts hold exactly the result the changes are
    // counted from. A computation that was never plotted in between makes the numbers differ, and
    // a new scale would affect each sample; either way all samples are written.
    const bool some = m_dragging && changes.since != 0 && m_plotted.computation == changes.since &&
                      m_plotted.velocityScale == now.velocityScale &&
                      m_plotted.accelerationScale == now.accelerationScale;
    const int from = some ? changes.first : 0, to = some ? std::min(changes.end, n) : n;
    auto run = [&](SvcChart* chart, int subset, const std::vector<double>& y, double scale) {
        chart->SetDataRange(subset, from, to, [&](int j) {
            const auto k = static_cast<size_t>(j);
            return std::pair<double, double>(x[k], y[k] * scale);
        });
    };
    if (some) {
        run(m_mainChart, 0, pos, 1);
        run(m_mainChart, 1, vel, m_velocityScale);
        run(m_mainChart, 2, acc, m_accelerationScale);
        // Jerk uses the acceleration scale, just as its axis title is built from the acceleration
        // and master units.
        run(m_mainChart, 3, jerk, m_accelerationScale);
    } else {
        // Every sample, each subset in one run.
        auto all = [&](SvcChart* chart, int subset, const std::vector<double>& y, double scale) {
            chart->SetDataRun(subset, n, [&](int j) {
                const auto k = static_cast<size_t>(j);
                return std::pair<double, double>(x[k], y[k] * scale);
            });
        };
        all(m_mainChart, 0, pos, 1);
        all(m_mainChart, 1, vel, m_velocityScale);
        all(m_mainChart, 2, acc, m_accelerationScale);
        all(m_mainChart, 3, jerk, m_accelerationScale);
    }
    m_plotted = now;
    // A drag shows the main chart; the polar plot takes the drag's end.
    if (!m_dragging || m_charts->currentWidget() == m_secondChart)
        m_secondChart->SetDataRun(0, n, [&](int j) {
            // Turns the master into degrees of one turn: with a first master of 100 and a span of
            // 200 the factor is 1.8, so a master of 150 lies at 90 degrees.
            const auto k = static_cast<size_t>(j);
            return std::pair<double, double>((x[k] - first) * factor, pos[k]);
        });
    // While a point is dragged the axes keep their ranges.
    if (m_dragging) return;
    // The extremes are kept in locals while the samples are read (in the
    // members each step would be a store and a load).
    auto range = [n](const std::vector<double>& a, double& lowest, double& highest, bool skipNoValue) {
        // The first usable value seeds both extremes. Starting from 0 instead would stretch a
        // curve running from 50 to 80 down to 0. If there is no usable value, both extremes stay
        // 0.
        bool any = false;
        double lo = 0, hi = 0;
        for (int j = 0; j < n; ++j) {
            const double v = a[static_cast<size_t>(j)];
            if (skipNoValue && v == SvcChart::kNoValue) continue;
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
        lowest = lo;
        highest = hi;
    };
    // Position is taken as it is. Only the three derived curves may contain kNoValue, which would
    // otherwise spoil the range.
    range(pos, m_minPos, m_maxPos, false);
    range(vel, m_minVel, m_maxVel, true);
    range(acc, m_minAcc, m_maxAcc, true);
    range(jerk, m_minJerk, m_maxJerk, true);
    const bool plotVel = camini::Flag("Cam", "PlotVel", 1) != 0;
    const bool plotAccel = camini::Flag("Cam", "PlotAccel", 1) != 0;
    const bool plotJerk = camini::Flag("Cam", "PlotJerk", 1) != 0;
    _Chart_SetYAxis(m_mainChart, m_minPos, m_maxPos);
    // The polar axis starts at 0, so its end must cover the larger distance on either side of
    // zero: positions from -30 to 20 give 30.
    const double polarMax = std::max(m_maxPos, -m_minPos);
    _Chart_SetYAxis(m_secondChart, 0, polarMax);
    // The right axis must hold every curve chosen for it, so its range grows by each one, with the
    // same scale the samples were written with.
    SvcAxisRange right;
    if (plotVel) right.Widen(m_minVel, m_maxVel, m_velocityScale);
    if (plotAccel) right.Widen(m_minAcc, m_maxAcc, m_accelerationScale);
    if (plotJerk) right.Widen(m_minJerk, m_maxJerk, m_accelerationScale);
    _Chart_SetRightYAxis(m_mainChart, right.lo, right.hi);
}

void CoSvcCamCtrl::_UpdateHotspots() {
    if (!m_mainChart) return;
    // Both charts receive hot spots in the coordinates of the chart on show. After a switch
    // between the charts they must therefore be set again, which is why the record includes polar.
    const bool polar = m_charts->currentWidget() == m_secondChart;
    const double span = m_table.TotalMasterSpan();
    const double offset = polar ? m_table.FirstMaster() : 0;
    const double factor = polar ? (span != 0 ? 360.0 / span : 0) : 1;
    const COLORREF color = m_dragging ? 0 : kHotSpotColor;
    auto set = [&](int i) {
        const tagSegment& p = m_table.Points()[static_cast<size_t>(i)];
        const int symbol = m_dragging && i == m_currentPoint ? kDraggedSymbol : SymbolOf(p.interpolation);
        for (SvcChart* chart : {m_mainChart, m_secondChart})
            chart->SetAnnotation(i, (p.endMaster - offset) * factor, p.endFollower, symbol, color);
    };
    // The hot spots were set for this drag from the computation before this
    // one: only the points it moved are set again, and the dragged one (the
    // mouse took it along).
    const CamTable::Changes& changes = m_table.LastChanges();
    // Outside a drag the dragged index is -1. It therefore matches no point, and the first step of
    // a drag sets all hot spots with the drag's symbol and color.
    const HotSpots now{m_table.Computation(), m_dragging ? m_currentPoint : -1, m_table.Count(), polar, m_hotSpots};
    if (m_dragging && changes.since != 0 && m_hotSpotsSet.computation == changes.since &&
        m_hotSpotsSet.dragged == now.dragged && m_hotSpotsSet.count == now.count && m_hotSpotsSet.polar == polar &&
        m_hotSpotsSet.shown == m_hotSpots && m_currentPoint >= 0 && m_currentPoint < m_table.Count()) {
        for (int i = changes.firstPoint; i < std::min(changes.endPoint, m_table.Count()); ++i) set(i);
        set(m_currentPoint);
        m_hotSpotsSet = now;
        return;
    }
    // Cleared before being set again, so that points removed from the table leave no hot spot
    // behind.
    for (SvcChart* chart : {m_mainChart, m_secondChart}) {
        chart->SetAnnotationsShown(m_hotSpots);
        chart->ClearAnnotations();
    }
    // Annotation i always stands for point i. OnChartNotify relies on this when it takes the
    // annotation under the mouse as the current point.
    for (int i = 0; i < m_table.Count(); ++i) set(i);
    m_hotSpotsSet = now;
}

void CoSvcCamCtrl::_Chart_Refresh() {
    // A drag moves the curves and the hot spots only (the axes keep their ranges).
    if (m_mainChart) m_mainChart->SetLayered(m_dragging);
    // Only the chart on show is redrawn.
    for (SvcChart* chart : {m_mainChart, m_secondChart})
        if (chart && chart == m_charts->currentWidget()) chart->Refresh();
}

// ---- charts: cursor and editing

void CoSvcCamCtrl::_Chart_MoveCursor(int subset, int s) {
    if (s < 0) return;
    // Reverse of _Chart_GetPlotPoint: with 100 samples per segment and a first segment of 1,
    // sample 299 gives 2 + 1 = point 3, and sample 300 gives point 4. Sample 0 always means point
    // 0.
    m_currentPoint = s > 0 ? s / m_table.PointsPerSegment() + m_table.FirstSegment() : 0;
    m_currentPoint = std::min(m_currentPoint, std::max(m_table.Count() - 1, 0));
    // While this is set, OnChartNotify ignores CursorMoved, so placing the cursor in the charts
    // does not lead back into this method.
    m_cursorMoving = true;
    for (SvcChart* chart : {m_mainChart, m_secondChart}) chart->SetCursor(subset, s);
    // When the grid made the selection, the row is not selected a second time from here. A mouse
    // press in a chart clears that flag.
    if (!m_selectionFromGrid) _SelectRow(m_currentPoint);
    m_plotCursor = s;
    m_cursorMoving = false;
}

// Makes the grid the place that editing starts from: a drag state is dropped, and the point, its
// values and the chart cursors are taken from the grid's current row.
void CoSvcCamCtrl::_GridSetWhereAmI() {
    if (!m_grid) return;
    m_dragging = false;
    if (m_mainChart) m_mainChart->SetLayered(false);
    m_chartFocus = kFocusGrid;
    m_lastKey = 0;
    m_selectionFromGrid = true;
    // Without a current cell the row is -1, which becomes point 0.
    m_currentPoint = std::max(m_grid->currentIndex().row(), 0);
    m_tentativeMaster = m_committedMaster = m_table.GetMaster(m_currentPoint);
    m_tentativeFollower = m_committedFollower = m_table.GetFollower(m_currentPoint);
    m_plotCursor = _Chart_GetPlotPoint(m_currentPoint);
    // The position curve, as every other cursor move.
    for (SvcChart* chart : {m_mainChart, m_secondChart}) chart->SetCursor(0, m_plotCursor);
}

// Only the points of a writable spline table can be dragged, and only in the main chart.
bool CoSvcCamCtrl::_IsGraphEditEnabled(int focus) const {
    return m_table.GetType() == CamTable::kSpline && focus == kFocusMain && !m_readOnly;
}

bool CoSvcCamCtrl::_Chart_IsDragValid() const {
    double base = 0;
    RegistryIdType address[kAddressDepth] = {};
    // If the address or the value cannot be read, the test is false and the step comes from the
    // displayed decimals: 3 decimals give 0.001.
    const bool timeBased = m_cam.CamAddress(camrid::TimeBase, address) && m_cam.ReadNumber(address, ATTR_cvxValue, base) && base == 2;
    const double step = timeBased ? 0.000001 : std::pow(10.0, -m_masterDecimals);
    const int i = m_currentPoint;
    // Keeps the masters in rising order with a gap. Between neighbors at 10 and 20 with a step of
    // 0.01, the master must lie above 10.01 and below 19.99. The first point must exceed the step
    // itself, and the last has no upper limit.
    const double lower = i > 0 ? m_table.GetMaster(i - 1) + step : step;
    if (!(lower < m_tentativeMaster)) return false;
    return i >= m_table.Count() - 1 || m_tentativeMaster < m_table.GetMaster(i + 1) - step;
}

void CoSvcCamCtrl::_Cam_SetSegmentAbsolute(int point, double master, double follower, int interpolation) {
    if (m_table.GetType() != CamTable::kSpline || point < 0 || point >= m_table.Count()) return;
    m_table.SetPoint(point, master, follower, interpolation);
    // The committed pair always follows what the table took, so the release of the button can tell
    // whether the mouse has moved on since.
    m_committedMaster = master;
    m_committedFollower = follower;
}

void CoSvcCamCtrl::_Chart_HandleDrag() {
    if (!m_dragging || m_chartFocus != kFocusMain || m_table.GetType() != CamTable::kSpline) return;
    // A place that is not valid is skipped: the point stays at the last valid one, while the views
    // are still updated. Values from the mouse are rounded to float before they are stored.
    if (_Chart_IsDragValid())
        _Cam_SetSegmentAbsolute(m_currentPoint, static_cast<float>(m_tentativeMaster),
                                static_cast<float>(m_tentativeFollower), m_table.GetInterpolation(m_currentPoint));
    __UpdateAll(FALSE);
}

void CoSvcCamCtrl::_Chart_HandleLButtonUp() {
    if (m_dragging && m_chartFocus == kFocusMain && m_table.GetType() == CamTable::kSpline) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Valid places were already applied during the drag, so this only catches up with a move
        // across a whole number: 12.9 to 13.1 counts, 12.1 to 12.8 does not.
        if ((std::trunc(m_tentativeMaster) != std::trunc(m_committedMaster) ||
             std::trunc(m_tentativeFollower) != std::trunc(m_committedFollower)) &&
            _Chart_IsDragValid())
            _Cam_SetSegmentAbsolute(m_currentPoint, static_cast<float>(m_tentativeMaster),
                                    static_cast<float>(m_tentativeFollower), m_table.GetInterpolation(m_currentPoint));
        // Must be cleared before __UpdateAll. Plotting and hot spots test it, and only with it off
        // do they fit the axes again, fill the polar plot and restore the normal symbols.
        m_dragging = false;
        m_table.SetPointsPerSegment(CamTable::kDefaultPointsPerSegment);
        // If the table cannot be written to the registry, the copy taken when the button went down
        // comes back, first brought to the same number of samples per segment.
        if (m_haveBlob && !_UpdateRegistryCamTableArray()) {
            m_dragStart.SetPointsPerSegment(CamTable::kDefaultPointsPerSegment);
            m_table = m_dragStart;
        }
        __UpdateAll(FALSE);
        QApplication::restoreOverrideCursor();
        return;
    }
    // A release without a drag only puts the cursor on the current point.
    _Chart_MoveCursor(0, _Chart_GetPlotPoint(m_currentPoint));
}

void CoSvcCamCtrl::_AltArrowOperation(int masterDelta, int followerDelta) {
    if (m_table.Count() == 0) return;
    m_currentPoint = std::min(m_currentPoint, m_table.Count() - 1);
    // One key press moves by one unit of the last displayed digit: with 2 decimals, by 0.01.
    m_tentativeMaster = m_table.GetMaster(m_currentPoint) + masterDelta * std::pow(10.0, -m_masterDecimals);
    m_tentativeFollower = m_table.GetFollower(m_currentPoint);
    if (m_chartFocus == kFocusGrid || m_chartFocus == kFocusMain)
        m_tentativeFollower += followerDelta * std::pow(10.0, -m_followerDecimals);
    _ApplyEdit([&]() {
        // With the focus on the second chart, or at a place that is not valid, the table stays as
        // it is. _Cam_SetSegmentAbsolute also turns away tables that are not splines.
        if ((m_chartFocus == kFocusGrid || m_chartFocus == kFocusMain) && _Chart_IsDragValid())
            _Cam_SetSegmentAbsolute(m_currentPoint, m_tentativeMaster, m_tentativeFollower,
                                    m_table.GetInterpolation(m_currentPoint));
    });
}

void CoSvcCamCtrl::OnChartNotify(SvcChart* chart, SvcChart::Notification code) {
    m_chartFocus = chart == m_mainChart ? kFocusMain : chart == m_secondChart ? kFocusSecond : kFocusGrid;
    double x = 0, y = 0;
    switch (code) {
        case SvcChart::CursorMoved:
            if (!m_cursorMoving) _Chart_MoveCursor(0, chart->CursorPoint());
            break;
        case SvcChart::ButtonDown: {
            m_lastKey = 0;
            m_selectionFromGrid = false;
            const int hot = chart->AnnotationAt(chart->LastMousePos());
            // A press beside the hot spots starts no drag and leaves the current point alone.
            if (hot < 0) break;
            m_currentPoint = hot;
            if (chart->LastMouseData(x, y)) {
                // Starts from the table's values rather than the mouse position, so a click
                // slightly off the point's center does not move it.
                m_committedMaster = m_tentativeMaster = m_table.GetMaster(hot);
                m_committedFollower = m_tentativeFollower = m_table.GetFollower(hot);
                m_dragging = _IsGraphEditEnabled(m_chartFocus);
                // Kept so that _Chart_HandleLButtonUp can undo the whole drag.
                if (m_dragging) m_dragStart = m_table;
                // The redraw of the press takes the picture the drag's redraws draw over.
                m_mainChart->SetLayered(m_dragging);
            }
            _Chart_MoveCursor(0, _Chart_GetPlotPoint(hot));
            break;
        }
        case SvcChart::MouseMove:
            if (!chart->LastMouseData(x, y)) break;
            m_tentativeMaster = x;
            m_tentativeFollower = y;
            if (m_dragging) {
                // The hot spot goes to the mouse first, even where the table will not take the
                // point.
                chart->SetAnnotation(m_currentPoint, x, y, kDraggedSymbol, 0);
                _Chart_HandleDrag();
            }
            break;
        case SvcChart::ButtonUp:
            _Chart_HandleLButtonUp();
            break;
        case SvcChart::KeyDown:
            m_lastKey = chart->LastKey();
            // Moves one sample at a time within 0 and the last sample. Crossing the end of a
            // segment also moves the current point and the grid row, through _Chart_MoveCursor.
            if (m_lastKey == Qt::Key_Left && m_plotCursor > 0) --m_plotCursor;
            else if (m_lastKey == Qt::Key_Right && m_plotCursor < _Chart_GetMaxPlotPoint() - 1) ++m_plotCursor;
            else break;
            _Chart_MoveCursor(0, m_plotCursor);
            break;
        case SvcChart::AfterKey:
            break;
    }
}
