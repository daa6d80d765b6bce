#include "viewkit/editors/SvcChart.h"

#include "viewkit/SvcSoftControl.h"

#include <QBackingStore>
#include <QGraphicsEffect>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolarChart>
#include <QScatterSeries>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <set>

// A line of a line graph that draws its points itself, as the chart's own
// line draws them: the same places, pen and clip, a solid line a segment at
// a time, any other as one path. The chart's line builds, at every change of
// its points, the outline of all of them stroked wide (to find what the
// mouse is over), which costs more than drawing them; this one keeps none
// and takes no mouse. It sits on the chart's item of its line, which then
// holds no points, so it is stacked, shown and hidden as that line is.
class SvcChartLine final : public QGraphicsItem {
public:
    SvcChartLine(QGraphicsItem* lineItem, const QChart* chart) : QGraphicsItem(lineItem), m_chart(chart) {
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        SetArea(chart->plotArea().size());
    }
    void SetAxes(const QValueAxis* x, const QValueAxis* y) {
        if (x == m_x && y == m_y) return;
        m_x = x;
        m_y = y;
        update();
    }
    void SetPen(const QPen& pen) {
        if (pen == m_pen) return;
        m_pen = pen;
        update();
    }
    const QList<QPointF>& Points() const { return m_points; }
    void SetPoints(QList<QPointF> points) {
        m_points = std::move(points);
        update();
    }
    void SetArea(const QSizeF& size) {
        if (size == m_size) return;
        prepareGeometryChange();
        m_size = size;
    }
    // The clip reaches at most a pixel past the plot area.
    QRectF boundingRect() const override { return QRectF(-1, -1, m_size.width() + 2, m_size.height() + 2); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        if (m_points.size() < 2 || !m_x || !m_y || !parentItem()) return;
        const QSizeF size = m_chart->plotArea().size();
        const double minX = m_x->min(), minY = m_y->min();
        const double dx = size.width() / (m_x->max() - minX), dy = size.height() / (m_y->max() - minY);
        const auto at = [&](const QPointF& p) { return QPointF((p.x() - minX) * dx, (p.y() - minY) * -dy + size.height()); };
        // The plot area, widened by the fraction of a pixel that takes in a
        // line along its edges and no more.
        QRectF clip(QPointF(0, 0), size);
        const QPointF pos = parentItem()->pos();
        const qreal x1 = pos.x() - int(pos.x()), y1 = pos.y() - int(pos.y());
        const qreal x2 = (clip.width() + 0.5) - int(clip.width() + 0.5);
        const qreal y2 = (clip.height() + 0.5) - int(clip.height() + 0.5);
        clip.adjust(-x1, -y1, std::max(x1, x2), std::max(y1, y2));
        painter->save();
        painter->setPen(m_pen);
        painter->setBrush(Qt::NoBrush);
        painter->setClipRect(clip);
        if (m_pen.style() == Qt::SolidLine) {
            m_segments.resize(static_cast<size_t>(m_points.size() - 1));
            QPointF from = at(m_points.front());
            for (qsizetype i = 1; i < m_points.size(); ++i) {
                const QPointF to = at(m_points[i]);
                m_segments[static_cast<size_t>(i - 1)] = QLineF(from, to);
                from = to;
            }
            painter->drawLines(m_segments.data(), static_cast<int>(m_segments.size()));
        } else {
            // A dashed line's pattern runs on from one segment to the next.
            QPainterPath path(at(m_points.front()));
            for (qsizetype i = 1; i < m_points.size(); ++i) path.lineTo(at(m_points[i]));
            painter->drawPath(path);
        }
        painter->restore();
    }

private:
    const QChart* m_chart;
    const QValueAxis* m_x = nullptr;
    const QValueAxis* m_y = nullptr;
    QPen m_pen;
    QList<QPointF> m_points;
    QSizeF m_size;
    std::vector<QLineF> m_segments;  // kept from one drawing to the next
};

namespace {
QString Text(const std::string& s) { return QString::fromLatin1(s.c_str()); }

// The same point to the bit (QPointF's == lets points a rounding apart pass).
bool Same(const QPointF& a, const QPointF& b) { return a.x() == b.x() && a.y() == b.y(); }

Qt::PenStyle PenStyleOf(int style) {
    switch (style) {
        case 1: return Qt::DashLine;
        case 2: return Qt::DotLine;
        case 3: return Qt::DashDotLine;
        case 4: return Qt::DashDotDotLine;
        default: return Qt::SolidLine;
    }
}

// Symbol codes of the annotations.
QScatterSeries::MarkerShape ShapeOf(int symbol) {
    switch (symbol) {
        case 18: return QScatterSeries::MarkerShapeRectangle;
        case 22: return QScatterSeries::MarkerShapeTriangle;
        case 24: return QScatterSeries::MarkerShapeStar;
        case 20: return QScatterSeries::MarkerShapePentagon;
        case 4: return QScatterSeries::MarkerShapeRotatedRectangle;
        default: return QScatterSeries::MarkerShapeCircle;
    }
}
}  // namespace

// Draws an item of a line graph (and what is on it) in the passes it
// belongs to, and, for a still item, drops the picture when the item changes.
class SvcChart::LayerEffect final : public QGraphicsEffect {
public:
    LayerEffect(SvcChart* chart, bool still) : m_chart(chart), m_still(still) {}
    // Draws the item (and what is on it) as it draws without the effect, in the passes it belongs to.
    void draw(QPainter* painter) override {
        const Pass pass = m_chart->m_pass;
        if (pass == Pass::All || (m_still ? pass == Pass::Still : pass != Pass::Still)) drawSource(painter);
    }

protected:
    void sourceChanged(ChangeFlags) override {
        if (m_still) m_chart->m_layerValid = false;
    }

private:
    SvcChart* m_chart;
    bool m_still;
};

SvcChart::SvcChart(Kind kind, QWidget* parent, int childId)
    : QChartView(parent), m_kind(kind), m_chart(kind == PolarPlot ? new QPolarChart : new QChart) {
    setChart(m_chart);
    setProperty("ctrlId", childId);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setRenderHint(QPainter::Antialiasing, false);
    m_chart->setBackgroundBrush(QColor(0xFF, 0xFF, 0xFF));
    m_chart->setPlotAreaBackgroundBrush(QColor(0xF4, 0xF4, 0xF4));
    m_chart->setPlotAreaBackgroundVisible(true);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    QFont small = m_chart->legend()->font();
    small.setPointSizeF(7);
    m_chart->legend()->setFont(small);
    connect(m_chart, &QChart::plotAreaChanged, this, &SvcChart::FitScales, Qt::QueuedConnection);
    connect(m_chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        for (SvcChartLine* line : m_lines)
            if (line) line->SetArea(area.size());
    });
    BuildAxes();
}

SvcChart::~SvcChart() {
    // The items outlive the view a while: their effects must not.
    for (QGraphicsItem* item : m_chart->childItems())
        if (dynamic_cast<LayerEffect*>(item->graphicsEffect())) item->setGraphicsEffect(nullptr);
}

void SvcChart::BuildAxes() {
    for (QAbstractAxis* a : m_chart->axes()) {
        m_chart->removeAxis(a);
        delete a;
    }
    m_axisX = new QValueAxis;
    m_axisY = new QValueAxis;
    m_axisRight = nullptr;
    for (QValueAxis* a : {m_axisX, m_axisY}) {
        a->setLabelFormat("%.4g");
        a->setGridLineColor(QColor(0xC0, 0xC0, 0xC0));
    }
    if (m_kind == PolarPlot) {
        auto* polar = static_cast<QPolarChart*>(m_chart);
        m_axisX->setRange(0, 360);
        m_axisX->setTickCount(9);
        polar->addAxis(m_axisX, QPolarChart::PolarOrientationAngular);
        polar->addAxis(m_axisY, QPolarChart::PolarOrientationRadial);
    } else {
        m_axisRight = new QValueAxis;
        m_axisRight->setLabelFormat("%.4g");
        m_axisRight->setGridLineVisible(false);
        m_chart->addAxis(m_axisX, Qt::AlignBottom);
        m_chart->addAxis(m_axisY, Qt::AlignLeft);
        m_chart->addAxis(m_axisRight, Qt::AlignRight);
    }
    m_appliedX = m_appliedY = m_appliedRight = {1, 0};
    // A chart too narrow for its scale numbers would cut them ("3...."):
    // its scales then take the legend's small type until it is widened.
    m_smallScalesUpTo = 0;
    m_scaleLabelType = m_axisX->labelsFont();
    m_scaleTitleType = m_axisX->titleFont();
    for (QValueAxis* a : {m_axisX, m_axisY, m_axisRight})
        if (a) connect(a, &QAbstractAxis::labelsTruncatedChanged, this, &SvcChart::FitScales, Qt::QueuedConnection);
    connect(m_axisX, &QValueAxis::rangeChanged, this, [this]() {
        if (m_rethinPending) return;
        m_rethinPending = true;
        QTimer::singleShot(0, this, [this]() {
            m_rethinPending = false;
            RethinSeries();
        });
    });
    // The lines that draw their points themselves are drawn again when a scale they are drawn against changes.
    for (QValueAxis* a : {m_axisX, m_axisY, m_axisRight})
        if (a)
            connect(a, &QValueAxis::rangeChanged, this, [this]() {
                for (SvcChartLine* line : m_lines)
                    if (line) line->update();
            });
    m_cursorLine = new QLineSeries;
    m_cursorLine->setPen(QPen(QColor(0x60, 0x60, 0x60), 1, Qt::DashLine));
    m_chart->addSeries(m_cursorLine);
    m_cursorLine->attachAxis(m_axisX);
    m_cursorLine->attachAxis(m_axisY);
    m_markerLine = nullptr;
    m_symbolSeries.clear();
    // Every annotation symbol has its series from the start: a series added
    // later would make the chart fit its axes again and drop the user's zoom.
    for (int symbol : {16, 18, 22, 24, 20, 4, 8}) SymbolSeries(symbol);
}

void SvcChart::Reset() {
    RemoveLines();
    m_chart->removeAllSeries();
    m_pieces = 1;
    m_data.clear();
    m_shapes.clear();
    m_labels.clear();
    m_colors.clear();
    m_styles.clear();
    m_symbolLegend.clear();
    m_annotations.clear();
    m_annotationCount = 0;
    m_drawn.clear();
    m_points = 0;
    m_rightSubsets = 0;
    m_cursorPoint = -1;
    m_markerText.clear();
    BuildAxes();
}

void SvcChart::AddLine() {
    auto* s = new QLineSeries;
    // The chart's item for the line is the one it adds for the series.
    const QList<QGraphicsItem*> before = m_chart->childItems();
    const std::set<QGraphicsItem*> had(before.begin(), before.end());
    m_chart->addSeries(s);
    QGraphicsItem* lineItem = nullptr;
    for (QGraphicsItem* item : m_chart->childItems()) {
        const QGraphicsObject* object = item->toGraphicsObject();
        if (!had.count(item) && object && object->inherits("LineChartItem")) lineItem = item;
    }
    m_series.push_back(s);
    // A polar plot's lines bend along the angle: its series draw their points.
    m_lines.push_back(m_kind == LineGraph && lineItem ? new SvcChartLine(lineItem, m_chart) : nullptr);
}

void SvcChart::RemoveLines() {
    // Each line's drawing goes first: the chart may keep the item it sits on a while after its series.
    for (SvcChartLine* line : m_lines) delete line;
    m_lines.clear();
    for (QLineSeries* s : m_series) {
        m_chart->removeSeries(s);
        delete s;
    }
    m_series.clear();
}

QList<QPointF> SvcChart::DrawnPoints(int subset, int piece) const {
    if (subset < 0 || subset >= Subsets() || piece < 0 || piece >= m_pieces) return {};
    const size_t at = static_cast<size_t>(subset) * static_cast<size_t>(m_pieces) + static_cast<size_t>(piece);
    return m_lines[at] ? m_lines[at]->Points() : m_series[at]->points();
}

void SvcChart::SetSubsets(int n) {
    RemoveLines();
    m_data.assign(static_cast<size_t>(std::max(n, 0)), {});
    m_shapes.assign(m_data.size(), {});
    m_labels.resize(m_data.size());
    m_colors.resize(m_data.size(), 0);
    m_styles.resize(m_data.size(), 5);
    for (size_t i = 0; i < m_data.size() * static_cast<size_t>(m_pieces); ++i) AddLine();
    SetPointsPerSubset(m_points);
}

void SvcChart::SetLinePieces(int n) { m_pieces = std::clamp(n, 1, 64); }

void SvcChart::DropRunPoints(std::vector<QPointF>& pts) {
    if (pts.size() < 3) return;
    // A point between two others on its horizontal (vertical), no further out than they.
    const auto inside = [](double a, double b, double c) { return (a <= b && b <= c) || (a >= b && b >= c); };
    size_t kept = 1;
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        const QPointF &a = pts[kept - 1], &b = pts[i], &c = pts[i + 1];
        const bool run = (a.y() == b.y() && b.y() == c.y() && inside(a.x(), b.x(), c.x())) ||
                         (a.x() == b.x() && b.x() == c.x() && inside(a.y(), b.y(), c.y()));
        if (!run) pts[kept++] = b;
    }
    pts[kept++] = pts.back();
    pts.resize(kept);
}

void SvcChart::ShowLine(int subset) {
    const size_t first = static_cast<size_t>(subset) * static_cast<size_t>(m_pieces);
    QLineSeries* const* lines = &m_series[first];
    SvcChartLine* const* drawn = &m_lines[first];
    std::vector<QPointF> pts = Thinned(static_cast<size_t>(subset));
    // A solid line of two pixels or more is stroked a segment at a time,
    // each segment a rectangle running a half pen width past its ends: the
    // segments of a horizontal or a vertical run cover what one segment from
    // its first to its last point covers, so the points inside the run are
    // dropped (a jerk curve is flat along each segment of the cam).
    const QPen pen = lines[0]->pen();
    if (pen.style() == Qt::SolidLine && pen.widthF() >= 2) DropRunPoints(pts);
    // The pieces split the visible x range evenly; a piece runs on to the
    // first point of the next, so that the line goes on unbroken. Points
    // out of x order, and a line of dashes (whose pattern would start again
    // in each piece), are the first piece alone.
    const double lo = m_axisX->min(), hi = m_axisX->max();
    const bool split = m_pieces > 1 && m_kind == LineGraph && hi > lo && lines[0]->pen().style() == Qt::SolidLine &&
                       std::is_sorted(pts.begin(), pts.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    size_t begin = 0;
    for (int c = 0; c < m_pieces; ++c) {
        size_t end = pts.size();
        if (!split) end = c == 0 ? pts.size() : 0;
        else if (c + 1 < m_pieces) {
            const double edge = lo + (hi - lo) * (c + 1) / m_pieces;
            end = static_cast<size_t>(std::lower_bound(pts.begin() + static_cast<std::ptrdiff_t>(begin), pts.end(), edge,
                                                       [](const QPointF& p, double x) { return p.x() < x; }) -
                                      pts.begin());
        }
        const size_t from = split ? begin : (c == 0 ? 0 : pts.size());
        const size_t to = end > from ? std::min(end + 1, pts.size()) : from;
        // A line whose points stay as they are is left alone (the chart
        // would lay out and stroke all of it again).
        const QList<QPointF> shown = drawn[c] ? drawn[c]->Points() : lines[c]->points();
        if (!std::equal(pts.begin() + static_cast<std::ptrdiff_t>(from), pts.begin() + static_cast<std::ptrdiff_t>(to),
                        shown.begin(), shown.end(), Same)) {
            QList<QPointF> piece(pts.begin() + static_cast<std::ptrdiff_t>(from),
                                 pts.begin() + static_cast<std::ptrdiff_t>(to));
            if (drawn[c]) drawn[c]->SetPoints(std::move(piece));
            else lines[c]->replace(piece);
        }
        if (split) begin = std::max(begin, end);
    }
}

void SvcChart::SetPointsPerSubset(int n) {
    m_points = std::max(n, 0);
    for (auto& d : m_data) d.resize(static_cast<size_t>(m_points), QPointF(0, kNoValue));
    for (DataShape& shape : m_shapes) shape.known = false;
}

void SvcChart::SetData(int subset, int point, double x, double y) {
    if (subset < 0 || subset >= Subsets() || point < 0 || point >= m_points) return;
    m_data[static_cast<size_t>(subset)][static_cast<size_t>(point)] =
        QPointF(static_cast<float>(x), static_cast<float>(y));
    m_shapes[static_cast<size_t>(subset)].known = false;
}

void SvcChart::SetSubsetLabels(const std::string& tabbed) {
    size_t i = 0, start = 0;
    while (start < tabbed.size() && i < m_labels.size()) {
        const size_t tab = tabbed.find('\t', start);
        m_labels[i++] = tabbed.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
}

std::string SvcChart::SubsetLabel(int subset) const {
    return subset >= 0 && subset < Subsets() ? m_labels[static_cast<size_t>(subset)] : std::string();
}

void SvcChart::SetSubsetColor(int subset, COLORREF color) {
    if (subset >= 0 && subset < Subsets()) m_colors[static_cast<size_t>(subset)] = color;
}

COLORREF SvcChart::SubsetColor(int subset) const {
    return subset >= 0 && subset < Subsets() ? m_colors[static_cast<size_t>(subset)] : 0;
}

void SvcChart::SetSubsetLineStyle(int subset, int style) {
    if (subset >= 0 && subset < Subsets()) m_styles[static_cast<size_t>(subset)] = style;
}

int SvcChart::SubsetLineStyle(int subset) const {
    return subset >= 0 && subset < Subsets() ? m_styles[static_cast<size_t>(subset)] : 0;
}

void SvcChart::SetYRange(double minimum, double maximum) {
    m_yMin = minimum;
    m_yMax = maximum;
}

namespace {
std::pair<double, double> WithMargin(double minimum, double maximum) {
    double margin = (maximum - minimum) / 50;
    if (margin == 0) margin = std::abs(maximum * 0.1);
    return {minimum - margin, maximum + margin};
}
}  // namespace

void SvcChart::SetYRangeWithMargin(double minimum, double maximum) {
    const auto r = WithMargin(minimum, maximum);
    SetYRange(r.first, r.second);
}

void SvcChart::SetRightYRangeWithMargin(double minimum, double maximum) {
    const auto r = WithMargin(minimum, maximum);
    SetRightYRange(r.first, r.second);
}

void SvcChart::SetRightYRange(double minimum, double maximum) {
    m_rMin = minimum;
    m_rMax = maximum;
}

void SvcChart::SetSymbolLegend(const std::vector<int>& symbols, const std::string& tabbedTexts) {
    m_symbolLegend.clear();
    size_t start = 0;
    for (int symbol : symbols) {
        if (start > tabbedTexts.size()) break;
        const size_t tab = tabbedTexts.find('\t', start);
        m_symbolLegend[symbol] = tabbedTexts.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        start = tab == std::string::npos ? tabbedTexts.size() + 1 : tab + 1;
    }
}

void SvcChart::SetZoom(int mode) {
    m_zoom = mode;
    setRubberBand(mode ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
}

void SvcChart::Unzoom() {
    if (m_chart->isZoomed()) m_chart->zoomReset();
    // The scales as last set, also where a plot came in while zoomed.
    if (m_kind == LineGraph && m_appliedX.first < m_appliedX.second) m_axisX->setRange(m_appliedX.first, m_appliedX.second);
    if (m_appliedY.first <= m_appliedY.second) m_axisY->setRange(m_appliedY.first, m_appliedY.second);
    if (m_axisRight && m_appliedRight.first <= m_appliedRight.second)
        m_axisRight->setRange(m_appliedRight.first, m_appliedRight.second);
}

void SvcChart::SetMarkerLine(double x, const std::string& text, COLORREF color) {
    m_markerX = x;
    m_markerText = text;
    m_markerColor = color;
    // Its line is made with the first marker (a chart that never marks
    // anything draws only its own lines) and before the next refresh
    // applies the axes.
    if (!m_markerLine && !text.empty() && m_kind == LineGraph) {
        m_markerLine = new QLineSeries;
        m_chart->addSeries(m_markerLine);
        m_markerLine->attachAxis(m_axisX);
        m_markerLine->attachAxis(m_axisY);
    }
}

bool SvcChart::MarkerLine(double& x, std::string& text) const {
    if (m_markerText.empty()) return false;
    x = m_markerX;
    text = m_markerText;
    return true;
}

void SvcChart::RefreshMarkerLine() {
    if (!m_markerLine) return;
    const bool shown = !m_markerText.empty() && m_kind == LineGraph;
    if (shown) {
        m_markerLine->setPen(QPen(SvcColor(m_markerColor), 1, Qt::DashLine));
        m_markerLine->setName(Text(m_markerText));
        m_markerLine->replace(QList<QPointF>{QPointF(m_markerX, m_axisY->min()), QPointF(m_markerX, m_axisY->max())});
    } else {
        m_markerLine->clear();
    }
    for (QLegendMarker* marker : m_chart->legend()->markers(m_markerLine)) marker->setVisible(shown && m_legend);
}

void SvcChart::SetCursor(int subset, int point) {
    m_cursorSubset = subset;
    m_cursorPoint = point;
    RefreshCursor();
}

void SvcChart::SetAnnotation(int index, double x, double y, int symbol, COLORREF color) {
    if (index < 0) return;
    const auto at = static_cast<size_t>(index);
    if (at >= m_annotations.size()) m_annotations.resize(at + 1, Annotation{0, 0, 0, 0, false});
    Annotation& a = m_annotations[at];
    if (!a.set) ++m_annotationCount;
    a = Annotation{x, y, symbol, color, true};
}

const SvcChart::DataShape& SvcChart::Shape(size_t subset) const {
    DataShape& shape = m_shapes[subset];
    if (!shape.known) {
        shape = DataShape{};
        const std::vector<QPointF>& data = m_data[subset];
        for (size_t j = 0; j < data.size(); ++j) shape.Take(data[j], j > 0 ? &data[j - 1] : nullptr);
        shape.known = true;
    }
    return shape;
}

void SvcChart::RangeWritten(size_t subset, int first, int end) {
    DataShape& shape = m_shapes[subset];
    // Points out of x order are walked again when their shape is wanted.
    if (!shape.known || !shape.sorted) {
        shape.known = false;
        return;
    }
    const std::vector<QPointF>& data = m_data[subset];
    for (int j = std::max(first, 1); j < std::min(end + 1, m_points); ++j)
        if (!(data[static_cast<size_t>(j)].x() >= data[static_cast<size_t>(j - 1)].x())) {
            shape.known = false;
            return;
        }
    // Still in x order: the extent runs from the first point with a value to the last.
    const auto valued = [](const QPointF& p) { return p.y() != kNoValue; };
    const auto lo = std::find_if(data.begin(), data.end(), valued);
    shape.any = lo != data.end();
    shape.lo = shape.any ? lo->x() : 0;
    shape.hi = shape.any ? std::find_if(data.rbegin(), data.rend(), valued)->x() : 0;
}

bool SvcChart::AnnotationOf(int index, double& x, double& y, int& symbol, COLORREF& color) const {
    if (index < 0 || static_cast<size_t>(index) >= m_annotations.size()) return false;
    const Annotation& a = m_annotations[static_cast<size_t>(index)];
    if (!a.set) return false;
    x = a.x;
    y = a.y;
    symbol = a.symbol;
    color = a.color;
    return true;
}

std::vector<QPointF> SvcChart::Thinned(size_t subset) const {
    const std::vector<QPointF>& data = m_data[subset];
    std::vector<QPointF> out;
    const int columns = std::max(200, static_cast<int>(m_chart->plotArea().width()));
    if (data.size() <= static_cast<size_t>(4 * columns)) {
        out.reserve(data.size());
        for (const QPointF& p : data)
            if (p.y() != kNoValue) out.push_back(p);
        return out;
    }
    // The visible x range (all of it for a polar plot); outside it only the
    // points next to it are kept, so that the line still leaves the plot.
    double lo = m_axisX->min(), hi = m_axisX->max();
    if (m_kind == PolarPlot || !(hi > lo)) {
        lo = data.front().x();
        hi = lo;
        for (const QPointF& p : data) {
            lo = std::min(lo, p.x());
            hi = std::max(hi, p.x());
        }
    }
    // Points in x order: only those from the last one with value before the
    // visible range to the first one with value after it can show.
    auto from = data.begin(), to = data.end();
    if (m_kind == LineGraph && hi > lo && Shape(subset).sorted) {
        from = std::lower_bound(data.begin(), data.end(), lo, [](const QPointF& p, double x) { return p.x() < x; });
        while (from != data.begin()) {
            --from;
            if (from->y() != kNoValue) break;
        }
        to = std::upper_bound(from, data.end(), hi, [](double x, const QPointF& p) { return x < p.x(); });
        while (to != data.end() && to->y() == kNoValue) ++to;
        if (to != data.end()) ++to;
    }
    const double scale = hi > lo ? columns / (hi - lo) : 0;
    QPointF before, after;
    bool haveBefore = false, haveAfter = false;
    out.reserve(static_cast<size_t>(4 * columns));
    long column = -1;
    QPointF first, low, high, last;
    bool open = false;
    // A column of one or two points gives them once each: the line would
    // draw nothing between a point and itself (zoomed in, most columns hold
    // one sample, and each point drawn costs its stroke).
    auto put = [&out](const QPointF& p) {
        if (out.empty() || !Same(out.back(), p)) out.push_back(p);
    };
    auto flush = [&]() {
        if (!open) return;
        put(first);
        if (low.x() <= high.x()) {
            put(low);
            put(high);
        } else {
            put(high);
            put(low);
        }
        put(last);
    };
    for (auto it = from; it != to; ++it) {
        const QPointF& p = *it;
        if (p.y() == kNoValue) continue;
        if (p.x() < lo) {
            before = p;
            haveBefore = true;
            continue;
        }
        if (p.x() > hi) {
            if (!haveAfter) after = p;
            haveAfter = true;
            continue;
        }
        if (haveBefore && out.empty() && !open) out.push_back(before);
        const long c = static_cast<long>((p.x() - lo) * scale);
        if (!open || c != column) {
            flush();
            column = c;
            first = low = high = last = p;
            open = true;
            continue;
        }
        if (p.y() < low.y()) low = p;
        if (p.y() > high.y()) high = p;
        last = p;
    }
    flush();
    if (haveAfter) out.push_back(after);
    return out;
}

void SvcChart::RethinSeries() {
    for (int i = 0; i < Subsets(); ++i)
        if (m_series[static_cast<size_t>(i) * static_cast<size_t>(m_pieces)]->isVisible()) ShowLine(i);
}

QScatterSeries* SvcChart::SymbolSeries(int symbol) {
    auto it = m_symbolSeries.find(symbol);
    if (it != m_symbolSeries.end()) return it->second;
    auto* s = new QScatterSeries;
    s->setMarkerShape(ShapeOf(symbol));
    s->setMarkerSize(symbol == 8 ? 13 : 9);
    s->setBorderColor(Qt::transparent);
    s->setColor(QColor(0x4D, 0x4D, 0x4D));
    m_chart->addSeries(s);
    s->attachAxis(m_axisX);
    s->attachAxis(m_axisY);
    m_symbolSeries[symbol] = s;
    return s;
}

void SvcChart::RefreshAnnotations() {
    std::map<int, QList<QPointF>> bySymbol;
    std::map<int, COLORREF> colorOf;
    // Many annotations are thinned to one per few pixels; a dragged one (8) always shows.
    const double width = std::max(100.0, m_chart->plotArea().width());
    const double span = m_axisX->max() - m_axisX->min();
    const bool thin = m_annotationCount > width / 3 && span > 0;
    long lastColumn = -1;
    if (m_annotationsShown) {
        for (const Annotation& a : m_annotations) {
            if (!a.set) continue;
            const bool outside = m_kind == LineGraph && (a.x < m_axisX->min() || a.x > m_axisX->max());
            if (outside && a.symbol != 8) continue;
            if (thin && a.symbol != 8) {
                const long column = static_cast<long>((a.x - m_axisX->min()) / span * width / 3);
                if (column == lastColumn) continue;
                lastColumn = column;
            }
            bySymbol[a.symbol].append(QPointF(a.x, a.y));
            colorOf[a.symbol] = a.color;
        }
    }
    for (auto& [symbol, series] : m_symbolSeries) {
        if (!bySymbol.count(symbol)) series->clear();
    }
    for (auto& [symbol, points] : bySymbol) {
        QScatterSeries* s = SymbolSeries(symbol);
        s->setColor(SvcColor(colorOf[symbol]));
        s->replace(points);
    }
    for (auto& [symbol, series] : m_symbolSeries) {
        auto it = m_symbolLegend.find(symbol);
        series->setName(it != m_symbolLegend.end() ? Text(it->second) : QString());
        const bool inLegend = m_legend && it != m_symbolLegend.end();
        for (QLegendMarker* marker : m_chart->legend()->markers(series)) marker->setVisible(inLegend);
    }
}

void SvcChart::RefreshCursor() {
    if (!m_cursorLine) return;
    const int s = m_cursorSubset >= 0 && m_cursorSubset < Subsets() ? m_cursorSubset : 0;
    if (m_cursorPoint < 0 || Subsets() == 0 || m_cursorPoint >= m_points) {
        m_cursorLine->clear();
        return;
    }
    const double x = m_data[static_cast<size_t>(s)][static_cast<size_t>(m_cursorPoint)].x();
    const double y0 = m_kind == PolarPlot ? 0 : m_axisY->min();
    m_cursorLine->replace(QList<QPointF>{QPointF(x, y0), QPointF(x, m_axisY->max())});
}

void SvcChart::ApplyAxes() {
    m_chart->setTitle(Text(m_mainTitle + (m_subTitle.empty() ? "" : "\n" + m_subTitle)));
    if (m_kind == LineGraph) {
        m_axisX->setTitleText(Text(m_xTitle));
        m_axisY->setTitleText(Text(m_yTitle));
        m_axisRight->setTitleText(Text(m_rightTitle));
        if (m_appliedRight != std::pair{m_rMin, m_rMax}) {
            m_axisRight->setRange(m_rMin, m_rMax);
            m_appliedRight = {m_rMin, m_rMax};
        }
        double lo = 0, hi = 0;
        bool any = false;
        for (size_t i = 0; i < m_data.size(); ++i) {
            const DataShape& d = Shape(i);
            if (!d.any) continue;
            lo = any ? std::min(lo, d.lo) : d.lo;
            hi = any ? std::max(hi, d.hi) : d.hi;
            any = true;
        }
        // The same extent up to rounding (a dragged point moves the rounding of the samples after it).
        const double tolerance = 1e-6 * std::max(1.0, hi - lo);
        const bool same = std::abs(m_appliedX.first - lo) <= tolerance && std::abs(m_appliedX.second - hi) <= tolerance;
        if (any && hi > lo && !same) {
            m_axisX->setRange(lo, hi);
            m_appliedX = {lo, hi};
        }
    }
    if (m_appliedY != std::pair{m_yMin, m_yMax}) {
        m_axisY->setRange(m_yMin, m_yMax);
        m_appliedY = {m_yMin, m_yMax};
    }
}

void SvcChart::Refresh() {
    ApplyAxes();
    const int n = Subsets();
    // The right scale shows only while a drawn curve is measured against it:
    // without one it would stand empty beside the plot, numbered as if it
    // served a curve.
    bool rightServes = false;
    for (int i = 0; i < n; ++i) {
        const bool drawn = m_drawn.empty() || std::find(m_drawn.begin(), m_drawn.end(), i) != m_drawn.end();
        const bool right = m_kind == LineGraph && i >= n - m_rightSubsets;
        rightServes = rightServes || (drawn && right);
        QValueAxis* wanted = right ? m_axisRight : m_axisY;
        QPen pen(SvcColor(m_colors[static_cast<size_t>(i)]));
        pen.setWidth(m_styles[static_cast<size_t>(i)] >= 5 ? 2 : 1);
        pen.setStyle(PenStyleOf(m_styles[static_cast<size_t>(i)]));
        for (int c = 0; c < m_pieces; ++c) {
            const size_t line = static_cast<size_t>(i) * static_cast<size_t>(m_pieces) + static_cast<size_t>(c);
            QLineSeries* s = m_series[line];
            if (m_lines[line]) {
                m_lines[line]->SetPen(pen);
                m_lines[line]->SetAxes(m_axisX, wanted);
            }
            const auto attached = s->attachedAxes();
            if (!attached.contains(wanted)) {
                for (QAbstractAxis* a : attached) s->detachAxis(a);
                s->attachAxis(m_axisX);
                s->attachAxis(wanted);
            }
            s->setPen(pen);
            s->setName(Text(m_labels[static_cast<size_t>(i)]));
            s->setVisible(drawn);
            // The legend names a subset once.
            for (QLegendMarker* marker : m_chart->legend()->markers(s)) marker->setVisible(c == 0 && drawn && m_legend);
        }
        if (drawn) ShowLine(i);
    }
    if (m_axisRight) m_axisRight->setVisible(rightServes);
    for (QLegendMarker* marker : m_chart->legend()->markers(m_cursorLine)) marker->setVisible(false);
    m_chart->legend()->setVisible(m_legend);
    RefreshAnnotations();
    RefreshCursor();
    RefreshMarkerLine();
    viewport()->update();
}

bool SvcChart::RightScaleShown() const { return m_axisRight && m_axisRight->isVisible(); }

QPoint SvcChart::ToWidget(double x, double y) const {
    const QPointF scene = m_chart->mapToPosition(QPointF(x, y), m_cursorLine);
    return mapFromScene(scene);
}

bool SvcChart::LastMouseData(double& x, double& y) const {
    const QPointF scene = mapToScene(m_lastMouse.toPoint());
    if (!m_chart->plotArea().contains(scene)) return false;
    const QPointF v = m_chart->mapToValue(scene, m_cursorLine);
    x = v.x();
    y = v.y();
    return true;
}

QPoint SvcChart::AnnotationPosition(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_annotations.size() || !m_annotations[static_cast<size_t>(index)].set)
        return QPoint(-1, -1);
    const Annotation& a = m_annotations[static_cast<size_t>(index)];
    return ToWidget(a.x, a.y);
}

int SvcChart::AnnotationAt(const QPoint& pos) const {
    if (!m_annotationsShown) return -1;
    int best = -1;
    int bestDistance = 7 * 7;
    for (size_t index = 0; index < m_annotations.size(); ++index) {
        const Annotation& a = m_annotations[index];
        if (!a.set) continue;
        const QPoint p = ToWidget(a.x, a.y);
        const int dx = p.x() - pos.x(), dy = p.y() - pos.y();
        if (dx * dx + dy * dy <= bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = static_cast<int>(index);
        }
    }
    return best;
}

void SvcChart::SetCrossHairs(bool on) {
    if (on == m_crossHairs) return;
    const QRegion before = CrossHairRegion();
    m_crossHairs = on;
    viewport()->update(before | CrossHairRegion());
}

bool SvcChart::CrossHairAt(QPoint& at) const {
    if (!m_crossHairs || !m_mouseOver) return false;
    const QPointF scene = mapToScene(m_lastMouse.toPoint());
    if (!m_chart->plotArea().contains(scene)) return false;
    at = m_lastMouse.toPoint();
    return true;
}

QRegion SvcChart::CrossHairRegion() const {
    QPoint at;
    if (!CrossHairAt(at)) return {};
    const QRect plot = mapFromScene(m_chart->plotArea()).boundingRect();
    return QRegion(QRect(at.x() - 2, plot.top() - 2, 5, plot.height() + 4)) |
           QRegion(QRect(plot.left() - 2, at.y() - 2, plot.width() + 4, 5));
}

void SvcChart::MoveCrossHair(std::optional<QPointF> mouse) {
    const QRegion before = CrossHairRegion();
    m_mouseOver = mouse.has_value();
    if (mouse) m_lastMouse = *mouse;
    const QRegion after = CrossHairRegion();
    if (before != after) viewport()->update(before | after);
}

void SvcChart::leaveEvent(QEvent* event) {
    MoveCrossHair(std::nullopt);
    QChartView::leaveEvent(event);
}

void SvcChart::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    // The picture of what stays put never holds the cross-hair: it moves with the mouse.
    QPoint at;
    if (m_pass == Pass::Still || !CrossHairAt(at)) return;
    const QRectF plot = m_chart->plotArea();
    const QPointF c = mapToScene(at);
    painter->save();
    QPen pen(QColor(0x40, 0x40, 0x40));
    pen.setWidth(0);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawLine(QPointF(c.x(), plot.top()), QPointF(c.x(), plot.bottom()));
    painter->drawLine(QPointF(plot.left(), c.y()), QPointF(plot.right(), c.y()));
    painter->restore();
}

void SvcChart::mousePressEvent(QMouseEvent* event) {
    MoveCrossHair(event->position());
    setFocus();
    // A zoom that takes Shift: a left press with it starts the rectangle and
    // nothing else, one without it never does.
    if (m_zoom == kZoomShiftDrag) {
        const bool zooming = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier);
        setRubberBand(zooming ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
        if (zooming) return QChartView::mousePressEvent(event);
    }
    Notify(ButtonDown);
    // A press on an annotation belongs to the owner (it may start a drag); elsewhere the cursor follows.
    if (event->button() == Qt::LeftButton && AnnotationAt(event->pos()) < 0) {
        double x = 0, y = 0;
        if (LastMouseData(x, y) && Subsets() > 0 && m_points > 0) {
            const auto& d = m_data[0];
            int nearest = 0;
            for (int j = 1; j < m_points; ++j)
                if (std::abs(d[static_cast<size_t>(j)].x() - x) < std::abs(d[static_cast<size_t>(nearest)].x() - x)) nearest = j;
            m_cursorPoint = nearest;
            RefreshCursor();
            Notify(CursorMoved);
        }
        QChartView::mousePressEvent(event);
    }
}

void SvcChart::mouseMoveEvent(QMouseEvent* event) {
    MoveCrossHair(event->position());
    Notify(MouseMove);
    QChartView::mouseMoveEvent(event);
}

void SvcChart::mouseReleaseEvent(QMouseEvent* event) {
    MoveCrossHair(event->position());
    Notify(ButtonUp);
    if (event->button() == Qt::RightButton) {
        event->ignore();  // the owner's context menu; no zoom-out on a right click
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void SvcChart::keyPressEvent(QKeyEvent* event) {
    if (m_zoom && event->key() == Qt::Key_Z && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        Unzoom();
        return;
    }
    m_lastKey = event->key();
    Notify(KeyDown);
    Notify(AfterKey);
    if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) QChartView::keyPressEvent(event);
}

void SvcChart::SetScaleType(bool small) {
    QFont labels = m_scaleLabelType, title = m_scaleTitleType;
    if (small) {
        labels.setPointSizeF(m_chart->legend()->font().pointSizeF());
        title.setPointSizeF(m_chart->legend()->font().pointSizeF());
    }
    for (QAbstractAxis* a : m_chart->axes()) {
        a->setLabelsFont(labels);
        a->setTitleFont(title);
    }
}

void SvcChart::FitScales() {
    if (m_smallScalesUpTo) return;
    const QList<QAbstractAxis*> axes = m_chart->axes();
    if (std::none_of(axes.begin(), axes.end(), [](const QAbstractAxis* a) { return a->labelsTruncated(); })) return;
    m_smallScalesUpTo = std::max(width(), 1);
    SetScaleType(true);
}

bool SvcChart::LabelsCut() const {
    for (QAbstractAxis* a : m_chart->axes())
        if (a->isVisible() && a->labelsTruncated()) return true;
    // Titles and legend texts too long for their room end in an ellipsis.
    if (!scene()) return false;
    for (QGraphicsItem* item : scene()->items()) {
        if (!item->isVisible()) continue;
        QString text;
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item)) text = t->toPlainText();
        else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item)) text = simple->text();
        if (text.endsWith(QLatin1String("...")) || text.endsWith(QChar(0x2026))) return true;
    }
    return false;
}

QSize SvcChart::SizeForLabels(QSize from, QSize most) {
    const QSizeF shown = m_chart->size();
    QSize size = from.boundedTo(most);
    // The chart is laid out at each size in turn (no event is handled
    // meanwhile), a fifth larger each time, and then at its own size again.
    // The chart lays out its axes, titles and legend; the legend then lays
    // out its own labels.
    const auto layOut = [this] {
        for (QGraphicsWidget* w : {static_cast<QGraphicsWidget*>(m_chart), static_cast<QGraphicsWidget*>(m_chart->legend())})
            if (QGraphicsLayout* layout = w->layout()) {
                layout->invalidate();
                layout->activate();
            }
    };
    for (;;) {
        m_chart->resize(size);
        layOut();
        if (!LabelsCut() || size == most) break;
        size = QSize(std::min(most.width(), size.width() + std::max(size.width() / 5, 8)),
                     std::min(most.height(), size.height() + std::max(size.height() / 5, 8)));
    }
    m_chart->resize(shown);
    layOut();
    return size;
}

void SvcChart::resizeEvent(QResizeEvent* event) {
    // Wider than when the scales took the small type: the usual type is
    // tried again, and given up again should it still not fit.
    if (m_smallScalesUpTo && event->size().width() > m_smallScalesUpTo) {
        m_smallScalesUpTo = 0;
        SetScaleType(false);
    }
    QChartView::resizeEvent(event);
}

// ---- drawing in layers

bool SvcChart::PrepareLayer() {
    if (!m_layered || m_kind != LineGraph || !scene()) return false;
    std::vector<LayerItem> still;
    qreal movingZ = std::numeric_limits<qreal>::infinity();
    for (QGraphicsItem* item : m_chart->childItems()) {
        const QGraphicsObject* object = item->toGraphicsObject();
        // The series' items (the lines and the symbols) and the legend,
        // whose symbols take the colour a drag gives them.
        const bool moving = object && (object->inherits("ChartItem") || object->inherits("QLegend"));
        QGraphicsEffect* effect = item->graphicsEffect();
        if (!effect) item->setGraphicsEffect(new LayerEffect(this, !moving));
        else if (!dynamic_cast<LayerEffect*>(effect)) return false;  // an effect of the chart's own (a shadow)
        if (moving) {
            movingZ = std::min(movingZ, item->zValue());
            continue;
        }
        still.push_back({item, item->sceneBoundingRect() | item->mapRectToScene(item->childrenBoundingRect()),
                         item->isVisible(), item->zValue(), item->opacity()});
    }
    // The lines and symbols stay within the plot area (a line's clip reaches
    // a pixel past it): a still item drawn over them must stay out of it.
    const QRectF plot = m_chart->plotArea().adjusted(-2, -2, 2, 2);
    for (const LayerItem& s : still)
        if (s.visible && s.z >= movingZ && s.place.intersects(plot)) return false;
    if (still != m_layerItems) {
        m_layerItems = std::move(still);
        m_layerValid = false;
    }
    // The scene tells the still items' effects of a change at its next turn
    // of the event loop; what the chart set since is compared here, for a
    // redraw asked for before that turn.
    StillState state = CurrentStillState();
    if (!(state == m_layerState)) {
        m_layerState = std::move(state);
        m_layerValid = false;
    }
    if (m_layer.size() != viewport()->size()) m_layerValid = false;
    return true;
}

SvcChart::StillState SvcChart::CurrentStillState() const {
    StillState state;
    state.view = viewport()->size();
    state.plot = m_chart->plotArea();
    state.title = m_chart->title();
    for (const QAbstractAxis* a : m_chart->axes()) {
        const auto* value = qobject_cast<const QValueAxis*>(a);
        state.axes.push_back({value ? value->min() : 0, value ? value->max() : 0, a->isVisible(), a->titleText(),
                              value ? value->labelFormat() : QString(), a->labelsFont(), a->titleFont(),
                              value ? value->tickCount() : 0});
    }
    state.legend = m_chart->legend()->isVisible();
    return state;
}

bool SvcChart::CaptureLayer() {
    // What the pass drew is in the picture of the window on the screen,
    // when it is one at one device pixel per pixel (a picture taken of the
    // chart elsewhere is not kept).
    QPainter probe(viewport());
    const QPaintEngine* engine = probe.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    QBackingStore* window = viewport()->backingStore();
    if (!device || !window || device != window->paintDevice() || device->devType() != QInternal::Image ||
        device->devicePixelRatio() != 1)
        return false;
    const QTransform t = probe.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy())) return false;
    const auto* image = static_cast<const QImage*>(device);
    const QRect where(QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy())), viewport()->size());
    if (!image->rect().contains(where)) return false;
    m_layer = image->copy(where);
    return true;
}

void SvcChart::PaintPass(Pass pass, QPaintEvent* event) {
    m_pass = pass;
    QChartView::paintEvent(event);
    m_pass = Pass::All;
}

void SvcChart::paintEvent(QPaintEvent* event) {
    if (!PrepareLayer()) {
        PaintPass(Pass::All, event);
        return;
    }
    if (m_layerValid) {
        PaintPass(Pass::OverLayer, event);
        return;
    }
    // A picture is taken of a whole redraw only.
    if (!event->region().contains(viewport()->rect())) {
        PaintPass(Pass::All, event);
        return;
    }
    PaintPass(Pass::Still, event);
    m_layerValid = CaptureLayer();
    PaintPass(Pass::Moving, event);
}

void SvcChart::drawBackground(QPainter* painter, const QRectF& rect) {
    if (m_pass == Pass::Moving) return;  // the still pass drew it
    if (m_pass != Pass::OverLayer) {
        QChartView::drawBackground(painter, rect);
        return;
    }
    painter->save();
    painter->resetTransform();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(QPoint(0, 0), m_layer);
    painter->restore();
}
